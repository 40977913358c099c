/*
 * Runs the issuing of invoices from the dialog to the stored records and the printed pages. The
 * fixture sets up an installation with its counter at 100; a test adds receivables, scripts the
 * dialogs in the order they will open, and then calls DXO210. With "*" the call works on the
 * current receivable of the open tables, with " " it asks for a range of dates and walks through
 * it. The results are read back from the table files and from the text of the PDF, not from the
 * open work areas.
 */
#include "output/invoices.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPlainTextEdit>

#include <fstream>

#include "framework/areas.h"
#include "framework/locks.h"
#include "framework/descriptor.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "output/doc_tables.h"
#include "output/document_run.h"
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

// An installation whose invoice counter is 100, with a client and the
// receivables screen's tables open.
struct InvoiceFixture {
    test::ScriptedRuntime s;
    test::Installation inst{"nf"};

    InvoiceFixture() {
        s.rt.workingDate = "15/01/2026";
        s.rt.clock.fix(DateTime{Ymd{2026, 1, 15}, 9, 30, 0});
        lockTiming().retryWait = std::chrono::milliseconds(100);
        EXPECT_TRUE(QVABRIR(descriptors({"COMREC", "DXOCLI", "DXOPAR"})));
        dbf::Table& p = *areas::table(areas::byAlias("PARAM"));
        p.goTop();
        if (p.eof()) p.appendBlank();
        // The parameter record is locked for the change, then committed and unlocked, so that it
        // is not still held when an invoice has to raise the counter.
        EXPECT_TRUE(p.lockRecord());
        // The next invoice is therefore offered number 101, on which the tests below build.
        p.setInt("NNF", 100);
        p.setInt("LINPAR", 2);
        p.commit();
        p.unlock();
        dbf::Table& c = *areas::table(areas::byAlias("CLIENTES"));
        c.appendBlank();
        c.setInt("COD", 9);
        c.setText("RAZ", "INDUSTRIA TESTE LTDA");
        c.setText("CGC", "11444777000161");
        c.setText("CEP", "13010000");
        c.setText("CID", "Campinas");
        c.commit();
    }
    // Appends to the open REC area, so that table must be open. Record numbers follow the order of
    // the calls, and row(n) counts on this. A kind of 1 asks for an invoice, and a number other
    // than 0 marks the entry as invoiced already.
    void receivable(const std::string& code, const std::string& due, std::int64_t cents, bool paid = false,
                    int kind = 1, int number = 0) {
        dbf::Table& r = *areas::table(areas::byAlias("REC"));
        r.appendBlank();
        r.setText("COD", code);
        r.setText("DES", "Consultoria");
        r.setText("DAT", due);
        r.setMoney("VAL", Money::fromCents(cents));
        r.setInt("CLI", 9);
        r.setInt("NFR", kind);
        r.setInt("NUM", number);
        if (paid) r.setText("SIT", "R");  // received
        r.commit();
    }
    struct Row {
        std::int64_t num, val, vnf;
        bool bol;
    };
    // Opens the file a second time instead of using the work area. It thus sees what was written
    // to the table, and it also works after the run from the menu has closed the areas.
    Row row(std::uint32_t n) {
        auto t = dbf::Table::open(inst.data + "COMREC.DBF");
        t->goTo(n);
        return {t->getInt("NUM"), t->getMoney("VAL").cents(), t->getMoney("VNF").cents(), t->getLogical("BOL")};
    }
    std::int64_t counter() {
        auto t = dbf::Table::open(inst.data + "DXOPAR.DBF");
        t->goTop();
        return t->getInt("NNF");
    }
    void expectPreview(const std::string& pdf, int pages) {
        // The path and the page count are captured by value because the handler runs later, when
        // this function has returned and its parameters are gone.
        s.ui.expectDialog("RPREVIEW", [pdf, pages](DialogDriver&) {
            EXPECT_EQ(openPreview()->pageCount(), pages);
            BuildPdf(openPreview()->printer().aMeta, pdf);
            openPreview()->reject();
        });
    }
};

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(Invoice, RetentionOnASingleInstalmentStoresTheNetValue) {
    InvoiceFixture f;
    f.receivable("000010", "20/01/2026", 100000);
    // DXO210("*") takes the receivable the area stands on, so the record is chosen before the
    // call.
    areas::table(areas::byAlias("REC"))->goTo(1);
    f.s.ui.expectDialog("NOTA_FISCAL", [](DialogDriver& d) {
        EXPECT_EQ(alltrim(d.text("NNF")), "101");
        EXPECT_EQ(alltrim(d.text("VALOR")), "1000.00");
        EXPECT_EQ(alltrim(d.text("NOME")), "INDUSTRIA TESTE LTDA");
        EXPECT_NE(d.text("TEXTO").find("Janeiro/2026"), std::string::npos);
        d.button("&Retenção"_cp)->click();
        d.type("ISS", "0").key(Qt::Key_Return);
        d.press("&Emitir");
    });
    const std::string pdf = f.inst.temp + "nf.pdf";
    // The same invoice is printed on three pages, which is why each text below is counted three
    // times.
    f.expectPreview(pdf, 3);
    EXPECT_EQ(DXO210("*"), "+");
    EXPECT_EQ(f.counter(), 101);
    InvoiceFixture::Row r = f.row(1);
    EXPECT_EQ(r.num, 101);
    // 4.65 % of 1000.00 is 46.50, which leaves 953.50. With a single instalment not yet received,
    // the value of the entry itself is lowered to that net as well.
    EXPECT_EQ(r.vnf, 95350);
    EXPECT_EQ(r.val, 95350);
    EXPECT_TRUE(r.bol);
    const std::string text = test::pdfText(pdf);
    // The text read back is UTF-8, hence the two-byte escapes. The literal is split before 135
    // because digits would be read into the escape.
    EXPECT_EQ(count(text, "RETEN\xc3\x87\xc3\x83O: 4,65% - LEI N\xc2\xba" "135 de 30/10/2003"), 3);
    EXPECT_EQ(count(text, "(PIS 0,65% - COFINS 3% - CSLL 1%) R$46.50"), 3);
    EXPECT_EQ(count(text, "INDUSTRIA TESTE LTDA"), 3);
    EXPECT_EQ(count(text, "11.444.777/0001-61"), 3);
    EXPECT_EQ(count(text, "13010-000"), 3);
    EXPECT_EQ(count(text, "ISENTO"), 3);  // no income tax
    EXPECT_EQ(count(text, "(NOVECENTOS E CINCOENTA E TRES REAIS E CINCOENTA CENTAVOS)"), 3);
}

// The dialog shows the sum of the three entries with the same code (3 x 500.00), and one invoice
// number is written to all of them. The fourth entry has another code and is issued separately.
TEST(Invoice, EveryInstalmentGetsTheNumberAndAReceivedOneKeepsItsValue) {
    InvoiceFixture f;
    f.receivable("000020", "10/02/2026", 50000);
    f.receivable("000020", "10/03/2026", 50000);
    f.receivable("000020", "10/04/2026", 50000);
    f.receivable("000030", "12/02/2026", 60000, true);  // already received
    areas::table(areas::byAlias("REC"))->goTo(1);
    f.s.ui.expectDialog("NOTA_FISCAL", [](DialogDriver& d) {
        EXPECT_EQ(alltrim(d.text("VALOR")), "1500.00");
        EXPECT_TRUE(d.hasButton("&Parcelas"));
        d.button("&Não Cobra IR"_cp)->click();  // charge the income tax: 22,50
        d.press("&Emitir");
    });
    f.expectPreview(f.inst.temp + "a.pdf", 3);
    DXO210("*");
    for (std::uint32_t n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        InvoiceFixture::Row r = f.row(n);
        EXPECT_EQ(r.num, 101);
        EXPECT_EQ(r.val, 50000);          // several instalments keep their values
        // 1.5 % of 1500.00 is 22.50. The whole 1477.50 is stored on each instalment, not a third
        // of it.
        EXPECT_EQ(r.vnf, 150000 - 2250);  // the invoice less the income tax
    }
    areas::table(areas::byAlias("REC"))->goTo(4);
    f.s.ui.expectDialog("NOTA_FISCAL", [](DialogDriver& d) {
        d.button("&Retenção"_cp)->click();
        d.press("&Emitir");
    });
    f.expectPreview(f.inst.temp + "b.pdf", 3);
    DXO210("*");
    InvoiceFixture::Row paid = f.row(4);
    EXPECT_EQ(paid.num, 102);
    EXPECT_EQ(paid.val, 60000);  // received: its value is not changed
    // 4.65 % of 600.00 is 27.90, so 572.10 is recorded as the invoice value although the entry
    // keeps its 600.00.
    EXPECT_EQ(paid.vnf, 60000 - 2790);
    EXPECT_EQ(f.counter(), 102);
}

// Six entries, of which two qualify: the others fall outside the dates, have a number or ask for a
// receipt. The range offered starts on 08/01/2026, a week before the working date.
TEST(Invoice, RangeWalksTheReceivablesThatAskForAnInvoice) {
    InvoiceFixture f;
    f.receivable("000001", "05/01/2026", 10000);                // before the range
    f.receivable("000002", "09/01/2026", 20000, false, 1, 77);  // numbered already
    f.receivable("000003", "09/01/2026", 30000, false, 2);      // asks for a receipt
    f.receivable("000004", "10/01/2026", 40000);
    f.receivable("000005", "14/01/2026", 50000);
    f.receivable("000006", "20/01/2026", 60000);  // after the range
    f.s.ui.expectDialog("EMISSAO_NF", [](DialogDriver& d) {
        EXPECT_EQ(d.text("DE"), "08/01/2026");
        d.press("&Ok");
    });
    f.s.ui.expectDialog("NOTA_FISCAL", [](DialogDriver& d) {
        EXPECT_EQ(alltrim(d.text("VALOR")), "400.00");
        // Moving on leaves this entry without a number and uses none up: the next dialog still
        // offers 101.
        d.press("&Próximo"_cp);
    });
    f.s.ui.expectDialog("NOTA_FISCAL", [](DialogDriver& d) {
        EXPECT_EQ(alltrim(d.text("VALOR")), "500.00");
        EXPECT_EQ(alltrim(d.text("NNF")), "101");
        d.press("&Emitir");
    });
    f.expectPreview(f.inst.temp + "range.pdf", 3);
    EXPECT_EQ(DXO210(" "), " ");
    const std::int64_t want[] = {0, 77, 0, 0, 101, 0};
    for (std::uint32_t n = 1; n <= 6; ++n) EXPECT_EQ(f.row(n).num, want[n - 1]) << n;
    EXPECT_EQ(f.counter(), 101);
    // The run from the menu leaves no table open, the fixture's included, so the checks above have
    // to read the files.
    EXPECT_TRUE(areas::open().empty());
}

// Both refusals lead back to the dialog, so it is scripted three times: after the zero, after the
// "no" to a number not above the last one, and to leave. The counter stays at 100 because no
// invoice was issued.
TEST(Invoice, NumberZeroIsRefusedAndALowerOneAsked) {
    InvoiceFixture f;
    f.receivable("000040", "20/01/2026", 30000);
    areas::table(areas::byAlias("REC"))->goTo(1);
    f.s.ui.expectDialog("NOTA_FISCAL", [](DialogDriver& d) {
        d.type("NNF", "0").key(Qt::Key_Return);
        d.press("&Emitir");
    });
    f.s.ui.expectInfo("Informe o número da nota fiscal."_cp);
    f.s.ui.expectDialog("NOTA_FISCAL", [](DialogDriver& d) {
        d.type("NNF", "50").key(Qt::Key_Return);
        d.press("&Emitir");
    });
    f.s.ui.expectQuestion("A nota fiscal nº 50 não é maior que a última (100). Emitir assim mesmo?"_cp, false);
    f.s.ui.expectDialog("NOTA_FISCAL", [](DialogDriver& d) { d.press("&Sair"); });
    DXO210("*");  // nothing printed: no preview
    EXPECT_EQ(f.row(1).num, 0);
    EXPECT_EQ(f.counter(), 100);
}

TEST(Invoice, TextsAndThePrinterFile) {
    // The month and year in the text come from the date given: 05/03/2024 becomes March 2024.
    EXPECT_EQ(DXO210T(3, "05/03/2024"),
              "Servi\xe7os prestados de Assessoria em treinamento de Seguran\xe7" "a do Trabalho para empregados, "
              "realizados no mes de Mar\xe7o/2024.");
    test::ScriptedRuntime s;
    test::TempDir d("nfprn");
    s.rt.DIRE_REDE = d.str() + "/";
    // Without the file the answer is an empty text, not a failure.
    EXPECT_EQ(PEGNF(), "");
    { std::ofstream(d / "NF.PRN") << "  Epson LX-300  " << std::string(60, 'x'); }
    // The expected text has 14 + 34 = 48 characters. With the 2 leading blanks that are dropped,
    // this is the first 50 characters of the file; the rest of the line is ignored.
    EXPECT_EQ(PEGNF(), "Epson LX-300  " + std::string(34, 'x'));
}

TEST(Invoice, LobeLayoutPrintsOnePageWithItsFixedTaxLines) {
    InvoiceFixture f;
    // The layout is picked by this name, so it must be set before the dialog opens. The retention
    // button is then absent and one page is printed instead of three.
    f.s.rt.MTELA = "LOBE ENGENHARIA";
    f.receivable("000050", "20/01/2026", 100000);
    areas::table(areas::byAlias("REC"))->goTo(1);
    f.s.ui.expectDialog("NOTA_FISCAL", [](DialogDriver& d) {
        EXPECT_FALSE(d.hasButton("&Retenção"_cp));
        d.button("&PIS(0.65%)")->click();  // off
        qobject_cast<QPlainTextEdit*>(d.field("TEXTO"))->setPlainText("Projeto de ventilacao");
        d.press("&Emitir");
    });
    const std::string pdf = f.inst.temp + "lobe.pdf";
    f.expectPreview(pdf, 1);
    DXO210("*");
    const std::string text = test::pdfText(pdf);
    std::string words;  // blanks collapsed: the reader spaces columns its own way
    for (char c : text)
        if (!(c == ' ' && !words.empty() && words.back() == ' ')) words += c;
    // On 1000.00 the line reads 1.5 %, the PIS switched off, 3 % and 1 %. The leading blank keeps
    // a longer number ending in 15.00 from matching.
    EXPECT_EQ(count(words, " 15.00 0.00 30.00 10.00"), 1);
    EXPECT_EQ(count(text, "Projeto de ventilacao"), 1);
    EXPECT_EQ(count(text, "(UM MIL REAIS)"), 1);
    EXPECT_EQ(f.row(1).num, 101);
    // The taxes are printed but not taken off: the entry keeps its full value.
    EXPECT_EQ(f.row(1).val, 100000);
    auto t = dbf::Table::open(f.inst.data + "COMREC.DBF");
    t->goTo(1);
    EXPECT_EQ(t->getMemo("TEXTO"), "Projeto de ventilacao");
}

// The receivables screen's route and the menu's draw from one counter (NNF
// of the system's parameter record): two invoices, two numbers, and the
// shared product's record (PARAM on that screen) is never written. What the
// invoice prints as ISS is what the entry keeps.
TEST(Invoice, BothRoutesDrawFromOneCounterAndTheIssIsStored) {
    InvoiceFixture f;
    f.receivable("000010", "09/01/2026", 123456);
    f.receivable("000011", "10/01/2026", 50000);
    // The fixture's tables are closed first, since the same files are opened again below under
    // other aliases.
    QVFECHAR();
    schema::createTable(*schema::findTable("KVRPAR"), f.inst.data);
    {
        auto k = dbf::Table::open(f.inst.data + "KVRPAR.DBF", dbf::OpenMode::Exclusive);
        ASSERT_TRUE(k->appendBlank());
        // A number unlike the system's 100, so that reading or raising the wrong counter would
        // show.
        k->setInt("NNF", 7);
        k->close();
    }
    // The clients and the system's parameters go by other aliases here than in the fixture, and
    // PARAM now names the other product's table. The invoice must find the right ones all the
    // same.
    ASSERT_TRUE(QVABRIR({TableUse("COMREC").descriptor(), TableUse("DXOCLI").as("CLIEN").descriptor(),
                         TableUse("DXOPAR").as("PARAMF").descriptor(), formatDescriptor("KVRPAR", "PARAM", {})}));
    areas::table(areas::byAlias("REC"))->goTo(1);
    f.s.ui.expectDialog("NOTA_FISCAL", [](DialogDriver& d) {
        EXPECT_EQ(alltrim(d.text("NNF")), "101");
        EXPECT_EQ(alltrim(d.text("NOME")), "INDUSTRIA TESTE LTDA");
        d.press("&Emitir");  // ISS at 5 %: 61,73
    });
    f.expectPreview(f.inst.temp + "tela.pdf", 3);
    EXPECT_EQ(DXO210("*"), "+");
    QVFECHAR();
    // The offered range covers both entries, but the first has its number from the route above, so
    // one invoice dialog follows, for the second entry.
    f.s.ui.expectDialog("EMISSAO_NF", [](DialogDriver& d) { d.press("&Ok"); });
    f.s.ui.expectDialog("NOTA_FISCAL", [](DialogDriver& d) {
        EXPECT_EQ(alltrim(d.text("NNF")), "102");
        EXPECT_EQ(alltrim(d.text("NOME")), "INDUSTRIA TESTE LTDA");
        d.press("&Emitir");
    });
    const std::string pdf = f.inst.temp + "menu.pdf";
    f.expectPreview(pdf, 3);
    EXPECT_EQ(DXO210(" "), " ");
    EXPECT_EQ(f.row(1).num, 101);
    EXPECT_EQ(f.row(2).num, 102);
    EXPECT_EQ(f.counter(), 102);
    auto k = dbf::Table::open(f.inst.data + "KVRPAR.DBF");
    k->goTop();
    EXPECT_EQ(k->getInt("NNF"), 7);
    auto rec = dbf::Table::open(f.inst.data + "COMREC.DBF");
    rec->goTo(1);
    // 5 % of 1234.56 is 61.728, stored rounded as 61.73.
    EXPECT_EQ(rec->getMoney("ISS").cents(), 6173);
    EXPECT_EQ(rec->getMoney("VAA").cents(), rec->getMoney("VAL").cents() - 6173) << "received + ISS = value";
    EXPECT_EQ(count(test::pdfText(pdf), "INDUSTRIA TESTE LTDA"), 3);
}
