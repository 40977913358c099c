// Locations, dollar rates, the description mapping and the default bank,
// driven from the routines the top bar runs, with the tables read back.
#include <gtest/gtest.h>

#include <QDialog>

#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "framework/locks.h"
#include "framework/records.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "registers/locations.h"
#include "tests/registers/chart_fixture.h"

using rv::DialogDriver;
using rv::test::ChartFolder;
using rv::test::Fields;
using rv::test::pick;

namespace {

void run(const std::string& routine) { EXPECT_TRUE(rv::rt().routines.run(routine)); }

// The rates, every field trimmed.
std::vector<Fields> rates(ChartFolder& f) {
    // The fields come back padded to their width, so they are trimmed in place to compare with
    // plain text such as "4.99".
    auto rows = f.read("DXOIND", {"DAT", "COM", "VEN"});
    for (auto& r : rows)
        for (auto& [k, v] : r) v = rv::alltrim(v);
    return rows;
}

// Writes the row straight into the table, so a test can set up codes in use without going through
// the drawing of a code.
void location(ChartFolder& f, const std::string& loc, const std::string& des) {
    f.add("DXOLOC", {{"LOC", loc}, {"DES", des}});
}

// From the list: "&Novo", the new location's dialog with `name`, then leave.
void newLocation(ChartFolder& f, const std::string& name, const std::string& expectedCode) {
    f.s.ui.expectDialog("DXO150", [](DialogDriver& d) { d.press("&Novo"); });
    // Captured by value because the script plays later, inside run(), when the references passed
    // to this function may no longer be valid. The code is checked before anything is typed: the
    // card already proposes it on opening.
    f.s.ui.expectDialog("DXO1501", [=](DialogDriver& d) {
        EXPECT_EQ(d.text("LOC"), expectedCode);
        d.type("DES", name);
        d.type("CEP", "13010001");
        d.type("TPE1", "120");
        d.press("&Ok");
    });
    f.s.ui.expectDialog("DXO150", [](DialogDriver& d) { d.press("&Sair"); });
}

}  // namespace

// The free code is looked for from 1 upwards, not taken after the highest: with 1, 3 and L in use
// the answer is 2. Letters come into play once 1 to 9 are all taken.
TEST(Locations, NewLocationTakesTheFirstFreeDigitThenLetter) {
    struct Case {
        const char* what;
        std::vector<std::string> before;
        std::string code;
    };
    std::vector<std::string> digits{"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    std::vector<std::string> digitsAndA = digits;
    digitsAndA.push_back("A");
    for (const Case& c : {Case{"empty table", {}, "1"},
                          Case{"the upgrade's L present", {"L"}, "1"},
                          Case{"a gap is filled", {"1", "3", "L"}, "2"},
                          Case{"digits used up", digits, "A"},
                          Case{"the tenth and A taken", digitsAndA, "B"}}) {
        SCOPED_TRACE(c.what);
        ChartFolder f;
        for (const auto& code : c.before) location(f, code, "LOJA " + code);
        newLocation(f, "filial centro", c.code);
        run("DXO150");
        auto rows = f.read("DXOLOC", {"LOC", "DES", "CEP", "TPE1", "FRETE"});
        // The new row is the last one, since rows are read in the order they were added; the size
        // check guards the use of back() below.
        ASSERT_EQ(rows.size(), c.before.size() + 1);
        rows.back()["TPE1"] = rv::alltrim(rows.back()["TPE1"]);
        // What was typed is normalised on saving: the name in capitals, the postal code with its
        // hyphen, and FRETE as false without being asked.
        EXPECT_EQ(rows.back(), (Fields{{"LOC", c.code}, {"DES", "FILIAL CENTRO"}, {"CEP", "13010-001"},
                                       {"TPE1", "120"}, {"FRETE", "F"}}));
        EXPECT_TRUE(f.indexesSound("DXOLOC"));
    }
}

TEST(Locations, EveryCodeInUseIsRefusedAndNothingIsAdded) {
    ChartFolder f;
    // The full set is built from the product's own letter constant, so the test keeps filling the
    // table if that list changes.
    std::string all = "123456789";
    all += rv::kLocationLetters;
    for (char c : all) location(f, std::string(1, c), std::string("L") + c);
    f.s.ui.expectDialog("DXO150", [](DialogDriver& d) { d.press("&Novo"); });
    f.s.ui.expectDialog("DXO1501", [](DialogDriver& d) {
        d.type("DES", "MAIS UMA");
        d.press("&Ok");
        EXPECT_TRUE(d.dialog().isVisible());  // the typing stays
        d.press("&Desistir");
    });
    f.s.ui.expectInfo("Não há mais códigos livres para Locais."_cp);
    f.s.ui.expectDialog("DXO150", [](DialogDriver& d) { d.press("&Sair"); });
    run("DXO150");
    // The size is compared with the seeded rows, so a location saved in spite of the refusal would
    // show as one more.
    EXPECT_EQ(f.read("DXOLOC", {"LOC"}).size(), all.size());
    EXPECT_TRUE(f.indexesSound("DXOLOC"));
}

// Three visits to the list: alter one location, delete the other, and end there, because no
// further list is scripted.
TEST(Locations, AlterKeepsTheCodeAndDeleteEndsTheScreen) {
    ChartFolder f;
    location(f, "1", "MATRIZ");
    location(f, "2", "FILIAL");
    f.s.ui.expectDialog("DXO150", [](DialogDriver& d) {
        // The list is ordered by name and starts on FILIAL, so one step down reaches MATRIZ, which
        // was added first.
        d.key("LOCAIS", Qt::Key_Down);  // name order: MATRIZ second
        d.press("&Alterar");
    });
    f.s.ui.expectDialog("DXO1501", [](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle().toStdString(), "Alt.Empresa");
        EXPECT_EQ(rv::trim(d.text("DES")), "MATRIZ");
        d.type("DES", "MATRIZ SP");
        d.press("&Ok");
    });
    f.s.ui.expectDialog("DXO150", [](DialogDriver& d) {
        // The list is built again on the altered location.
        d.key("LOCAIS", Qt::Key_Up);
        d.press("&Excluir");
    });
    f.s.ui.expectQuestion("Deseja mesmo CANCELAR esta Empresa?", true);
    run("DXO150");  // no list after the deletion
    auto rows = f.read("DXOLOC", {"LOC", "DES"});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (Fields{{"LOC", "1"}, {"DES", "MATRIZ SP"}}));
    EXPECT_TRUE(f.indexesSound("DXOLOC"));
}

TEST(Locations, BlankNameIsRefused) {
    ChartFolder f;
    f.s.ui.expectDialog("DXO150", [](DialogDriver& d) { d.press("&Novo"); });
    // The name is left untouched; "&Ok" must keep the card open and add nothing, so the table is
    // still empty after leaving.
    f.s.ui.expectDialog("DXO1501", [](DialogDriver& d) {
        d.press("&Ok");
        EXPECT_TRUE(d.dialog().isVisible());
        d.press("&Desistir");
    });
    f.s.ui.expectInfo("Informe o nome da Empresa.");
    f.s.ui.expectDialog("DXO150", [](DialogDriver& d) { d.press("&Sair"); });
    run("DXO150");
    EXPECT_TRUE(f.read("DXOLOC", {"LOC"}).empty());
}

// Two workstations adding locations at once never draw the same code.
TEST(Locations, TwoProcessesGetDistinctCodes) {
    // Two processes of six make twelve locations, more than the nine digits, so the letters are
    // drawn under competition too.
    constexpr int kEach = 6;
    ChartFolder f;
    // Closed before the fork so that neither child inherits the parent's open files; each opens
    // its own, as a separate workstation would.
    rv::rt().areas.closeAll();
    std::vector<pid_t> pids;
    for (int i = 0; i < 2; ++i) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // The child leaves through _exit on every path, exceptions included. Returning from here
        // would let it run the fixture's destructor and the rest of the tests a second time.
        if (pid == 0) {
            int rc = 0;
            try {
                // A longer pause between lock attempts, since the other process may be in the
                // middle of a save. The change is made in the child and does not reach the parent.
                rv::lockTiming().retryWait = std::chrono::milliseconds(300);
                // The exit code tells the failure apart: 4 for tables that did not open, 2 for a
                // save that was refused, 1 for an exception.
                if (!rv::QVABRIR(rv::descriptors({"DXOPAR", "DXOLOC"}))) _exit(4);
                int saved = 0;
                for (int k = 0; k < kEach; ++k) {
                    rv::LocationEdit e;
                    e.des = "P" + std::to_string(i) + "-" + std::to_string(k);
                    if (rv::saveLocation(e)) ++saved;
                }
                rv::rt().areas.closeAll();
                if (saved != kEach) rc = 2;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "process %d: %s\n", i, e.what());
                rc = 1;
            }
            // _exit does not flush the C streams, so the message is pushed out first.
            std::fflush(stderr);
            _exit(rc);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        // The exit code is meaningful just when the child ended normally, hence the order of the
        // two tests. The raw status is printed: on Linux, exit code 2 shows as 512.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    std::set<std::string> codes;
    auto rows = f.read("DXOLOC", {"LOC"});
    for (const auto& r : rows) codes.insert(r.at("LOC"));
    // Twelve rows prove that no save was lost, and as many distinct codes as rows that none was
    // drawn twice.
    EXPECT_EQ(rows.size(), 2u * kEach);
    EXPECT_EQ(codes.size(), rows.size());
    EXPECT_TRUE(f.indexesSound("DXOLOC"));
}

// --- dollar rates ---------------------------------------------------------------------

TEST(DollarRates, NewRateOnAnExistingDateReplacesThatDay) {
    ChartFolder f;
    f.add("DXOIND", {{"DAT", "01/03/2026"}, {"COM", "5.01"}, {"VEN", "5.03"}});
    f.add("DXOIND", {{"DAT", "02/03/2026"}, {"COM", "5.10"}, {"VEN", "5.12"}});
    for (const std::string date : {"01/03/2026", "03/03/2026"}) {
        f.s.ui.expectDialog("DXO140", [](DialogDriver& d) { d.press("&Nova"); });
        // The date is captured by value because both scripts are queued before run() plays them,
        // when the loop variable is gone.
        f.s.ui.expectDialog("KEV0611", [date](DialogDriver& d) {
            // Starts from the current row: the last one, then the one just saved.
            EXPECT_EQ(d.text("DAT"), date == "01/03/2026" ? "02/03/2026" : "01/03/2026");  // starts from the current (last) row
            d.type("DAT", date);
            d.type("COM", "4.99");
            d.type("VEN", "5.00");
            d.press("&Ok");
        });
    }
    f.s.ui.expectDialog("DXO140", [](DialogDriver& d) { d.press("&Sair"); });
    run("DXO140");
    auto rows = rates(f);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (Fields{{"DAT", "01/03/2026"}, {"COM", "4.99"}, {"VEN", "5.00"}}));
    EXPECT_EQ(rows[1].at("COM"), "5.10");
    EXPECT_EQ(rows[2], (Fields{{"DAT", "03/03/2026"}, {"COM", "4.99"}, {"VEN", "5.00"}}));
    EXPECT_TRUE(f.indexesSound("DXOIND"));
}

TEST(DollarRates, OnlyCalendarDatesAreAccepted) {
    ChartFolder f;
    f.add("DXOIND", {{"DAT", "01/03/2026"}, {"COM", "5.01"}, {"VEN", "5.03"}});
    f.s.ui.expectDialog("DXO140", [](DialogDriver& d) { d.press("&Nova"); });
    f.s.ui.expectDialog("KEV0611", [](DialogDriver& d) {
        // A day February does not have, a day zero and a month 13: each has the right shape, so
        // the refusal must come from the calendar.
        for (const char* bad : {"31/02/2026", "00/03/2026", "15/13/2026"}) {
            // The refused text is still in the field, so it is selected and replaced by the next
            // one.
            d.key("DAT", Qt::Key_A, Qt::ControlModifier);
            d.typeHere(bad);
            d.press("&Ok");
            EXPECT_TRUE(d.dialog().isVisible()) << bad;  // the field keeps it
        }
        d.press("&Desistir");
    });
    f.s.ui.expectDialog("DXO140", [](DialogDriver& d) { d.press("&Sair"); });
    run("DXO140");
    EXPECT_EQ(f.read("DXOIND", {"DAT"}).size(), 1u);
}

TEST(DollarRates, AlterRewritesTheRatesOfTheCurrentRowOnly) {
    ChartFolder f;
    f.add("DXOIND", {{"DAT", "01/03/2026"}, {"COM", "5.01"}, {"VEN", "5.03"}});
    f.add("DXOIND", {{"DAT", "02/03/2026"}, {"COM", "5.10"}, {"VEN", "5.12"}});
    f.s.ui.expectDialog("DXO140", [](DialogDriver& d) {
        // The list starts on the last date, so one step up selects 01/03, the row to alter.
        d.key("INDICE", Qt::Key_Up);
        d.press("&Alterar");
    });
    f.s.ui.expectDialog("KEV0611", [](DialogDriver& d) {
        EXPECT_EQ(d.text("DAT"), "01/03/2026");
        d.type("VEN", "6.00");
        d.press("&Ok");
    });
    f.s.ui.expectDialog("DXO140", [](DialogDriver& d) { d.press("&Excluir"); });  // stays on 01/03
    // The deletion is declined, so both rows must still be there at the end; the list comes back
    // and is left with "&Sair".
    f.s.ui.expectQuestion("Deseja mesmo CANCELAR esta Cotação?"_cp, false);
    f.s.ui.expectDialog("DXO140", [](DialogDriver& d) { d.press("&Sair"); });
    run("DXO140");
    auto rows = rates(f);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (Fields{{"DAT", "01/03/2026"}, {"COM", "5.01"}, {"VEN", "6.00"}}));
    EXPECT_EQ(rows[1].at("VEN"), "5.12");
}

// --- description mapping and default bank ----------------------------------------------

TEST(DescriptionMapping, FirstFillFromTheAccountsAndBlankPatternsSaveNothing) {
    ChartFolder f;
    f.add("DXOCTA", {{"DES", "ALUGUEL"}, {"COC", "00001"}, {"CCC", "ADMINISTRACAO"}, {"CC1", "001"}});
    f.add("DXOINT", {{"PAD", "#ALUG"}, {"CCC", "ALUGUEL"}});
    f.add("DXOINT", {{"PAD", "CONDOMINIO"}, {"CCC", "SEM CONTA"}});
    f.add("DXOINT", {{"PAD", "IPTU"}, {"CCC", "ALUGUEL"}, {"CC1", "OUTRO"}, {"CC2", "009"}});
    pick(f.s.ui, "", "&Novo");
    f.s.ui.expectDialog("DXO050", [](DialogDriver& d) {
        // Empties the pattern completely before "&OK"; the three rows counted below show that
        // nothing was added.
        d.key("PAD", Qt::Key_A, Qt::ControlModifier);
        d.key(Qt::Key_Delete);
        d.press("&OK");
    });
    pick(f.s.ui, "", "&Encerrar");
    run("DXO050");
    auto rows = f.read("DXOINT", {"PAD", "CCC", "CC1", "CC2"});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (Fields{{"PAD", "#ALUG"}, {"CCC", "ALUGUEL"}, {"CC1", "ADMINISTRACAO"}, {"CC2", "001"}}));
    EXPECT_EQ(rows[1].at("CC1"), "");     // no such account
    EXPECT_EQ(rows[2].at("CC1"), "OUTRO");  // filled rows are left alone
    EXPECT_EQ(rows[2].at("CC2"), "009");
}

TEST(DescriptionMapping, NewPatternTakesTheChosenAccount) {
    ChartFolder f;
    f.add("DXOCTA", {{"DES", "LUZ"}, {"COC", "00001"}, {"CCC", "ADMINISTRACAO"}, {"CC1", "001"}});
    // The picks are used in order: this one answers the pattern list, the LUZ pick further down
    // answers the account picker opened from the card, and the last one leaves the list.
    pick(f.s.ui, "#ENERGIA", "&Novo");
    f.s.ui.expectDialog("DXO050", [&](DialogDriver& d) {
        EXPECT_EQ(rv::trim(d.text("PAD")), "#ENERGIA");  // the list's search text
        // The press returns once the account picker has been answered, so the next line can
        // already read LUZ.
        d.press("CCC?");                                  // the account picker (next step)
        EXPECT_EQ(rv::trim(d.text("CCC")), "LUZ");
        d.press("&OK");
    });
    pick(f.s.ui, "LUZ", "&Selecionar");
    pick(f.s.ui, "", "&Encerrar");
    run("DXO050");
    auto rows = f.read("DXOINT", {"PAD", "CCC", "CC1", "CC2"});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (Fields{{"PAD", "#ENERGIA"}, {"CCC", "LUZ"}, {"CC1", "ADMINISTRACAO"}, {"CC2", "001"}}));
}

// The default lives in the same table as the patterns, in the row whose PAD is blank. CC2 holds
// the location's code followed by the bank's: 1 and 01 give "101", 2 and 02 give "202".
TEST(DefaultBank, WrittenIntoTheBlankPatternRowOrAdded) {
    struct Case {
        const char* what;
        std::vector<Fields> before;
    };
    const Fields mapping{{"PAD", "IPTU"}, {"CCC", "ALUGUEL"}, {"CC2", "001"}};
    for (const Case& c : {Case{"empty table", {}}, Case{"blank-pattern row present", {mapping, {{"CC2", "101"}}}},
                          Case{"only a mapping", {mapping}}}) {
        SCOPED_TRACE(c.what);
        ChartFolder f;
        f.add("DXOBAN", {{"COD", "01"}, {"DES", "BRADESCO"}});
        f.add("DXOBAN", {{"COD", "02"}, {"DES", "ITAU"}});
        location(f, "1", "MATRIZ");
        location(f, "2", "FILIAL");
        for (const auto& r : c.before) f.add("DXOINT", r);
        f.s.ui.expectDialog("DXO050B", [&](DialogDriver& d) {
            // Two rows occur just in the case with a blank-pattern row, where the card must open
            // on the stored pair instead of empty.
            const bool had = c.before.size() == 2;
            EXPECT_EQ(rv::trim(d.text("XBAN")), had ? "BRADESCO" : "");
            EXPECT_EQ(rv::trim(d.text("XLOC")), had ? "MATRIZ" : "");
            d.press("XBAN?");
            EXPECT_EQ(rv::trim(d.text("XBAN")), "ITAU");
            d.press("XLOC?");
            EXPECT_EQ(rv::trim(d.text("XLOC")), "FILIAL");
            d.press("&Ok");
        });
        // The picks follow the order of the buttons in the script, bank first and location second.
        pick(f.s.ui, "ITAU", "&Selecionar");
        pick(f.s.ui, "FILIAL", "&Selecionar");
        run("DXO050B");
        auto rows = f.read("DXOINT", {"PAD", "CCC", "CC2"});
        // An empty table gains its one row. A stored default is rewritten in place and stays at
        // two, while a mapping alone gains a second row.
        ASSERT_EQ(rows.size(), c.before.empty() ? 1u : 2u);
        int defaults = 0;
        for (const auto& r : rows) {
            if (r.at("PAD").empty()) {
                ++defaults;
                EXPECT_EQ(r.at("CC2"), "202");
            } else {
                EXPECT_EQ(r, (Fields{{"PAD", "IPTU"}, {"CCC", "ALUGUEL"}, {"CC2", "001"}}));  // untouched
            }
        }
        // Guards against a second default being added beside an existing one, which the row count
        // alone would not tell apart from a lost mapping.
        EXPECT_EQ(defaults, 1);
        EXPECT_TRUE(f.indexesSound("DXOINT"));
    }
}
