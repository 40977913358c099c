// A new data folder from `--init` reaches the payables and receivables
// screens from the menu: the shared product's registers those screens open
// lie in the data folder, made by the set-up and readable by other programs.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>

#include "ledger/payables.h"
#include "ledger/receivables.h"
#include "ledger/settlement.h"
#include "registers/clients.h"
#include "registers/suppliers.h"
#include "platform/dbf/table.h"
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

    // The shared product's registers are there, empty but for the parameter
    // record, as other programs read them.
    std::vector<std::string> argv{"/usr/bin/python3", "-c", kDbfread};
    std::string expected;
    for (const auto& t : rv::schema::allTables()) {
        if (t.origin != rv::schema::Origin::SharedProduct) continue;
        argv.push_back(first.data + t.fileName());
        for (size_t i = 0; i < t.fields.size(); ++i) expected += (i ? " " : "") + t.fields[i].name;
        expected += t.alias == "PARAM" ? " 1\n" : " 0\n";  // the parameter record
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
    // Accepted: the company registered there, and the screen asked for
    // opens on it at once; the next time it opens straight away.
    QAction* payables = first.menuAction({"Ctas a &Pagar    ", "&1 - Lançamentos"_cp});
    s.ui.expectQuestion(kNoCompany, true);
    s.ui.expectDialog("DXO150", [](DialogDriver& d) { d.press("&Novo"); });
    s.ui.expectDialog("DXO1501", [](DialogDriver& d) {
        d.type("DES", "MATRIZ");
        d.press("&Ok");
    });
    s.ui.expectDialog("DXO150", [](DialogDriver& d) { d.press("&Sair"); });
    for (int round = 0; round < 2; ++round) {
        s.ui.expectDialog("DXO010", [](DialogDriver& d) {
            EXPECT_EQ(d.dialog().windowTitle().toStdString(), "Contas a Pagar - MATRIZ");
            d.press("&Encerrar");
        });
        payables->trigger();
        EXPECT_TRUE(s.ui.done());
    }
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

// The registers of a new folder draw their codes under the parameter record:
// a supplier and a client saved from the menu get codes 1, and a parameter
// table found empty (emptied by another program) gets its record again.
TEST(NewFolder, SavesSuppliersAndClientsFromTheMenu) {
    rv::test::ScriptedRuntime s;
    rv::test::FirstLogin first(s);
    ASSERT_TRUE(first.ready);
    rv::registerSupplierRoutines();
    rv::registerClientRoutines();
    ASSERT_TRUE(first.logIn("17/12/2026"));
    auto pickNew = [&s] {
        s.ui.expectDialog("QVEDIT", [](DialogDriver& d) { d.press("&Novo"); });
    };
    // The supplier register, twice: the second time on a KVRPAR emptied meanwhile.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 1) {
            auto par = rv::dbf::Table::open(first.data + "KVRPAR.DBF", rv::dbf::OpenMode::Exclusive);
            par->zap();
        }
        QAction* suppliers = first.menuAction({"  Cadastros  ", "&2 - Fornecedores"});
        ASSERT_NE(suppliers, nullptr);
        s.ui.expectDialog("VAQ030", [](DialogDriver& d) { d.press("VIA &APELIDO"); });
        pickNew();
        s.ui.expectDialog("VAQ0301", [round](DialogDriver& d) {
            EXPECT_EQ(d.text("COD"), round == 0 ? "000001" : "000002");
            d.type("GUE", round == 0 ? "ACME" : "BETA");
            d.type("RAZ", "FORNECEDOR LTDA");
            d.press("&OK");
        });
        s.ui.expectDialog("VAQ030", [](DialogDriver& d) { d.press("&SAIR"); });
        suppliers->trigger();
        EXPECT_TRUE(s.ui.done());
    }
    QAction* clients = first.menuAction({"  Cadastros  ", "&1 - Clientes"});
    ASSERT_NE(clients, nullptr);
    s.ui.expectDialog("VAQ035", [](DialogDriver& d) { d.press("&Via Nome"); });
    pickNew();
    s.ui.expectDialog("VAQ0351", [](DialogDriver& d) {
        EXPECT_EQ(d.text("COD"), "000001");
        d.type("RAZ", "MARIA DA SILVA");
        d.press("&OK");
    });
    s.ui.expectDialog("VAQ035", [](DialogDriver& d) { d.press("&Sair"); });
    clients->trigger();
    EXPECT_TRUE(s.ui.done());

    // As another program reads them: the records and one parameter record.
    std::string out;
    EXPECT_EQ(rv::test::runProgram({"/usr/bin/python3", "-c", R"(
import sys, dbfread
for p, f in (('KVRFOR', 'GUE'), ('KVRCLI', 'RAZ'), ('KVRPAR', 'NNF')):
    rows = list(dbfread.DBF(sys.argv[1] + p + '.DBF', encoding='cp1252'))
    print(p, len(rows), ' '.join('%s:%s' % (r['COD'] if 'COD' in r else '-', r[f]) for r in rows))
)", first.data},
                                   &out),
              0)
        << out;
    EXPECT_EQ(out, "KVRFOR 2 1:ACME 2:BETA\nKVRCLI 1 1:MARIA DA SILVA\nKVRPAR 1 -:None\n");
    EXPECT_FALSE(rv::fileExists(first.data + "ERROR.LOG"));
}
