// The receivables: the withholdings, the form model's saves checked on the
// tables and the balances, the description column of the event entries, and
// the screen driven end to end.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <filesystem>

#include "framework/browse.h"
#include "framework/records.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "ledger/entries.h"
#include "ledger/entry_form.h"
#include "ledger/invoicing.h"
#include "ledger/receivables.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "tests/ledger/ledger_fixture.h"
#include "tests/ledger/money_harness.h"
#include "tests/registers/chart_fixture.h"

using rv::DialogDriver;
using rv::EntrySide;
using rv::Money;
using rv::test::ChartFolder;
using rv::test::Fields;

namespace {

// Serves as the working date and as the default DAT and DTP of seeded entries, in day/month/year
// text. Expected texts and bank balances rest on it, so changing it means changing those values
// too.
constexpr const char* kToday = "15/03/2026";

Money m(const char* text) { return Money::parse(text); }

// Extends the chart folder with what the receivables need. The working date is set and the tables
// are made before the rows are added. Rights 54 and 56 are granted to MANAGER here; the cases that
// press "Alterar" add right 55 themselves.
struct RecFolder : ChartFolder {
    // With banks at 1 there is a single bank, which the screen cases use so that no bank has to be
    // typed; the default of 2 seeds a second one.
    explicit RecFolder(int banks = 2) {
        s.rt.workingDate = kToday;
        rv::registerReceivablesRoutines();
        rv::test::makeReceivablesScreenTables(data);
        add("DXOLOC", {{"LOC", "1"}, {"DES", "MATRIZ"}});
        add("DXOBAN", {{"COD", "01"}, {"DES", "BRADESCO"}});
        if (banks > 1) add("DXOBAN", {{"COD", "02"}, {"DES", "ITAU"}});
        add("DXOCTA", {{"DES", "VENDAS"}, {"CC1", "001"}, {"CCC", "COMERCIAL"}, {"COC", "00001"}});
        add("DXOCTA", {{"DES", "SERVICOS"}, {"CC1", "002"}, {"CCC", "OFICINA"}, {"COC", "00002"}});
        for (const char* right : {"54", "56"}) add("SEGOPC", {{"USU", "MANAGER"}, {"COD", right}});
    }
    // Starts from an open entry of the first bank and the VENDAS account, with bearer 1. A field
    // given in `more` replaces the default of the same name, so a case can even override the value
    // passed as `val`.
    void receivable(const std::string& des, const std::string& val, Fields more = {}) {
        Fields f{{"LOC", "1"}, {"DES", des}, {"DAT", kToday}, {"DTP", kToday}, {"VAL", val}, {"SIT", "A"},
                 {"BAN", "01"}, {"CCC", "VENDAS"}, {"CC1", "001"}, {"TIS", "1"}, {"COD", "2026031510000"}};
        for (auto& [k, v] : more) f[k] = v;
        add("COMREC", f);
    }
    // Opens the tables that the form functions find by alias. Cases calling those functions
    // directly run this after seeding; the cases driving the screen leave the opening to the
    // routine. It returns void because ASSERT_TRUE leaves the function on failure.
    void openTables() {
        rv::rt().areas.closeAll();
        ASSERT_TRUE(rv::QVABRIR(rv::descriptors({"DXOLOC", "COMREC", "DXOCTA", "DXOBAN", "DXOSAL", "DXOSCT",
                                                   "DXOCCC", "KVRPED"})));
    }
    // Works out the expected balances from the entries and compares them with the stored ones. An
    // empty string means they agree; otherwise the text appears in the failure message.
    std::string balances() { return rv::test::checkBalances(data, rv::test::fromEntries(data)); }
    // Reads COMREC back from the folder and trims each value, so expectations are written without
    // padding. Deleted records are not returned, and the rows are indexed in the order they were
    // added.
    std::vector<Fields> entries(const std::vector<std::string>& names = {"DES", "VAL", "VAA", "ISS", "SIT"}) {
        auto r = read("COMREC", names);
        for (auto& row : r)
            for (auto& [k, v] : row) v = rv::alltrim(v);
        return r;
    }
};

// Positions REC on a record, counted from 1, and fills a form from it. REC must be open already,
// since the alias is dereferenced directly. The cases pass "A" to alter or untick an entry and "B"
// to settle it.
rv::EntryForm loaded(std::uint32_t recno, const std::string& mode) {
    rv::dbf::Table& t = *rv::rt().areas.byAlias("REC");
    t.goTo(recno);
    return rv::loadEntryForm(EntrySide::Receivable, t, mode);
}

}  // namespace

// ISS is 5 % rounded half up to the cent: 2.50 gives 0.125, stored as 0.13; 0.10 gives 0.005, so
// 0.01; 0.09 gives 0.0045, so 0.00. Bearer 1 has it taken off the amount received, while bearer 2
// leaves the full value.
TEST(Withholdings, IssHalfUpAndTheAmountReceived) {
    struct Case {
        const char* value;
        const char* iss;
        int bearer;
        const char* received;  // the amount received of an open entry
    };
    for (const Case& c : {Case{"1000.00", "50.00", 1, "950.00"}, Case{"1000.00", "50.00", 2, "1000.00"},
                          Case{"2.50", "0.13", 1, "2.37"}, Case{"0.10", "0.01", 1, "0.09"},
                          Case{"0.09", "0.00", 1, "0.09"}, Case{"333.33", "16.67", 1, "316.66"}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(rv::ledger::issOf(m(c.value)), m(c.iss));
        // The form is filled by hand because applyIss works on the form alone. Value, ISS and
        // bearer have to be set before the call, as the amount received is derived from them.
        rv::EntryForm f;
        f.side = EntrySide::Receivable;
        f.MVAL = m(c.value);
        f.MISS = rv::ledger::issOf(f.MVAL);
        f.MTIS = c.bearer;
        rv::applyIss(f);
        EXPECT_EQ(f.MVAA, m(c.received));
        // Amount received plus ISS must give back the value to the cent, whatever the rounding
        // did: 316.66 + 16.67 = 333.33. With bearer 2 the sum would exceed the value.
        if (c.bearer == 1) {
            EXPECT_EQ(f.MVAA + f.MISS, f.MVAL);
        }
        // Received: the amount stays as typed.
        f.MSIT = true;
        // 1.00 matches none of the amounts computed above, so a recalculation of a received entry
        // would show.
        f.MVAA = m("1.00");
        rv::applyIss(f);
        EXPECT_EQ(f.MVAA, m("1.00"));
    }
}

// Text to code and back must return the same text, and a blank form of payment must stay blank
// rather than turn into a default.
TEST(Withholdings, PaymentFormsOfTheReceivables) {
    struct Case {
        std::string text, code, back;
    };
    for (const Case& c : {Case{"Permuta", "X", "Permuta"}, Case{"Cartao", "T", "Cartao"}, Case{" ", " ", " "},
                          Case{"Deposito", "P", "Deposito"}, Case{"Boleto", "B", "Boleto"}}) {
        EXPECT_EQ(rv::paymentFormCode(c.text), c.code) << c.text;
        EXPECT_EQ(rv::paymentFormText(c.code, EntrySide::Receivable), c.back) << c.code;
    }
    // A code that is not known falls back to a text that depends on the side: "Boleto" for
    // receivables, "Deposito" for payables.
    EXPECT_EQ(rv::paymentFormText("Z", EntrySide::Receivable), "Boleto");
    EXPECT_EQ(rv::paymentFormText("Z", EntrySide::Payable), "Deposito");
}

// TIS 0 means that no bearer was stored, so loading works it out. An open entry gets bearer 1 and
// its amount is recalculated, 1000.00 - 50.00. A received one is judged by its sum: 2.37 + 0.13 =
// 2.50 gives bearer 1, but 100.00 + 5.00 is not 100.00, so bearer 2.
TEST(ReceivablesForm, OldRecordsGetWhoBearsTheIss) {
    struct Case {
        const char* what;
        Fields fields;
        int bearer;
        const char* received;
    };
    for (const Case& c :
         {Case{"open", {{"VAL", "1000.00"}, {"ISS", "50.00"}, {"VAA", "0"}, {"TIS", "0"}}, 1, "950.00"},
          Case{"received net of ISS", {{"VAL", "2.50"}, {"ISS", "0.13"}, {"VAA", "2.37"}, {"TIS", "0"}, {"SIT", "R"}},
               1, "2.37"},
          Case{"received in full", {{"VAL", "100.00"}, {"ISS", "5.00"}, {"VAA", "100.00"}, {"TIS", "0"}, {"SIT", "R"}},
               2, "100.00"},
          Case{"stored bearer kept", {{"VAL", "100.00"}, {"ISS", "5.00"}, {"VAA", "100.00"}, {"TIS", "2"}}, 2,
               "100.00"}}) {
        SCOPED_TRACE(c.what);
        RecFolder f;
        // The value "1" is a placeholder argument: every case carries its own VAL, which replaces
        // it.
        f.receivable("SERVICO", "1", c.fields);
        f.openTables();
        const rv::EntryForm form = loaded(1, "A");
        EXPECT_EQ(form.MTIS, c.bearer);
        EXPECT_EQ(form.MVAA, m(c.received));
    }
}

// Shortfall is the opening value less (received - difference), less the ISS too when bearer 1
// withholds it. A discount of 10 gives 90 + 10 = 100, nothing missing; interest of 5 gives 90 - 5
// = 85, so 15 is missing; 95 with an ISS of 5 is complete for bearer 1 and 5 short for bearer 2.
TEST(ReceivablesForm, DifferenceOfAPartialReceipt) {
    struct Case {
        const char* what;
        const char* received;
        const char* dif;
        const char* iss;
        int bearer;
        const char* shortfall;
    };
    // The payables' rule: amount minus difference below the opening value;
    // a "Tomador" ISS counts as received.
    for (const Case& c : {Case{"90 with a discount of 10", "90.00", "-10.00", "0", 1, "0"},
                          Case{"90 typed, no difference", "90.00", "0", "0", 1, "10.00"},
                          Case{"net of a Tomador ISS", "95.00", "0", "5.00", 1, "0"},
                          Case{"Prestador ISS is not received", "95.00", "0", "5.00", 2, "5.00"},
                          Case{"interest of 5 on 90", "90.00", "5.00", "0", 1, "15.00"}}) {
        SCOPED_TRACE(c.what);
        RecFolder f;
        f.receivable("SERVICO", "100.00", {{"ISS", c.iss}, {"TIS", std::to_string(c.bearer)}});
        f.openTables();
        rv::EntryForm form = loaded(1, "B");
        form.MSIT = true;
        form.MVAA = m(c.received);
        form.MDIF = m(c.dif);
        // Taken before the save, while the form still holds the opening value. The result then
        // decides whether the save is asked to write a difference entry.
        const Money shortfall = rv::entryShortfall(form);
        EXPECT_EQ(shortfall, m(c.shortfall));
        const rv::SaveOutcome o = rv::saveChangedEntry(form, shortfall.cents() > 0);
        ASSERT_TRUE(o.ok) << o.message;
        rv::rt().areas.closeAll();
        auto rows = f.entries({"VAL", "SIT", "TEXTO", "ISS"});
        ASSERT_EQ(rows.size(), shortfall.cents() > 0 ? 2u : 1u);
        EXPECT_EQ(rows[0].at("SIT"), "R");
        if (rows.size() == 2) {
            // Splitting must not create or lose money. With 5.00 of interest on 90.00 the settled
            // entry is cut to 85.00 and the new open entry holds the other 15.00.
            EXPECT_EQ(Money::parse(rows[0].at("VAL")) + shortfall, m("100.00"));
            EXPECT_EQ(Money::parse(rows[1].at("VAL")), shortfall);
            EXPECT_EQ(rows[1].at("SIT"), "A");
            EXPECT_EQ(rows[1].at("TEXTO"), "DIFERENCA DE RECTO DA PARCELA DO DIA 15/03/2026");
            // The withholding stays whole on the settled entry. Copying it to the difference entry
            // would count the same ISS twice.
            EXPECT_TRUE(Money::parse(rows[1].at("ISS")).isZero());
        }
        EXPECT_EQ(f.balances(), "");
        EXPECT_TRUE(f.indexesSound("COMREC"));
    }
}

// One form with MQTD 3 becomes three monthly entries under one code. Only the first takes the
// received state of the form, while the value and the taxes are repeated in full on each one, not
// divided by three.
TEST(ReceivablesForm, SeriesSharesOneCodeAndKeepsTheWithholding) {
    RecFolder f;
    f.openTables();
    // The location is passed as its name padded to 20 characters followed by its code, so the code
    // has to start right after the padding.
    rv::EntryForm n = rv::newEntryForm(EntrySide::Receivable, rv::padr("MATRIZ", 20) + "1");
    n.MDAT = "31/01/2026";
    n.MDES = rv::padr("CONSULTORIA", 40);
    n.MVAL = m("1000.00");
    n.MISS = rv::ledger::issOf(n.MVAL);
    n.MTIS = 1;
    n.MVAA = m("950.00");
    n.MNFR = 1;
    n.MCCC = rv::padr("VENDAS", 50);
    n.MBAN = "01";
    n.XBAN = "BRADESCO";
    n.XFOR = "CLIENTE";
    n.MSIT = true;
    n.MQTD = 3;
    // The clock must be fixed before the save because the shared code is built from it: 15/03/2026
    // at 10:20:37 gives 20260315, then 10, 20 and the tens digit of the seconds, 3.
    rv::rt().clock.fix({rv::Ymd{2026, 3, 15}, 10, 20, 37});
    const rv::SaveOutcome o = rv::saveNewEntries(n);
    ASSERT_TRUE(o.ok) << o.message;
    EXPECT_EQ(o.first, 1u);
    rv::rt().areas.closeAll();
    auto rows = f.entries({"COD", "DES", "DAT", "VAL", "VAA", "ISS", "IR", "VNF", "SIT", "TIS"});
    ASSERT_EQ(rows.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].at("COD"), "2026031510203");
        // IR is 1.5 % of the 1000.00 for an entry asking for an invoice (MNFR 1). It is recorded
        // beside the value and does not lower the 950.00 received.
        EXPECT_EQ(rows[i].at("IR"), "15.00");
        EXPECT_EQ(rows[i].at("VNF"), "1000.00");
        EXPECT_EQ(rows[i].at("ISS"), "50.00");
        EXPECT_EQ(rows[i].at("TIS"), "1");
        EXPECT_EQ(rows[i].at("VAA"), "950.00");  // open ones: value - ISS
    }
    EXPECT_EQ(rows[0].at("SIT"), "R");
    EXPECT_EQ(rows[1].at("SIT"), "A");
    // The series starts on 31/01, and February 2026 has no day 31, so the second date falls back
    // to the last day of the month instead of running over into March.
    EXPECT_EQ(rows[1].at("DAT"), "28/02/2026");
    EXPECT_EQ(rows[2].at("DES"), "CONSULTORIA 3/3");
    EXPECT_EQ(f.balances(), "");
    EXPECT_TRUE(f.indexesSound("COMREC"));
}

TEST(ReceivablesForm, RefusedAppendTriedAgainUntilTheUserGivesUp) {
    RecFolder f;
    f.openTables();
    rv::EntryForm n = rv::newEntryForm(EntrySide::Receivable, rv::padr("MATRIZ", 20) + "1");
    n.MDES = rv::padr("CONSULTORIA", 40);
    n.MVAL = m("10.00");
    // Another workstation holds the whole table.
    auto other = rv::dbf::Table::open(f.data + "COMREC.DBF", rv::dbf::OpenMode::Shared);
    ASSERT_TRUE(other->lockFile());
    int asked = 0;
    // The callback runs after each refused append, and its answer decides whether to try again. It
    // says yes at 1 and 2 and no at 3, which ends the save with gaveUp set and nothing written.
    const rv::SaveOutcome o = rv::saveNewEntries(n, [&] { return ++asked < 3; });
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.gaveUp);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(o.written, 0);
    other->close();
    rv::rt().areas.closeAll();
    EXPECT_TRUE(f.entries().empty());
}

// Loading can show an account other than the stored one, so money must be taken back from the
// account that received it, not from the one on the form. The entry is settled to SERVICOS, moved
// to VENDAS, then unticked while the form again shows SERVICOS.
TEST(ReceivablesForm, GiveBackGoesToTheStoredAccount) {
    RecFolder f;
    // The sub-account is not under the entry's account: found by its code
    // alone, it replaces the account shown.
    f.add("DXOSCT", {{"CCC", "002"}, {"COD", "00002"}, {"NOM", "REPAROS"}, {"SUB", "S1"}});
    f.receivable("SERVICO", "100.00", {{"SUB", "S1"}});
    f.openTables();
    rv::EntryForm s = loaded(1, "B");
    s.MSIT = true;
    s.MVAA = m("100.00");
    EXPECT_EQ(rv::trim(s.MCCC), "SERVICOS");
    // Settled as loaded: the money goes to the account of the form.
    ASSERT_TRUE(rv::saveChangedEntry(s, false).ok);
    EXPECT_EQ(f.balances(), "");
    // A second load replaces the account again; unticking gives back from
    // the entry's stored account.
    rv::EntryForm u = loaded(1, "A");
    // Puts the entry back on VENDAS while it is already received, so the save has to move the
    // 100.00 from one account to the other, not add it a second time.
    u.MCCC = rv::padr("VENDAS", 50);
    u.MCC1 = "001";
    u.MSIT = true;
    ASSERT_TRUE(rv::saveChangedEntry(u, false).ok);
    EXPECT_EQ(f.balances(), "");
    rv::EntryForm back = loaded(1, "A");
    EXPECT_EQ(rv::trim(back.MCCC), "SERVICOS");  // what the dialog shows
    back.MSIT = false;
    ASSERT_TRUE(rv::saveChangedEntry(back, false).ok);
    rv::rt().areas.closeAll();
    EXPECT_EQ(f.balances(), "");
    // The accounts are checked one by one, because giving back from SERVICOS would leave it at
    // -100.00 and VENDAS at 100.00, which still add up to zero.
    for (const auto& acc : f.read("DXOCTA", {"DES", "SAL"})) EXPECT_TRUE(Money::parse(acc.at("SAL")).isZero()) << acc.at("DES");
}

// Unlike unticking, reactivating or deleting a received entry moves no money. The stored balances
// are therefore compared with copies, since the remaining entries no longer account for what was
// received.
TEST(ReceivablesForm, DeleteAndReactivateLeaveTheBalances) {
    RecFolder f;
    f.receivable("SERVICO", "100.00");
    f.receivable("OUTRO", "30.00");
    f.openTables();
    for (std::uint32_t r : {1u, 2u}) {
        rv::EntryForm s = loaded(r, "B");
        s.MSIT = true;
        ASSERT_TRUE(rv::saveChangedEntry(s, false).ok);
    }
    // The copies are taken after both settlements and before the two actions, so they hold the
    // 130.00 that must survive.
    const auto saldos = f.read("DXOSAL", {"BAN", "DAT", "VAL"});
    const auto contas = f.read("DXOCTA", {"DES", "SAL"});
    ASSERT_TRUE(rv::reactivateEntry(EntrySide::Receivable, 1).ok);
    ASSERT_TRUE(rv::deleteEntry(EntrySide::Receivable, 2).ok);
    // A record deleted meanwhile is not written again.
    EXPECT_FALSE(rv::deleteEntry(EntrySide::Receivable, 2).ok);
    rv::rt().areas.closeAll();
    EXPECT_EQ(f.read("DXOSAL", {"BAN", "DAT", "VAL"}), saldos);
    EXPECT_EQ(f.read("DXOCTA", {"DES", "SAL"}), contas);
    auto rows = f.entries({"DES", "SIT"});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (Fields{{"DES", "SERVICO"}, {"SIT", "A"}}));
}

// A received entry given back to open, by the dialog's untick or by
// "Reativar", holds its withholding again, whatever was received (another
// amount by a continuous settlement, interest) and whoever bears the ISS.
// An old record without a bearer (TIS 0) is "Tomador" to "Reativar"; the
// dialog tells the bearer from what was received (value = received + ISS)
// and stores it.
TEST(ReceivablesForm, ReopenedEntryHoldsItsWithholdingAgain) {
    struct Case {
        const char* iss;
        const char* bearer;
        const char* received;     // VAA as the settlement left it
        const char* open;         // VAA once open again
        const char* openByUntick;  // when the dialog's differs
    };
    // Every entry has a value of 1000.00. In the third case 1030.00 + 50.00 is not 1000.00, so
    // unticking finds bearer 2 and reopens at 1000.00, while "Reativar" takes bearer 1 and gives
    // 950.00. In the fourth, 950.00 + 50.00 fits, and both ways agree on 950.00.
    const std::vector<Case> cases = {Case{"50.00", "1", "2114.74", "950.00", nullptr},
                                     Case{"50.00", "2", "880.00", "1000.00", nullptr},
                                     Case{"50.00", "0", "1030.00", "950.00", "1000.00"},
                                     Case{"50.00", "0", "950.00", "950.00", nullptr},
                                     Case{"0.00", "1", "1376.32", "1000.00", nullptr}};
    for (bool untick : {false, true}) {
        SCOPED_TRACE(untick ? "untick" : "reactivate");
        // A fresh folder for each way of reopening, because the first pass leaves the entries open
        // and the second has to start from received ones.
        RecFolder f;
        for (const Case& c : cases)
            f.receivable("SERVICO", "1000.00",
                         {{"SIT", "R"}, {"ISS", c.iss}, {"TIS", c.bearer}, {"VAA", c.received}, {"BAN", "01"}});
        f.openTables();
        for (std::uint32_t r = 1; r <= cases.size(); ++r) {
            if (untick) {
                rv::EntryForm back = loaded(r, "A");
                back.MSIT = false;
                ASSERT_TRUE(rv::saveChangedEntry(back, false).ok);
            } else {
                ASSERT_TRUE(rv::reactivateEntry(EntrySide::Receivable, r).ok);
            }
        }
        rv::rt().areas.closeAll();
        const auto rows = f.entries({"SIT", "VAA"});
        for (std::size_t k = 0; k < cases.size(); ++k) {
            const Case& c = cases[k];
            // The separate expectation counts only for unticking, and only where a case sets it; a
            // null means both ways end at the same amount.
            const char* open = untick && c.openByUntick ? c.openByUntick : c.open;
            EXPECT_EQ(rows[k], (Fields{{"SIT", "A"}, {"VAA", open}})) << c.bearer << " " << c.received;
        }
        EXPECT_EQ(rv::test::checkWithholding(f.data), "");
    }
}

// Moving one entry of an event order to another location takes along the entries with the same
// order number and client. The four share order 123, but the third has another client and the
// fourth is locked, so one entry follows.
TEST(ReceivablesForm, EventOrderEntriesFollowTheLocation) {
    RecFolder f;
    f.add("DXOLOC", {{"LOC", "2"}, {"DES", "FILIAL"}});
    for (const char* cli : {"7", "7", "8", "7"})
        f.receivable("EVENTO", "10.00", {{"PED", "     123"}, {"CLI", cli}, {"DTE", "  /  /    "}});
    f.openTables();
    rv::EntryForm a = loaded(1, "A");
    // The flag and the new location are set on the form before the save. The save writes the first
    // entry itself, and followEventOrder then handles the others from the same form.
    a.openAprov = true;  // opened in an approval location
    a.TTLOC = rv::padr("FILIAL", 20) + "2";
    // Another workstation holds the fourth.
    auto other = rv::dbf::Table::open(f.data + "COMREC.DBF", rv::dbf::OpenMode::Shared);
    ASSERT_TRUE(other->lockRecord(4));
    ASSERT_TRUE(rv::saveChangedEntry(a, false).ok);
    // The returned number counts the entries changed besides the one saved. A locked record is
    // passed over without failing the call, so a caller sees it merely as a lower count.
    EXPECT_EQ(rv::followEventOrder(a), 1);
    other->close();
    rv::rt().areas.closeAll();
    auto rows = f.entries({"LOC", "DTE"});
    EXPECT_EQ(rows[0].at("LOC"), "2");
    // The entry that follows also gets the working date in DTE, which was blank before.
    EXPECT_EQ(rows[1], (Fields{{"LOC", "2"}, {"DTE", kToday}}));
    EXPECT_EQ(rows[2].at("LOC"), "1");  // another client
    EXPECT_EQ(rows[3].at("LOC"), "1");  // locked elsewhere: unchanged
}

// --- the description column --------------------------------------------------------------------

TEST(ReceivablesDescription, EventEntriesTakeTheOrdersClient) {
    struct Case {
        const char* what;
        Fields row;
        bool marker;
        std::string text, des, ped;
        bool write;
    };
    const std::string key = "EV00000042";
    for (const Case& c :
         {Case{"blank description", {{"COD", key + "001"}, {"DES", ""}}, false, "FESTA DA ANA", "FESTA DA ANA",
               "      42", true},
          Case{"own description keeps it, takes the number", {{"COD", key + "001"}, {"DES", "SINAL"}}, false, "SINAL",
               "SINAL", "      42", true},
          Case{"marker shows the client always", {{"COD", key + "001"}, {"DES", "SINAL"}}, true, "FESTA DA ANA",
               "FESTA DA ANA", "      42", true},
          Case{"already in step", {{"COD", key + "001"}, {"DES", "SINAL"}, {"PED", "      42"}}, false, "SINAL",
               "SINAL", "      42", false},
          Case{"no such order", {{"COD", "EV00000099001"}, {"DES", ""}}, false, "", "", "", false},
          Case{"an ordinary code is never an order's",
               {{"COD", "2026031510203"}, {"DES", ""}}, false, "", "", "", false},
          Case{"unless the events product made it",
               {{"COD", "2026031510203"}, {"DES", ""}, {"FES", "T"}}, false, "OUTRA FESTA", "OUTRA FESTA", "      43",
               true}}) {
        SCOPED_TRACE(c.what);
        RecFolder f;
        f.add("KVRPED", {{"NUM", "      42"}, {"NOM", "FESTA DA ANA"}, {"COD", key}});
        // This order's code equals the first ten characters of the ordinary code 2026031510203. A
        // lookup by code alone would match it, so the case without FES proves that such an entry
        // is left out, and the one with FES "T" that it is found.
        f.add("KVRPED", {{"NUM", "      43"}, {"NOM", "OUTRA FESTA"}, {"COD", "2026031510"}});
        f.receivable("", "10.00", c.row);
        f.openTables();
        rv::dbf::Table& t = *rv::rt().areas.byAlias("REC");
        t.goTo(1);
        // The call hands back the text to show and whether des and ped should be stored; the table
        // must already stand on the entry.
        const rv::EventDescription d = rv::DXO040DE(t, c.marker);
        EXPECT_EQ(rv::trim(d.text), c.text);
        EXPECT_EQ(d.write, c.write);
        // Where no write is wanted, des and ped carry no promise and are not compared.
        if (c.write) {
            EXPECT_EQ(rv::trim(d.des), c.des);
            // Compared without trimming: the order number is right-aligned in eight characters,
            // and a number stored with other padding would not match the one in KVRPED.
            EXPECT_EQ(d.ped, c.ped);
        }
    }
}

namespace {

// Twenty entries of one order with blank descriptions, dated a day apart. Blank ones are needed
// because painting fills them in, which makes a write, or its absence, visible.
struct ScreenFolder : RecFolder {
    ScreenFolder() {
        add("KVRPED", {{"NUM", "      42"}, {"NOM", "FESTA DA ANA"}, {"COD", "EV00000042"}});
        for (int i = 0; i < 20; ++i)
            receivable("", "10.00", {{"COD", "EV00000042" + rv::strzero(i, 3)}, {"DAT", rv::addDays(kToday, i)}});
    }
};

// Takes the fourth column of the rows now on screen. The loop steps past three " | " separators,
// so "a | b | c | FESTA | d" gives "FESTA". Adding or moving a column before the description means
// changing the count of three.
std::vector<std::string> descriptions(DialogDriver& d) {
    std::vector<std::string> out;
    for (const auto& row : d.dialog().findChild<rv::QvBrowse*>("REC")->shownRows()) {
        size_t a = 0;
        for (int k = 0; k < 3; ++k) a = row.find(" | ", a) + 3;
        out.push_back(rv::trim(row.substr(a, row.find(" | ", a) - a)));
    }
    return out;
}

}  // namespace

// Painting shows the client's name even when the row cannot be written, and stores it on a later
// showing once the lock is gone. A question or a wait here would block the list whenever someone
// else works on the table.
TEST(ReceivablesDescription, PaintingNeverWaitsForRowsHeldElsewhere) {
    ScreenFolder f;
    // Another workstation holds every row.
    auto other = rv::dbf::Table::open(f.data + "COMREC.DBF", rv::dbf::OpenMode::Shared);
    for (std::uint32_t r = 1; r <= 20; ++r) ASSERT_TRUE(other->lockRecord(r) || true);
    // The lock on the whole table is the one that has to succeed; it stands in for a workstation
    // holding every row.
    ASSERT_TRUE(other->lockFile());
    f.s.ui.expectDialog("DXO040", [](DialogDriver& d) {
        // Shown all the same; no question, no wait.
        auto texts = descriptions(d);
        ASSERT_FALSE(texts.empty());
        for (const auto& t : texts) EXPECT_EQ(t, "FESTA DA ANA");
        d.press("&Encerrar");
    });
    EXPECT_TRUE(rv::rt().routines.run("DXO040", {" "}));
    // The names seen on screen came from the order alone: on disk the descriptions are still blank
    // while the lock is held.
    for (const auto& row : f.entries({"DES", "PED"})) EXPECT_EQ(row.at("DES"), "");
    other->close();
    // Released: the next time they are shown the rows are written.
    size_t shown = 0;
    // The row count is kept from inside the dialog, because the browse exists only while the
    // routine runs.
    f.s.ui.expectDialog("DXO040", [&shown](DialogDriver& d) {
        shown = descriptions(d).size();
        d.press("&Encerrar");
    });
    EXPECT_TRUE(rv::rt().routines.run("DXO040", {" "}));
    auto rows = f.entries({"DES", "PED"});
    size_t written = 0;
    // A row counts as written when both the client's name and the order number reached the disk;
    // the number reads "42" because entries() trims it.
    for (const auto& row : rows) written += row.at("DES") == "FESTA DA ANA" && row.at("PED") == "42";
    EXPECT_GT(shown, 0u);
    // Just the rows painted are written. Rows below the visible part of the list keep their blank
    // description until they are shown, and the check above stops two zeros from passing as equal.
    EXPECT_EQ(written, shown);
    EXPECT_TRUE(f.indexesSound("COMREC"));
}

// --- through the screen -----------------------------------------------------------------------

TEST(ReceivablesEntry, NewAlterReceivePartlyAndDeleteFromTheScreen) {
    RecFolder f(1);
    f.add("SEGOPC", {{"USU", "MANAGER"}, {"COD", "55"}});
    // New: 100,00 with a Tomador ISS of 5,00, received into the only bank.
    f.s.ui.expectDialog("DXO040", [](DialogDriver& d) {
        d.press("&Novo");
        d.escape();
    });
    f.s.ui.expectDialog("DXO0401A", [](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle().toStdString(), "Novo Lançamento (Ctas a Receber)");
        d.type("MDES", "CONSULTORIA");
        d.type("MVAL", "100.00");
        d.type("MISS", "5.00");
        // Tab leaves the ISS field before the amount is read: 100.00 - 5.00 gives the 95.00
        // checked below.
        d.key(Qt::Key_Tab);
        d.type("MDOC", "77");
        EXPECT_EQ(rv::alltrim(d.text("MVAA")), "95.00");
        // Asking for a receipt without a client is refused with the message queued below, and the
        // form stays open. Choosing "Nada" then lets "Ok" through and is stored as NFR 3.
        d.press("Reci&bo");
        d.press("&Ok");  // a receipt needs its client
        d.press("&Nada");
        d.press("&Recebido");
        d.press("&Ok");
    });
    f.s.ui.expectInfo("Informar Cliente p/imprimir Recibo/NF");
    // Alter: not received any more.
    f.s.ui.expectDialog("DXO040", [](DialogDriver& d) {
        d.press("&Alterar");
        d.escape();
    });
    f.s.ui.expectDialog("DXO0401A", [](DialogDriver& d) {
        // The box must come up ticked, which proves that the first save stored the entry as
        // received. It is looked up as a field first and as a child widget if that gives null. The
        // press that follows then unticks it.
        EXPECT_TRUE(qobject_cast<QCheckBox*>(d.field("MSIT") ? d.field("MSIT") : d.dialog().findChild<QCheckBox*>("MSIT"))
                        ->isChecked());
        d.press("&Recebido");
        d.press("&Ok");
    });
    // Receive 80,00 net of the ISS: 15,00 left as a difference entry.
    f.s.ui.expectDialog("DXO040", [](DialogDriver& d) {
        d.press("&Baixar");
        d.escape();
    });
    f.s.ui.expectDialog("DXO0401A", [](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle().toStdString(), "Baixa de Lançamento (Ctas a Receber)");
        // 80.00 plus the withheld 5.00 covers 85.00 of the 100.00, so the question about the
        // difference is due for the remaining 15.00.
        d.type("MVAA", "80.00");
        d.press("&Ok");
    });
    f.s.ui.expectQuestion("Deseja lancar a diferenca do recto?", true);
    f.s.ui.expectDialog("DXO040", [](DialogDriver& d) {
        // The entry is settled by now, so a second "Baixar" must answer with the message and open
        // no form.
        d.press("&Baixar");
        d.press("&Encerrar");
    });
    f.s.ui.expectInfo("Este Lançamento ja foi baixado."_cp);
    EXPECT_TRUE(rv::rt().routines.run("DXO040", {" "}));
    auto rows = f.entries({"DES", "VAL", "VAA", "ISS", "SIT", "DOC", "NFR", "TIS"});
    ASSERT_EQ(rows.size(), 2u);
    // The value was cut to 85.00, which is the 80.00 received plus the ISS of 5.00. The document
    // number 77 from the first form is still there after two further saves.
    EXPECT_EQ(rows[0], (Fields{{"DES", "CONSULTORIA"}, {"VAL", "85.00"}, {"VAA", "80.00"}, {"ISS", "5.00"},
                               {"SIT", "R"}, {"DOC", "77"}, {"NFR", "3"}, {"TIS", "1"}}));
    EXPECT_EQ(rows[1].at("VAL"), "15.00");
    EXPECT_EQ(rows[1].at("SIT"), "A");
    EXPECT_EQ(f.balances(), "");
    // Deleted by the manager: the balances stay as they are.
    const auto saldos = f.read("DXOSAL", {"BAN", "DAT", "VAL"});
    f.s.ui.expectDialog("DXO040", [](DialogDriver& d) {
        d.press("E&xcluir");
        d.press("&Encerrar");
    });
    f.s.ui.expectQuestion("Deseja mesmo ELIMINAR este Lançamento?"_cp, true);
    EXPECT_TRUE(rv::rt().routines.run("DXO040", {" "}));
    EXPECT_EQ(f.entries().size(), 1u);
    EXPECT_EQ(f.read("DXOSAL", {"BAN", "DAT", "VAL"}), saldos);
}

// Saving an entry that asks for a document and has no number yet offers to print it at once.
// Document 1 leads to DXO210 and document 2 to DXO220, each with its own question.
TEST(ReceivablesEntry, InvoiceHandOffAskedWhileUnnumbered) {
    for (int document : {1, 2}) {
        SCOPED_TRACE(document);
        RecFolder f(1);
        f.add("SEGOPC", {{"USU", "MANAGER"}, {"COD", "55"}});
        // The client's name is filled in because without one the form refuses "Ok" for a document,
        // and the question would not come up.
        f.receivable("SERVICO", "100.00", {{"NFR", std::to_string(document)}, {"NOM", "CLIENTE AVULSO"}});
        f.receivable("NUMERADO", "100.00", {{"NFR", std::to_string(document)}, {"NUM", "12"}, {"DAT", "16/03/2026"}});
        bool handed = false;
        rv::rt().routines.add(document == 1 ? "DXO210" : "DXO220", [&](const std::vector<std::string>& a) {
            handed = true;
            EXPECT_EQ(a, std::vector<std::string>{"*"});
            // REC must still stand on the entry just saved when the routine is called, since the
            // argument "*" does not say which entry is meant.
            EXPECT_EQ(rv::trim(rv::rt().areas.byAlias("REC")->getText("DES")), "SERVICO");
        });
        f.s.ui.expectDialog("DXO040", [](DialogDriver& d) {
            d.press("&Alterar");
            d.escape();
        });
        f.s.ui.expectDialog("DXO0401A", [](DialogDriver& d) { d.press("&Ok"); });
        f.s.ui.expectQuestion(document == 1 ? "Deseja imprimir a Nota Fiscal agora?" : "Deseja imprimir o Recibo agora?",
                              true);
        f.s.ui.expectDialog("DXO040", [](DialogDriver& d) { d.press("&Encerrar"); });
        EXPECT_TRUE(rv::rt().routines.run("DXO040", {" "}));
        EXPECT_TRUE(handed);
    }
}

// --- the money harness with every action of the receivables dialog -----------------------------

TEST(MoneyHarness, ReceivablesThroughTheForm) {
    for (unsigned seed : {11u, 12u}) {
        rv::test::MoneyFolder f;
        f.seed(40);
        rv::test::MoneyHarness h(f);
        h.addCheck(rv::test::checkWithholding);
        h.addEntryFormActions(EntrySide::Receivable);
        h.addInvoiceSwitchAction();
        EXPECT_GT(h.run(seed, 80), 20);
        EXPECT_TRUE(f.indexesSound());
    }
}

// Runs the screen twice. First a receipt without a client is refused and the form abandoned, so
// nothing may be printed; then an entry with a client is altered, the receipt declined, and the
// letter edited and printed.
TEST(ReceivablesEntry, CoverLetterOfWqdAfterTheReceiptQuestion) {
    RecFolder f(1);
    f.s.rt.MTELA = "WQD ENGENHARIA";
    std::string printed;
    bool called = false;
    // The text is copied at the moment of the call, because MMM is shared by the whole runtime and
    // may hold something else afterwards.
    rv::rt().routines.add("DXO040R", [&](const std::vector<std::string>&) {
        called = true;
        printed = rv::rt().MMM;
    });
    // The receipt question is answered with no, so reaching this routine is a failure by itself.
    rv::rt().routines.add("DXO220", [](const std::vector<std::string>&) { FAIL() << "not asked for"; });
    f.s.ui.expectDialog("DXO040", [](DialogDriver& d) {
        d.press("&Novo");
        d.escape();
    });
    f.s.ui.expectDialog("DXO0401A", [](DialogDriver& d) {
        d.type("MDAT", "10/04/2026");
        d.type("MDES", "MEDICAO");
        d.type("MVAL", "1250.10");
        d.press("Reci&bo");
        d.press("&Ok");
        d.press("&Desistir");
    });
    f.s.ui.expectInfo("Informar Cliente p/imprimir Recibo/NF");
    // With a client the receipt is offered, then the letter is edited.
    rv::rt().MUSU = "MANAGER ";
    EXPECT_TRUE(rv::rt().routines.run("DXO040", {" "}));
    EXPECT_FALSE(called);
    // The entry with a client is added straight to the table, since the first run gave up its form
    // and saved nothing.
    f.receivable("MEDICAO", "1250.10", {{"NFR", "2"}, {"NOM", "CONSTRUTORA"}, {"DAT", "10/04/2026"}});
    f.add("SEGOPC", {{"USU", "MANAGER"}, {"COD", "55"}});
    f.s.ui.expectDialog("DXO040", [](DialogDriver& d) {
        d.press("&Alterar");
        d.escape();
    });
    f.s.ui.expectDialog("DXO0401A", [](DialogDriver& d) { d.press("&Ok"); });
    f.s.ui.expectQuestion("Deseja imprimir o Recibo agora?", false);
    f.s.ui.expectDialog("QVMEMO", [](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle().toStdString(), "Recibo");
        d.press("&Imprimir");
    });
    f.s.ui.expectDialog("DXO040", [](DialogDriver& d) { d.press("&Encerrar"); });
    EXPECT_TRUE(rv::rt().routines.run("DXO040", {" "}));
    ASSERT_TRUE(called);
    // rfind with position 0 matches at the very start alone, so this checks that the letter begins
    // with the text. The literal is converted with _cp because of its accented letters.
    EXPECT_EQ(printed.rfind(" no valor de R$1250.10 (UM MIL DUZENTOS E CINCOENTA REAIS E DEZ CENTAVOS) referente ao mes de "
                            "Março/2026, a ser paga contra apresentação do Recibo."_cp,
                            0),
              0u);
    EXPECT_NE(printed.find("Recibo 0    Vencimento: 10/04/2026"), std::string::npos);
}

// A new receivable of a service of 1.234,56 asking for `document`, its
// 5 % ISS borne by the client ("Tomador"): 61,73.
bool serviceWithIss(int document) {
    rv::EntryForm n = rv::newEntryForm(EntrySide::Receivable, rv::padr("MATRIZ", 20) + "1");
    n.MDES = rv::padr("CONSULTORIA", 40);
    n.MVAL = m("1234.56");
    n.MISS = rv::ledger::issOf(n.MVAL);
    n.MTIS = 1;
    n.MNFR = document;
    rv::applyIss(n);
    n.MCCC = rv::padr("VENDAS", 50);
    n.MBAN = "01";
    return rv::saveNewEntries(n).ok;
}

// A receivable with IR and ISS ("Tomador") through its invoice and its
// settlement: IR is taken once, on the gross value of the service; the
// invoice stores the value net of the IR it took (what the bank receives),
// the amount received follows the value less the ISS, and the settlement
// neither takes IR again nor moves anything but the stored value.
TEST(ReceivablesForm, InvoiceThenSettlementKeepsTheIncomeTaxOfTheGrossValue) {
    RecFolder f;
    f.openTables();
    ASSERT_TRUE(serviceWithIss(1));
    const std::vector<std::string> names{"VAL", "VAA", "ISS", "IR", "VNF", "NUM", "SIT"};
    // IR is cut, not rounded, to the cent: 1.5 % of 1234.56 is 18.5184 and becomes 18.51, whereas
    // the ISS of 61.728 is rounded up to 61.73. Until the invoice is recorded, IR does not lower
    // the value.
    EXPECT_EQ(f.entries(names)[0], (Fields{{"VAL", "1234.56"}, {"VAA", "1172.83"}, {"ISS", "61.73"}, {"IR", "18.51"},
                                          {"VNF", "1234.56"}, {"NUM", "0"}, {"SIT", "A"}}));
    // The invoice, IR charged at 1,5 % of the invoice's value.
    rv::ledger::InvoiceTaxOptions o;
    o.noIncomeTax = false;
    const rv::ledger::InvoiceTaxes taxes = rv::ledger::invoiceTaxes(m("1234.56"), o);
    ASSERT_TRUE(rv::recordInvoice(rv::reg::use("REC"), {1}, 7, &taxes, m("1234.56")));
    // The invoice takes the IR off the value, 1234.56 - 18.51 = 1216.05, and the amount received
    // follows it, 1216.05 - 61.73 = 1154.32.
    EXPECT_EQ(f.entries(names)[0], (Fields{{"VAL", "1216.05"}, {"VAA", "1154.32"}, {"ISS", "61.73"}, {"IR", "18.51"},
                                          {"VNF", "1216.05"}, {"NUM", "7"}, {"SIT", "A"}}));
    EXPECT_EQ(rv::test::checkWithholding(f.data), "");
    // Received in full: the stored value reaches the bank; IR stays 18,51.
    rv::EntryForm r = loaded(1, "B");
    r.MSIT = true;
    r.MDTP = kToday;
    // The shortfall is measured against the stored net value: 1154.32 + 61.73 = 1216.05. Measured
    // against the gross 1234.56, the IR would turn up as money still owed.
    EXPECT_TRUE(rv::entryShortfall(r).isZero());
    ASSERT_TRUE(rv::saveChangedEntry(r, false).ok);
    rv::rt().areas.closeAll();
    EXPECT_EQ(f.entries(names)[0], (Fields{{"VAL", "1216.05"}, {"VAA", "1154.32"}, {"ISS", "61.73"}, {"IR", "18.51"},
                                          {"VNF", "1216.05"}, {"NUM", "7"}, {"SIT", "R"}}));
    // The bank gets the stored value, 1216.05, not the 1154.32 of VAA. This read does not trim,
    // hence the leading blanks.
    EXPECT_EQ(f.read("DXOSAL", {"VAL"})[0].at("VAL"), "   1216.05");
    EXPECT_EQ(f.balances(), "");
}

// A receivable of 1.234,56 (ISS 61,73 "Tomador") asking for one document,
// numbered or not, then settled asking for another: an entry a document
// has numbered keeps the IR that document left, whatever it now asks for,
// so its value (with the difference entry's) and that IR still add up to
// the gross value; an entry not yet numbered takes IR on its gross value
// for an invoice and none otherwise. What the bank receives is the stored
// value.
TEST(ReceivablesForm, ASwitchOfDocumentAtTheSettlementKeepsTheNumberedIncomeTax) {
    enum Numbered { None, Invoice, Receipt };
    struct Case {
        const char* what;
        int from;
        Numbered numbered;
        int to;
        bool partly;
        const char* ir;    // stored after the settlement
        const char* kept;  // taken off the gross value for good
    };
    // `ir` and `kept` differ for an unnumbered receipt switched to an invoice: the settlement
    // notes 18.51 as IR but leaves the value whole, because recording the invoice is what takes it
    // off. A printed receipt already fixed its IR at 0.00, so the later switch changes nothing.
    for (const Case& c : {
             Case{"invoiced, switched to a receipt", 1, Invoice, 2, false, "18.51", "18.51"},
             Case{"invoiced, switched to a receipt, partly", 1, Invoice, 2, true, "18.51", "18.51"},
             Case{"invoiced, switched to nothing", 1, Invoice, 3, false, "18.51", "18.51"},
             Case{"invoiced, switched to nothing, partly", 1, Invoice, 3, true, "18.51", "18.51"},
             Case{"invoiced, still an invoice", 1, Invoice, 1, false, "18.51", "18.51"},
             Case{"invoiced, still an invoice, partly", 1, Invoice, 1, true, "18.51", "18.51"},
             Case{"not invoiced, switched to a receipt", 1, None, 2, false, "0.00", "0.00"},
             Case{"not invoiced, switched to a receipt, partly", 1, None, 2, true, "0.00", "0.00"},
             Case{"a receipt switched to an invoice", 2, None, 1, false, "18.51", "0.00"},
             Case{"a receipt switched to an invoice, partly", 2, None, 1, true, "18.51", "0.00"},
             Case{"receipt printed, switched to an invoice", 2, Receipt, 1, false, "0.00", "0.00"},
         }) {
        SCOPED_TRACE(c.what);
        RecFolder f;
        f.openTables();
        ASSERT_TRUE(serviceWithIss(c.from));
        rv::ledger::InvoiceTaxOptions o;
        o.noIncomeTax = false;
        const rv::ledger::InvoiceTaxes taxes = rv::ledger::invoiceTaxes(m("1234.56"), o);
        if (c.numbered == Invoice) {
            ASSERT_TRUE(rv::recordInvoice(rv::reg::use("REC"), {1}, 7, &taxes, m("1234.56")));
        } else if (c.numbered == Receipt) {
            // A receipt is recorded with a null for the taxes and a zero amount, so the entry gets
            // its number while its value stays gross.
            ASSERT_TRUE(rv::recordInvoice(rv::reg::use("REC"), {1}, 5, nullptr, Money()));
        }
        rv::EntryForm r = loaded(1, "B");
        r.MNFR = c.to;
        r.MSIT = true;
        r.MDTP = kToday;
        // Halved in whole cents, an odd cent being dropped. Invoiced, 1154.32 becomes 577.16; with
        // the ISS that covers 638.89 and leaves 577.16 open. Not invoiced, 1172.83 becomes 586.41
        // and leaves 586.42.
        if (c.partly) r.MVAA = Money::fromCents(r.MVAA.cents() / 2);
        EXPECT_EQ(rv::entryShortfall(r).isZero(), !c.partly);
        ASSERT_TRUE(rv::saveChangedEntry(r, c.partly).ok);
        rv::rt().areas.closeAll();
        const auto rows = f.entries({"VAL", "IR", "NFR", "NUM", "SIT"});
        ASSERT_EQ(rows.size(), c.partly ? 2u : 1u);
        EXPECT_EQ(rows[0].at("IR"), c.ir);
        EXPECT_EQ(rows[0].at("NFR"), std::to_string(c.to));
        EXPECT_EQ(rows[0].at("SIT"), "R");
        Money stored = m(rows[0].at("VAL").c_str());
        if (c.partly) {
            // The difference entry carries no IR, even when the settled one holds 18.51, so the
            // tax is not counted twice.
            EXPECT_EQ(rows[1].at("IR"), "0.00");
            EXPECT_EQ(rows[1].at("SIT"), "A");
            stored += m(rows[1].at("VAL").c_str());
        }
        // For the invoiced entry settled in part: 638.89 + 577.16 + 18.51 = 1234.56. An IR taken
        // again or dropped at the settlement would break this sum.
        EXPECT_EQ((stored + m(c.kept)).toString(), "1234.56");
        // The bank received the settled entry's stored value.
        EXPECT_EQ(rv::alltrim(f.read("DXOSAL", {"VAL"})[0].at("VAL")), rows[0].at("VAL"));
        EXPECT_EQ(f.balances(), "");
        EXPECT_EQ(rv::test::checkWithholding(f.data), "");
    }
}
