// Writes that fail part way through a change of a table with seven index
// files (a full disk, a machine that stops): whatever write is the last to
// reach the disk, the table opens again and each index is either exact, for
// every record as it was before the change or as it is after it, or the
// structure check finds it damaged (and a walk of it reports the file by
// name instead of hanging).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "platform/dbf/index_build.h"
#include "platform/dbf/ntx_order.h"
#include "platform/dbf/osfile.h"
#include "platform/dbf/table.h"
#include "tests/support/tempdir.h"

using namespace rv::dbf;
namespace fs = std::filesystem;

namespace {

const FieldList kFields = {
    {"DAT", 'C', 10, 0}, {"DES", 'C', 40, 0}, {"DOC", 'C', 10, 0}, {"LOC", 'C', 1, 0},
    {"FOR", 'N', 6, 0},  {"PED", 'C', 8, 0},  {"VAL", 'N', 12, 2},
};

const std::vector<std::pair<std::string, std::string>> kOrders = {
    {"FD", "subs(DAT,7,4)+subs(DAT,4,2)+subs(DAT,1,2)+DES"},
    {"FC", "DOC+DES"},
    {"FL", "LOC+subs(DAT,7,4)+subs(DAT,4,2)+subs(DAT,1,2)+DES+DOC"},  // 59 bytes
    {"FP", "str(FOR,6)+subs(DAT,7,4)+subs(DAT,4,2)+subs(DAT,1,2)"},
    {"FJ", "PED+DES"},
    {"FV", "VAL"},
    {"FU", "upper(left(DES,5))+strzero(FOR,6)"},
};

constexpr std::uint32_t kRecords = 240;

void fill(Table& t, std::uint32_t seed) {
    char b[16];
    std::snprintf(b, sizeof b, "%02u/%02u/%04u", 1 + seed % 28, 1 + seed % 12, 2020 + seed % 5);
    t.setText("DAT", b);
    t.setText("DES", "DESPESA " + std::to_string(seed * 7919 % 1000));
    t.setText("DOC", "NF" + std::to_string(seed * 31 % 977));
    t.setText("LOC", std::to_string(seed % 3));
    t.setInt("FOR", std::int64_t(seed * 13 % 2000));
    t.setText("PED", "P" + std::to_string(seed % 50));
    t.setScaled(t.fieldIndex("VAL"), std::int64_t(seed * 7717 % 200000) - 100000, 2);
}

// The pristine table and its indexes, made once and copied for each run.
const fs::path& pristine() {
    static rv::test::TempDir dir("ntxfail0");
    static bool made = false;
    if (!made) {
        std::string p = Table::create((dir / "PAG").string(), kFields);
        auto t = Table::open(p, OpenMode::Exclusive);
        for (std::uint32_t i = 1; i <= kRecords; ++i) {
            t->appendBlank();
            fill(*t, i);
        }
        for (auto& [name, key] : kOrders) t->addOrder(indexOn(*t, key, (dir / (name + ".NTX")).string()));
        t->close();
        made = true;
    }
    return dir.path();
}

using Keys = std::map<std::uint32_t, std::multiset<std::string>>;

// Keys of every record under each order, as the table's records say.
std::vector<Keys> keysOf(Table& t) {
    std::vector<std::unique_ptr<KeyExpr>> exprs;
    std::vector<KeyExpr*> ptrs;
    for (auto& o : kOrders) {
        exprs.push_back(std::make_unique<KeyExpr>(o.second));
        measureKey(t, *exprs.back());
        ptrs.push_back(exprs.back().get());
    }
    std::vector<std::vector<OrderEntry>> all;
    collectKeys(t, ptrs, all);
    std::vector<Keys> out(all.size());
    for (size_t i = 0; i < all.size(); ++i)
        for (auto& e : all[i]) out[i][e.recno].insert(e.key);
    return out;
}

}  // namespace

TEST(NtxFailures, EveryFailedIndexWriteLeavesExactOrDamagedIndexes) {
    struct Case {
        const char* name;
        OpenMode mode;
        std::function<void(Table&)> op;
    };
    const Case cases[] = {
        {"append", OpenMode::Shared, [](Table& t) {
             t.appendBlank();
             fill(t, 5000);
             t.commit();
             t.unlock();
         }},
        {"key change", OpenMode::Shared, [](Table& t) {
             for (std::uint32_t r : {3u, 77u, 150u}) {
                 t.goTo(r);
                 ASSERT_TRUE(t.lockRecord());
                 fill(t, r + 9000);
                 t.commit();
             }
             t.unlock();
         }},
        {"delete", OpenMode::Shared, [](Table& t) {
             t.goTo(10);
             ASSERT_TRUE(t.lockRecord());
             t.deleteRecord();
             t.commit();
             t.unlock();
         }},
        {"many changes", OpenMode::Exclusive, [](Table& t) {
             // Keys moved to one end: pages empty out and merge, and the
             // freed pages are taken again by the splits at the other end.
             for (std::uint32_t r = 1; r <= 30; ++r) {
                 t.goTo(r * 8);
                 t.setText("DES", "ZZ " + std::to_string(r));
                 t.setText("DOC", "ZZ" + std::to_string(r));
                 t.setText("PED", "ZZ" + std::to_string(r));
                 t.setText("DAT", "01/01/2030");
                 t.setText("LOC", "9");
                 t.setInt("FOR", 999999);
                 t.commit();
             }
         }},
        {"reindex", OpenMode::Exclusive, [](Table& t) { reindex(t); }},
    };
    const fs::path& src = pristine();
    const std::multiset<std::string> none;
    for (const Case& c : cases) {
        bool completed = false;
        int runs = 0;
        for (int k = 0; !completed && k < 3000; k += (k < 60 ? 1 : k < 200 ? 7 : 61)) {
            ++runs;
            rv::test::TempDir dir("ntxfail");
            for (auto& e : fs::directory_iterator(src)) fs::copy_file(e.path(), dir / e.path().filename());
            std::string path = (dir / "PAG.DBF").string();
            std::vector<Keys> before;
            {
                auto t = Table::open(path, OpenMode::ReadOnly);
                before = keysOf(*t);
            }
            {
                auto t = Table::open(path, c.mode);
                for (auto& o : kOrders) t->addOrder(NtxOrder::open((dir / (o.first + ".NTX")).string(), *t));
                os::failWritesAfter(k);
                try {
                    c.op(*t);
                    completed = true;
                } catch (const std::exception& e) {
                    auto* te = dynamic_cast<const TableError*>(&e);
                    EXPECT_TRUE(te && te->kind() == TableError::Kind::Io) << c.name << " " << k << ": " << e.what();
                }
                // The machine stops here: nothing more reaches the disk.
            }
            os::failWritesAfter(-1);

            std::unique_ptr<Table> t;
            try {
                t = Table::open(path, OpenMode::Exclusive);
            } catch (const TableError& e) {
                ADD_FAILURE() << c.name << " failing after " << k << " writes: " << e.what();
                continue;
            }
            std::vector<Keys> after = keysOf(*t);
            int damagedSeen = 0;
            for (size_t i = 0; i < kOrders.size(); ++i) {
                std::string ntx = (dir / (kOrders[i].first + ".NTX")).string();
                auto shape = checkNtx(ntx);
                if (!shape.ok()) {
                    ++damagedSeen;
                    // Whoever walks it is told which file is damaged, or reads it through.
                    try {
                        NtxFile::open(ntx)->entries();
                    } catch (const std::exception& e) {
                        EXPECT_NE(std::string(e.what()).find(kOrders[i].first + ".NTX"), std::string::npos)
                            << c.name << " " << k << ": " << e.what();
                    }
                    continue;
                }
                Keys got;
                for (auto& e : NtxFile::open(ntx)->entries()) got[e.recno].insert(e.key);
                std::set<std::uint32_t> recs;
                for (auto* m : {&got, &before[i], &after[i]})
                    for (auto& [r, _] : *m) recs.insert(r);
                for (std::uint32_t r : recs) {
                    auto at = [&](const Keys& m) -> const std::multiset<std::string>& {
                        auto it = m.find(r);
                        return it == m.end() ? none : it->second;
                    };
                    const auto& g = at(got);
                    EXPECT_TRUE(g == at(before[i]) || g == at(after[i]))
                        << c.name << " failing after " << k << " writes: " << kOrders[i].first << " record " << r
                        << " has " << g.size() << " entries, none as before or after";
                }
            }
            if (completed) {
                EXPECT_EQ(damagedSeen, 0) << c.name;
            }
        }
        EXPECT_TRUE(completed) << c.name << " never completed in " << runs << " runs";
    }
}
