#include "output/xls.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "output/preview.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "tests/output/fixture.h"

using namespace rv;
namespace fs = std::filesystem;

namespace {

// The cells as xlrd reads them: "row,col=value" lines (UTF-8).
std::string readXls(const std::string& file) {
    std::string out;
    int rc = test::runProgram({"/usr/bin/python3", "-c",
                               "import sys, xlrd\n"
                               "b = xlrd.open_workbook(sys.argv[1], encoding_override='cp1252')\n"
                               "s = b.sheet_by_index(0)\n"
                               "for r in range(s.nrows):\n"
                               "    for c in range(s.ncols):\n"
                               "        v = s.cell_value(r, c)\n"
                               "        if v != '': print('%d,%d=%s' % (r, c, v))\n",
                               file},
                              &out);
    EXPECT_EQ(rc, 0) << out;
    return out;
}

std::string hex(const std::string& s) {
    static const char* d = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (!out.empty()) out += ' ';
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

}  // namespace

TEST(Biff2, GoldenRecords) {
    // A text cell of ten characters: record length 18.
    EXPECT_EQ(hex(xlsLabelRecord(1, 1, "ABCDEFGHIJ")),
              "04 00 12 00 00 00 00 00 00 00 00 0A 41 42 43 44 45 46 47 48 49 4A");
    // Row 300 is 299: 2B 01; column 3 is 2.
    EXPECT_EQ(hex(xlsLabelRecord(300, 3, "X")), "04 00 09 00 2B 01 02 00 00 00 00 01 58");
    // Longer texts are cut to what the cell holds; the record stays whole.
    std::string r = xlsLabelRecord(1, 1, std::string(300, 'Z'));
    EXPECT_EQ(r.size(), 12u + 255u);
    EXPECT_EQ(hex(r.substr(0, 4)), "04 00 07 01");
    EXPECT_EQ(static_cast<unsigned char>(r[11]), 255);
}

TEST(Biff2, FileFramingAndIndependentReader) {
    test::TempDir dir;
    std::string f = (dir / "a.xls").string();
    ASSERT_TRUE(writeXls(f, {"C.CUSTO", "TOTAL"}, {{"Água"_cp, "10,50"}, {"Luz", std::string(300, 'x')}}));
    std::string bytes = test::readFile(f);
    EXPECT_EQ(hex(bytes.substr(0, 8)), "09 00 04 00 02 00 10 00");
    EXPECT_EQ(hex(bytes.substr(bytes.size() - 4)), "0A 00 00 00");
    std::string cells = readXls(f);
    EXPECT_NE(cells.find("0,0=C.CUSTO"), std::string::npos) << cells;
    EXPECT_NE(cells.find("0,1=TOTAL"), std::string::npos);
    EXPECT_NE(cells.find("1,0=Água"), std::string::npos);
    EXPECT_NE(cells.find("2,1=" + std::string(255, 'x') + "\n"), std::string::npos);
    // Row 300 reads back as the 300th row.
    std::vector<std::vector<std::string>> rows(299, std::vector<std::string>{"r"});
    ASSERT_TRUE(writeXls(f, {"H"}, rows));
    EXPECT_NE(readXls(f).find("299,0=r"), std::string::npos);
    EXPECT_FALSE(writeXls((dir / "no" / "x.xls").string(), {"H"}, {}));
}

TEST(Biff2, TableExport) {
    test::PrintFixture fx;
    std::string table = (fx.data / "RESUMO.DBF").string();
    dbf::Table::create(table, {{"CCC", 'C', 10, 0}, {"TOT", 'C', 12, 0}});
    {
        auto t = dbf::Table::open(table, dbf::OpenMode::Exclusive);
        for (auto [c, v] : {std::pair{"ADM", "1.000,00"}, std::pair{"VENDAS", "250,10"}}) {
            t->appendBlank();
            t->setText("CCC", c);
            t->setText("TOT", v);
            t->commit();
        }
    }
    std::string out = (fx.temp / "RESUMO.XLS").string();
    ASSERT_TRUE(XLS(table, out, {"C.CUSTO", "TOTAL"}, {"CCC", "TOT"}));
    // The start record, six cells and the end record.
    std::size_t cells = 0;
    for (const char* s : {"C.CUSTO", "TOTAL", "ADM", "1.000,00", "VENDAS", "250,10"}) cells += 12 + std::strlen(s);
    EXPECT_EQ(fs::file_size(out), 8 + cells + 4);
    std::string read = readXls(out);
    EXPECT_NE(read.find("1,0=ADM"), std::string::npos) << read;
    EXPECT_NE(read.find("2,1=250,10"), std::string::npos);
    // An expression of fields serves as a column.
    ASSERT_TRUE(XLS(table, out, {"X"}, {"TRIM(CCC)+'/'+TRIM(TOT)"}));
    EXPECT_NE(readXls(out).find("1,0=ADM/1.000,00"), std::string::npos);
    EXPECT_FALSE(XLS((fx.data / "NADA.DBF").string(), out, {"X"}, {"CCC"}));
}

TEST(Csv, QuotesWhereNeeded) {
    test::TempDir dir;
    std::string f = (dir / "a.csv").string();
    ASSERT_TRUE(writeCsv(f, {"A", "B"}, {{"x;y", "diz \"oi\""}, {"1", "2"}}));
    EXPECT_EQ(test::readFile(f), "A;B\r\n\"x;y\";\"diz \"\"oi\"\"\"\r\n1;2\r\n");
}

// The text-report buffer's spreadsheet leaves out the settings line, the
// page markers and the text headers of the later pages.
TEST(BufferSheet, PageMarkersAndHeadersLeaveTheSheet) {
    const std::string rule(40, '-');
    // A text header: system and title, date, subtitle, rule; with column
    // headings ("*" in column 9): the headings and another rule.
    std::vector<std::string> buffer = {
        "N66",                                    // settings
        "PAGINA  *RELATORIO DE CONTAS",           // first marker
        "SISTEMA RELATORIO Pag.  1", "15/01/2026 *********", "Janeiro", rule, "CONTA   VALOR", rule,
        "1001    10,00", "1002    20,00",
        "PAGINA  *RELATORIO DE CONTAS",           // a later page: marker and 4 + 2 lines
        "SISTEMA RELATORIO Pag.  2", "15/01/2026 *********", "Janeiro", rule, "CONTA   VALOR", rule,
        "1003    30,00",
        "PAGINA  *RELATORIO DE CONTAS",           // two heading lines: 4 + 3
        "SISTEMA RELATORIO Pag.  3", "15/01/2026 *********", "Janeiro", rule, "CONTA   VALOR", "        (R$)", rule,
        "1004    40,00",
        "PAGINA2 ",                               // without a title: alone
        "1005    50,00",
        "PAGINA  2RELATORIO DE CONTAS",           // a digit: that many lines
        "CAB1", "CAB2",
        "1006    60,00",
        "PAGINA   RELATORIO DE CONTAS",           // no headings: the 4 lines only
        "SISTEMA RELATORIO Pag.  5", "15/01/2026 *********", "Janeiro", rule,
        "1007    70,00", "1008    80,00",
        "PAGINA  *RELATORIO DE CONTAS",           // a second subtitle: up to the first rule
        "SISTEMA RELATORIO Pag.  6", "15/01/2026 *********", "Janeiro", "Banco 1", rule,
        "1009    90,00",
    };
    std::vector<std::string> expected = {"SISTEMA RELATORIO Pag.  1", "15/01/2026 *********", "Janeiro", rule,
                                         "CONTA   VALOR", rule, "1001    10,00", "1002    20,00", "1003    30,00",
                                         "1004    40,00", "1005    50,00", "1006    60,00", "1007    70,00",
                                         "1008    80,00", "1009    90,00"};
    EXPECT_EQ(spreadsheetLines(buffer), expected);
    auto copy = buffer;
    spreadsheetLines(copy);
    EXPECT_EQ(copy, buffer);
}
