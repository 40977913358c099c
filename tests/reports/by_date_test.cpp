// The listings of payables and receivables by payment (receipt) date: the
// rows chosen, their amounts and totals, the pages and the CSV file, end to
// end from the screen.
#include "reports/by_date.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "framework/areas.h"
#include "framework/mailer.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "output/preview.h"
#include "output/printer.h"
#include "platform/dbf/ntx_order.h"
#include "platform/dbf/table.h"
#include "platform/print/page.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "reports/csv.h"
#include "reports/filter_dialog.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "tests/support/installation.h"
#include "tests/support/pdf.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;

namespace rv::reports {
namespace {

using Fields = std::map<std::string, std::string>;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// An installation with a few registers and entries of March 2026.
struct Folder {
    test::ScriptedRuntime s;
    test::Installation inst{"bydate"};

    Folder() {
        s.rt.workingDate = "01/03/2026";
        s.rt.clock.fix(DateTime{Ymd{2026, 3, 1}, 9, 30, 0});
        add("DXOBAN", {{"COD", "01"}, {"DES", "BANCO CENTRAL DO NORTE SA"}});
        add("DXOBAN", {{"COD", "02"}, {"DES", "CAIXA"}});
        add("DXOLOC", {{"LOC", "1"}, {"DES", "MATRIZ"}});
        add("DXOLOC", {{"LOC", "2"}, {"DES", "FILIAL"}});
        add("DXOSET", {{"COD", "01"}, {"DES", "VENDAS"}});
        add("DXOCTA", {{"DES", "ALUGUEL"}, {"CCC", "ADMINISTRACAO"}, {"CC1", "002"}, {"COC", "00002"}});
        add("DXOSCT", {{"CCC", "002"}, {"COD", "00002"}, {"SUB", "S1"}, {"NOM", "SALA 1"}});
        // Two suppliers with the same trade name, listed 5 before 3 by name.
        add("DXOFOR", {{"COD", "3"}, {"GUE", "PAPELARIA"}, {"RAZ", "PAPELARIA B LTDA"}});
        add("DXOFOR", {{"COD", "5"}, {"GUE", "PAPELARIA"}, {"RAZ", "PAPELARIA A LTDA"}});
        add("DXOFOR", {{"COD", "7"}, {"GUE", "ENERGIA SA"}});
        add("DXOCLI", {{"COD", "9"}, {"GUE", "CLIENTE BOM"}});
    }
    void add(const std::string& file, const Fields& fields) {
        const schema::TableDef* def = schema::findTable(file);
        auto t = dbf::Table::open(schema::fileIn(inst.data, file, ".DBF"), dbf::OpenMode::Exclusive);
        for (const auto& ix : def->indexes)
            t->addOrder(dbf::NtxOrder::open(schema::fileIn(inst.data, ix.tag, ".NTX"), *t));
        ASSERT_TRUE(t->appendBlank());
        for (const auto& [name, value] : fields) {
            if (t->field(t->fieldIndex(name)).type == 'N') t->setNumber(name, value);
            else t->setText(name, value);
        }
        t->close();
    }
    // A payable (or receivable with file COMREC).
    void entry(const std::string& file, Fields f) {
        f.emplace("LOC", "1");
        f.emplace("SIT", "A");
        add(file, f);
    }
    void payables() {
        entry("COMDXO", {{"DTP", "10/03/2026"}, {"DES", "ALUGUEL"}, {"VAL", "1000.00"}, {"FOR", "3"}, {"BAN", "01"},
                         {"CCC", "ALUGUEL"}, {"CC1", "002"}, {"SUB", "S1"}, {"PED", "00000012"}, {"NOC", "OC1"},
                         {"DOC", "NF 1"}, {"DFI", "FISCAL 1"}});
        entry("COMDXO", {{"DTP", "10/03/2026"}, {"DES", "LUZ"}, {"VAL", "50.00"}, {"VAA", "48.10"}, {"SIT", "P"},
                         {"FOR", "7"}, {"BAN", "02"}, {"DOC", "CONTA"}});
        entry("COMDXO", {{"DTP", "10/03/2026"}, {"DES", "CARTAO"}, {"VAL", "70.00"}, {"CRT", "01"}});
        entry("COMDXO", {{"DTP", "10/03/2026"}, {"DES", "LOJA"}, {"VAL", "80.00"}, {"LOC", "L"}});
        entry("COMDXO", {{"DTP", "11/03/2026"}, {"DES", "AGUA; ESGOTO"}, {"VAL", "30.25"}, {"FOR", "5"},
                         {"BAN", "01"}, {"LOC", "2"}, {"SET", "01"}});
        entry("COMDXO", {{"DTP", "12/03/2026"}, {"DES", "ANTIGO"}, {"VAL", "20.00"}, {"SIT", "P"}});
        entry("COMDXO", {{"DTP", "20/04/2026"}, {"DES", "FORA"}, {"VAL", "99.00"}});
    }
    void open(char side) { ASSERT_TRUE(QVABRIR(byDateTables(side))); }
    dbf::Table& entries() { return *areas::table(areas::byAlias("DXO")); }

    // The listed rows: description and amount, by day.
    std::vector<std::string> listed(const ByDateQuery& q) {
        EntrySelection sel = selectEntries(entries(), byDateSpec(q));
        std::vector<std::string> out;
        Money sum;
        for (const ListedGroup& g : sel.groups) {
            for (const ListedRow& r : g.rows) {
                entries().goTo(r.recno);
                out.push_back(g.value + " " + trim(entries().getText("DES")) + " " + r.amount.toString());
            }
            sum += g.total;
        }
        EXPECT_EQ(sum, sel.total);
        return out;
    }

    // Expects the preview; keeps its pages' texts and a PDF of them.
    void expectPreview(std::vector<std::string>& texts, const std::string& pdf) {
        s.ui.expectDialog("RPREVIEW", [&texts, pdf](DialogDriver&) {
            PreviewWindow* w = openPreview();
            ASSERT_TRUE(w);
            for (const std::string& file : w->printer().aMeta) {
                std::optional<print::Page> page = print::Page::load(file);
                ASSERT_TRUE(page);
                for (const std::string& t : page->texts()) texts.push_back(t);
            }
            BuildPdf(w->printer().aMeta, pdf);
            w->reject();
        });
    }
    void expectCsv(const std::string& file, bool send = false) {
        s.ui.expectInfo("Criado Arquivo " + inst.temp + file + ".");
        s.ui.expectQuestion("Deseja enviar o Arquivo por Email?", send);
    }
};

ByDateQuery march(char side, char status) {
    ByDateQuery q;
    q.side = side;
    q.from = "01/03/2026";
    q.to = "31/03/2026";
    q.status = status;
    return q;
}

TEST(ByDate, StatusChoicesCardsAndStoreRows) {
    Folder f;
    f.payables();
    f.open('P');
    // Card purchases and rows of location "L" are never listed; a settled
    // row with no paid amount lists its amount due.
    EXPECT_EQ(f.listed(march('P', 'L')),
              (std::vector<std::string>{"10/03/2026 ALUGUEL 1000.00", "11/03/2026 AGUA; ESGOTO 30.25"}));
    EXPECT_EQ(f.listed(march('P', 'P')),
              (std::vector<std::string>{"10/03/2026 LUZ 48.10", "12/03/2026 ANTIGO 20.00"}));
    EXPECT_EQ(f.listed(march('P', 'A')),
              (std::vector<std::string>{"10/03/2026 ALUGUEL 1000.00", "10/03/2026 LUZ 48.10",
                                        "11/03/2026 AGUA; ESGOTO 30.25", "12/03/2026 ANTIGO 20.00"}));
    ByDateQuery late = march('P', 'A');
    late.from = "13/03/2026";
    EXPECT_TRUE(selectEntries(f.entries(), byDateSpec(late)).windowEmpty);
    late.from = "01/03/2026";
    late.to = "31/02/2026";  // no such date: an empty window
    EXPECT_TRUE(selectEntries(f.entries(), byDateSpec(late)).windowEmpty);
    QVFECHAR();
}

TEST(ByDate, RegisterFiltersCompareTheChosenCodes) {
    Folder f;
    f.payables();
    f.open('P');
    struct Case {
        const char* what;
        std::function<void(ByDateQuery&)> set;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {"partner 5 (same trade name as 3)", [](ByDateQuery& q) { q.partner = 5; }, {"11/03/2026 AGUA; ESGOTO 30.25"}},
        {"partner 3", [](ByDateQuery& q) { q.partner = 3; }, {"10/03/2026 ALUGUEL 1000.00"}},
        {"bank 02", [](ByDateQuery& q) { q.bank = "02"; }, {"10/03/2026 LUZ 48.10"}},
        {"location 2", [](ByDateQuery& q) { q.location = "2"; }, {"11/03/2026 AGUA; ESGOTO 30.25"}},
        {"sector 01", [](ByDateQuery& q) { q.sector = "01"; }, {"11/03/2026 AGUA; ESGOTO 30.25"}},
        {"account", [](ByDateQuery& q) { q.account = padr("ALUGUEL", 50); }, {"10/03/2026 ALUGUEL 1000.00"}},
        {"cost centre 002", [](ByDateQuery& q) { q.costCentre = "002"; }, {"10/03/2026 ALUGUEL 1000.00"}},
        {"blank codes", [](ByDateQuery& q) { q.bank = "  ", q.costCentre = "   "; },
         {"10/03/2026 ALUGUEL 1000.00", "10/03/2026 LUZ 48.10", "11/03/2026 AGUA; ESGOTO 30.25",
          "12/03/2026 ANTIGO 20.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ByDateQuery q = march('P', 'A');
        c.set(q);
        EXPECT_EQ(f.listed(q), c.rows);
    }
    QVFECHAR();
}

TEST(ByDate, OpenReceivablesListTheirNetAmount) {
    Folder f;
    struct Case {
        const char* company;
        const char* ped;
        const char* tis;
        const char* sit;
        const char* amount;
    };
    const std::vector<Case> cases = {
        {"Tarvino Eventos", "00000012", "1", "A", "950.00"},
        {"Tarvino Eventos", "00000012", "0", "A", "950.00"},
        {"Tarvino Eventos", "00000012", "2", "A", "1000.00"},
        {"Tarvino Eventos", "0", "1", "A", "1000.00"},
        {"Tarvino Eventos", "", "1", "A", "1000.00"},
        {"Outra Empresa", "00000012", "1", "A", "1000.00"},
        {"Tarvino Eventos", "00000012", "1", "R", "990.00"},  // received: the amount received
    };
    for (const Case& c : cases)
        f.entry("COMREC", {{"DTP", "05/03/2026"}, {"DES", c.company}, {"VAL", "1000.00"}, {"VAA", "990.00"},
                           {"PED", c.ped}, {"TIS", c.tis}, {"SIT", c.sit}, {"CLI", "9"}});
    f.open('R');
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        f.entries().goTo(std::uint32_t(i + 1));
        EXPECT_EQ(byDateAmount(f.entries(), 'R', cases[i].company).toString(), cases[i].amount);
    }
    QVFECHAR();
}

// The printed body lines (entry and total lines) of the pages' texts.
std::vector<std::string> bodyLines(const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    for (const std::string& t : texts)
        if (t.size() > 20 && (t[2] == '/' || t.rfind("          ", 0) == 0)) out.push_back(t);
    return out;
}

TEST(ByDateScreen, PayablesPrintTheDaysAndWriteTheCsv) {
    Folder f;
    f.payables();
    std::vector<std::string> texts;
    const std::string pdf = f.inst.temp + "lista.pdf";
    f.s.ui.expectDialog("DXO620", [](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle().toStdString(), "Ctas a Pagar - Rela\xc3\xa7\xc3\xa3o");
        EXPECT_EQ(d.text("DE"), "01/03/2026");
        EXPECT_EQ(d.text("ATE"), "31/03/2026");
        d.type("DE", "01032026");
        d.type("ATE", "31032026");
        d.alt('a');  // "&Ambos"
        EXPECT_TRUE(d.button("&Ambos")->isChecked());
        d.press("&Ok");
    });
    f.expectPreview(texts, pdf);
    f.expectCsv("CTGERALPGT.CSV");
    DXO620("P");

    const std::string bank = "BANCO CENTRAL D";
    const std::vector<std::string> expected = {
        "10/03/2026 " + padr("ALUGUEL", 40) + "   1.000,00 " + padr("PAPELARIA", 20) + " 00000012 OC1       " + bank + " A Pagar",
        space(11) + "Doc.: NF 1    Doc.Fiscal: FISCAL 1",
        space(10) + " " + padr("LUZ", 40) + "      48,10 " + padr("ENERGIA SA", 20) + "          " + space(8) + "  " + padr("CAIXA", 15) + " Pago",
        space(11) + "Doc.: CONTA (Pago)   Doc.Fiscal: ",
        space(22) + "Total do dia 10/03/2026: R$     1.048,10",
        "11/03/2026 " + padr("AGUA; ESGOTO", 40) + "      30,25 " + padr("PAPELARIA", 20) + "          " + space(8) + "  " + bank + " A Pagar",
        space(11) + "Doc.:     Doc.Fiscal: ",
        space(22) + "Total do dia 11/03/2026: R$        30,25",
        "12/03/2026 " + padr("ANTIGO", 40) + "      20,00 " + space(20) + "          " + space(8) + "  " + space(15) + " Pago",
        space(11) + "Doc.:  (Pago)   Doc.Fiscal: ",
        space(22) + "Total do dia 12/03/2026: R$        20,00",
        space(34) + "Total Geral: R$     1.098,35",
    };
    EXPECT_EQ(bodyLines(texts), expected);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "CONTAS A PAGAR/PAGAS(PAGTO) "), texts.end());

    // The PDF as an independent reader sees it.
    const std::string text = test::pdfText(pdf);
    for (const char* want : {"CONTAS A PAGAR/PAGAS(PAGTO)", "(de 01/03/2026 at\xc3\xa9 31/03/2026)",
                             "Total do dia 10/03/2026: R$", "1.048,10", "Total Geral: R$", "1.098,35",
                             "AGUA; ESGOTO", "CAIXA          Pago"})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;

    // The CSV, byte for byte, then read back by Python's csv module.
    const std::string csvPath = f.inst.temp + "CTGERALPGT.CSV";
    const std::string c30 = space(30);
    const std::string expectedCsv =
        "Data;Descri\xe7\xe3o;Valor;Fornecedor;Pedido;O.C.;Doc;Doc.Fiscal;Banco;Situacao;C.Custo;Conta;Sub-Conta\r\n"
        "10/03/2026;" + padr("ALUGUEL", 40) + ";  1.000,00;" + padr("PAPELARIA", 20) + ";00000012;" + padr("OC1", 8) + ";" +
        padr("NF 1", 10) + ";" + padr("FISCAL 1", 20) + ";" + bank + ";A Pagar;" + padr("ADMINISTRACAO", 50) + ";" +
        padr("ALUGUEL", 50) + ";" + padr("SALA 1", 50) + "\r\n"
        "          ;" + padr("LUZ", 40) + ";     48,10;" + padr("ENERGIA SA", 20) + ";" + space(8) + ";" + space(8) + ";" +
        padr("CONTA", 10) + ";" + space(20) + ";" + padr("CAIXA", 15) + ";Pago;" + c30 + ";" + c30 + ";" + c30 + "\r\n"
        "TOTAL DO DIA;10/03/2026;    1.048,10\r\n"
        "11/03/2026;\"" + padr("AGUA; ESGOTO", 40) + "\";     30,25;" + padr("PAPELARIA", 20) + ";" + space(8) + ";" +
        space(8) + ";" + space(10) + ";" + space(20) + ";" + bank + ";A Pagar;" + c30 + ";" + c30 + ";" + c30 + "\r\n"
        "TOTAL DO DIA;11/03/2026;       30,25\r\n"
        "12/03/2026;" + padr("ANTIGO", 40) + ";     20,00;" + space(20) + ";" + space(8) + ";" + space(8) + ";" +
        space(10) + ";" + space(20) + ";" + space(15) + ";Pago;" + c30 + ";" + c30 + ";" + c30 + "\r\n"
        "TOTAL DO DIA;12/03/2026;       20,00\r\n"
        "TOTAL GERAL;;     1098.35\r\n";
    EXPECT_EQ(readAll(csvPath), expectedCsv);

    std::string py;
    ASSERT_EQ(test::runProgram(
        {"/usr/bin/python3", "-c",
         "import csv,sys\n"
         "rows=list(csv.reader(open(sys.argv[1],encoding='cp1252',newline=''),delimiter=';'))\n"
         "print(len(rows),set(len(r) for r in rows[:3]),rows[4][1].strip(),rows[0][1])\n",
         csvPath}, &py), 0);
    EXPECT_EQ(py, "9 {13} AGUA; ESGOTO Descri\xc3\xa7\xc3\xa3o\n");
}

}  // namespace
}  // namespace rv::reports
