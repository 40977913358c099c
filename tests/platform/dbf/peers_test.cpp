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
