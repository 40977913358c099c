// The daily cash-flow statement end to end: the dialog "Fluxo de Caixa"
// through the scripted driver, the pages read back from their display lists
// and their PDF, FLUXO.CSV byte for byte and its e-mail offer.
#include <gtest/gtest.h>

#include <QAbstractButton>

#include <algorithm>
#include <filesystem>

#include "framework/mailer.h"
#include "framework/runtime.h"
#include "ledger/balance_revision.h"
#include "output/preview.h"
#include "output/printer.h"
#include "platform/print/page.h"
#include "platform/sys/clock.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "statements/cashflow.h"
#include "statements/cashflow_screen.h"
#include "tests/registers/chart_fixture.h"
#include "tests/statements/cashflow_fixture.h"
#include "tests/statements/readback.h"
#include "tests/support/pdf.h"
#include "tests/support/tempdir.h"

namespace rv::statements {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

struct ScreenFolder : CashflowFolder {
    std::vector<MailRequest> mails;
    std::vector<print::Page> pages;

    ScreenFolder() {
        rt().clock.fix(DateTime{Ymd{2026, 3, 20}, 10, 0, 0});
        setMailSender([this](const MailRequest& m) {
            mails.push_back(m);
            return true;
        });
    }
    ~ScreenFolder() { setMailSender(nullptr); }

    // The dialog for March with the form and what to show, and `more`.
    void expectDialog(const std::string& form, const std::string& show, std::function<void(DialogDriver&)> more = {}) {
        s.ui.expectDialog("DXO610", [form, show, more](DialogDriver& d) {
            d.type("DE", "01032026");
            d.type("ATE", "31032026");
            if (more) more(d);
            d.button(form)->click();
            d.button(show)->click();
            d.press("&Ok");
        });
    }
    void expectPreview(const std::string& pdf) {
        s.ui.expectDialog("RPREVIEW", [this, pdf](DialogDriver&) {
            PreviewWindow* w = openPreview();
            ASSERT_TRUE(w);
            for (const std::string& file : w->printer().aMeta) pages.push_back(*print::Page::load(file));
            BuildPdf(w->printer().aMeta, pdf);
            w->reject();
        });
    }
    std::string csvPath() const { return inst.temp + "FLUXO.CSV"; }
    void expectCsv(bool send) {
        s.ui.expectInfo("Criado Arquivo " + csvPath() + ".").expectQuestion("Deseja enviar o Arquivo por Email?", send);
        if (send)
            s.ui.expectDialog("EMAIL_ENVIO", [](DialogDriver& d) {
                d.type("PARA", "ana@example.com");
                d.press("&Ok");
            });
    }
    // The colour of the texts that begin with `start` (after the blanks).
    std::vector<print::Colour> colours(const std::string& start) const {
        std::vector<print::Colour> out;
        for (const print::Page& p : pages)
            for (const print::Op& op : p.ops)
                if (op.kind == print::Op::Text && alltrim(op.text).rfind(start, 0) == 0) out.push_back(op.colour);
        return out;
    }
};

constexpr print::Colour kRed = print::rgb(255, 0, 0);

TEST(CashflowScreen, CompleteFormOfABankWithOpenEntriesInRed) {
    ScreenFolder f;
    f.expectDialog("&Completo", "&Ambos", [](DialogDriver& d) {
        // The dialog as the user meets it.
        const std::vector<std::string> labels = d.labels();
        for (const char* l : {"   Imprimir Fluxo de Caixa ", "Obs: Se tiver BANCO selecionado", "     e clicado em REAL, os",
                              "     saldos ser\xe3o revisados."})
            EXPECT_NE(std::find(labels.begin(), labels.end(), l), labels.end()) << l;
        EXPECT_TRUE(d.button("&Completo")->isChecked());
        EXPECT_TRUE(d.button("R&eal")->isChecked());
        d.press("XBAN");
    });
    test::pick(f.s.ui, "CAIXA", "&Selecionar");
    const std::string pdf = f.inst.temp + "c.pdf";
    f.expectPreview(pdf);
    f.expectCsv(true);
    DXO610();
    EXPECT_TRUE(f.s.ui.done());

    const std::string text = test::pdfText(pdf);
    for (const char* want : {"FLUXO DE CAIXA", "(de 01/03/2026 até 31/03/2026)", "(CAIXA)",
                             "Data Descrição Entrada Saida Saldo Documento Fornec/Cliente Banco C.Custo/Conta",
                             "Saldo Inicial 200.00", "10/03/2026 TRANSFERENCIA", "500.00 700.00",
                             "12/03/2026 DIFERENCA LUZ", "2.50 697.50", "LUZ 110.00 587.50 CONTA3 COMPANHIA DE LUZ CAIXA ENERGIA",
                             "20/03/2026 VENDA 2", "200.00 787.50", "PADARIA", "Saldo Final 787.50",
                             "Vermelho = Previsto", "Preto = Real"})
        EXPECT_TRUE(has(text, want)) << want << "\n" << text;
    EXPECT_FALSE(has(text, "VENDA 1")) << text;  // another bank
    // The open receivable's line in red, the settled ones black; figures black.
    EXPECT_EQ(f.colours("20/03/2026 VENDA 2"), std::vector<print::Colour>{kRed});
    EXPECT_EQ(f.colours("10/03/2026 TRANSFERENCIA"), std::vector<print::Colour>{print::kBlack});
    EXPECT_EQ(f.colours("200.00"), std::vector<print::Colour>{print::kBlack});
    EXPECT_EQ(f.colours("Vermelho = Previsto"), std::vector<print::Colour>{kRed});

    // FLUXO.CSV as the statement writes it, sent on request.
    CashflowQuery q = CashflowFolder::march(CashflowShow::Both);
    q.bank = "02";
    EXPECT_EQ(test::readFile(f.csvPath()), cashflowCsv(f.run(q), false));
    ASSERT_EQ(f.mails.size(), 1u);
    EXPECT_EQ(f.mails[0].subject, "Relatorio " + f.csvPath());
    EXPECT_EQ(f.mails[0].files, std::vector<std::string>{f.csvPath()});
}

TEST(CashflowScreen, SummaryFormOfEveryBankAndTheWorkFileMadeOnce) {
    ScreenFolder f;
    const std::vector<std::string> before = namesIn(f.inst.data);
    ASSERT_EQ(std::count(before.begin(), before.end(), "DXOSALW.DBF"), 0);
    f.expectDialog("&Resumido", "R&eal");
    const std::string pdf = f.inst.temp + "r.pdf";
    f.expectPreview(pdf);
    f.expectCsv(false);
    DXO610();
    EXPECT_TRUE(f.s.ui.done());
    const std::string text = test::pdfText(pdf);
    for (const char* want : {"(GERAL)", "Data Entrada Saida Saldo", "Saldo Inicial 1200.00",
                             "01/03/2026 0.00 300.00 900.00", "06/03/2026 1000.00 0.00 1900.00",
                             "10/03/2026 550.00 500.00 2030.00", "12/03/2026 0.00 112.50 1917.50",
                             "Saldo Final 1917.50"})
        EXPECT_TRUE(has(text, want)) << want << "\n" << text;
    EXPECT_FALSE(has(text, "ALUGUEL")) << text;  // no entry lines
    EXPECT_FALSE(has(text, "Vermelho")) << text;
    EXPECT_EQ(test::readFile(f.csvPath()),
              "Data;Descricao;Documento;Cliente/Fornecedor;Banco;C.Custo;Entrada;Saida;Saldo;Situacao\r\n"
              ";;;;;;;;    1.917,50\r\n");
    EXPECT_TRUE(f.mails.empty());
    // The only file the screen leaves in the data folder: DXOSALW.DBF, an
    // empty table with the balances' fields.
    std::vector<std::string> after = namesIn(f.inst.data);
    after.erase(std::remove(after.begin(), after.end(), "DXOSALW.DBF"), after.end());
    EXPECT_EQ(after, before);
    auto w = dbf::Table::open(f.inst.data + "DXOSALW.DBF", dbf::OpenMode::ReadOnly);
    auto sal = dbf::Table::open(f.inst.data + "DXOSAL.DBF", dbf::OpenMode::ReadOnly);
    EXPECT_EQ(w->recCount(), 0u);
    EXPECT_EQ(w->fields(), sal->fields());
}

TEST(CashflowScreen, AnEmptyPeriodPrintsVazioAndTheHeadingOnly) {
    ScreenFolder f;
    f.s.ui.expectDialog("DXO610", [](DialogDriver& d) {
        d.type("DE", "01012020");
        d.type("ATE", "31012020");
        d.press("&Ok");
    });
    const std::string pdf = f.inst.temp + "v.pdf";
    f.expectPreview(pdf);
    f.expectCsv(false);
    DXO610();
    EXPECT_TRUE(f.s.ui.done());
    EXPECT_EQ(test::pdfInfo(pdf).pages, 1);
    EXPECT_TRUE(has(test::pdfText(pdf), "Vazio...")) << test::pdfText(pdf);
    EXPECT_EQ(test::readFile(f.csvPath()),
              "Data;Descricao;Documento;Cliente/Fornecedor;Banco;C.Custo;Entrada;Saida;Saldo;Situacao\r\n");
}

TEST(CashflowScreen, EncerrarOrClosingTheWindowEndsWithNothingWritten) {
    ScreenFolder f;
    f.s.ui.expectDialog("DXO610", [](DialogDriver& d) { d.press("&Encerrar"); });
    DXO610();
    f.s.ui.expectDialog("DXO610", [](DialogDriver& d) { d.dialog().reject(); });
    DXO610();
    EXPECT_TRUE(f.s.ui.done());
    EXPECT_FALSE(fs::exists(f.csvPath()));
}

// With a bank and "R&eal" the bank's stored balances are revised on the
// posting basis (VAL on DAT of the settled entries): bank 02 moved +500.00
// and -100.00 on 10/03 without a row for that day.
TEST(CashflowScreen, ABankWithRealRevisesItsBalancesOnceConfirmed) {
    ScreenFolder f;
    f.expectDialog("&Resumido", "R&eal", [](DialogDriver& d) { d.press("XBAN"); });
    test::pick(f.s.ui, "CAIXA", "&Selecionar");
    f.expectPreview(f.inst.temp + "b.pdf");
    f.s.ui.expectQuestion("Revisar os saldos do banco 02 - CAIXA de 01/03/2026 até 31/03/2026?\r"
                          "Saldos a alterar: 0; a incluir: 1.\rMaior diferença: 400,00.\r"
                          "10/03/2026: (novo) -> 600,00\r"
                          "Atenção: saldos digitados à mão e lançamentos retirados pelo fechamento mensal\r"
                          "dentro do período não são explicados pelos lançamentos e serão substituídos."_cp,
                          true);
    f.s.ui.expectInfo("Saldos do banco revisados.");
    f.expectCsv(false);
    DXO610();
    EXPECT_TRUE(f.s.ui.done());
    // The printed balance keeps the statement's basis (VAA, the difference entry).
    EXPECT_TRUE(has(test::pdfText(f.inst.temp + "b.pdf"), "Saldo Final 587.50"));
    std::string out;
    ASSERT_EQ(test::runProgram({"/usr/bin/python3", "-c",
                                "import sys, dbfread\n"
                                "for r in dbfread.DBF(sys.argv[1]):\n"
                                "    print(r['BAN'], r['DAT'], '%.2f' % r['VAL'])\n",
                                f.inst.data + "DXOSAL.DBF"},
                               &out),
              0)
        << out;
    EXPECT_EQ(out, "01 15/01/2026 900.00\n01 28/02/2026 1000.00\n01 01/03/2026 700.00\n02 27/02/2026 200.00\n"
                   "04 27/02/2026 77.00\n02 10/03/2026 600.00\n");
    // Run again, nothing differs: nothing is asked.
    f.expectDialog("&Resumido", "R&eal", [](DialogDriver& d) { d.press("XBAN"); });
    test::pick(f.s.ui, "CAIXA", "&Selecionar");
    f.expectPreview(f.inst.temp + "b2.pdf");
    f.expectCsv(false);
    DXO610();
    EXPECT_TRUE(f.s.ui.done());
}

// Under any other filter the balances are not revised, and the user is told.
TEST(CashflowScreen, AnotherFilterLeavesTheBalancesAsTheyWere) {
    ScreenFolder f;
    const std::string before = test::readFile(f.inst.data + "DXOSAL.DBF");
    f.expectDialog("&Completo", "R&eal", [](DialogDriver& d) {
        d.press("XBAN");
        d.press("XSET");
    });
    test::pick(f.s.ui, "CAIXA", "&Selecionar");
    test::pick(f.s.ui, "VENDAS", "&Selecionar");
    f.expectPreview(f.inst.temp + "s.pdf");
    f.s.ui.expectInfo(ledger::revisionNotDoneText());
    f.expectCsv(false);
    DXO610();
    EXPECT_TRUE(f.s.ui.done());
    EXPECT_EQ(test::readFile(f.inst.data + "DXOSAL.DBF"), before);
}

TEST(CashflowScreen, RegisteredByName) {
    test::ScriptedRuntime s;
    registerCashflowRoutines();
    EXPECT_TRUE(rt().routines.has("DXO610"));
}

}  // namespace
}  // namespace rv::statements
