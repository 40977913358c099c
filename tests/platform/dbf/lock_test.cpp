#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <set>

#include "platform/dbf/table.h"
#include "tests/platform/dbf/error_kind.h"
#include "tests/support/child.h"
#include "tests/support/tempdir.h"

using namespace rv;
using namespace rv::dbf;

namespace {

using rv::test::kindOf;

std::string makeTable(const rv::test::TempDir& dir, int records) {
    std::string p = Table::create((dir / "LOCKS").string(), {{"TAG", 'C', 12, 0}, {"N", 'N', 6, 0}, {"OBS", 'M', 10, 0}});
    auto t = Table::open(p, OpenMode::Exclusive);
    for (int i = 1; i <= records; ++i) {
        t->appendBlank();
        t->setInt("N", i);
    }
    t->close();
    return p;
}

// A child process that runs `body` and reports through its exit code.
class Child {
public:
    explicit Child(const std::function<int(int readFd, int writeFd)>& body) {
        if (pipe(toChild_) != 0 || pipe(toParent_) != 0) throw std::runtime_error("pipe");
        pid_ = rv::test::forkChild([&] {
            ::close(toChild_[1]);
            ::close(toParent_[0]);
            return body(toChild_[0], toParent_[1]);
        });
        ::close(toChild_[0]);
        ::close(toParent_[1]);
    }
    ~Child() {
        if (pid_ > 0) wait();
        ::close(toChild_[1]);
        ::close(toParent_[0]);
    }
    // Waits for the child's one-byte signal.
    char await() {
        char c = 0;
        if (::read(toParent_[0], &c, 1) != 1) return 0;
        return c;
    }
    void tell(char c = 'g') {
        if (::write(toChild_[1], &c, 1) != 1) ADD_FAILURE() << "write to child";
    }
    int wait() {
        int rc = rv::test::waitChild(pid_);
        pid_ = -1;
        return rc;
    }

private:
    pid_t pid_ = -1;
    int toChild_[2], toParent_[2];
};

void signal(int fd, char c) {
    if (::write(fd, &c, 1) != 1) _exit(3);
}
char waitFor(int fd) {
    char c = 0;
    if (::read(fd, &c, 1) != 1) _exit(4);
    return c;
}

}  // namespace

TEST(DbfLocks, RecordFileAndAppendLocksBetweenHandles) {
    rv::test::TempDir dir;
    std::string p = makeTable(dir, 3);
    auto a = Table::open(p);
    auto b = Table::open(p);
    a->goTo(1);
    b->goTo(1);
    EXPECT_EQ(kindOf([&] { a->setInt("N", 9); }), TableError::Kind::NotLocked);
    EXPECT_TRUE(a->lockRecord());
    EXPECT_TRUE(a->lockRecord());  // held already
    EXPECT_FALSE(b->lockRecord());
    EXPECT_FALSE(b->lockFile());
    a->setInt("N", 9);
    b->refresh();
    EXPECT_EQ(b->getInt("N"), 9);  // written through at once
    // A new record lock replaces the previous one.
    a->goTo(2);
    EXPECT_TRUE(a->lockRecord());
    EXPECT_EQ(a->lockedRecord(), 2u);
    EXPECT_TRUE(b->lockRecord());  // record 1 is free again
    EXPECT_EQ(kindOf([&] { a->goTo(1), a->setInt("N", 1); }), TableError::Kind::NotLocked);
    b->unlock();
    a->unlock();
    // The file lock excludes record locks and appends of others.
    EXPECT_TRUE(a->lockFile());
    EXPECT_FALSE(b->lockRecord(3));
    EXPECT_FALSE(b->appendBlank());
    a->goTo(3);
    a->setInt("N", 33);  // no record lock needed under the file lock
    a->unlock();
    // Appending locks the new record.
    ASSERT_TRUE(b->appendBlank());
    EXPECT_EQ(b->recNo(), 4u);
    EXPECT_EQ(a->recCount(), 4u);
    EXPECT_FALSE(a->lockRecord(4));
    EXPECT_FALSE(a->lockFile());
    b->setText("TAG", "novo");
    b->commit();
    b->unlock();
    EXPECT_TRUE(a->lockFile());
}

TEST(DbfLocks, FurtherRecordLocksAndAHeldAppendLockLastUntilUnlock) {
    rv::test::TempDir dir;
    std::string p = makeTable(dir, 4);
    auto a = Table::open(p);
    auto b = Table::open(p);
    ASSERT_TRUE(b->lockRecord(3));
    EXPECT_TRUE(a->lockAlso(1));
    EXPECT_TRUE(a->lockAlso(2));
    EXPECT_FALSE(a->lockAlso(3));  // held by the other handle
    // A record lock taken and replaced meanwhile keeps the further ones.
    a->goTo(4);
    ASSERT_TRUE(a->lockRecord());
    a->goTo(1);
    ASSERT_TRUE(a->lockRecord());
    EXPECT_TRUE(b->lockRecord(4));  // record 4 was given back by the replacement
    EXPECT_FALSE(b->lockRecord(1));
    EXPECT_FALSE(b->lockRecord(2));
    a->goTo(2);
    a->setInt("N", 22);
    // The held append lock: the other handle cannot append, this one appends
    // as often as it needs and keeps its further locks.
    b->unlock();
    EXPECT_TRUE(a->holdAppend());
    EXPECT_FALSE(b->appendBlank());
    ASSERT_TRUE(a->appendBlank());
    ASSERT_TRUE(a->appendBlank());
    EXPECT_EQ(a->recNo(), 6u);
    EXPECT_TRUE(b->lockRecord(5));  // given back by the second append
    EXPECT_FALSE(b->lockRecord(6));
    b->unlock();
    a->goTo(2);
    a->setInt("N", 2);
    a->commit();
    EXPECT_FALSE(b->lockRecord(2));
    a->unlock();
    for (std::uint32_t n : {1u, 2u, 6u}) EXPECT_TRUE(b->lockRecord(n)) << n;
    ASSERT_TRUE(b->appendBlank());
    EXPECT_EQ(b->recNo(), 7u);
    b->unlock();
}

TEST(DbfLocks, HeldRecordLockRefusesAnotherProcess) {
    rv::test::TempDir dir;
    std::string p = makeTable(dir, 2);
    Child c([&](int in, int out) {
        auto t = Table::open(p);
        t->goTo(2);
        if (!t->lockRecord()) return 10;
        signal(out, 'L');
        waitFor(in);
        return 0;
    });
    ASSERT_EQ(c.await(), 'L');
    auto t = Table::open(p);
    t->goTo(2);
    EXPECT_FALSE(t->lockRecord());
    EXPECT_FALSE(t->lockFile());
    t->goTo(1);
    EXPECT_TRUE(t->lockRecord());
    c.tell();
    EXPECT_EQ(c.wait(), 0);
    t->goTo(2);
    EXPECT_TRUE(t->lockRecord());  // the lock went with the other process
}

TEST(DbfLocks, ClosingOneAliasKeepsTheOtherAliasLocksAcrossProcesses) {
    rv::test::TempDir dir;
    std::string p = makeTable(dir, 2);
    Child c([&](int in, int out) {
        auto first = Table::open(p);   // alias one
        auto second = Table::open(p);  // the same file under a second alias
        first->goTo(1);
        second->goTo(2);
        if (!first->lockRecord() || !second->lockRecord()) return 10;
        second->close();
        signal(out, 'C');
        waitFor(in);
        return first->isRecordLocked(1) ? 0 : 12;
    });
    ASSERT_EQ(c.await(), 'C');
    auto t = Table::open(p);
    t->goTo(1);
    EXPECT_FALSE(t->lockRecord());  // still held through the open alias
    t->goTo(2);
    EXPECT_TRUE(t->lockRecord());   // went with the closed alias
    c.tell();
    EXPECT_EQ(c.wait(), 0);
}

TEST(DbfLocks, ExclusiveAndSharedOpeningsExcludeEachOtherAcrossProcesses) {
    rv::test::TempDir dir;
    std::string p = makeTable(dir, 1);
    for (OpenMode childMode : {OpenMode::Exclusive, OpenMode::Shared}) {
        Child c([&](int in, int out) {
            auto t = Table::open(p, childMode);
            signal(out, 'O');
            waitFor(in);
            return 0;
        });
        ASSERT_EQ(c.await(), 'O');
        OpenMode mine = childMode == OpenMode::Exclusive ? OpenMode::Shared : OpenMode::Exclusive;
        EXPECT_EQ(kindOf([&] { Table::open(p, mine); }), TableError::Kind::InUse);
        if (childMode == OpenMode::Exclusive) {
            EXPECT_EQ(kindOf([&] { Table::open(p, OpenMode::ReadOnly); }), TableError::Kind::InUse);
        }
        c.tell();
        EXPECT_EQ(c.wait(), 0);
        Table::open(p, mine)->close();
    }
}

// Two processes append at once: every record is there, whole, memo included.
TEST(DbfLocks, AppendsFromTwoProcessesLoseNothing) {
    rv::test::TempDir dir;
    std::string p = makeTable(dir, 0);
    constexpr int kEach = 150;
    auto writer = [&](char who) {
        return [&, who](int in, int) {
            waitFor(in);
            auto t = Table::open(p);
            for (int i = 1; i <= kEach; ++i) {
                int tries = 0;
                while (!t->appendBlank())
                    if (++tries > 1000) return 11;
                std::string tag = std::string(1, who) + std::to_string(i);
                t->setText("TAG", tag);
                t->setInt("N", i);
                t->setMemo("OBS", "memo de " + tag + std::string(std::size_t(i * 7 % 900), who));
                t->commit();
                t->unlock();
            }
            t->close();
            return 0;
        };
    };
    Child a(writer('A'));
    Child b(writer('B'));
    a.tell();
    b.tell();
    EXPECT_EQ(a.wait(), 0);
    EXPECT_EQ(b.wait(), 0);
    auto t = Table::open(p, OpenMode::ReadOnly);
    ASSERT_EQ(t->recCount(), 2u * kEach);
    std::map<char, std::set<int>> seen;
    for (t->goTop(); !t->eof(); t->skip()) {
        std::string tag = t->getText("TAG");
        char who = tag[0];
        int i = static_cast<int>(t->getInt("N"));
        ASSERT_TRUE(who == 'A' || who == 'B') << t->recNo();
        EXPECT_EQ(tag, (std::string(1, who) + std::to_string(i) + std::string(12, ' ')).substr(0, 12));
        EXPECT_EQ(t->getMemo("OBS"), "memo de " + std::string(1, who) + std::to_string(i) +
                                         std::string(std::size_t(i * 7 % 900), who));
        seen[who].insert(i);
    }
    EXPECT_EQ(seen['A'].size(), std::size_t(kEach));
    EXPECT_EQ(seen['B'].size(), std::size_t(kEach));
}
