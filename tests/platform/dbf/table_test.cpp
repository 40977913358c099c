/*
 * Exercises the table layer against real files in a temporary directory, checking both what a
 * handle reports and the bytes left on disk. The usual path is Table::create, which writes the
 * files and returns the final path, then Table::open for a handle, appendBlank to make a new
 * record current, setters to fill it, and getters, raw or readAll to check the outcome. An
 * exclusive handle has to be closed or destroyed before the same table is opened again, which is
 * why many tests use inner blocks or an explicit close. Refused operations are run through kindOf
 * and compared with a TableError::Kind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/dbf/table.h"
#include "tests/platform/dbf/error_kind.h"
#include "platform/text/cp1252.h"
#include "tests/support/tempdir.h"

using namespace rv;
using namespace rv::dbf;
namespace fs = std::filesystem;

namespace {

// The header and round-trip tests depend on this exact list: its six entries, their widths and
// their order appear there as literal sizes, offsets and field indexes. Changing a field here
// means reworking that arithmetic.
FieldList sampleFields() {
    return {{"COD", 'C', 6, 0}, {"VAL", 'N', 10, 2}, {"QTD", 'N', 5, 0},
            {"DAT", 'D', 8, 0}, {"OK", 'L', 1, 0}, {"TEXTO", 'M', 10, 0}};
}

std::string readAll(const fs::path& p) {
    // Binary mode keeps CR LF pairs and 0x1a bytes as they are on platforms that translate text. A
    // file that cannot be opened gives an empty string, so callers check the size or expect
    // specific content.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using rv::test::kindOf;

// Switches the hiding of deleted records for one scope. The setting lives outside any table, so
// the destructor puts the old value back even when an ASSERT leaves the test early, and later
// tests are not affected.
struct HideDeleted {
    // Member initialisers run before the constructor body, so this captures the old setting before
    // setDeletedHidden changes it.
    bool was = deletedHidden();
    explicit HideDeleted(bool on) { setDeletedHidden(on); }
    ~HideDeleted() { setDeletedHidden(was); }
};

}  // namespace

TEST(DbfCreate, WritesDbaseIIIHeaderInUpperCase) {
    test::TempDir dir;
    std::string made = Table::create((dir / "teste").string(), sampleFields());
    // The name was given in lower case and without an extension; create supplies both the upper
    // case and .DBF, and the memo file follows the same pattern.
    EXPECT_EQ(made, (dir / "TESTE.DBF").string());
    ASSERT_TRUE(fs::exists(dir / "TESTE.DBT"));
    std::string b = readAll(made);
    // An empty table is the 32-byte header, one 32-byte descriptor per field, the 0x0d end mark
    // and the closing 0x1a: 32 + 192 + 1 + 1 = 226 bytes.
    ASSERT_EQ(b.size(), 32u + 6 * 32 + 1 + 1);
    EXPECT_EQ((unsigned char)b[0], 0x83);
    // The header length is stored low byte first and counts up to and including the 0x0d mark, so
    // here it is 225, the offset where record 1 will start.
    EXPECT_EQ((unsigned char)b[8] | ((unsigned char)b[9] << 8), 32 + 6 * 32 + 1);
    // The record length includes one leading byte for the delete mark: 1 + 40 bytes of fields =
    // 41.
    EXPECT_EQ((unsigned char)b[10], 1 + 6 + 10 + 5 + 8 + 1 + 10);
    EXPECT_EQ(b.substr(32, 3), "COD");
    // Within a descriptor the name takes bytes 0 to 10, the type is at 11 and the decimals at 17.
    // The first descriptor starts at 32 and the second at 64.
    EXPECT_EQ(b[32 + 11], 'C');
    EXPECT_EQ(b[32 + 32 + 17], 2);  // VAL decimals
    EXPECT_EQ(b[32 + 6 * 32], '\x0d');
    EXPECT_EQ(b.back(), '\x1a');
    std::string m = readAll(dir / "TESTE.DBT");
    // A new memo file is just its header block, block 0, so the next free block it records is 1.
    EXPECT_EQ(m.size(), 512u);
    EXPECT_EQ(m[0], 1);

    // Without memo fields: version 0x03 and no memo file.
    Table::create((dir / "PLAIN.DBF").string(), {{"A", 'C', 3, 0}});
    EXPECT_EQ((unsigned char)readAll(dir / "PLAIN.DBF")[0], 0x03);
    EXPECT_FALSE(fs::exists(dir / "PLAIN.DBT"));
}

TEST(DbfCreate, RefusesBadStructures) {
    test::TempDir dir;
    std::string p = (dir / "X.DBF").string();
    // Each list breaks one rule: no fields, unknown type, zero width, no room for a digit before
    // the point (5 - 4 - 1 = 0), a date not 8 wide, a name over 10 characters, a space in a name,
    // and two names that differ only in case.
    for (const FieldList& bad : std::vector<FieldList>{
             {},
             {{"A", 'X', 3, 0}},
             {{"A", 'C', 0, 0}},
             {{"A", 'N', 5, 4}},
             {{"A", 'D', 10, 0}},
             {{"NOMEMUITOLONGO", 'C', 3, 0}},
             {{"A B", 'C', 3, 0}},
             {{"A", 'C', 3, 0}, {"a", 'C', 3, 0}}}) {
        EXPECT_EQ(kindOf([&] { Table::create(p, bad); }), TableError::Kind::BadValue);
        // The structure has to be checked before anything is created, so a refusal leaves no file
        // behind.
        EXPECT_FALSE(fs::exists(p));
    }
}

TEST(DbfFields, TypedValuesRoundTripThroughTheFile) {
    test::TempDir dir;
    std::string p = Table::create((dir / "T").string(), sampleFields());
    {
        auto t = Table::open(p, OpenMode::Exclusive);
        ASSERT_TRUE(t->appendBlank());
        // The literal is split because a hex escape takes in every hex digit after it, and D, E
        // and F would be read as part of \xe7. Field names are matched in any case, hence "cod".
        t->setText("cod", "AB\xe7" "DEFGHIJ");  // clipped to 6
        t->setMoney("VAL", Money::fromCents(-123456));
        t->setInt("QTD", 42);
        t->setDate("DAT", "29/02/2024");
        t->setLogical("OK", true);
        t->setMemo("TEXTO", "Observa\xe7\xe3o\r\nsegunda linha");
        ASSERT_TRUE(t->appendBlank());
        t->setText("COD", "X");
        t->setNumber("VAL", "0.005");  // rounds half away from zero
        t->close();
    }
    auto t = Table::open(p, OpenMode::ReadOnly);
    EXPECT_EQ(t->recCount(), 2u);
    // Opening a table that has records places the handle on the first one, so the checks below
    // need no goTop.
    EXPECT_EQ(t->recNo(), 1u);
    EXPECT_EQ(t->getText("COD"), "AB\xe7" "DEF");
    // raw gives the stored bytes, right-aligned to the field width: -1234.56 is 8 characters, so
    // two spaces lead. getNumber returns the same value trimmed.
    EXPECT_EQ(t->raw(t->fieldIndex("VAL")), "  -1234.56");
    EXPECT_EQ(t->getMoney("VAL").cents(), -123456);
    EXPECT_EQ(t->getNumber("VAL"), "-1234.56");
    EXPECT_EQ(t->getNumber("QTD"), "42");
    EXPECT_EQ(t->getDate("DAT"), "29/02/2024");
    EXPECT_EQ(t->getDateKey(t->fieldIndex("DAT")), "20240229");
    EXPECT_TRUE(t->getLogical("OK"));
    EXPECT_EQ(t->getMemo("TEXTO"), "Observa\xe7\xe3o\r\nsegunda linha");
    t->skip();
    // Character fields come back padded to their full width, unlike numbers.
    EXPECT_EQ(t->getText("COD"), "X     ");
    EXPECT_EQ(t->getNumber("VAL"), "0.01");
    EXPECT_EQ(t->getNumber("QTD"), "0");  // blank number
    EXPECT_EQ(t->getDate("DAT"), "  /  /    ");
    EXPECT_FALSE(t->getLogical("OK"));
    EXPECT_EQ(t->getMemo("TEXTO"), "");
    EXPECT_EQ(t->fieldCount(), 6);
    EXPECT_EQ(t->field(1), (FieldDef{"VAL", 'N', 10, 2}));
    EXPECT_EQ(kindOf([&] { t->getText("NADA"); }), TableError::Kind::MissingField);
    EXPECT_EQ(kindOf([&] { t->getMoney("COD"); }), TableError::Kind::WrongType);
}

TEST(DbfFields, BadValuesAreRefusedAndNothingIsWritten) {
    test::TempDir dir;
    std::string p = Table::create((dir / "T").string(), sampleFields());
    auto t = Table::open(p, OpenMode::Exclusive);
    ASSERT_TRUE(t->appendBlank());
    t->setNumber("QTD", "99999");
    EXPECT_EQ(kindOf([&] { t->setNumber("QTD", "100000"); }), TableError::Kind::Overflow);
    EXPECT_EQ(kindOf([&] { t->setMoney("VAL", Money::fromCents(100000000000)); }), TableError::Kind::Overflow);
    EXPECT_EQ(kindOf([&] { t->setNumber("QTD", "12a"); }), TableError::Kind::BadValue);
    EXPECT_EQ(kindOf([&] { t->setDate("DAT", "31/02/2024"); }), TableError::Kind::BadValue);
    // 0x1a marks the end of a memo in the file, so text containing it could not be read back whole
    // and is refused.
    EXPECT_EQ(kindOf([&] { t->setMemo("TEXTO", std::string("a\x1a" "b")); }), TableError::Kind::BadValue);
    t->close();
    auto r = Table::open(p, OpenMode::ReadOnly);
    // The last accepted value survives both refused writes to QTD, and VAL, whose only write was
    // refused, is still blank.
    EXPECT_EQ(r->getNumber("QTD"), "99999");
    EXPECT_EQ(r->raw(r->fieldIndex("VAL")), std::string(10, ' '));
    EXPECT_EQ(kindOf([&] { r->setText("COD", "x"); }), TableError::Kind::ReadOnly);
    EXPECT_EQ(kindOf([&] { r->appendBlank(); }), TableError::Kind::ReadOnly);
}

TEST(DbfMemo, RewritesInPlaceWhenItFitsAndAppendsOtherwise) {
    test::TempDir dir;
    std::string p = Table::create((dir / "M").string(), {{"ID", 'N', 3, 0}, {"TX", 'M', 10, 0}});
    auto t = Table::open(p, OpenMode::Exclusive);
    ASSERT_TRUE(t->appendBlank());
    t->setMemo("TX", std::string(100, 'a'));
    // The field holds only the number of the memo's first block, right-aligned in 10 characters.
    // Block 0 is the header, so the first memo goes to block 1.
    EXPECT_EQ(t->raw(1), "         1");
    t->setMemo("TX", std::string(510, 'b'));  // 510 + 2 end bytes fit one block
    EXPECT_EQ(t->raw(1), "         1");
    t->setMemo("TX", std::string(511, 'c'));  // the last memo grows over free blocks
    // 511 + 2 end bytes = 513 needs two blocks, 1 and 2. Nothing follows this memo, so it can
    // stretch without moving, and the next memo starts at block 3.
    EXPECT_EQ(t->raw(1), "         1");
    EXPECT_EQ(t->getMemo("TX"), std::string(511, 'c'));
    ASSERT_TRUE(t->appendBlank());
    t->setMemo("TX", "x");
    EXPECT_EQ(t->raw(1), "         3");
    t->goTo(1);
    t->setMemo("TX", std::string(600, 'd'));  // past its first block, not the last: to the end
    // 602 bytes would fit in blocks 1 and 2 together, but only the first block counts as room for
    // a rewrite. The memo moves to blocks 4 and 5, leaving "x" in block 3 untouched.
    EXPECT_EQ(t->raw(1), "         4");
    EXPECT_EQ(t->getMemo("TX"), std::string(600, 'd'));
    t->goTo(2);
    EXPECT_EQ(t->getMemo("TX"), "x");
    t->goTo(1);
    t->setMemo("TX", "");
    // Storing an empty memo blanks the block number in the record; the blocks themselves are not
    // given back, as the file size below shows.
    EXPECT_EQ(t->raw(1), std::string(10, ' '));
    t->commit();
    std::string m = readAll(dir / "M.DBT");
    // Header, blocks 1 and 2 of the abandoned text, block 3 for "x", and blocks 4 and 5 make six
    // blocks.
    EXPECT_EQ(m.size(), 512u * 6);
    EXPECT_EQ((unsigned char)m[0], 6);  // next free block
    // The end bytes of the 511-character memo are still in place, straddling blocks 1 and 2:
    // moving a memo does not erase its old copy.
    EXPECT_EQ(m.substr(512 + 511, 2), "\x1a\x1a");
}

TEST(DbfOpen, TellsNotFoundFromInUseAndFindsNamesInAnyCase) {
    test::TempDir dir;
    EXPECT_EQ(kindOf([&] { Table::open((dir / "NADA").string()); }), TableError::Kind::NotFound);
    Table::create((dir / "DXOBAN").string(), {{"COD", 'C', 2, 0}, {"OBS", 'M', 10, 0}});
    fs::rename(dir / "DXOBAN.DBF", dir / "dxoban.dbf");  // memo keeps its upper-case name
    auto a = Table::open((dir / "DXOBAN").string(), OpenMode::Exclusive);
    // path gives the name as found on disk, not as asked for. The memo file is looked up in any
    // case too, since its name no longer matches the table's.
    EXPECT_EQ(a->path(), (dir / "dxoban.dbf").string());
    EXPECT_TRUE(a->hasMemo());
    try {
        Table::open((dir / "DxoBan.dbf").string(), OpenMode::Shared);
        FAIL();
    } catch (const TableError& e) {
        EXPECT_EQ(e.kind(), TableError::Kind::InUse);
        EXPECT_NE(std::string(e.what()).find("dxoban.dbf"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("em uso"), std::string::npos);
    }
    a->close();
    auto s = Table::open((dir / "dxoban").string(), OpenMode::Shared);
    EXPECT_EQ(kindOf([&] { Table::open((dir / "dxoban").string(), OpenMode::Exclusive); }),
              TableError::Kind::InUse);
    auto r = Table::open((dir / "dxoban").string(), OpenMode::ReadOnly);  // shared readers coexist
    // Creating over a table that others have open must be refused, or their file would be replaced
    // under them.
    EXPECT_EQ(kindOf([&] { Table::create((dir / "DXOBAN").string(), {{"A", 'C', 1, 0}}); }),
              TableError::Kind::InUse);
    fs::remove(dir / "DXOBAN.DBT");
    // Both handles must go first, otherwise the default open could fail for being in use. What
    // remains is a table whose memo file is gone, reported as NotFound although the .dbf exists.
    s.reset();
    r.reset();
    EXPECT_EQ(kindOf([&] { Table::open((dir / "dxoban").string()); }), TableError::Kind::NotFound);
}

// The xBase rules for BOF, EOF and hidden deleted records, as a table of cases.
// Records 1..6; records 2 and 5 deleted.
TEST(DbfNavigation, BofEofAndHiddenDeletedRecords) {
    test::TempDir dir;
    std::string p = Table::create((dir / "NAV").string(), {{"N", 'N', 3, 0}});
    {
        auto t = Table::open(p, OpenMode::Exclusive);
        for (int i = 1; i <= 6; ++i) {
            ASSERT_TRUE(t->appendBlank());
            t->setInt("N", i);
            if (i == 2 || i == 5) t->deleteRecord();
        }
    }
    // One move and the state expected right after it. arg is used by skip and goto only; recno 7,
    // one past the six records, is the EOF position.
    struct Step {
        std::string op;
        long arg;
        std::uint32_t recno;
        bool bof, eof;
    };
    struct Case {
        const char* name;
        bool hide;
        std::vector<Step> steps;
    };
    // With hiding on, the visible records are 1, 3, 4 and 6, and skip counts only those: from 1,
    // skip 2 gives 4, and from EOF, skip -2 passes 6 and stops at 4. Moving back too far stays on
    // the first visible record with bof set, and the next move clears it. goto ignores hiding, and
    // a number out of range, 0 or 99, goes to EOF.
    const std::vector<Case> cases = {
        {"top/bottom hidden", true, {{"top", 0, 1, false, false}, {"bottom", 0, 6, false, false}}},
        {"skip over deleted", true,
         {{"top", 0, 1, false, false}, {"skip", 1, 3, false, false}, {"skip", 2, 6, false, false},
          {"skip", -1, 4, false, false}, {"skip", -2, 1, false, false}}},
        {"past the end", true,
         {{"bottom", 0, 6, false, false}, {"skip", 1, 7, false, true}, {"skip", 1, 7, false, true},
          {"skip", -1, 6, false, false}}},
        {"skip back from eof by two", true, {{"goto", 99, 7, false, true}, {"skip", -2, 4, false, false}}},
        {"before the start", true,
         {{"top", 0, 1, false, false}, {"skip", -1, 1, true, false}, {"skip", 1, 3, false, false}}},
        {"many past the start", true, {{"bottom", 0, 6, false, false}, {"skip", -10, 1, true, false}}},
        {"many past the end", true, {{"top", 0, 1, false, false}, {"skip", 10, 7, false, true}}},
        {"goto lands on deleted", true,
         {{"goto", 2, 2, false, false}, {"skip", 1, 3, false, false}, {"goto", 5, 5, false, false},
          {"skip", -1, 4, false, false}, {"goto", 0, 7, false, true}}},
        {"skip zero", true, {{"goto", 3, 3, false, false}, {"skip", 0, 3, false, false}}},
        {"shown", false,
         {{"top", 0, 1, false, false}, {"skip", 1, 2, false, false}, {"goto", 5, 5, false, false},
          {"skip", -1, 4, false, false}, {"bottom", 0, 6, false, false}}},
    };
    // One handle serves all the cases, so position carries over and each case must begin with top,
    // bottom or goto. It also shows that the hiding switch takes effect on a table already open.
    auto t = Table::open(p, OpenMode::Shared);
    for (const Case& c : cases) {
        HideDeleted h(c.hide);
        int i = 0;
        for (const Step& s : c.steps) {
            if (s.op == "top") t->goTop();
            else if (s.op == "bottom") t->goBottom();
            else if (s.op == "skip") t->skip(s.arg);
            else t->goTo(static_cast<std::uint32_t>(s.arg));
            EXPECT_EQ(t->recNo(), s.recno) << c.name << " step " << i;
            EXPECT_EQ(t->bof(), s.bof) << c.name << " step " << i;
            EXPECT_EQ(t->eof(), s.eof) << c.name << " step " << i;
            ++i;
        }
    }
    // The phantom record at EOF reads blank and takes no writes.
    t->goBottom();
    t->skip();
    EXPECT_EQ(t->raw(0), "   ");
    EXPECT_EQ(kindOf([&] { t->setInt("N", 1); }), TableError::Kind::NoRecord);
}

TEST(DbfNavigation, EmptyOrAllHiddenTableIsBothBofAndEof) {
    test::TempDir dir;
    std::string p = Table::create((dir / "E").string(), {{"N", 'N', 3, 0}});
    auto t = Table::open(p, OpenMode::Exclusive);
    for (auto op : {0, 1, 2}) {
        if (op == 0) t->goTop();
        if (op == 1) t->goBottom();
        if (op == 2) t->skip(-1);
        EXPECT_TRUE(t->bof());
        EXPECT_TRUE(t->eof());
        // With no records the EOF position is record count + 1 = 1.
        EXPECT_EQ(t->recNo(), 1u);
    }
    HideDeleted h(true);
    ASSERT_TRUE(t->appendBlank());
    t->deleteRecord();
    t->goTop();
    // The only record is deleted and hidden, so goTop finds nothing to stop on: the state matches
    // an empty table, but recNo is now 1 + 1 = 2. recall then has no current record to act on,
    // even though a deleted one exists.
    EXPECT_TRUE(t->bof() && t->eof());
    EXPECT_EQ(t->recNo(), 2u);
    EXPECT_EQ(kindOf([&] { t->recall(); }), TableError::Kind::NoRecord);
}

TEST(DbfNavigation, FilterIsHonouredByTopBottomAndSkip) {
    test::TempDir dir;
    std::string p = Table::create((dir / "F").string(), {{"N", 'N', 3, 0}});
    auto t = Table::open(p, OpenMode::Exclusive);
    for (int i = 1; i <= 9; ++i) {
        t->appendBlank();
        t->setInt("N", i);
    }
    // The predicate reads the record being considered through the table passed to it; with N equal
    // to the record number, 3, 6 and 9 qualify.
    t->setFilter([](const Table& x) { return x.getInt("N") % 3 == 0; });
    t->goTop();
    EXPECT_EQ(t->recNo(), 3u);
    t->skip();
    EXPECT_EQ(t->recNo(), 6u);
    t->goBottom();
    EXPECT_EQ(t->recNo(), 9u);
    t->skip();
    EXPECT_TRUE(t->eof());
    t->goTo(4);  // goto ignores the filter
    EXPECT_EQ(t->recNo(), 4u);
    // Removing the filter leaves the position alone. The skip that follows goes to 5; with the
    // filter still set it would have gone to 6.
    t->setFilter(nullptr);
    t->skip();
    EXPECT_EQ(t->recNo(), 5u);
}

TEST(DbfWholeFile, ZapPackCopyAndAppendFrom) {
    test::TempDir dir;
    HideDeleted h(true);
    std::string p = Table::create((dir / "W").string(), {{"N", 'N', 4, 0}, {"T", 'M', 10, 0}, {"C", 'C', 5, 0}});
    auto t = Table::open(p, OpenMode::Exclusive);
    for (int i = 1; i <= 5; ++i) {
        t->appendBlank();
        t->setInt("N", i);
        t->setMemo("T", "memo " + std::to_string(i));
        // Braces build a two-character string such as "c2"; with parentheses the same arguments
        // would mean a repeat count and a character.
        t->setText("C", std::string{'c', char('0' + i)});
        if (i % 2 == 0) t->deleteRecord();
    }
    // copy: visible records only, memos copied
    t->copyTo((dir / "copia").string());
    {
        auto c = Table::open((dir / "COPIA.DBF").string(), OpenMode::ReadOnly);
        EXPECT_EQ(c->recCount(), 3u);
        c->goBottom();
        EXPECT_EQ(c->getInt("N"), 5);
        EXPECT_EQ(c->getMemo("T"), "memo 5");
    }
    // The table is held exclusively, so it has to be released before appendFrom can open it by
    // path.
    t->close();
    // append from: by field name, delete marks kept, type changes through text
    Table::create((dir / "OUTRA").string(), {{"C", 'C', 3, 0}, {"N", 'C', 6, 0}, {"X", 'L', 1, 0}});
    {
        auto o = Table::open((dir / "OUTRA").string(), OpenMode::Exclusive);
        o->appendFrom(p);
        // All five records arrive although deleted ones are hidden: appendFrom carries them over
        // with their marks, while copyTo above left out 2 and 4.
        EXPECT_EQ(o->recCount(), 5u);
        o->goTo(2);
        EXPECT_TRUE(o->deleted());
        // The number is converted as trimmed text and then left-aligned, not copied as the raw "
        // 2". C is cut from 5 characters to 3, and the fields match by name although their order
        // differs.
        EXPECT_EQ(o->getText("N"), "2     ");
        EXPECT_EQ(o->getText("C"), "c2 ");
    }
    // pack: deleted records gone, memos still readable, crash-safe temp removed
    t = Table::open(p, OpenMode::Exclusive);
    t->pack();
    EXPECT_EQ(t->recCount(), 3u);
    // Records 1, 3 and 5 close up, so the old record 3 is now number 2, and its memo must have
    // followed it.
    t->goTo(2);
    EXPECT_EQ(t->getInt("N"), 3);
    EXPECT_EQ(t->getMemo("T"), "memo 3");
    for (const auto& e : fs::directory_iterator(dir.path()))  // no work file left beside the table
        EXPECT_TRUE(e.path().extension() == ".DBF" || e.path().extension() == ".DBT") << e.path();
    t->close();
    {
        auto r = Table::open(p, OpenMode::Exclusive);
        EXPECT_EQ(r->recCount(), 3u);
        r->goBottom();
        EXPECT_EQ(r->getMemo("T"), "memo 5");
        r->zap();
        EXPECT_EQ(r->recCount(), 0u);
        EXPECT_TRUE(r->eof() && r->bof());
    }
    // The handle is gone by now, so these are the final sizes: a zapped table is cut back to what
    // create writes, and its memo file to the header block.
    EXPECT_EQ(fs::file_size(p), 32u + 3 * 32 + 1 + 1);
    EXPECT_EQ(fs::file_size(dir / "W.DBT"), 512u);
    auto s = Table::open(p, OpenMode::Shared);
    // pack and zap rewrite the whole file, so they demand exclusive use and refuse a shared
    // handle.
    EXPECT_EQ(kindOf([&] { s->pack(); }), TableError::Kind::Usage);
    EXPECT_EQ(kindOf([&] { s->zap(); }), TableError::Kind::Usage);
}

TEST(DbfExclusive, AnEditedRecordReachesTheFileHoweverTheHandleLeavesIt) {
    // Under exclusive use the record being edited is written once, when the
    // handle leaves it: every way of leaving must bring it to the file.
    struct Case {
        const char* how;
        std::function<void(Table&)> leave;
    };
    const Case cases[] = {
        {"skip", [](Table& t) { t.skip(); }},
        {"skip back", [](Table& t) { t.skip(-1); }},
        {"same record again", [](Table& t) { t.goTo(2); }},
        {"skip 0", [](Table& t) { t.skip(0); }},
        {"top", [](Table& t) { t.goTop(); }},
        {"append", [](Table& t) { ASSERT_TRUE(t.appendBlank()); }},
        {"delete, then move", [](Table& t) { t.deleteRecord(); t.goTop(); }},
        {"write out", [](Table& t) { t.writeOut(); }},
        {"commit", [](Table& t) { t.commit(); }},
        {"close", [](Table& t) { t.close(); }},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        std::string p = Table::create((dir / "T").string(), {{"COD", 'C', 6, 0}, {"VAL", 'N', 10, 2}});
        auto t = Table::open(p, OpenMode::Exclusive);
        for (const char* cod : {"A", "B", "C"}) {
            ASSERT_TRUE(t->appendBlank());
            t->setText("COD", cod);
        }
        // The middle record is edited so that skipping forward and back both land on another real
        // record.
        t->goTo(2);
        t->setText("COD", "NOVO");
        t->setMoney("VAL", Money::fromCents(12345));
        c.leave(*t);
        // The bytes are in the file now, before anything else happens.
        const std::string file = readAll(p);
        // A record is 1 + 6 + 10 = 17 bytes, so record 2 starts at 32 + 64 + 1 + 17 = 114. The
        // comparison starts one byte later to pass the delete mark, which differs in the delete
        // case.
        const std::size_t rec2 = 32 + 2 * 32 + 1 + 17;  // header, two field descriptors, end mark; record 1
        ASSERT_GE(file.size(), rec2 + 17) << c.how;
        EXPECT_EQ(file.substr(rec2 + 1, 16), "NOVO      123.45") << c.how;
        if (std::string(c.how) == "same record again" || std::string(c.how) == "skip 0") {
            // These two moves end on the same record, so the handle must still show the edit after
            // writing it.
            EXPECT_EQ(t->getText("COD"), "NOVO  ") << c.how;
        }
    }
}
