// The payables entry: its form model and saves checked on the tables and
// the balances (the money harness's checks), and the dialog driven from
// the payables screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>

#include "framework/areas.h"
#include "framework/locks.h"
#include "framework/records.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "ledger/entry_form.h"
#include "ledger/payables.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "tests/ledger/ledger_fixture.h"
#include "tests/ledger/money_harness.h"
#include "tests/registers/chart_fixture.h"
#include "tests/support/tempdir.h"

using rv::DialogDriver;
using rv::Money;
using rv::test::ChartFolder;
using rv::test::Fields;

namespace {

// Working date of the tests, passed to the runtime and used as the default date of an entry. Other
// dates are chosen around it: 14/03/2026 is "due before today" in the series walk, and 03/02/2026
// lies exactly 40 days back in the date check, so changing this constant means moving those dates
// too.
constexpr const char* kToday = "15/03/2026";

// Parses an amount written with a decimal point, as the table fields hold it. Text typed into the
// dialog uses a comma instead ("350,00") and does not go through here.
Money m(const char* text) { return Money::parse(text); }

// A data folder with one location, two banks, two accounts and the manager's rights, seeded before
// any screen runs. Entries are added open and settled through the form or the screen, so the
// balance rows come from real postings and balances() can rebuild the expected figures from the
// entries alone.
struct EntryFolder : ChartFolder {
    EntryFolder() {
        s.rt.workingDate = kToday;
        rv::registerPayablesRoutines();
        add("DXOLOC", {{"LOC", "1"}, {"DES", "MATRIZ"}});
        add("DXOBAN", {{"COD", "01"}, {"DES", "BRADESCO"}});
        add("DXOBAN", {{"COD", "02"}, {"DES", "ITAU"}});
        add("DXOCTA", {{"DES", "ALUGUEL"}, {"CC1", "001"}, {"CCC", "ADMINISTRACAO"}, {"COC", "00001"}});
        add("DXOCTA", {{"DES", "LUZ"}, {"CC1", "001"}, {"CCC", "ADMINISTRACAO"}, {"COC", "00002"}});
        add("SEGOPC", {{"USU", "MANAGER"}, {"COD", "51"}});
        // Settling depends on this row: the rights test below removes it and "&Baixar" is then
        // refused. Tests that delete from the screen add a row "52" of their own.
        add("SEGOPC", {{"USU", "MANAGER"}, {"COD", "53"}});
    }
    // The date goes into both DAT and DTP, so an entry starts with equal dates. The tests leave
    // sit at its default "A", because the money of a settled entry has to be posted by a save and
    // not just written in the row.
    void payable(const std::string& des, const std::string& dat, const std::string& val, const std::string& sit = "A",
                 const std::string& ban = "01") {
        add("COMDXO", {{"LOC", "1"}, {"DES", des}, {"DAT", dat}, {"DTP", dat}, {"VAL", val}, {"SIT", sit},
                       {"BAN", ban}, {"CCC", "ALUGUEL"}, {"CC1", "001"}});
    }
    // A payable of location 1 on ALUGUEL/001, bank 01, the fields given.
    void entry(const Fields& more) {
        Fields e{{"LOC", "1"}, {"DES", "ALUGUEL"}, {"DAT", kToday}, {"DTP", kToday}, {"VAL", "100.00"},
                 {"SIT", "A"}, {"BAN", "01"}, {"CCC", "ALUGUEL"}, {"CC1", "001"}};
        // Assignment lets a field given by the caller replace the default, so {"LOC", "2"} moves
        // the entry to location 2 and the rest stays as above.
        for (const auto& [k, v] : more) e[k] = v;
        add("COMDXO", e);
    }
    // Opens the screen's tables, as the screen does, for the form model.
    void openTables() {
        // Whatever an earlier step left open is closed first, so the aliases start from a fresh
        // set. A failed ASSERT here returns from this helper only; the calling test carries on and
        // would then meet missing areas.
        rv::rt().areas.closeAll();
        ASSERT_TRUE(rv::QVABRIR(rv::descriptors({"DXOLOC", "COMDXO", "DXOCTA", "DXOBAN", "DXOSAL", "DXOPAR"})));
    }
    // Compares the balance tables with what the settled entries in the folder should have moved;
    // "" means they agree. It knows nothing of movements posted without an entry, so it suits
    // tests where each posting has an entry behind it.
    std::string balances() { return rv::test::checkBalances(data, rv::test::fromEntries(data)); }
    std::vector<Fields> entries() {
        auto r = read("COMDXO", {"DES", "DAT", "VAL", "SIT", "BAN"});
        // Numeric fields are read with their leading blanks (PED is expected as "      55" further
        // down), so VAL is trimmed here to compare with plain text such as "80.00".
        for (auto& row : r) row["VAL"] = rv::alltrim(row["VAL"]);
        return r;
    }
};

// Builds the form for settling a record: moves DXO to it, loads it in mode "B", ticks it and fills
// in today's date, the amount paid and the difference. Nothing is saved; the caller does that. DXO
// must already be open, since the area pointer is dereferenced without a check.
rv::EntryForm settleForm(std::uint32_t recno, const char* paid, const char* dif = "0") {
    rv::dbf::Table& t = *rv::rt().areas.byAlias("DXO");
    t.goTo(recno);
    rv::EntryForm f = rv::loadEntryForm(rv::EntrySide::Payable, t, "B");
    f.MSIT = true;
    f.MDTP = kToday;
    f.MVAA = m(paid);
    f.MDIF = m(dif);
    return f;
}

}  // namespace

// The entry is worth 100.00 and what counts towards it is paid minus difference. 80 - 0 leaves 20
// open; 90 - (-10) = 100 leaves nothing, so no difference entry is offered; 80 - 5 = 75 leaves 25
// open, because the 5 of interest does not pay off the value.
TEST(PayablesForm, PartialPaymentWithDifferenceEntryPostsWhatWasPaid) {
    struct Case {
        const char* what;
        const char* paid;
        const char* dif;
        bool offered;
        bool accept;
        std::vector<std::string> values;  // VAL of the entries afterwards
    };
    // Each case gets its own folder, so record 1 is the entry settled and a second record can only
    // be the difference entry. When the offer is refused the entry keeps its full 100.00 and is
    // still marked paid.
    for (const Case& c : {Case{"80 of 100, accepted", "80.00", "0", true, true, {"80.00", "20.00"}},
                          Case{"80 of 100, refused", "80.00", "0", true, false, {"100.00"}},
                          Case{"discount of 10", "90.00", "-10.00", false, false, {"100.00"}},
                          Case{"interest of 5 on 80 paid", "80.00", "5.00", true, true, {"75.00", "25.00"}}}) {
        SCOPED_TRACE(c.what);
        EntryFolder f;
        f.payable("ALUGUEL", "10/03/2026", "100.00");
        f.openTables();
        rv::EntryForm form = settleForm(1, c.paid, c.dif);
        EXPECT_EQ(rv::entryShortfall(form).cents() > 0, c.offered);
        // The second argument is the user's answer to the offer of a difference entry. Accepting
        // splits the value over two entries, whose VAL still add up to 100.00.
        const rv::SaveOutcome o = rv::saveChangedEntry(form, c.accept);
        ASSERT_TRUE(o.ok) << o.message;
        rv::rt().areas.closeAll();
        auto rows = f.entries();
        ASSERT_EQ(rows.size(), c.values.size());
        for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].at("VAL"), c.values[i]);
        EXPECT_EQ(rows[0].at("SIT"), "P");
        if (rows.size() > 1) {  // the difference entry is open
            // The difference entry has a blank SIT, not "A". Code that looks for open entries by
            // "A" alone does not find it.
            EXPECT_EQ(rows[1].at("SIT"), "");
        }
        EXPECT_EQ(f.balances(), "");
        EXPECT_TRUE(f.indexesSound("COMDXO"));
    }
}

// Three saves in a row on one record, with the balances checked after each. A save has to take
// back what the previous one posted before its own money counts: 100.00 leaves bank 01, then that
// is undone and 80.00 leaves bank 02, then that too is undone.
TEST(PayablesForm, AlterUntickAndSettleKeepTheBalances) {
    EntryFolder f;
    f.payable("ALUGUEL", "10/03/2026", "100.00");
    f.openTables();
    rv::EntryForm s = settleForm(1, "100.00");
    ASSERT_TRUE(rv::saveChangedEntry(s, false).ok);
    EXPECT_EQ(f.balances(), "");
    // Altered by the manager: 100 -> 80 on another bank.
    rv::dbf::Table& t = *rv::rt().areas.byAlias("DXO");
    t.goTo(1);
    rv::EntryForm a = rv::loadEntryForm(rv::EntrySide::Payable, t, "A");
    EXPECT_TRUE(a.MSIT);
    a.MVAL = m("80.00");
    a.MVAA = m("80.00");
    // The bank is held twice in the form, as a code in MBAN and as a description in XBAN, so both
    // are changed together.
    a.MBAN = "02";
    a.XBAN = "ITAU";
    // The shortfall is taken against the 100.00 the entry was loaded with, not against the 80.00
    // just put in MVAL: 100 - 80 = 20. The save below declines the difference entry, so the record
    // simply becomes 80.00.
    EXPECT_EQ(rv::entryShortfall(a), m("20.00"));
    ASSERT_TRUE(rv::saveChangedEntry(a, false).ok);
    EXPECT_EQ(f.balances(), "");
    // Unticked: the money goes back.
    t.goTo(1);
    rv::EntryForm u = rv::loadEntryForm(rv::EntrySide::Payable, t, "A");
    u.MSIT = false;
    ASSERT_TRUE(rv::saveChangedEntry(u, false).ok);
    rv::rt().areas.closeAll();
    EXPECT_EQ(f.balances(), "");
    auto rows = f.entries();
    // Unticking puts SIT back to "A" but does not undo the alteration: value and bank stay at
    // 80.00 and "02".
    EXPECT_EQ(rows[0], (Fields{{"DES", "ALUGUEL"}, {"DAT", "10/03/2026"}, {"VAL", "80.00"}, {"SIT", "A"}, {"BAN", "02"}}));
    // Every SAL is back at zero.
    for (const auto& acc : f.read("DXOCTA", {"SAL"})) EXPECT_TRUE(Money::parse(acc.at("SAL")).isZero());
}

// One form with a quantity writes a whole series. The tick for paid applies to the first
// instalment only; the other eleven are open and must move no money, which the balance check
// confirms.
TEST(PayablesForm, SeriesOfInstalmentsClampTheDayAndPayOnlyTheFirst) {
    EntryFolder f;
    f.openTables();
    // A location is passed as its description padded to 20 characters followed by its code. TTLOC
    // uses the same layout in the tests of the walks.
    rv::EntryForm n = rv::newEntryForm(rv::EntrySide::Payable, rv::padr("MATRIZ", 20) + "1");
    n.MDAT = "31/01/2026";
    n.MDES = rv::padr("ALUGUEL", 40);
    n.MVAL = m("50.00");
    n.MVAA = m("50.00");
    n.MCCC = rv::padr("ALUGUEL", 50);
    n.MBAN = "01";
    n.XBAN = "BRADESCO";
    n.MSIT = true;
    n.MQTD = 12;
    const rv::SaveOutcome o = rv::saveNewEntries(n);
    ASSERT_TRUE(o.ok) << o.message;
    EXPECT_EQ(o.written, 12);
    rv::rt().areas.closeAll();
    auto rows = f.entries();
    ASSERT_EQ(rows.size(), 12u);
    // The day is clamped from the first date, not from the instalment before: after 28/02 the
    // series returns to 31/03 and then gives 30/04. Stepping from the previous date would stay on
    // day 28 from March on.
    const std::vector<std::string> dates{"31/01/2026", "28/02/2026", "31/03/2026", "30/04/2026"};
    for (size_t i = 0; i < dates.size(); ++i) EXPECT_EQ(rows[i].at("DAT"), dates[i]);
    EXPECT_EQ(rows[11].at("DAT"), "31/12/2026");
    EXPECT_EQ(rows[0].at("DES"), "ALUGUEL 1/12");
    EXPECT_EQ(rows[11].at("DES"), "ALUGUEL 12/12");
    EXPECT_EQ(rows[0].at("SIT"), "P");
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i].at("SIT"), "A");
    EXPECT_EQ(f.balances(), "");
    EXPECT_TRUE(f.indexesSound("COMDXO"));
}

// Checks the validation alone: the form is filled by hand, no folder is created and no table
// opened. Each case changes one thing in a complete form, so a message can only come from that
// change.
TEST(PayablesForm, ChecksOfOk) {
    struct Case {
        const char* what;
        std::function<void(rv::EntryForm&)> change;
        std::string message;
        // Set when the date lies more than 40 days before today. It is separate from the message:
        // a date 41 days back gives an empty message with retro true, so it is not an error in
        // itself.
        bool retro;
    };
    const std::string incomplete = "Completar os dados do Lançamento"_cp;
    // Two cases show less obvious rules. A description with five leading blanks before its "X"
    // counts as blank, and 30/02/2026 is rejected as a date, with retro left false.
    for (const Case& c : {Case{"complete", [](rv::EntryForm&) {}, "", false},
                          Case{"blank description", [](rv::EntryForm& f) { f.MDES = "     X"; }, incomplete, false},
                          Case{"no value", [](rv::EntryForm& f) { f.MVAL = Money(); }, incomplete, false},
                          Case{"paid without bank",
                               [](rv::EntryForm& f) {
                                   f.MSIT = true;
                                   f.MBAN = "  ";
                                   f.XBAN = rv::space(20);
                               },
                               "Para Pagto selecionar o BANCO!", false},
                          Case{"41 days back", [](rv::EntryForm& f) { f.MDAT = "02/02/2026"; }, "", true},
                          Case{"40 days back", [](rv::EntryForm& f) { f.MDAT = "03/02/2026"; }, "", false},
                          Case{"not a calendar date", [](rv::EntryForm& f) { f.MDAT = "30/02/2026"; },
                               "Data inválida: informe dia, mês e ano (dd/mm/aaaa)."_cp, false}}) {
        SCOPED_TRACE(c.what);
        rv::EntryForm f;
        f.mode = "I";
        f.MDAT = kToday;
        f.MDTP = kToday;
        f.MDES = rv::padr("ALUGUEL", 40);
        f.MVAL = m("10.00");
        f.XBAN = rv::padr("BRADESCO", 20);
        f.MBAN = "01";
        c.change(f);
        bool retro = false;
        // Today is handed in as a date key, so the limit of 40 days is measured from kToday and
        // not from the clock of the machine.
        EXPECT_EQ(rv::checkEntry(f, rv::dateToKey(kToday), retro), c.message);
        EXPECT_EQ(retro, c.retro);
    }
}

// Text to code and back again. The codes must stay distinct for the way back to work: "Deposito"
// is P because D stands for "Dinheiro", and "Cartao" is T because C stands for "Cheque". A blank
// form stays a single blank both ways.
TEST(PayablesForm, PaymentFormCodes) {
    struct Case {
        std::string text, code, back;
    };
    for (const Case& c : {Case{"Cheque", "C", "Cheque"}, Case{"Dinheiro", "D", "Dinheiro"},
                          Case{"Deposito", "P", "Deposito"}, Case{"Boleto", "B", "Boleto"},
                          Case{"Cartao", "T", "Cartao"}, Case{" ", " ", " "}}) {
        EXPECT_EQ(rv::paymentFormCode(c.text), c.code) << c.text;
        EXPECT_EQ(rv::paymentFormText(c.code), c.back) << c.code;
    }
}

// --- through the screen ------------------------------------------------------------------

TEST(PayablesEntry, SettleFromTheScreen) {
    EntryFolder f;
    f.payable("ALUGUEL", kToday, "100.00");
    // The dialogs are scripted before the routine runs and are listed in the order they open.
    // Pressing "&Baixar" opens the entry dialog while this handler is still active, so the next
    // expectation answers it before the handler reaches its escape.
    f.s.ui.expectDialog("DXO010", [](DialogDriver& d) {
        d.press("&Baixar");
        d.escape();  // after a settlement the screen is built again
    });
    f.s.ui.expectDialog("DXO0101A", [](DialogDriver& d) {
        EXPECT_TRUE(d.dialog().windowTitle().startsWith("Baixa de Lan"));
        EXPECT_TRUE(qobject_cast<QCheckBox*>(d.dialog().findChild<QCheckBox*>("MSIT"))->isChecked());
        EXPECT_EQ(rv::trim(d.text("XBAN")), "BRADESCO");
        d.press("&Ok");
    });
    // Settled: "A" rebuilds the screen; the entry is now paid.
    f.s.ui.expectDialog("DXO010", [](DialogDriver& d) {
        // The entry is now paid, so this press must bring up the message expected below and no
        // entry dialog. The screen stays open after it and has to be closed with "&Encerrar".
        d.press("&Baixar");
        d.press("&Encerrar");
    });
    f.s.ui.expectInfo("Este Lançamento ja foi baixado."_cp);
    EXPECT_TRUE(rv::rt().routines.run("DXO010", {" "}));
    auto rows = f.entries();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("SIT"), "P");
    EXPECT_EQ(f.balances(), "");
}

// The amount paid follows the value until the user types it, and what is
// stored as paid is what reached the bank: altered 300 -> 350 and then
// settled, and created already paid, VAA is 350 and the bank moved 350.
TEST(PayablesEntry, AmountPaidFollowsTheValueAndIsWhatTheBankMoved) {
    // Three passes through the entry dialog in one run of the screen: alter 300 to 350, settle
    // that entry, then create one already paid. Each expectation has to keep its place, since the
    // scripted dialogs follow one another.
    EntryFolder f;
    f.payable("ALUGUEL", kToday, "300.00");
    f.s.ui.expectDialog("DXO010", [](DialogDriver& d) {
        d.press("&Alterar");
        d.escape();
    });
    f.s.ui.expectDialog("DXO0101A", [](DialogDriver& d) {
        EXPECT_EQ(rv::alltrim(d.text("MVAA")), "300.00");
        // The Tab matters: the amount paid is brought into line with the value when the field is
        // left. The value is typed with a comma and shown with a point.
        d.type("MVAL", "350,00").key(Qt::Key_Tab);
        EXPECT_EQ(rv::alltrim(d.text("MVAA")), "350.00");
        d.press("&Ok");
    });
    f.s.ui.expectDialog("DXO010", [](DialogDriver& d) {
        d.press("&Baixar");
        d.escape();
    });
    f.s.ui.expectDialog("DXO0101A", [](DialogDriver& d) {
        EXPECT_EQ(rv::alltrim(d.text("MVAA")), "350.00");
        d.press("&Ok");
    });
    // A new entry ticked paid, the amount paid never touched.
    f.s.ui.expectDialog("DXO010", [](DialogDriver& d) {
        d.press("&Novo");
        d.press("&Encerrar");
    });
    f.s.ui.expectDialog("DXO0101A", [](DialogDriver& d) {
        d.type("MDES", "LUZ");
        d.type("MVAL", "120,00").key(Qt::Key_Tab);
        d.dialog().findChild<QCheckBox*>("MSIT")->setChecked(true);
        // Opens the bank picker, which the pick of "BRADESCO" queued further down answers. An
        // entry ticked as paid is refused without a bank.
        d.press("XB?");
        d.press("&Ok");
    });
    rv::test::pick(f.s.ui, "BRADESCO", "&Selecionar");
    // After a new entry is saved the dialog comes up again for another one; it is left here
    // without writing anything, so the table ends with two records.
    f.s.ui.expectDialog("DXO0101A", [](DialogDriver& d) { d.press("&Desistir"); });
    EXPECT_TRUE(rv::rt().routines.run("DXO010", {" "}));
    // Confirms that no scripted dialog was left over. Without it a step that silently did not open
    // would go unnoticed.
    EXPECT_TRUE(f.s.ui.done());
    auto rows = f.read("COMDXO", {"DES", "VAL", "VAA", "SIT", "FORM"});
    ASSERT_EQ(rows.size(), 2u);
    for (auto& r : rows)
        for (const char* k : {"VAL", "VAA"}) r[k] = rv::alltrim(r[k]);
    EXPECT_EQ(rows[0], (Fields{{"DES", "ALUGUEL"}, {"VAL", "350.00"}, {"VAA", "350.00"}, {"SIT", "P"}, {"FORM", ""}}));
    EXPECT_EQ(rows[1], (Fields{{"DES", "LUZ"}, {"VAL", "120.00"}, {"VAA", "120.00"}, {"SIT", "P"}, {"FORM", ""}}));
    EXPECT_EQ(f.balances(), "");  // the bank moved -350 and -120
}

// Settling with a paid amount typed below the value and no difference
// entry: the bank moves the value, and VAA says so.
TEST(PayablesForm, WithoutADifferenceEntryVaaIsWhatWasPosted) {
    // The 300.00 typed as paid does not survive the save: with the difference entry declined,
    // 350.00 leaves the bank and VAA is rewritten to match it.
    EntryFolder f;
    f.payable("ALUGUEL", "10/03/2026", "350.00");
    f.openTables();
    rv::EntryForm form = settleForm(1, "300.00");
    ASSERT_TRUE(rv::saveChangedEntry(form, false).ok);
    rv::rt().areas.closeAll();
    auto rows = f.read("COMDXO", {"VAL", "VAA", "SIT"});
    for (const char* k : {"VAL", "VAA"}) rows[0][k] = rv::alltrim(rows[0][k]);
    EXPECT_EQ(rows[0], (Fields{{"VAL", "350.00"}, {"VAA", "350.00"}, {"SIT", "P"}}));
    EXPECT_EQ(f.balances(), "");
}

TEST(PayablesEntry, RightsAreLookedUpForTheManagerToo) {
    EntryFolder f;
    f.payable("ALUGUEL", kToday, "100.00");
    // No row "52" is needed by the manager to alter, but "53" to settle:
    // the manager's rights "53" are removed here.
    rv::rt().areas.closeAll();
    {
        // Exclusive mode is needed for the pack below, which rewrites the whole file.
        auto t = rv::dbf::Table::open(f.data + "SEGOPC.DBF", rv::dbf::OpenMode::Exclusive);
        for (t->goTop(); !t->eof(); t->skip())
            if (t->getText("USU") == "MANAGER " && t->getText("COD") == "53") t->deleteRecord();
        // Deleting only marks a record; the pack removes it and renumbers those after it. The
        // index still points at the old record numbers then, so it is built again before the
        // screen looks up rights.
        t->pack();
        t->close();
        ASSERT_TRUE(rv::areas::buildIndex(f.data + "SEGOPC.DBF", f.data + "SEGOPC.NTX", "USU+COD"));
    }
    f.s.ui.expectDialog("DXO010", [](DialogDriver& d) {
        // The refusal comes before the entry dialog opens, so none is scripted. The list stays
        // open and is closed by hand.
        d.press("&Baixar");
        d.press("&Encerrar");
    });
    f.s.ui.expectInfo("Acesso não permitido para MANAGER"_cp);
    EXPECT_TRUE(rv::rt().routines.run("DXO010", {" "}));
    EXPECT_EQ(f.entries()[0].at("SIT"), "A");
}

// --- the money harness with the payables actions ---------------------------------------------

TEST(MoneyHarness, PayablesThroughTheForm) {
    // Two fixed seeds, each on its own folder, so a failing sequence can be repeated. Besides the
    // entry dialog's own actions, an extra one with weight 2 exercises the three walks on random
    // entries, open and paid.
    for (unsigned seed : {5u, 6u}) {
        rv::test::MoneyFolder f;
        f.seed(40);
        rv::test::MoneyHarness h(f);
        h.addEntryFormActions(rv::EntrySide::Payable);
        // A purchase order of a few entries (open and paid), one of them
        // altered as an automatic entry leaving the approval location with
        // another bank and account: the walks run after its save.
        h.addAction("payables walks", 2, [](rv::test::MoneyHarness& hh, std::mt19937& rng) {
            auto all = hh.entries("DXO", "A");
            for (std::uint32_t n : hh.entries("DXO", "P")) all.push_back(n);
            // One entry is altered and the others are drawn from what remains, so after the erase
            // below at least three are left and the modulo cannot divide by zero.
            if (all.size() < 4) return;
            rv::dbf::Table& t = *rv::rt().areas.byAlias("DXO");
            const std::string noc = rv::strzero(int(1 + rng() % 3), 8);
            const std::uint32_t self = all[rng() % all.size()];
            t.goTo(self);
            const std::string des = t.getText("DES");
            all.erase(std::find(all.begin(), all.end(), self));
            // The draws may hit the same record more than once, so between one and three entries
            // join the order. That is why the approval walk is expected to reach more than 0
            // entries and not exactly three.
            for (int k = 0; k < 3; ++k)
                ASSERT_TRUE(rv::reg::writeRecord("DXO", all[rng() % all.size()], [&](rv::dbf::Table& e) {
                    e.setText("NOC", noc);
                    e.setInt("FOR", 7);
                    e.setText("DES", des);
                    e.setLogical("VAI", true);
                }));
            ASSERT_TRUE(rv::reg::writeRecord("DXO", self, [&](rv::dbf::Table& e) {
                e.setText("NOC", noc);
                e.setInt("FOR", 7);
            }));
            // The entry is loaded only after its order and supplier have been written, so the form
            // opens with the values the walks search by.
            t.goTo(self);
            rv::EntryForm form = rv::loadEntryForm(rv::EntrySide::Payable, t, "A");
            form.openAprov = true;
            form.TTLOC = rv::padr("GERAL", 20) + "0";
            form.MLAN = true;
            form.MVAI = false;
            form.MDES = rv::padr("SERIE " + noc, 40);
            const auto& a = rv::test::MoneyFolder::accounts()[rng() % 4];
            form.MCCC = rv::padr(a.first, 50);
            form.MCC1 = a.second;
            form.MBAN = rv::strzero(int(1 + rng() % 3), 2);
            form.XBAN = "BANCO";
            if (form.MSIT) form.MVAA = form.MVAL;
            ASSERT_TRUE(rv::saveChangedEntry(form, false).ok) << hh.lastAction;
            // Counted by hand because this action does not report through outcome(). The total is
            // what run returns, and the test wants more than 30 postings out of 120 steps, so a
            // run where most actions did nothing would fail.
            ++hh.posted;
            // There is a single process here and nobody else holds a record, so a walk that
            // reports a locked entry has failed.
            EXPECT_EQ(rv::followAutomaticEntries(form).locked, 0);
            EXPECT_EQ(rv::clearPendingInvoices(form).locked, 0);
            EXPECT_GT(rv::followApproval(form).done, 0);
        });
        EXPECT_GT(h.run(seed, 120), 30);
        EXPECT_TRUE(f.indexesSound());
    }
}

// --- the leftovers: receipt, two workstations, the company data, the peers ---------------------

TEST(PayablesEntry, ReceiptPrintedForTheSettledEntry) {
    EntryFolder f;
    f.add("DXOFOR", {{"COD", "7"}, {"GUE", "PAPELARIA"}});
    f.add("COMDXO", {{"LOC", "1"}, {"DES", "ALUGUEL"}, {"DAT", kToday}, {"DTP", kToday}, {"VAL", "100.00"},
                     {"SIT", "A"}, {"BAN", "01"}, {"CCC", "ALUGUEL"}, {"CC1", "001"}, {"FOR", "7"}});
    std::string printedFor;
    // Takes the place of the receipt routine and notes which entry DXO stands on when it is
    // called. This proves that the receipt is requested with the area positioned on the entry
    // being settled.
    rv::rt().routines.add("DXO010R", [&](const std::vector<std::string>&) {
        printedFor = rv::trim(rv::rt().areas.byAlias("DXO")->getText("DES"));
    });
    f.s.ui.expectDialog("DXO010", [](DialogDriver& d) {
        d.press("&Baixar");
        d.escape();
    });
    f.s.ui.expectDialog("DXO0101A", [](DialogDriver& d) {
        EXPECT_TRUE(d.button("Emitir &Recibo")->isEnabled());
        d.press("Emitir &Recibo");
        d.press("&Ok");
    });
    f.s.ui.expectDialog("DXO010", [](DialogDriver& d) { d.press("&Encerrar"); });
    EXPECT_TRUE(rv::rt().routines.run("DXO010", {" "}));
    EXPECT_EQ(printedFor, "ALUGUEL");
    EXPECT_EQ(f.entries()[0].at("SIT"), "P");
}

TEST(PayablesEntry, SecondWorkstationHoldingTheEntryChangesNothing) {
    EntryFolder f;
    f.payable("ALUGUEL", kToday, "100.00");
    // Shortens the wait between lock attempts so that the refusal comes at once. The setting is
    // shared by the whole process and is put back after the screen has run.
    rv::lockTiming().retryWait = std::chrono::milliseconds(1);
    // Another workstation holds the entry while this one settles it.
    auto other = rv::dbf::Table::open(f.data + "COMDXO.DBF", rv::dbf::OpenMode::Shared);
    // A second shared handle on the same file acts as the other workstation. Its lock on record 1
    // makes the save fail, and the user answers no to trying again.
    ASSERT_TRUE(other->lockRecord(1));
    const auto before = f.read("DXOSAL", {"BAN", "DAT", "VAL"});
    f.s.ui.expectDialog("DXO010", [](DialogDriver& d) {
        d.press("&Baixar");
        d.press("&Encerrar");
    });
    f.s.ui.expectDialog("DXO0101A", [](DialogDriver& d) { d.press("&Ok"); });
    f.s.ui.expectQuestion("Informações em uso por outro usuário\r(DXO)\rTenta atualizar novamente?"_cp, false);
    EXPECT_TRUE(rv::rt().routines.run("DXO010", {" "}));
    other->close();
    rv::lockTiming() = rv::LockTiming{};
    EXPECT_EQ(f.entries()[0].at("SIT"), "A");
    // The balance rows must be as they were before the attempt: an entry that could not be locked
    // must not leave its money posted while it is still open.
    EXPECT_EQ(f.read("DXOSAL", {"BAN", "DAT", "VAL"}), before);
    EXPECT_EQ(f.balances(), "");
}

// Text typed in lower case is stored in upper case, and this applies to the e-mail field as well.
TEST(PayablesEntry, CompanyDataWrittenUpperCase) {
    EntryFolder f;
    f.s.ui.expectDialog("VAQ050", [](DialogDriver& d) {
        d.type("CA1", "padaria estrela");
        d.type("CA3", "contato@estrela.com.br");
        d.press("&Ok/Sair");
    });
    EXPECT_TRUE(rv::rt().routines.run("VAQ050", {}));
    auto rows = f.read("DXOPAR", {"CA1", "CA3"});
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].at("CA1"), "PADARIA ESTRELA");
    EXPECT_EQ(rows[0].at("CA3"), "CONTATO@ESTRELA.COM.BR");
}

TEST(PayablesEntry, BackIntoTheLocation) {
    EntryFolder f;
    f.add("DXOLOC", {{"LOC", "2"}, {"DES", "FILIAL"}});
    f.payable("ALUGUEL", kToday, "100.00");
    f.add("COMDXO", {{"LOC", "2"}, {"DES", "LUZ"}, {"DAT", kToday}, {"VAL", "5.00"}});
    f.add("COMDXO", {{"LOC", "3"}, {"DES", "AGUA"}, {"DAT", kToday}, {"VAL", "5.00"}});
    f.openTables();
    rv::dbf::Table& t = *rv::rt().areas.byAlias("DXO");
    t.setOrder(3);
    struct Case {
        std::uint32_t from;
        std::uint32_t to;
    };
    // Records 1, 2 and 3 lie in locations 1, 2 and 3, and the routine is asked for location 2.
    // Starting before it, past it or already on it must end on record 2.
    for (const Case& c : {Case{1, 2}, Case{3, 2}, Case{2, 2}}) {
        t.goTo(c.from);
        EXPECT_TRUE(rv::rt().routines.run("DXO0101AAA", {"2"}));
        EXPECT_EQ(t.recNo(), c.to) << "from " << c.from;
    }
}

// Reads the saved table with an independent library, so an error shared by the program's own
// writer and reader would show. It needs /usr/bin/python3 with dbfread. Decoding is strict, so a
// byte that is not valid cp1252 ends the script with an error and a non-zero exit code.
TEST(PayablesEntry, TablesReadBackByPythonDbfread) {
    EntryFolder f;
    f.payable("ALUGUEL", "10/03/2026", "100.00");
    f.openTables();
    rv::EntryForm s = settleForm(1, "80.00");
    ASSERT_TRUE(rv::saveChangedEntry(s, true).ok);
    rv::rt().areas.closeAll();
    std::string out;
    const std::string script =
        "import sys, dbfread\n"
        "for r in dbfread.DBF(sys.argv[1], encoding='cp1252', char_decode_errors='strict'):\n"
        "    print('|'.join(str(r[n]).strip() for n in ('DES', 'VAL', 'SIT', 'TEXTO')))\n";
    ASSERT_EQ(rv::test::runProgram({"/usr/bin/python3", "-c", script, f.data + "COMDXO.DBF"}, &out), 0);
    // Amounts appear as Python floats (80.0) and an empty TEXTO as None. The second row is the
    // difference entry: blank SIT and a text naming the due date of the instalment it came from.
    EXPECT_EQ(out,
              "ALUGUEL|80.0|P|None\n"
              "ALUGUEL|20.0||DIFERENCA DE PAGTO DA PARCELA DO DIA 10/03/2026\n");
}

// --- the walks after an alteration or settlement -------------------------------------------

namespace {

// Loads the payable `recno` for an alteration as the screen does.
rv::EntryForm alterForm(std::uint32_t recno) {
    // Mode "A" leaves all fields as stored, unlike settleForm, which ticks the entry and fills in
    // the payment. DXO must be open.
    rv::dbf::Table& t = *rv::rt().areas.byAlias("DXO");
    t.goTo(recno);
    return rv::loadEntryForm(rv::EntrySide::Payable, t, "A");
}

const std::string kInUse = "Informações em uso por outro usuário\r(DXO)\rTenta atualizar novamente?"_cp;

}  // namespace

// An automatic monthly entry altered: the following entries of its series
// (same purchase order, supplier and opening description, due today or
// later) take the new description, sector and card and keep their dates;
// one held by another workstation is left as it was and the walk goes on.
TEST(PayablesWalks, FollowingAutomaticEntries) {
    struct Case {
        const char* what;
        bool holdThird;
        std::vector<std::string> des;  // DES of records 1..8 afterwards
    };
    const std::string nova = "ALUGUEL NOVO";
    // Records 1, 2, 3 and 8 change: 8 lies in another location, which does not matter for a
    // series. Records 4 to 7 each miss one condition (date, supplier, description, order). With
    // record 3 held, only that one differs, and 8 after it shows that the walk went on.
    for (const Case& c :
         {Case{"all free", false, {nova, nova, nova, "ALUGUEL", "ALUGUEL", "ALUGUEL LOJA", "ALUGUEL", nova}},
          Case{"third held", true, {nova, nova, "ALUGUEL", "ALUGUEL", "ALUGUEL", "ALUGUEL LOJA", "ALUGUEL", nova}}}) {
        SCOPED_TRACE(c.what);
        EntryFolder f;
        rv::lockTiming().retryWait = std::chrono::milliseconds(1);
        const Fields series{{"NOC", "00000077"}, {"FOR", "7"}, {"LAN", "T"}, {"SET", "01"}, {"CRT", "01"}};
        auto with = [&](Fields more) {
            // emplace does not overwrite, so a field given for one record wins over the series
            // value: {"FOR", "8"} stays 8.
            for (const auto& [k, v] : series) more.emplace(k, v);
            return more;
        };
        f.entry(with({}));                                                // 1: the one altered
        f.entry(with({{"DAT", "15/04/2026"}}));                           // 2
        f.entry(with({{"DAT", "15/05/2026"}}));                           // 3
        f.entry(with({{"DAT", "14/03/2026"}}));                           // 4: due before today
        f.entry(with({{"DAT", "15/04/2026"}, {"FOR", "8"}}));             // 5: another supplier
        f.entry(with({{"DAT", "15/04/2026"}, {"DES", "ALUGUEL LOJA"}}));  // 6: another description
        f.entry(with({{"DAT", "15/04/2026"}, {"NOC", "00000078"}}));      // 7: another order
        f.entry(with({{"DAT", "15/06/2026"}, {"LOC", "2"}}));             // 8: another location
        f.openTables();
        std::unique_ptr<rv::dbf::Table> other;
        if (c.holdThird) {
            other = rv::dbf::Table::open(f.data + "COMDXO.DBF", rv::dbf::OpenMode::Shared);
            ASSERT_TRUE(other->lockRecord(3));
            // Queued before the save although it belongs to the walk: the lock is on record 3
            // only, so the altered entry itself saves without a question.
            f.s.ui.expectQuestion(kInUse, false);
        }
        rv::EntryForm a = alterForm(1);
        a.MDES = rv::padr("alugueL novo", 40);
        a.XSET = "02";
        a.XCRT = "03";
        ASSERT_TRUE(rv::saveChangedEntry(a, false).ok);
        // The walk runs after the save, when record 1 already has the new description. It still
        // finds the series, because it matches the description the form was opened with.
        const rv::reg::Rewrites r = rv::followAutomaticEntries(a);
        EXPECT_EQ(r.locked, c.holdThird ? 1 : 0);
        EXPECT_EQ(rv::rt().areas.byAlias("DXO")->recNo(), 1u);  // back on the altered entry
        if (other) other->close();
        rv::rt().areas.closeAll();
        rv::lockTiming() = rv::LockTiming{};
        const auto rows = f.read("COMDXO", {"DES", "DAT", "SET", "CRT"});
        ASSERT_EQ(rows.size(), c.des.size());
        const std::vector<std::string> dates{kToday,       "15/04/2026", "15/05/2026", "14/03/2026",
                                             "15/04/2026", "15/04/2026", "15/04/2026", "15/06/2026"};
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(i + 1);
            EXPECT_EQ(rows[i].at("DES"), c.des[i]);
            EXPECT_EQ(rows[i].at("DAT"), dates[i]);
            // An entry takes description, sector and card together or not at all, so the expected
            // description also decides the other two.
            const bool changed = c.des[i] == nova;
            EXPECT_EQ(rows[i].at("SET"), changed ? "02" : "01");
            EXPECT_EQ(rows[i].at("CRT"), changed ? "03" : "01");
        }
        EXPECT_TRUE(f.indexesSound("COMDXO"));
    }
}

// "NF Pendente" off: the entries of the following months (the same day,
// clamped to the month; the entry's location; the opening description)
// lose the mark, month after month while a month has one.
TEST(PayablesWalks, InvoicePendingMarks) {
    struct Case {
        const char* what;
        const char* due;       // of the altered entry
        bool pendingAfter;     // "NF Pendente" as saved
        std::vector<std::string> vai;  // VAI of records 2..7 afterwards
    };
    // From 15/03 the walk clears 15/04 and 15/05, finds nothing on 15/06 and stops, so 15/07 keeps
    // its mark. From 31/01 it clears 28/02 and 31/03 and ends at 30/04, where no entry is due; the
    // ones on the 15th are not touched.
    for (const Case& c : {Case{"pending off", "15/03/2026", false, {"F", "F", "T", "T", "T", "T"}},
                          Case{"pending kept", "15/03/2026", true, {"T", "T", "T", "T", "T", "T"}},
                          Case{"day 31 clamped", "31/01/2026", false, {"T", "T", "T", "T", "F", "F"}}}) {
        SCOPED_TRACE(c.what);
        EntryFolder f;
        f.entry({{"DAT", c.due}, {"VAI", "T"}});                           // 1: the one altered
        f.entry({{"DAT", "15/04/2026"}, {"VAI", "T"}});                    // 2
        f.entry({{"DAT", "15/05/2026"}, {"VAI", "T"}});                    // 3
        f.entry({{"DAT", "15/07/2026"}, {"VAI", "T"}});                    // 4: after a month without
        f.entry({{"DAT", "15/04/2026"}, {"VAI", "T"}, {"LOC", "2"}});      // 5: another location
        f.entry({{"DAT", "28/02/2026"}, {"VAI", "T"}});                    // 6
        f.entry({{"DAT", "31/03/2026"}, {"VAI", "T"}});                    // 7
        f.add("COMDXO", {{"LOC", "1"}, {"DES", "AGUA"}, {"DAT", "15/04/2026"}, {"VAI", "T"}});  // 8
        f.openTables();
        rv::EntryForm a = alterForm(1);
        ASSERT_TRUE(a.MVAI);
        a.MVAI = c.pendingAfter;
        ASSERT_TRUE(rv::saveChangedEntry(a, false).ok);
        const rv::reg::Rewrites r = rv::clearPendingInvoices(a);
        EXPECT_EQ(r.locked, 0);
        rv::rt().areas.closeAll();
        const auto rows = f.read("COMDXO", {"VAI"});
        ASSERT_EQ(rows.size(), 8u);
        EXPECT_EQ(rows[0].at("VAI"), c.pendingAfter ? "T" : "F");
        for (size_t i = 0; i < c.vai.size(); ++i) EXPECT_EQ(rows[i + 1].at("VAI"), c.vai[i]) << "record " << i + 2;
        // Record 8 is due on 15/04 in the same location but has another description, so it keeps
        // its mark in all cases.
        EXPECT_EQ(rows[7].at("VAI"), "T");
    }
}

// An entry taken out of the approval location: the other entries of its
// purchase order and supplier follow it; a paid one keeps the bank and
// account that hold its money, so the balances stay exact. Without a
// purchase order nothing else is touched.
TEST(PayablesWalks, ApprovalWalk) {
    // The second case has a blank order number. If blank were matched like a number, entries that
    // merely have no order would be treated as one purchase; the walk must then touch none.
    for (const char* noc : {"00000090", "        "}) {
        SCOPED_TRACE(noc);
        const bool walks = rv::trim(noc) != "";
        EntryFolder f;
        f.add("DXOLOC", {{"LOC", "2"}, {"DES", "APROVACAO"}});
        const Fields order{{"NOC", noc}, {"FOR", "7"}, {"LOC", "2"}, {"DAT", "10/03/2026"}, {"DTP", "10/03/2026"}};
        auto with = [&](Fields more) {
            for (const auto& [k, v] : order) more.emplace(k, v);
            return more;
        };
        f.entry(with({}));                                     // 1: the one altered
        f.entry(with({{"DES", "PARCELA 2"}}));                 // 2: open
        f.entry(with({{"DES", "PARCELA 3"}, {"VAL", "50.00"}}));  // 3: paid below
        f.entry(with({{"DES", "OUTRO"}, {"FOR", "8"}}));       // 4: another supplier
        f.openTables();
        // Settled through the form before the walk, so its 50.00 has really left bank 01. The walk
        // later meets an entry with money behind it.
        rv::EntryForm paid = settleForm(3, "50.00");
        ASSERT_TRUE(rv::saveChangedEntry(paid, false).ok);
        rv::EntryForm a = alterForm(1);
        a.openAprov = true;                      // opened on the approval location
        a.TTLOC = rv::padr("MATRIZ", 20) + "1";  // and moved out of it
        a.MDES = rv::padr("COMPRA PAPEL", 40);
        a.MBAN = "02";
        a.XBAN = "ITAU";
        a.MCCC = rv::padr("LUZ", 50);
        a.MPED = 55;
        a.XSET = "05";
        a.XCRT = "06";
        a.MFORM = "Boleto";
        a.MDTE = "01/03/2026";
        a.MAPR = "12/03/2026";
        a.MEFE = "13/03/2026";
        a.MVAI = true;
        // Holds in both cases, so when no entry follows it is because of the blank order number
        // and not because the entry stayed in the approval location.
        ASSERT_TRUE(rv::leavesApproval(a));
        ASSERT_TRUE(rv::saveChangedEntry(a, false).ok);
        const rv::reg::Rewrites r = rv::followApproval(a);
        EXPECT_EQ(r.done, walks ? 2 : 0);
        rv::rt().areas.closeAll();
        const auto rows = f.read("COMDXO", {"DES", "LOC", "BAN", "CCC", "CC1", "PED", "SET", "CRT", "FORM", "DTE",
                                            "APR", "EFE", "VAI", "SIT"});
        ASSERT_EQ(rows.size(), 4u);
        const Fields moved{{"DES", "COMPRA PAPEL"}, {"LOC", "1"}, {"PED", "      55"}, {"SET", "05"}, {"CRT", "06"},
                           {"FORM", "B"}, {"DTE", "01/03/2026"}, {"APR", "12/03/2026"}, {"EFE", "13/03/2026"},
                           {"VAI", "T"}};
        // For a row that must not move, each listed field has to differ from the new value. The
        // values set on the form must therefore be unlike the seeded ones, or this check fails for
        // no good reason.
        auto expectMoved = [&](const Fields& row, bool yes) {
            for (const auto& [k, v] : moved) {
                if (yes) EXPECT_EQ(row.at(k), v) << k;
                else EXPECT_NE(row.at(k), v) << k;
            }
        };
        expectMoved(rows[0], true);
        expectMoved(rows[1], walks);
        expectMoved(rows[2], walks);
        expectMoved(rows[3], false);
        // The open one takes the bank and account; the paid one keeps its own.
        EXPECT_EQ(rows[1].at("BAN"), walks ? "02" : "01");
        EXPECT_EQ(rows[1].at("CCC"), walks ? "LUZ" : "ALUGUEL");
        EXPECT_EQ(rows[2].at("SIT"), "P");
        // Had the walk written bank 02 here, the entries would claim 50.00 out of bank 02 while
        // the balances show it leaving bank 01, and the check at the end would fail.
        EXPECT_EQ(rows[2].at("BAN"), "01");
        EXPECT_EQ(rows[2].at("CCC"), "ALUGUEL");
        EXPECT_EQ(rows[2].at("CC1"), "001");
        EXPECT_EQ(f.balances(), "");
        EXPECT_TRUE(f.indexesSound("COMDXO"));
    }
}

// Through the screen: an automatic entry altered takes its following
// entries when the user wants it (they lie in another location here, out
// of the screen's list); deleted, it takes them too.
TEST(PayablesWalks, FromTheScreen) {
    struct Case {
        const char* what;
        bool alter;  // else delete
        bool yes;
        std::vector<std::string> des;  // the following entries afterwards ("" : deleted)
    };
    // Altering asks one question, after the dialog is confirmed. Deleting asks two, first for the
    // entry itself and then for the following ones; the first is answered yes in both delete
    // cases, so only the second varies.
    for (const Case& c : {Case{"alter, yes", true, true, {"ALUGUEL NOVO", "ALUGUEL NOVO"}},
                          Case{"alter, no", true, false, {"ALUGUEL", "ALUGUEL"}},
                          Case{"delete, yes", false, true, {}},
                          Case{"delete, no", false, false, {"ALUGUEL", "ALUGUEL"}}}) {
        SCOPED_TRACE(c.what);
        EntryFolder f;
        f.add("SEGOPC", {{"USU", "MANAGER"}, {"COD", "52"}});
        const Fields series{{"NOC", "00000077"}, {"LAN", "T"}};
        f.entry(series);
        for (const char* due : {"15/04/2026", "15/05/2026"}) {
            Fields e = series;
            e["DAT"] = due;
            e["LOC"] = "2";
            f.entry(e);
        }
        if (c.alter) {
            f.s.ui.expectDialog("DXO010", [](DialogDriver& d) {
                d.press("&Alterar");
                d.escape();
            });
            f.s.ui.expectDialog("DXO0101A", [](DialogDriver& d) {
                d.type("MDES", "aluguel novo");
                d.press("&Ok");
            });
            f.s.ui.expectQuestion("Deseja alterar os proximos lancamentos?", c.yes);
            f.s.ui.expectDialog("DXO010", [](DialogDriver& d) { d.press("&Encerrar"); });
        } else {
            // Unlike an alteration, a deletion does not rebuild the screen, so the same handler
            // goes on to close it.
            f.s.ui.expectDialog("DXO010", [](DialogDriver& d) {
                d.press("E&xcluir");
                d.press("&Encerrar");
            });
            f.s.ui.expectQuestion("Deseja mesmo ELIMINAR este Lançamento?"_cp, true);
            f.s.ui.expectQuestion("Deseja excluir os proximos lancamentos?", c.yes);
        }
        EXPECT_TRUE(rv::rt().routines.run("DXO010", {" "}));
        const auto rows = f.read("COMDXO", {"DES"});  // the visible ones
        std::vector<std::string> following;
        // After an alteration row 0 is the altered entry and is skipped. After a deletion that
        // entry is no longer among the visible rows, so the following ones start at 0.
        for (size_t i = c.alter ? 1 : 0; i < rows.size(); ++i) following.push_back(rows[i].at("DES"));
        EXPECT_EQ(following, c.des);
        if (c.alter) {
            EXPECT_EQ(rows[0].at("DES"), "ALUGUEL NOVO");
        }
        EXPECT_TRUE(f.indexesSound("COMDXO"));
    }
}

// A settlement marks the entry's purchase order paid in the shared
// product's orders (another order left alone); an alteration that leaves
// the entry open does not.
TEST(PayablesEntry, PurchaseOrderMarkedPaid) {
    for (const char* button : {"&Baixar", "&Alterar"}) {
        SCOPED_TRACE(button);
        EntryFolder f;
        f.add("SEGOPC", {{"USU", "MANAGER"}, {"COD", "52"}});
        // A temporary folder plays the shared product's data. It must live until the routine has
        // run and paidOrders has read it, so it is declared at the level of the loop body.
        rv::test::TempDir shared("uxe");
        const std::string uxe = shared.path().string();
        for (const char* file : {"KVRFOR", "KVRPAR", "CEP", "KVRTIS", "KVRSEF"})
            rv::schema::createTable(*rv::schema::findTable(file), uxe);
        rv::test::makePurchaseOrders(uxe, {1233, 1234});
        f.s.rt.DIR_UXE = uxe + "/";
        // The order number is right-aligned in eight characters, unlike the zero-filled numbers in
        // the walks above, and must still be matched to order 1234.
        f.entry({{"NOC", "    1234"}});
        const std::string b = button;
        f.s.ui.expectDialog("DXO010", [b](DialogDriver& d) {
            d.press(b);
            d.escape();
        });
        f.s.ui.expectDialog("DXO0101A", [](DialogDriver& d) { d.press("&Ok"); });
        f.s.ui.expectDialog("DXO010", [](DialogDriver& d) { d.press("&Encerrar"); });
        EXPECT_TRUE(rv::rt().routines.run("DXO010", {" "}));
        const bool settled = b == "&Baixar";
        // One flag for each order, 1233 first: settling gives {0, 1} and altering {0, 0}. Order
        // 1233 is there to show that only the entry's own order is marked.
        EXPECT_EQ(rv::test::paidOrders(uxe), (std::vector<std::int64_t>{0, settled ? 1 : 0}));
        EXPECT_EQ(f.entries()[0].at("SIT"), settled ? "P" : "A");
        EXPECT_EQ(f.balances(), "");
    }
}

// The sub-account picker: the sub-account's account comes from its cost
// centre and account code, or else from the account code alone, when the
// sub-account takes that account's cost centre; without an account the
// entry's account stays blank.
TEST(PayablesEntry, SubAccountPickerFindsTheAccount) {
    struct Case {
        const char* what;
        const char* ccc;  // of the sub-account
        const char* cod;
        const char* account;  // shown afterwards
        const char* costCentre;
        const char* storedCcc;  // the sub-account's CCC afterwards
    };
    // In the second case no account has cost centre 009, so code 00001 alone finds ALUGUEL and the
    // sub-account's CCC is rewritten from 009 to 001. In the third neither search finds code
    // 00077, so the account stays blank and CCC keeps its value.
    for (const Case& c : {Case{"by cost centre and code", "001", "00002", "LUZ", "ADMINISTRACAO", "001"},
                          Case{"by code alone", "009", "00001", "ALUGUEL", "ADMINISTRACAO", "001"},
                          Case{"no account", "001", "00077", "", "", "001"}}) {
        SCOPED_TRACE(c.what);
        EntryFolder f;
        // The table is created only when the folder does not already have it, so existing data is
        // not replaced.
        if (!std::filesystem::exists(rv::schema::fileIn(f.data, "DXOSCT", ".DBF")))
            rv::schema::createTable(*rv::schema::findTable("DXOSCT"), f.data);
        f.add("DXOSCT", {{"CCC", c.ccc}, {"COD", c.cod}, {"SUB", "S1"}, {"NOM", "MATERIAL"}});
        f.s.ui.expectDialog("DXO010", [](DialogDriver& d) {
            d.press("&Novo");
            d.press("&Encerrar");
        });
        f.s.ui.expectDialog("DXO0101A", [&c](DialogDriver& d) {
            d.press("XS?");
            EXPECT_EQ(rv::trim(d.text("MSUB")), "MATERIAL");
            EXPECT_EQ(rv::trim(d.text("MCCC")), c.account);
            EXPECT_EQ(rv::trim(d.text("MCUSTO")), c.costCentre);
            // The entry is abandoned, yet the sub-account's corrected cost centre is expected in
            // the table afterwards. The correction is therefore written when the sub-account is
            // picked, not when the entry is saved.
            d.press("&Desistir");
        });
        rv::test::pick(f.s.ui, "MATERIAL", "&Selecionar");
        EXPECT_TRUE(rv::rt().routines.run("DXO010", {" "}));
        EXPECT_EQ(f.read("DXOSCT", {"CCC"})[0].at("CCC"), c.storedCcc);
        EXPECT_TRUE(f.indexesSound("DXOSCT"));
    }
}
