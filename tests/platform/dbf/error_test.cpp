// What leaves the engine is a TableError whose kind the caller can test and
// whose message names the file: damaged index files, keys and filters the
// evaluator refuses, and the operating system's refusals.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/dbf/index_build.h"
#include "platform/dbf/memory_order.h"
#include "platform/dbf/ntx_order.h"
#include "platform/dbf/table.h"
#include "platform/expr/expr.h"
#include "tests/platform/dbf/error_kind.h"
#include "tests/support/tempdir.h"

using namespace rv;
using namespace rv::dbf;
using rv::test::kindOf;
namespace fs = std::filesystem;

namespace {

struct Caught {
    TableError::Kind kind = TableError::Kind::Usage;
    std::string file, message;
};

// The TableError a call raises; a test failure when it raises anything else.
Caught caught(const std::function<void()>& f) {
    try {
        f();
    } catch (const TableError& e) {
        return {e.kind(), e.file(), e.what()};
    } catch (const std::exception& e) {
        ADD_FAILURE() << "not a TableError: " << e.what();
        return {};
    }
    ADD_FAILURE() << "no error";
    return {};
}

std::string made(const rv::test::TempDir& dir) {
    std::string p = Table::create((dir / "ITENS").string(), {{"COD", 'C', 4, 0}, {"QTD", 'N', 3, 0}});
    auto t = Table::open(p, OpenMode::Exclusive);
    t->appendBlank();
    t->setText("COD", "A");
    t->setInt("QTD", 1);
    t->close();
    return p;
}

}  // namespace

TEST(EngineErrors, DamagedIndexFileIsDamagedIndexNamingTheFile) {
    rv::test::TempDir dir;
    auto t = Table::open(made(dir), OpenMode::Exclusive);
    const std::string ntx = (dir / "ITCOD.NTX").string();
    indexOn(*t, "COD", ntx);
    {
        std::fstream f(ntx, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(0);
        f.put(char(0x77));  // not an NTX signature
    }
    Caught c = caught([&] { t->addOrder(NtxOrder::open(ntx, *t)); });
    EXPECT_EQ(c.kind, TableError::Kind::DamagedIndex);
    EXPECT_EQ(c.file, ntx);
    EXPECT_NE(c.message.find("ITCOD.NTX"), std::string::npos) << c.message;
}

// A key that measures well on the first record but cannot be evaluated on a
// later one stops that write with BadKey, naming the index.
TEST(EngineErrors, KeyTheRecordCannotEvaluateIsBadKeyNamingTheIndex) {
    rv::test::TempDir dir;
    auto t = Table::open(made(dir), OpenMode::Exclusive);
    const std::string ntx = (dir / "ITMIX.NTX").string();
    t->addOrder(indexOn(*t, "IIF(QTD > 5, COD + QTD, COD)", ntx));
    ASSERT_TRUE(t->appendBlank());
    t->setText("COD", "B");
    Caught c = caught([&] {
        t->setInt("QTD", 9);
        t->commit();
    });
    EXPECT_EQ(c.kind, TableError::Kind::BadKey);
    EXPECT_EQ(c.file, ntx);
    EXPECT_NE(c.message.find("ITMIX.NTX"), std::string::npos) << c.message;
    EXPECT_NE(c.message.find("COD + QTD"), std::string::npos) << c.message;

    for (const char* bad : {"COD +", "NOPE", "COD + QTD", "LEFT(COD)"}) {
        EXPECT_EQ(kindOf([&] { indexOn(*t, bad, (dir / "X.NTX").string()); }), TableError::Kind::BadKey) << bad;
        EXPECT_EQ(kindOf([&] { MemoryOrder::build(*t, bad); }), TableError::Kind::BadKey) << bad;
    }
}

TEST(EngineErrors, FilterTheRecordsCannotAnswerIsBadKey) {
    rv::test::TempDir dir;
    auto t = Table::open(made(dir), OpenMode::Shared);
    t->setFilter([](const Table&) -> bool { throw expr::ExprError("Campo inexistente NOPE"); });
    Caught c = caught([&] { t->goTop(); });
    EXPECT_EQ(c.kind, TableError::Kind::BadKey);
    EXPECT_NE(c.message.find("ITENS.DBF"), std::string::npos) << c.message;
    t->setFilter(nullptr);
    t->goTop();
    EXPECT_EQ(t->recNo(), 1u);
}

// A key file whose key the evaluator refuses on this table opens read-only:
// reads go on, writes are refused as ReadOnly naming the index.
TEST(EngineErrors, IndexWithAKeyOfAnotherTableLeavesTheTableReadOnly) {
    rv::test::TempDir dir;
    auto t = Table::open(made(dir), OpenMode::Exclusive);
    const std::string ntx = (dir / "ITCOD.NTX").string();
    indexOn(*t, "COD", ntx);
    t->close();
    std::string other = Table::create((dir / "OUTRA").string(), {{"NOME", 'C', 4, 0}});
    auto o = Table::open(other, OpenMode::Exclusive);
    auto order = NtxOrder::open(ntx, *o);
    EXPECT_FALSE(order->isWritable());
    EXPECT_NE(order->problem().find("ITCOD"), std::string::npos) << order->problem();
    EXPECT_EQ(kindOf([&] { order->insert("A   ", 1); }), TableError::Kind::ReadOnly);
    o->addOrder(std::move(order));
    EXPECT_EQ(kindOf([&] { o->appendBlank(); }), TableError::Kind::ReadOnly);
}

TEST(EngineErrors, OperatingSystemErrorsHaveTheirKinds) {
    struct Case {
        int err;
        TableError::Kind kind;
    } cases[] = {
        {ENOSPC, TableError::Kind::DiskFull},     {EDQUOT, TableError::Kind::DiskFull},
        {EACCES, TableError::Kind::NoPermission}, {EPERM, TableError::Kind::NoPermission},
        {EROFS, TableError::Kind::NoPermission},  {ENOENT, TableError::Kind::NotFound},
        {EIO, TableError::Kind::Io},              {EFBIG, TableError::Kind::Io},
    };
    for (const Case& c : cases) EXPECT_EQ(TableError::kindOfErrno(c.err), c.kind) << c.err;
}

// An index entry that points past the end of its table (a table cut short
// after its index was written) is a damaged index naming the index file,
// for the table's own moves and for a walk over the order's entries; never
// a blank record in place of the real one.
TEST(EngineErrors, IndexEntryPastTheTableEndIsADamagedIndex) {
    rv::test::TempDir dir;
    const std::string p = Table::create((dir / "CURTA").string(), {{"COD", 'C', 4, 0}});
    const std::string ntx = (dir / "CURTA.NTX").string();
    {
        auto t = Table::open(p, OpenMode::Exclusive);
        for (const char* c : {"A", "B", "C"}) {
            t->appendBlank();
            t->setText("COD", c);
        }
        indexOn(*t, "COD", ntx);
        t->close();
    }
    // The table loses its last record: header count 2, file cut to match.
    {
        std::string bytes = rv::test::readFile(p);
        const std::uint32_t header = std::uint8_t(bytes[8]) | std::uint8_t(bytes[9]) << 8;
        bytes[4] = 2;
        bytes.resize(header + 2 * 5);
        rv::test::touch(p, bytes);
    }
    auto t = Table::open(p, OpenMode::Shared);
    t->addOrder(NtxOrder::open(ntx, *t));
    t->setOrder(1);
    auto walk = [&] {
        for (t->goTop(); !t->eof(); t->skip()) {
        }
    };
    EXPECT_EQ(kindOf(walk), TableError::Kind::DamagedIndex);
    try {
        t->goBottom();
        ADD_FAILURE() << "no error";
    } catch (const TableError& e) {
        EXPECT_EQ(e.kind(), TableError::Kind::DamagedIndex);
        EXPECT_EQ(fs::path(e.file()).filename(), "CURTA.NTX");
        EXPECT_NE(std::string(e.what()).find("3"), std::string::npos) << e.what();
    }
    Order& o = *t->orderAt(1);
    auto last = o.last();
    ASSERT_TRUE(last);
    EXPECT_EQ(kindOf([&] { t->goToEntry(o, last->recno); }), TableError::Kind::DamagedIndex);
    // Entries within the table go where they point.
    t->goToEntry(o, o.first()->recno);
    EXPECT_EQ(t->getText("COD"), "A   ");
}
