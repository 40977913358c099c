// A running workstation meets the swap of table files that another one left
// half done (killed mid-way): opening a table the swap names completes or
// undoes it then, as the next start would; while a third station holds one
// of its tables, the opening is refused as a table in use and nothing moves.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "framework/runtime.h"
#include "framework/tables.h"
#include "platform/dbf/open_check.h"
#include "platform/dbf/osfile.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "shell/closing.h"
#include "shell/upgrade.h"
#include "tests/shell/closing_fixture.h"
#include "tests/support/child.h"
#include "tests/support/indexes.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using namespace rv;
namespace fs = std::filesystem;
namespace cl = rv::test::closing;

namespace {

constexpr const char* kCutoff = "01/01/2025";
const char* const kTables[] = {"COMREC", "COMDXO", "DXOCLI"};

// The folder's files but the engine's rollback journals and the unfinished
// journal copy a writer killed while writing its journal leaves (".<id>.TRO.*",
// removed at the next start, never by an opening).
std::map<std::string, std::string> files(const fs::path& dir) {
    auto f = test::folderBytes(dir);
    std::erase_if(f, [](const auto& kv) {
        return kv.first.rfind("RVJ_", 0) == 0 || (kv.first[0] == '.' && kv.first.find(".TRO.") != std::string::npos);
    });
    return f;
}

std::set<std::string> names(const std::map<std::string, std::string>& f) {
    std::set<std::string> n;
    for (const auto& kv : f) n.insert(kv.first);
    return n;
}

// The tables of the closing opened as a screen opens them, every order attached.
bool openAll() {
    std::vector<std::string> set;
    for (const char* t : kTables) set.push_back(schema::descriptor(*schema::findTable(t)));
    return QVABRIR(set);
}

// A journal of the folder marked ready: the swap counts as made, some files
// not yet in place.
bool readyJournal(const fs::path& dir) {
    for (const auto& [name, bytes] : files(dir))
        if (name.size() > 4 && name.substr(name.size() - 4) == ".TRO" && bytes.rfind("PRONTO", 0) == 0) return true;
    return false;
}

struct Model {
    test::TempDir dir{"swap-model"};
    std::map<std::string, std::string> original;
    std::set<std::string> closedNames;
    Model() {
        for (const char* f : kTables) schema::createTable(*schema::findTable(f), dir.str());
        cl::fill(dir.str() + "/");
        original = files(dir.path());
        closedNames = names(original);
        closedNames.insert({"DXOCLIV.DBF", "DXOCLIV.DBT"});
    }
    void copyTo(const test::TempDir& to) const {
        for (const auto& [name, bytes] : original) test::touch(to / name, bytes);
    }
    // The folder holds the tables as they were or as the closing leaves
    // them, all of them together, with exact orders and no work file.
    void expectOldOrNew(const test::TempDir& d) const {
        const auto now = files(d.path());
        const std::string data = d.str() + "/";
        if (cl::rows(data, "COMREC").size() == cl::keptReceivables().size()) {
            EXPECT_EQ(names(now), closedNames);
            EXPECT_EQ(cl::rows(data, "COMREC"), cl::expectedEntries(cl::receivables(), cl::keptReceivables()));
            EXPECT_EQ(cl::rows(data, "COMDXO"), cl::expectedEntries(cl::payables(), cl::keptPayables()));
            EXPECT_EQ(cl::rows(data, "DXOCLI"), cl::expectedClients());
            EXPECT_TRUE(now.at("DXOCLIV.DBF") == original.at("DXOCLI.DBF"));
            for (const char* f : kTables) EXPECT_TRUE(test::indexesSound(data, f)) << f;
        } else {
            EXPECT_TRUE(now == original) << [&] {
                std::string diff;
                for (const auto& n : names(now))
                    if (!original.count(n) || original.at(n) != now.at(n)) diff += " " + n;
                for (const auto& n : names(original))
                    if (!now.count(n)) diff += " -" + n;
                return diff;
            }();
        }
    }
};

// How many writes a whole closing of the model makes (the first count of
// writes after which a failure no longer stops it).
int writesOfAClosing(const Model& m) {
    int lo = 0, hi = 4000;
    while (lo < hi) {
        const int k = (lo + hi) / 2;
        test::TempDir d("swap-count");
        m.copyTo(d);
        dbf::os::failWritesAfter(k);
        const bool done = closeMonth(d.str() + "/", kCutoff, true).status == ClosingStatus::Done;
        dbf::os::failWritesAfter(-1);
        recoverTableSwaps(d.str());
        if (done) hi = k;
        else lo = k + 1;
    }
    return lo;
}

// A closing in a child stopped at a write; its exit code: 100 + SIGKILL when
// killed, 7 when the write failed instead (the hook fails a rename rather
// than killing): either way the child is gone and its swap left as it was.
int closingKilledAt(const test::TempDir& d, int k) {
    return test::waitChild(test::forkChild([&] {
        dbf::os::faultAfterWrites(k, dbf::os::WriteFault::Kill);
        return closeMonth(d.str() + "/", kCutoff, true).status == ClosingStatus::Done ? 0 : 7;
    }));
}

struct SwapRecoveryTest : ::testing::Test {
    test::ScriptedRuntime s;
    SwapRecoveryTest() { installSwapRecoveryAtOpen(); }
    ~SwapRecoveryTest() override {
        QVFECHAR();
        dbf::setOpenCheck({});
    }
};

// The closing stopped at a write, in turn (every write of its last stretch,
// where the files are put in place, and every sixth one before): the
// workstation that was running all along opens the tables with no start in
// between and finds them old or new, whole.
TEST_F(SwapRecoveryTest, OpeningATableCompletesOrUndoesASwapLeftHalfDone) {
    const Model m;
    const int writes = writesOfAClosing(m);
    ASSERT_GT(writes, 30);
    int completed = 0, killed = 0;
    for (int k = 0; k <= writes; k += k + 30 < writes ? 6 : 1) {
        SCOPED_TRACE("killed at write " + std::to_string(k) + " of " + std::to_string(writes));
        test::TempDir d("swap-killed");
        m.copyTo(d);
        const int code = closingKilledAt(d, k);
        ASSERT_TRUE(code == 0 || code == 7 || code == 100 + SIGKILL) << code;
        killed += code != 0;
        completed += code != 0 && readyJournal(d.path());
        s.rt.DIRE_REDE = d.str() + "/";
        ASSERT_TRUE(openAll());
        QVFECHAR();
        m.expectOldOrNew(d);
        if (HasFailure()) break;
    }
    EXPECT_GT(killed, 40);
    EXPECT_GT(completed, 3);  // swaps found ready and completed at the opening
    EXPECT_TRUE(s.ui.done());
}

// While a station that does not look for such swaps (an earlier version)
// holds one of the swap's tables, the opening of another is refused as in
// use and no file moves; once it has gone, the opening completes the swap.
TEST_F(SwapRecoveryTest, ASwapLeftHalfDoneWaitsWhileAnotherStationHoldsItsTable) {
    const Model m;
    const int writes = writesOfAClosing(m);
    test::TempDir d("swap-held");
    // Stopped while the files are put in place: the journal is ready.
    int k = writes - 1;
    for (; k > writes - 30; --k) {
        for (const auto& e : fs::directory_iterator(d.path())) fs::remove_all(e.path());
        m.copyTo(d);
        ASSERT_NE(closingKilledAt(d, k), 0);
        if (readyJournal(d.path())) break;
    }
    ASSERT_TRUE(readyJournal(d.path()));
    const auto halfDone = files(d.path());
    const std::string flag = d.str() + "/../holder-" + std::to_string(::getpid());
    const pid_t holder = test::forkChild([&] {
        dbf::setOpenCheck({});
        auto t = dbf::Table::open(d.str() + "/COMREC.DBF", dbf::OpenMode::Shared);
        test::touch(flag + ".open");
        while (!fs::exists(flag + ".go")) dbf::os::pause(5);
        return 0;
    });
    while (!fs::exists(flag + ".open")) dbf::os::pause(5);
    s.rt.DIRE_REDE = d.str() + "/";
    s.ui.expectInfo("Informações em uso por outro usuário"_cp + "\r" + d.str() + "/COMDXO\rTente depois !");
    EXPECT_FALSE(QVABRIR({schema::descriptor(*schema::findTable("COMDXO"))}));
    EXPECT_TRUE(files(d.path()) == halfDone);
    test::touch(flag + ".go");
    EXPECT_EQ(test::waitChild(holder), 0);
    fs::remove(flag + ".open");
    fs::remove(flag + ".go");
    ASSERT_TRUE(openAll());
    QVFECHAR();
    m.expectOldOrNew(d);
    EXPECT_EQ(cl::rows(d.str() + "/", "COMREC").size(), cl::keptReceivables().size());  // completed
    EXPECT_TRUE(s.ui.done());
}

}  // namespace
