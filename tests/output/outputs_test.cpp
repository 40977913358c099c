// The preview's outputs end to end: the print dialog (ranges, copies) on a
// printer that writes to files, the PDF and the spreadsheet saved from the
// dialog, and the e-mail through a registered sender.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPrinter>
#include <QApplication>
#include <filesystem>

#include "framework/areas.h"
#include "framework/msgbox.h"
#include "output/preview.h"
#include <QAction>
#include "output/printer.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "tests/output/fixture.h"
#include "tests/support/pdf.h"
#include "tests/support/sample_report.h"

using namespace rv;
namespace fs = std::filesystem;

namespace {

constexpr int kLines = 200;  // four pages of the sample report

// Prints go to numbered PDF files in `folder`.
struct FilePrinters {
    std::string folder;
    // Paths in the order the printers were asked for. An entry is added when its printer is made,
    // before anything is printed, so the page count of the file still has to be checked.
    std::vector<std::string> outputs;
    explicit FilePrinters(const std::string& f) : folder(f) {
        // The lambda holds `this`, so the object must stay where it is for as long as the provider
        // is set.
        setPrinterProvider([this](const std::string& name) {
            auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
            p->setOutputFormat(QPrinter::PdfFormat);
            // The number is taken before the path is stored, so the first request gives print1-,
            // the second print2-. Without it, two copies on the same printer would write over each
            // other.
            std::string out = folder + "/print" + std::to_string(outputs.size() + 1) + "-" + name + ".pdf";
            p->setOutputFileName(QString::fromStdString(out));
            outputs.push_back(out);
            return p;
        });
    }
    // Takes the provider away before the members it uses are gone, so no later test can reach them
    // through it.
    ~FilePrinters() { setPrinterProvider({}); }
};

// Draws the sample report under `title` and runs `act` while its preview is up. The handler has to
// be registered before PRINTEND, which is what brings the preview up. `act` is done when this
// returns, so tests can check afterwards what it collected in their local variables.
void inPreview(test::PrintFixture& f, const std::function<void(DialogDriver&, PreviewWindow&)>& act,
               const std::string& title = "Contas a pagar") {
    TPrinter& o = PRINTBEGIN(title, false, true, "", true);
    test::drawSampleReport(o, kLines);
    f.s.ui.expectDialog("RPREVIEW", [&](DialogDriver& d) {
        // The window is dereferenced unchecked, which relies on the preview being open; that holds
        // here because the handler runs inside its dialog.
        act(d, *openPreview());
        // `act` may have closed the preview itself, as the spreadsheet test does through the menu;
        // pressing "Sair" is then left out.
        if (d.dialog().isVisible()) d.press("Sair");
    });
    PRINTEND();
}

}  // namespace

// One preview prints four times the dialog's way: all pages twice, the current page, then a range.
// The files pile up in `printers.outputs`, so the expected sizes 2, 3 and 4 are running totals and
// each step depends on those before it.
TEST(PrintDialog, RangesAndCopiesGoToThePrinter) {
    test::PrintFixture f;
    FilePrinters printers(f.temp.str());
    inPreview(f, [&](DialogDriver& d, PreviewWindow& w) {
        // A failed ASSERT leaves only this lambda; inPreview still closes the preview and the test
        // goes on after it.
        ASSERT_EQ(w.pageCount(), 4);
        // Everything, two copies: two print jobs of four pages.
        f.s.ui.expectDialog("IMPRIMIR", [&](DialogDriver& p) {
            EXPECT_EQ(p.dialog().windowTitle().toStdString(), "Imprimir (A4)");
            // The range fields are closed while all pages are chosen, which is the dialog's
            // starting state; "Selecionar Página" opens them further down.
            EXPECT_FALSE(p.field("DE")->isEnabled());
            p.type("COPIAS", "2").key(Qt::Key_Return);
            p.press("&Imprimir");
        });
        d.press("Imprimir");
        ASSERT_EQ(printers.outputs.size(), 2u);
        EXPECT_EQ(test::pdfInfo(printers.outputs[0]).pages, 4);
        EXPECT_EQ(test::pdfInfo(printers.outputs[1]).pages, 4);
        // The current page only.
        d.press("Página Posterior"_cp);
        f.s.ui.expectDialog("IMPRIMIR", [&](DialogDriver& p) {
            p.press("&Página Corrente"_cp);
            p.press("&Imprimir");
        });
        d.press("Imprimir");
        ASSERT_EQ(printers.outputs.size(), 3u);
        EXPECT_EQ(test::pdfInfo(printers.outputs[2]).pages, 1);
        EXPECT_NE(test::pdfText(printers.outputs[2]).find("00070"), std::string::npos);
        // From 2 to 3; a "De" beyond "Até" is refused and the field kept.
        f.s.ui.expectDialog("IMPRIMIR", [&](DialogDriver& p) {
            p.press("&Selecionar Página"_cp);
            EXPECT_TRUE(p.field("DE")->isEnabled());
            // ATE is set first, so that the 9 typed next in DE is beyond 3 and refused. The focus
            // then stays in DE, where Ctrl+A selects the rejected 9 and the 2 replaces it.
            p.type("ATE", "3").key(Qt::Key_Return);
            p.type("DE", "9").key(Qt::Key_Return);
            EXPECT_TRUE(p.field("DE")->hasFocus());
            p.key("DE", Qt::Key_A, Qt::ControlModifier).typeHere("2").key(Qt::Key_Return);
            // Copies below 1 become 1.
            p.type("COPIAS", "0").key(Qt::Key_Return);
            // The field's text is compared with its padding, hence the blank before the digit.
            EXPECT_EQ(p.text("COPIAS"), " 1");
            p.press("&Imprimir");
        });
        d.press("Imprimir");
        ASSERT_EQ(printers.outputs.size(), 4u);
        EXPECT_EQ(test::pdfInfo(printers.outputs[3]).pages, 2);
        std::string text = test::pdfText(printers.outputs[3]);
        EXPECT_NE(text.find("00100"), std::string::npos);
        EXPECT_EQ(text.find("00001"), std::string::npos);
    });
}

// A provider that returns null means no printer. The print dialog must still open, refuse only the
// printing and stay up until "Sair" is pressed.
TEST(PrintDialog, WithoutAPrinterOnlyPrintingIsRefused) {
    test::PrintFixture f;
    setPrinterProvider([](const std::string&) { return nullptr; });
    inPreview(f, [&](DialogDriver& d, PreviewWindow&) {
        f.s.ui.expectDialog("IMPRIMIR", [&](DialogDriver& p) {
            EXPECT_FALSE(p.button("&Enviar por EMail")->isEnabled());  // no mail sender yet
            // The button does appear in the spreadsheet test, which opens a QVPRINT table and sets
            // ANDAR before the preview; neither is done here.
            EXPECT_FALSE(p.hasButton("&Gerar XLS"));
            p.press("&Imprimir");
            p.press("&Sair");
        });
        // Listed after the dialog because it comes up while that one is still open. Both must be
        // registered before the press below, which runs them through to the end.
        f.s.ui.expectInfo("Não tem impressora instalada!\rFavor sair do sistema e instalar uma impressora."_cp);
        d.press("Imprimir");
    });
    setPrinterProvider({});
}

// Three saves in one preview, without any printer: a new file, the same name again with the
// replacement declined, and a name and folder typed by hand.
TEST(SaveFile, PdfWithTheReportsNameAndAQuestionBeforeReplacing) {
    test::PrintFixture f;
    setPrinterProvider([](const std::string&) { return nullptr; });
    const std::string target = f.temp.str() + "/QVMAIL/Contas a pagar_jan.PDF";
    inPreview(
        f,
        [&](DialogDriver& d, PreviewWindow&) {
            f.s.ui.expectDialog("IMPRIMIR", [&](DialogDriver& p) {
                EXPECT_EQ(trim(p.text("NOMARQ")), "Contas a pagar_jan");  // the slash became "_"
                p.press("&Gerar Arquivo");
                p.press("&Sair");
            });
            f.s.ui.expectInfo("Gerado arquivo\r" + target);
            d.press("Imprimir");
            EXPECT_EQ(test::pdfInfo(target).pages, 4);
            EXPECT_NE(test::pdfText(target, 1).find("LISTAGEM DE TESTE"), std::string::npos);
            // Saving again asks; "Não" leaves the file.
            f.s.ui.expectDialog("IMPRIMIR", [&](DialogDriver& p) {
                // Only one page is chosen this time, so that the outcome can be told apart: the
                // file still having 4 pages below means the old one was kept, while a replaced one
                // would have 1.
                p.press("&Página Corrente"_cp);
                p.press("&Gerar Arquivo");
                p.press("&Sair");
            });
            f.s.ui.expectQuestion("Arquivo " + target + "\rja existe. Continua?", false);
            d.press("Imprimir");
            EXPECT_EQ(test::pdfInfo(target).pages, 4);
            // A name without folder lands in the private QVARQUI folder.
            f.s.ui.expectDialog("IMPRIMIR", [&](DialogDriver& p) {
                p.press("&Página Corrente"_cp);
                p.key("NOMARQ", Qt::Key_A, Qt::ControlModifier).typeHere("saida/um").key(Qt::Key_Return);
                p.key("DIRARQ", Qt::Key_A, Qt::ControlModifier).typeHere("sub").key(Qt::Key_Return);
                p.press("&Gerar Arquivo");
                p.press("&Sair");
            });
            // The typed values are changed on the way: the slash in "saida/um" becomes "_" and the
            // folder "sub" becomes "SUB". No question comes first, since this file does not exist
            // yet.
            f.s.ui.expectInfo("Gerado arquivo\r" + f.temp.str() + "/QVARQUI/SUB/saida_um.PDF");
            d.press("Imprimir");
            EXPECT_EQ(test::pdfInfo(f.temp.str() + "/QVARQUI/SUB/saida_um.PDF").pages, 1);
        },
        "Contas a pagar/jan");
    setPrinterProvider({});
}

TEST(SaveFile, AFailedPdfIsToldNotReportedAsDone) {
    test::PrintFixture f;
    inPreview(f, [&](DialogDriver& d, PreviewWindow& w) {
        // The list counts from 0, so entry 2 is the page that the message below calls page 3.
        fs::remove(w.printer().aMeta[2]);  // a page file lost
        f.s.ui.expectDialog("IMPRIMIR", [&](DialogDriver& p) {
            p.press("&Gerar Arquivo");
            p.press("&Sair");
        });
        f.s.ui.expectBox("Não foi possível gerar o arquivo\r"_cp + f.temp.str() +
                             "/QVMAIL/Contas a pagar.PDF\rfalta o arquivo da página 3"_cp,
                         [](DialogDriver& b) { b.press("&OK"); });
        d.press("Imprimir");
        // The failure must not leave a partial PDF under the final name, which could pass for a
        // finished one and would raise the replacement question at the next save.
        EXPECT_FALSE(fs::exists(f.temp / "QVMAIL" / "Contas a pagar.PDF"));
    });
}

// The buffer holds two printed pages in 17 lines. The sheet gets 9 rows: a column title, the first
// page's heading and line, and the second page's line. The "N66" line, both "PAGINA" lines and the
// repeated heading are dropped.
TEST(SaveFile, SpreadsheetOfTheTextBuffer) {
    test::PrintFixture f;
    std::string path = (f.temp / "QVPRINT.DBF").string();
    dbf::Table::create(path, {{"DES", 'C', 131, 0}, {"COR", 'N', 12, 0}, {"FON", 'C', 10, 0}});
    areas::select(97);
    dbf::Table& t = areas::open(path, "QVPRINT", dbf::OpenMode::Exclusive);
    const std::string rule(40, '-');
    for (const std::string& l : {std::string("N66"), std::string("PAGINA  *LISTA"), std::string("TITULO"),
                                 std::string("15/01/2026"), std::string(""), rule, std::string("CONTA VALOR"), rule,
                                 std::string("Conta um     10,00"), std::string("PAGINA  *LISTA"),
                                 std::string("TITULO"), std::string("15/01/2026"), std::string(""), rule,
                                 std::string("CONTA VALOR"), rule, "Aluguel ção"_cp}) {
        t.appendBlank();
        t.setText("DES", l);
        t.commit();
    }
    f.s.rt.ANDAR = "???";
    inPreview(f, [&](DialogDriver& d, PreviewWindow& w) {
        f.s.ui.expectDialog("IMPRIMIR", [&](DialogDriver& p) {
            p.key("NOMARQ", Qt::Key_A, Qt::ControlModifier).typeHere("lista").key(Qt::Key_Return);
            p.press("&Gerar XLS");
            p.press("&Sair");
        });
        f.s.ui.expectInfo("Gerado arquivo\r" + f.temp.str() + "/QVMAIL/lista.XLS");
        d.press("Imprimir");
        w.menuItem("&Sair")->trigger();  // the menu leaves the buffer as it is
    });
    // The sheet is read back by a separate library, xlrd, which joins the first column with "|".
    // The empty line of the heading therefore shows as "||" in the expected text, and the last
    // line break comes from Python's print.
    std::string out;
    test::runProgram({"/usr/bin/python3", "-c",
                      "import sys, xlrd\n"
                      "s = xlrd.open_workbook(sys.argv[1], encoding_override='cp1252').sheet_by_index(0)\n"
                      "print('|'.join(s.cell_value(r, 0) for r in range(s.nrows)))\n",
                      f.temp.str() + "/QVMAIL/lista.XLS"},
                     &out);
    EXPECT_EQ(out, "Descricao|TITULO|15/01/2026||" + rule + "|CONTA VALOR|" + rule +
                       "|Conta um     10,00|Aluguel ção\n");
    // The buffer keeps every line.
    EXPECT_EQ(t.recCount(), 17u);
    areas::close(97);
    f.s.rt.ANDAR = "";
}

// Four pages meet four list records: one good address, one that the sender fails, one empty and
// one without "@". Only the first may end up marked as sent.
TEST(Mail, PageByPageMarksOnlyWhatWasSent) {
    test::PrintFixture f;
    struct Sent {
        std::string to, attachment, name, mode;
        bool hadFile;
    };
    std::vector<Sent> sent;
    f.s.rt.routines.add(kMailSender, [&](const std::vector<std::string>& a) {
        // Whether the attachment exists is looked up during the call, because the page's PDF is
        // removed before the test gets to check it.
        sent.push_back({a[0], a[3], a[4], a[6], !a[3].empty() && fs::exists(a[3])});
        // The second page's recipient fails at the server.
        f.s.rt.RET_VAL = a[0] == "falha@exemplo.com" ? 0 : 1;
    });
    // This list in the private folder is what makes the mail dialog send page by page; the next
    // test has none and sends the whole report to one typed address.
    std::string list = (f.temp / "QVMAIL.DBF").string();
    dbf::Table::create(list, {{"MAI", 'C', 60, 0}, {"DOC", 'C', 10, 0}, {"TEX", 'C', 60, 0}, {"ARQ_WMF", 'C', 20, 0},
                              {"FOI", 'C', 1, 0}});
    {
        // Opened in a block of its own, so the exclusive hold ends before the preview needs the
        // list.
        auto t = dbf::Table::open(list, dbf::OpenMode::Exclusive);
        for (auto [mai, doc] : {std::pair{"a@exemplo.com", "12/34"}, std::pair{"falha@exemplo.com", "2"},
                                std::pair{"", "3"}, std::pair{"sem-arroba", "4"}}) {
            t->appendBlank();
            t->setText("MAI", mai);
            t->setText("DOC", doc);
            t->setText("TEX", "Segue o documento");
            t->commit();
        }
    }
    inPreview(f, [&](DialogDriver& d, PreviewWindow&) {
        f.s.ui.expectDialog("ENVIAR", [&](DialogDriver& m) {
            EXPECT_EQ(trim(m.text("PARA")), "CADA PÁGINA SERÁ DIRECIONADA P/O RESPECTIVO EMAIL"_cp);
            m.press("&Ok");
        });
        // Three records stay unmarked, yet the count of those not sent is 2.
        f.s.ui.expectInfo("EMails enviados: 1\rNão enviados: 2"_cp);
        d.press("EMail");
    });
    // Open, two sends, close.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].mode, "I");
    EXPECT_EQ(sent[1].to, "a@exemplo.com");
    // The name is built from DOC, here "12/34": an "N" in front and the slash turned into "_".
    EXPECT_EQ(sent[1].name, "N12_34.PDF");
    EXPECT_TRUE(sent[1].hadFile);
    EXPECT_EQ(sent[1].attachment.rfind(f.temp.str(), 0), 0u);  // made in the private folder
    EXPECT_EQ(sent[2].to, "falha@exemplo.com");
    EXPECT_EQ(sent[3].mode, "F");
    auto t = dbf::Table::open(list);
    std::vector<std::string> foi;
    for (std::uint32_t n = 1; n <= t->recCount(); ++n) {
        t->goTo(n);
        foi.push_back(t->getText("FOI"));
    }
    // FOI is one character wide and read with its blank, so an unmarked record gives " " and not
    // an empty string.
    EXPECT_EQ(foi, (std::vector<std::string>{"*", " ", " ", " "}));
    EXPECT_TRUE(fs::exists(f.temp / "QVMAIL.FOI"));
    EXPECT_FALSE(fs::exists(f.temp / "QVMAIL" / "Page0001.PDF"));  // the page PDFs are removed
    // The data folder must stay empty: whatever the mailing writes belongs in the private folder.
    for (const auto& e : fs::directory_iterator(f.data.path())) ADD_FAILURE() << "left in the data folder: " << e.path();
}

TEST(Mail, OnePdfToOneRecipient) {
    test::PrintFixture f;
    std::vector<std::string> got;
    bool hadFile = false;
    f.s.rt.routines.add(kMailSender, [&](const std::vector<std::string>& a) {
        // Each call replaces the last, so the checks below see the arguments of the final one,
        // which must be the message itself.
        got = a;
        hadFile = fs::exists(a[3]);
        // As the sender does in this mode: it tells the user itself.
        if (a[6] == " ") QV_ENTER(2, "EMail enviado para\r" + a[0]);
        f.s.rt.RET_VAL = 1;
    });
    inPreview(f, [&](DialogDriver& d, PreviewWindow&) {
        f.s.ui.expectDialog("ENVIAR", [&](DialogDriver& m) {
            m.type("PARA", "cliente@exemplo.com").key(Qt::Key_Return);
            m.press("&Ok");
        });
        // One box, never a second one of the mail dialog's own.
        f.s.ui.expectInfo("EMail enviado para\rcliente@exemplo.com");
        d.press("EMail");
    });
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got[0], "cliente@exemplo.com");
    EXPECT_EQ(got[1], "Contas a pagar");
    EXPECT_EQ(got[4], "Contas a pagar.PDF");
    EXPECT_TRUE(hadFile);
    EXPECT_FALSE(fs::exists(got[3]));  // the attachment is removed after sending
    // The address is kept for later in a file that holds it alone, with no line break.
    EXPECT_EQ(test::readFile(f.temp / "QVULTMAI"), "cliente@exemplo.com");
}

// A report's name with accents names the file as the desktop shows it.
TEST(SaveFile, AccentedNamesAreTheHostsNames) {
    test::PrintFixture f;
    inPreview(
        f,
        [&](DialogDriver& d, PreviewWindow&) {
            f.s.ui.expectDialog("IMPRIMIR", [&](DialogDriver& p) {
                p.press("&Página Corrente"_cp);
                p.press("&Gerar Arquivo");
                p.press("&Sair");
            });
            // The message carries the name in the program's own encoding, through `_cp`, while the
            // file is looked up below by the plain literal. Both must lead to the same accented
            // name.
            f.s.ui.expectInfo("Gerado arquivo\r" + f.temp.str() + "/QVMAIL/" + "Relação.PDF"_cp);
            d.press("Imprimir");
        },
        "Relação"_cp);
    EXPECT_EQ(test::pdfInfo((f.temp / "QVMAIL" / "Relação.PDF").string()).pages, 1);
}
