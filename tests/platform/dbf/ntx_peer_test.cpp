// NTX files against the outside: hand-made files from the public format
// description, and Perl's XBase::Index reading what this engine writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>

#include "platform/dbf/ntx_file.h"
#include "tests/support/tempdir.h"

using namespace rv::dbf;

namespace {

std::string copyFixture(const rv::test::TempDir& dir, const std::string& name) {
    auto to = dir / name;
    std::filesystem::copy_file(rv::test::fixture("ntx/" + name), to);
    return to.string();
}

// Keys and record numbers as XBase::Index walks them, one "key|recno" a line.
std::string perlListing(const std::string& path, char type) {
    const char* script =
        "use XBase::Index; my $i = XBase::Index->new($ARGV[0], type => $ARGV[1]) or die XBase::Index->errstr;"
        "$i->prepare_select; while (my ($k, $r) = $i->fetch) { $k =~ s/ +$//; print \"$k|$r\\n\"; }";
    std::string out;
    int rc = rv::test::runProgram({"perl", "-e", script, path, std::string(1, type)}, &out);
    EXPECT_EQ(rc, 0) << out;
    return out;
}

}  // namespace

TEST(NtxPeer, ReadsHandMadeFileWithStaleLastSlot) {
    rv::test::TempDir dir("ntx");
    std::string path = copyFixture(dir, "HAND1.NTX");
    auto f = NtxFile::open(path);
    EXPECT_EQ(f->header().expression, "COD+LOC");
    auto all = f->entries();
    std::vector<std::pair<std::string, std::uint32_t>> got, want = {
        {"AAA   ", 3}, {"ABC   ", 1}, {"ABC   ", 2}, {"KEY   ", 5}, {"MMM   ", 4}, {"XYZ   ", 7}, {"ZZ    ", 6}};
    for (auto& e : all) got.push_back({e.key, e.recno});
    EXPECT_EQ(got, want);  // the stale "STALE!" record 5 of the root's last slot is not an entry
    auto e = f->seek("AB");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->recno, 1u);
    e = f->seekLast("Z");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->recno, 6u);
    e = f->prev({"MMM   ", 4});
    ASSERT_TRUE(e);
    EXPECT_EQ(e->recno, 5u);

    // Changes on a foreign file: its free page is reused, the result is sound.
    std::vector<OrderEntry> expected;
    for (auto& w : want) expected.push_back({w.first, w.second});
    for (std::uint32_t r = 10; r < 200; ++r) {
        std::string k = "N" + std::to_string(r);
        ASSERT_TRUE(f->insert(k, r));
        expected.push_back({k, r});
    }
    ASSERT_TRUE(f->remove("KEY", 5));
    expected.erase(expected.begin() + 3);
    f->flush();
    auto chk = checkNtx(path, &expected);
    ASSERT_TRUE(chk.ok()) << chk.problems[0];
}

TEST(NtxPeer, ReadsHandMadeNumericKeys) {
    rv::test::TempDir dir("ntx");
    std::string path = copyFixture(dir, "NUM1.NTX");
    auto f = NtxFile::open(path);
    EXPECT_EQ(f->header().decimals, 2);
    std::vector<std::uint32_t> recs;
    for (auto& e : f->entries()) recs.push_back(e.recno);
    EXPECT_EQ(recs, (std::vector<std::uint32_t>{3, 1, 4, 2, 5}));
    EXPECT_EQ(perlListing(path, 'N'), "-120.5|3\n-3.25|1\n0|4\n7|2\n1500.75|5\n");
}

TEST(NtxPeer, PerlReadsWhatWeWrite) {
    rv::test::TempDir dir("ntx");
    std::mt19937 rng(77);
    // 59 and 7: sizes whose page fits an odd count of items.
    for (int ks : {10, 59, 7, 120}) {
        std::string path = (dir / "P.NTX").string();
        auto f = NtxFile::create(path, "DES", {ks, 0, false, false});
        EXPECT_EQ(f->header().maxItem % 2, 0) << ks;
        EXPECT_EQ(f->header().halfPage * 2, f->header().maxItem) << ks;
        std::vector<std::pair<std::string, std::uint32_t>> live;
        for (std::uint32_t r = 1; r <= 3000; ++r) {
            std::string k = "K" + std::to_string(rng() % 100000);
            f->insert(k, r);
            live.push_back({k, r});
        }
        // Deletes leave branch pages rebuilt by merges and borrows.
        for (size_t i = 0; i < live.size(); i += 3) ASSERT_TRUE(f->remove(live[i].first, live[i].second));
        f->flush();
        std::ostringstream want;
        for (auto& e : f->entries()) {
            std::string k = e.key;
            k.erase(k.find_last_not_of(' ') + 1);
            want << k << "|" << e.recno << "\n";
        }
        EXPECT_EQ(perlListing(path, 'C'), want.str()) << ks;
        // The same entries written bottom-up read the same.
        std::string built = (dir / "PB.NTX").string();
        buildNtx(built, "DES", {ks, 0, false, false}, f->entries());
        EXPECT_EQ(perlListing(built, 'C'), want.str()) << ks;
    }
}

// Other programs refuse a maximum of items per page that is not twice the
// half: new files get the largest even count that fits, for every key size.
TEST(NtxPeer, MaximumItemsPerPageIsEvenAndFits) {
    for (int ks = 1; ks <= kNtxMaxKey; ++ks) {
        int mx = ntxMaxItem(ks);
        EXPECT_EQ(mx % 2, 0) << ks;
        EXPECT_GE(mx, 2) << ks;
        EXPECT_LE(2 + (mx + 1) * (ks + 10), kNtxPage) << ks;
        EXPECT_GT(2 + (mx + 3) * (ks + 10), kNtxPage) << ks;  // the next even count does not fit
    }
}

// A file written with an odd maximum (13 for a 59-byte key) is read and
// changed as it is; a rebuild gives it the even maximum.
TEST(NtxPeer, FileWithOddMaximumIsReadAndKeptSound) {
    rv::test::TempDir dir("ntx");
    std::string path = copyFixture(dir, "ODD59.NTX");
    auto f = NtxFile::open(path);
    EXPECT_EQ(f->header().maxItem, 13);
    auto all = f->entries();
    ASSERT_EQ(all.size(), 26u);
    for (std::uint32_t i = 0; i < 26; ++i) EXPECT_EQ(all[i].recno, i + 1);
    auto chk = checkNtx(path);
    ASSERT_TRUE(chk.ok()) << chk.problems[0];
    EXPECT_FALSE(chk.notes.empty());  // the odd maximum is noted
    std::vector<OrderEntry> expected = all;
    for (std::uint32_t r = 100; r < 400; ++r) {
        std::string k = "2DESPESA " + std::to_string(r % 37);
        ASSERT_TRUE(f->insert(k, r));
        expected.push_back({k, r});
    }
    for (std::uint32_t r = 1; r <= 20; ++r) ASSERT_TRUE(f->remove(all[r - 1].key, r));
    expected.erase(expected.begin(), expected.begin() + 20);
    f->flush();
    EXPECT_EQ(f->header().maxItem, 13);
    chk = checkNtx(path, &expected);
    ASSERT_TRUE(chk.ok()) << chk.problems[0];
    std::ostringstream want;
    for (auto& e : f->entries()) {
        std::string k = e.key;
        k.erase(k.find_last_not_of(' ') + 1);
        want << k << "|" << e.recno << "\n";
    }
    EXPECT_EQ(perlListing(path, 'C'), want.str());
    std::string rebuilt = (dir / "R.NTX").string();
    buildNtx(rebuilt, "LOC+DES", {59, 0, false, false}, f->entries());
    EXPECT_EQ(NtxFile::open(rebuilt)->header().maxItem, 12);
    chk = checkNtx(rebuilt, &expected);
    EXPECT_TRUE(chk.ok()) << chk.problems[0];
    EXPECT_TRUE(chk.notes.empty()) << chk.notes[0];
}

// The stale pointer-only slot other writers leave in branch pages is a note
// of the check, not a fault.
TEST(NtxPeer, StaleLastSlotIsANoteNotAFault) {
    rv::test::TempDir dir("ntx");
    std::string path = copyFixture(dir, "ODD59.NTX");
    auto chk = checkNtx(path);
    EXPECT_TRUE(chk.ok()) << chk.problems[0];
    EXPECT_EQ(std::count_if(chk.notes.begin(), chk.notes.end(),
                            [](const std::string& n) { return n.find("stale record number or key") != n.npos; }),
              1);
    EXPECT_EQ(chk.entries, 26u);  // the stale entry is not one
}
