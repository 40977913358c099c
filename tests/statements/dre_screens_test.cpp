// The statements' screens end to end: the dialog through the scripted
// driver, the preview's pages read back from their PDF, the spreadsheet
// read back with xlrd, the e-mail request.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "framework/mailer.h"
#include "output/preview.h"
#include "output/printer.h"
#include "framework/areas.h"
#include "platform/dbf/workareas.h"
#include "platform/print/page.h"
#include "platform/sys/clock.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "statements/dre_screens.h"
#include "tests/registers/chart_fixture.h"
#include "tests/statements/fixture.h"
#include "tests/support/pdf.h"
#include "tests/statements/readback.h"
#include "tests/support/tempdir.h"

namespace rv::statements {
namespace {

using test::pick;

// A folder with one location, revenue in March and April, rent in March.
struct ScreenFolder : DreFolder {
    std::vector<MailRequest> mails;
    std::vector<print::Page> pages;  // the last preview's

    ScreenFolder() {
        rt().clock.fix(DateTime{Ymd{2026, 4, 15}, 10, 0, 0});
        add("DXOLOC", {{"LOC", "1"}, {"DES", "MATRIZ"}});
        add("DXOBAN", {{"COD", "01"}, {"DES", "BANCO CENTRAL"}});
        add("DXOBAN", {{"COD", "02"}, {"DES", "BANCO LESTE"}});
        add("COMREC", {{"COD", "2026031012000"}, {"DAT", "10/03/2026"}, {"VAL", "1000.00"}, {"CC1", "001"},
                       {"CCC", "SERVICOS"}, {"LOC", "1"}, {"SIT", "R"}, {"BAN", "01"}});
        add("COMREC", {{"COD", "2026041012000"}, {"DAT", "20/04/2026"}, {"VAL", "400.00"}, {"CC1", "001"},
                       {"CCC", "SERVICOS"}, {"LOC", "1"}, {"SIT", "A"}, {"BAN", "02"}});
        add("COMDXO", {{"COD", "2026030512000"}, {"DAT", "05/03/2026"}, {"VAL", "250.00"}, {"CC1", "002"},
                       {"CCC", "ALUGUEL"}, {"LOC", "1"}, {"SIT", "P"}, {"BAN", "01"}});
        setMailSender([this](const MailRequest& m) {
            mails.push_back(m);
            return true;
        });
    }
    ~ScreenFolder() { setMailSender(nullptr); }

    // The preview's pages kept as a PDF.
    void expectPreview(const std::string& pdf) {
        s.ui.expectDialog("RPREVIEW", [this, pdf](DialogDriver&) {
            PreviewWindow* w = openPreview();
            ASSERT_TRUE(w);
            BuildPdf(w->printer().aMeta, pdf);
            pages.clear();
            for (const std::string& file : w->printer().aMeta) pages.push_back(*print::Page::load(file));
            w->reject();
        });
    }
};

TEST(DreScreen, FullStatementPreviewSpreadsheetAndMail) {
    ScreenFolder f;
    f.s.ui.expectDialog("DXO510DRE", [](DialogDriver& d) {
        EXPECT_EQ(d.text("ANO"), "2026");
        d.press("XLOC?");  // the only location is taken without a list
        EXPECT_EQ(trim(d.text("XLOC")), "MATRIZ");
        d.press("&Ok");
    });
    const std::string pdf = f.inst.temp + "dre.pdf";
    f.expectPreview(pdf);
    const std::string xls = dreXlsPath(false, false, "2026");
    f.s.ui.expectInfo("Gerado arquivo " + xls)
        .expectQuestion("Deseja enviar o Arquivo por Email?", true)
        .expectDialog("EMAIL_ENVIO", [](DialogDriver& d) {
            d.type("PARA", "ana@example.com");
            d.press("&Ok");
        });
    DXO510DRE();
    EXPECT_TRUE(f.s.ui.done());

    const std::string text = test::pdfText(pdf);
    EXPECT_TRUE(has(text, "DRE MATRIZ - 2026")) << text;
    EXPECT_TRUE(has(text, "Codigo    C.Custo/Conta")) << text;
    EXPECT_TRUE(has(text, "RECEITA BRUTA")) << text;
    EXPECT_TRUE(has(text, "LUCRO LIQUIDO")) << text;
    // The services account: 1000.00 in March, 400.00 in April, 1400.00 in all.
    EXPECT_TRUE(has(text, "00001     SERVICOS                            1000.00      400.00")) << text;
    EXPECT_TRUE(has(text, "1400.00")) << text;
    // Its percentage row in blue under it (the current month is April).
    EXPECT_TRUE(has(text, "25.00%")) << text;

    const std::string cells = readXls(xls);
    EXPECT_TRUE(has(cells, "CODIGO|NOME|JANEIRO|FEVEREIRO|MARCO|ABRIL|MAIO|JUNHO|JULHO|AGOSTO|SETEMBRO|OUTUBRO|NOVEMBRO|DEZEMBRO|TOTAL"))
        << cells;
    EXPECT_TRUE(has(cells, "00001|SERVICOS|||1000.00|400.00|||||||||1400.00")) << cells;
    EXPECT_TRUE(has(cells, "|LUCRO LIQUIDO|0.00|0.00|750.00|400.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|1150.00"))
        << cells;

    ASSERT_EQ(f.mails.size(), 1u);
    EXPECT_EQ(f.mails[0].to, "ANA@EXAMPLE.COM");
    EXPECT_EQ(f.mails[0].subject, "Relatorio DRE2026");
    ASSERT_EQ(f.mails[0].files.size(), 1u);
    EXPECT_EQ(f.mails[0].files[0], xls);
    // No work table was left in the data folder or the temporary folder.
    for (const auto& e : std::filesystem::directory_iterator(f.inst.data))
        EXPECT_NE(upper(e.path().filename().string()).rfind("FMANAGER", 0), 0u) << e.path();
}

TEST(DreScreen, GivingUpPrintsNothing) {
    ScreenFolder f;
    f.s.ui.expectDialog("DXO511DRE", [](DialogDriver& d) { d.press("&Desistir"); });
    DXO511DRE();
    EXPECT_TRUE(f.s.ui.done());
    EXPECT_FALSE(std::filesystem::exists(dreXlsPath(false, true, "2026")));
    EXPECT_TRUE(areas::open().empty());
}

TEST(DreScreen, AFigureTooWideForItsColumnIsRefusedNotZeroed) {
    ScreenFolder f;
    // 101 receivables of 9,999,999.99 in March: March's revenue no longer
    // fits the 12 characters of its column.
    for (int i = 0; i < 101; ++i)
        f.add("COMREC", {{"COD", "202603111200" + std::to_string(i % 10)}, {"VAL", "9999999.99"}, {"CC1", "001"},
                         {"CCC", "SERVICOS"}, {"LOC", "1"}});
    f.s.ui.expectDialog("DXO510DRE", [](DialogDriver& d) { d.press("&Ok"); });
    f.s.ui.expectInfo("Valor grande demais para a coluna de 12 posições: 1010000998.99"_cp);
    DXO510DRE();
    EXPECT_TRUE(f.s.ui.done());
    EXPECT_FALSE(std::filesystem::exists(dreXlsPath(false, false, "2026")));
}

TEST(DreScreen, DetailedStatementLeavesZeroRowsOutOfThePageButNotTheSpreadsheet) {
    ScreenFolder f;
    f.s.ui.expectDialog("DXO511DRE", [](DialogDriver& d) { d.press("&Ok"); });
    const std::string pdf = f.inst.temp + "det.pdf";
    f.expectPreview(pdf);
    const std::string xls = dreXlsPath(false, true, "2026");
    f.s.ui.expectInfo("Gerado arquivo " + xls).expectQuestion("Deseja enviar o Arquivo por Email?", false);
    DXO511DRE();
    EXPECT_TRUE(f.s.ui.done());
    const std::string text = test::pdfText(pdf);
    EXPECT_TRUE(has(text, "DRE GERAL - 2026")) << text;
    EXPECT_TRUE(has(text, "1.000,00")) << text;  // months in the Brazilian form
    EXPECT_TRUE(has(text, "ALUGUEL")) << text;
    EXPECT_FALSE(has(text, "ENERGIA")) << text;  // nothing booked
    EXPECT_TRUE(has(text, "C.Custo/Conta (%)")) << text;
    EXPECT_TRUE(has(readXls(xls), "00003|ENERGIA|")) << readXls(xls);
    EXPECT_TRUE(f.mails.empty());
}

TEST(FlowScreen, EveryBankOrTheOneChosenInTheBankList) {
    ScreenFolder f;
    f.s.ui.expectDialog("DXO511FLU", [](DialogDriver& d) { d.press("&Ok"); });
    const std::string all = f.inst.temp + "all.pdf";
    f.expectPreview(all);
    const std::string xls = dreXlsPath(true, true, "2026");
    f.s.ui.expectInfo("Gerado arquivo " + xls).expectQuestion("Deseja enviar o Arquivo por Email?", false);
    DXO511FLU();
    EXPECT_TRUE(f.s.ui.done());
    std::string text = test::pdfText(all);
    EXPECT_TRUE(has(text, "FLUXO DE CAIXA GERAL - 2026")) << text;
    EXPECT_TRUE(has(text, "1000.00")) << text;
    EXPECT_TRUE(has(text, "400.00")) << text;  // open, due after today: forecast
    // The spreadsheet holds the shared percentage row of the total lines
    // (200% in each month with revenue); the page does not.
    EXPECT_TRUE(has(readXls(xls), "\n|RECEITA BRUTA|0.00|0.00|200.00%|200.00%|||||||||\n")) << readXls(xls);
    EXPECT_FALSE(has(text, "200.00%")) << text;

    // The bank chosen in the list of banks (by name: the second one).
    f.s.ui.expectDialog("DXO510FLU", [](DialogDriver& d) {
        d.press("XBAN?");
        EXPECT_EQ(trim(d.text("XBAN")), "BANCO LESTE");
        d.press("&Ok");
    });
    pick(f.s.ui, "BANCO LESTE", "&Selecionar");
    const std::string one = f.inst.temp + "one.pdf";
    f.expectPreview(one);
    f.s.ui.expectInfo("Gerado arquivo " + dreXlsPath(true, false, "2026"))
        .expectQuestion("Deseja enviar o Arquivo por Email?", false);
    DXO510FLU();
    EXPECT_TRUE(f.s.ui.done());
    text = test::pdfText(one);
    EXPECT_TRUE(has(text, "FLUXO DE CAIXA BANCO LESTE - 2026")) << text;
    EXPECT_TRUE(has(text, "400.00")) << text;
    EXPECT_FALSE(has(text, "1000.00")) << text;  // bank 01
    EXPECT_FALSE(has(text, "ALUGUEL")) << text;  // a zero year total is not printed
}

TEST(DreScreen, SimplifiedFormInsistsOnYearAndMonth) {
    ScreenFolder f;
    f.add("COMDXO", {{"COD", "2026031512000"}, {"VAL", "30.00"}, {"BAN", "01"}, {"DOC", "MOV.CAIXA"}, {"LOC", "1"}});
    f.s.ui.expectDialog("DXO510DRR", [](DialogDriver& d) { d.press("&Ok"); })
        .expectInfo("Tem que colocar Ano/Mes!")
        .expectDialog("DXO510DRR", [](DialogDriver& d) {
            d.type("MES", "03");
            d.press("&Ok");
        });
    const std::string pdf = f.inst.temp + "rr.pdf";
    f.expectPreview(pdf);
    DXO510DRR();
    EXPECT_TRUE(f.s.ui.done());
    const std::string text = test::pdfText(pdf);
    EXPECT_TRUE(has(text, "DRE RESUMIDO GERAL - 2026")) << text;
    EXPECT_TRUE(has(text, "DESPESAS NA C/C")) << text;
    EXPECT_TRUE(has(text, "BANCO CENTRA       280.00")) << text;
    EXPECT_TRUE(has(text, "CAIXA LOJA          30.00")) << text;
    EXPECT_TRUE(has(text, "RECEBIMENTOS C/C")) << text;
    EXPECT_TRUE(has(text, "BANCO CENTRA      1000.00")) << text;
    EXPECT_FALSE(has(text, "400.00")) << text;  // April
}

// Unclassified entries beside the screen folder's classified ones: a bank
// fee on an account without a code, a sale of an unknown cost centre and a
// transfer (its dated code counts in the cash flow only). No revenue in
// January or February, so the full forms keep the shared row of the totals.
struct UnclassifiedScreenFolder : ScreenFolder {
    UnclassifiedScreenFolder() {
        add("DXOCTA", {{"DES", "TARIFAS BANCARIAS"}, {"CC1", "002"}});
        add("COMDXO", {{"COD", "2026030712000"}, {"DAT", "07/03/2026"}, {"VAL", "30.00"}, {"CC1", "002"},
                       {"CCC", "TARIFAS BANCARIAS"}, {"LOC", "1"}, {"SIT", "P"}, {"BAN", "01"}});
        add("COMREC", {{"COD", "2026030812000"}, {"DAT", "08/03/2026"}, {"VAL", "70.00"}, {"CC1", "009"},
                       {"LOC", "1"}, {"SIT", "R"}, {"BAN", "01"}});
        add("COMDXO", {{"COD", "10/03/202612:00"}, {"DAT", "10/03/2026"}, {"VAL", "500.00"}, {"LOC", "1"},
                       {"SIT", "P"}, {"BAN", "01"}});
    }
};

TEST(DreScreen, SharedRowAndUnclassifiedRowOnPaperAndInTheSpreadsheet) {
    struct Case {
        const char* name;
        void (*screen)();
        bool flow, detailed;
        std::string unclassified;  // the row's March and year total
        bool sharedOnPaper, sharedInSheet;
    };
    for (const Case& c : std::vector<Case>{
             {"DXO510DRE", DXO510DRE, false, false, "100.00", true, true},
             {"DXO511DRE", DXO511DRE, false, true, "100.00", false, false},
             {"DXO510FLU", DXO510FLU, true, false, "600.00", true, true},
             // The detailed cash flow keeps the shared row in its
             // spreadsheet and leaves it out of the percentage section.
             {"DXO511FLU", DXO511FLU, true, true, "600.00", false, true},
         }) {
        SCOPED_TRACE(c.name);
        UnclassifiedScreenFolder f;
        f.s.ui.expectDialog(c.name, [](DialogDriver& d) { d.press("&Ok"); });
        const std::string pdf = f.inst.temp + c.name + ".pdf";
        f.expectPreview(pdf);
        const std::string xls = dreXlsPath(c.flow, c.detailed, "2026");
        f.s.ui.expectInfo("Gerado arquivo " + xls).expectQuestion("Deseja enviar o Arquivo por Email?", false);
        c.screen();
        EXPECT_TRUE(f.s.ui.done());
        const std::string text = test::pdfText(pdf);
        const std::string cells = readXls(xls);
        // The unclassified row under its name, on paper and in the sheet.
        const std::string march = c.detailed && !c.flow ? "100,00" : c.unclassified;
        EXPECT_TRUE(has(text, "SEM CLASSIFICACAO " + march)) << text;
        EXPECT_TRUE(has(cells, "\n|SEM CLASSIFICACAO|||" + c.unclassified + "|")) << cells;
        EXPECT_FALSE(has(text, "TARIFAS BANCARIAS")) << text;
        // Revenue without the unclassified sale.
        EXPECT_TRUE(has(cells, "|RECEITA BRUTA|0.00|0.00|1000.00|")) << cells;
        // The shared percentage row: 200% in March and April, none above.
        EXPECT_EQ(has(text, "0.00 0.00 200.00% 200.00%"), c.sharedOnPaper) << text;
        EXPECT_EQ(has(cells, "\n|RECEITA BRUTA|0.00|0.00|200.00%|200.00%|||||||||\n"), c.sharedInSheet) << cells;
        for (const char* wrong : {"203", "204", "205"}) EXPECT_FALSE(has(cells, std::string("|") + wrong)) << cells;
        // The cash flow's side letters after the totals of the cost-centre
        // rows lie inside the rows' boxes, clear of their frames.
        if (c.flow) {
            ASSERT_FALSE(f.pages.empty());
            int boxRight = 0;
            for (const print::Op& op : f.pages[0].ops)
                if (op.kind == print::Op::Box) boxRight = std::max(boxRight, op.x2);
            const std::vector<test::PdfWord> words = test::pdfWords(pdf);
            for (const char* side : {"R", "P"}) {
                const test::PdfWord* w = test::findWord(words, side);
                ASSERT_NE(w, nullptr) << side;
                EXPECT_LT(w->xMax / 72 * 300 + 10, boxRight) << side;  // clear of the frame
            }
        }
    }
}

TEST(DreScreen, RegisteredForTheMenu) {
    test::ScriptedRuntime s;
    registerStatementRoutines();
    for (const char* n : {"DXO510DRE", "DXO511DRE", "DXO510DRR", "DXO510FLU", "DXO511FLU"})
        EXPECT_TRUE(rt().routines.has(n)) << n;
}

}  // namespace
}  // namespace rv::statements
