#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <set>

#include "platform/dbf/ntx_file.h"
#include "tests/platform/dbf/error_kind.h"
#include "tests/support/tempdir.h"

using namespace rv::dbf;
using rv::test::kindOf;

namespace {

using Model = std::set<std::pair<std::string, std::uint32_t>>;

std::string pad(std::string s, int n) {
    s.resize(size_t(n), ' ');
    return s;
}

std::vector<OrderEntry> toEntries(const Model& m) {
    std::vector<OrderEntry> v;
    for (auto& [k, r] : m) v.push_back({k, r});
    return v;
}

void expectSameOrder(NtxFile& f, const Model& m) {
    auto got = f.entries();
    ASSERT_EQ(got.size(), m.size());
    size_t i = 0;
    for (auto& [k, r] : m) {
        ASSERT_EQ(got[i].key, k) << i;
        ASSERT_EQ(got[i].recno, r) << i;
        ++i;
    }
}

}  // namespace

// Seeded random appends, key changes, deletes and recalls against one file
// per key size, checked against a model and by the structure checker.
TEST(NtxFile, RandomOperationsStayExact) {
    rv::test::TempDir dir("ntx");
    for (int ks : {6, 40, 120}) {
        std::mt19937 rng(1234 + unsigned(ks));
        std::string path = (dir / ("R" + std::to_string(ks) + ".NTX")).string();
        auto f = NtxFile::create(path, "K", {ks, 0, false, false});
        Model model;
        std::vector<std::string> keyOfRec(1, "");
        std::vector<bool> live(1, false);
        auto randomKey = [&] {
            // Few distinct prefixes so equal keys and long common prefixes occur.
            std::string k = std::to_string(rng() % 50) + "-" + std::to_string(rng() % 400);
            return pad(k, ks);
        };
        for (int op = 0; op < 12000; ++op) {
            int what = int(rng() % 10);
            if (what < 5 || keyOfRec.size() < 20) {  // append
                std::uint32_t rec = std::uint32_t(keyOfRec.size());
                keyOfRec.push_back(randomKey());
                live.push_back(true);
                ASSERT_TRUE(f->insert(keyOfRec[rec], rec));
                model.insert({keyOfRec[rec], rec});
            } else {
                std::uint32_t rec = 1 + std::uint32_t(rng() % (keyOfRec.size() - 1));
                if (what < 8) {  // key change
                    if (!live[rec]) continue;
                    std::string nk = randomKey();
                    f->beginWrite();
                    ASSERT_TRUE(f->remove(keyOfRec[rec], rec));
                    ASSERT_TRUE(f->insert(nk, rec));
                    f->endWrite();
                    model.erase({keyOfRec[rec], rec});
                    keyOfRec[rec] = nk;
                    model.insert({nk, rec});
                } else if (what == 8) {  // delete (entry removed, e.g. a pack)
                    if (!live[rec]) continue;
                    ASSERT_TRUE(f->remove(keyOfRec[rec], rec));
                    model.erase({keyOfRec[rec], rec});
                    live[rec] = false;
                } else {  // recall
                    if (live[rec]) continue;
                    ASSERT_TRUE(f->insert(keyOfRec[rec], rec));
                    model.insert({keyOfRec[rec], rec});
                    live[rec] = true;
                }
            }
            if (op % 3000 == 2999) {
                auto chk = checkNtx(path);
                ASSERT_TRUE(chk.ok()) << ks << ": " << chk.problems[0];
            }
        }
        EXPECT_FALSE(f->remove(pad("nope", ks), 1));
        f->flush();
        auto expected = toEntries(model);
        auto chk = checkNtx(path, &expected);
        ASSERT_TRUE(chk.ok()) << ks << ": " << chk.problems[0];
        EXPECT_GE(chk.depth, 3) << ks;
        expectSameOrder(*f, model);

        // A second handle sees the same; navigation both ways matches the model.
        auto g = NtxFile::open(path);
        expectSameOrder(*g, model);
        auto e = g->last();
        auto it = model.rbegin();
        size_t steps = 0;
        while (e) {
            ASSERT_EQ(e->key, it->first);
            ASSERT_EQ(e->recno, it->second);
            e = g->prev(*e);
            ++it;
            ++steps;
        }
        EXPECT_EQ(steps, model.size());

        // Removing everything leaves an empty tree and every page free.
        for (auto& [k, r] : model) ASSERT_TRUE(f->remove(k, r));
        f->flush();
        std::vector<OrderEntry> none;
        chk = checkNtx(path, &none);
        ASSERT_TRUE(chk.ok()) << chk.problems[0];
        EXPECT_EQ(chk.pages, 1u);
        EXPECT_FALSE(f->first());
        // Freed pages are used again.
        size_t before = std::filesystem::file_size(path);
        for (std::uint32_t r = 1; r < 500; ++r) f->insert(pad(std::to_string(r), ks), r);
        f->flush();
        EXPECT_EQ(std::filesystem::file_size(path), before);
        EXPECT_TRUE(checkNtx(path).ok());
    }
}

TEST(NtxFile, SeeksTable) {
    rv::test::TempDir dir("ntx");
    std::string path = (dir / "S.NTX").string();
    auto f = NtxFile::create(path, "K", {6, 0, false, false});
    EXPECT_FALSE(f->seek("A"));
    EXPECT_FALSE(f->seekLast("A"));
    EXPECT_FALSE(f->first());
    EXPECT_FALSE(f->last());
    std::uint32_t rec = 0;
    for (const char* k : {"AB", "ABC", "ABC", "ABD", "B", "BA", "C"}) f->insert(k, ++rec);
    struct Case { const char* value; bool last; const char* key; std::uint32_t recno; } cases[] = {
        {"ABC", false, "ABC   ", 2},  // exact, first of equals
        {"ABC", true, "ABC   ", 3},   // seek last
        {"AB", false, "AB    ", 1},   // prefix
        {"AB", true, "ABD   ", 4},
        {"ABCA", false, "ABD   ", 4}, // soft: between keys
        {"ABCA", true, "ABC   ", 3},
        {"0", false, "AB    ", 1},    // before the first
        {"0", true, nullptr, 0},
        {"D", false, nullptr, 0},     // after the last
        {"D", true, "C     ", 7},
        {"", false, "AB    ", 1},
        {"BA    ", false, "BA    ", 6},
    };
    for (auto& c : cases) {
        auto e = c.last ? f->seekLast(c.value) : f->seek(c.value);
        if (!c.key) {
            EXPECT_FALSE(e) << c.value << c.last;
            continue;
        }
        ASSERT_TRUE(e) << c.value << c.last;
        EXPECT_EQ(e->key, c.key) << c.value << c.last;
        EXPECT_EQ(e->recno, c.recno) << c.value << c.last;
    }
    // next/prev from an entry that is gone land on its neighbours.
    auto e = f->next({"ABC   ", 99});
    ASSERT_TRUE(e);
    EXPECT_EQ(e->recno, 4u);
    e = f->prev({"ABC   ", 99});
    ASSERT_TRUE(e);
    EXPECT_EQ(e->recno, 3u);
    EXPECT_FALSE(f->prev({"AB    ", 1}));
    EXPECT_FALSE(f->next({"C     ", 7}));
}

TEST(NtxFile, UniqueAndDescending) {
    rv::test::TempDir dir("ntx");
    auto u = NtxFile::create((dir / "U.NTX").string(), "K", {4, 0, true, false});
    EXPECT_TRUE(u->insert("A", 1));
    EXPECT_FALSE(u->insert("A", 2));
    EXPECT_TRUE(u->insert("B", 3));
    EXPECT_EQ(u->entries().size(), 2u);

    std::string dpath = (dir / "D.NTX").string();
    auto d = NtxFile::create(dpath, "K", {4, 0, false, true});
    std::uint32_t r = 0;
    for (int i = 0; i < 300; ++i) d->insert(std::to_string(i % 100), ++r);
    d->flush();
    auto all = d->entries();
    ASSERT_EQ(all.size(), 300u);
    EXPECT_EQ(all.front().key, "99  ");
    EXPECT_EQ(all.back().key, "0   ");
    EXPECT_TRUE(checkNtx(dpath).ok());
    auto e = d->seek("5");  // descending: the first key that begins with "5" is "59"
    ASSERT_TRUE(e);
    EXPECT_EQ(e->key, "59  ");
    e = d->seek("5 ");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->key, "5   ");
    auto reopened = NtxFile::open(dpath);
    EXPECT_TRUE(reopened->header().descending);
}

TEST(NtxFile, BuildsBottomUpForEverySize) {
    rv::test::TempDir dir("ntx");
    for (int ks : {8, 120, 256}) {
        for (size_t n : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(50), size_t(51), size_t(52), size_t(5000)}) {
            std::vector<OrderEntry> v;
            for (size_t i = 0; i < n; ++i) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "%08zu", i * 7);
                v.push_back({buf, std::uint32_t(i + 1)});
            }
            std::string path = (dir / "B.NTX").string();
            buildNtx(path, "subs(DAT,7,4)", {ks, 0, false, false}, v);
            auto chk = checkNtx(path, &v);
            ASSERT_TRUE(chk.ok()) << ks << "/" << n << ": " << chk.problems[0];
            // The built file takes changes like any other.
            auto f = NtxFile::open(path);
            EXPECT_EQ(f->header().expression, "subs(DAT,7,4)");
            for (std::uint32_t i = 0; i < 30; ++i) {
                f->insert("X" + std::to_string(i), 100000 + i);
                v.push_back({"X" + std::to_string(i), 100000 + i});
            }
            if (n > 0) {
                f->remove(v[0].key, v[0].recno);
                v.erase(v.begin());
            }
            f->flush();
            chk = checkNtx(path, &v);
            ASSERT_TRUE(chk.ok()) << ks << "/" << n << ": " << chk.problems[0];
        }
    }
}

TEST(NtxFile, RefusesUnknownFilesNamingThem) {
    rv::test::TempDir dir("ntx");
    std::string path = (dir / "ODD.NTX").string();
    buildNtx(path, "K", {10, 0, false, false}, {{"A", 1}});
    auto patch = [&](int off, unsigned char v) {
        std::fstream io(path, std::ios::in | std::ios::out | std::ios::binary);
        io.seekp(off);
        io.put(char(v));
    };
    struct Case { int off; unsigned char v; const char* what; } cases[] = {
        {0, 7, "assinatura"},      // conditional index
        {0, 0x0E, "assinatura"},   // partial index
        {278, 2, "marcas"},
        {280, 5, "marcas"},
        {14, 0, "chave"},
    };
    for (auto& c : cases) {
        buildNtx(path, "K", {10, 0, false, false}, {{"A", 1}});
        patch(c.off, c.v);
        try {
            NtxFile::open(path);
            ADD_FAILURE() << c.off;
        } catch (const TableError& e) {
            EXPECT_EQ(e.kind(), TableError::Kind::DamagedIndex) << c.off;
            std::string m = e.what();
            EXPECT_NE(m.find("ODD.NTX"), std::string::npos) << m;
            EXPECT_NE(m.find(c.what), std::string::npos) << m;
        }
    }
    std::ofstream(path, std::ios::trunc) << "short";
    EXPECT_EQ(kindOf([&] { NtxFile::open(path); }), TableError::Kind::DamagedIndex);
}

// Two handles of one file behave like two workstations: a reader that sees
// the update counter move drops the pages it kept and reads the new ones.
TEST(NtxFile, SecondHandleSeesChangesThroughTheCounter) {
    rv::test::TempDir dir("ntx");
    std::string path = (dir / "H.NTX").string();
    auto a = NtxFile::create(path, "K", {8, 0, false, false});
    auto b = NtxFile::open(path);
    for (std::uint32_t r = 1; r <= 400; ++r) a->insert(pad(std::to_string(r * 3), 8), r);
    EXPECT_EQ(b->entries().size(), 400u);  // b read the pages now
    std::uint16_t before = b->header().counter;
    a->remove(pad("3", 8), 1);
    a->insert(pad("0", 8), 999);
    auto first = b->first();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->recno, 999u);
    EXPECT_NE(b->header().counter, before);
    // A step from b's last position sees an entry a put right after it.
    auto second = b->next(*first);
    ASSERT_TRUE(second);
    a->insert(first->key, 998);  // same key, lower record: sorts before 999
    a->insert(first->key, 1000);
    auto again = b->next(*first);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->recno, 1000u);
    a->remove(first->key, 998);
    a->remove(first->key, 1000);
    // Both write in turn; the file stays sound.
    for (std::uint32_t r = 1000; r < 1400; ++r) (r % 2 ? a : b)->insert(pad("X" + std::to_string(r), 8), r);
    a->flush();
    b->flush();
    auto chk = checkNtx(path);
    ASSERT_TRUE(chk.ok()) << chk.problems[0];
    EXPECT_EQ(chk.entries, 800u);
    // A write inside a read bracket reaches the file when the bracket ends.
    b->beginRead();
    b->insert(pad("ZZ", 8), 7000);
    b->endRead();
    EXPECT_EQ(a->last()->recno, 7000u);
    ASSERT_TRUE(a->remove(pad("ZZ", 8), 7000));
    auto ro = NtxFile::open(path, true);
    EXPECT_EQ(kindOf([&] { ro->insert("Y", 5000); }), TableError::Kind::ReadOnly);
    EXPECT_EQ(ro->entries().size(), 800u);
}
