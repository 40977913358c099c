// The monthly closing: its cut-off and what it purges.
#include <gtest/gtest.h>

#include "shell/closing.h"

using namespace rv;

namespace {

// The cut-off goes back 60 days and then to the first of that month. From 15/03/2025, 15 days
// reach 28/02, 28 more reach 31/01 and the last 17 give 14/01, hence 01/01/2025. As no month is
// longer than 31 days, 60 days always leave the current month, and the whole month before it is
// kept.
TEST(ClosingCutoff, FirstDayOfTheMonthSixtyDaysBack) {
    struct Case {
        const char* today;
        const char* cutoff;
    } cases[] = {
        {"15/03/2025", "01/01/2025"},  // 14/01
        {"15/03/2024", "01/01/2024"},  // 15/01 in a leap year
        {"29/02/2024", "01/12/2023"},  // 31/12 of the year before
        {"01/01/2025", "01/11/2024"},  // 02/11
        {"01/03/2025", "01/12/2024"},  // 30/12
        {"31/12/2025", "01/11/2025"},  // 01/11 itself
    };
    for (const auto& c : cases) EXPECT_EQ(closingCutoff(c.today), c.cutoff) << c.today;
}

// The date used is the earlier of the typed date and the latest cut-off, here 01/01/2025. An
// earlier date is taken as typed and not moved to the first of its month: 20/12/2024 stays. Text
// that is not a full calendar date gives no value.
TEST(ClosingCutoff, TypedDate) {
    struct Case {
        const char* typed;
        std::optional<std::string> used;
    } cases[] = {
        {"10/02/2025", "01/01/2025"},  // later than the latest cut-off: replaced
        {"15/03/2025", "01/01/2025"},
        {"01/01/2025", "01/01/2025"},  // the latest itself
        {"20/12/2024", "20/12/2024"},  // earlier: kept
        {"01/01/1990", "01/01/1990"},
        {"31/02/2025", std::nullopt},  // no calendar date
        {"29/02/2023", std::nullopt},
        {"  /  /    ", std::nullopt},
        {"1/2/2025", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(closingDate(c.typed, "15/03/2025"), c.used) << c.typed;
}

// Side x status x date: only a settled entry of the table's own side with a
// calendar DAT before the cut-off goes; a settled one without a readable
// date stays and is counted.
TEST(ClosingPurge, OnlySettledEntriesOfTheirSideBeforeTheCutoff) {
    // The cut-off is written year first, a form in which text order is date order: 31/12/2020
    // would be 20201231, below 20210101. The entry dates keep the day-first form of DAT.
    const std::string cutoff = "20210101";
    // Labels why a sample date was chosen, so the expected verdict comes from the label and not
    // from parsing the date a second time.
    enum When { Before, On, After, Blank, Impossible };
    const std::pair<When, std::string> dates[] = {
        {Before, "31/12/2020"}, {Before, "01/01/1999"}, {On, "01/01/2021"}, {After, "02/01/2021"},
        {Blank, "          "},  {Blank, "  /  /    "},  {Impossible, "31/02/2020"}, {Impossible, "00/00/0000"},
    };
    for (const ClosingBook* book : {&receivablesBook(), &payablesBook()}) {
        for (const std::string sit : {"R", "P", "A", " "}) {
            for (const auto& [when, dat] : dates) {
                // Keep is the starting point, and it takes the book's settled status to change it.
                // On and After leave it alone, so an entry dated on the cut-off itself stays.
                PurgeVerdict want = PurgeVerdict::Keep;
                if (sit == book->settled) {
                    if (when == Before) want = PurgeVerdict::Purge;
                    if (when == Blank || when == Impossible) want = PurgeVerdict::KeepUnreadable;
                }
                EXPECT_EQ(purgeVerdict(*book, sit, dat, cutoff), want) << book->file << " SIT '" << sit << "' DAT '" << dat << "'";
            }
        }
    }
    // The loop takes the settled letter from the book itself and would pass with the two letters
    // swapped; these lines pin them.
    EXPECT_EQ(receivablesBook().settled, "R");
    EXPECT_EQ(payablesBook().settled, "P");
}

}  // namespace

// ---- The closing of the tables --------------------------------------------------

#include <filesystem>
#include <set>

#include "framework/runtime.h"
#include "platform/dbf/osfile.h"
#include "platform/text/cp1252.h"
#include "shell/upgrade.h"
#include "tests/shell/closing_fixture.h"
#include "tests/support/indexes.h"
#include "tests/support/installation.h"

namespace {

namespace fs = std::filesystem;
namespace cl = rv::test::closing;

struct Recorder : ClosingProgress {
    std::vector<std::string> texts;
    int steps = 0;
    void begin(const std::string& t) override { texts.push_back(t); }
    void step() override { ++steps; }
};

// Snapshot of the folder, name to contents. Calling rfind with position 0 is a prefix test: it
// matches names that start with RVJ_, not names with those letters further on.
std::map<std::string, std::string> files(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        // The engine's rollback journals (RVJ_*.JNL) are no data.
        if (e.is_regular_file() && e.path().filename().string().rfind("RVJ_", 0) != 0)
            out[e.path().filename().string()] = test::readFile(e.path());
    return out;
}

std::set<std::string> names(const std::map<std::string, std::string>& f) {
    std::set<std::string> n;
    for (const auto& kv : f) n.insert(kv.first);
    return n;
}

// The pointer leads into r.tables, so it is valid while the result lives. Null means the closing
// reported no such table.
const ClosedTable* closed(const ClosingResult& r, const std::string& file) {
    for (const auto& t : r.tables)
        if (t.file == file) return &t;
    return nullptr;
}

TEST(ClosingTables, PurgesPacksAndReorganisesClients) {
    Runtime::reset();
    test::Installation inst("closing");
    cl::fill(inst.data);
    const auto before = files(inst.dir.path());
    Recorder progress;
    const ClosingResult r = closeMonth("", "01/01/2025", true, &progress);
    ASSERT_EQ(r.status, ClosingStatus::Done) << r.message;

    EXPECT_EQ(cl::rows(inst.data, "COMREC"), cl::expectedEntries(cl::receivables(), cl::keptReceivables()));
    EXPECT_EQ(cl::rows(inst.data, "COMDXO"), cl::expectedEntries(cl::payables(), cl::keptPayables()));
    EXPECT_EQ(cl::rows(inst.data, "DXOCLI"), cl::expectedClients());
    for (const char* f : {"COMREC", "COMDXO", "DXOCLI"}) EXPECT_TRUE(test::indexesSound(inst.data, f)) << f;
    // The previous client table is kept whole, with its memo file.
    const auto after = files(inst.dir.path());
    EXPECT_TRUE(after.at("DXOCLIV.DBF") == before.at("DXOCLI.DBF"));
    EXPECT_TRUE(after.at("DXOCLIV.DBT") == before.at("DXOCLI.DBT"));
    // No work file or journal is left; nothing else changed.
    auto want = names(before);
    want.insert({"DXOCLIV.DBF", "DXOCLIV.DBT"});
    EXPECT_EQ(names(after), want);
    for (const auto& [name, bytes] : before)
        if (name.rfind("COMREC", 0) != 0 && name.rfind("COMDXO", 0) != 0 && name.rfind("DXOCLI", 0) != 0)
            EXPECT_TRUE(after.at(name) == bytes) << name;

    struct Want {
        const char* file;
        // Kept, purged and deleted add up to the records filled in: 6 + 2 + 2 = 10 for COMREC.
        // Unreadable is part of kept (R4 and R5). An entry deleted beforehand counts as deleted
        // even when it is settled and old, as R6 is.
        std::uint32_t kept, purged, deleted, unreadable;
    } counts[] = {{"DXOCLI", 4, 0, 1, 0}, {"COMREC", 6, 2, 2, 2}, {"COMDXO", 5, 1, 1, 1}};
    for (const auto& w : counts) {
        const ClosedTable* t = closed(r, w.file);
        ASSERT_TRUE(t) << w.file;
        EXPECT_EQ(t->kept, w.kept) << w.file;
        EXPECT_EQ(t->purged, w.purged) << w.file;
        EXPECT_EQ(t->deleted, w.deleted) << w.file;
        EXPECT_EQ(t->unreadable, w.unreadable) << w.file;
    }
    EXPECT_EQ(progress.texts, (std::vector<std::string>{"Reorganizando Clientes", "Classificando Clientes",
                                                         "Efetuando o Fechamento Mensal (REC)",
                                                         "Efetuando o Fechamento Mensal (DXO)"}));
    // A lower bound: the two books hold 10 and 7 entries, and 4 clients are live. More steps than
    // that are accepted.
    EXPECT_GE(progress.steps, 10 + 7 + 4);
}

TEST(ClosingTables, WithoutTheClientsTheirTableIsUntouched) {
    Runtime::reset();
    test::Installation inst("closing");
    cl::fill(inst.data);
    const auto before = files(inst.dir.path());
    ASSERT_EQ(closeMonth("", "01/01/2025", false).status, ClosingStatus::Done);
    const auto after = files(inst.dir.path());
    EXPECT_EQ(names(after), names(before));
    for (const auto& [name, bytes] : before)
        if (name.rfind("DXOCLI", 0) == 0) EXPECT_TRUE(after.at(name) == bytes) << name;
    EXPECT_EQ(cl::rows(inst.data, "COMREC"), cl::expectedEntries(cl::receivables(), cl::keptReceivables()));
}

// A table held by another workstation (another handle) refuses the closing
// before anything is written, whichever table it is.
TEST(ClosingTables, TableInUseChangesNothing) {
    Runtime::reset();
    test::Installation inst("closing");
    cl::fill(inst.data);
    const auto before = files(inst.dir.path());
    for (const char* held : {"COMREC", "COMDXO", "DXOCLI"}) {
        // The handle is local to the loop body, so this table is released before the next one is
        // held, and one snapshot serves all three rounds.
        auto other = dbf::Table::open((inst.dir / (std::string(held) + ".DBF")).string(), dbf::OpenMode::Shared);
        const ClosingResult r = closeMonth("", "01/01/2025", true);
        EXPECT_EQ(r.status, ClosingStatus::InUse) << held;
        EXPECT_EQ(r.busyTable, held);
        EXPECT_EQ(r.message, "Informações em uso por outro usuário"_cp + "\r" + inst.data + held + "\rTente depois !");
        EXPECT_TRUE(files(inst.dir.path()) == before) << held;
    }
}

// The program stops at every write of the closing in turn; the next start
// (recoverTableSwaps) finds every table old or new, all of them together,
// whole, with exact orders and no work file left.
TEST(ClosingTables, StopAtAnyWriteLeavesTheOldTablesOrTheNewOnes) {
    Runtime::reset();
    // Only the tables the closing works on: each stop starts from a copy.
    test::TempDir model("closing-model");
    for (const char* f : {"COMREC", "COMDXO", "DXOCLI"}) schema::createTable(*schema::findTable(f), model.str());
    cl::fill(model.str() + "/");
    const auto original = files(model.path());
    auto closedNames = names(original);
    closedNames.insert({"DXOCLIV.DBF", "DXOCLIV.DBT"});
    bool finished = false;
    int olds = 0, news = 0;
    // Round k lets k writes through before they fail, so the stop moves one write further each
    // time until a closing completes. The limit of 3000 ends the loop if that never happens, and
    // the check on finished then fails.
    for (int k = 0; k < 3000 && !finished; ++k) {
        SCOPED_TRACE(k);
        test::TempDir dir("closing-stop");
        for (const auto& [name, bytes] : original) test::touch(dir / name, bytes);
        rt().DIRE_REDE = dir.str() + "/";
        dbf::os::failWritesAfter(k);
        const ClosingResult r = closeMonth("", "01/01/2025", true);
        // Writes work again from here, so that the recovery and the checks run as they would after
        // a restart.
        dbf::os::failWritesAfter(-1);
        finished = r.status == ClosingStatus::Done;
        if (!finished) {
            EXPECT_EQ(r.status, ClosingStatus::Failed);
            EXPECT_NE(r.message.find("Fechamento Mensal"), std::string::npos);
        }
        recoverTableSwaps(dir.str());  // the next start
        const auto now = files(dir.path());
        // The row count tells the outcome: rows lists deleted records too, so the old table has 10
        // and the new one 6. The other tables are then held to the same answer, which catches a
        // mix of old and new.
        const bool isNew = cl::rows(dir.str(), "COMREC").size() == cl::keptReceivables().size();
        if (isNew) {
            ++news;
            // The text after << is built when the check fails; it lists extra names with + and
            // absent ones with -.
            EXPECT_EQ(names(now), closedNames) << [&] {
                std::string d;
                for (const auto& n : names(now)) if (!closedNames.count(n)) d += " +" + n;
                for (const auto& n : closedNames) if (!now.count(n)) d += " -" + n;
                return d;
            }();
            EXPECT_EQ(cl::rows(dir.str(), "COMREC"), cl::expectedEntries(cl::receivables(), cl::keptReceivables()));
            EXPECT_EQ(cl::rows(dir.str(), "COMDXO"), cl::expectedEntries(cl::payables(), cl::keptPayables()));
            EXPECT_EQ(cl::rows(dir.str(), "DXOCLI"), cl::expectedClients());
            EXPECT_TRUE(now.at("DXOCLIV.DBF") == original.at("DXOCLI.DBF"));
            for (const char* f : {"COMREC", "COMDXO", "DXOCLI"}) EXPECT_TRUE(test::indexesSound(dir.str() + "/", f)) << f;
        } else {
            ++olds;
            for (const auto& [name, bytes] : now)
                EXPECT_TRUE(original.count(name) && original.at(name) == bytes) << name << " is not as it was";
            for (const auto& [name, bytes] : original) EXPECT_TRUE(now.count(name)) << name << " is missing";
        }
        // A closing that reported Done must have left the new tables. One that failed may end
        // either way, since the recovery can complete it.
        if (finished) {
            EXPECT_TRUE(isNew);
        }
    }
    EXPECT_TRUE(finished);
    // Shows that the stops took effect: without them the first round would finish and nothing
    // would have been tried.
    EXPECT_GT(olds, 10);
    std::cout << "stops tried: " << olds + news << " (" << news << " completed at the next start)\n";
}

}  // namespace
