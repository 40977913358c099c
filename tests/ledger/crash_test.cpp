// Money actions stopped at every file write they make: the process killed
// (SIGKILL) there, or the disk full from there on. After a kill the next
// process to open the folder finds the dead writer's journal and rolls it
// back: the folder is then the folder before the action or after it, byte
// for byte (the journals aside), its balances equal its entries and every
// index holds exactly its table's keys. A full disk is told, naming the
// file, changes nothing, and the program goes on: the same action, with
// room again, gives the folder after it. Also two workstations (a writer
// killed while applying, the other waiting on its locks) and the money
// harness in several processes killed at random.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "framework/runtime.h"
#include "ledger/core/posting.h"
#include "ledger/entry_form.h"
#include "ledger/settlement.h"
#include "ledger/transfers.h"
#include "platform/dbf/osfile.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "schema/registry.h"
#include "framework/tables.h"
#include "tests/ledger/ledger_fixture.h"
#include "tests/ledger/money_harness.h"
#include "tests/support/child.h"

namespace rv::test {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;
using dbf::os::WriteFault;

// The folder's files put back as `files`; every other file (a journal left
// behind too) removed. This process's own journals go first.
void putBack(MoneyFolder& f, const Files& files) {
    f.close();
    dbf::os::closeJournals();
    for (const auto& e : fs::directory_iterator(f.data))
        if (e.is_regular_file()) fs::remove(e.path());
    for (const auto& [name, bytes] : files) std::ofstream(f.data + name, std::ios::binary) << bytes;
}

// The first entry of `alias` with the status `sit`, current.
dbf::Table& firstWith(MoneyHarness& h, const std::string& alias, const std::string& sit) {
    const auto recs = h.entries(alias, sit);
    if (recs.empty()) throw std::runtime_error("no entry " + alias + " " + sit);
    dbf::Table& t = *rt().areas.byAlias(alias);
    t.goTo(recs.front());
    return t;
}

struct Outcome {
    bool ok = false;
    std::string message;
};
Outcome of(const SaveOutcome& o) { return {o.ok, o.message}; }

// Settles the first open payable in full (the dialog's "Baixar", "Ok").
Outcome settleFirst(MoneyHarness& h, bool partly = false) {
    dbf::Table& t = firstWith(h, "DXO", "A");
    EntryForm form = loadEntryForm(EntrySide::Payable, t, "B");
    form.MSIT = true;
    form.MDTP = t.getText("DAT");
    if (partly) form.MVAA = Money::fromCents(form.MVAA.cents() / 2);
    return of(saveChangedEntry(form, partly));
}

// The first open payable belongs to the purchase order 1234 of the shared
// product's order table, kept here in the data folder (so it is in the
// snapshots): settling the entry marks the order paid, in the same
// transaction as the money.
void withPurchaseOrder(MoneyHarness& h) {
    rt().DIR_UXE = h.folder.data;
    makePurchaseOrders(h.folder.data, {1233, 1234});
    dbf::Table& t = firstWith(h, "DXO", "A");
    ASSERT_TRUE(t.lockRecord(t.recNo()));
    t.setText("NOC", "00001234");
    t.commit();
    t.unlock();
}
// Opened in a work area after the money tables' (which stay open).
void openOrders() {
    std::vector<std::string> set(6);
    set[5] = schema::descriptor(*schema::findTable("KVRORD"));
    ASSERT_TRUE(QVABRIR(set, 6));
}
// A settlement that must have marked the order paid (and said nothing more).
Outcome markedPaid(MoneyHarness& h, Outcome o) {
    if (o.ok && (!o.message.empty() || paidOrders(h.folder.data) != std::vector<std::int64_t>{0, 1}))
        return {false, "the order was not marked paid: " + o.message};
    return o;
}

// Settles the first open payable in the continuous settlement.
Outcome settleContinuously(MoneyHarness& h) {
    ContinuousSettle s = loadContinuousSettle(EntrySide::Payable, firstWith(h, "DXO", "A"));
    s.paymentDate = "20/03/2026";
    s.bank = "03";
    s.bankName = "BANCO";
    s.document = "PG1";
    const ContinuousOutcome o = settleContinuous(s);
    return Outcome{o.ok, o.message};
}

struct Action {
    const char* name;
    // Brings the folder to where the action starts (no fault).
    std::function<void(MoneyHarness&)> prepare;
    std::function<Outcome(MoneyHarness&)> act;
    // The action moves no money: the balances stay those of the entries
    // before it (a settled entry reopened keeps its money in the banks).
    bool keepsBalances = false;
};

const std::vector<Action>& actions() {
    static const std::vector<Action> all = {
        {"settle", {}, [](MoneyHarness& h) { return settleFirst(h); }},
        {"partial settlement with its difference entry", {}, [](MoneyHarness& h) { return settleFirst(h, true); }},
        {"untick", [](MoneyHarness& h) { ASSERT_TRUE(settleFirst(h).ok); },
         [](MoneyHarness& h) {
             EntryForm form = loadEntryForm(EntrySide::Payable, firstWith(h, "DXO", "P"), "A");
             form.MSIT = false;
             return of(saveChangedEntry(form, false));
         }},
        {"alter a received receivable", [](MoneyHarness& h) {
             dbf::Table& t = firstWith(h, "REC", "A");
             EntryForm form = loadEntryForm(EntrySide::Receivable, t, "B");
             form.MSIT = true;
             form.MDTP = t.getText("DAT");
             ASSERT_TRUE(saveChangedEntry(form, false).ok);
         },
         [](MoneyHarness& h) {
             EntryForm form = loadEntryForm(EntrySide::Receivable, firstWith(h, "REC", "R"), "A");
             form.MVAL = Money::parse("321.45");
             form.MVAA = form.MVAL - form.MISS;
             form.MBAN = form.MBAN == "03" ? "01" : "03";
             form.MDAT = addDays(form.MDAT, 3);
             return of(saveChangedEntry(form, false));
         }},
        {"new series, the first settled", {},
         [](MoneyHarness&) {
             EntryForm n = newEntryForm(EntrySide::Payable, padr("GERAL", 20) + "0");
             n.MDES = padr("NOVO", 40);
             n.MDAT = "10/03/2026";
             n.MVAL = n.MVAA = Money::parse("150.10");
             n.MCCC = padr("ENERGIA", 50);
             n.MCC1 = "001";
             n.MBAN = "02";
             n.XBAN = "BANCO";
             n.MSIT = true;
             n.MQTD = 3;
             return of(saveNewEntries(n));
         }},
        {"transfer between banks", {},
         [](MoneyHarness&) {
             TransferForm t = newTransfer(false, "0", "MATRIZ");
             t.MDAT = "05/03/2026";
             t.MVAL = Money::parse("250.00");
             t.origin = {"BANCO", "01"};
             t.destination = {"BANCO", "02"};
             const TransferOutcome o = writeTransfer(t);
             return Outcome{o.ok, o.message};
         }},
        {"continuous settlement", {}, [](MoneyHarness& h) { return settleContinuously(h); }},
        {"settle marking its purchase order paid", withPurchaseOrder,
         [](MoneyHarness& h) {
             openOrders();
             return markedPaid(h, settleFirst(h));
         }},
        {"continuous settlement marking its purchase order paid", withPurchaseOrder,
         [](MoneyHarness& h) {
             openOrders();
             return markedPaid(h, settleContinuously(h));
         }},
        {"delete", {},
         [](MoneyHarness& h) { return of(deleteEntry(EntrySide::Payable, firstWith(h, "DXO", "A").recNo())); }},
        {"reactivate", [](MoneyHarness& h) { ASSERT_TRUE(settleFirst(h).ok); },
         [](MoneyHarness& h) { return of(reactivateEntry(EntrySide::Payable, firstWith(h, "DXO", "P").recNo())); },
         true},
        {"balance row typed by hand", [](MoneyHarness& h) { ASSERT_TRUE(settleFirst(h).ok); },
         [](MoneyHarness&) {
             dbf::Table& s = *rt().areas.byAlias("SALDOS");
             s.setOrder(0);
             s.goTop();
             const ledger::PostResult r = ledger::alterBalanceRow(s.recNo(), s.getText("DAT"), Money::parse("999.99"));
             return Outcome{r.ok(), r.message()};
         }},
    };
    return all;
}

class Crash : public ::testing::TestWithParam<std::size_t> {
protected:
    const Action& action() const { return actions()[GetParam()]; }

    void SetUp() override {
        f_ = std::make_unique<MoneyFolder>("crash");
        // The same codes and header dates in every run of the action.
        rt().clock.fix(DateTime{Ymd{2026, 3, 20}, 10, 30, 15});
        f_->seed(8);
        {
            MoneyHarness h(*f_);
            if (action().prepare) action().prepare(h);
        }
        f_->close();
        before_ = f_->snapshot();
        // A balance row typed by hand is meant to disagree with the entries.
        handTyped_ = std::string(action().name).find("by hand") != std::string::npos;
        // The folder after the action, done without a fault.
        f_->open();
        {
            MoneyHarness h(*f_);
            const Outcome o = action().act(h);
            ASSERT_TRUE(o.ok) << o.message;
        }
        f_->close();
        after_ = f_->snapshot();
        ASSERT_FALSE(after_ == before_);
        putBack(*f_, before_);
        f_->open();
        want_ = fromEntries(f_->data);
        f_->close();
    }
    void TearDown() override {
        dbf::os::faultAfterWrites(-1, WriteFault::Fail);
        f_.reset();
        rt().clock.release();
    }

    // Opened again by a new process: before or after, balances and indexes sound.
    void expectWhole(const std::string& at) {
        f_->open();  // opening rolls back what a dead writer left
        f_->close();
        const Files now = f_->snapshot();
        const bool asBefore = now == before_, asAfter = now == after_;
        EXPECT_TRUE(asBefore || asAfter) << at << ": neither before nor after; " << differs(now);
        if (!handTyped_ || asBefore)
            EXPECT_EQ(checkBalances(f_->data, asAfter && !action().keepsBalances ? fromEntries(f_->data) : want_), "")
                << at;
        EXPECT_TRUE(f_->indexesSound()) << at;
    }

    std::string differs(const Files& now) const {
        std::string out;
        for (const auto& [name, bytes] : now) {
            auto b = before_.find(name), a = after_.find(name);
            if ((b == before_.end() || b->second != bytes) && (a == after_.end() || a->second != bytes))
                out += name + " ";
        }
        return out;
    }

    std::unique_ptr<MoneyFolder> f_;
    Files before_, after_;
    Balances want_;
    bool handTyped_ = false;
};

// Killed at its k-th write, for every k until the action runs to its end.
TEST_P(Crash, KilledAtEveryWriteLeavesTheFolderBeforeOrAfter) {
    int k = 0;
    for (;; ++k) {
        ASSERT_LT(k, 400) << "the action never ends";
        putBack(*f_, before_);
        const pid_t pid = forkChild([&] {
            f_->open();
            MoneyHarness h(*f_);
            dbf::os::faultAfterWrites(k, WriteFault::Kill);
            const Outcome o = action().act(h);
            dbf::os::faultAfterWrites(-1, WriteFault::Fail);
            return o.ok ? 0 : 3;
        }, "killed writer");
        const int rc = waitChild(pid);
        ASSERT_TRUE(rc == 0 || rc == 100 + SIGKILL) << "write " << k << ": exit " << rc;
        expectWhole(std::string(action().name) + ", killed at write " + std::to_string(k));
        if (HasFailure()) return;
        if (rc == 0) break;
    }
    EXPECT_TRUE(f_->snapshot() == after_);
    EXPECT_GT(k, 2);
}

// The disk full from its k-th write on: told, nothing changed, and the same
// action with room again gives the folder after it.
TEST_P(Crash, DiskFullAtEveryWriteIsToldAndChangesNothing) {
    int refused = 0;
    for (int k = 0;; ++k) {
        ASSERT_LT(k, 400) << "the action never ends";
        putBack(*f_, before_);
        f_->open();
        MoneyHarness h(*f_);
        dbf::os::faultAfterWrites(k, WriteFault::DiskFull);
        const Outcome o = action().act(h);
        dbf::os::faultAfterWrites(-1, WriteFault::Fail);
        const std::string at = std::string(action().name) + ", disk full at write " + std::to_string(k);
        if (o.ok) {
            f_->close();
            EXPECT_TRUE(f_->snapshot() == after_) << at << ": " << differs(f_->snapshot());
            break;
        }
        ++refused;
        // The file named is one of the folder's tables, never a work file
        // the user does not know (the journal's write often fails first).
        const std::string head = "Erro de gravação em "_cp, tail = ": disco cheio. Nada foi lançado."_cp;
        const auto end = o.message.find(tail);
        ASSERT_TRUE(o.message.rfind(head, 0) == 0 && end != std::string::npos) << at << ": " << o.message;
        const std::string named = o.message.substr(head.size(), end - head.size());
        EXPECT_TRUE(before_.count(named)) << at << ": names " << named;
        EXPECT_TRUE(f_->snapshot() == before_) << at << ": " << differs(f_->snapshot());
        // The program goes on, in the same process and work areas.
        const Outcome again = action().act(h);
        EXPECT_TRUE(again.ok) << at << ", again: " << again.message;
        f_->close();
        EXPECT_TRUE(f_->snapshot() == after_) << at << ", again: " << differs(f_->snapshot());
        if (HasFailure()) return;
    }
    EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(MoneyActions, Crash, ::testing::Range<std::size_t>(0, actions().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& i) {
                             std::string n;
                             bool up = true;
                             for (char c : std::string(actions()[i.param].name)) {
                                 if (c == ' ' || c == ',') {
                                     up = true;
                                     continue;
                                 }
                                 n += up ? char(std::toupper(static_cast<unsigned char>(c))) : c;
                                 up = false;
                             }
                             return n;
                         });

}  // namespace
}  // namespace rv::test

namespace rv::test {
namespace {

// Whether a journal of a writer is in the folder.
bool hasJournal(const std::string& data) {
    for (const auto& e : fs::directory_iterator(data))
        if (e.path().filename().string().rfind("RVJ_", 0) == 0) return true;
    return false;
}

// A child that settles the first open payable and is killed at the
// `kill`-th write after it holds every lock (the journal is written and
// flushed by then: the writes being applied), first waiting `holdMs` with
// the locks held and telling `ready`.
pid_t settleAndDie(MoneyFolder& f, int kill, int holdMs, int ready) {
    return forkChild([&f, kill, holdMs, ready] {
        f.open();
        MoneyHarness h(f);
        ledger::pauseHook() = [=](const std::string& at) {
            if (at != "posting locked") return;
            if (ready >= 0 && ::write(ready, "r", 1) != 1) _exit(9);
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            dbf::os::faultAfterWrites(kill, WriteFault::Kill);
        };
        (void)settleFirst(h);
        return 0;
    }, "writer");
}

}  // namespace

// Two workstations: the writer dies while applying a settlement, its locks
// held; the other, waiting on those locks to post on the same bank, rolls
// the dead writer's journal back before it reads, and posts on exact
// balances: the settlement is gone whole, its own movement is there.
TEST(CrashTwoWorkstations, TheWaiterRollsTheDeadWritersJournalBackThenPostsExactly) {
    constexpr int kMidApply = 4;  // journal written (0) and flushed (1), two writes applied
    MoneyFolder f("hot");
    f.seed(8);
    std::string bank, date;
    {
        MoneyHarness h(f);
        dbf::Table& e = firstWith(h, "DXO", "A");
        bank = e.getText("BAN");
        date = e.getText("DAT");
    }
    f.close();
    const Files before = f.snapshot();
    // Alone, the writer leaves its journal and half its writes behind.
    ASSERT_EQ(waitChild(settleAndDie(f, kMidApply, 0, -1)), 100 + SIGKILL);
    ASSERT_TRUE(hasJournal(f.data));
    ASSERT_FALSE(f.snapshot() == before);
    putBack(f, before);

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t writer = settleAndDie(f, kMidApply, 300, ready[1]);
    char b = 0;
    ASSERT_EQ(::read(ready[0], &b, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    // The writer holds the bank's guard: this posting waits for it.
    f.open();
    ledger::postingTiming().spinMilliseconds = 10000;
    const auto t0 = std::chrono::steady_clock::now();
    const ledger::PostResult r = ledger::DXO010S(bank, date, Money::parse("10.00"));
    const auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_TRUE(r.ok()) << r.message();
    EXPECT_GE(waited, std::chrono::milliseconds(150));
    EXPECT_EQ(waitChild(writer), 100 + SIGKILL);
    f.close();
    dbf::os::closeJournals();  // this process's own, void
    EXPECT_FALSE(hasJournal(f.data));
    Balances want = fromEntries(f.data);
    want.bankDays[bank][dateToKey(date)] += Money::parse("10.00");
    EXPECT_EQ(checkBalances(f.data, want), "");
    EXPECT_TRUE(f.indexesSound());
    f.open();
    MoneyHarness h(f);
    EXPECT_EQ(h.entries("DXO", "P").size(), 0u);  // the settlement did not happen
}

// A folder's change time tells changes a clock tick apart only. A writer
// that makes its journal within the tick of the change this workstation
// last saw (here: the folder's change time put back as it was seen) and then
// dies half way through applying a settlement is still found by this
// workstation's next look: its posting rolls the settlement back first.
TEST(CrashTwoWorkstations, AJournalMadeWithinTheTickOfTheLastLookIsStillFound) {
    for (int kill : {2, 3, 4, 5, 6}) {
        SCOPED_TRACE(kill);
        MoneyFolder f("tick");
        f.seed(8);
        std::string bank, date;
        {
            MoneyHarness h(f);
            dbf::Table& e = firstWith(h, "DXO", "A");
            bank = e.getText("BAN");
            date = e.getText("DAT");
        }
        // The folder changes (a file comes and goes) and this workstation
        // looks at it right after, its tables open. Within the tick of that
        // change (the test's clock tick lasts as long as it needs) the
        // writer makes its journal.
        const auto settle = dbf::os::journalLookSettle();
        dbf::os::journalLookSettle() = std::chrono::seconds(600);
        std::ofstream(f.data + "CHANGE.TMP") << "x";
        std::filesystem::remove(f.data + "CHANGE.TMP");
        dbf::os::checkJournals(f.data);
        struct stat seen{};
        ASSERT_EQ(::stat(f.data.c_str(), &seen), 0);
        ASSERT_EQ(waitChild(settleAndDie(f, kill, 0, -1)), 100 + SIGKILL);
        ASSERT_TRUE(hasJournal(f.data));
        const struct timespec times[2] = {seen.st_atim, seen.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, f.data.c_str(), times, 0), 0);
        const ledger::PostResult r = ledger::DXO010S(bank, date, Money::parse("10.00"));
        dbf::os::journalLookSettle() = settle;
        EXPECT_TRUE(r.ok()) << r.message();
        f.close();
        dbf::os::closeJournals();  // this process's own, void
        EXPECT_FALSE(hasJournal(f.data));
        Balances want = fromEntries(f.data);
        want.bankDays[bank][dateToKey(date)] += Money::parse("10.00");
        EXPECT_EQ(checkBalances(f.data, want), "");
        EXPECT_TRUE(f.indexesSound());
        if (HasFailure()) break;
    }
}

// The money harness in three processes at once, all killed at random
// moments, round after round: whoever opens the folder next rolls back what
// the dead left, and the balances equal the settled entries (transfers
// included), every index holding its table's keys.
TEST(CrashHarness, ProcessesKilledAtRandomLeaveTheMoneySound) {
    constexpr int kProcesses = 3;
    MoneyFolder f("killed");
    f.seed(120, kProcesses);
    f.close();
    dbf::os::closeJournals();  // the seeding's own: only the children's are looked for
    const Files initial = f.snapshot();
    std::mt19937 rng(7);
    for (int round = 0; round < 10; ++round) {
        std::vector<pid_t> pids;
        for (int i = 0; i < kProcesses; ++i)
            pids.push_back(forkChild([&f, i, round] {
                ledger::postingTiming().spinMilliseconds = 100;
                f.open();
                MoneyHarness h(f);
                h.owner = i;
                std::mt19937 r(unsigned(round * 10 + i));
                for (;;) {
                    if (r() % 5 == 0) {
                        TransferForm t = newTransfer(false, std::to_string(i), "MATRIZ");
                        t.MDAT = formatDate(addDays(Ymd{2026, 3, 1}, long(r() % 60)));
                        t.MVAL = Money::fromCents(100 + long(r() % 50000));
                        t.origin = {"BANCO", strzero(int(1 + r() % 3), 2)};
                        t.destination = {"BANCO", t.origin.code == "01" ? "02" : "01"};
                        (void)writeTransfer(t);
                    } else {
                        (void)randomEntryAction(h, r);
                    }
                }
                return 0;
            }, "harness process"));
        std::this_thread::sleep_for(std::chrono::milliseconds(200 + rng() % 600));
        for (pid_t pid : pids) {
            ::kill(pid, SIGKILL);
            std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 40));
        }
        for (pid_t pid : pids) EXPECT_EQ(waitChild(pid), 100 + SIGKILL) << "round " << round;
        f.open();  // the next one in
        f.close();
        EXPECT_FALSE(hasJournal(f.data)) << "round " << round;
        EXPECT_EQ(checkBalances(f.data, fromEntries(f.data)), "") << "round " << round;
        EXPECT_TRUE(f.indexesSound()) << "round " << round;
        if (HasFailure()) return;
    }
    EXPECT_FALSE(f.snapshot() == initial);
}

}  // namespace rv::test
