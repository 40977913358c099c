// Tables as other xBase programs leave them (tests/fixtures/dbf): a table
// without the end byte after its last record, and memo files whose header
// holds only the next free block.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dbf/table.h"
#include "tests/support/tempdir.h"

using namespace rv::dbf;
namespace fs = std::filesystem;

namespace {

std::string copyFixtures(const rv::test::TempDir& dir, const std::string& base, bool memo) {
    for (std::string ext : {".DBF", ".DBT"}) {
        if (ext == ".DBT" && !memo) continue;
        fs::copy_file(rv::test::fixture("dbf/" + base + ext), dir / (base + ext));
    }
    return (dir / (base + ".DBF")).string();
}

}  // namespace

TEST(ForeignFiles, TableWithoutEndByteReadsAndTakesAppends) {
    rv::test::TempDir dir("foreign");
    std::string p = copyFixtures(dir, "NOEOF", false);
    {
        auto t = Table::open(p, OpenMode::Shared);
        ASSERT_EQ(t->recCount(), 2u);
        t->goTo(1);
        EXPECT_EQ(t->getText("NOM"), "Jo\xe3o        ");
        EXPECT_EQ(t->getMoney("VAL").cents(), 1250);
        t->goTo(2);
        EXPECT_TRUE(t->deleted());
        EXPECT_EQ(t->getMoney("VAL").cents(), -300);
        ASSERT_TRUE(t->appendBlank());
        t->setText("COD", "C3");
        t->commit();
        t->close();
    }
    auto t = Table::open(p, OpenMode::ReadOnly);
    ASSERT_EQ(t->recCount(), 3u);
    t->goTo(2);
    EXPECT_EQ(t->getText("COD"), "B2    ");
    t->goTo(3);
    EXPECT_EQ(t->getText("COD"), "C3    ");
    std::string bytes = rv::test::readFile(p);
    EXPECT_EQ(bytes.back(), '\x1a');
}

TEST(ForeignFiles, MemoFileWithBareHeaderReads) {
    rv::test::TempDir dir("foreign");
    std::string p = copyFixtures(dir, "MEMO4", true);
    auto t = Table::open(p, OpenMode::ReadOnly);
    std::string longText;
    for (int i = 0; i < 40; ++i) longText += "linha de observa\xe7\xe3o ";
    t->goTo(1);
    EXPECT_EQ(t->getMemo("OBS"), longText);
    t->goTo(2);
    EXPECT_EQ(t->getMemo("OBS"), "");
    t->goTo(3);
    EXPECT_EQ(t->getMemo("OBS"), "curta");
}

TEST(ForeignFiles, MemoFileOfJustItsFourByteHeaderTakesMemos) {
    rv::test::TempDir dir("foreign");
    std::string p = copyFixtures(dir, "EMPTY4", true);
    {
        auto t = Table::open(p, OpenMode::Exclusive);
        t->goTo(1);
        EXPECT_EQ(t->getMemo("OBS"), "");
        t->setMemo("OBS", "primeira nota");
        t->goTo(2);
        t->setMemo("OBS", std::string(600, 'n'));
        t->close();
    }
    auto t = Table::open(p, OpenMode::ReadOnly);
    t->goTo(1);
    EXPECT_EQ(t->getMemo("OBS"), "primeira nota");
    t->goTo(2);
    EXPECT_EQ(t->getMemo("OBS"), std::string(600, 'n'));
}
