// The revision of a bank's stored balances from its entries: the plan on
// the posting basis, its question, the write through the posting core all
// or nothing (rows changed since the plan, the bank's guard held by another
// process, a disk full at any write), and the revision among the money
// harness's random actions.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "framework/locks.h"
#include "framework/runtime.h"
#include "ledger/balance_revision.h"
#include "ledger/core/posting.h"
#include "platform/dbf/osfile.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "schema/build.h"
#include "tests/ledger/money_harness.h"
#include "tests/support/child.h"
#include "tests/support/records.h"
#include "tests/support/tempdir.h"

namespace rv::test {
namespace {

using ledger::BankRowRevision;
using ledger::PostStatus;

// The files of a snapshot but the engine's journals.
std::map<std::string, std::string> tablesOf(std::map<std::string, std::string> files) {
    std::erase_if(files, [](const auto& kv) { return kv.first.rfind("RVJ_", 0) == 0; });
    return files;
}

// Bank 01 with a drifted row, two days whose movements have no row (one of
// them a deleted payable's, the other a payable paid by card: both in the
// balances), a row without a movement, a later row; an open receivable, an
// entry of bank 02 and entries outside the period, which the revision of
// March leaves out.
struct RevisionFolder : MoneyFolder {
    RevisionFolder() {
        seed(0);
        close();
        for (const auto& [date, value] : std::vector<std::pair<const char*, const char*>>{
                 {"20/02/2026", "1000.00"}, {"05/03/2026", "1100.00"}, {"10/03/2026", "999.00"},
                 {"20/03/2026", "1070.00"}, {"15/04/2026", "1200.00"}})
            addRecord(data, "DXOSAL", {{"BAN", "01"}, {"DAT", date}, {"VAL", value}});
        addRecord(data, "DXOSAL", {{"BAN", "02"}, {"DAT", "05/03/2026"}, {"VAL", "500.00"}});
        entry("COMREC", "05/03/2026", "100.00", "R");
        entry("COMDXO", "10/03/2026", "30.00", "P");
        entry("COMDXO", "12/03/2026", "50.00", "P", {}, true);
        entry("COMDXO", "14/03/2026", "7.00", "P", {{"CRT", "01"}});
        entry("COMREC", "18/03/2026", "999.00", "A");
        entry("COMREC", "06/03/2026", "40.00", "R", {{"BAN", "02"}});
        entry("COMDXO", "15/04/2026", "1.00", "P");
        entry("COMREC", "28/02/2026", "5.00", "R");
        open();
    }
    void entry(const char* file, const char* date, const char* value, const char* sit, Fields more = {},
               bool deleted = false) {
        Fields f = {{"COD", "E1"}, {"DES", "LANCAMENTO"}, {"DAT", date}, {"DTP", date}, {"VAL", value},
                    {"SIT", sit}, {"BAN", "01"}, {"LOC", "0"}};
        for (auto& [k, v] : more) f[k] = v;
        addRecord(data, file, f, deleted);
    }
    BankRowRevision plan(const std::string& bank = "01") {
        auto& a = rt().areas;
        return ledger::planBankRevision(*a.byAlias("REC"), *a.byAlias("DXO"), *a.byAlias("SALDOS"), bank,
                                        "01/03/2026", "31/03/2026");
    }
    // DXOSAL as python3-dbfread reads it: BAN DAT VAL, a row a line.
    std::string peerRows() const {
        std::string out;
        const std::string script =
            "import sys, dbfread\n"
            "for r in dbfread.DBF(sys.argv[1], encoding='cp1252'):\n"
            "    print(r['BAN'], r['DAT'], '%.2f' % r['VAL'])\n";
        EXPECT_EQ(runProgram({"/usr/bin/python3", "-c", script, data + "DXOSAL.DBF"}, &out), 0) << out;
        return out;
    }
};

std::vector<std::string> rowsOf(const BankRowRevision& p) {
    std::vector<std::string> out;
    for (const auto& r : p.rows)
        out.push_back(keyToDate(r.day) + (r.recno ? " " : " new ") + r.before.toString() + " -> " + r.after.toString());
    return out;
}

TEST(BalanceRevision, RecomputesThePeriodOnThePostingBasisAndShiftsTheLaterRows) {
    RevisionFolder f;
    const BankRowRevision plan = f.plan();
    EXPECT_EQ(plan.carried.toString(), "1000.00");
    EXPECT_EQ(rowsOf(plan), (std::vector<std::string>{
                                "05/03/2026 1100.00 -> 1100.00", "10/03/2026 999.00 -> 1070.00",
                                "12/03/2026 new 999.00 -> 1020.00", "14/03/2026 new 999.00 -> 1013.00",
                                "20/03/2026 1070.00 -> 1013.00", "15/04/2026 1200.00 -> 1143.00"}));
    const ledger::RevisionSummary s = ledger::summarize(plan, "31/03/2026");
    EXPECT_EQ(s.changed, 3);
    EXPECT_EQ(s.appended, 2);
    EXPECT_EQ(s.later, 1);
    EXPECT_EQ(s.shift.toString(), "-57.00");
    EXPECT_EQ(s.largest.toString(), "71.00");
    EXPECT_EQ(ledger::revisionQuestion(plan, "BANCO UM           ", "01/03/2026", "31/03/2026"),
              "Revisar os saldos do banco 01 - BANCO UM de 01/03/2026 até 31/03/2026?\r"
              "Saldos a alterar: 2; a incluir: 2; posteriores ao período: 1 (-57,00 cada).\r"
              "Maior diferença: 71,00.\r"
              "10/03/2026: 999,00 -> 1.070,00\r12/03/2026: (novo) -> 1.020,00\r14/03/2026: (novo) -> 1.013,00\r"
              "20/03/2026: 1.070,00 -> 1.013,00\r"
              "Atenção: saldos digitados à mão e lançamentos retirados pelo fechamento mensal\r"
              "dentro do período não são explicados pelos lançamentos e serão substituídos."_cp);

    ASSERT_TRUE(ledger::reviseBankRows(plan).ok());
    EXPECT_EQ(f.peerRows(),
              "01 20/02/2026 1000.00\n01 05/03/2026 1100.00\n01 10/03/2026 1070.00\n01 20/03/2026 1013.00\n"
              "01 15/04/2026 1143.00\n02 05/03/2026 500.00\n01 12/03/2026 1020.00\n01 14/03/2026 1013.00\n");
    EXPECT_TRUE(f.indexesSound());
    // Once revised nothing differs; another bank's rows were never touched,
    // and its row typed by hand is not explained by its entries.
    EXPECT_EQ(ledger::summarize(f.plan(), "31/03/2026").changed + ledger::summarize(f.plan(), "31/03/2026").appended, 0);
    const BankRowRevision other = f.plan("02");
    EXPECT_EQ(rowsOf(other), (std::vector<std::string>{"05/03/2026 500.00 -> 0.00", "06/03/2026 new 500.00 -> 40.00"}));
}

TEST(BalanceRevision, RowsChangedSinceThePlanWriteNothing) {
    RevisionFolder f;
    const BankRowRevision plan = f.plan();
    // Another workstation posts to the bank in between.
    ASSERT_TRUE(ledger::DXO010S("01", "25/03/2026", Money::parse("10.00")).ok());
    const auto before = tablesOf(f.snapshot());
    const ledger::PostResult r = ledger::reviseBankRows(plan);
    EXPECT_EQ(int(r.status), int(PostStatus::Changed));
    EXPECT_EQ(r.message(), "Os saldos do banco foram alterados por outro usuário depois do cálculo.\rNada foi gravado."_cp);
    EXPECT_TRUE(tablesOf(f.snapshot()) == before);
    // So do a row removed and the balance before the period changed.
    BankRowRevision gone = f.plan();
    ASSERT_TRUE(ledger::deleteBalanceRow(gone.rows.front().recno).ok());
    EXPECT_EQ(int(ledger::reviseBankRows(gone).status), int(PostStatus::Changed));
    BankRowRevision carried = f.plan();
    ASSERT_TRUE(ledger::DXO010S("01", "01/02/2026", Money::parse("1.00")).ok());
    EXPECT_EQ(int(ledger::reviseBankRows(carried).status), int(PostStatus::Changed));
}

TEST(BalanceRevision, AnotherProcessHoldingTheBanksGuardChangesNothing) {
    lockTiming().retryWait = std::chrono::milliseconds(1);
    RevisionFolder f;
    const BankRowRevision plan = f.plan();
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const std::string data = f.data;
    pid_t pid = forkChild([&] {
        auto t = dbf::Table::open(schema::fileIn(data, "DXOBAN", ".DBF"), dbf::OpenMode::Shared);
        int rc = 1;
        for (t->goTop(); !t->eof(); t->skip())
            if (t->getText("COD") == "01" && t->lockRecord()) rc = 0;
        char b = 'r';
        if (::write(ready[1], &b, 1) != 1 || ::read(release[0], &b, 1) != 1) rc = 3;
        return rc;
    }, "bank guard holder");
    char b = 0;
    ASSERT_EQ(::read(ready[0], &b, 1), 1);
    const auto before = tablesOf(f.snapshot());
    const ledger::PostResult r = ledger::reviseBankRows(plan);
    EXPECT_EQ(int(r.status), int(PostStatus::LockRefused)) << r.message();
    EXPECT_EQ(r.detail, "BANCOS");
    EXPECT_TRUE(tablesOf(f.snapshot()) == before);
    ASSERT_EQ(::write(release[1], &b, 1), 1);
    EXPECT_EQ(waitChild(pid), 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
    EXPECT_TRUE(ledger::reviseBankRows(plan).ok());
    lockTiming() = LockTiming{};
}

TEST(BalanceRevision, ADiskFullAtAnyWriteChangesNothing) {
    RevisionFolder f;
    const BankRowRevision plan = f.plan();
    const auto before = tablesOf(f.snapshot());
    bool done = false;
    int refused = 0;
    for (int k = 0; k < 200 && !done; ++k) {
        dbf::os::faultAfterWrites(k, dbf::os::WriteFault::DiskFull);
        const ledger::PostResult r = ledger::reviseBankRows(plan);
        dbf::os::faultAfterWrites(-1, dbf::os::WriteFault::Fail);
        if (r.ok()) {
            done = true;
            break;
        }
        ++refused;
        EXPECT_EQ(int(r.status), int(PostStatus::WriteFailed)) << k << ": " << r.message();
        EXPECT_TRUE(tablesOf(f.snapshot()) == before) << "refused at write " << k;
    }
    EXPECT_TRUE(done);
    EXPECT_GT(refused, 0);
    EXPECT_EQ(ledger::summarize(f.plan(), "31/03/2026").changed, 0);
    EXPECT_TRUE(f.indexesSound());
}

// The revision among settlements, alterations, movements without an entry,
// deletions and reactivations through the payables form: after every step
// the rows are the model's.
TEST(MoneyHarness, RevisionAmongTheOtherActions) {
    lockTiming().retryWait = std::chrono::milliseconds(1);
    for (unsigned seed : {21u, 22u}) {
        MoneyFolder f;
        f.seed(40);
        MoneyHarness h(f);
        h.addStandardActions();
        h.addEntryFormActions(ledger::EntrySide::Payable);
        h.addRevisionAction();
        EXPECT_GT(h.run(seed, 150), 30);
        EXPECT_TRUE(f.indexesSound());
    }
    lockTiming() = LockTiming{};
}

}  // namespace
}  // namespace rv::test
