// The menu's rebuild needs right "25"; MANAGER always may.
#include <gtest/gtest.h>

#include "framework/runtime.h"
#include "platform/dbf/ntx_file.h"
#include "platform/dbf/ntx_order.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "shell/reindex.h"
#include "shell/setup.h"
#include "tests/support/scriptedui.h"
#include "tests/support/installation.h"

using namespace rv;

TEST(ReindexRights, MenuRebuildChecksRight25) {
    test::ScriptedRuntime s;
    test::Installation inst("dxo320");
    const test::TempDir& dir = inst.dir;
    std::filesystem::remove(dir / "DXOBAN.NTX");

    // Refused: nothing asked, nothing built.
    s.rt.MUSU = "ANA     ";
    s.ui.expectInfo("Acesso não permitido para ANA"_cp);
    DXO320(" ");
    EXPECT_FALSE(std::filesystem::exists(dir / "DXOBAN.NTX"));

    // Granted through SEGOPC.
    {
        auto opc = dbf::Table::open((dir / "SEGOPC.DBF").string(), dbf::OpenMode::Exclusive);
        opc->addOrder(dbf::NtxOrder::open((dir / "SEGOPC.NTX").string(), *opc));
        ASSERT_TRUE(opc->appendBlank());
        opc->setText("USU", "ANA");
        opc->setText("COD", "25");
        opc->close();
    }
    s.ui.expectQuestion("Deseja mesmo classificar os Cadastros?", true);
    DXO320(" ");
    auto chk = dbf::checkNtx((dir / "DXOBAN.NTX").string());
    EXPECT_TRUE(chk.ok()) << (chk.ok() ? "" : chk.problems[0]);
    // The manager's rights of the set-up and ANA's one.
    EXPECT_EQ(dbf::checkNtx((dir / "SEGOPC.NTX").string()).entries, optionCodes().size() + 1);

    // The start-up upgrade's call skips the check but still asks.
    s.rt.MUSU = " ";
    s.ui.expectQuestion("Deseja mesmo classificar os Cadastros?", false);
    DXO320("*");
}
