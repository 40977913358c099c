// The income and expense reports end to end: the dialog "Resumo" through the
// scripted driver, the pages read back from their PDF, the spreadsheets with
// xlrd, the CSV byte for byte, the e-mail request.
#include <gtest/gtest.h>

#include <QAbstractButton>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "framework/mailer.h"
#include "framework/runtime.h"
#include "output/preview.h"
#include "output/printer.h"
#include "platform/files/paths.h"
#include "platform/sys/clock.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "statements/income_expense_output.h"
#include "statements/income_expense_screens.h"
#include "tests/registers/chart_fixture.h"
#include "tests/statements/income_expense_fixture.h"
#include "tests/support/pdf.h"
#include "tests/statements/readback.h"

namespace rv::statements {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps "\r\n" as written, which the byte-for-byte comparisons need. A file that
// cannot be opened gives an empty string, not an error.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Fixes the clock at 20 March 2026, 10:00, and collects mail requests in `mails` instead of
// sending them. The expect functions only script the windows; a test calls them in the order the
// windows will appear, then runs the routine.
struct ScreenFolder : IeFolder {
    std::vector<MailRequest> mails;

    ScreenFolder() {
        rt().clock.fix(DateTime{Ymd{2026, 3, 20}, 10, 0, 0});
        setMailSender([this](const MailRequest& m) {
            mails.push_back(m);
            return true;
        });
    }
    // The sender holds `this`, so it is removed before the folder and its `mails` are destroyed; a
    // later request would otherwise write into a dead object.
    ~ScreenFolder() { setMailSender(nullptr); }

    // `pdf` is captured by value because the handler runs later, from inside the routine under
    // test. The PDF is built from the preview's pages before reject() closes the window.
    void expectPreview(const std::string& pdf) {
        s.ui.expectDialog("RPREVIEW", [pdf](DialogDriver&) {
            PreviewWindow* w = openPreview();
            ASSERT_TRUE(w);
            BuildPdf(w->printer().aMeta, pdf);
            w->reject();
        });
    }
    // The dialog of `name` for March, in mode `mode`, with what `more` sets.
    void expectResumo(const std::string& name, const std::string& mode = "&Completo",
                      std::function<void(DialogDriver&)> more = {}) {
        // `more` runs after the dates and before the mode button, so it can open pickers or fill
        // further fields. An empty function is skipped, since calling it would throw.
        s.ui.expectDialog(name, [mode, more](DialogDriver& d) {
            d.type("DE", "01032026");
            d.type("ATE", "31032026");
            if (more) more(d);
            d.button(mode)->click();
            EXPECT_TRUE(d.button(mode)->isChecked());
            d.press("&Ok");
        });
    }
};

// Receipts come to 1,275.00: SERVICOS 1,000.00 + 200.00 + 5.00 = 1,205.00, plus 30.00 and 40.00.
// The sale with DTP 02/04/2026 falls outside the period.
TEST(IncomeExpenseScreen, CostCentreAndAccountPagesAndSpreadsheets) {
    ScreenFolder f;
    f.expectResumo("DXO510");
    const std::string pdf = f.inst.temp + "f.pdf";
    f.expectPreview(pdf);
    f.s.ui.expectInfo("Gerado arquivos RECEITACONTA.XLS e DESPESACONTA.XLS na pasta C:\\TEMP da sua Maquina!");
    DXO510();
    EXPECT_TRUE(f.s.ui.done());
    const std::string text = test::pdfText(pdf);
    EXPECT_TRUE(has(text, "RECEITAS")) << text;
    EXPECT_TRUE(has(text, "(de 01/03/2026 até 31/03/2026)")) << text;
    EXPECT_TRUE(has(text, "C.Custo/Conta Data Descrição Local Valor Tot.C.Custo")) << text;
    // Two cost centres alike in 20 characters, each with its own subtotal.
    EXPECT_TRUE(has(text, "Receitas do C.Custo: 30,00")) << text;
    EXPECT_TRUE(has(text, "Receitas do C.Custo: 40,00")) << text;
    // The printed date is DTP, 06/03, not DAT, 05/03.
    EXPECT_TRUE(has(text, "06/03/2026 VENDA 1")) << text;
    EXPECT_TRUE(has(text, "MATRIZ 1.000,00")) << text;
    EXPECT_TRUE(has(text, "Receitas no Período: 1.275,00")) << text;
    EXPECT_TRUE(has(text, "DESPESAS")) << text;
    // 300.00 + 100.00 + 11.00 + 22.00 + 2.50 + 7.00 + 8.00 = 450.50, open and difference entries
    // included.
    EXPECT_TRUE(has(text, "Despesas do C.Custo: 450,50")) << text;
    // The transfer of 500.00 has no cost centre, so it is missing from the subtotal above but
    // raises the period total to 950.50.
    EXPECT_TRUE(has(text, "Despesas no Período: 950,50")) << text;
    EXPECT_FALSE(has(text, "VENDA LOJA")) << text;  // location L
    EXPECT_FALSE(has(text, "APAGADA")) << text;     // deleted
    // The spreadsheets.
    const std::string receipts = readXls(hostPath(ieSheetPath(IeMember::CostCentreAccount, true)).string());
    // Names are cut to 20 characters, so two blocks carry the same heading and only their totals
    // tell them apart. The "|30,00" and "|40,00" rows are the entries with a blank account.
    EXPECT_EQ(receipts,
              "C.CUSTO/CONTA|TOTAL\nCENTRO ADMINISTRATIV|\n|30,00\nTOTAL|30,00\n|\nCENTRO ADMINISTRATIV|\n|40,00\n"
              "TOTAL|40,00\n|\nVENDAS|\nSERVICOS|1.205,00\nTOTAL|1.205,00\n|\nTOTAL PERIODO|1.275,00\n");
    const std::string expenses = readXls(hostPath(ieSheetPath(IeMember::CostCentreAccount, false)).string());
    // Unlike in the receipts, no blank row stands between the last subtotal and the period total.
    EXPECT_TRUE(has(expenses, "\nTOTAL|450,50\nTOTAL PERIODO|950,50\n")) << expenses;
}

// Filtering by cost centre 002 leaves no receipts, as the receivables use 001, 004 and 005. It
// also drops the transfer, which has no centre, so the expenses are 450.50.
TEST(IncomeExpenseScreen, ExpensesWithoutReceiptsPrintNoPeriodTotal) {
    ScreenFolder f;
    f.expectResumo("DXO510", "&Resumido", [](DialogDriver& d) {
        d.press("XCC1");
    });
    // The picker opens while the handler of the first dialog is still pressing "XCC1", so it is
    // scripted after that dialog and before the preview.
    test::pick(f.s.ui, "ADMINISTRACAO", "&Selecionar");
    const std::string pdf = f.inst.temp + "f2.pdf";
    f.expectPreview(pdf);
    f.s.ui.expectInfo("Gerado arquivos RECEITACONTA.XLS e DESPESACONTA.XLS na pasta C:\\TEMP da sua Maquina!");
    DXO510();
    EXPECT_TRUE(f.s.ui.done());
    const std::string text = test::pdfText(pdf);
    EXPECT_TRUE(has(text, "Receitas/Despesas")) << text;
    EXPECT_TRUE(has(text, "(ADMINISTRACAO)")) << text;  // the filter text
    EXPECT_TRUE(has(text, "Despesas do C.Custo: 450,50")) << text;
    // This fragment is common to "Receitas no Período" and "Despesas no Período", so one check
    // rules out both totals.
    EXPECT_FALSE(has(text, "no Per")) << text;
    EXPECT_FALSE(has(text, "ALUGUEL SALA 1")) << text;  // mode 2: no entry lines
    const std::string expenses = readXls(hostPath(ieSheetPath(IeMember::CostCentreAccount, false)).string());
    EXPECT_FALSE(has(expenses, "TOTAL PERIODO")) << expenses;
}

// Each mode gets a fresh folder, so files and run-time state of the first pass cannot decide the
// second.
TEST(IncomeExpenseScreen, CostCentreTotalsAreTheSameInBothModes) {
    std::string pages[2];
    for (int mode = 0; mode < 2; ++mode) {
        ScreenFolder f;
        f.expectResumo("DXO510Y", mode ? "&Resumido" : "&Completo");
        const std::string pdf = f.inst.temp + "e.pdf";
        f.expectPreview(pdf);
        f.s.ui.expectInfo("Gerado arquivos RECEITAS.XLS e DESPESAS.XLS na pasta C:\\TEMP da sua Maquina!");
        DXO510Y();
        EXPECT_TRUE(f.s.ui.done());
        pages[mode] = test::pdfText(pdf);
        const std::string receipts = readXls(hostPath(ieSheetPath(IeMember::CostCentre, true)).string());
        EXPECT_EQ(receipts, "C.CUSTO|TOTAL\nCENTRO ADMINISTRATIV|30,00\nCENTRO ADMINISTRATIV|40,00\nVENDAS|1.205,00\n"
                            "TOTAL RECEITAS|1.275,00\n");
    }
    for (const std::string& text : pages) {
        EXPECT_TRUE(has(text, "VENDAS 1.205,00")) << text;
        EXPECT_TRUE(has(text, "ADMINISTRACAO 450,50")) << text;
        EXPECT_TRUE(has(text, "Receitas no Período: 1.275,00")) << text;
        EXPECT_TRUE(has(text, "Despesas no Período: 950,50")) << text;
    }
    // The pages differ only in the time of their headers.
    auto body = [](const std::string& t) { return t.substr(t.find("RECEITAS")); };
    EXPECT_EQ(squeeze(body(pages[0])), squeeze(body(pages[1])));
}

TEST(IncomeExpenseScreen, AccountReportWithOrderNumbers) {
    ScreenFolder f;
    f.expectResumo("DXO510Z");
    const std::string pdf = f.inst.temp + "g.pdf";
    f.expectPreview(pdf);
    DXO510Z();
    EXPECT_TRUE(f.s.ui.done());
    const std::string text = test::pdfText(pdf);
    EXPECT_TRUE(has(text, "Conta Data Descrição Local Valor Pedido/OC")) << text;
    EXPECT_TRUE(has(text, "06/03/2026 VENDA 1")) << text;
    EXPECT_TRUE(has(text, "1.000,00 PED1")) << text;
    // The two accounts agree in their first 20 characters; grouping by the cut name would give one
    // total of 33,00.
    EXPECT_TRUE(has(text, "Despesas da Conta: 11,00")) << text;  // MATERIAL DE ESCRITORIO A
    EXPECT_TRUE(has(text, "Despesas da Conta: 22,00")) << text;  // and B
    EXPECT_TRUE(has(text, "Receitas no Período: 1.275,00")) << text;
    // No cost-centre field in this member's dialog; no spreadsheet.
    EXPECT_FALSE(fs::exists(hostPath(ieSheetPath(IeMember::CostCentreAccount, true))));
}

// This report takes settled entries only: the open 200.00, 5.00 and 8.00 and the payable with a
// blank SIT are absent in both modes.
TEST(IncomeExpenseScreen, SubAccountReportWritesItsCsvAndOffersIt) {
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        ScreenFolder f;
        f.expectResumo("DXO510W", mode == 1 ? "&Completo" : "&Resumido");
        const std::string pdf = f.inst.temp + "h.pdf";
        f.expectPreview(pdf);
        const std::string csv = f.inst.temp + "CONTASUB.CSV";
        // Answering yes to the question is what brings up the mail dialog, so the three windows
        // are scripted in this order.
        f.s.ui.expectInfo("Criado Arquivo " + csv + ".")
            .expectQuestion("Deseja enviar o Arquivo por Email?", true)
            .expectDialog("EMAIL_ENVIO", [](DialogDriver& d) {
                d.type("PARA", "ana@example.com");
                d.press("&Ok");
            });
        DXO510W();
        EXPECT_TRUE(f.s.ui.done());
        const std::string text = test::pdfText(pdf);
        EXPECT_TRUE(has(text, "00002 ALUGUEL")) << text;
        EXPECT_TRUE(has(text, "SEM SUB-CONTA")) << text;
        EXPECT_TRUE(has(text, "SALA 1")) << text;
        EXPECT_FALSE(has(text, "SALA 2")) << text;  // open
        // 300,00 of SALA 1 plus 7,00 whose sub-account 0099 is not in the table and therefore goes
        // under "SEM SUB-CONTA". The open 8,00 of SALA 2 is left out.
        EXPECT_TRUE(has(text, "Despesas da Conta: 307,00")) << text;
        // Accounts: code, a blank, the text in 20; sub-accounts after ";";
        // entries after ";;" with their fields as printed.
        auto account = [](const std::string& code, const std::string& text) {
            return code + " " + padr(text, 20) + "\r\n";
        };
        auto entry = [](const std::string& dat, const std::string& des, const std::string& val, const std::string& ped) {
            return ";;" + dat + ";" + padr(des, 40) + ";" + padr("MATRIZ", 15) + ";" + padl(val, 10) + ";" +
                   padr(ped, 8) + "\r\n";
        };
        const std::string none = ";SEM SUB-CONTA";
        // Receipts come first and expenses follow with no heading between them, so the blank
        // account appears twice: once with 30,00 and 40,00, once with the transfer of 500,00.
        // Totals in the second mode are right-aligned in 12 characters, entry values in 10.
        const std::string expected =
            mode == 1 ? "\r\nConta;Sub-Conta;Data;Descricao;Local;Valor;Pedido/OC\r\n" + account("", "") + none + "\r\n" +
                            entry("11/03/2026", "NORTE", "30,00", "") + entry("11/03/2026", "SUL", "40,00", "") +
                            account("00001", "SERVICOS") + none + "\r\n" +
                            entry("06/03/2026", "VENDA 1", "1.000,00", "PED1") + account("", "") + none + "\r\n" +
                            entry("10/03/2026", "TRANSFERENCIA", "500,00", "") + account("00002", "ALUGUEL") + none +
                            "\r\n" + entry("16/03/2026", "CONDOMINIO", "7,00", "") + ";0001 " + padr("SALA 1", 20) +
                            "\r\n" + entry("01/03/2026", "ALUGUEL SALA 1", "300,00", "OC1") +
                            account("00003", "ENERGIA") + none + "\r\n" + entry("12/03/2026", "LUZ", "100,00", "") +
                            account("00004", "MATERIAL DE ESCRITORIO A") + none + "\r\n" +
                            entry("14/03/2026", "PAPEL", "11,00", "") + account("00005", "MATERIAL DE ESCRITORIO B") +
                            none + "\r\n" + entry("14/03/2026", "CANETAS", "22,00", "")
                      : "\r\nConta;Sub-Conta;Total\r\n" + account("", "") + none + ";       70,00\r\n" +
                            account("00001", "SERVICOS") + none + ";    1.000,00\r\n" + account("", "") + none +
                            ";      500,00\r\n" + account("00002", "ALUGUEL") + none + ";        7,00\r\n;0001 " +
                            padr("SALA 1", 20) + ";      300,00\r\n" + account("00003", "ENERGIA") + none +
                            ";      100,00\r\n" + account("00004", "MATERIAL DE ESCRITORIO A") + none +
                            ";       11,00\r\n" + account("00005", "MATERIAL DE ESCRITORIO B") + none +
                            ";       22,00\r\n";
        EXPECT_EQ(readAll(csv), expected);
        // ASSERT stops the test here when no mail arrived, so the lines below do not index an
        // empty vector.
        ASSERT_EQ(f.mails.size(), 1u);
        EXPECT_EQ(f.mails[0].subject, "Relatorio Conta/Sub-Conta");
        EXPECT_EQ(f.mails[0].text, "Relatorio Conta/Sub-Conta");
        // The address was typed in lower case and comes back in upper case.
        EXPECT_EQ(f.mails[0].to, "ANA@EXAMPLE.COM");
        EXPECT_EQ(f.mails[0].files, std::vector<std::string>{csv});
    }
}

// A folder with the CSV's name makes the write fail. Neither the question nor the mail dialog is
// scripted, because the routine should end with the message.
TEST(IncomeExpenseScreen, ACsvThatCannotBeWrittenIsToldAndNotOffered) {
    ScreenFolder f;
    fs::create_directories(f.inst.temp + "CONTASUB.CSV");  // a folder where the file should go
    const std::string path = f.inst.temp + "CONTASUB.CSV";
    fs::create_directories(f.inst.temp + "X.CSV");
    std::string why;  // the system's own reason, as the folder in the way gives it
    // The wording of the error depends on the system, so it is provoked on a second blocked name,
    // X.CSV, and the path in it is then exchanged for the real one.
    try {
        atomicReplace(f.inst.temp + "X.CSV", "");
    } catch (const FileError& e) {
        why = e.what();
    }
    why = strtran(why, f.inst.temp + "X.CSV", path);
    f.expectResumo("DXO510W");
    f.expectPreview(f.inst.temp + "h.pdf");
    // The text is compared as cp1252 bytes, where \xe3 is ã and \xed is í. A hex escape runs on as
    // long as hex digits follow; here "o" and "v" end it.
    f.s.ui.expectInfo("N\xe3o foi poss\xedvel criar o arquivo " + path + ".\r" + why);
    DXO510W();
    EXPECT_TRUE(f.s.ui.done());
    EXPECT_TRUE(f.mails.empty());
}

// No entry is dated in January 2026. Only the dialog is scripted, with no preview and no message
// expected after it.
TEST(IncomeExpenseScreen, NothingSelectedPrintsAndWritesNothing) {
    ScreenFolder f;
    f.s.ui.expectDialog("DXO510", [](DialogDriver& d) {
        d.type("DE", "01012026");
        d.type("ATE", "31012026");
        d.press("&Ok");
    });
    DXO510();
    EXPECT_TRUE(f.s.ui.done());
    EXPECT_FALSE(fs::exists(hostPath(ieSheetPath(IeMember::CostCentreAccount, true))));
    // "&Encerrar" closes the screen.
    f.s.ui.expectDialog("DXO510W", [](DialogDriver& d) { d.press("&Encerrar"); });
    DXO510W();
    EXPECT_TRUE(f.s.ui.done());
    EXPECT_FALSE(fs::exists(f.inst.temp + "CONTASUB.CSV"));
}

TEST(IncomeExpenseScreen, AUserNamedLikeATableLeavesTheDataFolderAsItWas) {
    ScreenFolder f;
    // The name matches the payables' table once its padding is trimmed. A work file named after
    // the user in the data folder would collide with that table.
    rt().MUSU = "COMDXO  ";
    f.add("SEGOPC", {{"USU", "COMDXO"}, {"COD", "36"}});
    // Maps each file name to its full contents, so an added, removed or altered file makes the two
    // maps differ. Subfolders are not looked into.
    auto snapshot = [&f] {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(f.inst.data))
            if (e.is_regular_file()) files[e.path().filename().string()] = readAll(e.path().string());
        return files;
    };
    // Taken after the SEGOPC record is added, so that the test's own write does not count as a
    // change.
    const auto before = snapshot();
    f.expectResumo("DXO510Y");
    f.expectPreview(f.inst.temp + "u.pdf");
    f.s.ui.expectInfo("Gerado arquivos RECEITAS.XLS e DESPESAS.XLS na pasta C:\\TEMP da sua Maquina!");
    DXO510Y();
    EXPECT_TRUE(f.s.ui.done());
    EXPECT_EQ(snapshot(), before);
}

TEST(DailySummaryScreen, RefusesAnEmptyPeriodThenPrintsTheBankBalance) {
    ScreenFolder f;
    // The balance of 28/02 opens the period with 2000.00. The receivable with DAT 05/03 then gives
    // 3000.00; going by DTP, the rent paid on 01/03 would have come first.
    f.add("DXOSAL", {{"BAN", "01"}, {"DAT", "28/02/2026"}, {"VAL", "2000.00"}});
    rt().UM_BANCO = "01";
    f.s.ui.expectDialog("DXO510R", [](DialogDriver& d) {
        EXPECT_EQ(trim(d.text("OBAN")), "BANCO CENTRAL");
        d.type("DE", "01062026");
        d.type("ATE", "30062026");
        d.press("&Ok");
    });
    // After this message the dialog comes up again, so a second DXO510R is scripted with a period
    // that has entries.
    f.s.ui.expectInfo("N\xe3o tem Rec/Desp.p/este per\xedodo");
    f.s.ui.expectDialog("DXO510R", [](DialogDriver& d) {
        d.type("DE", "01032026");
        d.type("ATE", "31032026");
        d.press("&Ok");
    });
    const std::string pdf = f.inst.temp + "r.pdf";
    f.expectPreview(pdf);
    DXO510R();
    EXPECT_TRUE(f.s.ui.done());
    const std::string text = test::pdfText(pdf);
    EXPECT_TRUE(has(text, "Resumo RECEITAS/DESPESAS")) << text;
    EXPECT_TRUE(has(text, "(de 01/03/2026 até 31/03/2026)")) << text;
    EXPECT_TRUE(has(text, "CENTRAL)")) << text;  // the filter text, on the second line of the subtitle
    EXPECT_TRUE(has(text, "Data Receitas Despesas Total/Dia Acum./Mes Total")) << text;
    EXPECT_TRUE(has(text, "Saldo Inicial: 2000.00")) << text;
    // Bank 01 in March: the rent (continuous settlement, due 08/03) and the
    // other payables and receipts of the bank by due date.
    EXPECT_TRUE(has(text, "05/03/2026 1000.00 0.00 1000.00 1000.00 3000.00")) << text;
    EXPECT_TRUE(has(text, "Total Geral")) << text;
}

// No bank is chosen and no DXOSAL record is added, so each bank starts from 0.00. "&Previsto"
// selects the entries still open.
TEST(DailySummaryScreen, EveryBankClosesOnItsOwnLine) {
    ScreenFolder f;
    f.s.ui.expectDialog("DXO510R", [](DialogDriver& d) {
        d.type("DE", "01032026");
        d.type("ATE", "31032026");
        d.button("&Previsto")->click();
        d.press("&Ok");
    });
    const std::string pdf = f.inst.temp + "r2.pdf";
    f.expectPreview(pdf);
    DXO510R();
    EXPECT_TRUE(f.s.ui.done());
    const std::string text = test::pdfText(pdf);
    // Open entries: the sale of 20/03 (bank 02), the difference entry (no
    // bank) and the rent of room 2 (bank 01).
    EXPECT_TRUE(has(text, "Data Receitas Despesas Total/Dia Acum./Mes")) << text;
    // The running "Total" column of the single-bank report is absent when all banks are listed.
    EXPECT_FALSE(has(text, "Acum./Mes Total")) << text;
    // Only the open rent of 8.00 counts for bank 01: 0.00 - 8.00 = -8.00. The bank's name is cut
    // to 11 characters.
    EXPECT_TRUE(has(text, "Total da BANCO CENTR 0.00 ---> -8.00")) << text;
    // The payable of 2.50 at this bank has a blank SIT and is not counted; with it the line would
    // close at 197.50.
    EXPECT_TRUE(has(text, "Total da BANCO LESTE 0.00 ---> 200.00")) << text;
    // The receipt of 5.00 without a bank enters only here: 200.00 + 5.00 = 205.00, less 8.00 gives
    // 197.00, while the two bank lines add up to 192.00.
    EXPECT_TRUE(has(text, "Total Geral 205.00 8.00 197.00")) << text;
}

// Needs only the run-time state, as the routines are looked up by name and not run. The name is
// streamed so that a failure tells which one is missing.
TEST(IncomeExpenseScreen, RegisteredByName) {
    test::ScriptedRuntime s;
    registerIncomeExpenseRoutines();
    for (const char* n : {"DXO510Y", "DXO510", "DXO510Z", "DXO510W", "DXO510R"}) EXPECT_TRUE(rt().routines.has(n)) << n;
}

}  // namespace
}  // namespace rv::statements
