// The daily cash-flow statement as a computation: the selection along every
// settlement path, each choice and filter, the opening balance, the running
// balance and the CSV byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/xbase.h"
#include "statements/cashflow.h"
#include "tests/statements/cashflow_fixture.h"

namespace rv::statements {
namespace {

// A line as "dd/mm/yyyy E DES amount balance" (E receipt, S payment; "*"
// after an open entry).
std::vector<std::string> lines(const Cashflow& c) {
    std::vector<std::string> out;
    for (const CashflowDay& d : c.days)
        for (const CashflowLine& l : d.lines)
            out.push_back(d.date + (l.receipt ? " E " : " S ") + trim(l.des) + " " + l.amount.toString() + " " +
                          l.balance.toString() + (l.open ? " *" : ""));
    return out;
}

struct Case {
    const char* name;
    CashflowShow show;
    std::string bank, account, centre, sector, loc;
    const char* opening;
    std::vector<std::string> expected;
    const char* closing;
};

TEST(Cashflow, SelectionOrderAndRunningBalanceForEachChoice) {
    using S = CashflowShow;
    const std::vector<Case> cases = {
        // Settled only: the dialog's and the continuous settlement by DTP,
        // VAA (interest included; 0 on an old record: VAL), both sides of a
        // transfer, the blank-status difference entry; never the card
        // payable, the deleted entries, the open ones. Opening: 01 and 02.
        {"real", S::Real, "", "", "", "", "", "1200.00",
         {"01/03/2026 S ALUGUEL 300.00 900.00", "06/03/2026 E VENDA 1 1000.00 1900.00",
          "08/03/2026 E RECEBIDA CONTINUA 80.00 1980.00", "10/03/2026 E TRANSFERENCIA 500.00 2480.00",
          "10/03/2026 E VENDA ANTIGA 50.00 2530.00", "10/03/2026 S TRANSFERENCIA 500.00 2030.00",
          "12/03/2026 S DIFERENCA LUZ 2.50 2027.50", "12/03/2026 S LUZ 110.00 1917.50"},
         "1917.50"},
        // Open only, and the blank-status difference entry under both.
        {"forecast", S::Forecast, "", "", "", "", "", "1200.00",
         {"12/03/2026 S DIFERENCA LUZ 2.50 1197.50", "15/03/2026 E DIFERENCA VENDA 1 5.00 1202.50 *",
          "17/03/2026 S CONDOMINIO 8.00 1194.50 *", "20/03/2026 E VENDA 2 200.00 1394.50 *"},
         "1394.50"},
        {"both, bank 01", S::Both, "01", "", "", "", "", "1000.00",
         {"01/03/2026 S ALUGUEL 300.00 700.00", "06/03/2026 E VENDA 1 1000.00 1700.00",
          "08/03/2026 E RECEBIDA CONTINUA 80.00 1780.00", "10/03/2026 E VENDA ANTIGA 50.00 1830.00",
          "10/03/2026 S TRANSFERENCIA 500.00 1330.00", "15/03/2026 E DIFERENCA VENDA 1 5.00 1335.00 *",
          "17/03/2026 S CONDOMINIO 8.00 1327.00 *"},
         "1327.00"},
        // The chosen bank's side of the transfer.
        {"real, bank 02", S::Real, "02", "", "", "", "", "200.00",
         {"10/03/2026 E TRANSFERENCIA 500.00 700.00", "12/03/2026 S DIFERENCA LUZ 2.50 697.50",
          "12/03/2026 S LUZ 110.00 587.50"},
         "587.50"},
        {"bank without rows", S::Real, "03", "", "", "", "", "0.00", {}, "0.00"},
        // An account: CCC beginning with the account's description.
        {"account", S::Real, "", "ENER", "", "", "", "1200.00",
         {"12/03/2026 S DIFERENCA LUZ 2.50 1197.50", "12/03/2026 S LUZ 110.00 1087.50"}, "1087.50"},
        {"cost centre", S::Both, "", "", "002", "", "", "1200.00",
         {"01/03/2026 S ALUGUEL 300.00 900.00", "12/03/2026 S DIFERENCA LUZ 2.50 897.50",
          "12/03/2026 S LUZ 110.00 787.50", "17/03/2026 S CONDOMINIO 8.00 779.50 *"},
         "779.50"},
        {"sector", S::Both, "", "", "", "01", "", "1200.00", {"06/03/2026 E VENDA 1 1000.00 2200.00"}, "2200.00"},
        {"location", S::Both, "", "", "", "", "2", "1200.00", {"10/03/2026 E VENDA ANTIGA 50.00 1250.00"},
         "1250.00"},
    };
    CashflowFolder f;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CashflowQuery q = CashflowFolder::march(k.show);
        q.bank = k.bank;
        q.account = k.account;
        q.centre = k.centre;
        q.sector = k.sector;
        q.loc = k.loc;
        const Cashflow c = f.run(q);
        EXPECT_EQ(c.opening.toString(), k.opening);
        EXPECT_EQ(lines(c), k.expected);
        EXPECT_EQ(c.closing.toString(), k.closing);
        // Each day's sums are its lines'.
        for (const CashflowDay& d : c.days) {
            Money in, out;
            for (const CashflowLine& l : d.lines) (l.receipt ? in : out) += l.amount;
            EXPECT_EQ(d.receipts, in);
            EXPECT_EQ(d.payments, out);
            EXPECT_EQ(d.balance, d.lines.back().balance);
        }
    }
}

TEST(Cashflow, PartnersAndBanksNamedFromTheRegisters) {
    CashflowFolder f;
    const Cashflow c = f.run(CashflowFolder::march());
    ASSERT_FALSE(c.empty());
    const CashflowLine& venda = c.days[1].lines[0];
    EXPECT_EQ(venda.gue, "MERCADO CENTRAL DO B");  // the work row's 20 characters
    EXPECT_EQ(trim(venda.bankName), "BANCO DO NORTE SA");
    EXPECT_EQ(trim(venda.doc), "NF1");
    const CashflowLine& luz = c.days.back().lines.back();
    EXPECT_EQ(trim(luz.gue), "COMPANHIA DE LUZ");
    EXPECT_EQ(trim(luz.ccc), "ENERGIA");
    EXPECT_EQ(trim(c.days[0].lines[0].gue), "");  // no partner
}

TEST(Cashflow, FilterText) {
    EXPECT_EQ(cashflowFilterText({"", "  ", "", ""}), " (GERAL)");
    EXPECT_EQ(cashflowFilterText({"CAIXA   ", "ENERGIA ", "ADMINISTRACAO", ""}), " (CAIXA/ENERGIA/ADMINISTRACAO)");
}

std::string pad(const std::string& s, int n) { return padr(s, n); }

TEST(Cashflow, CsvByteForByte) {
    CashflowFolder f;
    CashflowQuery q = CashflowFolder::march(CashflowShow::Both);
    q.bank = "02";
    const Cashflow c = f.run(q);
    const std::string heading = "Data;Descricao;Documento;Cliente/Fornecedor;Banco;C.Custo;Entrada;Saida;Saldo;Situacao\r\n";
    const std::string caixa = pad("CAIXA", 20), none = pad("", 20);
    const std::string complete =
        heading +
        "10/03/2026;" + pad("TRANSFERENCIA", 40) + ";" + pad("", 10) + ";" + none + ";" + caixa + ";" + none +
        ";   500,00;;    700,00;Real\r\n" +
        "12/03/2026;" + pad("DIFERENCA LUZ", 40) + ";" + pad("", 10) + ";" + none + ";" + caixa + ";" +
        pad("ENERGIA", 20) + ";;     2,50;    697,50;Real\r\n" +
        ";" + pad("LUZ", 40) + ";" + pad("CONTA3", 10) + ";" + pad("COMPANHIA DE LUZ", 20) + ";" + caixa + ";" +
        pad("ENERGIA", 20) + ";;   110,00;    587,50;Real\r\n" +
        ";" + pad("VENDA 2", 40) + ";" + pad("", 10) + ";" + pad("PADARIA", 20) + ";" + caixa + ";" + none +
        ";   200,00;;    787,50;Previsto\r\n" +
        ";;;;;;;;      787,50\r\n";
    // The open receivable is on 20/03: a day of its own.
    std::string expected = complete;
    const std::string sameDay = ";" + pad("VENDA 2", 40);
    expected.replace(expected.find(sameDay), 1, "20/03/2026;");
    EXPECT_EQ(cashflowCsv(c, false), expected);
    // The summary form: the heading and the closing line only.
    EXPECT_EQ(cashflowCsv(c, true), heading + ";;;;;;;;      787,50\r\n");
    // A period without lines: the heading alone.
    q.from = q.to = "01/01/2020";
    EXPECT_EQ(cashflowCsv(f.run(q), false), heading);
}

TEST(Cashflow, CsvFiguresTooWideForTheirColumnGoOutWhole) {
    Cashflow c;
    c.opening = Money::fromCents(0);
    CashflowDay d;
    d.date = "01/03/2026";
    CashflowLine l;
    l.amount = Money::fromCents(123456789012);  // 1.234.567.890,12
    l.balance = l.amount;
    d.lines.push_back(l);
    c.days.push_back(d);
    c.closing = l.amount;
    const std::string csv = cashflowCsv(c, false);
    EXPECT_NE(csv.find(";1234567890,12;;1234567890,12;Real\r\n"), std::string::npos) << csv;
    EXPECT_EQ(csv.find('*'), std::string::npos) << csv;
}

}  // namespace
}  // namespace rv::statements
