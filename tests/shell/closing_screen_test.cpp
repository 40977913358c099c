// The monthly closing from its top-bar action, through the scripted driver.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDialog>
#include <filesystem>
#include <map>

#include "framework/routine_call.h"
#include "framework/runtime.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "shell/closing.h"
#include "tests/shell/closing_fixture.h"
#include "tests/support/child.h"
#include "tests/support/indexes.h"
#include "tests/support/installation.h"
#include "tests/support/scriptedui.h"

using namespace rv;

namespace {

namespace fs = std::filesystem;
namespace cl = rv::test::closing;

// Maps the regular files directly in the folder to their whole contents, so two snapshots are
// equal only when names and bytes both match.
std::map<std::string, std::string> files(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) out[e.path().filename().string()] = test::readFile(e.path());
    return out;
}

// The members are built in declaration order before the constructor body runs, so the runtime and
// the installation exist when the clock is fixed and the tables are filled. Today is 15/03/2025,
// which gives the cut-off 01/01/2025 that the fixture's kept lists are written for.
struct Screen {
    Screen() {
        registerClosing();
        s.rt.clock.fix(DateTime{Ymd{2025, 3, 15}, 10, 0, 0});
        cl::fill(inst.data);
    }
    test::ScriptedRuntime s;
    test::Installation inst{"dxo350"};
};

// The records of a table as another engine reads them (python3-dbfread:
// deleted records skipped, memos from the .DBT): "COD|memo" per line.
std::string peerRows(const std::string& dbf) {
    // A second reader shows up an error that the engine's own writing and reading would share. An
    // absent memo becomes an empty string and outer blanks are stripped, so that the lines match
    // those of rowsText.
    const std::string script =
        "import sys, dbfread\n"
        "for r in dbfread.DBF(sys.argv[1], encoding='cp1252', char_decode_errors='strict'):\n"
        "    print('%s|%s' % (str(r['COD']).strip(), (r['TEXTO'] or '').strip()))\n";
    std::string out;
    EXPECT_EQ(test::runProgram({"/usr/bin/python3", "-c", script, dbf}, &out), 0);
    return out;
}

// Puts the expected rows in the peer's line format. The deleted flag is left out, since the peer
// skips deleted records and the expected rows hold none.
std::string rowsText(const std::vector<cl::Row>& rows) {
    std::string s;
    for (const auto& r : rows) s += r.cod + "|" + r.memo + "\n";
    return s;
}

// The counts in the final message follow from the fixture: R1 and R9 are purged, R4 and R5 stay
// for their dates, P1 is purged and P6 stays. R6 is settled and old but was already deleted, so it
// is not counted as eliminated.
TEST(ClosingScreen, FromTheTopBarToTheTablesRead) {
    Screen f;
    auto& ui = f.s.ui;
    ui.expectQuestion("Deseja mesmo efetuar o Fechamento Mensal?", true)
        .expectQuestion("Reorganiza Clientes?", true)
        .expectQuestion("Ja tirou o Backup Mensal?", true)
        .expectDialog("DXO350",
                      [](DialogDriver& d) {
                          EXPECT_EQ(d.labels().front(), "Eliminar lançtos anteriores a"_cp);
                          EXPECT_EQ(d.text("DATA"), "01/01/2025");  // 15/03 less 60 days: January
                          // Dates are typed as bare digits and the field supplies the slashes.
                          // 31/02 keeps the dialog open; 10/02/2025 is a real date but lies after
                          // 01/01/2025, so the closing runs with 01/01/2025.
                          d.type("DATA", "31022025");
                          d.press("&Ok");  // refused in the field
                          EXPECT_TRUE(d.dialog().isVisible());
                          EXPECT_EQ(d.text("DATA"), "31/02/2025");
                          d.type("DATA", "10022025");  // later than the latest cut-off: replaced
                          d.press("&Ok");
                      })
        .expectInfo("Fechamento Mensal efetuado: lançtos anteriores a 01/01/2025"_cp +
                    "\rDXOCLI (Clientes): 4 clientes em ordem de nome"
                    "\rCOMREC (Ctas a Receber): 2 eliminados, 2 mantidos por data inválida"_cp +
                    "\rCOMDXO (Ctas a Pagar): 1 eliminados, 1 mantidos por data inválida"_cp +
                    "\rCorrija a data desses lançamentos: saem no próximo fechamento."_cp)
        .expectQuestion("Deseja mesmo classificar os Cadastros?", false);
    // Taken once the tables are filled, because the kept client files DXOCLIV are compared with
    // these bytes further down.
    const auto before = files(f.inst.dir.path());
    // Calls the routine by its text, which relies on registerClosing having run in Screen.
    ASSERT_TRUE(runRoutineText("DXO350()"));
    EXPECT_TRUE(ui.done());

    const std::string& data = f.inst.data;
    EXPECT_EQ(peerRows(data + "COMREC.DBF"), rowsText(cl::expectedEntries(cl::receivables(), cl::keptReceivables())));
    EXPECT_EQ(peerRows(data + "COMDXO.DBF"), rowsText(cl::expectedEntries(cl::payables(), cl::keptPayables())));
    EXPECT_EQ(peerRows(data + "DXOCLI.DBF"), rowsText(cl::expectedClients()));
    for (const char* t : {"COMREC", "COMDXO", "DXOCLI"}) EXPECT_TRUE(test::indexesSound(data, t)) << t;
    const auto after = files(f.inst.dir.path());
    EXPECT_TRUE(after.at("DXOCLIV.DBF") == before.at("DXOCLI.DBF"));
    EXPECT_TRUE(after.at("DXOCLIV.DBT") == before.at("DXOCLI.DBT"));
    for (const char* w : {"Reorganizando Clientes", "Classificando Clientes", "Efetuando o Fechamento Mensal (REC)",
                          "Efetuando o Fechamento Mensal (DXO)"}) {
        bool shown = false;
        for (const auto& t : ui.waits()) shown = shown || t.find(w) != std::string::npos;
        EXPECT_TRUE(shown) << w;
    }
}

// Every question declined, and the dialog given up, change nothing: the
// client table is not reorganised before the last answer.
TEST(ClosingScreen, AnyRefusalChangesNothing) {
    // Round 0 declines the first question, round 1 the backup question, and round 2 gives up the
    // dialog. Rounds 1 and 2 agree to reorganise the clients beforehand, so starting on that table
    // too early would show in the file comparison.
    for (int refused = 0; refused < 3; ++refused) {
        SCOPED_TRACE(refused);
        Screen f;
        auto& ui = f.s.ui;
        ui.expectQuestion("Deseja mesmo efetuar o Fechamento Mensal?", refused != 0);
        if (refused >= 1) {
            ui.expectQuestion("Reorganiza Clientes?", true).expectQuestion("Ja tirou o Backup Mensal?", refused != 1);
            if (refused == 1) ui.expectInfo("Efetue o Backup Mensal\re reative este processo.");
            else
                ui.expectDialog("DXO350", [](DialogDriver& d) {
                    d.type("DATA", "01122024");
                    d.press("&Desistir");
                });
        }
        const auto before = files(f.inst.dir.path());
        DXO350();
        EXPECT_TRUE(ui.done());
        EXPECT_TRUE(files(f.inst.dir.path()) == before);
    }
}

// Another workstation (a second process) has the payables open: the closing
// says so and every file stays as it was, the receivables included.
TEST(ClosingScreen, TableHeldByAnotherWorkstation) {
    // Two pipes order the processes. The child opens the table and then writes to ready, and the
    // parent waits for that byte before it starts the closing. The child next blocks on release,
    // which holds the table until the files have been compared.
    Screen f;
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const std::string payables = f.inst.data + "COMDXO.DBF";
    const pid_t pid = test::forkChild([&]() -> int {
        auto t = dbf::Table::open(payables, dbf::OpenMode::Shared);
        char b = 'r';
        if (::write(ready[1], &b, 1) != 1 || ::read(release[0], &b, 1) != 1) return 2;
        return 0;
    }, "second workstation");
    char b = 0;
    ASSERT_EQ(::read(ready[0], &b, 1), 1);
    auto& ui = f.s.ui;
    ui.expectQuestion("Deseja mesmo efetuar o Fechamento Mensal?", true)
        .expectQuestion("Reorganiza Clientes?", true)
        .expectQuestion("Ja tirou o Backup Mensal?", true)
        .expectDialog("DXO350", [](DialogDriver& d) { d.press("&Ok"); })
        .expectInfo("Informações em uso por outro usuário"_cp + "\r" + f.inst.data + "COMDXO\rTente depois !");
    const auto before = files(f.inst.dir.path());
    DXO350();
    EXPECT_TRUE(ui.done());
    EXPECT_TRUE(files(f.inst.dir.path()) == before);
    ASSERT_EQ(::write(release[1], &b, 1), 1);
    EXPECT_EQ(test::waitChild(pid), 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}

}  // namespace
