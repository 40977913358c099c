/*
 * Drives a text report from its first buffer line to its outputs. Lines written by the header and
 * line calls become rows of a table with the alias QVPRINT in area 98, and the tests read those
 * rows back, turn them into printer bytes, or open them as preview pages. Most tests build their
 * own PrintFixture first, because the buffer, the markers and the settings live in its runtime and
 * folders. Dialog handlers are registered before the call that opens the dialog, since the dialog
 * runs inside that call and the results are checked after it returns.
 */
#include "output/textreport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "framework/areas.h"
#include "output/preview.h"
#include "output/printer.h"
#include "platform/dbf/memfile.h"
#include "platform/dbf/memory_order.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/print/page.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "tests/output/fixture.h"
#include "tests/support/pdf.h"
#include "tests/support/raw_listener.h"

using namespace rv;
namespace fs = std::filesystem;

namespace {

// Record numbers start at 1, so the loop runs from 1 to recCount(). The texts are trimmed, which
// keeps field padding out of the comparisons, and a missing buffer gives an empty list. The walk
// moves the table's own record pointer and leaves it on the last row read.
std::vector<std::string> bufferLines() {
    dbf::Table* t = areas::table(areas::byAlias("QVPRINT"));
    std::vector<std::string> out;
    if (!t) return out;
    for (std::uint32_t n = 1; n <= t->recCount(); ++n) {
        t->goTo(n);
        out.push_back(trim(t->getText("DES")));
    }
    return out;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs lines through the printer stream without a buffer or a device, which gives the other tests
// their expected bytes. The callback returns true to accept each piece. When line() returns false
// the feeding stops, but finish() is still called.
std::string streamOf(const std::vector<std::string>& lines, TextPageRange range = {}) {
    std::string out;
    TextPrinterStream s(range, [&](std::string_view b) {
        out.append(b);
        return true;
    });
    for (const auto& l : lines)
        if (!s.line(l)) break;
    s.finish();
    return out;
}

// The buffer lines of a small report of type "N" in 66 lines, left column 3.
std::vector<std::string> sampleLines() {
    // Three pages, each begun by a PAGINA marker followed by a blank. On the second page "PAGINAW
    // ignorada" and "PAGINA2 " start no new page: between "segunda" and "fim" they yield a single
    // empty line. Left column 3 comes out as two spaces before each printed line.
    return {textBufferSettings('N', "66", 3),
            "PAGINA   TITULO",
            ".Total",
            "?pequena",
            "A\xe7\xe3o n\xba 5 & Cia \xd1o\xf1o \x80",
            "#@ X",
            "PAGINA  ",
            "segunda",
            "PAGINAW ignorada",
            "PAGINA2 ",
            "fim",
            "PAGINA  ",
            "terceira"};
}

}  // namespace

TEST(TextBuffer, HeadersAndLinesAsWritten) {
    test::PrintFixture f;
    Runtime& r = f.s.rt;
    ASSERT_TRUE(openTextBuffer(textBufferSettings('N')));
    EXPECT_EQ(r.LINW, 99);
    EXPECT_EQ(areas::byAlias("QVPRINT"), 98);
    // The buffer is a working file of the temporary folder and must not turn up among the data
    // tables.
    EXPECT_TRUE(fs::exists(f.temp / "QVPRINT.DBF"));
    EXPECT_FALSE(fs::exists(f.data / "QVPRINT.DBF"));

    struct Case {
        std::string name;
        std::function<void()> write;
        std::vector<std::string> lines;
        // The line count expected in LINW after the write; -1 means the write must leave it as it
        // was.
        int linw;
    };
    const std::string dash75(75, '-');
    // The cases share one buffer and one page count, so their order matters. LINW ends as the
    // number of lines written after the marker: 4 for a plain title, 0 for the marker alone, and
    // 45 + 8 when the last argument is "2". A "*" in column 9 of the marker tells that column
    // headings follow. GERA_LIN leaves LINW alone and puts a "?" before a line given the small
    // size.
    const std::vector<Case> cases = {
        {"title alone", [] { CABECN("PLANO DE CONTAS"); },
         {"PAGINA   PLANO DE CONTAS",
          "Dezudiruvo                   PLANO DE CONTAS                        Pag.  1",
          "15/01/2026                   ***************", "", dash75},
         4},
        {"one-character title: the marker alone", [] { CABECN("X"); }, {"PAGINA   X"}, 0},
        {"headings, subtitles, second half",
         [] { CABECN("BALANCO", "Conta  Nome", "       Saldo", "JANEIRO", "FILIAL 1", 30, "2"); },
         {"PAGINA2 *BALANCO" + std::string(43, ' ') + "FILIAL 1/JANEIRO",
          "Dezudiruvo                   BALANCO                                Pag.  3",
          "15/01/2026                   *******", "                             JANEIRO", "FILIAL 1", dash75,
          "Conta  Nome", "       Saldo", dash75},
         45 + 8},
        {"132 columns", [] { CABECC("RAZAO", "", "", "ABRIL", "LOJA"); },
         {"PAGINA   RAZAO" + std::string(45, ' ') + "LOJA - ABRIL",
          "Dezudiruvo" + std::string(39, ' ') + "RAZAO" + std::string(70, ' ') + "Pag.  4",
          "15/01/2026" + std::string(39, ' ') + "*****", std::string(49, ' ') + "ABRIL", std::string(131, '-')},
         4},
        {"small and coloured lines", [] {
             GERA_LIN("miudo", 1);
             GERA_LIN("azul", 0, 255);
         },
         {"?miudo", "azul"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = bufferLines().size();
        const int linw = r.LINW;
        c.write();
        std::vector<std::string> all = bufferLines();
        // Rows of the settings and of earlier cases stay in the buffer, so only those past the old
        // count belong to this case.
        std::vector<std::string> added(all.begin() + long(before), all.end());
        EXPECT_EQ(added, c.lines);
        EXPECT_EQ(r.LINW, c.linw < 0 ? linw : c.linw);
    }
    dbf::Table* t = areas::table(98);
    // The last two rows are those of the final case: "azul", written with colour 255, and before
    // it "miudo", written without a colour.
    t->goBottom();
    EXPECT_EQ(t->getInt("COR"), 255);
    t->skip(-1);
    EXPECT_EQ(t->getInt("COR"), 0);
    // The one-character title prints no page number but still counts as page 2, which is why the
    // next header shows "Pag.  3" and four headers end at 4.
    EXPECT_EQ(r.MPAG, 4);
}

// Text, font and colour come from three separate readers of the same raw line, and they need not
// agree on what counts as a mark. In "x@ sem marca" the text reader keeps the "@", while the
// colour reader still answers red.
TEST(TextBuffer, MarkupReaders) {
    struct Case {
        std::string line, text, font;
        print::Colour colour;
    };
    const std::vector<Case> cases = {
        {"#@ palavra", "   palavra", "ofont3", print::rgb(200, 0, 0)},
        {".palavra", ".palavra", "ofont2", 0},
        {".  recuo", "   recuo", "ofont2", 0},
        {". texto", "texto", "ofont2", 0},
        {"@ vermelho", "  vermelho", "ofont1", print::rgb(200, 0, 0)},
        {"$verde", "verde", "ofont1", print::rgb(0, 200, 0)},
        {"%% azul", " azul", "ofont1", print::rgb(0, 0, 200)},
        {".# grande", "   grande", "ofont2", 0},
        {"#)cinza", ")cinza", "ofont3", print::rgb(70, 70, 70)},
        {"?miudo", "?miudo", "ofont1", 0},
        {"x@ sem marca", "x@ sem marca", "ofont1", print::rgb(200, 0, 0)},
        {"comum", "comum", "ofont1", 0},
        {std::string(140, 'a'), std::string(132, 'a'), "ofont1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Marks are either blanked or removed. "#@ palavra" keeps its width with three spaces,
        // "$verde" loses its first character, and ".palavra" keeps the dot because no space
        // follows it. A leading "?" stays in the text here, and 140 characters are cut to 132.
        EXPECT_EQ(DEF_COL(c.line), c.text);
        EXPECT_EQ(DEF_FTE(c.line), c.font);
        EXPECT_EQ(DEF_COR(c.line), c.colour);
    }
}

// Checks how stored rows are joined into one text. The 51-character row followed by ordinary text
// gets a space, so the sentence runs on, and a line break as well when breaks is true. Followed by
// a rule or a blank row, a long row ends with a line break alone. The row ".TESTEMUNHAS" ends the
// reading, so neither it nor "nunca lida" appears.
TEST(TextBuffer, LoadsTextsFromTheLineStore) {
    test::PrintFixture f;
    struct Line {
        std::string key, text;
        int count;
    };
    const std::string long1 = "Esta linha tem mais de quarenta e quatro letras sem";  // 51
    const std::string long2 = "e esta outra tambem passa de quarenta e quatro letras";
    const std::vector<Line> store = {
        {"A", long1, 1},
        {"A", "termina aqui.", 1},
        {"A", "curta", 1},
        {"A", long2, 3},
        {"A", std::string(60, ' '), 1},
        {"A", "# titulo", 1},
        {"A", ".TESTEMUNHAS", 1},
        {"A", "nunca lida", 1},
        {"B", long1, 1},
        {"B", "----- regua", 1},
    };
    // The same rows are read from a table with the QTDLN column and from one without it, as the
    // column is optional.
    for (bool withCount : {false, true}) {
        SCOPED_TRACE(withCount ? "with QTDLN" : "without QTDLN");
        const std::string path = (f.data / (withCount ? "TEXTOQ.DBF" : "TEXTO.DBF")).string();
        dbf::FieldList fields = {{"CHAVE", 'C', 6, 0}, {"SEQUE", 'C', 4, 0}, {"TEXTO", 'C', 60, 0}};
        if (withCount) fields.push_back({"QTDLN", 'N', 2, 0});
        dbf::Table::create(path, fields);
        // CARREGA_TEXTO is given no table, so the store has to be open in a work area under the
        // alias TEXTO before the call.
        areas::select(5);
        dbf::Table& t = areas::open(path, "TEXTO", dbf::OpenMode::Exclusive);
        int seq = 0;
        for (const Line& l : store) {
            t.appendBlank();
            t.setText("CHAVE", l.key);
            // The number is padded with zeros because the order compares text: "0010" sorts after
            // "0009", while a bare "10" would come before "9".
            t.setText("SEQUE", strzero(++seq, 4));
            t.setText("TEXTO", l.text);
            if (withCount) t.setInt("QTDLN", l.count);
            t.commit();
        }
        // Ordering by key and then sequence keeps the rows of one key together and in the order
        // they were written.
        t.addOrder(dbf::MemoryOrder::build(t, "CHAVE+SEQUE"));
        t.setOrder(1);
        // A QTDLN of 3 on the second long row puts 3 - 1 = 2 blank lines in front of it. Without
        // the column there are none.
        const std::string blank = withCount ? "    \r\n    \r\n" : "";
        struct Case {
            std::string key;
            int skip, most;
            bool breaks;
            std::string text;
        };
        // Skip counts rows of the key and most limits how many are taken: skip 2 with most 1
        // passes over the first two rows of "A" and returns "curta". An unknown key and a blank
        // key both give an empty text.
        const std::vector<Case> cases = {
            {"A", 0, 701, true,
             long1 + " \r\ntermina aqui.\r\ncurta\r\n" + blank + long2 + "\r\n    \r\n# titulo\r\n"},
            {"A", 0, 1, false, long1 + " "},
            {"A", 2, 1, true, "curta\r\n"},
            {"B", 0, 701, false, long1 + "\r\n----- regua\r\n"},
            {"Z", 0, 701, true, ""},
            {"  ", 0, 701, true, ""},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.key + " skip " + std::to_string(c.skip) + " most " + std::to_string(c.most));
            EXPECT_EQ(CARREGA_TEXTO(c.key, c.skip, c.most, c.breaks), c.text);
        }
        // Frees the area and the alias for the second pass, which opens another file under the
        // same name.
        areas::close(5);
    }
}

TEST(TextBuffer, MemoryFileRoundTrip) {
    test::PrintFixture f;
    // Two variables written by hand from the format's description.
    std::string bytes;
    // Each variable starts with a 32-byte header: the name from byte 0, the type at 11, the length
    // at 16 and the decimals at 17. The type bytes are the letters C, N and L with the high bit
    // set, so 'C' (0x43) becomes 0xC3.
    auto header = [&](const std::string& name, unsigned char type, int len, int dec) {
        std::string h(32, '\0');
        std::copy(name.begin(), name.end(), h.begin());
        h[11] = char(type);
        h[16] = char(len);
        h[17] = char(dec);
        bytes += h;
    };
    header("MREL", 0xC3, 11, 0);
    // The length of 11 in the header is the ten letters plus the closing zero byte.
    bytes += std::string("Dezudiruvo") + '\0';
    header("ZZZZZ", 0xCE, 4, 1);
    // The value is an eight-byte little-endian double. The explicit 8 is needed because the
    // literal begins with zero bytes, and a string built without a length would come out empty.
    bytes += std::string("\x00\x00\x00\x00\x00\x00\x04\x40", 8);  // 2.5
    header("LIGADO", 0xCC, 1, 0);
    bytes += '\x01';
    bytes += '\x1A';
    const std::string path = (f.data / "ZZZ.MEM").string();
    { std::ofstream(path, std::ios::binary) << bytes; }

    auto vars = dbf::readMemFile(path);
    ASSERT_TRUE(vars);
    ASSERT_EQ(vars->size(), 3u);
    EXPECT_EQ((*vars)[0].text, "Dezudiruvo");
    EXPECT_EQ((*vars)[1].number, 2.5);
    EXPECT_TRUE((*vars)[2].logical);
    // Writing the variables out again must give the very same bytes, so lengths, decimals and the
    // end mark have to survive the reading.
    EXPECT_EQ(dbf::memFileBytes(*vars), bytes);
    EXPECT_EQ(savedLeftMargin(), 2.5);

    // Saving replaces the whole file: the other two variables are gone afterwards and ZZZZZ stands
    // alone.
    saveLeftMargin(3.7);
    EXPECT_EQ(savedLeftMargin(), 3.7);
    auto again = dbf::readMemFile(path);
    ASSERT_TRUE(again);
    ASSERT_EQ(again->size(), 1u);
    EXPECT_EQ((*again)[0].name, "ZZZZZ");

    // A cut or foreign file is no memory file.
    { std::ofstream(path, std::ios::binary) << bytes.substr(0, 40); }
    // Forty bytes hold the first header and only 8 of the 11 value bytes. The reader returns
    // nothing, and the left margin falls back to 0.
    EXPECT_FALSE(dbf::readMemFile(path));
    EXPECT_EQ(savedLeftMargin(), 0);
}

TEST(TextBuffer, LeftMarginDialogSavesInTheDataFolder) {
    test::PrintFixture f;
    f.s.ui.expectDialog("ZZZ", [](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle().toStdString(), "Folha impressa");
        d.type("ZZZZZ", "2.5").key(Qt::Key_Return);
        d.press("&Ok");
    });
    ZZZ();
    EXPECT_EQ(savedLeftMargin(), 2.5);
    EXPECT_TRUE(fs::exists(f.data / "ZZZ.MEM"));
    // The second dialog is left with the cancel button after a value was typed, so 9.9 must not
    // replace the saved 2.5.
    f.s.ui.expectDialog("ZZZ", [](DialogDriver& d) {
        d.type("ZZZZZ", "9.9").key(Qt::Key_Return);
        d.press("&Desistir");
    });
    ZZZ();
    EXPECT_EQ(savedLeftMargin(), 2.5);
}

TEST(TextPrinter, BytesForEachPageLengthAndRange) {
    // The literals are split after \x1B because E and F are hexadecimal digits and would be read
    // as part of the escape. In ESC/P, ESC E and ESC F switch bold on and off, and SI and DC2 do
    // the same for condensed print.
    const std::string CRLF = "\r\n", B = "\x1B" "E", b = "\x1B" "F", SI = "\x0F", DC2 = "\x12";
    struct Case {
        std::string name;
        std::vector<std::string> lines;
        // With 3 in front, the next two numbers bound the pages, so {3, 2, 2, 1} prints page 2.
        // With 2 in front the last number names the current page, so {2, 1, 0, 3} prints page 3.
        // An empty range prints everything.
        TextPageRange range;
        std::string bytes;
    };
    const std::string page1 = "  " + B + ".Total" + b + CRLF + "  " + SI + "pequena" + DC2 + CRLF +
                              "  Acao n  5 _ Cia Nono ?" + CRLF + "  " + B + "   X" + b + CRLF;
    const std::string page2 = "  segunda" + CRLF + CRLF + "  fim" + CRLF;
    // ESC 2 sets six lines to the inch and ESC C gives the page length in lines. The other lengths
    // use ESC 0, eight to the inch: 44 stays 44, while a blank length and 99 both become 88, which
    // is the same 11 inches as 66 lines at six.
    const std::string init66 = std::string("\x1B@\x1B" "2\x1B" "C") + char(66);
    // A range leaves out pages but never the opening codes, and each printed page closes with a
    // form feed. Type "C" condenses every line and so prints ".negrito" without bold, dot
    // included. Type "." prints in bold with no margin, although its settings ask for column 5.
    const std::vector<Case> cases = {
        {"66 lines, everything", sampleLines(), {},
         init66 + page1 + "\f" + page2 + "\f" + "  terceira" + CRLF + "\f"},
        {"pages 2 to 2", sampleLines(), {3, 2, 2, 1}, init66 + page2 + "\f"},
        {"the current page", sampleLines(), {2, 1, 0, 3}, init66 + "  terceira" + CRLF + "\f"},
        {"44 lines, compact",
         {textBufferSettings('C', "44"), "PAGINA  ", "?abc", ".negrito", "!forte"}, {},
         std::string("\x1B@\x1B" "0\x1B" "C") + char(44) + SI + "abc" + DC2 + CRLF + SI + ".negrito" + DC2 +
             CRLF + SI + "forte" + DC2 + CRLF + "\f"},
        {"blank length, bold pages at column 1",
         {textBufferSettings('.', "", 5), "PAGINA  ", "linha"}, {},
         std::string("\x1B@\x1B" "0\x1B" "C") + char(88) + B + "linha" + b + CRLF + "\f"},
        {"a length above 66", {textBufferSettings('C', "99"), "PAGINA  ", "x"}, {},
         std::string("\x1B@\x1B" "0\x1B" "C") + char(88) + SI + "x" + DC2 + CRLF + "\f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string got = streamOf(c.lines, c.range);
        EXPECT_EQ(got, c.bytes);
        // Read as unsigned char, since a signed char would make a byte such as 0xE7 negative and
        // let it pass.
        for (unsigned char ch : got) EXPECT_LT(ch, 0x80);
    }
}

// One byte in gives one byte out, so the columns of a report stay aligned. The input starts at 1
// and leaves out the zero byte.
TEST(TextPrinter, FoldsEveryByteToPlainAscii) {
    std::string all;
    for (int c = 1; c < 256; ++c) all += char(c);
    std::string folded = foldForTextPrinter(all);
    ASSERT_EQ(folded.size(), all.size());
    for (unsigned char c : folded) {
        EXPECT_GE(c, 0x20);
        EXPECT_LT(c, 0x7F);
    }
    EXPECT_EQ(foldForTextPrinter("\xc0\xc9\xcd\xd3\xdc\xe3\xea\xef\xf5\xfa\xc7\xe7\xaa\xba&\xa6\xa7"),
              "AEIOUaeiouCc  _ao");
    // The ESC byte turns into a space, so text inside a report cannot start a printer command.
    EXPECT_EQ(foldForTextPrinter("\xd1\xdf\x80\x1b"), "Ns? ");
}

namespace {

// The first line opens the buffer as its settings and the others go in unchanged, page markers
// included. A failed ASSERT leaves only this helper, not the calling test.
void fillBuffer(const std::vector<std::string>& lines) {
    ASSERT_TRUE(openTextBuffer(lines[0]));
    for (size_t i = 1; i < lines.size(); ++i) GERA_LIN(lines[i]);
}

}  // namespace

// The steps build on each other and show which source wins: EPSON.PRN goes before the QVLPT2
// marker, and the marker before the first port. Earlier settings stay in place while the later
// ones take over.
TEST(TextPrinter, DestinationsGetTheSameBytes) {
    test::PrintFixture f;
    Runtime& r = f.s.rt;
    fillBuffer(sampleLines());
    const std::string expected = streamOf(sampleLines());

    // A file (standing in for the device) by the setting.
    const std::string file = (f.temp / "lp0").string();
    r.settings.set("textPrinter.lpt1", file);
    EXPECT_EQ(textPrinterDestination(), file);
    EXPECT_TRUE(PRINT_TEXTO({}));
    EXPECT_EQ(slurp(file), expected);

    // The second port by the marker.
    const std::string file2 = (f.temp / "lp1").string();
    r.settings.set("textPrinter.lpt2", file2);
    { std::ofstream(f.data / "QVLPT2") << ""; }
    EXPECT_TRUE(PRINT_TEXTO({3, 2, 2, 1}));
    EXPECT_EQ(slurp(file2), streamOf(sampleLines(), {3, 2, 2, 1}));

    // A network printer named in EPSON.PRN.
    test::RawListener listener;
    { std::ofstream(f.temp / "EPSON.PRN") << "127.0.0.1:" << listener.port() << "\r\n"; }
    EXPECT_EQ(textPrinterDestination(), "127.0.0.1:" + std::to_string(listener.port()));
    EXPECT_TRUE(PRINT_TEXTO({}));
    EXPECT_EQ(listener.received(), expected);

    // A share path names the host's raw port.
    { std::ofstream(f.temp / "EPSON.PRN", std::ios::trunc) << "\\\\SERVIDOR\\EPSON"; }
    // Only the host is kept from the share path; the share's own name is dropped and port 9100 is
    // added.
    EXPECT_EQ(textPrinterDestination(), "SERVIDOR:9100");
    // Names that are no plain host are refused before anything is opened.
    { std::ofstream(f.temp / "EPSON.PRN", std::ios::trunc) << "-oProxy=x:1"; }
    EXPECT_FALSE(PRINT_TEXTO({}));
    // With the file gone the QVLPT2 marker counts again, so the next print goes to the second
    // port's setting.
    fs::remove(f.temp / "EPSON.PRN");
    // A missing device is not created.
    r.settings.set("textPrinter.lpt2", "/dev/usb/rv-missing-printer");
    EXPECT_FALSE(PRINT_TEXTO({}));
    EXPECT_FALSE(fs::exists("/dev/usb/rv-missing-printer"));
}

namespace {

// A three-page report in the buffer: each page with its header and lines.
void threePageReport() {
    ASSERT_TRUE(openTextBuffer(textBufferSettings('N')));
    for (int p = 1; p <= 3; ++p) {
        // The changing subtitle tells the pages apart later, and the column headings put the "*"
        // in each marker.
        CABECN("RELATORIO DE TESTE", "Codigo  Nome", "", "Filial " + std::to_string(p));
        GERA_LIN("linha " + std::to_string(p) + " primeira");
        GERA_LIN(".linha " + std::to_string(p) + " em negrito");
        GERA_LIN("#@ grande " + std::to_string(p));
        GERA_LIN("?miuda " + std::to_string(p), 0);
    }
}

// Makes text taken from a PDF comparable whatever its spacing: form feeds count as spaces, runs of
// spaces shrink to one, the ends are trimmed and empty lines are dropped. "Codigo  Nome" becomes
// "Codigo Nome".
std::vector<std::string> nonBlankLines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) {
        std::string one;
        for (char c : l) {
            if (c == '\f') c = ' ';
            if (c == ' ' && (one.empty() || one.back() == ' ')) continue;
            one += c;
        }
        if (!one.empty() && one.back() == ' ') one.pop_back();
        if (!one.empty()) out.push_back(one);
    }
    return out;
}

}  // namespace

TEST(TextPreview, ThreePagesShownAndReadBackFromThePdf) {
    test::PrintFixture f;
    Runtime& r = f.s.rt;
    threePageReport();
    const std::string pdf = (f.temp / "texto.pdf").string();
    int pages = 0;
    bool prevDos = false;
    f.s.ui.expectDialog("RPREVIEW", [&](DialogDriver& d) {
        PreviewWindow* w = openPreview();
        ASSERT_TRUE(w);
        pages = w->pageCount();
        prevDos = r.ANDAR == "???";
        EXPECT_EQ(d.label("PRE_PAG"), "Pag. 1/3");
        EXPECT_EQ(BuildPdf(w->printer().aMeta, pdf), pdf);
        w->reject();
    });
    PREVIEW_DOS();
    EXPECT_EQ(pages, 3);
    EXPECT_TRUE(prevDos);
    for (int p = 1; p <= 3; ++p) {
        SCOPED_TRACE(p);
        const std::string n = std::to_string(p);
        // The marks have done their work by now: "#@" and "?" are gone, even though DEF_COL alone
        // keeps a "?". The dot of ".linha" stays, as no space follows it.
        std::vector<std::string> got = nonBlankLines(test::pdfText(pdf, p));
        // The graphic header (title, page number, subtitle, date and time),
        // then the column headings and the body, line for line.
        const std::vector<std::string> want = {"RELATORIO DE TESTE " + n, "Filial " + n + " 15/01/2026 09:30",
                                               "Codigo Nome",
                                               "------------------------------------------------------------"
                                               "---------------",
                                               "linha " + n + " primeira", ".linha " + n + " em negrito",
                                               "grande " + n, "miuda " + n};
        EXPECT_EQ(got, want);
    }
    // Afterwards the buffer holds its settings line alone.
    EXPECT_EQ(bufferLines(), std::vector<std::string>{trim(textBufferSettings('N'))});
    EXPECT_EQ(r.LINW, 0);
    // With MPAG back at 0, the pages of this report are not carried into the count of the next
    // one.
    EXPECT_EQ(r.MPAG, 0);
    EXPECT_EQ(r.ANDAR, " ");
}

TEST(TextPreview, WithoutGraphicHeadersTheTextHeaderIsPrinted) {
    test::PrintFixture f;
    // While this marker exists, the preview prints the text header from the buffer in place of the
    // graphic one. It is removed at the end of the test.
    const fs::path marker = hostPath("C:\\") / "QVTEXTO";
    { std::ofstream(marker) << ""; }
    threePageReport();
    std::vector<print::Page> shown;
    f.s.ui.expectDialog("RPREVIEW", [&](DialogDriver&) {
        PreviewWindow* w = openPreview();
        ASSERT_TRUE(w);
        // The pages are loaded into memory while the window is open, so they can be checked after
        // it has closed.
        for (const auto& p : w->printer().aMeta) shown.push_back(*print::Page::load(p));
        w->reject();
    });
    PREVIEW_DOS();
    ASSERT_EQ(shown.size(), 3u);
    for (const print::Op& op : shown[1].ops) {
        EXPECT_NE(op.kind, print::Op::Image);
        EXPECT_NE(op.kind, print::Op::Box);
    }
    std::vector<std::string> texts = shown[1].texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Dezudiruvo                   RELATORIO DE TESTE                     Pag.  2");
    EXPECT_EQ(texts[1], "15/01/2026                   ******************");
    fs::remove(marker);
}

TEST(TextPreview, NothingWithoutAnOpenBuffer) {
    test::PrintFixture f;
    PREVIEW_DOS();  // no buffer: no preview (an unexpected dialog would fail)
    ASSERT_TRUE(openTextBuffer(textBufferSettings('N')));
    PREVIEW_DOS();  // the settings line alone
    // Closing the area takes the alias away too, which is a different state from an open buffer
    // holding only its settings.
    areas::close(98);
    PREVIEW_DOS();
}

TEST(TextPreview, PrintDialogPrintsTheRangeOnTheTextPrinter) {
    test::PrintFixture f;
    Runtime& r = f.s.rt;
    const std::string file = (f.temp / "lp0").string();
    r.settings.set("textPrinter.lpt1", file);
    threePageReport();
    f.s.ui.expectDialog("RPREVIEW", [&](DialogDriver& d) {
        // The print dialog opens from inside the preview, so its handler is registered within the
        // preview's handler, just before the button that opens it.
        f.s.ui.expectDialog("IMPRIMIR", [&](DialogDriver& p) {
            p.press("&Selecionar Página"_cp);
            p.type("DE", "2").key(Qt::Key_Return);
            p.type("ATE", "3").key(Qt::Key_Return);
            // The mode item is wider than its caption: chosen as the
            // keyboard would, not by a click in the blank part.
            ASSERT_TRUE(p.button("&Texto")->isEnabled());
            p.button("&Texto")->click();
            p.press("&Imprimir");
        });
        d.press("Imprimir");
        // An unreachable printer is reported.
        r.settings.set("textPrinter.lpt1", (f.temp / "no" / "such" / "lp0").string());
        f.s.ui.expectDialog("IMPRIMIR", [&](DialogDriver& p) {
            p.button("&Texto")->click();
            p.press("&Imprimir");
        });
        // The message appears during the press below and must be expected beforehand. The preview
        // stays open after the failure and is closed by the handler itself.
        f.s.ui.expectInfo("Impressora Desligada !");
        d.press("Imprimir");
        openPreview()->reject();
    });
    PREVIEW_DOS();
    const std::string bytes = slurp(file);
    EXPECT_EQ(bytes.find("linha 1"), std::string::npos);
    EXPECT_NE(bytes.find("linha 2 primeira"), std::string::npos);
    EXPECT_NE(bytes.find("linha 3 primeira"), std::string::npos);
    // The printer gets the text header with its page number, although the preview on screen draws
    // a graphic one.
    EXPECT_NE(bytes.find("Pag.  3"), std::string::npos);
}
