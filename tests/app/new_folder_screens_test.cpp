// A new data folder from `--init` reaches the payables and receivables
// screens from the menu: the shared product's registers those screens open
// lie in the data folder, made by the set-up and readable by other programs.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>

#include "ledger/payables.h"
#include "ledger/receivables.h"
#include "ledger/settlement.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "schema/registry.h"
#include "tests/support/first_login.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using rv::DialogDriver;

namespace {

// Each table's field names and record count, as python3-dbfread reads them.
const char* kDbfread = R"(
import sys, dbfread
for p in sys.argv[1:]:
    t = dbfread.DBF(p, encoding='cp1252', char_decode_errors='strict')
    print(' '.join(t.field_names), len(list(t)))
)";

const std::string kNoCompany = "Nenhuma empresa cadastrada.\rCadastrar uma empresa agora?"_cp;

}  // namespace

TEST(NewFolder, ReachesThePayablesAndReceivablesScreensFromTheMenu) {
    rv::test::ScriptedRuntime s;
    rv::test::FirstLogin first(s);
    ASSERT_TRUE(first.ready);

    // The shared product's registers are there, empty, as other programs read them.
    std::vector<std::string> argv{"/usr/bin/python3", "-c", kDbfread};
    std::string expected;
    for (const auto& t : rv::schema::allTables()) {
        if (t.origin != rv::schema::Origin::SharedProduct) continue;
        argv.push_back(first.data + t.fileName());
        for (size_t i = 0; i < t.fields.size(); ++i) expected += (i ? " " : "") + t.fields[i].name;
        expected += " 0\n";
    }
    std::string out;
    EXPECT_EQ(rv::test::runProgram(argv, &out), 0) << out;
    EXPECT_EQ(out, expected);

    rv::registerPayablesRoutines();
    rv::registerReceivablesRoutines();
    rv::registerSettlementRoutines();
    ASSERT_TRUE(first.logIn("17/12/2026"));
    EXPECT_EQ(s.rt.DIR_UXE, first.data);

    struct Screen {
        std::vector<std::string> menu;
        const char* dialog;
    };
    // The items by location, while the folder has no company: the register
    // of the companies is offered; declined, nothing opens.
    for (const auto& menu : {std::vector<std::string>{"Ctas a &Pagar    ", "&1 - Lançamentos"_cp},
                             std::vector<std::string>{"  Ctas a &Receber  ", "&1 - Lançamentos"_cp},
                             std::vector<std::string>{"Ctas a &Pagar    ", "&2 - Baixas contínuas"_cp}}) {
        SCOPED_TRACE(menu[1]);
        QAction* item = first.menuAction(menu);
        ASSERT_NE(item, nullptr);
        s.ui.expectQuestion(kNoCompany, false);
        item->trigger();
        EXPECT_TRUE(s.ui.done());
    }
    // Accepted: the company registered there, and the screen then opens on it.
    QAction* payables = first.menuAction({"Ctas a &Pagar    ", "&1 - Lançamentos"_cp});
    s.ui.expectQuestion(kNoCompany, true);
    s.ui.expectDialog("DXO150", [](DialogDriver& d) { d.press("&Novo"); });
    s.ui.expectDialog("DXO1501", [](DialogDriver& d) {
        d.type("DES", "MATRIZ");
        d.press("&Ok");
    });
    s.ui.expectDialog("DXO150", [](DialogDriver& d) { d.press("&Sair"); });
    payables->trigger();
    EXPECT_TRUE(s.ui.done());
    s.ui.expectDialog("DXO010", [](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle().toStdString(), "Contas a Pagar - MATRIZ");
        d.press("&Encerrar");
    });
    payables->trigger();
    EXPECT_TRUE(s.ui.done());
    // The items of all entries open their screens.
    for (const Screen& c : {Screen{{"Ctas a &Pagar    ", "&2 - Lançamentos Gerais"_cp}, "DXO010"},
                            Screen{{"  Ctas a &Receber  ", "&2 - Lançamentos Gerais"_cp}, "DXO040"}}) {
        SCOPED_TRACE(c.dialog);
        QAction* item = first.menuAction(c.menu);
        ASSERT_NE(item, nullptr);
        bool shown = false;
        s.ui.expectDialog(c.dialog, [&shown](DialogDriver& d) {
            shown = true;
            d.press("&Encerrar");
        });
        item->trigger();
        EXPECT_TRUE(shown);
        EXPECT_TRUE(s.ui.done());
    }
    // Nothing went to the error log.
    EXPECT_FALSE(rv::fileExists(first.data + "ERROR.LOG"));
}
