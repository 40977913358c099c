/*
 * Checks SEGURANCA, which answers through ENCERRA, false when the user in MUSU holds the code and
 * true when not, and through the tables it closes or leaves open. The fixture writes a small
 * SEGOPC table with its index; the tests then set MUSU, call SEGURANCA and read the outcome. A
 * refusal shows a message, so expectInfo has to be queued before the call.
 */
#include <gtest/gtest.h>

#include "framework/areas.h"
#include "framework/rights.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "schema/registry.h"
#include "tests/framework/fixture.h"
#include "tests/support/scriptedui.h"

using namespace rv;

class Rights : public ::testing::Test {
protected:
    test::ScriptedRuntime s;
    test::Folders f;

    void SetUp() override {
        const schema::TableDef* layout = schema::findTable("SEGOPC");
        ASSERT_NE(layout, nullptr);
        test::makeTable(rt().DIRE_REDE, "SEGOPC", layout->fields, {"SEGOPC"}, layout->indexes[0].key);
        auto t = dbf::Table::open(rt().DIRE_REDE + "SEGOPC.DBF", dbf::OpenMode::Exclusive);
        for (auto [u, c] : {std::pair{"CAIXA", "36"}, {"MANAGER2", "01"}, {"CAIXA2", "35"}}) {
            t->appendBlank();
            t->setText("USU", u);
            t->setText("COD", c);
        }
        t->close();
        // The index is built over the rows now there.
        areas::buildIndex(rt().DIRE_REDE + "SEGOPC.DBF", rt().DIRE_REDE + "SEGOPC.NTX", "USU+COD");
        test::makeTable(rt().DIRE_REDE, "DXOPAR", {{"X", 'C', 1, 0}});
    }
};

TEST_F(Rights, ManagerPassesWithoutTouchingTheOpenTables) {
    rt().MUSU = "MANAGER ";
    ASSERT_TRUE(QVABRIR({"DXOPAR  PARAMF  F"}));
    // Starts from true, so the check below proves that a pass clears the flag and not merely that
    // nothing set it.
    rt().ENCERRA = true;
    SEGURANCA("99");
    EXPECT_FALSE(rt().ENCERRA);
    EXPECT_EQ(areas::byAlias("PARAMF"), 1);
}

TEST_F(Rights, GrantedAndRefusedCodesLeaveNoTableOpen) {
    rt().MUSU = "CAIXA   ";
    ASSERT_TRUE(QVABRIR({"DXOPAR  PARAMF  F"}));
    SEGURANCA("36");
    EXPECT_FALSE(rt().ENCERRA);
    EXPECT_TRUE(areas::open().empty());

    // The granted call above closed PARAMF too, so it is opened again to show that a refusal also
    // closes it.
    ASSERT_TRUE(QVABRIR({"DXOPAR  PARAMF  F"}));
    s.ui.expectInfo("Acesso não permitido para CAIXA"_cp);
    SEGURANCA("35");  // granted to CAIXA2 only: the user code is matched whole
    EXPECT_TRUE(rt().ENCERRA);
    EXPECT_TRUE(areas::open().empty());
}

TEST_F(Rights, ANameThatBeginsWithManagerIsAnOrdinaryUser) {
    rt().MUSU = "MANAGER2";
    SEGURANCA("01");
    EXPECT_FALSE(rt().ENCERRA);
    s.ui.expectInfo("Acesso não permitido para MANAGER2"_cp);
    // The only row for MANAGER2 is code 01, so 36 is refused; the name gets no pass for its first
    // seven letters.
    SEGURANCA("36");
    EXPECT_TRUE(rt().ENCERRA);
}

TEST_F(Rights, RightsTableHeldExclusivelyElsewhereRefuses) {
    rt().MUSU = "CAIXA   ";
    auto admin = dbf::Table::open(rt().DIRE_REDE + "SEGOPC.DBF", dbf::OpenMode::Exclusive);
    s.ui.expectInfo("Informações em uso por outro usuário"_cp + "\r" + rt().DIRE_REDE + "SEGOPC\rTente depois !");
    SEGURANCA("36");
    EXPECT_TRUE(rt().ENCERRA);
    EXPECT_TRUE(areas::open().empty());
}
