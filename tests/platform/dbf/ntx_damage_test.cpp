// Damaged index files: every walk ends, and the damage is reported naming the
// file instead of hanging, running out of memory or reusing a live page.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "fuzz/key_harness.h"
#include "fuzz/ntx_harness.h"
#include "platform/dbf/ntx_file.h"
#include "tests/support/tempdir.h"

using namespace rv::dbf;
namespace fs = std::filesystem;

namespace {

std::string corpusFile(const std::string& name) {
    return rv::test::readFile(fs::path(RV_SOURCE_DIR) / "fuzz" / "corpus_ntx" / name);
}

std::string install(const rv::test::TempDir& dir, const std::string& bytes) {
    std::string p = (dir / "DANO.NTX").string();
    rv::test::touch(p, bytes);
    return p;
}

// The message of the error `f` raises ("" when it raises none).
std::string messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

}  // namespace

TEST(NtxDamage, LoopsInTheTreeAreReportedNotFollowed) {
    rv::test::TempDir dir("ntxdano");
    struct Case {
        const char* seed;
        std::function<void(NtxFile&)> walk;
    };
    const Case cases[] = {
        {"self_loop", [](NtxFile& f) { f.first(); }},
        {"self_loop", [](NtxFile& f) { f.seek("B"); }},
        {"branch_cycle", [](NtxFile& f) { f.last(); }},
        {"branch_cycle", [](NtxFile& f) { f.insert("Z", 9); }},
        {"shared_children", [](NtxFile& f) { f.entries(); }},
        {"shared_children", [](NtxFile& f) {
             for (auto e = f.first(); e; e = f.next(*e)) {
             }
         }},
    };
    for (const Case& c : cases) {
        std::string p = install(dir, corpusFile(c.seed));
        std::string m = messageOf([&] { c.walk(*NtxFile::open(p)); });
        EXPECT_NE(m.find("DANO.NTX"), std::string::npos) << c.seed << ": " << m;
        EXPECT_NE(m.find("danificado"), std::string::npos) << c.seed << ": " << m;
        EXPECT_FALSE(checkNtx(p).ok()) << c.seed;
    }
}

// A free list that points at a page of the tree, into itself or off a page
// boundary is refused before any page is reused, and the file is left as it was.
TEST(NtxDamage, BadFreeListIsRefusedBeforeAPageIsReused) {
    rv::test::TempDir dir("ntxdano");
    for (const char* seed : {"free_is_root", "free_is_leaf", "free_cycle", "free_chain_into_tree",
                             "free_chain_off_boundary"}) {
        std::string bytes = corpusFile(seed);
        std::string p = install(dir, bytes);
        std::string m = messageOf([&] {
            auto f = NtxFile::open(p);
            for (std::uint32_t r = 20; r < 60; ++r) f->insert("B" + std::to_string(r), r);  // splits
            ADD_FAILURE() << "no page was taken from the free list";
            f->flush();
        });
        EXPECT_NE(m.find("DANO.NTX"), std::string::npos) << seed << ": " << m;
        EXPECT_NE(m.find("livres"), std::string::npos) << seed << ": " << m;
        // No live page was handed out: what the tree held is all still there.
        std::vector<OrderEntry> after;
        try {
            after = NtxFile::open(p)->entries();
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("livres"), std::string::npos) << seed << ": " << e.what();
            continue;  // refused at once, as it was refused before
        }
        for (const char* k : {"A01", "A04", "B05", "C06", "C09"})
            EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](const OrderEntry& e) {
                return e.key.compare(0, 3, k) == 0;
            })) << seed << " lost " << k;
        EXPECT_FALSE(checkNtx(p).ok()) << seed;
    }
    // A sound free page is taken as before.
    std::string p = install(dir, corpusFile("with_free_page"));
    auto f = NtxFile::open(p);
    for (std::uint32_t r = 20; r < 60; ++r) ASSERT_TRUE(f->insert("B" + std::to_string(r), r));
    f->flush();
    auto chk = checkNtx(p);
    EXPECT_TRUE(chk.ok()) << chk.problems[0];
    EXPECT_EQ(chk.entries, 9u + 40u);
}

// A branch page without keys opens as damage at the first walk into it, so a
// delete never merges through it.
TEST(NtxDamage, BranchWithoutKeysIsDamage) {
    rv::test::TempDir dir("ntxdano");
    const std::function<void(NtxFile&)> walks[] = {
        [](NtxFile& f) { f.first(); },
        [](NtxFile& f) { f.remove("A01", 1); },
        [](NtxFile& f) {
            for (std::uint32_t r = 1; r <= 4; ++r) f.remove("A0" + std::to_string(r), r);
        },
    };
    for (const auto& walk : walks) {
        std::string bytes = corpusFile("empty_branch");
        std::string p = install(dir, bytes);
        std::string m = messageOf([&] { walk(*NtxFile::open(p)); });
        EXPECT_NE(m.find("DANO.NTX"), std::string::npos) << m;
        EXPECT_NE(m.find("ramo sem chaves"), std::string::npos) << m;
        EXPECT_EQ(rv::test::readFile(p), bytes);
    }
    EXPECT_FALSE(checkNtx(install(dir, corpusFile("empty_branch"))).ok());
    EXPECT_FALSE(checkNtx(install(dir, corpusFile("huge_sizes"))).ok());
}

TEST(NtxDamage, HeaderMessagesNameTheWrongValue) {
    rv::test::TempDir dir("ntxdano");
    struct Case {
        const char* seed;
        const char* says;
    } cases[] = {
        {"bad_item_size", "item inv\xe1lido (99 "},
        {"bad_half", "metade de p\xe1gina inv\xe1lida (0 "},
    };
    for (auto& c : cases) {
        std::string p = install(dir, corpusFile(c.seed));
        std::string m = messageOf([&] { NtxFile::open(p); });
        EXPECT_NE(m.find(c.says), std::string::npos) << c.seed << ": " << m;
        EXPECT_NE(m.find("DANO.NTX"), std::string::npos) << m;
    }
}

// The fuzz corpora replayed through the fuzz targets' harnesses.
TEST(NtxDamage, FuzzCorporaReplay) {
    rv::test::TempDir dir("ntxfuzz");
    int n = 0;
    for (const auto& e : fs::directory_iterator(fs::path(RV_SOURCE_DIR) / "fuzz" / "corpus_ntx")) {
        std::string bytes = rv::test::readFile(e.path());
        rv::dbf::fuzz::runNtx(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), dir.str());
        ++n;
    }
    EXPECT_GE(n, 10);
    n = 0;
    for (const auto& e : fs::directory_iterator(fs::path(RV_SOURCE_DIR) / "fuzz" / "corpus_key")) {
        std::string bytes = rv::test::readFile(e.path());
        std::string fault =
            rv::dbf::fuzz::runKey(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), dir.str());
        EXPECT_EQ(fault, "") << e.path().filename();
        ++n;
    }
    EXPECT_GE(n, 5);
}
