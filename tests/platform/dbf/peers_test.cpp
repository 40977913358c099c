// Round trips with independent readers and writers of the format: Debian's
// python3-dbfread and python3-dbf, and Perl XBase (libdbd-xbase-perl).
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dbf/table.h"
#include "tests/support/tempdir.h"

using namespace rv;
using namespace rv::dbf;
namespace fs = std::filesystem;

namespace {

const char* kPython = "/usr/bin/python3";

std::string run(const std::vector<std::string>& argv) {
    std::string out;
    int rc = rv::test::runProgram(argv, &out);
    EXPECT_EQ(rc, 0) << argv[0] << " " << argv[1] << "\n" << out;
    return out;
}

// dbfread: every record (deleted ones after "DEL"), values as Python ascii().
const char* kDbfread = R"(
import sys, dbfread
t = dbfread.DBF(sys.argv[1], encoding='cp1252', char_decode_errors='strict')
print(t.dbversion, [(f.name, f.type, f.length, f.decimal_count) for f in t.fields])
for r in t: print(ascii(list(r.values())))
for r in t.deleted: print('DEL', ascii(list(r.values())))
)";

// Perl XBase: every record with its delete flag; bytes as stored.
const char* kPerlRead = R"(
use XBase;
my $t = XBase->new($ARGV[0]) or die XBase->errstr;
for my $i (0 .. $t->last_record) {
  my @r = $t->get_record($i) or die $t->errstr;
  print join('|', map { defined $_ ? $_ : 'undef' } @r), "\n";
}
)";

}  // namespace

TEST(DbfPeers, WhatTheEngineWritesOthersRead) {
    rv::test::TempDir dir;
    std::string p = Table::create((dir / "w").string(), {{"COD", 'C', 6, 0}, {"VAL", 'N', 10, 2}, {"QTD", 'N', 4, 0},
                                                         {"DAT", 'D', 8, 0}, {"OK", 'L', 1, 0}, {"TX", 'M', 10, 0}});
    ASSERT_EQ(p, (dir / "W.DBF").string());
    {
        auto t = Table::open(p, OpenMode::Shared);
        ASSERT_TRUE(t->appendBlank());
        t->setText("COD", "ab\xe7");
        t->setMoney("VAL", Money::fromCents(-123456));
        t->setInt("QTD", 7);
        t->setDate("DAT", "29/02/2024");
        t->setLogical("OK", true);
        t->setMemo("TX", std::string(700, 'x'));
        t->setMemo("TX", "linha 1\r\nlinha \xe7\xe3o");  // rewritten in place
        ASSERT_TRUE(t->appendBlank());
        t->setText("COD", "x");
        t->setNumber("VAL", "0.5");
        t->setLogical("OK", false);
        t->deleteRecord();
        ASSERT_TRUE(t->appendBlank());
        t->setText("COD", "longo!");
        t->setNumber("VAL", "99999.99");
        t->setInt("QTD", -12);
        t->setDate("DAT", "01/01/1900");
        t->setMemo("TX", "curto");
        t->setMemo("TX", std::string(1500, 'm'));  // moved to the end
        t->commit();
        t->unlock();
    }
    std::string py = run({kPython, "-c", kDbfread, p});
    EXPECT_EQ(py,
              "FoxBASE+/dBASE III PLUS, with memo [('COD', 'C', 6, 0), ('VAL', 'N', 10, 2), ('QTD', 'N', 4, 0), ('DAT', 'D', 8, 0), "
              "('OK', 'L', 1, 0), ('TX', 'M', 10, 0)]\n"
              "['ab\\xe7', -1234.56, 7, datetime.date(2024, 2, 29), True, 'linha 1\\r\\nlinha \\xe7\\xe3o']\n"
              "['longo!', 99999.99, -12, datetime.date(1900, 1, 1), None, '" + std::string(1500, 'm') + "']\n"
              "DEL ['x', 0.5, None, None, False, None]\n");
    std::string pl = run({"perl", "-e", kPerlRead, p});
    EXPECT_EQ(pl,
              "0|ab\xe7|-1234.56|7|20240229|1|linha 1\r\nlinha \xe7\xe3o\n"
              "1|x|0.5|undef|undef|0|undef\n"
              "0|longo!|99999.99|-12|19000101|undef|" + std::string(1500, 'm') + "\n");
}

TEST(DbfPeers, WhatOthersWriteTheEngineReadsAndUpdates) {
    rv::test::TempDir dir;
    // python3-dbf, lower-case file names.
    run({kPython, "-c", R"(
import sys, dbf, datetime
t = dbf.Table(sys.argv[1] + '/lower.dbf', 'cod C(6); val N(10,2); dat D; ok L; tx M', codepage='cp1252', dbf_type='db3')
t.open(mode=dbf.READ_WRITE)
t.append(('ab\u00e7', 12.5, datetime.date(2024, 2, 29), True, 'memo \u00e7\u00e3o\r\nlinha'))
t.append(('x', -3.25, None, False, ''))
with t[1] as r: dbf.delete(r)
t.close()
)", dir.str()});
    // Perl XBase: upper-case name, lower-case extensions.
    run({"perl", "-MXBase", "-e", R"(
my $t = XBase->create(name => "$ARGV[0]/UPPER", field_names => ["COD","VAL","DAT","OK","TX"],
  field_types => ["C","N","D","L","M"], field_lengths => [6,10,8,1,10], field_decimals => [0,2,0,0,0],
  version => 3) or die XBase->errstr;
$t->set_record(0, "abc", 12.5, "20240229", 1, "memo perl") or die $t->errstr;
$t->set_record(1, "x", -3.25, undef, 0, "");
$t->delete_record(1);
$t->close;
)", dir.str()});
    ASSERT_TRUE(fs::exists(dir / "UPPER.dbf"));
    struct Expect {
        std::string file, cod1, memo1;
    };
    for (const Expect& e : {Expect{"LOWER", "ab\xe7   ", "memo \xe7\xe3o\r\nlinha"},
                            Expect{"upper", "abc   ", "memo perl"}}) {
        auto t = Table::open((dir / e.file).string(), OpenMode::Shared);
        ASSERT_TRUE(t->hasMemo()) << e.file;
        EXPECT_EQ(t->recCount(), 2u) << e.file;
        EXPECT_EQ(t->fields()[1], (FieldDef{"VAL", 'N', 10, 2}));
        setDeletedHidden(false);
        t->goTop();
        EXPECT_EQ(t->getText("COD"), e.cod1) << e.file;
        EXPECT_EQ(t->getMoney("VAL").cents(), 1250) << e.file;
        EXPECT_EQ(t->getDate("DAT"), "29/02/2024") << e.file;
        EXPECT_TRUE(t->getLogical("OK")) << e.file;
        EXPECT_EQ(t->getMemo("TX"), e.memo1) << e.file;
        EXPECT_FALSE(t->deleted());
        t->skip();
        EXPECT_TRUE(t->deleted()) << e.file;
        EXPECT_EQ(t->getNumber("VAL"), "-3.25") << e.file;
        EXPECT_EQ(t->getDate("DAT"), "  /  /    ") << e.file;
        EXPECT_FALSE(t->getLogical("OK")) << e.file;
        EXPECT_EQ(t->getMemo("TX"), "") << e.file;
        setDeletedHidden(true);
        // The engine's changes are read back by the peers.
        t->goTop();
        ASSERT_TRUE(t->lockRecord());
        t->setMemo("TX", "novo texto " + e.file);
        t->setMoney("VAL", Money::fromCents(-99));
        ASSERT_TRUE(t->appendBlank());
        t->setText("COD", "novo");
        t->setMemo("TX", std::string(600, 'z'));
        t->commit();
        t->close();
    }
    std::string py = run({kPython, "-c", kDbfread, (dir / "lower.dbf").string()});
    EXPECT_NE(py.find("['ab\\xe7', -0.99, datetime.date(2024, 2, 29), True, 'novo texto LOWER']"), std::string::npos) << py;
    EXPECT_NE(py.find("['novo', None, None, None, '" + std::string(600, 'z') + "']"), std::string::npos) << py;
    EXPECT_NE(py.find("DEL ['x', -3.25"), std::string::npos) << py;
    std::string pl = run({"perl", "-e", kPerlRead, (dir / "UPPER.dbf").string()});
    EXPECT_EQ(pl.substr(0, pl.find('\n')), "0|abc|-0.99|20240229|1|novo texto upper");
    EXPECT_NE(pl.find("0|novo|undef|undef|undef|" + std::string(600, 'z')), std::string::npos) << pl;
}

namespace {

// A memo file as another writer leaves it (format description: 512-byte
// blocks, block 0 holds the next free block; each memo ends with one 0x1A,
// except a text of exactly one block, stored with no end mark, its
// neighbour starting in the following block).
std::string otherWritersMemos() {
    std::string dbt(4 * 512, '\0');
    dbt[0] = 4;                              // next free block
    dbt[16] = 3;                             // dBASE III
    dbt.replace(512, 512, std::string(512, 'a'));  // block 1: exactly one block, no end mark
    dbt.replace(1024, 13, "segundo memo\x1a");     // block 2
    dbt.replace(1536, 14, "terceiro memo\x1a");    // block 3
    return dbt;
}

// A table of three records pointing at blocks 1, 2 and 3 of that file.
std::string tableOfOtherWriter(const rv::test::TempDir& dir) {
    std::string p = Table::create((dir / "OUTRO").string(), {{"COD", 'C', 4, 0}, {"TX", 'M', 10, 0}});
    {
        auto t = Table::open(p, OpenMode::Exclusive);
        for (int i = 1; i <= 3; ++i) {
            t->appendBlank();
            t->setText("COD", std::to_string(i));
            t->setRaw(1, "         " + std::to_string(i));
        }
        t->close();
    }
    rv::test::touch(dir / "OUTRO.DBT", otherWritersMemos());
    return p;
}

// Memo texts as Python's dbfread and Perl XBase read them, one a line.
std::string dbfreadMemos(const std::string& p) {
    return run({kPython, "-c", R"(
import sys, dbfread
for r in dbfread.DBF(sys.argv[1], encoding='cp1252'): print(r['TX'])
)", p});
}
std::string perlMemos(const std::string& p) {
    return run({"perl", "-MXBase", "-e", R"(
my $t = XBase->new($ARGV[0]) or die XBase->errstr;
for my $i (0 .. $t->last_record) { my @r = $t->get_record($i, 'TX'); print $r[1], "\n"; }
)", p});
}

}  // namespace

// Rewriting the one-block memo never runs over its neighbour: a short text
// stays in its first block, a longer one goes to the end of the file.
TEST(DbfPeers, OneBlockMemoOfAnotherWriterIsRewrittenWithoutTouchingTheNext) {
    for (std::size_t length : {std::size_t(20), std::size_t(511), std::size_t(512), std::size_t(700)}) {
        rv::test::TempDir dir;
        std::string p = tableOfOtherWriter(dir);
        const std::string text(length, 'n');
        {
            auto t = Table::open(p, OpenMode::Shared);
            t->goTo(1);
            ASSERT_TRUE(t->lockRecord());
            t->setMemo("TX", text);
            t->commit();
            t->unlock();
            t->goTo(1);
            EXPECT_EQ(t->getMemo("TX"), text) << length;
            t->goTo(2);
            EXPECT_EQ(t->getMemo("TX"), "segundo memo") << length;
            t->goTo(3);
            EXPECT_EQ(t->getMemo("TX"), "terceiro memo") << length;
            t->close();
        }
        const std::string dbt = rv::test::readFile(dir / "OUTRO.DBT");
        EXPECT_EQ(dbt.substr(1024, 13), "segundo memo\x1a") << length;
        EXPECT_EQ(dbt.substr(1536, 14), "terceiro memo\x1a") << length;
        // The file's own end mark (one 0x1A) ends the new text too.
        const std::size_t at = dbt.find(text);
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(at == 512, length <= 511) << length;
        EXPECT_EQ(dbt[at + length], '\x1a') << length;
        EXPECT_NE(dbt[at + length + 1], '\x1a') << length;
        const std::string expected = text + "\nsegundo memo\nterceiro memo\n";
        EXPECT_EQ(dbfreadMemos(p), expected) << length;
        EXPECT_EQ(perlMemos(p), expected) << length;
    }
}

// After the engine appends a memo, a reader that takes the end mark from the
// file's last block still reads the older memos right; a new file's memos
// end with two 0x1A.
TEST(DbfPeers, AppendedMemosKeepTheFilesEndMark) {
    rv::test::TempDir dir;
    std::string p = tableOfOtherWriter(dir);
    {
        auto t = Table::open(p, OpenMode::Shared);
        ASSERT_TRUE(t->appendBlank());
        t->setText("COD", "4");
        t->setMemo("TX", "quarto memo");
        t->goTo(3);
        ASSERT_TRUE(t->lockRecord());
        t->setMemo("TX", std::string(600, 't'));  // to the end: now the last memo
        t->commit();
        t->close();
    }
    const std::string dbt = rv::test::readFile(dir / "OUTRO.DBT");
    EXPECT_NE(dbt.find(std::string("quarto memo\x1a") + '\0'), std::string::npos);
    EXPECT_EQ(dbt.find("\x1a\x1a"), std::string::npos);
    // The first memo still runs on into the second, as every reader reads it.
    const std::string all = std::string(512, 'a') + "segundo memo\nsegundo memo\n" + std::string(600, 't') +
                            "\nquarto memo\n";
    EXPECT_EQ(perlMemos(p), all);
    EXPECT_EQ(dbfreadMemos(p), all);

    std::string fresh = Table::create((dir / "NOVO").string(), {{"TX", 'M', 10, 0}});
    {
        auto t = Table::open(fresh, OpenMode::Exclusive);
        t->appendBlank();
        t->setMemo("TX", "primeiro");
        t->appendBlank();
        t->setMemo("TX", std::string(511, 's'));  // the second mark opens the next block
        t->appendBlank();
        t->setMemo("TX", "depois");  // the file's marks are two: still two
        t->close();
    }
    const std::string nd = rv::test::readFile(dir / "NOVO.DBT");
    EXPECT_EQ(nd.substr(512, 10), "primeiro\x1a\x1a");
    EXPECT_EQ(nd.substr(1024 + 511, 2), "\x1a\x1a");
    EXPECT_EQ(nd.substr(2048, 8), "depois\x1a\x1a");
    EXPECT_EQ(dbfreadMemos(fresh), "primeiro\n" + std::string(511, 's') + "\ndepois\n");
    // Perl XBase looks for the two marks inside one block, so it runs on past
    // the split pair of the middle memo; the others it reads.
    const std::string pl = perlMemos(fresh);
    EXPECT_EQ(pl.substr(0, 9), "primeiro\n");
    EXPECT_EQ(pl.substr(pl.size() - 7), "depois\n");
}
