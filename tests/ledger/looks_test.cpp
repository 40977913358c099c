// The money screens read at a glance: every window of the payables and
// receivables screens, their entry dialogs (new and settlement), the
// continuous settlements and the bank transfer pass the look check (no
// control over another, no caption cut, no letter opening two controls),
// with the house's fonts and with larger ones.
#include <gtest/gtest.h>

#include "ledger/payables.h"
#include "ledger/receivables.h"
#include "platform/text/cp1252.h"
#include "tests/ledger/ledger_fixture.h"
#include "tests/support/looks.h"

using rv::DialogDriver;

namespace {

// The entries point at bank 01 and account ALUGUEL/001, which the base constructor has already
// added, and at the location it made. One open payable and one open receivable (SIT "A") give the
// two lists a record for "&Baixar" to act on.
struct LooksFolder : rv::test::LedgerFolder {
    LooksFolder() {
        rv::registerPayablesRoutines();
        rv::registerReceivablesRoutines();
        rv::test::makeReceivablesScreenTables(data);
        add("DXOFOR", {{"COD", "7"}, {"GUE", "CIA LUZ"}});
        add("DXOCLI", {{"COD", "9"}, {"GUE", "CLIENTE BOM"}});
        for (const char* right : {"51", "53", "54", "55", "56"}) add("SEGOPC", {{"USU", "MANAGER"}, {"COD", right}});
        for (const char* file : {"COMDXO", "COMREC"})
            add(file, {{"LOC", "1"}, {"DES", "ALUGUEL DA LOJA"}, {"DAT", kToday}, {"DTP", kToday}, {"VAL", "100.00"},
                       {"SIT", "A"}, {"BAN", "01"}, {"CCC", "ALUGUEL"}, {"CC1", "001"}, {"VAA", "0"},
                       {"COD", "2026031510000"}});
    }
};

// One run of a routine: the name and arguments given to it, and the script that queues the dialogs
// it is expected to open, in the order they come.
struct Scenario {
    const char* routine;
    std::vector<std::string> args;
    std::function<void(rv::ScriptedUi&)> script;
};

// The list and its entry dialog, opened by `button`.
void entryScreen(rv::ScriptedUi& ui, const char* list, const char* button, const char* entry) {
    // The entry dialog opens while press() is still running, so its expectation is queued below
    // before the routine starts. Once it is given up, escape() closes the list. The button is
    // captured by value because the lambda runs after this function has returned.
    ui.expectDialog(list, [button](DialogDriver& d) {
        d.press(button);
        d.escape();
    });
    ui.expectDialog(entry, [](DialogDriver& d) { d.press("&Desistir"); });
}

// The dates dialog comes back once the settlement dialog is closed, so it is expected twice:
// accepted first, then given up, which ends the routine.
void continuous(rv::ScriptedUi& ui, const char* dates, const char* settle) {
    ui.expectDialog(dates, [](DialogDriver& d) { d.press("&Ok"); });
    ui.expectDialog(settle, [](DialogDriver& d) { d.press("&Encerrar"); });
    ui.expectDialog(dates, [](DialogDriver& d) { d.press("&Desistir"); });
}

const Scenario kScenarios[] = {
    {"DXO010", {" "}, [](rv::ScriptedUi& ui) { entryScreen(ui, "DXO010", "&Novo", "DXO0101A"); }},
    {"DXO010", {" "}, [](rv::ScriptedUi& ui) { entryScreen(ui, "DXO010", "&Baixar", "DXO0101A"); }},
    {"DXO040", {" "}, [](rv::ScriptedUi& ui) { entryScreen(ui, "DXO040", "&Novo", "DXO0401A"); }},
    {"DXO040", {" "}, [](rv::ScriptedUi& ui) { entryScreen(ui, "DXO040", "&Baixar", "DXO0401A"); }},
    {"DXO030", {}, [](rv::ScriptedUi& ui) { continuous(ui, "DXO030", "DXO030A"); }},
    {"DXO060", {}, [](rv::ScriptedUi& ui) { continuous(ui, "DXO060", "DXO060A"); }},
    {"DXO004", {}, [](rv::ScriptedUi& ui) {
         ui.expectDialog("DXO004", [](DialogDriver& d) { d.press("&Desistir"); });
     }},
};

}  // namespace

TEST(Looks, MoneyScreensReadAtAGlance) {
    for (const bool larger : {false, true}) {
        for (const Scenario& sc : kScenarios) {
            SCOPED_TRACE(std::string(sc.routine) + (larger ? " with larger fonts" : ""));
            // A new folder for each scenario and font size, so no record or leftover dialog passes
            // from one to the next.
            LooksFolder f;
            if (larger) rv::test::useLargerFonts(f.s.rt);
            // Attached before the script is queued and the routine runs, so the windows are looked
            // at from the first one.
            rv::test::LookCheck looks(f.s.ui, larger ? "-large" : "");
            sc.script(f.s.ui);
            EXPECT_TRUE(rv::rt().routines.run(sc.routine, sc.args));
            EXPECT_TRUE(f.s.ui.done());
            for (const auto& [name, problems] : looks.seen())
                EXPECT_EQ(problems, std::vector<std::string>{}) << name;
        }
    }
}
