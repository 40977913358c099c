// Instalment plans: the generator over a table of cases, the writer checked
// on the tables (fields per side, refusals, a write failing midway), and
// the plan dialogs driven from both entry dialogs.
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/locks.h"
#include "framework/records.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "ledger/core/posting.h"
#include "ledger/entry_form.h"
#include "ledger/plans.h"
#include "platform/dbf/osfile.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "tests/ledger/ledger_fixture.h"
#include "tests/ledger/money_harness.h"

using rv::EntrySide;
using rv::Money;
using rv::test::Fields;

namespace {

// Short form for amounts in the tables below: m("100.00") is the exact decimal value, with no
// floating point on the way.
Money m(const char* text) { return Money::parse(text); }

// A form filled by hand with what the generator tests need. The value defaults to 100.00, but the
// instalments take theirs from the plan's groups, so a case whose groups say 20.00 expects 20.00.
rv::EntryForm entry(EntrySide side, const std::string& due, const char* value = "100.00") {
    rv::EntryForm f;
    f.side = side;
    f.mode = "I";
    f.MDAT = due;
    f.MDES = rv::padr("ALUGUEL", 40);
    f.MVAL = m(value);
    // The location text is the name padded to 20 columns with the location code right after it,
    // here "1" at column 21. The padding has to stay, since the code is found after it.
    f.TTLOC = rv::padr("MATRIZ", 20) + "1";
    return f;
}

// Puts the groups into the plan's slots in order and leaves the later slots at their defaults.
// There is no bounds check, so the list must not be longer than the plan's group array; the
// largest case here passes five.
rv::InstalmentPlan plan(std::initializer_list<rv::PlanGroup> groups) {
    rv::InstalmentPlan p;
    std::size_t i = 0;
    for (const rv::PlanGroup& g : groups) p.groups[i++] = g;
    return p;
}

// A clock that moves on `step` seconds each time it is read, from 10:29:55.
std::function<rv::DateTime()> movingClock(int step) {
    // The time lives inside the closure, so each call of movingClock starts again at 10:29:55.
    // With step 7 the readings are 10:29:55, 10:30:02 and 10:30:09; with step 0 the time stands
    // still.
    return [step, t = rv::DateTime{rv::Ymd{2026, 3, 15}, 10, 29, 55}]() mutable {
        const rv::DateTime now = t;
        t.second += step;
        // The minute takes its carry before the seconds are cut back: 55 + 7 = 62 gives one minute
        // and 2 seconds. In the other order the carry would be lost. Minutes do not carry into the
        // hour, which is enough for short plans.
        t.minute += t.second / 60;
        t.second %= 60;
        return now;
    };
}

// "k due value doc" per instalment, with "*" on a partial one.
std::vector<std::string> shown(const std::vector<rv::PlanInstalment>& made) {
    // Flattens each instalment to one line, so that a whole plan compares at once and a failure
    // prints readably. A partial second instalment reads "2 10/04/2026 10.00 Parc: 2 *".
    std::vector<std::string> out;
    for (const auto& i : made)
        out.push_back(std::to_string(i.k) + " " + i.due + " " + i.value.toString() + " " + i.doc + (i.partial ? " *" : ""));
    return out;
}

}  // namespace

// Each case gives the entry's due date, its groups and the exact lines expected. The month
// advances with each instalment made, not with its number k: in the receivables case the second
// group starts again at k = 1, yet falls due on 10/05/2026, the third month. Skipped groups use up
// no month.
TEST(PlanGenerator, GroupsMonthsAndNumbers) {
    struct Case {
        const char* what;
        EntrySide side;
        const char* due;
        rv::InstalmentPlan p;
        std::vector<std::string> made;
    };
    const auto pay = EntrySide::Payable;
    const auto rec = EntrySide::Receivable;
    // The clamping cases show that each due date is worked out from the entry's own day and not
    // from the previous instalment: 31/01 gives 28/02, then 31/03 again. The number in "Parc:" is
    // padded to two places, so 9 has a space before it and 10 has none.
    const std::vector<Case> cases = {
        {"two groups from 10/11/2020", pay, "10/11/2020", plan({{1, 3, m("100.00")}, {4, 12, m("50.00")}}),
         {"1 10/11/2020 100.00 Parc: 1", "2 10/12/2020 100.00 Parc: 2", "3 10/01/2021 100.00 Parc: 3",
          "4 10/02/2021 50.00 Parc: 4", "5 10/03/2021 50.00 Parc: 5", "6 10/04/2021 50.00 Parc: 6",
          "7 10/05/2021 50.00 Parc: 7", "8 10/06/2021 50.00 Parc: 8", "9 10/07/2021 50.00 Parc: 9",
          "10 10/08/2021 50.00 Parc:10", "11 10/09/2021 50.00 Parc:11", "12 10/10/2021 50.00 Parc:12"}},
        {"a first number above the last adds nothing", pay, "05/03/2026",
         plan({{5, 3, m("10.00")}, {1, 2, m("20.00")}}), {"1 05/03/2026 20.00 Parc: 1", "2 05/04/2026 20.00 Parc: 2"}},
        {"a first number 0 is skipped", pay, "05/03/2026", plan({{0, 5, m("10.00")}, {1, 1, m("20.00")}}),
         {"1 05/03/2026 20.00 Parc: 1"}},
        {"the next group continues past a skipped one", pay, "05/03/2026",
         plan({{1, 1, m("30.00")}, {0, 0, {}}, {2, 3, m("10.00")}}),
         {"1 05/03/2026 30.00 Parc: 1", "2 05/04/2026 10.00 Parc: 2", "3 05/05/2026 10.00 Parc: 3"}},
        {"December to January", pay, "20/12/2025", plan({{1, 2, m("10.00")}}),
         {"1 20/12/2025 10.00 Parc: 1", "2 20/01/2026 10.00 Parc: 2"}},
        {"the 31st clamped and kept", pay, "31/01/2021", plan({{1, 4, m("10.00")}}),
         {"1 31/01/2021 10.00 Parc: 1", "2 28/02/2021 10.00 Parc: 2", "3 31/03/2021 10.00 Parc: 3",
          "4 30/04/2021 10.00 Parc: 4"}},
        {"through a leap February", pay, "29/01/2024", plan({{1, 3, m("10.00")}}),
         {"1 29/01/2024 10.00 Parc: 1", "2 29/02/2024 10.00 Parc: 2", "3 29/03/2024 10.00 Parc: 3"}},
        {"receivables: every k but 1 is partial", rec, "10/03/2026",
         plan({{1, 2, m("10.00")}, {1, 1, m("5.00")}, {3, 3, m("7.00")}}),
         {"1 10/03/2026 10.00 Parc: 1", "2 10/04/2026 10.00 Parc: 2 *", "1 10/05/2026 5.00 Parc: 1",
          "3 10/06/2026 7.00 Parc: 3 *"}},
        {"five groups of 99", pay, "10/03/2026",
         plan({{1, 99, m("1.00")}, {1, 99, m("1.00")}, {1, 99, m("1.00")}, {1, 99, m("1.00")}, {1, 99, m("1.00")}}),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto made = rv::planInstalments(entry(c.side, c.due), c.p, movingClock(0));
        // An empty expected list stands for the case too long to write out. Five groups of 99 make
        // 495 instalments, the last one 494 months after 10/03/2026, which is 41 years and 2
        // months later: 10/05/2067.
        if (c.made.empty()) {
            ASSERT_EQ(made.size(), 495u);
            EXPECT_EQ(made.back().due, "10/05/2067");
            EXPECT_EQ(made.back().doc, "Parc:99");
            continue;
        }
        EXPECT_EQ(shown(made), c.made);
    }
}

// Instalments of one receivables plan share a code, while each payable gets its own reading of the
// clock. Both plans get a fresh clock with the same readings, so the difference comes from the
// side alone.
TEST(PlanGenerator, OneCodePerReceivablesPlanAClockReadingPerPayable) {
    const rv::InstalmentPlan p = plan({{1, 3, m("10.00")}});
    // The clock passes 10:30:00 between the first and the second instalment.
    const auto rec = rv::planInstalments(entry(EntrySide::Receivable, "10/03/2026"), p, movingClock(7));
    const auto pay = rv::planInstalments(entry(EntrySide::Payable, "10/03/2026"), p, movingClock(7));
    ASSERT_EQ(rec.size(), 3u);
    for (const auto& i : rec) EXPECT_EQ(i.code, "15/03/202610295");
    ASSERT_EQ(pay.size(), 3u);
    // The code is the date, hour and minute followed by the tens digit of the seconds: 10:29:55
    // ends in "10295". The next readings, 10:30:02 and 10:30:09, fall in the same ten seconds and
    // both end in "10300", so payables codes can repeat within a plan.
    EXPECT_EQ(pay[0].code, "15/03/202610295");
    EXPECT_EQ(pay[1].code, "15/03/202610300");
    EXPECT_EQ(pay[2].code, "15/03/202610300");
}

// startPlan fills the first group from the entry: numbers 1 to MQTD at the entry's value, here 1
// to 4 at 250.00. Called again on a plan already filled in, it must keep what the user typed, as
// happens when the dialog is reopened.
TEST(PlanGenerator, StartAndProblems) {
    rv::EntryForm f = entry(EntrySide::Payable, "10/03/2026", "250.00");
    f.MQTD = 4;
    rv::InstalmentPlan p;
    rv::startPlan(p, f);
    EXPECT_EQ(p.groups[0].first, 1);
    EXPECT_EQ(p.groups[0].last, 4);
    EXPECT_EQ(p.groups[0].value, m("250.00"));
    // Groups already set stay.
    p.groups[0] = {2, 5, m("10.00")};
    rv::startPlan(p, f);
    EXPECT_EQ(p.groups[0].first, 2);
    struct Case {
        rv::InstalmentPlan p;
        std::string problem;
    };
    // An empty text means the plan can be generated. Groups that yield nothing, such as 3 to 1 or
    // one starting at 0, count as no plan at all, while a usable group without a value is named by
    // its range, 4 to 6.
    for (const Case& c : {Case{plan({{1, 3, m("10.00")}}), ""},
                          Case{plan({{3, 1, m("10.00")}, {0, 4, m("10.00")}}), "Informe as parcelas a gerar."},
                          Case{plan({{1, 3, m("10.00")}, {4, 6, {}}}), "Informe o valor das parcelas de 4 a 6."},
                          Case{rv::InstalmentPlan{}, "Informe as parcelas a gerar."}})
        EXPECT_EQ(rv::planProblem(c.p), c.problem);
}

// --- the writer --------------------------------------------------------------------------------

namespace {

// The ledger folder with what the writer needs on top: the index table, and a way to open the
// tables for one side.
struct PlanFolder : rv::test::LedgerFolder {
    PlanFolder() {
        // Created just when absent, so that a table the base fixture has already made is left
        // alone.
        for (const char* file : {"DXOTIP"})
            if (!std::filesystem::exists(rv::schema::fileIn(data, file, ".DBF")))
                rv::schema::createTable(*rv::schema::findTable(file), data);
    }
    // Closes whatever is open first, so that a test starts with a known set of areas, holding the
    // entry table of the chosen side and not the other. It returns void because ASSERT_TRUE needs
    // that.
    void openTables(EntrySide side) {
        rv::rt().areas.closeAll();
        ASSERT_TRUE(rv::QVABRIR(rv::descriptors(
            {"DXOLOC", side == EntrySide::Payable ? "COMDXO" : "COMREC", "DXOCTA", "DXOBAN", "DXOSAL", "DXOPAR"})));
    }
    static const char* file(EntrySide side) { return side == EntrySide::Payable ? "COMDXO" : "COMREC"; }
    // Recomputes the balances from the entries and compares them with the stored ones; an empty
    // text means that they agree.
    std::string balances() { return rv::test::checkBalances(data, rv::test::fromEntries(data)); }
};

// A new entry of ALUGUEL/001 on bank 01, location 1, ticked settled.
rv::EntryForm settledEntry(EntrySide side, const char* value) {
    // Filled so that the writer's own choices show. The settled tick is on although instalments
    // must be written open, the description is in lower case although the rows hold capitals, and
    // the due day 31 has to be clamped in February.
    rv::EntryForm f = rv::newEntryForm(side, rv::padr("MATRIZ", 20) + "1");
    f.MDAT = "31/01/2026";
    f.MDES = rv::padr("aluguel sala", 40);
    f.MVAL = m(value);
    f.MVAA = f.MVAL;
    f.MCCC = rv::padr("ALUGUEL", 50);
    f.MCC1 = "001";
    f.MBAN = "01";
    f.XBAN = "BRADESCO";
    f.YFOR = 7;
    f.MSIT = true;
    f.MLAN = true;
    f.MDTE = "20/01/2026";
    return f;
}

}  // namespace

TEST(PlanWriter, EveryInstalmentOpenWithTheEntrysFields) {
    struct Case {
        EntrySide side;
        const char* value;
        int document;  // receivables: 1 invoice, 2 receipt
        const char* ir;
    };
    // IR is worked out on the whole entry and not on the instalment: 1000.00 on an invoice gives
    // 15.00, or 1.5%, on every row, though the rows are for 400.00 and 200.00. The invoice of
    // 600.00 and the receipt of 1000.00 give 0.00.
    for (const Case& c : {Case{EntrySide::Payable, "1000.00", 0, ""}, Case{EntrySide::Receivable, "1000.00", 1, "15.00"},
                          Case{EntrySide::Receivable, "600.00", 1, "0.00"},
                          Case{EntrySide::Receivable, "1000.00", 2, "0.00"}}) {
        const bool pay = c.side == EntrySide::Payable;
        SCOPED_TRACE(std::string(PlanFolder::file(c.side)) + " " + c.value);
        PlanFolder f;
        f.openTables(c.side);
        rv::EntryForm e = settledEntry(c.side, c.value);
        e.MNFR = c.document == 0 ? 3 : c.document;
        e.MISS = rv::ledger::issOf(e.MVAL);
        // Fixed before the instalments are made, because their code comes from this clock:
        // 10:20:37 gives the ending "10203".
        rv::rt().clock.fix({rv::Ymd{2026, 3, 15}, 10, 20, 37});
        const auto made = rv::planInstalments(e, plan({{1, 2, m("400.00")}, {3, 3, m("200.00")}}),
                                              [] { return rv::rt().clock.now(); });
        const rv::PlanOutcome o = rv::savePlan(e, made);
        ASSERT_TRUE(o.ok) << o.message;
        EXPECT_EQ(o.written, 3);
        // One number per group, for its first instalment. The table was empty, so instalments 1
        // and 3 are also records 1 and 3.
        EXPECT_EQ(o.groupFirsts, (std::vector<std::uint32_t>{1, 3}));
        rv::rt().areas.closeAll();
        std::vector<std::string> names{"COD", "DES", "DAT", "DTP", "VAL", "VAA", "SIT", "LOC", "CCC", "CC1", "BAN",
                                       "DOC", "RES", "LAN", "DTE", pay ? "FOR" : "CLI"};
        if (!pay)
            for (const char* n : {"IR", "VNF", "TTT", "ISS", "NFR"}) names.push_back(n);
        const auto rows = f.records(PlanFolder::file(c.side), names);
        ASSERT_EQ(rows.size(), 3u);
        const char* dues[] = {"31/01/2026", "28/02/2026", "31/03/2026"};
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const Fields& r = rows[i];
            EXPECT_EQ(r.at("COD"), "15/03/202610203");
            EXPECT_EQ(r.at("DES"), "ALUGUEL SALA");
            EXPECT_EQ(r.at("DAT"), dues[i]);
            EXPECT_EQ(r.at("DTP"), dues[i]);
            EXPECT_EQ(r.at("VAL"), i < 2 ? "400.00" : "200.00");
            EXPECT_EQ(r.at("VAA"), r.at("VAL"));
            EXPECT_EQ(r.at("SIT"), "A");  // a plan moves no money
            EXPECT_EQ(r.at("LOC"), "1");
            EXPECT_EQ(r.at("CCC"), "ALUGUEL");
            EXPECT_EQ(r.at("CC1"), "001");
            EXPECT_EQ(r.at("BAN"), "01");
            EXPECT_EQ(r.at("DOC"), "Parc: " + std::to_string(i + 1));
            EXPECT_EQ(r.at("RES"), rv::trim(rv::rt().MUSU));
            // Only the first instalment keeps the entry's DTE. A blank date, once trimmed, reads
            // "/  /".
            EXPECT_EQ(r.at("DTE"), i == 0 ? "20/01/2026" : "/  /");
            EXPECT_EQ(r.at(pay ? "FOR" : "CLI"), "7");
            if (pay) {
                EXPECT_EQ(r.at("LAN"), "F");  // never projected instalment by instalment
            } else {
                EXPECT_EQ(r.at("LAN"), "T");
                EXPECT_EQ(r.at("IR"), c.ir);
                // VNF repeats the value of the whole entry on each row, while VAL holds the
                // instalment's share.
                EXPECT_EQ(r.at("VNF"), c.value);
                EXPECT_EQ(r.at("TTT"), i == 0 ? "" : "*");
                EXPECT_EQ(r.at("ISS"), "0.00");
                EXPECT_EQ(r.at("NFR"), std::to_string(c.document));
            }
        }
        // The form was ticked settled, so a writer that posted it would show here: as a difference
        // in the balances, a row in DXOSAL or a SAL other than zero.
        EXPECT_EQ(f.balances(), "");
        EXPECT_TRUE(f.read("DXOSAL", {"BAN"}).empty());
        for (const auto& acc : f.read("DXOCTA", {"SAL"})) EXPECT_TRUE(Money::parse(acc.at("SAL")).isZero());
        EXPECT_TRUE(f.indexesSound(PlanFolder::file(c.side)));
        if (!pay) EXPECT_EQ(rv::test::checkWithholding(f.data), "");
    }
}

// The lock is refused before anything is written, and the user answers no to the retry question.
// The outcome must then carry the message for the dialog and a written count of 0.
TEST(PlanWriter, RefusedAppendLockWritesNothingAndSaysSo) {
    for (EntrySide side : {EntrySide::Payable, EntrySide::Receivable}) {
        const bool pay = side == EntrySide::Payable;
        PlanFolder f;
        f.openTables(side);
        // Another workstation holds the table's append lock.
        auto other = rv::dbf::Table::open(f.data + PlanFolder::file(side) + ".DBF", rv::dbf::OpenMode::Shared);
        // Without this lock really held, the save would go through and the test would prove
        // nothing about refusals.
        ASSERT_TRUE(other->holdAppend());
        const std::string alias = pay ? "DXO" : "REC";
        f.s.ui.expectQuestion("Informações em uso por outro usuário\r("_cp + alias + ")\rTenta atualizar novamente?",
                              false);
        const rv::EntryForm e = settledEntry(side, "100.00");
        const rv::PlanOutcome o = rv::savePlan(e, rv::planInstalments(e, plan({{1, 3, m("10.00")}}), movingClock(0)));
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.message, "Informações em uso por outro usuário ("_cp + alias + ").\rNenhuma parcela foi gravada.");
        EXPECT_EQ(o.written, 0);
        other->close();
        rv::rt().areas.closeAll();
        EXPECT_TRUE(f.read(PlanFolder::file(side), {"DES"}).empty());
        EXPECT_TRUE(f.indexesSound(PlanFolder::file(side)));
    }
}

// A write refused midway (at each write in turn, as on a full disk, and by
// an error between two instalments): nothing stays, the user is told, and
// the program goes on to write the plan once there is room.
TEST(PlanWriter, WriteFailingMidwayLeavesNothing) {
    for (EntrySide side : {EntrySide::Payable, EntrySide::Receivable}) {
        PlanFolder f;
        f.openTables(side);
        const rv::EntryForm e = settledEntry(side, "100.00");
        const auto made = rv::planInstalments(e, plan({{1, 4, m("10.00")}}), movingClock(0));
        int calls = 0;
        // Throws at the third instalment, when two are already written and have to be taken back.
        rv::ledger::pauseHook() = [&calls](const std::string& at) {
            if (at == "plan instalment written" && ++calls == 3) throw std::runtime_error("Erro de leitura do disco");
        };
        rv::PlanOutcome o = rv::savePlan(e, made);
        // The hook is shared by the whole program and refers to a local counter, so it must be
        // cleared before that counter goes out of scope and before the next save.
        rv::ledger::pauseHook() = nullptr;
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.message, "Erro de leitura do disco. Nada foi lançado."_cp);
        EXPECT_EQ(o.written, 0);
        EXPECT_TRUE(f.read(PlanFolder::file(side), {"DES"}).empty());
        int refused = 0;
        // Lets k writes through and fails the next one, with k growing until the whole plan fits.
        // Each failing point is thus tried once, on the same open tables, so a failed save must
        // also leave them fit for the next attempt. The limit of 400 ends the loop if no save ever
        // succeeds.
        for (int k = 0;; ++k) {
            ASSERT_LT(k, 400);
            rv::dbf::os::faultAfterWrites(k, rv::dbf::os::WriteFault::DiskFull);
            o = rv::savePlan(e, made);
            // Switched off before the checks, so that the fault cannot reach anything but the save
            // under test.
            rv::dbf::os::faultAfterWrites(-1, rv::dbf::os::WriteFault::Fail);
            if (o.ok) break;
            ++refused;
            EXPECT_NE(o.message.find(": disco cheio. Nada foi lançado."_cp), std::string::npos) << k << o.message;
            EXPECT_TRUE(f.read(PlanFolder::file(side), {"DES"}).empty()) << k;
            EXPECT_TRUE(f.indexesSound(PlanFolder::file(side))) << k;
        }
        // At least one save must have been refused; otherwise the fault was not reached and the
        // loop checked nothing.
        EXPECT_GT(refused, 0);
        rv::rt().areas.closeAll();
        // Exactly the four instalments of the save that succeeded; a row left by an earlier
        // attempt would raise the count.
        EXPECT_EQ(f.read(PlanFolder::file(side), {"DES"}).size(), 4u);
        EXPECT_TRUE(f.indexesSound(PlanFolder::file(side)));
    }
}

// --- the money harness -------------------------------------------------------------------------

TEST(MoneyHarness, PlansThenTheirInstalmentsThroughTheForm) {
    // Plans are mixed at random with the entry form's actions, which can then settle the
    // instalments. The seeds are fixed, so a failure can be repeated, and more than 15 of the 60
    // steps must go through for the run to count.
    for (EntrySide side : {EntrySide::Payable, EntrySide::Receivable}) {
        for (unsigned seed : {21u, 22u}) {
            rv::test::MoneyFolder f;
            f.seed(10);
            rv::test::MoneyHarness h(f);
            if (side == EntrySide::Receivable) h.addCheck(rv::test::checkWithholding);
            h.addEntryFormActions(side);
            h.addPlanAction(side);
            EXPECT_GT(h.run(seed, 60), 15);
            EXPECT_TRUE(f.indexesSound());
            // Plan instalments were settled on the way (and checked in the
            // balances after every step).
            f.close();
            auto t = rv::dbf::Table::open(f.data + PlanFolder::file(side) + ".DBF", rv::dbf::OpenMode::ReadOnly);
            int settled = 0;
            // A plan's code begins with a date, as in "15/03/2026...", so a slash in its third
            // place picks out the instalments. Those that also bear the side's settled mark are
            // counted, to show that the run did settle some.
            for (t->goTop(); !t->eof(); t->skip())
                settled += t->getText("COD")[2] == '/' && t->getText("SIT") == rv::settledMark(side);
            EXPECT_GT(settled, 0) << seed;
        }
    }
}
