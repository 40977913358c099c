// The posting service and the running bank balance, on real tables.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "framework/locks.h"
#include "framework/runtime.h"
#include "ledger/core/posting.h"
#include "platform/dbf/table.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "schema/build.h"
#include "tests/ledger/money_harness.h"
#include "tests/support/child.h"

namespace rv::test {
namespace {

using ledger::PostStatus;

struct Row {
    std::string bank, date, value;
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Row& r) { return o << r.bank << " " << r.date << " " << r.value; }

void addRows(const std::vector<Row>& rows) {
    dbf::Table& s = *rt().areas.byAlias("SALDOS");
    for (const Row& r : rows) {
        ASSERT_TRUE(s.appendBlank());
        s.setText("BAN", r.bank);
        s.setText("DAT", r.date);
        s.setNumber("VAL", r.value);
        s.commit();
        s.unlock();
    }
}

// The visible rows in record order, VAL as stored (trimmed).
std::vector<Row> rowsOf(const std::string& data) {
    auto t = dbf::Table::open(schema::fileIn(data, "DXOSAL", ".DBF"), dbf::OpenMode::ReadOnly);
    std::vector<Row> out;
    for (t->goTop(); !t->eof(); t->skip())
        out.push_back({t->getText("BAN"), t->getText("DAT"), alltrim(t->getText("VAL"))});
    return out;
}

Money salOf(const std::string& data, const std::string& des, const std::string& cc1) {
    auto t = dbf::Table::open(schema::fileIn(data, "DXOCTA", ".DBF"), dbf::OpenMode::ReadOnly);
    for (t->goTop(); !t->eof(); t->skip())
        if (trim(t->getText("DES")) == des && t->getText("CC1") == cc1) return t->getMoney("SAL");
    ADD_FAILURE() << "no account " << des;
    return {};
}

struct WalkCase {
    const char* what;
    std::vector<Row> before;
    Row move;  // bank, date, amount
    std::vector<Row> after;
};

TEST(RunningBalance, WalkCases) {
    const std::vector<WalkCase> cases = {
        {"first movement of a bank", {}, {"01", "10/03/2026", "-250.00"}, {{"01", "10/03/2026", "-250.00"}}},
        {"after the last row",
         {{"01", "10/03/2026", "500.00"}},
         {"01", "12/03/2026", "30.00"},
         {{"01", "10/03/2026", "500.00"}, {"01", "12/03/2026", "530.00"}}},
        {"before the first row",
         {{"01", "10/03/2026", "500.00"}, {"01", "20/03/2026", "800.00"}},
         {"01", "01/03/2026", "-100.00"},
         {{"01", "10/03/2026", "400.00"}, {"01", "20/03/2026", "700.00"}, {"01", "01/03/2026", "-100.00"}}},
        {"between two rows (the example)",
         {{"01", "10/03/2026", "500.00"}, {"01", "20/03/2026", "800.00"}},
         {"01", "15/03/2026", "-100.00"},
         {{"01", "10/03/2026", "500.00"}, {"01", "20/03/2026", "700.00"}, {"01", "15/03/2026", "400.00"}}},
        {"on a day that has a row",
         {{"01", "10/03/2026", "500.00"}, {"01", "20/03/2026", "800.00"}},
         {"01", "10/03/2026", "25.50"},
         {{"01", "10/03/2026", "525.50"}, {"01", "20/03/2026", "825.50"}}},
        {"other banks untouched, before and after in key order",
         {{"02", "05/03/2026", "70.00"}, {"01", "10/03/2026", "500.00"}, {"03", "01/01/2026", "9.00"},
          {"03", "11/03/2026", "10.00"}},
         {"02", "01/03/2026", "1.00"},
         {{"02", "05/03/2026", "71.00"}, {"01", "10/03/2026", "500.00"}, {"03", "01/01/2026", "9.00"},
          {"03", "11/03/2026", "10.00"}, {"02", "01/03/2026", "1.00"}}},
        {"a year boundary is a date, not text",
         {{"01", "31/12/2025", "100.00"}, {"01", "02/01/2026", "200.00"}},
         {"01", "01/01/2026", "5.00"},
         {{"01", "31/12/2025", "100.00"}, {"01", "02/01/2026", "205.00"}, {"01", "01/01/2026", "105.00"}}},
        {"a movement of a bank whose only rows are later than another bank's",
         {{"01", "10/03/2026", "500.00"}},
         {"02", "20/03/2026", "-1.00"},
         {{"01", "10/03/2026", "500.00"}, {"02", "20/03/2026", "-1.00"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MoneyFolder f;
        f.seed(0);
        addRows(c.before);
        const ledger::PostResult r = ledger::DXO010S(c.move.bank, c.move.date, Money::parse(c.move.value));
        EXPECT_TRUE(r.ok()) << r.message();
        EXPECT_EQ(rowsOf(f.data), c.after);
        EXPECT_TRUE(f.indexesSound());
    }
}

TEST(RunningBalance, RefusedMovementsWriteNothing) {
    struct Case {
        const char* what;
        std::string bank, date;
        Money amount;
        PostStatus status;
    };
    const std::vector<Case> cases = {
        {"blank bank", "  ", "10/03/2026", Money::fromUnits(5), PostStatus::BlankBank},
        {"empty bank", "", "10/03/2026", Money::fromUnits(5), PostStatus::BlankBank},
        {"a day February lacks", "01", "30/02/2026", Money::fromUnits(5), PostStatus::BadDate},
        {"letters in the date", "01", "1a/03/2026", Money::fromUnits(5), PostStatus::BadDate},
        {"blank date", "01", "  /  /    ", Money::fromUnits(5), PostStatus::BadDate},
        {"a later row would pass 9999999.99", "01", "01/03/2026", Money::parse("9999000.00"), PostStatus::TooWide},
        {"the new row would pass -999999.99", "01", "25/03/2026", Money::parse("-1001000.50"), PostStatus::TooWide},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MoneyFolder f;
        f.seed(0);
        addRows({{"01", "10/03/2026", "500.00"}, {"01", "20/03/2026", "1000.00"}});
        const auto before = f.snapshot();
        const ledger::PostResult r = ledger::DXO010S(c.bank, c.date, c.amount);
        EXPECT_EQ(int(r.status), int(c.status)) << r.message();
        EXPECT_FALSE(r.message().empty());
        EXPECT_TRUE(f.snapshot() == before);
    }
}

// A posting and its reversal give every row and SAL back byte for byte; a
// day's row the posting appended stays with the balance of the day before.
TEST(Posting, ReversalRestoresRowsAndAccountsByteForByte) {
    MoneyFolder f;
    f.seed(0);
    addRows({{"01", "10/03/2026", "500.00"}, {"01", "20/03/2026", "800.00"}, {"02", "12/03/2026", "40.00"}});
    ledger::Posting p;
    p.banks = {{"01", "10/03/2026", Money::parse("-123.45")}, {"02", "12/03/2026", Money::parse("7.00")}};
    p.accounts = {{"ALUGUEL", "001", Money::parse("-123.45")}, {"VENDAS", "002", Money::parse("7.00")}};
    const auto before = f.snapshot();
    ASSERT_TRUE(ledger::post(p).ok());
    EXPECT_EQ(salOf(f.data, "ALUGUEL", "001"), Money::parse("-123.45"));
    EXPECT_EQ(rowsOf(f.data)[1], (Row{"01", "20/03/2026", "676.55"}));
    ASSERT_TRUE(ledger::post(ledger::reversed(p)).ok());
    const auto after = f.snapshot();
    for (const char* file : {"DXOSAL.DBF", "DXOSAL.NTX", "DXOCTA.DBF"})
        EXPECT_TRUE(after.at(file) == before.at(file)) << file;

    // A new day: its row stays, holding the balance carried from the day before.
    ledger::Posting q;
    q.banks = {{"01", "15/03/2026", Money::parse("-60.00")}};
    ASSERT_TRUE(ledger::post(q).ok());
    ASSERT_TRUE(ledger::post(ledger::reversed(q)).ok());
    EXPECT_EQ(rowsOf(f.data), (std::vector<Row>{{"01", "10/03/2026", "500.00"},
                                                {"01", "20/03/2026", "800.00"},
                                                {"02", "12/03/2026", "40.00"},
                                                {"01", "15/03/2026", "500.00"}}));
    EXPECT_TRUE(f.indexesSound());
}

// One posting with two movements of one bank (an alteration moving a paid
// entry to another day) and the same account twice: one row per day, one
// write per row, SAL by the net.
TEST(Posting, MovementsOfOneBankAndAccountCombine) {
    MoneyFolder f;
    f.seed(0);
    addRows({{"01", "10/03/2026", "500.00"}});
    ledger::EntryMoney before{"01", "10/03/2026", "ALUGUEL", "001", Money::parse("-100.00")};
    ledger::EntryMoney after{"01", "05/03/2026", "ALUGUEL", "001", Money::parse("-80.00")};
    ASSERT_TRUE(ledger::post(ledger::alterPosting(before, after)).ok());
    EXPECT_EQ(rowsOf(f.data), (std::vector<Row>{{"01", "10/03/2026", "520.00"}, {"01", "05/03/2026", "-80.00"}}));
    EXPECT_EQ(salOf(f.data, "ALUGUEL", "001"), Money::parse("20.00"));
    // Nothing changed: nothing moves, no row appears.
    const auto snap = f.snapshot();
    ASSERT_TRUE(ledger::post(ledger::alterPosting(after, after)).ok());
    EXPECT_TRUE(f.snapshot() == snap);
}

// An account that is not in the chart: its SAL cannot move, the bank does,
// and the result says so.
TEST(Posting, AccountMissingFromTheChartIsReported) {
    MoneyFolder f;
    f.seed(0);
    ledger::Posting p = ledger::settlePosting({"02", "10/03/2026", "SEM CONTA", "009", Money::parse("-5.00")});
    const ledger::PostResult r = ledger::post(p);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.accountsMissing, 1);
    EXPECT_EQ(rowsOf(f.data), (std::vector<Row>{{"02", "10/03/2026", "-5.00"}}));
}

// The entry's fields are written by the posting under the same locks and
// in its transaction; a write of the entry that fails leaves every file as
// it was, the balances too.
TEST(Posting, EntryWrittenWithTheMoneyOrNothing) {
    MoneyFolder f;
    f.seed(2);
    MoneyHarness h(f);
    auto recs = h.entries("DXO", "A");
    ASSERT_EQ(recs.size(), 1u);
    dbf::Table& e = *rt().areas.byAlias("DXO");
    e.goTo(recs[0]);
    ledger::Posting p = ledger::settlePosting(ledger::entryMoney(e, ledger::EntrySide::Payable));
    p.entryAlias = "DXO";
    p.entryRecno = recs[0];
    p.writeEntry = [](dbf::Table& t) {
        t.setText("SIT", "P");
        t.setNumber("VAL", "123456789.00");  // does not fit: the files refuse it
    };
    const auto before = f.snapshot();
    const ledger::PostResult r = ledger::post(p);
    EXPECT_EQ(int(r.status), int(PostStatus::WriteFailed));
    EXPECT_TRUE(checkBalances(f.data, fromEntries(f.data)).empty());
    e.goTo(recs[0]);
    EXPECT_EQ(e.getText("SIT"), "A");
    EXPECT_TRUE(f.snapshot() == before);  // the balance rows and every index too

    p.writeEntry = [](dbf::Table& t) { t.setText("SIT", "P"); };
    ASSERT_TRUE(ledger::post(p).ok());
    e.goTo(recs[0]);
    EXPECT_EQ(e.getText("SIT"), "P");
    EXPECT_EQ(checkBalances(f.data, fromEntries(f.data)), "");
    EXPECT_FALSE(e.isRecordLocked(recs[0]));
}

// A lock held by another process (the entry, its account, its bank's guard,
// a balance row): the posting is refused and no file changes, byte for byte.
TEST(Posting, LockHeldByAnotherProcessChangesNothing) {
    struct Case {
        const char* what;
        const char* file;
        const char* field;
        std::string value;
        const char* alias;
    };
    for (const Case& c : {Case{"entry", "COMDXO", "SIT", "A", "DXO"}, Case{"account", "DXOCTA", "DES", "ALUGUEL", "CONTA"},
                          Case{"bank guard", "DXOBAN", "COD", "01", "BANCOS"},
                          Case{"balance row", "DXOSAL", "BAN", "01", "SALDOS"}}) {
        SCOPED_TRACE(c.what);
        MoneyFolder f;
        f.seed(0);
        addRows({{"01", "01/03/2026", "10.00"}, {"01", "30/03/2026", "20.00"}});
        {
            dbf::Table& e = *rt().areas.byAlias("DXO");
            ASSERT_TRUE(e.appendBlank());
            e.setText("BAN", "01");
            e.setText("DAT", "10/03/2026");
            e.setText("CCC", "ALUGUEL");
            e.setText("CC1", "001");
            e.setNumber("VAL", "70.00");
            e.setText("SIT", "A");
            e.commit();
            e.unlock();
        }
        f.close();
        int ready[2], release[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(release), 0);
        pid_t pid = test::forkChild([&] {
            int rc = 1;
            auto t = dbf::Table::open(schema::fileIn(f.data, c.file, ".DBF"), dbf::OpenMode::Shared);
            for (t->goTop(); !t->eof(); t->skip())
                if (trim(t->getText(c.field)) == c.value && t->lockRecord()) {
                    rc = 0;
                    break;
                }
            char b = 'r';
            if (::write(ready[1], &b, 1) != 1) rc = 3;
            if (::read(release[0], &b, 1) != 1) rc = 4;
            return rc;
        }, "lock holder");
        char b = 0;
        ASSERT_EQ(::read(ready[0], &b, 1), 1);
        f.open();
        const auto before = f.snapshot();
        dbf::Table& e = *rt().areas.byAlias("DXO");
        e.goTo(1);
        ledger::Posting p = ledger::settlePosting(ledger::entryMoney(e, ledger::EntrySide::Payable));
        p.entryAlias = "DXO";
        p.entryRecno = 1;
        p.writeEntry = [](dbf::Table& t) { t.setText("SIT", "P"); };
        const ledger::PostResult r = ledger::post(p);
        EXPECT_EQ(int(r.status), int(PostStatus::LockRefused)) << r.message();
        EXPECT_EQ(r.detail, c.alias);
        EXPECT_TRUE(f.snapshot() == before);
        EXPECT_FALSE(rt().areas.byAlias("SALDOS")->isFileLocked());
        EXPECT_FALSE(e.isRecordLocked(1));
        ASSERT_EQ(::write(release[1], &b, 1), 1);
        EXPECT_EQ(test::waitChild(pid), 0);
        for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
        // Once released, the same posting goes through.
        EXPECT_TRUE(ledger::post(p).ok());
        Balances want = fromEntries(f.data);
        want.bankDays["01"]["20260301"] += Money::parse("10.00");  // the rows typed before
        want.bankDays["01"]["20260330"] += Money::parse("10.00");
        EXPECT_EQ(checkBalances(f.data, want), "");
    }
}

// Seeded random postings, reversals and refusals through the real tables,
// the balances checked after every step.
TEST(MoneyHarness, RandomSequencesInOneProcess) {
    for (unsigned seed : {1u, 2u, 3u}) {
        MoneyFolder f;
        f.seed(40);
        MoneyHarness h(f);
        h.addStandardActions();
        EXPECT_GT(h.run(seed, 150), 50);
        EXPECT_TRUE(f.indexesSound());
    }
}

// Four processes settle, unsettle and alter their own entries on the same
// banks and accounts at once: afterwards every row and SAL is exactly what
// the settled entries put in, and every index is sound.
TEST(MoneyHarness, FourProcessesPostingToTheSameBanks) {
    constexpr int kProcesses = 4;
    MoneyFolder f;
    f.seed(160, kProcesses);
    f.close();
    std::vector<pid_t> pids;
    for (int i = 0; i < kProcesses; ++i) {
        pids.push_back(test::forkChild([&, i] {
            int rc = 0;
            ledger::postingTiming().spinMilliseconds = 100;
            f.open();
            MoneyHarness h(f);
            h.owner = i;
            std::mt19937 rng(1000 + unsigned(i));
            int posted = 0;
            for (int k = 0; k < 80; ++k) {
                const ledger::PostResult r = randomEntryAction(h, rng);
                if (r.ok()) ++posted;
                else if (r.status != PostStatus::LockRefused) {
                    std::fprintf(stderr, "process %d: %s\n", i, r.message().c_str());
                    rc = 3;
                }
            }
            if (posted < 20) rc = 2;
            f.close();
            return rc;
        }, "process " + std::to_string(i)));
    }
    for (pid_t pid : pids) EXPECT_EQ(test::waitChild(pid), 0);
    EXPECT_EQ(checkBalances(f.data, fromEntries(f.data)), "");
    EXPECT_TRUE(f.indexesSound());
}

// Every money action in one process, everything checked after every step:
// the balances, the refusals byte for byte, and every open receivable's
// amount received as the rule gives it, whichever action (an untick, a
// reactivation, a settlement at another amount given back) opened it.
TEST(MoneyHarness, EveryActionInOneProcess) {
    for (unsigned seed : {4u, 8u}) {
        MoneyFolder f;
        f.seed(60);
        MoneyHarness h(f);
        h.addCheck(checkWithholding);
        h.addStandardActions();
        h.addTransferActions();
        h.addContinuousSettleActions();
        h.addEntryFormActions(ledger::EntrySide::Payable);
        h.addEntryFormActions(ledger::EntrySide::Receivable);
        h.addInvoiceSwitchAction();
        EXPECT_GT(h.run(seed, 150), 60);
        EXPECT_TRUE(f.indexesSound());
        if (HasFailure()) break;
    }
}

// Eight workstations at once on the same entries, banks and accounts, with
// every money action in the mix: settling in full and partly (with and
// without difference entries), unticking, altering, new entries and series,
// transfers between banks and accounts, continuous settlements, deletions,
// reactivations, movements without an entry, and the refusals. Each
// process locks and compares the entries as the screens do; refusals by
// another workstation are part of the game. Afterwards every bank row and
// every SAL is exactly what the settled entries and the moves without an
// entry put there, every open "Tomador" receivable keeps its withholding,
// and every index is sound.
TEST(MoneyHarness, EightProcessesWithEveryAction) {
    constexpr int kProcesses = 8;
    MoneyFolder f;
    f.seed(120);
    f.close();
    std::vector<pid_t> pids;
    for (int i = 0; i < kProcesses; ++i) {
        pids.push_back(test::forkChild([&, i] {
            rt().ui = nullptr;  // a question is answered "Não": the user gives up
            lockTiming().retryWait = std::chrono::milliseconds(5);
            ledger::postingTiming().spinMilliseconds = 100;
            f.open();
            MoneyHarness h(f);
            h.concurrent = true;
            h.addStandardActions();
            h.addTransferActions();
            h.addContinuousSettleActions();
            h.addEntryFormActions(ledger::EntrySide::Payable);
            h.addEntryFormActions(ledger::EntrySide::Receivable);
            // A machine under heavy load refuses more locks; a process that
            // got too few of its actions through goes on for further rounds
            // rather than failing, so the race is always really run.
            int posted = h.run(700 + unsigned(i), 120);
            for (unsigned round = 1; posted < 30 && round < 6 && h.errors.empty() && !::testing::Test::HasFailure();
                 ++round)
                posted = h.run(700 + unsigned(i) + 100 * round, 120);
            h.saveExtras(f.data + "EXTRA" + std::to_string(i) + ".TXT");
            for (const std::string& e : h.errors) std::fprintf(stderr, "process %d: %s\n", i, e.c_str());
            f.close();
            if (::testing::Test::HasFailure()) return 4;
            if (!h.errors.empty()) return 3;
            if (posted < 30) std::fprintf(stderr, "process %d: only %d actions went through\n", i, posted);
            return posted < 30 ? 2 : 0;
        }, "process " + std::to_string(i)));
    }
    for (pid_t pid : pids) EXPECT_EQ(test::waitChild(pid), 0);
    Balances want = fromEntries(f.data);
    for (int i = 0; i < kProcesses; ++i) addExtras(want, f.data + "EXTRA" + std::to_string(i) + ".TXT");
    EXPECT_EQ(checkBalances(f.data, want), "");
    EXPECT_EQ(checkWithholding(f.data), "");
    EXPECT_TRUE(f.indexesSound());
}

}  // namespace
}  // namespace rv::test
