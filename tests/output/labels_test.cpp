#include "output/labels.h"

#include <gtest/gtest.h>

#include <QDialog>

#include <cmath>

#include "framework/areas.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "output/boletos.h"
#include "output/doc_tables.h"
#include "output/preview.h"
#include "output/printer.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "tests/support/installation.h"
#include "tests/support/pdf.h"
#include "tests/support/scriptedui.h"

using namespace rv;

namespace {

LabelRecord label(const std::string& name, const std::string& address = "Rua A, 1") {
    LabelRecord r;
    r.name = name;
    r.contact = "Fulano";
    r.address = address;
    r.district = "Centro";
    r.city = "Campinas";
    r.state = "SP";
    r.cep = "13010100";
    return r;
}

// The texts of a sheet as "page x y font text".
std::vector<std::string> placed(const LabelSheet& s) {
    std::vector<std::string> out;
    for (const LabelText& t : s.texts)
        out.push_back(std::to_string(t.page) + " " + std::to_string(int(std::lround(t.x))) + " " +
                      std::to_string(int(std::lround(t.y))) + " " + std::to_string(t.font) + " " + t.text);
    return out;
}

std::vector<const LabelText*> names(const LabelSheet& s) {
    std::vector<const LabelText*> out;
    for (const LabelText& t : s.texts)
        if (t.font == 2 || t.font == 4) out.push_back(&t);
    return out;
}

}  // namespace

TEST(LabelSheet, SevenLabelsFillTwoRowsAndStartTheThird) {
    std::vector<LabelRecord> recs;
    for (int i = 1; i <= 7; ++i) recs.push_back(label("CLIENTE " + std::to_string(i)));
    const LabelSheet s = layoutLabels(recs, 'C', 1, 3.5);
    EXPECT_EQ(s.pages, 1);
    const auto n = names(s);
    ASSERT_EQ(n.size(), 7u);
    const double xs[] = {30, 900, 1710};
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(n[i]->x, xs[i % 3]);
        EXPECT_DOUBLE_EQ(n[i]->y, 175 + 300 * double(i / 3));  // 3.5 lines down, six lines a row
    }
    // One label whole: the name, the contact, the address, district city
    // state and the postal code, a step (here half a line) apart below the
    // contact.
    const std::vector<std::string> all = placed(s);
    const std::vector<std::string> first(all.begin(), all.begin() + 5);
    EXPECT_EQ(first, (std::vector<std::string>{"1 30 175 2  CLIENTE 1", "1 30 225 3  A/C Fulano",
                                               "1 30 250 3  Rua A, 1", "1 30 275 3  Centro Campinas SP",
                                               "1 30 300 3  13010-100"}));
    // The suppliers' labels never name a contact.
    for (const LabelText& t : layoutLabels(recs, 'F', 1, 3.5).texts) EXPECT_EQ(t.text.find("A/C"), std::string::npos);
}

TEST(LabelSheet, StartRowOffsetAndPageEnd) {
    std::vector<LabelRecord> recs;
    for (int i = 1; i <= 10; ++i) recs.push_back(label("C" + std::to_string(i)));
    // The ninth row, two lines down: rows at 2500, 2800 and 3100 (not past
    // the end), the fourth row on a new page at the offset.
    const LabelSheet s = layoutLabels(recs, 'C', 9, 2.0);
    EXPECT_EQ(s.pages, 2);
    const auto n = names(s);
    ASSERT_EQ(n.size(), 10u);
    const std::vector<std::pair<int, double>> want = {{1, 2500}, {1, 2500}, {1, 2500}, {1, 2800}, {1, 2800},
                                                      {1, 2800}, {1, 3100}, {1, 3100}, {1, 3100}, {2, 100}};
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(n[i]->page, want[i].first) << i;
        EXPECT_DOUBLE_EQ(n[i]->y, want[i].second) << i;
    }
}

TEST(LabelSheet, LinesAreCutToTheirLabel) {
    const std::string address = "Avenida Brigadeiro Faria Lima, 1234 - conjunto 56";  // 49
    const std::string name = "EMPRESA DE NOME COMPRIDO DEMAIS LTDA ME";          // 39
    std::vector<LabelRecord> recs = {label(name, address), label(name, address), label(name, address)};
    const LabelSheet s = layoutLabels(recs, 'C', 1, 3.5);
    // 8 points: 20 dots a character; the room of a label less one column
    // (840, 780 dots) and, for the third, the page's edge (2480 - 1710).
    std::vector<size_t> widths;
    for (const LabelText& t : s.texts)
        if (t.y == 250) widths.push_back(t.text.size());
    EXPECT_EQ(widths, (std::vector<size_t>{42, 39, 38}));
    EXPECT_EQ(s.texts[2].text, " " + address.substr(0, 41));
    // A name past 35 characters in 6 points bold, which still holds it.
    for (const LabelText* t : names(s)) {
        EXPECT_EQ(t->font, 4);
        EXPECT_EQ(alltrim(t->text), name);
    }
}

TEST(LabelText, BytesForTheTextPrinter) {
    LabelRecord a = label("Jos\xe9 & Cia");
    a.address = "Rua Curta, 5";
    LabelRecord b = label("OUTRO");
    b.address = std::string(41, 'x');
    b.city = "Sao Jose dos Campos";
    b.district = "Jardim Satelite";  // 38 characters with the city and the state
    const std::string B = "\x1B" "E", b_ = "\x1B" "F", SI = "\x0F", DC2 = "\x12", CRLF = "\r\n";
    const std::string want = std::string("\x1B" "2" "\x1B" "C" "B") + CRLF + CRLF + CRLF +
                             " " + B + "Jose & Cia" + b_ + CRLF + CRLF +
                             " Rua Curta, 5" + CRLF +
                             " Centro Campinas SP" + CRLF +
                             " " + B + "13010-100" + b_ + CRLF + CRLF +
                             " " + B + "OUTRO" + b_ + CRLF + CRLF +
                             "  " + SI + std::string(41, 'x') + DC2 + CRLF +
                             "  " + SI + "Jardim Satelite Sao Jose dos Campos SP" + DC2 + CRLF +
                             " " + B + "13010-100" + b_ + CRLF + CRLF;
    EXPECT_EQ(labelBytes({a, b}), want);
}

namespace {

// A new installation with suppliers and clients of the system's own
// registers.
struct LabelFixture {
    test::ScriptedRuntime s;
    test::Installation inst{"etiq"};

    LabelFixture() {
        s.rt.workingDate = "10/03/2026";
        s.rt.clock.fix(DateTime{Ymd{2026, 3, 10}, 9, 30, 0});
        registerBoletoRoutines();
        EXPECT_TRUE(QVABRIR(descriptors({"DXOFOR", "DXOCLI"})));
    }
    void add(const std::string& alias, int code, const std::string& raz, const std::string& gue,
             const std::string& cep, const std::string& eti = " ",
             const std::string& address = "Rua das Flores, 10") {
        dbf::Table& t = *areas::table(areas::byAlias(alias));
        t.appendBlank();
        t.setInt("COD", code);
        t.setText("RAZ", raz);
        t.setText("GUE", gue);
        t.setText("RE1", "Contato " + std::to_string(code));
        t.setText("END", address);
        t.setText("BAI", "Centro");
        t.setText("CID", "Campinas");
        t.setText("EST", "SP");
        t.setText("CEP", cep);
        t.setText("ETI", eti);
        t.commit();
    }
    // Expects the preview and keeps its pages as a PDF.
    void expectPreview(const std::string& pdf, int pages) {
        s.ui.expectDialog("RPREVIEW", [pdf, pages](DialogDriver&) {
            PreviewWindow* w = openPreview();
            ASSERT_TRUE(w);
            EXPECT_EQ(w->pageCount(), pages);
            BuildPdf(w->printer().aMeta, pdf);
            w->reject();
        });
    }
    // ETI of every record of a table, read by an independent reader.
    std::string marks(const std::string& file) {
        std::string out;
        const std::string script = "import dbfread,sys\n"
                                   "for r in dbfread.DBF(sys.argv[1], encoding='cp1252'): print(repr(r['ETI']), r['COD'])\n";
        EXPECT_EQ(test::runProgram({"/usr/bin/python3", "-c", script, inst.data + file}, &out), 0);
        return out;
    }
};

}  // namespace

TEST(Labels, ClientsFromTheTopBarToThePdf) {
    LabelFixture f;
    const char* names[] = {"GAMA", "ALFA", "ETA", "BETA", "DELTA", "ZETA", "EPSILON"};
    for (int i = 0; i < 7; ++i) f.add("CLIENTES", i + 1, std::string(names[i]) + " COMERCIO LTDA", names[i], "13010100");
    f.add("CLIENTES", 8, "SEM CEP LTDA", "SEM", "        ");
    f.add("CLIENTES", 9, "LONGO ENDERECO LTDA", "LONGO", "13010100", " ",
          "Avenida Brigadeiro Faria Lima, 1234 - conjunto 56");
    QVFECHAR();
    f.s.ui.expectQuestion("Deseja mesmo emitir etiquetas dos Clientes?", true);
    f.s.ui.expectDialog("PRIMEIRA_ETIQUETA", [](DialogDriver& d) {
        EXPECT_EQ(alltrim(d.text("DESLOCAMENTO")), "3.5");
        d.type("DESLOCAMENTO", "20").key(Qt::Key_Return);
        d.press("&Ok");
    });
    const std::string pdf = f.inst.temp + "etiquetas.pdf";
    f.expectPreview(pdf, 1);
    EXPECT_TRUE(rt().routines.run("DXO200", {"C", " "}));
    EXPECT_TRUE(areas::open().empty());
    // The offset typed is kept for the next time.
    auto par = dbf::Table::open(f.inst.data + "DXOPAR.DBF");
    par->goTop();
    EXPECT_EQ(par->getScaled("ETIL1", 1), 20);

    const std::vector<test::PdfWord> words = test::pdfWords(pdf);
    // In company-name order, three across: ALFA BETA DELTA / EPSILON ETA
    // GAMA / LONGO ZETA; the client without a postal code left out.
    const char* order[] = {"ALFA", "BETA", "DELTA", "EPSILON", "ETA", "GAMA", "LONGO", "ZETA"};
    std::vector<const test::PdfWord*> w;
    for (const char* n : order) {
        w.push_back(test::findWord(words, n));
        ASSERT_TRUE(w.back()) << n;
    }
    EXPECT_FALSE(test::findWord(words, "SEM"));
    // 300 dots are 72 points: columns at 1, 30 and 57 tenths of an inch,
    // rows an inch apart from two lines (1/3 inch) down.
    for (size_t i = 0; i < w.size(); ++i) {
        SCOPED_TRACE(order[i]);
        EXPECT_NEAR(w[i]->yMin - w[0]->yMin, 72.0 * double(i / 3), 1.0);
        EXPECT_NEAR(w[i]->xMin - w[i % 3]->xMin, 0, 0.5);
    }
    EXPECT_NEAR(w[1]->xMin, 900 * 72.0 / 300, 1.0);
    EXPECT_NEAR(w[2]->xMin, 1710 * 72.0 / 300, 1.0);
    EXPECT_NEAR(w[0]->yMin, 100 * 72.0 / 300, 4.0);
    // The lines of a label never touch: the postal code below the city.
    const test::PdfWord* city = test::findWord(words, "Campinas");
    const test::PdfWord* cep = test::findWord(words, "13010-100");
    ASSERT_TRUE(city && cep);
    EXPECT_LE(city->yMax, cep->yMin + 0.5);
    EXPECT_GT(cep->yMin, city->yMin + 7);
    // The long address stops inside its label.
    const test::PdfWord* cut = test::findWord(words, "conjunto");
    EXPECT_FALSE(cut);
    const std::string text = test::pdfText(pdf);
    EXPECT_NE(text.find("Avenida Brigadeiro Faria Lima, 1234 -"), std::string::npos) << text;
    EXPECT_NE(text.find("A/C Contato 2"), std::string::npos);
    EXPECT_NE(text.find("13010-100"), std::string::npos);
}

TEST(Labels, SelectionPrintsOnlyMarkedRecordsAndClearsEveryMark) {
    LabelFixture f;
    f.add("CLIENTES", 1, "CLIENTE UM", "UM", "13010100", "*");
    f.add("CLIENTES", 2, "CLIENTE DOIS", "DOIS", "13010100");
    f.add("CLIENTES", 3, "CLIENTE TRES", "TRES", "        ", "*");  // marked, no postal code
    f.add("FORNEC", 1, "FORNECEDOR UM", "FUM", "13010100", "*");
    f.add("FORNEC", 2, "FORNECEDOR DOIS", "FDOIS", "13010100");
    QVFECHAR();
    f.s.ui.expectQuestion("Deseja selecionar Fornecedores?", false);
    f.s.ui.expectQuestion("Deseja selecionar Clientes?", true);
    // Marks CLIENTE DOIS (trade-name order: DOIS, TRES, UM), then leaves.
    f.s.ui.expectDialog("QVEDIT", [](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle().toStdString(), "Clientes");
        d.press("&Selecionar");
    });
    f.s.ui.expectDialog("QVEDIT", [](DialogDriver& d) { d.press("&Encerrar"); });
    const std::string out = f.inst.temp + "lpt1.prn";
    f.s.rt.settings.set("textPrinter.lpt1", out);
    EXPECT_TRUE(rt().routines.run("DXO200", {"S", "D"}));
    const std::string bytes = test::readFile(out);
    // Clients first, then suppliers, each in company-name order.
    const size_t dois = bytes.find("CLIENTE DOIS"), tres = bytes.find("CLIENTE TRES"),
                 um = bytes.find("CLIENTE UM"), forn = bytes.find("FORNECEDOR UM");
    ASSERT_NE(dois, std::string::npos);
    EXPECT_LT(dois, tres);
    EXPECT_LT(tres, um);
    EXPECT_LT(um, forn);
    EXPECT_EQ(bytes.find("FORNECEDOR DOIS"), std::string::npos);
    EXPECT_EQ(f.marks("DXOCLI.DBF"), "'' 1\n'' 2\n'' 3\n");
    EXPECT_EQ(f.marks("DXOFOR.DBF"), "'' 1\n'' 2\n");
}

TEST(Labels, NoAnswersAndNoPrinterPrintNothing) {
    LabelFixture f;
    f.add("FORNEC", 1, "FORNECEDOR UM", "FUM", "13010100", "*");
    QVFECHAR();
    f.s.ui.expectQuestion("Deseja mesmo emitir etiquetas dos Fornecedores?", false);
    EXPECT_TRUE(rt().routines.run("DXO200", {"F", " "}));
    // The text printer off and the user ends: the mark stays.
    f.s.rt.settings.set("textPrinter.lpt1", f.inst.temp + "sem/porta");
    f.s.ui.expectQuestion("Deseja selecionar Fornecedores?", false);
    f.s.ui.expectQuestion("Deseja selecionar Clientes?", false);
    f.s.ui.expectQuestion("Impressora Desligada. Encerra ?", true);
    EXPECT_TRUE(rt().routines.run("DXO200", {"S", "D"}));
    EXPECT_EQ(f.marks("DXOFOR.DBF"), "'*' 1\n");
    // The start dialog given up: no preview, the mark stays.
    f.s.ui.expectQuestion("Deseja selecionar Fornecedores?", false);
    f.s.ui.expectQuestion("Deseja selecionar Clientes?", false);
    f.s.ui.expectDialog("PRIMEIRA_ETIQUETA", [](DialogDriver& d) { d.press("&Desistir"); });
    EXPECT_TRUE(rt().routines.run("DXO200", {"S", " "}));
    EXPECT_EQ(f.marks("DXOFOR.DBF"), "'*' 1\n");
    EXPECT_TRUE(areas::open().empty());
}
