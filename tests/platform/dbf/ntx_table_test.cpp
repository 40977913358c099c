// NTX orders attached to tables: maintenance on every write, seeks, INDEX ON,
// reindex, temporary orders, expressions the evaluator cannot handle, and two
// processes writing one table at once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>

#include "platform/dbf/index_build.h"
#include "platform/dbf/memory_order.h"
#include "platform/dbf/ntx_order.h"
#include "platform/dbf/table.h"
#include "tests/platform/dbf/error_kind.h"
#include "tests/support/child.h"
#include "tests/support/tempdir.h"

using rv::test::kindOf;
using namespace rv::dbf;

namespace {

const FieldList kPayables = {
    {"DAT", 'C', 10, 0}, {"DES", 'C', 40, 0}, {"DOC", 'C', 10, 0}, {"LOC", 'C', 2, 0},
    {"FOR", 'N', 6, 0},  {"CCC", 'C', 6, 0},  {"PED", 'C', 10, 0}, {"NOC", 'C', 8, 0},
    {"VAL", 'N', 12, 2}, {"OBS", 'C', 110, 0},
};

// The seven orders of the payables table, plus three more: a key of 110
// bytes, a numeric key with negative values, and one with a function.
const std::vector<std::pair<std::string, std::string>> kOrders = {
    {"COMDXO", "subs(DAT,7,4)+subs(DAT,4,2)+subs(DAT,1,2)+DES"},
    {"COMDXOC", "DOC+DES"},
    {"COMDXOL", "LOC+subs(DAT,7,4)+subs(DAT,4,2)+subs(DAT,1,2)+DES+DOC"},
    {"COMDXOP", "str(FOR,6)+subs(DAT,7,4)+subs(DAT,4,2)+subs(DAT,1,2)+DES+DOC"},
    {"COMDXOX", "CCC+subs(DAT,7,4)+subs(DAT,4,2)+subs(DAT,1,2)+DES"},
    {"COMDXOJ", "PED+DES"},
    {"COMDXOO", "NOC+subs(DAT,7,4)+subs(DAT,4,2)+subs(DAT,1,2)+DES"},
    {"COMDXOB", "OBS"},
    {"COMDXOV", "VAL"},
    {"COMDXOU", "upper(left(DES,5))+strzero(FOR,6)"},
};

std::string date(std::mt19937& rng) {
    char b[16];
    std::snprintf(b, sizeof b, "%02u/%02u/%04u", 1 + unsigned(rng() % 28), 1 + unsigned(rng() % 12),
                  2020 + unsigned(rng() % 5));
    return b;
}

void fill(Table& t, std::mt19937& rng) {
    t.setText("DAT", date(rng));
    t.setText("DES", "DESPESA " + std::to_string(rng() % 300));
    t.setText("DOC", "NF" + std::to_string(rng() % 1000));
    t.setText("LOC", std::to_string(rng() % 3));
    t.setInt("FOR", std::int64_t(rng() % 2000));
    t.setText("CCC", std::to_string(100 + rng() % 20));
    t.setText("PED", "P" + std::to_string(rng() % 50));
    t.setText("NOC", std::to_string(rng() % 99));
    t.setScaled(t.fieldIndex("VAL"), std::int64_t(rng() % 200000) - 100000, 2);
    t.setText("OBS", std::string(100, 'x') + std::to_string(rng() % 500));
}

// Every order of the table checked against the keys of its records.
void expectExact(Table& t, const std::string& where) {
    std::vector<KeyExpr*> keys;
    std::vector<NtxOrder*> ntx;
    for (int i = 1; i <= t.orderCount(); ++i) {
        auto* o = dynamic_cast<NtxOrder*>(t.orderAt(i));
        if (!o) continue;
        o->flush();
        ntx.push_back(o);
        keys.push_back(const_cast<KeyExpr*>(o->keyExpr()));
    }
    std::vector<std::vector<OrderEntry>> want;
    collectKeys(t, keys, want);
    for (size_t i = 0; i < ntx.size(); ++i) {
        auto chk = checkNtx(ntx[i]->path(), &want[i]);
        EXPECT_TRUE(chk.ok()) << where << " " << ntx[i]->name() << ": " << chk.problems[0];
    }
}

struct Payables {
    rv::test::TempDir dir{"ntxtab"};
    std::string path;
    std::unique_ptr<Table> t;
    explicit Payables(OpenMode mode = OpenMode::Exclusive) {
        path = Table::create((dir / "COMDXO").string(), kPayables);
        t = Table::open(path, mode);
    }
    void attachAll() {
        for (auto& [name, key] : kOrders) t->addOrder(indexOn(*t, key, (dir / (name + ".NTX")).string()));
    }
    // Five of the orders: dates and text, a number in text, 110 bytes, a
    // numeric key, functions.
    void attachSome() {
        for (const char* want : {"COMDXOL", "COMDXOP", "COMDXOB", "COMDXOV", "COMDXOU"})
            for (auto& [name, key] : kOrders)
                if (name == want) t->addOrder(indexOn(*t, key, (dir / (name + ".NTX")).string()));
    }
};

}  // namespace

TEST(NtxTable, RandomWritesKeepEveryOrderExact) {
    Payables p;
    p.attachSome();
    std::mt19937 rng(2024);
    std::uint32_t live = 0;
    for (int op = 0; op < 10000; ++op) {
        int what = int(rng() % 10);
        if (what < 4 || p.t->recCount() < 10) {
            ASSERT_TRUE(p.t->appendBlank());
            fill(*p.t, rng);
            ++live;
        } else {
            p.t->goTo(1 + std::uint32_t(rng() % p.t->recCount()));
            if (what < 7) {
                // A key change: one or two key fields.
                p.t->setText("DES", "ALTERADO " + std::to_string(rng() % 300));
                if (what == 6) p.t->setText("DAT", date(rng));
            } else if (what < 9) {
                p.t->deleteRecord();
            } else {
                p.t->recall();
            }
        }
        // Orders are brought up to date when the record pointer moves; a
        // commit (with its flush to disk) now and then is enough here.
        if (op % 100 == 99) p.t->commit();
        if (op == 5000) expectExact(*p.t, "midway");
    }
    expectExact(*p.t, "end");

    // Navigation in key order hides deleted records and agrees with the file.
    ASSERT_TRUE(p.t->setOrder("COMDXOB"));
    std::string prev;
    std::uint32_t seen = 0;
    for (p.t->goTop(); !p.t->eof(); p.t->skip()) {
        EXPECT_FALSE(p.t->deleted());
        std::string k = p.t->currentKey();
        EXPECT_LE(prev, k);
        prev = k;
        ++seen;
    }
    std::uint32_t visible = 0;
    p.t->setOrder(0);
    for (p.t->goTop(); !p.t->eof(); p.t->skip()) ++visible;
    EXPECT_EQ(seen, visible);
}

TEST(NtxTable, SeeksTable) {
    Payables p;
    // A new index file gets an upper-case name; opening finds it in any case.
    p.t->addOrder(indexOn(*p.t, "DOC+DES", (p.dir / "bydoc.ntx").string()));
    EXPECT_TRUE(std::filesystem::exists(p.dir / "BYDOC.NTX"));
    EXPECT_EQ(NtxOrder::open((p.dir / "ByDoc.Ntx").string(), *p.t)->name(), "BYDOC");
    p.t->setOrder(1);
    // Empty table: nothing is found, soft or not.
    EXPECT_FALSE(p.t->seek("NF1"));
    EXPECT_TRUE(p.t->eof());
    EXPECT_FALSE(p.t->seek("NF1", true));
    EXPECT_TRUE(p.t->eof());
    struct Row { const char* doc; const char* des; bool del; };
    Row rows[] = {{"NF10", "B", false}, {"NF10", "A", false}, {"NF12", "C", true}, {"NF15", "D", false},
                  {"NF20", "E", false}};
    for (auto& r : rows) {
        p.t->appendBlank();
        p.t->setText("DOC", r.doc);
        p.t->setText("DES", r.des);
        if (r.del) p.t->deleteRecord();
        p.t->commit();
    }
    struct Case { const char* key; bool soft; bool last; bool found; std::uint32_t recno; } cases[] = {
        {"NF10", false, false, true, 2},       // prefix: first of its keys in order (A before B)
        {"NF10      B", false, false, true, 1},
        {"NF10", false, true, true, 1},        // seek last
        {"NF12", false, false, false, 6},      // deleted record is hidden: EOF
        {"NF12", true, false, false, 4},       // soft: the next key above
        {"NF11", true, false, false, 4},       // soft between keys... the next visible one
        {"NF0", true, false, false, 2},        // before the first key
        {"NF3", true, false, false, 6},        // after the last: EOF
        {"NF3", false, false, false, 6},
        {"NF1", false, false, true, 2},
    };
    for (auto& c : cases) {
        bool f = p.t->seek(c.key, c.soft, c.last);
        EXPECT_EQ(f, c.found) << c.key;
        EXPECT_EQ(p.t->recNo(), c.recno) << c.key << (c.soft ? " soft" : "") << (c.last ? " last" : "");
        EXPECT_EQ(p.t->eof(), c.recno == 6) << c.key;
    }
}

TEST(NtxTable, ReindexAndReopenGiveTheSameOrders) {
    Payables p;
    std::mt19937 rng(5);
    for (int i = 0; i < 700; ++i) {
        p.t->appendBlank();
        fill(*p.t, rng);
    }
    p.t->commit();
    p.attachAll();
    expectExact(*p.t, "built");
    std::vector<OrderEntry> before = dynamic_cast<NtxOrder*>(p.t->orderAt(4))->file().entries();
    reindex(*p.t);
    expectExact(*p.t, "reindexed");
    EXPECT_EQ(dynamic_cast<NtxOrder*>(p.t->orderAt(4))->file().entries().size(), before.size());
    // Writes after the reindex go to the new files.
    p.t->appendBlank();
    fill(*p.t, rng);
    p.t->commit();
    expectExact(*p.t, "after");
    // A table opened again with its index files reads the same orders.
    p.t->close();
    auto t = Table::open(p.path, OpenMode::Shared);
    for (auto& [name, key] : kOrders) t->addOrder(NtxOrder::open((p.dir / (name + ".NTX")).string(), *t));
    EXPECT_TRUE(t->writable());
    ASSERT_TRUE(t->setOrder("COMDXOP"));
    t->goTop();
    EXPECT_EQ(t->recNo(), dynamic_cast<NtxOrder*>(t->orderAt(4))->file().first()->recno);
}

TEST(NtxTable, KeyTheEvaluatorCannotHandleMakesTheTableReadOnly) {
    Payables p;
    p.t->appendBlank();
    p.t->commit();
    std::string path = (p.dir / "ODD.NTX").string();
    buildNtx(path, "CTOD(DAT)+DES", {10, 0, false, false}, {{"ABC", 1}});
    auto o = NtxOrder::open(path, *p.t);
    EXPECT_FALSE(o->isWritable());
    EXPECT_NE(o->problem().find("CTOD"), std::string::npos) << o->problem();
    p.t->addOrder(std::move(o));
    std::string why;
    EXPECT_FALSE(p.t->writable(&why));
    EXPECT_NE(why.find("ODD"), std::string::npos);
    EXPECT_THROW(p.t->appendBlank(), TableError);
    // Reading still works, through the keys in the file.
    p.t->setOrder(1);
    p.t->goTop();
    EXPECT_EQ(p.t->recNo(), 1u);
    EXPECT_TRUE(p.t->seek("ABC"));
    // The table's own name as an alias is the table itself.
    EXPECT_TRUE(indexOn(*p.t, "comdxo->DES", path)->isWritable());
    buildNtx(path, "OTHER->DES", {40, 0, false, false}, {});
    EXPECT_FALSE(NtxOrder::open(path, *p.t)->isWritable());
    // A key whose size differs from the file's is refused the same way.
    buildNtx(path, "DES", {10, 0, false, false}, {});
    EXPECT_FALSE(NtxOrder::open(path, *p.t)->isWritable());
}

TEST(NtxTable, TemporaryOrderInMemoryWithCondition) {
    Payables p;
    const char* names[] = {"CARLA", "ANA", "BETO", "ANDRE"};
    int i = 0;
    for (const char* n : names) {
        p.t->appendBlank();
        p.t->setText("DES", n);
        p.t->setInt("FOR", ++i);
    }
    p.t->commit();
    p.t->goTo(3);
    MemoryOrder::Options opts;
    opts.condition = "FOR <> 2";
    opts.name = "USU1";
    p.t->addOrder(MemoryOrder::build(*p.t, "upper(DES)", opts));
    EXPECT_EQ(p.t->recNo(), 3u);  // position kept
    ASSERT_TRUE(p.t->setOrder("USU1"));
    std::vector<std::uint32_t> got;
    for (p.t->goTop(); !p.t->eof(); p.t->skip()) got.push_back(p.t->recNo());
    EXPECT_EQ(got, (std::vector<std::uint32_t>{4, 3, 1}));
    // Maintained on append and change.
    p.t->appendBlank();
    p.t->setText("DES", "AARAO");
    p.t->setInt("FOR", 9);
    p.t->commit();
    p.t->goTo(1);
    p.t->setInt("FOR", 2);  // now excluded by the condition
    p.t->commit();
    got.clear();
    for (p.t->goTop(); !p.t->eof(); p.t->skip()) got.push_back(p.t->recNo());
    EXPECT_EQ(got, (std::vector<std::uint32_t>{5, 4, 3}));
    EXPECT_TRUE(p.t->seek("B"));
    EXPECT_EQ(p.t->recNo(), 3u);
    EXPECT_EQ(kindOf([&] { MemoryOrder::build(*p.t, "NOPE+DES"); }), TableError::Kind::BadKey);
}

// Two processes append to and change one shared table with ten orders at
// once; afterwards every index file holds exactly the table's keys.
TEST(NtxTable, TwoProcessesWritingTenOrders) {
    Payables p(OpenMode::Shared);
    p.attachAll();
    p.t->close();
    auto worker = [&](unsigned seed) -> int {
        try {
            auto t = Table::open(p.path, OpenMode::Shared);
            for (auto& [name, key] : kOrders) t->addOrder(NtxOrder::open((p.dir / (name + ".NTX")).string(), *t));
            std::mt19937 rng(seed);
            for (int i = 0; i < 400; ++i) {
                if (i % 4 != 3) {
                    while (!t->appendBlank()) usleep(200);
                    fill(*t, rng);
                } else {
                    t->goTo(1 + std::uint32_t(rng() % t->recCount()));
                    if (!t->lockRecord()) continue;
                    t->setText("DES", "MUDOU " + std::to_string(seed) + "-" + std::to_string(i));
                    if (i % 8 == 7) t->deleteRecord();
                }
                t->commit();
                t->unlock();
            }
            t->close();
            return 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "worker %u: %s\n", seed, e.what());
            return 1;
        }
    };
    pid_t kids[2];
    for (int k = 0; k < 2; ++k) kids[k] = rv::test::forkChild([&] { return worker(100 + unsigned(k)); });
    for (pid_t kid : kids) EXPECT_EQ(rv::test::waitChild(kid), 0);
    auto t = Table::open(p.path, OpenMode::Exclusive);
    EXPECT_EQ(t->recCount(), 600u);
    for (auto& [name, key] : kOrders) t->addOrder(NtxOrder::open((p.dir / (name + ".NTX")).string(), *t));
    expectExact(*t, "two writers");
}

// Keys made of field slices come straight from the record bytes; they must
// equal what the evaluator gives, odd number texts included.
TEST(NtxTable, KeysFromRecordBytesEqualEvaluatedKeys) {
    FieldList fields = {{"DAT", 'C', 10, 0}, {"DES", 'C', 6, 0}, {"FOR", 'N', 6, 0}, {"VAL", 'N', 8, 2}};
    RecordFields rf(fields);
    struct Rec { const char* dat; const char* des; const char* forn; const char* val; } recs[] = {
        {"07/03/2024", "ABCDEF", "    42", "  -12.50"},
        {"  /  /    ", "      ", "   007", "   -0.00"},
        {"31/12/1999", "X     ", "  -5  ", "12345.67"},
        {"01/01/2000", "Y     ", "      ", "     .5 "},
        {"01/01/2000", "Z     ", "999999", "-1234.56"},
    };
    const char* exprs[] = {"subs(DAT,7,4)+subs(DAT,4,2)+subs(DAT,1,2)+DES", "str(FOR,6)+DES", "str(FOR)+str(VAL)",
                           "str(VAL,8,2)+subs(DES,-3,2)", "subs(DES,4)+str(FOR,3)+subs(DAT,0,2)", "DES"};
    for (const char* e : exprs) {
        KeyExpr planned(e), evaluated(e);
        Rec r0 = recs[0];
        std::string first = std::string(" ") + r0.dat + r0.des + r0.forn + r0.val;
        rf.setRecord(first);
        planned.setSize(rv::expr::keySizeOf(rv::expr::Expression::compile(e).eval(rf)), 0);
        evaluated.setSize(planned.size(), 0);
        ASSERT_TRUE(planned.plan(fields)) << e;
        for (auto& r : recs) {
            std::string rec = std::string(" ") + r.dat + r.des + r.forn + r.val;
            rf.setRecord(rec);
            EXPECT_EQ(planned.keyOfRecord(rec), evaluated.key(rf)) << e << " / " << rec;
        }
    }
    KeyExpr notPlanned("upper(DES)");
    notPlanned.setSize(6, 0);
    EXPECT_FALSE(notPlanned.plan(fields));
}

// INDEX ON sorts keys that tie over long stretches (shared beginnings of
// 8, 16 and 24 bytes, whole keys repeated, blank keys) exactly as a plain
// sort of (key, record) does, ascending, descending and unique.
TEST(NtxTable, IndexOnSortsKeysThatTieOverLongStretches) {
    rv::test::TempDir dir("ntxsort");
    const std::string path = Table::create((dir / "TIES").string(), {{"K", 'C', 30, 0}});
    auto t = Table::open(path, OpenMode::Exclusive);
    std::mt19937 rng(77);
    std::vector<std::string> keys;
    for (int i = 0; i < 900; ++i) {
        std::string k;
        if (i % 50 != 49) k = std::string(8 * (1 + rng() % 3), 'P') + char('A' + rng() % 3) + std::to_string(rng() % 4);
        k.resize(30, ' ');
        keys.push_back(k);
        ASSERT_TRUE(t->appendBlank());
        t->setText("K", k);
    }
    t->commit();
    struct Case {
        bool descending, unique;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        std::vector<OrderEntry> want;
        for (std::size_t i = 0; i < keys.size(); ++i) want.push_back({keys[i], std::uint32_t(i + 1)});
        std::stable_sort(want.begin(), want.end(), [&](const OrderEntry& a, const OrderEntry& b) {
            return c.descending ? a.key > b.key : a.key < b.key;
        });
        if (c.unique)
            want.erase(std::unique(want.begin(), want.end(),
                                   [](const OrderEntry& a, const OrderEntry& b) { return a.key == b.key; }),
                       want.end());
        auto o = indexOn(*t, "K", (dir / "TIES.NTX").string(), {c.unique, c.descending});
        std::vector<OrderEntry> got = o->file().entries();
        ASSERT_EQ(got.size(), want.size()) << c.descending << c.unique;
        for (std::size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].key, want[i].key) << "entry " << i << " descending " << c.descending << " unique " << c.unique;
            ASSERT_EQ(got[i].recno, want[i].recno) << "entry " << i << " descending " << c.descending << " unique " << c.unique;
        }
    }
}

// A reindex gathers the keys of each order on its own, several orders at a
// time, straight from the file where the key is made of the record's bytes
// and through the evaluator (or, with memo fields, the table) where it is
// not. Each file comes out byte for byte as the bulk build of its entries
// sorted plainly, whatever the mix of orders, and the table keeps its place.
TEST(NtxTable, ReindexWritesEachFileAsTheBuildOfItsSortedEntries) {
    struct Order {
        const char* name;
        const char* key;
        bool unique, descending;
    };
    const std::vector<Order> orders = {
        {"K", "K", false, false},           {"KU", "K", true, false},      {"KD", "K", false, true},
        {"NK", "str(N,6)+K", false, false}, {"NKUD", "N", true, true},     {"UP", "upper(K)+str(N,6)", false, false},
        {"SUB", "subs(K,9,12)", false, true}};
    for (bool memo : {false, true}) {
        rv::test::TempDir dir("reindex");
        FieldList fields = {{"K", 'C', 30, 0}, {"N", 'N', 6, 0}};
        if (memo) fields.push_back({"M", 'M', 10, 0});
        const std::string path = Table::create((dir / "R").string(), fields);
        auto t = Table::open(path, OpenMode::Exclusive);
        std::mt19937 rng(memo ? 11 : 12);
        for (int i = 0; i < 2500; ++i) {
            ASSERT_TRUE(t->appendBlank());
            std::string k = std::string(8 * (rng() % 3), 'q') + char('a' + rng() % 3) + std::to_string(rng() % 40);
            t->setText("K", k);
            t->setInt("N", std::int64_t(rng() % 300) - 100);
            if (memo && i % 9 == 0) t->setMemo("M", "nota " + std::to_string(i));
            if (i % 13 == 0) t->deleteRecord();
        }
        t->commit();
        std::vector<KeyExpr*> exprs;
        for (auto& o : orders) {
            t->addOrder(indexOn(*t, o.key, (dir / (std::string(o.name) + ".NTX")).string(), {o.unique, o.descending}));
            exprs.push_back(const_cast<KeyExpr*>(dynamic_cast<NtxOrder*>(t->orderAt(t->orderCount()))->keyExpr()));
        }
        std::vector<std::vector<OrderEntry>> entries;
        collectKeys(*t, exprs, entries);
        ASSERT_TRUE(t->setOrder("NK"));
        t->goTo(1234);
        reindex(*t);
        EXPECT_EQ(t->order(), 4) << memo;
        EXPECT_EQ(t->recNo(), 1234u) << memo;
        for (size_t i = 0; i < orders.size(); ++i) {
            const Order& o = orders[i];
            std::vector<OrderEntry> want = entries[i];
            std::stable_sort(want.begin(), want.end(), [&](const OrderEntry& a, const OrderEntry& b) {
                return o.descending ? a.key > b.key : a.key < b.key;
            });
            if (o.unique)
                want.erase(std::unique(want.begin(), want.end(),
                                       [](const OrderEntry& a, const OrderEntry& b) { return a.key == b.key; }),
                           want.end());
            const NtxHeader h = dynamic_cast<NtxOrder*>(t->orderAt(int(i) + 1))->file().header();
            std::string built = (dir / "BUILT.NTX").string();
            buildNtx(built, h.expression, {h.keySize, h.decimals, o.unique, o.descending}, want);
            EXPECT_TRUE(rv::test::readFile(dir / (std::string(o.name) + ".NTX")) == rv::test::readFile(built))
                << o.name << (memo ? " with memo" : "");
        }
        // The reopened orders take the next writes.
        ASSERT_TRUE(t->appendBlank());
        t->setText("K", "aaa");
        t->commit();
        ASSERT_TRUE(t->setOrder("K"));
        EXPECT_TRUE(t->seek("aaa"));
        EXPECT_EQ(t->recNo(), t->recCount());
    }
}
