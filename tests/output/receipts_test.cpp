/*
 * Checks receipts from the amount in words to the printed page and the number kept in the tables.
 * The early tests call the text routines directly; the later ones run DXO220 or DXO010R against a
 * temporary installation. There the expected dialogs are queued in the order they will appear,
 * then the routine is called and the handlers play the user. The preview handler turns the pages
 * into a PDF before it closes the window, because closing deletes the page files. Afterwards the
 * PDF text is searched, and for DXO220 the tables are read again from disk.
 */
#include "output/receipts.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QPlainTextEdit>

#include <filesystem>
#include <fstream>
#include <set>

#include "framework/areas.h"
#include "framework/locks.h"
#include "framework/tables.h"
#include "output/doc_tables.h"
#include "output/document_run.h"
#include "output/preview.h"
#include "output/printer.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "schema/registry.h"
#include "tests/support/child.h"
#include "tests/support/installation.h"
#include "tests/support/pdf.h"
#include "tests/support/scriptedui.h"

using namespace rv;
namespace fs = std::filesystem;

namespace {

// Takes cents, not whole reais: reais(123456) is R$ 1.234,56.
Money reais(std::int64_t cents) { return Money::fromCents(cents); }

}  // namespace

TEST(AmountRows, ThreeRowsHoldTheWholeText) {
    struct Case {
        std::int64_t cents;
        std::string row1, row2, row3;
    };
    // The rows hold 60, 50 and 50 characters and break only at blanks. In 123456 the first row is
    // exactly 60 with its closing blank, so "CENTAVOS)" moves down. The literals are split after
    // \xd5 because the E that follows is a hexadecimal digit and would be read as part of the
    // escape.
    const std::vector<Case> cases = {
        {1, "(UM CENTAVO)", "", ""},
        {100, "(UM REAL)", "", ""},
        {50, "(CINCOENTA CENTAVOS)", "", ""},
        {2100, "(VINTE E UM REAIS)", "", ""},
        {100500, "(UM MIL E CINCO REAIS)", "", ""},
        {123456, "(UM MIL DUZENTOS E TRINTA E QUATRO REAIS E CINCOENTA E SEIS ", "CENTAVOS)", ""},
        {100000000, "(UM MILH\xc3O DE REAIS)", "", ""},
        {100100000, "(UM MILH\xc3O E UM MIL REAIS)", "", ""},
        {200000010, "(DOIS MILH\xd5" "ES DE REAIS E DEZ CENTAVOS)", "", ""},
        {45445445454, "(QUATROCENTOS E CINCOENTA E QUATRO MILH\xd5" "ES QUATROCENTOS E ",
         "CINCOENTA E QUATRO MIL QUATROCENTOS E CINCOENTA E ", "QUATRO REAIS E CINCOENTA E QUATRO CENTAVOS)"},
        {99999999999, "(NOVECENTOS E NOVENTA E NOVE MILH\xd5" "ES NOVECENTOS E NOVENTA E ",
         "NOVE MIL NOVECENTOS E NOVENTA E NOVE REAIS E ", "NOVENTA E NOVE CENTAVOS)"},
        {0, "(ZERO REAIS)", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cents);
        AmountRows r = amountRows(reais(c.cents));
        EXPECT_EQ(r.row1, padr(c.row1, 60));
        EXPECT_EQ(r.row2, padr(c.row2, 50));
        EXPECT_EQ(r.row3, padr(c.row3, 50));
        // EXTENSO1 appends to the text it is given, so the words must follow what is already there
        // and end in one blank.
        std::string mmm = "no valor de ";
        EXPECT_NO_THROW(EXTENSO1(reais(c.cents), mmm));
        // The expected rows keep their closing blanks, so joining them restores the spaces between
        // words.
        std::string words = alltrim(c.row1 + c.row2 + c.row3);
        EXPECT_EQ(mmm, "no valor de " + words + " ");
    }
    // The largest amount is 99999999999 cents, the last large case above; one cent more is
    // refused, and so is anything negative. Zero is allowed and has words of its own.
    EXPECT_THROW(amountRows(reais(100000000000)), std::out_of_range);
    EXPECT_THROW(amountRows(reais(-1)), std::out_of_range);
}

// The rows start a line lower and stand 0.7 line apart, or a whole line of
// the font where that is taller: they never touch.
TEST(AmountRows, PrintedRowsNeverTouch) {
    test::ScriptedRuntime s;
    TPrinter o("x", false, true);
    o.StartPage();
    const print::Font font{"Courier New", 10};
    // The two line heights are meant to fall on either side of the rule: 0.7 x 50 = 35 has to
    // compete with the height of the font, while 0.7 x 100 = 70 is the larger, as checked after
    // the loop.
    for (const double LL : {50.0, 100.0}) {
        SCOPED_TRACE(LL);
        const double step = std::max(0.7 * LL, o.GetTextHeight("X", font));
        double end = EXTENSO1(o, 100, 20, reais(123456), font, 30, LL, 90);
        // The first row is one line below the start and the third two steps further. For a line of
        // 100 that is 100 + 100 + 2 x 70 = 340.
        EXPECT_DOUBLE_EQ(end, 100 + LL + 2 * step);
        EXPECT_GE(step, o.GetTextHeight("X", font));
    }
    EXPECT_DOUBLE_EQ(std::max(0.7 * 100, o.GetTextHeight("X", font)), 70) << "a wide line keeps 0.7 of it";
    std::vector<std::string> texts = o.currentPage()->texts();
    // Three texts for each of the two calls: the third row is printed even though this amount
    // leaves it empty.
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[1], "CENTAVOS)");
    // Column 20 at 30 pixels each, plus the offset of 90, makes 690.
    EXPECT_EQ(o.currentPage()->ops[0].x1, 20 * 30 + 90);
    o.EndPage();
}

TEST(TextLines, WrapsAtBlanksAndKeepsLineEnds) {
    // The arguments after the text are the width and the greatest number of lines. "um dois" has 7
    // characters and "tres" no longer fits in 8.
    EXPECT_EQ(wrapLines("um dois tres quatro", 8, 6), (std::vector<std::string>{"um dois", "tres", "quatro"}));
    EXPECT_EQ(wrapLines("a\r\n\r\nb", 10, 6), (std::vector<std::string>{"a", "", "b"}));
    // A word longer than the width is cut at the width, having no blank to break at.
    EXPECT_EQ(wrapLines("abcdefghij", 4, 6), (std::vector<std::string>{"abcd", "efgh", "ij"}));
    // Eight lines would be needed; those beyond the sixth are dropped.
    EXPECT_EQ(wrapLines("1 2 3 4 5 6 7 8", 1, 6).size(), 6u);
    EXPECT_EQ(monthText("15/03/2024"), "Mar\xe7o/2024");
}

namespace {

// An installation with the parameter record (receipt counter 41), one
// client and receivables; the receivables screen's tables left open.
struct ReceiptFixture {
    test::ScriptedRuntime s;
    test::Installation inst{"recibo"};

    ReceiptFixture() {
        // The date and the clock are fixed because the receipt prints the working date and the
        // range dialog derives its first date from it.
        s.rt.workingDate = "15/01/2026";
        s.rt.clock.fix(DateTime{Ymd{2026, 1, 15}, 9, 30, 0});
        s.rt.settings.set("receipt.town", "Campinas");
        // A short wait between attempts keeps the test with two competing stations quick.
        lockTiming().retryWait = std::chrono::milliseconds(100);
        open();
        // The installation's parameter record.
        dbf::Table& p = *areas::table(areas::byAlias("PARAMF"));
        p.goTop();
        if (p.eof()) p.appendBlank();
        // An existing record must be locked before it is changed; the appended records below are
        // filled without a separate lock.
        EXPECT_TRUE(p.lockRecord());
        // With the counter at 41, the next receipt offered is 42.
        p.setInt("NUM", 41);
        p.setText("CA5", "EMPRESA MODELO LTDA");
        p.setText("CA2", "Rua das Flores, 10");
        p.setText("CA3", "Campinas - SP");
        p.commit();
        p.unlock();
        dbf::Table& c = *areas::table(areas::byAlias("CLIEN"));
        c.appendBlank();
        c.setInt("COD", 7);
        c.setText("RAZ", "CLIENTE EXEMPLO S/A");
        c.setText("END", "Av. Brasil, 500");
        c.setText("BAI", "Centro");
        c.setText("CID", "Campinas");
        c.setText("EST", "SP");
        c.commit();
        // The order counts, because tests reach these records by number with goTo(1) and goTo(4).
        // Of the four, only the first and the last have NFR 2 and no receipt number yet.
        receivable("000001", "10/01/2026", 123456, 2, 0);
        receivable("000002", "12/01/2026", 5000, 1, 0);   // asks for an invoice
        receivable("000003", "13/01/2026", 7000, 2, 12);  // already has its receipt
        receivable("000004", "14/01/2026", 990, 2, 0);
    }
    void open() {
        // Puts another alias into a table's descriptor: the alias is the eight characters from
        // position 8, so it is padded to exactly eight to keep what follows in place.
        auto d = [](const std::string& file, const std::string& alias) {
            std::string s = schema::descriptor(*schema::findTable(file));
            return s.substr(0, 8) + padr(alias, 8) + s.substr(16);
        };
        // ASSERT_TRUE works only in a function returning void, so it cannot stand in the
        // constructor itself. A failure here ends open() but not its caller.
        ASSERT_TRUE(QVABRIR({d("COMREC", "REC"), d("DXOCLI", "CLIEN"), d("DXOPAR", "PARAMF")}));
    }
    void receivable(const std::string& code, const std::string& due, std::int64_t cents, int nfr, int num) {
        dbf::Table& r = *areas::table(areas::byAlias("REC"));
        r.appendBlank();
        r.setText("COD", code);
        r.setText("DES", "Mensalidade " + code);
        r.setText("DAT", due);
        r.setMoney("VAL", reais(cents));
        r.setInt("CLI", 7);
        r.setInt("NFR", nfr);
        r.setInt("NUM", num);
        r.commit();
    }
    // The receivable's receipt number and the counter, read afresh.
    std::int64_t recNum(const std::string& code) {
        // Opens the file with a handle of its own, so the number seen is the one written to disk
        // and not one pending in the open area.
        auto t = dbf::Table::open(inst.data + "COMREC.DBF");
        for (std::uint32_t n = 1; n <= t->recCount(); ++n) {
            t->goTo(n);
            if (trim(t->getText("COD")) == code) return t->getInt("NUM");
        }
        // Not 0, which is the value of a receivable that has no receipt.
        return -1;
    }
    std::int64_t counter() {
        auto t = dbf::Table::open(inst.data + "DXOPAR.DBF");
        t->goTop();
        return t->getInt("NUM");
    }
    // Expects the preview and keeps its pages as a PDF.
    void expectPreview(const std::string& pdf, int pages) {
        // The name and the page count are captured by value because the handler runs long after
        // this function has returned.
        s.ui.expectDialog("RPREVIEW", [this, pdf, pages](DialogDriver&) {
            PreviewWindow* w = openPreview();
            ASSERT_TRUE(w);
            EXPECT_EQ(w->pageCount(), pages);
            // The PDF must be made before the window closes, while the page files still exist.
            BuildPdf(w->printer().aMeta, pdf);
            w->reject();
        });
    }
};

int count(const std::string& text, const std::string& what) {
    int n = 0;
    // The search moves on by one character, so overlapping matches count too. For the signature
    // rule this matters: a run of 40 underscores would count as two matches of 39.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(Receipt, CurrentReceivablePrintsTwoCopiesAndNumbersIt) {
    ReceiptFixture f;
    dbf::Table& rec = *areas::table(areas::byAlias("REC"));
    // Called with "*", DXO220 works on the current record of REC, so the position is set first.
    rec.goTo(1);
    f.s.ui.expectDialog("DADOS_RECIBO", [](DialogDriver& d) {
        EXPECT_EQ(d.text("DATA"), "10/01/2026");
        EXPECT_EQ(alltrim(d.text("VALOR")), "1234.56");
        EXPECT_EQ(alltrim(d.text("RECIBO")), "42");
        EXPECT_EQ(alltrim(d.text("NOME")), "CLIENTE EXEMPLO S/A");
        EXPECT_EQ(d.text("TEXTO"), "Mensalidade 000001");
        // With a single receivable there is no next one to move to, so the button is missing.
        EXPECT_FALSE(d.hasButton("&Próximo"_cp));
        d.press("&Emitir");
    });
    const std::string pdf = f.inst.temp + "recibo.pdf";
    f.expectPreview(pdf, 1);
    EXPECT_EQ(DXO220("*"), "+");
    EXPECT_EQ(f.recNum("000001"), 42);
    EXPECT_EQ(f.counter(), 42);
    const std::string text = test::pdfText(pdf);
    // One page carries two copies, so whatever a receipt prints once is found twice.
    EXPECT_EQ(count(text, "Recibo 42"), 2);
    EXPECT_EQ(count(text, std::string(39, '_')), 2) << "the signature rule whole, inside the page";
    EXPECT_EQ(count(text, "CLIENTE EXEMPLO S/A"), 2);
    EXPECT_EQ(count(text, "R$ 1.234,56"), 2);
    EXPECT_EQ(count(text, "(UM MIL DUZENTOS E TRINTA E QUATRO REAIS E CINCOENTA E SEIS"), 2);
    EXPECT_EQ(count(text, "CENTAVOS)"), 2);
    EXPECT_EQ(count(text, "Data Vencto: 10/01/2026"), 2);
    EXPECT_EQ(count(text, "Campinas, 15/01/2026"), 2);
    EXPECT_EQ(count(text, "Centro Campinas SP"), 2);
    EXPECT_EQ(count(text, "EMPRESA MODELO LTDA"), 4);  // letterhead and signature
}

TEST(Receipt, RangeWalksTheReceivablesThatAskForAReceipt) {
    ReceiptFixture f;
    f.s.ui.expectDialog("EMISSAO_RECIBOS", [](DialogDriver& d) {
        // The first date offered is a week before the working date: 15/01 less 7 days. The earlier
        // date typed next brings in the receivable of 10/01.
        EXPECT_EQ(d.text("DE"), "08/01/2026");
        d.type("DE", "01/01/2026").key(Qt::Key_Return);
        d.press("&Ok");
    });
    f.s.ui.expectDialog("DADOS_RECIBO", [](DialogDriver& d) {
        EXPECT_EQ(d.text("DATA"), "10/01/2026");
        d.press("&Próximo"_cp);
    });
    f.s.ui.expectDialog("DADOS_RECIBO", [](DialogDriver& d) {
        // Moving on from 10/01 passes over 12/01, which asks for an invoice, and 13/01, which
        // already has receipt 12.
        EXPECT_EQ(d.text("DATA"), "14/01/2026");
        // Still 42: skipping the first receivable did not use up a number.
        EXPECT_EQ(alltrim(d.text("RECIBO")), "42");
        qobject_cast<QPlainTextEdit*>(d.field("TEXTO"))->setPlainText("Aluguel de janeiro");
        d.press("&Emitir");
    });
    const std::string pdf = f.inst.temp + "recibos.pdf";
    f.expectPreview(pdf, 1);
    EXPECT_EQ(DXO220(" "), " ");
    // Skipped receivables stay unnumbered, and the one that had number 12 keeps it.
    EXPECT_EQ(f.recNum("000001"), 0);
    EXPECT_EQ(f.recNum("000002"), 0);
    EXPECT_EQ(f.recNum("000003"), 12);
    EXPECT_EQ(f.recNum("000004"), 42);
    EXPECT_EQ(f.counter(), 42);
    const std::string text = test::pdfText(pdf);
    EXPECT_EQ(count(text, "Aluguel de janeiro"), 2);
    EXPECT_EQ(count(text, "(NOVE REAIS E NOVENTA CENTAVOS)"), 2);
    // In this mode the routine leaves no table open, so the tables the fixture opened are closed
    // too.
    EXPECT_TRUE(areas::open().empty());
}

TEST(Receipt, ATypedNumberAlreadyUsedIsAskedAndNeverLowersTheCounter) {
    ReceiptFixture f;
    areas::table(areas::byAlias("REC"))->goTo(4);
    f.s.ui.expectDialog("DADOS_RECIBO", [](DialogDriver& d) {
        d.type("RECIBO", "10").key(Qt::Key_Return);
        d.press("&Emitir");
    });
    // No receivable in the fixture bears number 10. It counts as used because it is not above the
    // counter, which stands at 41.
    f.s.ui.expectQuestion("O recibo nº 10 já foi usado. Emitir com este número?"_cp, true);
    f.expectPreview(f.inst.temp + "r.pdf", 1);
    DXO220("*");
    EXPECT_EQ(f.recNum("000004"), 10);
    // The receivable takes the typed 10, but the counter stays at 41; lowering it would hand out
    // old numbers again.
    EXPECT_EQ(f.counter(), 41);
}

TEST(Receipt, TwoWorkstationsTakeDistinctNumbers) {
    ReceiptFixture f;
    // The tables are closed before the fork, because child processes would otherwise share the
    // parent's open files. Each station opens its own below.
    QVFECHAR();
    const std::string out = f.inst.temp + "taken-";
    auto station = [&](const std::string& who) {
        return test::forkChild([&, who] {
            // A station that finds the record held answers "try again".
            f.s.ui.clear();
            // How often one station finds the record held by the other cannot be foreseen, so far
            // more answers are queued than 25 numbers should need.
            for (int i = 0; i < 500; ++i)
                f.s.ui.expectQuestion("Informações em uso por outro usuário\r(PARAMF)\rTenta atualizar novamente?"_cp,
                                      true);
            f.open();
            std::ofstream log(out + who);
            for (int i = 0; i < 25; ++i) {
                // The last number plus one is only a proposal, since the other station may take it
                // in between. The number that counts is the one returned, and that is what gets
                // logged.
                int n = docs::takeNumber("NUM", docs::lastNumber("NUM", "PARAMF") + 1, false, "PARAMF");
                if (n <= 0) return 1;
                log << n << "\n";
            }
            return 0;
        }, who);
    };
    // Both stations are started before either is waited for; otherwise they would run one after
    // the other and never compete.
    pid_t a = station("A"), b = station("B");
    EXPECT_EQ(test::waitChild(a), 0);
    EXPECT_EQ(test::waitChild(b), 0);
    std::set<int> numbers;
    for (const char* who : {"A", "B"}) {
        std::ifstream in(out + who);
        // insert reports false for a number already in the set, whether it came from the same log
        // or the other one.
        for (int n; in >> n;) EXPECT_TRUE(numbers.insert(n).second) << "number " << n << " taken twice";
    }
    EXPECT_EQ(numbers.size(), 50u);
    EXPECT_EQ(*numbers.begin(), 42);
    // Fifty different numbers from 42 to 91 fill the range exactly (91 - 42 + 1 = 50), so none was
    // lost either.
    EXPECT_EQ(*numbers.rbegin(), 91);
    EXPECT_EQ(f.counter(), 91);
}

TEST(PaymentReceipt, TaxNumbersFormattedByLength) {
    struct Case {
        std::string number, line;
    };
    // Without its padding, a number of 11 digits is a CPF and one of 14 a CNPJ; 12 digits are
    // neither. The number ending in 00 shares its first nine digits with the valid one ending in
    // 25, so only the check digits reject it.
    const std::vector<Case> cases = {
        {"52998224725   ", "CPF: 529.982.247-25"},
        {"11444777000161", "CNPJ: 11.444.777/0001-61"},
        {"52998224700   ", ""},  // wrong check digits: a placeholder, not a CPF
        {"151220261030  ", ""},
        {"              ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(taxNumberLine(c.number), c.line);
    }
}

TEST(PaymentReceipt, CopiesPerPageAndTheAmountOfTheEntry) {
    // The last three members have defaults, so the first cases give four values and are paid by
    // CA5. The others blank CA5, and then CA1, to reach the next source of the payer's name.
    struct Case {
        std::string company, taxNumber;
        int copies;
        std::string taxLine;
        std::string ca5 = "EMPRESA PAGADORA LTDA", ca1, payer = "EMPRESA PAGADORA LTDA";
    };
    // The payer: CA5, else the company's name CA1, else the company the
    // screen runs for.
    const std::vector<Case> cases = {
        {"EMPRESA", "52998224725", 2, "CPF: 529.982.247-25"},
        {"WQD CONSULTORIA", "11444777000161", 1, "CNPJ: 11.444.777/0001-61"},
        {"EMPRESA", "151220261030", 2, ""},
        {"EMPRESA", "52998224725", 2, "CPF: 529.982.247-25", "", "CONSTRUTORA NOVA", "CONSTRUTORA NOVA"},
        {"MATRIZ", "52998224725", 2, "CPF: 529.982.247-25", "", "", "MATRIZ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.company + " " + c.taxNumber);
        // The runtime and the installation are built anew for each case, so no record or setting
        // carries over.
        test::ScriptedRuntime s;
        test::Installation inst{"pagto"};
        s.rt.workingDate = "15/01/2026";
        s.rt.clock.fix(DateTime{Ymd{2026, 1, 15}, 9, 30, 0});
        s.rt.MTELA = c.company;
        s.rt.settings.set("receipt.town", "Campinas");
        // The descriptors are used unchanged here, so the parameter table answers to PARAM and not
        // to the PARAMF of the fixture above.
        ASSERT_TRUE(QVABRIR(
            {schema::descriptor(*schema::findTable("COMDXO")), schema::descriptor(*schema::findTable("DXOFOR")),
             schema::descriptor(*schema::findTable("DXOPAR"))}));
        dbf::Table& p = *areas::table(areas::byAlias("PARAM"));
        p.goTop();
        if (p.eof()) p.appendBlank();
        ASSERT_TRUE(p.lockRecord());
        p.setText("CA5", c.ca5);
        p.setText("CA1", c.ca1);
        p.commit();
        p.unlock();
        dbf::Table& f = *areas::table(areas::byAlias("FORNEC"));
        f.appendBlank();
        f.setInt("COD", 3);
        f.setText("RAZ", "FORNECEDOR UM");
        f.setText("CGC", c.taxNumber);
        f.setText("END", "Rua A, 1");
        f.commit();
        dbf::Table& d = *areas::table(areas::byAlias("DXO"));
        d.appendBlank();
        d.setText("COD", "000001");
        d.setText("DES", "Conserto do telhado");
        d.setText("DAT", "20/03/2026");
        d.setMoney("VAL", reais(25000));
        // Points at the supplier with code 3, whose name the dialog offers and whose tax number is
        // printed.
        d.setInt("FOR", 3);
        d.setText("NOC", "778");
        d.commit();
        s.ui.expectDialog("RECIBO", [](DialogDriver& dd) {
            EXPECT_EQ(alltrim(dd.text("NOME")), "FORNECEDOR UM");
            EXPECT_NE(dd.text("TEXTO").find("OBS: Dinheiro (   )"), std::string::npos);
            dd.press("&Emitir");
        });
        const std::string pdf = inst.temp + "pagto.pdf";
        s.ui.expectDialog("RPREVIEW", [&](DialogDriver&) {
            // One page in every case: where there are two copies, they share it.
            EXPECT_EQ(openPreview()->pageCount(), 1);
            BuildPdf(openPreview()->printer().aMeta, pdf);
            openPreview()->reject();
        });
        DXO010R();
        const std::string text = test::pdfText(pdf);
        EXPECT_EQ(count(text, "R$ 250,00"), c.copies);
        EXPECT_EQ(count(text, "Recebemos de " + c.payer), c.copies) << text;
        EXPECT_EQ(count(text, "(DUZENTOS E CINCOENTA REAIS)"), c.copies);
        EXPECT_EQ(count(text, "referente a Conserto do telhado"), c.copies);
        EXPECT_EQ(count(text, "OC: 778"), c.copies);
        // The date is the entry's own, 20/03/2026, not the working date of 15/01. PDF text comes
        // back in UTF-8, so the ç is two bytes here and not the single \xe7 of the tables' code
        // page.
        EXPECT_EQ(count(text, "Campinas, 20 de Mar\xc3\xa7o de 2026"), c.copies);
        // rfind with position 0 asks whether the line starts with CPF. For a CNPJ or a rejected
        // number, no CPF label may appear at all.
        EXPECT_EQ(count(text, "CPF:"), c.taxLine.rfind("CPF", 0) == 0 ? c.copies : 0);
        // An empty line is left out because an empty search string matches at every position.
        if (!c.taxLine.empty()) { EXPECT_EQ(count(text, c.taxLine), c.copies); }
        // The tables are closed before the end of the iteration destroys the installation they
        // belong to.
        QVFECHAR();
    }
}
