// A new data folder from `--init`: the six look-ups of the menu "Pesquisa"
// open from the menu, and an index type with its rates is made, renamed and
// listed through top-bar actions, as a new user would do it.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>

#include "platform/text/cp1252.h"
#include "platform/ui/qtext.h"
#include "reports/routines.h"
#include "shell/mainwindow.h"
#include "tests/support/first_login.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using rv::DialogDriver;

TEST(NewFolder, OpensTheInquiriesFromTheMenuAndKeepsIndicesFromTheTopBar) {
    rv::test::ScriptedRuntime s;
    rv::test::FirstLogin first(s);
    ASSERT_TRUE(first.ready);
    rv::registerReportRoutines();
    ASSERT_TRUE(first.logIn("17/12/2026"));

    struct Item {
        std::string caption;
        const char* dialog;  // the first window, closed with Esc
        std::string title;
    };
    for (const Item& i : {Item{"&1 - US$", "DXO490", "US$ (Cotação)"_cp}, Item{"&2 - Empresas", "QVEDIT", "Locais"},
                          Item{"&3 - Plano de Contas", "QVEDIT", "Plano de Contas"},
                          Item{"&4 - Bancos", "QVEDIT", "Bancos"},
                          Item{"&5 - Saldos Bancários"_cp, "QVEDIT", "Bancos"},
                          Item{"&6 - Indice de Reajuste", "QVEDIT", "Índices"_cp}}) {
        SCOPED_TRACE(i.caption);
        QAction* item = first.menuAction({"   Pesquisa ", i.caption});
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isEnabled());
        s.ui.expectDialog(i.dialog, [&i](DialogDriver& d) {
            EXPECT_EQ(rv::fromQ(d.dialog().windowTitle()), i.title);
            d.escape();
        });
        item->trigger();
        EXPECT_TRUE(s.ui.done());
    }

    // The top bar: a new type typed in the list's search box, a rate for
    // March 2026, the type renamed, then its printed list.
    auto topBar = [](const char* action) { return rv::runTopBarAction({"", "", action, ""}, 1); };
    s.ui.expectDialog("QVEDIT", [](DialogDriver& d) {
        d.type("MMDES2", "IGPM");
        d.press("&Novo");
    });
    s.ui.expectDialog("DXO500R", [](DialogDriver& d) {
        EXPECT_EQ(rv::fromQ(d.dialog().windowTitle()), "Novo Reajuste");
        d.press("&OK");
    });
    s.ui.expectDialog("DXO500R1", [](DialogDriver& d) {
        EXPECT_EQ(rv::fromQ(d.dialog().windowTitle()), "IGPM");
        d.press("&Novo");
        d.escape();  // the window left otherwise than by "&Sair": back to the list
    });
    s.ui.expectDialog("DXO500RI", [](DialogDriver& d) {
        d.type("XDAT", "032026");
        d.type("XIND", "0.45678");
        d.press("&Ok");
    });
    s.ui.expectDialog("QVEDIT", [](DialogDriver& d) { d.key("QVLIST", Qt::Key_Return); });
    s.ui.expectDialog("DXO500R", [](DialogDriver& d) {
        EXPECT_EQ(rv::fromQ(d.dialog().windowTitle()), "Manut.Reajuste");
        d.type("NOME", "IGP-M");
        d.press("&OK");
    });
    s.ui.expectDialog("DXO500R1", [](DialogDriver& d) {
        EXPECT_EQ(rv::fromQ(d.dialog().windowTitle()), "IGP-M");
        EXPECT_EQ(d.dialog().findChild<QWidget*>("REAJ") != nullptr, true);
        d.press("&Sair");
    });
    EXPECT_TRUE(topBar("DXO500R()"));
    EXPECT_TRUE(s.ui.done());

    s.ui.expectDialog("QVEDIT", [](DialogDriver& d) { d.key("QVLIST", Qt::Key_Return); });
    s.ui.expectDialog("DXO500A", [](DialogDriver& d) {
        EXPECT_EQ(rv::fromQ(d.dialog().windowTitle()), "IGP-M");
        EXPECT_EQ(d.text("XDAT"), "03/2026");
        d.press("&Ok");
    });
    s.ui.expectDialog("RPREVIEW", [](DialogDriver& d) { d.dialog().reject(); });
    EXPECT_TRUE(topBar("DXO500A()"));
    EXPECT_TRUE(s.ui.done());
}
