// Walks that come back to where they began: a list bouncing at the end of a
// small index steps from entries it sought again and again, which is no
// loop in the tree and never reads as damage.
#include <gtest/gtest.h>

#include <vector>

#include "platform/dbf/ntx_file.h"
#include "tests/support/tempdir.h"

using namespace rv::dbf;

TEST(NtxWalk, StepsFromSoughtEntriesNeverReadAsALoop) {
    rv::test::TempDir dir("ntxwalk");
    auto f = NtxFile::create((dir / "WALK.NTX").string(), "K", {6, 0, false, false});
    for (std::uint32_t r = 1; r <= 5; ++r) ASSERT_TRUE(f->insert("K" + std::to_string(r), r));
    const OrderEntry first = *f->first(), last = *f->last();
    // Far more net steps in one direction than the file has places.
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(f->next(first)->recno, 2u);
        ASSERT_EQ(f->prev(last)->recno, 4u);
        ASSERT_EQ(f->next(first)->recno, 2u);
    }
    // The same with reading ahead, all inside one read bracket (a list's
    // page read in one pass reads ahead from the same entries again and again).
    f->beginRead();
    std::vector<OrderEntry> got;
    std::uint64_t token = 0;
    for (int i = 0; i < 2000; ++i) {
        ASSERT_TRUE(f->readAhead(first, true, 3, got, token));
        ASSERT_EQ(got.size(), 3u);
        ASSERT_EQ(got.back().recno, 4u);
    }
    f->endRead();
    // A walk along the cursor still ends where the keys end.
    int n = 0;
    for (auto e = f->first(); e; e = f->next(*e)) ++n;
    EXPECT_EQ(n, 5);
}
