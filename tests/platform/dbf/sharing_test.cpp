// Several workstations on one table: readers while another writes keys, a
// writer that dies holding its locks, a disk that fills up, and a seeded
// random two-process run checked against the records afterwards.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/dbf/index_build.h"
#include "platform/dbf/ntx_order.h"
#include "platform/dbf/table.h"
#include "platform/dbf/transaction.h"
#include "tests/platform/dbf/error_kind.h"
#include "tests/support/child.h"
#include "tests/support/tempdir.h"

using namespace rv::dbf;

namespace {

const FieldList kFields = {{"COD", 'C', 6, 0}, {"NOM", 'C', 20, 0}, {"VAL", 'N', 12, 2}};
const std::vector<std::pair<std::string, std::string>> kKeys = {
    {"SHCOD", "COD"}, {"SHNOM", "NOM+COD"}, {"SHVAL", "str(VAL,12,2)+COD"}};

std::string code(unsigned n) {
    char b[8];
    std::snprintf(b, sizeof b, "C%05u", n);
    return b;
}

struct Shared {
    rv::test::TempDir dir{"sharing"};
    std::string path;
    explicit Shared(int records) {
        path = Table::create((dir / "SHARE").string(), kFields);
        auto t = Table::open(path, OpenMode::Exclusive);
        for (int i = 1; i <= records; ++i) {
            t->appendBlank();
            t->setText("COD", code(unsigned(i)));
            t->setText("NOM", "NOME " + std::to_string(i % 7));
            t->setScaled(t->fieldIndex("VAL"), i * 100, 2);
        }
        for (auto& [name, key] : kKeys) t->addOrder(indexOn(*t, key, ntx(name)));
        t->close();
    }
    std::string ntx(const std::string& name) const { return (dir / (name + ".NTX")).string(); }
    std::unique_ptr<Table> open(OpenMode mode = OpenMode::Shared) const {
        auto t = Table::open(path, mode);
        for (auto& [name, key] : kKeys) t->addOrder(NtxOrder::open(ntx(name), *t));
        return t;
    }
};

// Every order checked for structure and against a fresh sort of the records.
void expectOrdersExact(const Shared& s, const std::string& where) {
    auto t = Table::open(s.path, OpenMode::ReadOnly);
    std::vector<std::unique_ptr<KeyExpr>> exprs;
    std::vector<KeyExpr*> keys;
    for (auto& [name, key] : kKeys) {
        exprs.push_back(std::make_unique<KeyExpr>(key));
        exprs.back()->measure(*t);
        keys.push_back(exprs.back().get());
    }
    std::vector<std::vector<OrderEntry>> want;
    collectKeys(*t, keys, want);
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        auto chk = checkNtx(s.ntx(kKeys[i].first), &want[i]);
        EXPECT_TRUE(chk.ok()) << where << " " << kKeys[i].first << ": " << (chk.ok() ? "" : chk.problems[0]);
    }
}

// The table file itself: the header's count matches the file, the end byte
// follows the last record, every record starts with a delete flag.
void expectDbfSound(const std::string& path, std::uint32_t wantCount) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 32u);
    auto u = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(bytes[i])); };
    std::uint32_t count = u(4) | u(5) << 8 | u(6) << 16 | u(7) << 24;
    std::uint32_t hlen = u(8) | u(9) << 8, rlen = u(10) | u(11) << 8;
    EXPECT_EQ(count, wantCount);
    ASSERT_EQ(bytes.size(), std::size_t(hlen) + std::size_t(count) * rlen + 1) << "file size";
    EXPECT_EQ(bytes.back(), '\x1a');
    for (std::uint32_t n = 0; n < count; ++n) {
        char flag = bytes[hlen + std::size_t(n) * rlen];
        EXPECT_TRUE(flag == ' ' || flag == '*') << "record " << n + 1;
    }
}

}  // namespace

// A workstation changes a record's key: between its write and its commit the
// index still lists the record under the old key. A seek elsewhere must not
// report the old key as found on a record that no longer has it.
TEST(DbfSharing, SeekNeverFindsARecordUnderAKeyItNoLongerHas) {
    Shared s(50);
    auto writer = s.open();
    auto reader = s.open();
    reader->setOrder("SHCOD");
    writer->goTo(20);
    ASSERT_TRUE(writer->lockRecord());
    writer->setText("COD", "Z00020");  // written through, index not yet brought up to date

    for (bool soft : {false, true}) {
        bool found = reader->seek(code(20), soft);
        EXPECT_FALSE(found && reader->getText("COD") != code(20))
            << "found record " << reader->recNo() << " with " << reader->getText("COD");
        if (soft) {
            ASSERT_FALSE(reader->eof());
            EXPECT_EQ(reader->getText("COD"), code(21));
        }
    }
    EXPECT_TRUE(reader->seek(code(19)));
    EXPECT_EQ(reader->recNo(), 19u);

    writer->commit();
    writer->unlock();
    EXPECT_FALSE(reader->seek(code(20), false));
    ASSERT_TRUE(reader->seek("Z00020", false));
    EXPECT_EQ(reader->recNo(), 20u);
    expectOrdersExact(s, "after the commit");
}

// Another process keeps the record lock while it commits key changes; a
// reader in this process walks the order the whole time: every record it
// lands on is in key order and the table stays exact.
TEST(DbfSharing, ReaderWalksAnOrderWhileAnotherProcessCommitsKeyChanges) {
    Shared s(200);
    pid_t pid = rv::test::forkChild([&] {
        int rc = 0;
        auto t = s.open();
        std::mt19937 rng(7);
        for (int i = 0; i < 300; ++i) {
            t->goTo(1 + std::uint32_t(rng() % 200));
            if (!t->lockRecord()) continue;
            t->setText("NOM", "MUDA " + std::to_string(rng() % 50));
            t->setText("COD", code(1000 + unsigned(rng() % 9000)));
            t->commit();
            t->unlock();
        }
        t->close();
        return rc;
    }, "writer");
    auto r = s.open();
    r->setOrder("SHNOM");
    int walks = 0;
    for (;;) {
        int status = 0;
        bool done = waitpid(pid, &status, WNOHANG) == pid;
        for (r->goTop(); !r->eof(); r->skip()) {
            std::string k = r->currentKey();
            ASSERT_EQ(k.size(), 26u);
            EXPECT_EQ(r->getText("COD")[0], 'C') << "record " << r->recNo();
        }
        ++walks;
        if (done) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            break;
        }
    }
    r->close();
    EXPECT_GT(walks, 0);
    expectOrdersExact(s, "after the writer");
}

// The walk reads the entries ahead with their records in one read bracket
// of the order; another process commits key changes in transactions (its
// records and index pages applied under the order's lock). Every record a
// walk lands on, forwards or backwards, stands where its key sorts: never a
// record read after its entry moved.
TEST(DbfSharing, WalkReadsEntriesAndRecordsAsOneWhileAnotherProcessCommits) {
    Shared s(300);
    pid_t pid = rv::test::forkChild([&] {
        auto t = s.open();
        std::mt19937 rng(11);
        for (int i = 0; i < 150; ++i) {
            const std::uint32_t n = 1 + std::uint32_t(rng() % 300);
            Transaction tx(s.dir.str());
            if (!t->lockRecord(n)) continue;
            t->goTo(n);
            t->setText("NOM", "MUDA " + std::to_string(rng() % 40));
            t->setScaled(t->fieldIndex("VAL"), std::int64_t(rng() % 100000), 2);
            t->commit();
            tx.commit();
            t->unlock();
        }
        t->close();
        return 0;
    }, "writer");
    auto r = s.open();
    r->setOrder("SHNOM");
    int walks = 0;
    for (;;) {
        int status = 0;
        const bool done = waitpid(pid, &status, WNOHANG) == pid;
        const bool forward = walks % 2 == 0;
        std::string before;
        int landed = 0;
        for (forward ? r->goTop() : r->goBottom(); !r->eof() && !r->bof(); r->skip(forward ? 1 : -1)) {
            const std::string k = r->currentKey();
            if (landed++ > 0) {
                ASSERT_TRUE(forward ? before <= k : before >= k)
                    << "walk " << walks << ": record " << r->recNo() << " with key " << k << " after " << before;
            }
            before = k;
        }
        EXPECT_GT(landed, 250);
        ++walks;
        if (done) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            break;
        }
    }
    r->close();
    EXPECT_GT(walks, 1);
    expectOrdersExact(s, "after the writer");
}

// Walking a shared table costs a few calls per stretch of records read
// ahead, not a call or two per record; a page read by prefetch() is served
// from what was read until the process writes anything, and a lock still
// reads the record from the file.
TEST(DbfSharing, WalksAndPagesReadRecordsInStretches) {
    Shared s(2000);
    auto a = s.open();
    auto b = s.open();
    ASSERT_TRUE(a->setOrder("SHCOD"));
    os::resetCallCounts();
    std::uint32_t walked = 0;
    for (a->goTop(); !a->eof(); a->skip()) {
        ASSERT_EQ(a->getText("COD"), code(a->recNo()));
        ++walked;
    }
    EXPECT_EQ(walked, 2000u);
    const auto calls = os::callCounts().total();
    EXPECT_LT(calls, 2000u / 5) << calls << " calls for 2000 records in record order";

    // A page of records: one read for the stretch.
    std::vector<std::uint32_t> page;
    for (std::uint32_t n = 100; n < 300; n += 10) page.push_back(n);
    a->prefetch(page);
    os::resetCallCounts();
    for (std::uint32_t n : page) {
        a->goTo(n);
        EXPECT_EQ(a->getText("COD"), code(n));
    }
    EXPECT_EQ(os::callCounts().reads, 0u);
    // Another handle of this process writes: the page is read afresh.
    ASSERT_TRUE(b->lockRecord(150));
    b->goTo(150);
    b->setText("NOM", "NOVO");
    b->commit();
    b->unlock();
    a->goTo(150);
    EXPECT_EQ(a->getText("NOM").substr(0, 4), "NOVO");
    a->prefetch(page);
    pid_t pid = rv::test::forkChild([&] {
        auto t = s.open();
        if (!t->lockRecord(160)) return 2;
        t->goTo(160);
        t->setText("NOM", "OUTRO");
        t->commit();
        t->unlock();
        t->close();
        return 0;
    }, "writer");
    ASSERT_EQ(rv::test::waitChild(pid), 0);
    a->goTo(160);
    EXPECT_NE(a->getText("NOM").substr(0, 5), "OUTRO") << "the page as it was read";
    ASSERT_TRUE(a->lockRecord());
    EXPECT_EQ(a->getText("NOM").substr(0, 5), "OUTRO") << "a lock reads the record again";
    a->unlock();
    a->endPrefetch();
    a->goTo(170);
    os::resetCallCounts();
    a->goTo(180);
    EXPECT_EQ(os::callCounts().reads, 1u) << "after the page, each record is read from the file";
    a->close();
    b->close();
}

// A writer killed while it holds the append lock and a record lock: the
// locks vanish with the process and the table stays readable: count, end
// byte, whole records, sound index files; another workstation appends on.
TEST(DbfSharing, WriterKilledHoldingLocksLeavesASoundTable) {
    Shared s(30);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = rv::test::forkChild([&]() -> int {
        ::close(ready[0]);
        auto t = s.open();
        for (int i = 0; i < 5; ++i) {
            t->appendBlank();
            t->setText("COD", code(500 + unsigned(i)));
            t->commit();
        }
        t->goTo(3);
        t->lockRecord();
        t->lockFile();
        char c = 'r';
        if (::write(ready[1], &c, 1) != 1) return 3;
        for (;;) pause();
    }, "writer");
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    {
        auto t = s.open();
        t->goTo(3);
        EXPECT_FALSE(t->lockRecord());  // held by the other process
    }
    kill(pid, SIGKILL);
    EXPECT_EQ(rv::test::waitChild(pid), 100 + SIGKILL);

    expectDbfSound(s.path, 35);
    expectOrdersExact(s, "after the kill");
    auto t = s.open();
    t->goTo(3);
    EXPECT_TRUE(t->lockRecord());
    ASSERT_TRUE(t->appendBlank());
    t->setText("COD", code(900));
    t->commit();
    t->close();
    expectDbfSound(s.path, 36);
    expectOrdersExact(s, "after another append");
}

// The disk fills up (here: the file size limit of the process) in the middle
// of an append: the error is raised, the header never counts the record that
// was not written, and the file still ends with the end byte.
TEST(DbfSharing, FailedAppendRaisesAndLeavesTheTableReadable) {
    Shared s(10);
    pid_t pid = rv::test::forkChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        int rc = 0;
        auto t = Table::open(s.path, OpenMode::Shared);
        std::uint64_t size = std::filesystem::file_size(s.path);
        struct rlimit lim {size + 10, size + 10};  // room for part of a record only
        setrlimit(RLIMIT_FSIZE, &lim);
        try {
            t->appendBlank();
            rc = 4;  // no error raised
        } catch (const TableError& e) {
            if (e.kind() != TableError::Kind::Io) rc = 5;
        }
        if (rc == 0 && t->recCount() != 10) rc = 6;
        t->close();
        return rc;
    }, "appender");
    EXPECT_EQ(rv::test::waitChild(pid), 0);
    expectDbfSound(s.path, 10);
    auto t = s.open();
    ASSERT_TRUE(t->appendBlank());
    t->setText("COD", code(11));
    t->commit();
    t->close();
    expectDbfSound(s.path, 11);
    expectOrdersExact(s, "after the failed append");
}

// The index file cannot grow (disk full) while a split needs new pages: the
// error is raised and the file on disk is still a sound tree.
TEST(DbfSharing, IndexThatCannotGrowStaysSound) {
    rv::test::TempDir dir("ntxfull");
    std::string path = (dir / "FULL.NTX").string();
    NtxFile::Options opts;
    opts.keySize = 40;
    std::vector<OrderEntry> entries;
    for (std::uint32_t i = 1; i <= 300; ++i) entries.push_back({code(i * 2) + std::string(34, 'k'), i});
    buildNtx(path, "KEY", opts, entries);
    pid_t pid = rv::test::forkChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        try {
            auto f = NtxFile::open(path);
            std::uint64_t size = std::filesystem::file_size(path);
            struct rlimit lim {size, size};
            setrlimit(RLIMIT_FSIZE, &lim);
            for (std::uint32_t i = 1; i <= 300; ++i) f->insert(code(i * 2 + 1), 1000 + i);
        } catch (const TableError& e) {
            return e.kind() == TableError::Kind::Io ? 0 : 2;  // the write the system refused
        }
        return 3;
    }, "index writer");
    EXPECT_EQ(rv::test::waitChild(pid), 0);
    auto chk = checkNtx(path);
    EXPECT_TRUE(chk.ok()) << (chk.ok() ? "" : chk.problems[0]);
}

// Seeded random appends, key changes, deletes and recalls from two processes
// at once, each under its record locks; afterwards every order is exact.
// RV_SHARING_OPS raises the number of operations for longer manual runs.
TEST(DbfSharing, TwoProcessRandomWritesKeepEveryOrderExact) {
    int ops = 250;
    if (const char* e = std::getenv("RV_SHARING_OPS")) ops = std::max(1, std::atoi(e));
    unsigned seed = 20261217;
    if (const char* e = std::getenv("RV_SHARING_SEED")) seed = unsigned(std::strtoul(e, nullptr, 10));
    Shared s(20);
    auto worker = [&](unsigned wseed) {
        int appended = 0;
        auto t = s.open();
        std::mt19937 rng(wseed);
        for (int i = 0; i < ops; ++i) {
            unsigned what = rng() % 10;
            if (what < 4) {
                while (!t->appendBlank()) usleep(100);
                ++appended;
                t->setText("COD", code(rng() % 100000));
                t->setText("NOM", "N" + std::to_string(rng() % 40));
                t->setScaled(t->fieldIndex("VAL"), std::int64_t(rng() % 100000) - 50000, 2);
            } else {
                t->goTo(1 + std::uint32_t(rng() % t->recCount()));
                if (!t->lockRecord()) continue;
                t->refresh();
                if (what < 7) t->setText("NOM", "K" + std::to_string(rng() % 40));
                else if (what < 8) t->setScaled(t->fieldIndex("VAL"), std::int64_t(rng() % 1000), 2);
                else if (what < 9) t->deleteRecord();
                else t->recall();
            }
            if (rng() % 3 == 0) t->commit();
            if (rng() % 2 == 0) t->unlock();
            // A look-up in key order between the writes.
            t->setOrder(1 + int(rng() % 3));
            t->seek(code(rng() % 100000), true);
            t->setOrder(0);
        }
        t->close();
        return appended;
    };
    std::vector<pid_t> kids;
    int appendPipe[2];
    ASSERT_EQ(pipe(appendPipe), 0);
    for (unsigned k = 0; k < 2; ++k) {
        kids.push_back(rv::test::forkChild([&] {
            int n = worker(seed + k);
            return ::write(appendPipe[1], &n, sizeof n) != sizeof n ? 3 : 0;
        }, "worker " + std::to_string(k)));
    }
    ::close(appendPipe[1]);
    for (pid_t pid : kids) EXPECT_EQ(rv::test::waitChild(pid), 0) << "seed " << seed;
    int total = 0, n = 0;
    while (::read(appendPipe[0], &n, sizeof n) == sizeof n) total += n;
    ::close(appendPipe[0]);
    expectDbfSound(s.path, std::uint32_t(20 + total));
    expectOrdersExact(s, "seed " + std::to_string(seed));
}

// A reindex puts new files in place of the old ones with a rename; another
// workstation that has the old files open would go on writing into them and
// its changes would never reach the new files. So a reindex needs the table
// exclusively, and a refused one changes nothing.
TEST(DbfSharing, ReindexNeedsTheTableExclusively) {
    Shared s(40);
    auto a = s.open();
    auto b = s.open();
    EXPECT_EQ(rv::test::kindOf([&] { reindex(*a); }), TableError::Kind::Usage);
    ASSERT_TRUE(b->appendBlank());
    b->setText("COD", code(41));
    b->commit();
    b->close();
    a->close();
    expectOrdersExact(s, "after the refused reindex");

    auto x = s.open(OpenMode::Exclusive);
    reindex(*x);
    x->close();
    expectOrdersExact(s, "after the reindex");
}

// A workstation shows a record, another changes it and lets go, then the
// first locks it to edit: the lock must bring in the other's changes, or the
// first would write its stale copy back (losing them) and leave the orders
// listing keys no record has.
TEST(DbfSharing, LockingAShownRecordReadsTheOtherWorkstationsChanges) {
    Shared s(10);
    auto a = s.open();
    auto b = s.open();
    for (bool fileLock : {false, true}) {
        a->goTo(5);  // shown on screen
        ASSERT_TRUE(b->lockRecord(5));
        b->goTo(5);
        std::string cod = fileLock ? "Y00005" : "X00005";
        b->setText("COD", cod);
        b->setScaled(b->fieldIndex("VAL"), 12345, 2);
        b->commit();
        b->unlock();

        ASSERT_TRUE(fileLock ? a->lockFile() : a->lockRecord());
        EXPECT_EQ(a->getText("COD"), cod);
        a->setText("NOM", "EDITADO");
        a->commit();
        a->unlock();
        b->goTo(5);
        EXPECT_EQ(b->getText("COD"), cod);
        EXPECT_EQ(b->getMoney("VAL").cents(), 12345);
        EXPECT_EQ(b->getText("NOM").substr(0, 7), "EDITADO");
        expectOrdersExact(s, fileLock ? "file lock" : "record lock");
    }
}

// While one handle holds the file lock nobody else writes, so it keeps what
// it read; what it kept must never outlive the lock, nor hide a change made
// just before the lock was taken.
TEST(DbfSharing, WhatTheFileLockKeepsGoesWithTheLock) {
    Shared s(3000);  // several stretches of records
    auto a = s.open();
    auto b = s.open();
    ASSERT_TRUE(a->setOrder("SHCOD"));
    a->goTop();
    a->skip();  // on C00002, with entries read ahead
    ASSERT_EQ(a->recNo(), 2u);

    // A peer moves the next record to the top just before the lock is taken.
    ASSERT_TRUE(b->lockRecord(3));
    b->goTo(3);
    b->setText("COD", "A00003");
    b->commit();
    b->unlock();
    ASSERT_TRUE(a->lockFile());
    a->skip();
    EXPECT_EQ(a->recNo(), 4u) << "an entry read ahead before the lock was used";

    // The walk of a posting: every record in key order rewritten under the lock.
    std::uint32_t walked = 0;
    for (a->goTop(); !a->eof(); a->skip()) {
        a->setScaled(a->fieldIndex("VAL"), std::int64_t(a->recNo()) * 7, 2);
        ++walked;
    }
    EXPECT_EQ(walked, 3000u);
    const std::uint32_t probes[] = {1u, 3u, 421u, 1500u, 2999u, 3000u};
    for (std::uint32_t n : probes) {
        a->goTo(n);
        EXPECT_EQ(a->getScaled("VAL", 2), std::int64_t(n) * 7) << "record " << n << " read back by the writer";
    }
    EXPECT_FALSE(b->lockRecord(7));
    EXPECT_FALSE(b->appendBlank());
    a->commit();
    // Committed: every record is in the file for the others, the lock still held.
    for (std::uint32_t n : probes) {
        b->goTo(n);
        EXPECT_EQ(b->getScaled("VAL", 2), std::int64_t(n) * 7) << "record " << n << " read by a peer";
    }
    a->goTo(3000);
    a->setScaled(a->fieldIndex("VAL"), 1, 2);
    a->unlock();
    b->goTo(3000);
    EXPECT_EQ(b->getScaled("VAL", 2), 1) << "a record written just before the lock went";

    // Once the lock is gone the peer's changes show again, records and keys.
    ASSERT_TRUE(b->lockRecord(3000));
    b->goTo(3000);
    b->setText("COD", "B03000");
    b->setText("NOM", "MUDADO");
    b->commit();
    b->unlock();
    a->goTo(3000);  // the last record the writer read under the lock
    EXPECT_EQ(a->getText("NOM").substr(0, 6), "MUDADO");
    ASSERT_TRUE(a->seek("B03000"));
    EXPECT_EQ(a->recNo(), 3000u);
    ASSERT_TRUE(b->appendBlank());
    b->setText("COD", "A00000");
    b->commit();
    b->unlock();
    a->goTop();
    EXPECT_EQ(a->recNo(), 3001u);
    expectOrdersExact(s, "after the file lock");
}

// A write that leaves an order's key as it was leaves that index file
// untouched (so the other workstations' copies of its pages stay good).
TEST(DbfSharing, WriteTouchesOnlyTheOrdersWhoseKeyMoves) {
    Shared s(50);
    auto bytesOf = [](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    auto a = s.open();
    std::string cod = bytesOf(s.ntx("SHCOD")), nom = bytesOf(s.ntx("SHNOM")), val = bytesOf(s.ntx("SHVAL"));
    ASSERT_TRUE(a->lockRecord(20));
    a->goTo(20);
    a->setScaled(a->fieldIndex("VAL"), 99999, 2);
    a->commit();
    a->unlock();
    EXPECT_EQ(bytesOf(s.ntx("SHCOD")), cod);
    EXPECT_EQ(bytesOf(s.ntx("SHNOM")), nom);
    EXPECT_NE(bytesOf(s.ntx("SHVAL")), val);
    expectOrdersExact(s, "value changed");
}
