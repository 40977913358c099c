/*
 * Checks how a table moves, seeks and writes through its orders, with an in-memory index standing
 * behind them. Each test builds a fresh Fixture of six records, one deleted, and compares record
 * numbers with a hand-sorted list. Key order there is ANA 2, ANDRE 4, BETO 5, CARLA 3, CARLOS 6,
 * PEDRO 1, with record 2 hidden by default. Hiding of deleted records and soft seek are switched
 * by free functions, not through the table, so a test that changes one puts it back before going
 * on.
 */
#include <gtest/gtest.h>

#include "platform/dbf/table.h"
#include "tests/platform/dbf/memory_index.h"
#include "tests/support/tempdir.h"

using namespace rv;
using namespace rv::dbf;
using rv::dbf::test::MemoryIndex;

namespace {

// Records: 1 "PEDRO", 2 "ANA" (deleted), 3 "CARLA", 4 "ANDRE", 5 "BETO", 6 "CARLOS"
struct Fixture {
    // Declared before the table so that it is destroyed after it: members go in reverse order, and
    // the table is closed before its directory goes.
    rv::test::TempDir dir;
    std::unique_ptr<Table> t;
    // Not owned: the table holds the index once it is added, so this is valid only while the table
    // keeps that order.
    MemoryIndex* byName = nullptr;
    Fixture() {
        std::string p = Table::create((dir / "ORD").string(), {{"NOME", 'C', 8, 0}, {"N", 'N', 3, 0}});
        t = Table::open(p, OpenMode::Exclusive);
        const char* names[] = {"PEDRO", "ANA", "CARLA", "ANDRE", "BETO", "CARLOS"};
        int i = 0;
        for (const char* n : names) {
            t->appendBlank();
            t->setText("NOME", n);
            t->setInt("N", ++i);
            if (i == 2) t->deleteRecord();
        }
        auto idx = std::make_unique<MemoryIndex>("ORDNOME", 8, [](const Table& x) { return x.getText("NOME"); });
        idx->build(*t);
        // Taken before the move below, which leaves idx empty.
        byName = idx.get();
        t->addOrder(std::move(idx));
        t->addOrder(std::make_unique<MemoryIndex>("ORDN", 3, [](const Table& x) { return x.raw(1); }));
        // Orders count from 1 in the sequence they were added, so 2 is ORDN; its index is built
        // here, after it was handed over.
        static_cast<MemoryIndex*>(t->orderAt(2))->build(*t);
        // Lower case on purpose: the name given to ORDNOME is matched without regard to case.
        EXPECT_TRUE(t->setOrder("ordnome"));
    }
    std::vector<std::uint32_t> walk() {
        std::vector<std::uint32_t> r;
        for (t->goTop(); !t->eof(); t->skip()) r.push_back(t->recNo());
        return r;
    }
    std::vector<std::uint32_t> walkBack() {
        std::vector<std::uint32_t> r;
        for (t->goBottom(); !t->bof(); t->skip(-1)) r.push_back(t->recNo());
        return r;
    }
};

using V = std::vector<std::uint32_t>;

}  // namespace

TEST(DbfOrders, NavigateInKeyOrderHidingDeleted) {
    Fixture f;
    EXPECT_EQ(f.walk(), (V{4, 5, 3, 6, 1}));
    EXPECT_EQ(f.walkBack(), (V{1, 6, 3, 5, 4}));
    f.t->goTop();
    // Stepping back from the first record sets bof but stays on record 4, while stepping past the
    // last leaves the records, and one step back from there returns to record 1.
    f.t->skip(-1);
    EXPECT_TRUE(f.t->bof());
    EXPECT_EQ(f.t->recNo(), 4u);
    f.t->goBottom();
    f.t->skip();
    EXPECT_TRUE(f.t->eof());
    f.t->skip(-1);
    EXPECT_EQ(f.t->recNo(), 1u);
    setDeletedHidden(false);
    EXPECT_EQ(f.walk(), (V{2, 4, 5, 3, 6, 1}));
    setDeletedHidden(true);
    // Order 0 is plain record order, still without the deleted record 2.
    f.t->setOrder(0);
    EXPECT_EQ(f.walk(), (V{1, 3, 4, 5, 6}));
    EXPECT_TRUE(f.t->setOrder("ORDN"));
    EXPECT_EQ(f.t->order(), 2);
    // A name that matches no order is refused and leaves the selected one in force.
    EXPECT_FALSE(f.t->setOrder("NADA"));
    EXPECT_EQ(f.t->order(), 2);
    EXPECT_TRUE(f.t->setOrder(""));
    EXPECT_EQ(f.t->order(), 0);
}

TEST(DbfOrders, SeekFollowsThePrefixRule) {
    Fixture f;
    // A key matches as a prefix: CARL finds CARLA (3), or CARLOS (6) when the last match is asked
    // for. A soft miss stops at the next greater visible key, so BZ lands on CARLA (3), yet found
    // stays false.
    struct Case {
        const char* key;
        bool soft, last;
        bool found;
        std::uint32_t recno;  // 7 = EOF
    } cases[] = {
        {"CARL", false, false, true, 3},   {"CARL", false, true, true, 6},
        {"CARLOS", false, false, true, 6}, {"BETO    ", false, false, true, 5},
        {"AN", false, false, true, 4},     // ANA is deleted and hidden
        {"ANA", false, false, false, 7},   {"ANA", true, false, false, 4},
        {"BZ", false, false, false, 7},    {"BZ", true, false, false, 3},
        {"BZ", true, true, false, 3},      {"ZZ", true, false, false, 7},
        {"", false, false, true, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(f.t->seek(c.key, c.soft, c.last), c.found) << c.key;
        EXPECT_EQ(f.t->found(), c.found) << c.key;
        EXPECT_EQ(f.t->recNo(), c.recno) << c.key;
        EXPECT_EQ(f.t->eof(), c.recno == 7) << c.key;
    }
    // Sets what a seek without its own soft argument does.
    setSoftSeek(true);
    EXPECT_FALSE(f.t->seek("BZ"));
    EXPECT_EQ(f.t->recNo(), 3u);
    setSoftSeek(false);
    EXPECT_FALSE(f.t->seek("BZ"));
    EXPECT_TRUE(f.t->eof());
    f.t->seek("BETO");
    f.t->skip();
    EXPECT_FALSE(f.t->found());  // any move clears it
    EXPECT_EQ(f.t->currentKey(), "CARLA   ");
}

TEST(DbfOrders, ScopesKeepTopBottomAndSkipInside) {
    Fixture f;
    f.t->setScope(std::string("B"), std::string("CARLA"));
    EXPECT_EQ(f.walk(), (V{5, 3}));
    EXPECT_EQ(f.walkBack(), (V{3, 5}));
    // The upper bound also works as a prefix: CARLOS sorts after CARL but still counts as inside.
    f.t->setScope(std::string("CARL"), std::string("CARL"));
    EXPECT_EQ(f.walk(), (V{3, 6}));
    // PEDRO exists, but outside the scope, so the seek ends at EOF.
    EXPECT_FALSE(f.t->seek("PEDRO"));
    EXPECT_TRUE(f.t->eof());
    f.t->setScope(std::string("X"), std::nullopt);
    f.t->goTop();
    EXPECT_TRUE(f.t->eof() && f.t->bof());
    f.t->clearScope();
    EXPECT_EQ(f.walk().size(), 5u);
}

TEST(DbfOrders, ChangedAndAppendedRecordsAreMaintainedAtCommit) {
    Fixture f;
    f.t->seek("BETO");
    // Counts are compared with this starting point, since the fixture has already filled the
    // index.
    int ins = f.byName->inserts, rem = f.byName->removes;
    f.t->setText("NOME", "ZECA");
    f.t->setInt("N", 50);  // same record, still one pending change
    EXPECT_EQ(f.byName->inserts, ins);
    f.t->commit();
    EXPECT_EQ(f.byName->inserts, ins + 1);
    EXPECT_EQ(f.byName->removes, rem + 1);
    EXPECT_EQ(f.byName->entries().count({"ZECA    ", 5}), 1u);
    EXPECT_EQ(f.byName->entries().count({"BETO    ", 5}), 0u);
    // The position follows the new key.
    f.t->skip();
    EXPECT_TRUE(f.t->eof());
    // A change of a non-key field leaves the order alone.
    f.t->goTo(3);
    f.t->setInt("N", 9);
    f.t->skip();
    EXPECT_EQ(f.byName->inserts, ins + 1);
    EXPECT_EQ(f.t->recNo(), 6u);
    // Appends are inserted when the record is left.
    ASSERT_TRUE(f.t->appendBlank());
    f.t->setText("NOME", "AAA");
    // Moving away is enough to insert AAA, with no commit; it sorts first, so the top is the new
    // record 7.
    f.t->goTop();
    EXPECT_EQ(f.t->recNo(), 7u);
    // Deleting keeps the entry.
    f.t->deleteRecord();
    f.t->commit();
    EXPECT_EQ(f.byName->entries().count({"AAA     ", 7}), 1u);
    // Pack renumbers records and rebuilds the entries.
    f.t->pack();
    // Seven records less the two deleted ones, 2 and 7.
    EXPECT_EQ(f.byName->entries().size(), 5u);
    // 1 PEDRO, 2 CARLA, 3 ANDRE, 4 ZECA, 5 CARLOS
    EXPECT_EQ(f.walk(), (V{3, 2, 5, 1, 4}));
}

TEST(DbfOrders, AReadOnlyOrderRefusesWrites) {
    Fixture f;
    // The final false makes this order read-only. It blocks writes to the whole table although
    // ORDNOME is the selected order.
    f.t->addOrder(std::make_unique<MemoryIndex>("RUIM", 3, [](const Table&) { return std::string("x"); }, false));
    f.t->goTop();
    try {
        f.t->setText("NOME", "X");
        FAIL();
    } catch (const TableError& e) {
        EXPECT_EQ(e.kind(), TableError::Kind::ReadOnly);
        EXPECT_NE(std::string(e.what()).find("RUIM"), std::string::npos);
    }
    EXPECT_THROW(f.t->appendBlank(), TableError);
    EXPECT_THROW(f.t->deleteRecord(), TableError);
    // Three orders exist already, so the loop starts at 4 and fills the table to its limit; one
    // more must throw.
    for (int i = 4; i <= kMaxOrders; ++i)
        f.t->addOrder(std::make_unique<MemoryIndex>("O", 1, [](const Table&) { return ""; }));
    EXPECT_EQ(f.t->orderCount(), kMaxOrders);
    EXPECT_THROW(f.t->addOrder(std::make_unique<MemoryIndex>("O", 1, [](const Table&) { return ""; })), TableError);
}
