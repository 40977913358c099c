// Engine transactions: writes across a table, its index files and its memo
// file reach the files all together or not at all. Reads inside see the
// transaction's own writes; other processes see the files as they were; a
// process killed at any write of its commit, or a full disk at any write,
// leaves the folder as before or as after, byte for byte, once someone
// opens it again (or waits on the dead writer's locks).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>

#include "platform/dbf/index_build.h"
#include "platform/dbf/ntx_order.h"
#include "platform/dbf/osfile.h"
#include "platform/dbf/table.h"
#include "platform/dbf/transaction.h"
#include "tests/support/child.h"
#include "tests/support/tempdir.h"

using namespace rv::dbf;
namespace fs = std::filesystem;
using rv::Money;

namespace {

struct NoFaults {
    ~NoFaults() { os::faultAfterWrites(-1, os::WriteFault::Fail); }
};

const std::vector<std::pair<std::string, std::string>> kOrders = {
    {"MOVK", "COD"},
    {"MOVD", "subs(DAT,7,4)+subs(DAT,4,2)+subs(DAT,1,2)+COD"},
};

// A table of 120 movements with two index files and memos.
void makeFolder(const fs::path& dir) {
    std::string p = Table::create((dir / "MOV").string(),
                                  {{"COD", 'C', 8, 0}, {"DAT", 'C', 10, 0}, {"VAL", 'N', 12, 2}, {"OBS", 'M', 10, 0}});
    auto t = Table::open(p, OpenMode::Exclusive);
    for (int i = 1; i <= 120; ++i) {
        t->appendBlank();
        char cod[16], dat[16];
        std::snprintf(cod, sizeof cod, "C%05d", i * 37 % 1000);
        std::snprintf(dat, sizeof dat, "%02d/%02d/2026", 1 + i % 28, 1 + i % 12);
        t->setText("COD", cod);
        t->setText("DAT", dat);
        t->setMoney("VAL", Money::fromCents(1000 + i));
        if (i % 4 == 0) t->setMemo("OBS", "nota " + std::to_string(i));
    }
    for (auto& [name, key] : kOrders) t->addOrder(indexOn(*t, key, (dir / (name + ".NTX")).string()));
    t->close();
}

std::unique_ptr<Table> openMov(const fs::path& dir, OpenMode mode = OpenMode::Shared) {
    auto t = Table::open((dir / "MOV.DBF").string(), mode);
    for (auto& [name, key] : kOrders) t->addOrder(NtxOrder::open((dir / (name + ".NTX")).string(), *t));
    return t;
}

// The files of the folder, byte for byte (journals aside).
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("RVJ_", 0) == 0) continue;
        out[name] = rv::test::readFile(e.path());
    }
    return out;
}

std::vector<std::string> journals(const fs::path& dir) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("RVJ_", 0) == 0) out.push_back(e.path().filename().string());
    return out;
}

// One change of several records, keys, memos and the file's length, in one
// transaction: record 2 gets another key, value and a long memo, record 5
// is deleted, 60 records are appended (the index pages split).
void bigChange(Table& t, const fs::path& dir) {
    Transaction tx(dir.string());
    t.goTo(2);
    if (!t.lockRecord()) throw std::runtime_error("lock refused");
    t.setText("COD", "ZZ00002");
    t.setMoney("VAL", Money::fromCents(-777));
    t.setMemo("OBS", std::string(1500, 'x'));
    t.goTo(5);
    if (!t.lockRecord()) throw std::runtime_error("lock refused");
    t.deleteRecord();
    for (int i = 0; i < 60; ++i) {
        if (!t.appendBlank()) throw std::runtime_error("append refused");
        t.setText("COD", "N" + std::to_string(1000 + i));
        t.setText("DAT", "15/06/2026");
        t.setMoney("VAL", Money::fromCents(i));
        if (i % 10 == 0) t.setMemo("OBS", "nova " + std::to_string(i));
    }
    t.commit();
    tx.commit();
    t.unlock();
}

// Every index holds exactly the table's keys.
void expectSound(const fs::path& dir, const std::string& what) {
    auto t = Table::open((dir / "MOV.DBF").string(), OpenMode::ReadOnly);
    for (auto& [name, key] : kOrders) {
        KeyExpr k(key);
        measureKey(*t, k);
        std::vector<std::vector<OrderEntry>> all;
        std::vector<KeyExpr*> keys{&k};
        collectKeys(*t, keys, all);
        NtxCheck c = checkNtx((dir / (name + ".NTX")).string(), &all[0]);
        EXPECT_TRUE(c.ok()) << what << " " << name << ": " << (c.problems.empty() ? "" : c.problems[0]);
    }
}

}  // namespace

TEST(DbfTransaction, ReadsSeeTheirOwnWritesOthersTheFilesAsTheyWere) {
    rv::test::TempDir dir("txnread");
    makeFolder(dir.path());
    const auto before = snapshot(dir.path());
    auto t = openMov(dir.path());
    auto other = openMov(dir.path());  // a second handle of this process
    {
        Transaction tx(dir.str());
        t->goTo(7);
        ASSERT_TRUE(t->lockRecord());
        t->setText("COD", "AAA0007");
        t->setMemo("OBS", std::string(900, 'm'));
        ASSERT_TRUE(t->appendBlank());
        t->setText("COD", "AAA9999");
        t->commit();
        // This process: records, file length, index pages and memo blocks as written.
        EXPECT_EQ(other->recCount(), 121u);
        other->setOrder("MOVK");
        ASSERT_TRUE(other->seek("AAA0007"));
        EXPECT_EQ(other->recNo(), 7u);
        EXPECT_EQ(other->getMemo("OBS"), std::string(900, 'm'));
        ASSERT_TRUE(other->seek("AAA9999"));
        EXPECT_EQ(other->recNo(), 121u);
        // Another process: the files as they were.
        pid_t pid = rv::test::forkChild([&] {
            auto t2 = Table::open((dir / "MOV.DBF").string(), OpenMode::ReadOnly);
            t2->goTo(7);
            return t2->recCount() == 120 && t2->getText("COD") != "AAA0007 " ? 0 : 3;
        });
        EXPECT_EQ(rv::test::waitChild(pid), 0);
        EXPECT_EQ(snapshot(dir.path()), before);
    }  // rolled back
    EXPECT_EQ(snapshot(dir.path()), before);
    EXPECT_EQ(t->recCount(), 120u);
    t->goTo(7);
    EXPECT_NE(t->getText("COD").substr(0, 7), "AAA0007");
    other->setOrder("MOVK");
    EXPECT_FALSE(other->seek("AAA9999"));
    t->unlock();
    // The same change committed reaches the files for everyone.
    {
        Transaction tx(dir.str());
        t->goTo(7);
        ASSERT_TRUE(t->lockRecord());
        t->setText("COD", "AAA0007");
        tx.commit();
    }
    t->unlock();
    auto fresh = openMov(dir.path(), OpenMode::ReadOnly);
    fresh->setOrder("MOVK");
    ASSERT_TRUE(fresh->seek("AAA0007"));
    EXPECT_EQ(fresh->recNo(), 7u);
    expectSound(dir.path(), "committed");
}

TEST(DbfTransaction, KilledAtEveryWriteLeavesTheFolderAsBeforeOrAfter) {
    rv::test::TempDir pristine("txnkill0");
    makeFolder(pristine.path());
    const auto before = snapshot(pristine.path());
    auto copy = [&](const rv::test::TempDir& to) {
        for (auto& e : fs::directory_iterator(pristine.path()))
            if (e.path().filename().string().rfind("RVJ_", 0) != 0) fs::copy_file(e.path(), to / e.path().filename());
    };
    std::map<std::string, std::string> after;
    {
        rv::test::TempDir dir("txnkilla");
        copy(dir);
        pid_t pid = rv::test::forkChild([&] {
            auto t = openMov(dir.path());
            bigChange(*t, dir.path());
            return 0;
        });
        ASSERT_EQ(rv::test::waitChild(pid), 0);
        after = snapshot(dir.path());
        ASSERT_NE(after, before);
    }
    int kills = 0, asBefore = 0;
    bool completed = false;
    for (int k = 0; !completed && k < 400; ++k) {
        rv::test::TempDir dir("txnkill");
        copy(dir);
        pid_t pid = rv::test::forkChild([&] {
            auto t = openMov(dir.path());
            os::faultAfterWrites(k, os::WriteFault::Kill);
            bigChange(*t, dir.path());
            return 0;
        });
        const int rc = rv::test::waitChild(pid);
        if (rc == 0) completed = true;
        else ASSERT_EQ(rc, 100 + SIGKILL) << "write " << k;
        if (!completed) ++kills;
        // The next one to open the folder puts back what a dead writer left.
        openMov(dir.path(), OpenMode::ReadOnly)->close();
        const auto now = snapshot(dir.path());
        EXPECT_TRUE(now == before || now == after) << "killed at write " << k;
        if (now == before) ++asBefore;
        EXPECT_TRUE(journals(dir.path()).empty()) << "killed at write " << k;
        expectSound(dir.path(), "killed at write " + std::to_string(k));
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(kills, 5);
    EXPECT_GT(asBefore, 0);
}

// A dead writer reached the folder through another path (a workstation
// with another mount point, here a link): whoever opens the folder by its
// own path still finds the files the journal names and puts them back.
TEST(DbfTransaction, AJournalIsRolledBackFromAnotherPathToTheFolder) {
    rv::test::TempDir pristine("txnpath0");
    makeFolder(pristine.path());
    const auto before = snapshot(pristine.path());
    int hot = 0;
    for (int k = 1; k < 400 && hot < 3; k += 7) {
        rv::test::TempDir dir("txnpath");
        rv::test::TempDir other("txnpathl");
        for (auto& e : fs::directory_iterator(pristine.path())) fs::copy_file(e.path(), dir / e.path().filename());
        const fs::path link = other / "dados";
        fs::create_directory_symlink(dir.path(), link);
        pid_t pid = rv::test::forkChild([&] {
            auto t = openMov(link);
            os::faultAfterWrites(k, os::WriteFault::Kill);
            bigChange(*t, link);
            return 0;
        });
        if (rv::test::waitChild(pid) == 0) break;
        fs::remove(link);  // that path is gone for everyone else
        if (journals(dir.path()).empty() || snapshot(dir.path()) == before) continue;
        ++hot;
        openMov(dir.path(), OpenMode::ReadOnly)->close();
        EXPECT_EQ(snapshot(dir.path()), before) << "killed at write " << k;
        EXPECT_TRUE(journals(dir.path()).empty()) << "killed at write " << k;
        expectSound(dir.path(), "killed at write " + std::to_string(k));
    }
    EXPECT_GT(hot, 0) << "no kill left a journal and changed files";
}

TEST(DbfTransaction, AWriteRefusedAtAnyPointChangesNothingAndTheProgramGoesOn) {
    struct Case {
        const char* name;
        os::WriteFault fault;
        TableError::Kind kind;
    };
    const Case cases[] = {
        {"disk full", os::WriteFault::DiskFull, TableError::Kind::DiskFull},
        {"I/O error", os::WriteFault::Fail, TableError::Kind::Io},
    };
    NoFaults restore;
    for (const Case& c : cases) {
        bool completed = false;
        int refused = 0;
        for (int k = 0; !completed && k < 400; ++k) {
            rv::test::TempDir dir("txnfull");
            makeFolder(dir.path());
            const auto before = snapshot(dir.path());
            {
                auto t = openMov(dir.path());
                os::faultAfterWrites(k, c.fault);
                try {
                    bigChange(*t, dir.path());
                    completed = true;
                } catch (const TableError& e) {
                    ++refused;
                    EXPECT_EQ(e.kind(), c.kind) << c.name << " " << k << ": " << e.what();
                    EXPECT_FALSE(e.file().empty());
                    EXPECT_NE(std::string(e.what()).find(e.file()), std::string::npos) << e.what();
                    // A table's file, never the journal (a work file the user does not know).
                    EXPECT_EQ(std::filesystem::path(e.file()).filename().string().rfind("RVJ_", 0), std::string::npos)
                        << c.name << " " << k << ": " << e.what();
                }
                os::faultAfterWrites(-1, os::WriteFault::Fail);
                if (!completed && c.fault == os::WriteFault::DiskFull) {
                    // Put back at once: the files and what the handle shows.
                    EXPECT_EQ(snapshot(dir.path()), before) << c.name << " " << k;
                    EXPECT_EQ(t->recCount(), 120u) << c.name << " " << k;
                    t->goTo(2);
                    EXPECT_NE(t->getText("COD").substr(0, 7), "ZZ00002") << c.name << " " << k;
                }
                t->unlock();
            }
            if (completed) continue;
            // Whoever opens the folder next finds it as it was, and the
            // same change then goes through.
            openMov(dir.path(), OpenMode::ReadOnly)->close();
            EXPECT_EQ(snapshot(dir.path()), before) << c.name << " " << k;
            expectSound(dir.path(), std::string(c.name) + " " + std::to_string(k));
            auto t = openMov(dir.path());
            bigChange(*t, dir.path());
            t->close();
            expectSound(dir.path(), std::string(c.name) + " then " + std::to_string(k));
        }
        EXPECT_TRUE(completed) << c.name;
        EXPECT_GT(refused, 3) << c.name;
    }
}

TEST(DbfTransaction, AWaiterOnADeadWritersLockRollsItsJournalBack) {
    rv::test::TempDir dir("txnwait");
    makeFolder(dir.path());
    const auto before = snapshot(dir.path());
    int toChild[2], toParent[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);
    pid_t pid = rv::test::forkChild([&] {
        auto t = openMov(dir.path());
        Transaction tx(dir.str());
        t->goTo(2);
        if (!t->lockRecord()) return 2;
        t->setMoney("VAL", Money::fromCents(123456));
        t->setText("COD", "ZZ00002");
        for (int i = 0; i < 30; ++i) {
            if (!t->appendBlank()) return 2;
            t->setText("COD", "W" + std::to_string(i));
        }
        char c = 'L';
        if (::write(toParent[1], &c, 1) != 1 || ::read(toChild[0], &c, 1) != 1) return 2;
        // Dies while applying: after the journal and its flush and two
        // writes into the files.
        os::faultAfterWrites(4, os::WriteFault::Kill);
        tx.commit();
        return 0;
    });
    char c;
    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
    auto t = openMov(dir.path());
    t->goTo(2);
    EXPECT_FALSE(t->lockRecord());  // the writer holds it
    ASSERT_EQ(::write(toChild[1], &c, 1), 1);
    ASSERT_EQ(rv::test::waitChild(pid), 100 + SIGKILL);
    EXPECT_NE(snapshot(dir.path()), before);  // half applied
    EXPECT_EQ(journals(dir.path()).size(), 1u);
    // The lock is free now: taking it rolls the dead writer back first.
    ASSERT_TRUE(t->lockRecord());
    EXPECT_EQ(t->getMoney("VAL"), Money::fromCents(1002));
    EXPECT_EQ(t->recCount(), 120u);
    t->setOrder("MOVK");
    EXPECT_FALSE(t->seek("ZZ00002"));
    EXPECT_FALSE(t->seek("W1"));
    t->unlock();
    EXPECT_EQ(snapshot(dir.path()), before);
    EXPECT_TRUE(journals(dir.path()).empty());
}

TEST(DbfTransaction, AnIndexReaderMeetingAChangeCutShortRollsItBack) {
    rv::test::TempDir dir("txnntx");
    makeFolder(dir.path());
    const auto before = snapshot(dir.path());
    auto reader = openMov(dir.path(), OpenMode::ReadOnly);
    pid_t pid = rv::test::forkChild([&] {
        auto t = openMov(dir.path());
        Transaction tx(dir.str());
        t->goTo(3);
        if (!t->lockRecord()) return 2;
        t->setText("COD", "AAAAAAA");
        // Killed once the index's header carries the mark of a change being applied.
        os::faultAfterWrites(4, os::WriteFault::Kill);
        tx.commit();
        return 0;
    });
    ASSERT_EQ(rv::test::waitChild(pid), 100 + SIGKILL);
    EXPECT_NE(snapshot(dir.path()), before);
    // A handle open all along: its next look at the index meets the mark.
    reader->setOrder("MOVK");
    reader->goTop();
    EXPECT_NE(reader->getText("COD").substr(0, 7), "AAAAAAA");
    EXPECT_EQ(snapshot(dir.path()), before);
    EXPECT_TRUE(journals(dir.path()).empty());
}
