// The range keeper without keys (QV_FILTR1P) run by name on the list of the
// dialog in front.
#include <gtest/gtest.h>

#include "framework/browse.h"
#include "framework/house.h"
#include "framework/runtime.h"
#include "ledger/payables.h"
#include "platform/dbf/memory_order.h"
#include "platform/dbf/table.h"
#include "platform/text/xbase.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using rv::DialogDriver;

TEST(ScreenList, RangeWithoutKeysByName) {
    rv::test::ScriptedRuntime s;
    rv::test::TempDir dir("filtr1p");
    rv::registerPayablesRoutines();
    const std::string path = rv::dbf::Table::create(dir.str() + "/NOMES.DBF", {{"DES", 'C', 10, 0}});
    rv::dbf::Table& t = rv::rt().areas.open(path, "NOMES", rv::dbf::OpenMode::Exclusive);
    for (const char* d : {"A1", "B1", "B2", "B77", "C1", "C2"}) {
        ASSERT_TRUE(t.appendBlank());
        t.setText("DES", d);
    }
    // Built once the six rows exist, and made current before the list below is constructed,
    // because the list takes the controlling order in its constructor.
    t.addOrder(rv::dbf::MemoryOrder::build(t, "DES"));
    t.setOrder(1);
    rv::HouseDialog dlg("Lista", 0, 0, 20, 60);
    dlg.setObjectName("LISTA");
    // The dialog is the Qt parent and deletes the list, so b stays valid after runDialog returns,
    // until dlg leaves scope.
    auto* b = new rv::QvBrowse(&dlg, t, t.controllingOrder());
    b->setGeometry(10, 10, 300, 200);
    b->setColumns({{"DES", "Nome"}});
    struct Case {
        const char* key;
        const char* low;
        const char* high;
        std::vector<std::string> shown;
    };
    s.ui.expectDialog("LISTA", [&](DialogDriver& d) {
        // The cases share one list, so each range must replace the one before: B7 leaves one row,
        // then B to C shows five. B77 passes a high of B7 though it sorts after it as text, while
        // B2 falls below the low. The blank key comes last to lift the range, which the final
        // check relies on.
        for (const Case& c : {Case{"DES", "B", "B", {"B1", "B2", "B77"}},  // up to "B99"
                              Case{"DES", "B7", "B7", {"B77"}},
                              Case{"DES", "B", "C", {"B1", "B2", "B77", "C1", "C2"}},
                              Case{" ", "B", "B", {"A1", "B1", "B2", "B77", "C1", "C2"}}}) {
            SCOPED_TRACE(std::string(c.key) + " " + c.low + ".." + c.high);
            EXPECT_TRUE(rv::rt().routines.run("QV_FILTR1P", {c.key, c.low, c.high}));
            std::vector<std::string> shown;
            for (const auto& row : b->shownRows()) shown.push_back(rv::trim(row));
            EXPECT_EQ(shown, c.shown);
        }
        // Unlike QV_FILTR9, nothing is bound on the dialog.
        EXPECT_EQ(dlg.findChild<QObject*>("rvRangeKeys"), nullptr);
        d.escape();
    });
    rv::rt().ui->runDialog(dlg);
    // With no list in front showing the current area, nothing happens.
    EXPECT_TRUE(rv::rt().routines.run("QV_FILTR1P", {"DES", "C", "C"}));
    // Still the six rows left by the blank key; a range of C applied here would leave two, C1 and
    // C2.
    EXPECT_EQ(b->shownRows().size(), 6u);
}
