// The monthly closing among the money actions: the balances stay exact
// over the postings that follow it, in one process and in several.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/locks.h"
#include "framework/runtime.h"
#include "ledger/core/posting.h"
#include "platform/dbf/osfile.h"
#include "tests/ledger/money_harness.h"
#include "tests/support/child.h"

namespace rv::test {
namespace {

// Every money action and now and then a closing (or a closing refused by a
// table held elsewhere), everything checked after every step.
TEST(ClosingHarness, AmongEveryActionInOneProcess) {
    for (unsigned seed : {5u, 13u}) {
        MoneyFolder f;
        f.seed(60);
        MoneyHarness h(f);
        h.addCheck(checkWithholding);
        h.addStandardActions();
        h.addTransferActions();
        h.addEntryFormActions(ledger::EntrySide::Payable);
        h.addEntryFormActions(ledger::EntrySide::Receivable);
        h.addInvoiceSwitchAction();
        h.addPlanAction(ledger::EntrySide::Receivable);
        for (int k = 0; k < 3; ++k) h.addClosingAction();  // about one step in eight
        EXPECT_GT(h.run(seed, 120), 50);
        EXPECT_GE(h.closings, 2);
        EXPECT_GT(h.purgedKept, 5);
        EXPECT_TRUE(f.indexesSound());
        if (HasFailure()) break;
    }
}

bool exists(const std::string& path) { return std::filesystem::exists(path); }

// Four workstations post at once; each tries the closing now and then (the
// others hold the tables: refused, nothing changed, unless they happen to be
// out). Between rounds every workstation leaves the system and the first
// one closes the month for real, the others coming back to the closed
// tables. Afterwards every bank row and SAL is exactly what the settled
// entries left and every process's moves without an entry (the purged
// entries' money among them) put there.
TEST(ClosingHarness, AmongThePostingsOfFourProcesses) {
    constexpr int kProcesses = 4;
    constexpr int kRounds = 3;
    MoneyFolder f;
    f.seed(120);
    f.close();
    std::vector<pid_t> pids;
    for (int i = 0; i < kProcesses; ++i) {
        pids.push_back(test::forkChild([&, i] {
            rt().ui = nullptr;  // a question is answered "Não"
            lockTiming().retryWait = std::chrono::milliseconds(5);
            ledger::postingTiming().spinMilliseconds = 100;
            f.open();
            MoneyHarness h(f);
            h.concurrent = true;
            h.addStandardActions();
            h.addEntryFormActions(ledger::EntrySide::Payable);
            h.addEntryFormActions(ledger::EntrySide::Receivable);
            h.addClosingAction();
            for (int round = 0; round < kRounds; ++round) {
                h.run(300 + unsigned(10 * round + i), 40);
                // Everybody out; the first workstation closes the month.
                const std::string tag = std::to_string(round);
                f.close();
                std::fclose(std::fopen((f.data + "OUT" + tag + "_" + std::to_string(i)).c_str(), "w"));
                const std::string closedMark = f.data + "CLOSED" + tag;
                if (i == 0) {
                    for (int k = 0; k < kProcesses; ++k)
                        while (!exists(f.data + "OUT" + tag + "_" + std::to_string(k))) dbf::os::pause(5);
                    h.lastAction = "closing of round " + tag;
                    const bool done = h.closing(std::vector<std::string>{"01/03/2026", "15/03/2026", "01/04/2026"}[round], round == 1);
                    if (!done) h.errors.push_back("the closing of round " + tag + " was refused");
                    std::fclose(std::fopen(closedMark.c_str(), "w"));
                } else {
                    while (!exists(closedMark)) dbf::os::pause(5);
                    if (!f.openWhenFree()) h.errors.push_back("the tables stayed in use after round " + tag);
                }
            }
            if (i == 0 && h.purgedKept == 0) h.errors.push_back("no closing purged an entry");
            h.saveExtras(f.data + "EXTRA" + std::to_string(i) + ".TXT");
            for (const std::string& e : h.errors) std::fprintf(stderr, "process %d: %s\n", i, e.c_str());
            f.close();
            if (::testing::Test::HasFailure()) return 4;
            if (!h.errors.empty()) return 3;
            return h.posted < 20 ? 2 : 0;
        }, "process " + std::to_string(i)));
    }
    for (pid_t pid : pids) EXPECT_EQ(test::waitChild(pid), 0);
    Balances want = fromEntries(f.data);
    for (int i = 0; i < kProcesses; ++i) addExtras(want, f.data + "EXTRA" + std::to_string(i) + ".TXT");
    EXPECT_EQ(checkBalances(f.data, want), "");
    EXPECT_TRUE(f.indexesSound());
}

}  // namespace
}  // namespace rv::test
