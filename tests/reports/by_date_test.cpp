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
#include <set>
#include <tuple>
#include <sstream>

#include "framework/areas.h"
#include "framework/mailer.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "output/preview.h"
#include "output/printer.h"
#include "platform/dbf/ntx_order.h"
#include "platform/dbf/osfile.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/print/page.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "reports/csv.h"
#include "reports/filter_dialog.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "tests/support/geometry.h"
#include "tests/support/installation.h"
#include "tests/support/records.h"
#include "tests/support/pdf.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;

namespace rv::reports {
namespace {

using test::Fields;

// An installation with a few registers and entries of March 2026.
struct Folder {
    // Declared before inst, so the runtime is built first and destroyed last; the constructor body
    // below already uses both.
    test::ScriptedRuntime s;
    test::Installation inst{"bydate"};

    // Fixes the date and fills the registers before any table is opened. Entries are left out, so
    // a test chooses between payables() and its own entry() calls.
    Folder() {
        s.rt.workingDate = "01/03/2026";
        s.rt.clock.fix(DateTime{Ymd{2026, 3, 1}, 9, 30, 0});
        add("DXOBAN", {{"COD", "01"}, {"DES", "BANCO CENTRAL DO NORTE SA"}});
        add("DXOBAN", {{"COD", "02"}, {"DES", "CAIXA"}});
        add("DXOLOC", {{"LOC", "1"}, {"DES", "MATRIZ"}});
        add("DXOLOC", {{"LOC", "2"}, {"DES", "FILIAL"}});
        add("DXOSET", {{"COD", "01"}, {"DES", "VENDAS"}});
        // The account, the cost centre and the sub-account hang together by code: ALUGUEL carries
        // CC1 002 and COC 00002, and the row after it files S1 under that same pair. The first
        // payable names ALUGUEL, 002 and S1, which is how its CSV line comes to end in "SALA 1".
        add("DXOCTA", {{"DES", "ALUGUEL"}, {"CCC", "ADMINISTRACAO"}, {"CC1", "002"}, {"COC", "00002"}});
        add("DXOSCT", {{"CCC", "002"}, {"COD", "00002"}, {"SUB", "S1"}, {"NOM", "SALA 1"}});
        // Two suppliers with the same trade name, listed 5 before 3 by name.
        add("DXOFOR", {{"COD", "3"}, {"GUE", "PAPELARIA"}, {"RAZ", "PAPELARIA B LTDA"}});
        add("DXOFOR", {{"COD", "5"}, {"GUE", "PAPELARIA"}, {"RAZ", "PAPELARIA A LTDA"}});
        add("DXOFOR", {{"COD", "7"}, {"GUE", "ENERGIA SA"}});
        add("DXOCLI", {{"COD", "9"}, {"GUE", "CLIENTE BOM"}});
    }
    // Writes straight into the data folder, with no need for open(); the screen tests rely on
    // this, since they leave the opening of the tables to the screen.
    void add(const std::string& file, const Fields& fields) { test::addRecord(inst.data, file, fields); }
    // A payable (or receivable with file COMREC).
    void entry(const std::string& file, Fields f) {
        // emplace leaves a field the caller gave as it is, so these two are only defaults: LUZ
        // keeps its SIT "P" and LOJA its LOC "L", while ALUGUEL becomes location 1, open.
        f.emplace("LOC", "1");
        f.emplace("SIT", "A");
        add(file, f);
    }
    // Each row is there for one rule: LUZ is paid with an amount other than the one due, CARTAO
    // has a card, LOJA is a store row, AGUA has a semicolon for the CSV, ANTIGO is settled with no
    // paid amount, and FORA falls after March. What March lists is 1000.00 + 48.10 + 30.25 + 20.00
    // = 1098.35, the grand total several tests expect; changing a row here changes their expected
    // texts.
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
    // A failed ASSERT returns from this helper only; the test is marked failed but goes on. Tests
    // that open the tables this way end with QVFECHAR(), while those that run DXO620 leave both
    // steps to it.
    void open(char side) { ASSERT_TRUE(QVABRIR(byDateTables(side))); }
    // Needs open() first. Payables and receivables are both found under this alias, so the same
    // call serves either side.
    dbf::Table& entries() { return *areas::table(areas::byAlias("DXO")); }

    // The listed rows: description and amount, by day.
    std::vector<std::string> listed(const ByDateQuery& q) {
        EntrySelection sel = selectEntries(entries(), byDateDef(q));
        std::vector<std::string> out;
        Money sum;
        for (const ListedGroup& g : sel.groups) {
            for (const ListedRow& r : g.rows) {
                // A selected row carries its record number and amount but not the description, so
                // the table is moved to the record to read it. The table is therefore left on the
                // last listed row.
                entries().goTo(r.recno);
                out.push_back(g.value + " " + trim(entries().getText("DES")) + " " + r.amount.toString());
            }
            sum += g.total;
        }
        // Checked in every call, so each filter test also proves that the day totals add up to the
        // grand total.
        EXPECT_EQ(sum, sel.total);
        return out;
    }

    // Expects the preview; keeps its pages' texts and a PDF of them.
    void expectPreview(std::vector<std::string>& texts, const std::string& pdf) {
        // The handler runs later, when the screen opens its preview: texts is held by reference
        // and must outlive that moment, while the PDF's path is copied. Page texts are appended in
        // page order, so the vector should start empty.
        s.ui.expectDialog("RPREVIEW", [&texts, pdf](DialogDriver&) {
            PreviewWindow* w = openPreview();
            ASSERT_TRUE(w);
            for (const std::string& file : w->printer().aMeta) {
                std::optional<print::Page> page = print::Page::load(file);
                ASSERT_TRUE(page);
                for (const std::string& t : page->texts()) texts.push_back(t);
            }
            // The PDF is built from the page files while the preview is still open; closing it
            // afterwards lets the screen go on to the CSV messages.
            BuildPdf(w->printer().aMeta, pdf);
            w->reject();
        });
    }
    // Scripts the two messages that follow the preview: the notice with the full path of the new
    // file, then the offer to mail it, answered with send. When send is true the caller must also
    // script the mail dialog.
    void expectCsv(const std::string& file, bool send = false) {
        s.ui.expectInfo("Criado Arquivo " + inst.temp + file + ".");
        s.ui.expectQuestion("Deseja enviar o Arquivo por Email?", send);
    }
};

// A query for the whole of March 2026 with no register filter set. Status 'L' takes the open rows,
// 'P' the settled ones and 'A' both.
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
    // ANTIGO on 12/03 is the last March row and FORA falls in April, so nothing is dated from
    // 13/03 to 31/03. The flag speaks of the window itself, not of rows dropped by a filter.
    ByDateQuery late = march('P', 'A');
    late.from = "13/03/2026";
    EXPECT_TRUE(selectEntries(f.entries(), byDateDef(late)).windowEmpty);
    // The start goes back to a day with rows behind it, so only the impossible end date can make
    // the window empty.
    late.from = "01/03/2026";
    late.to = "31/02/2026";  // no such date: an empty window
    EXPECT_TRUE(selectEntries(f.entries(), byDateDef(late)).windowEmpty);
    QVFECHAR();
}

TEST(ByDate, ALongWindowChoosesTheRowsTheWalkWouldInFewReads) {
    // A window of thousands of rows scattered over the file (dates in no
    // order): the rows after the first ones are read in the file's order,
    // yet chosen, grouped and totalled as a walk in date order would, and
    // the table is left on the first row past the window.
    Folder f;
    f.open('P');
    dbf::Table& e = f.entries();
    std::uint32_t seed = 7;
    // A small generator with a fixed seed, so every run builds the same file. It steps the seed
    // modulo 2^32 and returns bits 8 to 23, a number from 0 to 65535. From seed 7 the first draw
    // is 27733; 27733 % 365 = 358, so the first record is dated 25/12/2026. Adding or reordering a
    // call changes all the rows after it.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFu; };
    const int n = 6000;
    // One file lock spans the 6000 appends, and the commit comes before the unlock.
    e.lockFile();
    for (int i = 0; i < n; ++i) {
        e.appendBlank();
        e.setText("DTP", formatDate(addDays(Ymd{2026, 1, 1}, long(next() % 365))));
        // Only 50 descriptions over 365 days and 6000 rows: about 16 rows share a day, so some
        // agree in both date and description and only the record number can order them.
        e.setText("DES", "CONTA " + std::to_string(next() % 50));
        // Amounts run from 1.00 to 656.35, so a lost or doubled row shows in the total.
        e.setMoney("VAL", Money::fromCents(100 + std::int64_t(next())));
        // About two rows in three are open.
        e.setText("SIT", next() % 3 ? "A" : "P");
        e.setText("LOC", next() % 10 ? "1" : "L");  // store rows: never listed
        // Deletes the first record and every 97th after it, 62 in all, so that deleted rows are
        // scattered through the window as well.
        if (i % 97 == 0) e.deleteRecord();
    }
    e.commit();
    e.unlock();
    ByDateQuery q = march('P', 'L');
    // March to October is 245 of the 365 days. With two thirds of the rows open and nine tenths
    // outside location "L", about 2400 of the 6000 should be listed, just enough for the size
    // asserted below.
    q.to = "31/10/2026";

    // The rows as a reader of the file sees them, sorted by date, then
    // description, then record.
    struct Row {
        std::string key;
        std::uint32_t recno;
        std::string date;
        Money amount;
    };
    std::vector<Row> want;
    // "\xff" sorts after any key that starts with a date, so the first real key past the window
    // replaces it.
    Row firstPast{"\xff", 0, "", {}};
    for (std::uint32_t r = 1; r <= e.recCount(); ++r) {
        e.goTo(r);
        if (e.deleted()) continue;
        // The date in year-month-day order followed by the description, so plain text comparison
        // sorts by day and then by name.
        const std::string key = dateToKey(e.getText("DTP")) + e.getText("DES");
        if (key < "20260301") continue;
        // The "\xff" keeps the whole last day inside: "20261031CONTA 7" is greater than "20261031"
        // but less than "20261031\xff". The lower bound needs no such ending, as a longer key on 1
        // March is not less than "20260301".
        if (key > "20261031\xff") {
            // Keeps the smallest key and record past the window. The location and status tests
            // come only after this, so the row may be a paid one or a store row; just the deleted
            // ones are passed over.
            if (std::make_pair(key, r) < std::make_pair(firstPast.key, firstPast.recno)) firstPast = {key, r, "", {}};
            continue;
        }
        if (e.getText("LOC") == "L" || e.getText("SIT") != "A") continue;
        want.push_back({key, r, e.getText("DTP"), e.getMoney("VAL")});
    }
    // Sorting by key alone would leave rows of the same day and description in no fixed order; the
    // record number settles it.
    std::sort(want.begin(), want.end(),
              [](const Row& a, const Row& b) { return std::tie(a.key, a.recno) < std::tie(b.key, b.recno); });
    ASSERT_GT(want.size(), 2300u);  // past the rows walked before the rest is read in the file's order

    // The counts start again here, after the record-by-record pass above, and are taken right
    // after the selection, so they cover selectEntries alone.
    dbf::os::resetCallCounts();
    const EntrySelection sel = selectEntries(e, byDateDef(q));
    const auto calls = dbf::os::callCounts().reads;
    std::vector<std::string> got, expected;
    Money total;
    for (const ListedGroup& g : sel.groups)
        for (const ListedRow& r : g.rows) got.push_back(g.value + " " + std::to_string(r.recno) + " " + r.amount.toString());
    for (const Row& r : want) {
        expected.push_back(r.date + " " + std::to_string(r.recno) + " " + r.amount.toString());
        total += r.amount;
    }
    // The vectors are compared in order, so a right set of rows in the wrong sequence also fails.
    EXPECT_EQ(got, expected);
    EXPECT_EQ(sel.total, total);
    std::set<std::string> days;
    // insert() reports false for a day already seen, which would mean that a day came back as a
    // second group after another one.
    for (const ListedGroup& g : sel.groups) EXPECT_TRUE(days.insert(g.value).second) << "a day split in two groups";
    EXPECT_EQ(e.recNo(), firstPast.recno);
    // With about 2400 listed rows the limit is near 1200 reads, though the window also holds paid,
    // store and deleted rows that have to be looked at.
    EXPECT_LT(calls, want.size() / 2) << "the window's records are read in stretches, not one call each";
    QVFECHAR();
}

TEST(ByDate, RegisterFiltersCompareTheChosenCodes) {
    Folder f;
    f.payables();
    f.open('P');
    // One filter setting applied to the March query, and the rows that must remain.
    struct Case {
        const char* what;
        std::function<void(ByDateQuery&)> set;
        std::vector<std::string> rows;
    };
    // Without a filter the query gives the four rows of the last case. Partners 3 and 5 share the
    // name PAPELARIA, so a comparison by name would return both rows in the first two cases. The
    // account is given at its full width of 50. A code made only of spaces must act as no filter,
    // not as a search for blank codes.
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
        // A fresh query for each case, so that one filter does not carry over into the next.
        ByDateQuery q = march('P', 'A');
        c.set(q);
        EXPECT_EQ(f.listed(q), c.rows);
    }
    QVFECHAR();
}

TEST(ByDate, OpenReceivablesListTheirNetAmount) {
    Folder f;
    // The fields that decide the amount of a receivable: the company's name, PED, TIS and SIT,
    // with the amount they must give.
    struct Case {
        const char* company;
        const char* ped;
        const char* tis;
        const char* sit;
        const char* amount;
    };
    // An open row lists 950.00, which is 1000.00 less 5%, when the company is that of the first
    // case, PED is a number other than zero and TIS is 0 or 1. Changing any one of these (TIS 2,
    // PED "0" or blank, another company) gives the full 1000.00. The last case meets all three
    // conditions but is received, so its VAA of 990.00 wins.
    const std::vector<Case> cases = {
        {"Tarvino Eventos", "00000012", "1", "A", "950.00"},
        {"Tarvino Eventos", "00000012", "0", "A", "950.00"},
        {"Tarvino Eventos", "00000012", "2", "A", "1000.00"},
        {"Tarvino Eventos", "0", "1", "A", "1000.00"},
        {"Tarvino Eventos", "", "1", "A", "1000.00"},
        {"Outra Empresa", "00000012", "1", "A", "1000.00"},
        {"Tarvino Eventos", "00000012", "1", "R", "990.00"},  // received: the amount received
    };
    // VAA is filled on the open rows too, so a 990.00 there would show that the paid amount was
    // taken without looking at the status.
    for (const Case& c : cases)
        f.entry("COMREC", {{"DTP", "05/03/2026"}, {"DES", c.company}, {"VAL", "1000.00"}, {"VAA", "990.00"},
                           {"PED", c.ped}, {"TIS", c.tis}, {"SIT", c.sit}, {"CLI", "9"}});
    f.open('R');
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        // Records count from 1 in the order they were added, so case i is record i + 1. The
        // company is an argument of the call, which lets one open file serve every case.
        f.entries().goTo(std::uint32_t(i + 1));
        EXPECT_EQ(byDateAmount(f.entries(), 'R', cases[i].company).toString(), cases[i].amount);
    }
    QVFECHAR();
}

// The printed body lines (entry and total lines) of the pages' texts.
std::vector<std::string> bodyLines(const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    // A body line has a date, with '/' as its third character, or starts with ten blanks, as
    // further rows of a day, document lines and totals do. Titles and headings pass neither test.
    // The length is checked first, which also keeps t[2] within the text.
    for (const std::string& t : texts)
        if (t.size() > 20 && (t[2] == '/' || t.rfind("          ", 0) == 0)) out.push_back(t);
    return out;
}

TEST(ByDateScreen, PayablesPrintTheDaysAndWriteTheCsv) {
    Folder f;
    f.payables();
    std::vector<std::string> texts;
    const std::string pdf = f.inst.temp + "lista.pdf";
    // The whole run is scripted before DXO620 is called, as that call returns only once the
    // screen, the preview and the messages are done.
    f.s.ui.expectDialog("DXO620", [](DialogDriver& d) {
        // A Qt string comes out as UTF-8, hence two bytes for each accented letter; the CSV and
        // the messages below use the single bytes of code page 1252.
        EXPECT_EQ(d.dialog().windowTitle().toStdString(), "Ctas a Pagar - Rela\xc3\xa7\xc3\xa3o");
        // The period offered is the full month of the folder's fixed date.
        EXPECT_EQ(d.text("DE"), "01/03/2026");
        EXPECT_EQ(d.text("ATE"), "31/03/2026");
        // Dates are typed as digits alone; the field supplies the slashes.
        d.type("DE", "01032026");
        d.type("ATE", "31032026");
        d.alt('a');  // "&Ambos"
        EXPECT_TRUE(d.button("&Ambos")->isChecked());
        d.press("&Ok");
    });
    f.expectPreview(texts, pdf);
    f.expectCsv("CTGERALPGT.CSV");
    DXO620("P");

    // The bank column is 15 wide: "BANCO CENTRAL DO NORTE SA" is cut after the first letter of
    // "DO".
    const std::string bank = "BANCO CENTRAL D";
    // Each entry takes two lines. The date is printed only on the first entry of a day, so LUZ
    // starts with ten blanks in its place. The first day adds 1000.00 and 48.10 to 1.048,10;
    // CARTAO and LOJA appear neither as lines nor in a total.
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
    // Where an entry has no account, the last three cells are 30 blanks each, although a found
    // name is padded to 50.
    const std::string c30 = space(30);
    // Cells keep the padding of their fields, and only the description with a semicolon is quoted.
    // Rows and day totals write amounts as 1.048,10, but the grand total has a decimal point and
    // no thousands mark: 1098.35. Total lines have three cells instead of thirteen.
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
    EXPECT_EQ(test::readFile(csvPath), expectedCsv);

    std::string py;
    // The nine rows are the header, four entries, three day totals and the grand total. Only the
    // first three are measured for 13 columns, because the totals are shorter. Row 4 is AGUA,
    // whose semicolon must come back inside one cell.
    ASSERT_EQ(test::runProgram(
        {"/usr/bin/python3", "-c",
         "import csv,sys\n"
         "rows=list(csv.reader(open(sys.argv[1],encoding='cp1252',newline=''),delimiter=';'))\n"
         "print(len(rows),set(len(r) for r in rows[:3]),rows[4][1].strip(),rows[0][1])\n",
         csvPath}, &py), 0);
    EXPECT_EQ(py, "9 {13} AGUA; ESGOTO Descri\xc3\xa7\xc3\xa3o\n");
}

TEST(ByDateScreen, AnEmptyPeriodAsksAgainAndEncerrarEnds) {
    Folder f;
    f.payables();
    // No entry is dated in January 2025, so the screen must give the message and show the same
    // dialog again.
    f.s.ui.expectDialog("DXO620", [](DialogDriver& d) {
        EXPECT_EQ(test::layoutProblems(d.dialog()), std::vector<std::string>{});
        d.type("DE", "01012025");
        d.type("ATE", "31012025");
        d.press("&Ok");
    });
    f.s.ui.expectInfo("N\xe3o tem lan\xe7tos p/este per\xedodo!");
    f.s.ui.expectDialog("DXO620", [](DialogDriver& d) {
        EXPECT_EQ(d.text("DE"), "01/01/2025");  // the choices stay
        d.press("&Encerrar");
    });
    DXO620("P");
    // Leaving after an empty period must still close every table the screen opened.
    EXPECT_TRUE(areas::open().empty());
    // This is the file name of the open payables, the status the dialog starts with, so its
    // absence shows that no listing was written.
    EXPECT_FALSE(fs::exists(f.inst.temp + "CTAPAGARPGT.CSV"));
}

TEST(ByDateScreen, RowsThatAllFailTheFiltersGiveAnEmptyPageAndTheCsvHeader) {
    Folder f;
    f.payables();
    std::vector<std::string> texts;
    // Unlike a period without entries, this day has a row, AGUA, and only the status drops it. The
    // screen therefore does not ask again but goes on to the preview and the CSV.
    f.s.ui.expectDialog("DXO620", [](DialogDriver& d) {
        d.type("DE", "11032026");
        d.type("ATE", "11032026");
        d.alt('p');  // "Lan\xe7tos &Pagos": the one row of the day is open
        d.press("&Ok");
    });
    f.expectPreview(texts, f.inst.temp + "v.pdf");
    f.expectCsv("CTPAGASPGT.CSV");
    DXO620("P");
    EXPECT_EQ(texts, (std::vector<std::string>{"Vazio..."}));
    // With no group there are no total lines either: the file ends after the header.
    EXPECT_EQ(test::readFile(f.inst.temp + "CTPAGASPGT.CSV"),
              "Data;Descri\xe7\xe3o;Valor;Fornecedor;Pedido;O.C.;Doc;Doc.Fiscal;Banco;Situacao;C.Custo;Conta;Sub-Conta\r\n");
}

TEST(ByDateScreen, ReceivedListingWritesItsOwnFileAndMailsIt) {
    Folder f;
    f.entry("COMREC", {{"DTP", "05/03/2026"}, {"DES", "MENSALIDADE"}, {"VAL", "200.00"}, {"VAA", "210.00"},
                       {"SIT", "R"}, {"CLI", "9"}, {"DOC", "B1"}});
    // Same day and client but still open, so it must stay out of the lines and the totals.
    f.entry("COMREC", {{"DTP", "05/03/2026"}, {"DES", "ABERTA"}, {"VAL", "300.00"}, {"CLI", "9"}});
    std::vector<MailRequest> sent;
    // Stands in for the mail server: it keeps each request for the checks below and answers false,
    // which leads to the "not sent" message scripted further down.
    setMailSender([&sent](const MailRequest& m) {
        sent.push_back(m);
        return false;  // the server refused it
    });
    std::vector<std::string> texts;
    f.s.ui.expectDialog("DXO620", [](DialogDriver& d) {
        // The partner button keeps the name XFOR on the receivables side; only its label changes
        // to the client's.
        EXPECT_TRUE(d.hasButton("XFOR"));
        const std::vector<std::string> labels = d.labels();
        EXPECT_NE(std::find(labels.begin(), labels.end(), " Cliente"), labels.end());
        d.type("DE", "01032026");
        d.type("ATE", "31032026");
        d.alt('r');  // "Lançtos &Recebidos"
        d.press("&Ok");
    });
    f.expectPreview(texts, f.inst.temp + "rec.pdf");
    const std::string path = f.inst.temp + "CTRECRCT.CSV";
    f.expectCsv("CTRECRCT.CSV", true);
    f.s.ui.expectDialog("EMAIL_ENVIO", [](DialogDriver& d) {
        d.type("PARA", "contas@empresa.com.br");
        d.press("&Ok");
    });
    f.s.ui.expectInfo("O arquivo " + path + " n\xe3o foi enviado por email.");
    DXO620("R");
    // The sender holds a reference to the local vector sent, so it must be removed before the test
    // returns.
    setMailSender(nullptr);

    EXPECT_NE(std::find(texts.begin(), texts.end(), "CONTAS RECEBIDAS(RECTO) "), texts.end());
    // The amount is the 210.00 received, not the 200.00 due. Receivables have no O.C. column and
    // no fiscal document on the second line.
    EXPECT_EQ(bodyLines(texts),
              (std::vector<std::string>{
                  "05/03/2026 " + padr("MENSALIDADE", 40) + "     210,00 " + padr("CLIENTE BOM", 20) + " " + space(8) +
                      "  " + space(15) + " Recebido",
                  space(11) + "Doc.: B1 (Recebido)",
                  space(22) + "Total do dia 05/03/2026: R$       210,00",
                  space(34) + "Total Geral: R$       210,00"}));
    ASSERT_EQ(sent.size(), 1u);
    // Typed in small letters and sent in capitals: the dialog's field converts it.
    EXPECT_EQ(sent[0].to, "CONTAS@EMPRESA.COM.BR");
    EXPECT_EQ(sent[0].subject, "Relatorio " + path);
    EXPECT_EQ(sent[0].files, (std::vector<std::string>{path}));
    // rfind with position 0 finds the text only at the very start, so this checks the header
    // alone.
    EXPECT_EQ(test::readFile(path).rfind("Data;Descri\xe7\xe3o;Valor;Cliente;Pedido;Doc;Banco;Situacao;C.Custo;Conta;Sub-Conta\r\n", 0),
              0u);
}

TEST(ByDateScreen, ThePartnerPickerFiltersByTheChosenCode) {
    Folder f;
    f.payables();
    std::vector<std::string> texts;
    f.s.ui.expectDialog("DXO620", [](DialogDriver& d) {
        d.type("DE", "01032026");
        d.type("ATE", "31032026");
        // Opens the register list, whose handler is scripted just below and runs while this one is
        // still waiting.
        d.press("XFOR");
        QApplication::processEvents();
        // Both suppliers show this same name, so the field cannot tell which was chosen; the
        // listed rows do that at the end.
        EXPECT_EQ(trim(d.text("OFOR")), "PAPELARIA");
        d.press("&Ok");
    });
    // By trade name: ENERGIA SA, PAPELARIA (3), PAPELARIA (5); the second PAPELARIA.
    f.s.ui.expectDialog("QVEDIT", [](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle(), "Fornecedores");
        // The list starts on ENERGIA SA; one step down is PAPELARIA (3) and the second is
        // PAPELARIA (5).
        d.key("MMDES2", Qt::Key_Down);
        d.key("MMDES2", Qt::Key_Down);
        d.press("&Selecionar");
    });
    f.expectPreview(texts, f.inst.temp + "p.pdf");
    f.expectCsv("CTAPAGARPGT.CSV");
    DXO620("P");
    const std::vector<std::string> lines = bodyLines(texts);
    ASSERT_FALSE(lines.empty());
    // The date, a blank and the description make 23 characters. This is the row of supplier 5;
    // supplier 3 would have given ALUGUEL on 10/03.
    EXPECT_EQ(lines[0].substr(0, 23), "11/03/2026 AGUA; ESGOTO");
    EXPECT_EQ(lines.size(), 4u);  // one entry of two lines, its day total, the grand total
}

TEST(ByDateScreen, AUserNamedLikeATableLeavesTheDataFolderAsItWas) {
    Folder f;
    f.payables();
    // The user's name, padded to 8, is the same as that of the payables table.
    rt().MUSU = "COMDXO  ";
    f.add("SEGOPC", {{"USU", "COMDXO"}, {"COD", "36"}});  // the listings' right
    // Maps each file directly in the data folder to its full contents, so an added, removed or
    // altered file makes two snapshots differ.
    auto snapshot = [&f] {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(f.inst.data))
            if (e.is_regular_file()) files[e.path().filename().string()] = test::readFile(e.path().string());
        return files;
    };
    // Taken after the test's own rows are written, so that any difference comes from the run of
    // the screen.
    const auto before = snapshot();
    std::vector<std::string> texts;
    f.s.ui.expectDialog("DXO620", [](DialogDriver& d) {
        d.type("DE", "01032026");
        d.type("ATE", "31032026");
        d.press("&Ok");
    });
    f.expectPreview(texts, f.inst.temp + "u.pdf");
    f.expectCsv("CTAPAGARPGT.CSV");
    DXO620("P");
    EXPECT_EQ(snapshot(), before);
}

TEST(ListingCsv, OnlyFieldsThatWouldShiftTheColumnsAreQuoted) {
    // A semicolon, a quote, a carriage return or a line feed calls for quotes, and inner quotes
    // are doubled. Commas and apostrophes do not, as the separator is the semicolon, and trailing
    // blanks are kept.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ALUGUEL   ", "ALUGUEL   "},
        {"", ""},
        {"A;B", "\"A;B\""},
        {"DIZ \"OI\"", "\"DIZ \"\"OI\"\"\""},
        {"L1\r\nL2", "\"L1\r\nL2\""},
        {"A\nB", "\"A\nB\""},
        {"A'B,C", "A'B,C"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(csvField(in), out) << in;
    CsvText t;
    // line() closes its own record, while field() adds to an open one that endLine() must close;
    // together they make the two lines counted below.
    t.line({"a", "b;c"}).field("x").endLine();
    EXPECT_EQ(t.text(), "a;\"b;c\"\r\nx\r\n");
    EXPECT_EQ(t.lines(), 2);
}

TEST(ListingCsv, FormulaTextsGoOutAsTextAndNumbersStayNumbers) {
    // An apostrophe goes in front when the first character after any blanks is =, + or @, when the
    // text starts with a tab or carriage return, or when it starts with a minus but is not a
    // number: "-7" stays, while "-" and "-,5" get one. It is added before the quoting, so it ends
    // up inside the quotes, and leading blanks stay after it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"+SUM(1+1)", "'+SUM(1+1)"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"-2+3", "'-2+3"},
        {"- ALUGUEL", "'- ALUGUEL"},
        {"   =1+1   ", "'   =1+1   "},
        {"\tCMD", "'\tCMD"},
        {"\rX", "\"'\rX\""},
        {"=A1;B1", "\"'=A1;B1\""},
        // Numbers and dates as the listings write them stay as they are.
        {"  -1.234,56", "  -1.234,56"},
        {"-48,10", "-48,10"},
        {"     1098.35", "     1098.35"},
        {"-7", "-7"},
        {"10/03/2026", "10/03/2026"},
        {"A=B", "A=B"},
        {"          ", "          "},
        {"-", "'-"},
        {"-,5", "'-,5"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(csvField(in), out) << in;

    // What a spreadsheet reads: Python's csv gives the cells back; the
    // formula cells start with the apostrophe, the amounts read as numbers.
    test::TempDir dir("csvformula");
    CsvText t;
    t.line({"Data", "Descri\xe7\xe3o", "Valor"});
    t.line({"10/03/2026", "=HYPERLINK(\"http://x\";\"y\")", "  -1.234,56"});
    t.line({"11/03/2026", "@SUM(A1)", "     48,10"});
    const std::string path = dir.str() + "/F.CSV";
    // Binary mode keeps the line ends as written. The unnamed stream is destroyed at the end of
    // the statement, so the file is complete before Python opens it.
    std::ofstream(path, std::ios::binary) << t.text();
    std::string py;
    // num() reads an amount the Brazilian way: it drops the points and turns the comma into a
    // point, so "  -1.234,56" gives -1234.56. An apostrophe in front of an amount would make
    // float() fail.
    ASSERT_EQ(test::runProgram(
        {"/usr/bin/python3", "-c",
         "import csv,sys\n"
         "rows=list(csv.reader(open(sys.argv[1],encoding='cp1252',newline=''),delimiter=';'))\n"
         "num=lambda s: float(s.strip().replace('.','').replace(',','.'))\n"
         "print([r[1][:2] for r in rows[1:]],[num(r[2]) for r in rows[1:]],rows[1][0])\n",
         path}, &py), 0);
    EXPECT_EQ(py, "[\"'=\", \"'@\"] [-1234.56, 48.1] 10/03/2026\n");
}

TEST(ListingCsv, AFileThatCannotBeWrittenIsReportedAndNotOffered) {
    test::ScriptedRuntime s;
    test::TempDir dir("csv");
    fs::create_directories(dir.str() + "/X.CSV");  // a folder where the file should go
    rt().DIR_TEMP = dir.str() + "/";
    const std::string path = dir.str() + "/X.CSV";
    std::string why;
    try {
        // Makes the same write fail beforehand to learn the error's text, so the expected message
        // does not depend on the system's wording.
        atomicReplace(path, "");
    } catch (const FileError& e) {
        why = e.what();
    }
    s.ui.expectInfo("N\xe3o foi poss\xedvel criar o arquivo " + path + ".\r" + why);
    // Only the error message is scripted, no mail question: a file that was not written must not
    // be offered.
    const CsvOutcome out = saveCsvAndOffer("X.CSV", "a;b\r\n");
    EXPECT_FALSE(out.written);
    EXPECT_FALSE(out.offered);
}

TEST(ListingFilterText, LocationAccountCostCentreAndBankInThatOrder) {
    // With no filter chosen the text is empty, without even the brackets.
    ListingFilters f = initialFilters();
    EXPECT_EQ(filterText(f), "");
    f.bank.name = padr("CAIXA", 15);
    f.sector.name = "VENDAS";  // never shown
    // Left out of the text like the sector, as the next check shows.
    f.partner.name = "PAPELARIA";
    EXPECT_EQ(filterText(f), " (CAIXA)");
    // The names are set in an order other than the printed one, and padded, so the last check
    // covers both the fixed order and the trimming.
    f.location.name = padr("MATRIZ", 15);
    f.account.name = padr("ALUGUEL", 50);
    f.costCentre.name = padr("ADMINISTRACAO", 15);
    EXPECT_EQ(filterText(f), " (MATRIZ/ALUGUEL/ADMINISTRACAO/CAIXA)");
}

TEST(ByDueDateScreen, DueDatesGroupTheRowsAndCardPurchasesAreListed) {
    Folder f;
    // These rows have only DAT, the due date, and no DTP, so a listing that grouped by payment
    // date could not place them. The store row and the April row must still stay out.
    f.entry("COMDXO", {{"DAT", "05/03/2026"}, {"DES", "CARTAO"}, {"VAL", "70.00"}, {"CRT", "01"}, {"FOR", "7"},
                       {"NOC", "OC9"}, {"DOC", "D1"}, {"DFI", "F1"}});
    f.entry("COMDXO", {{"DAT", "05/03/2026"}, {"DES", "PAGO"}, {"VAL", "10.00"}, {"VAA", "11.00"}, {"SIT", "P"}});
    f.entry("COMDXO", {{"DAT", "05/03/2026"}, {"DES", "LOJA"}, {"VAL", "80.00"}, {"LOC", "L"}});
    f.entry("COMDXO", {{"DAT", "06/04/2026"}, {"DES", "DEPOIS"}, {"VAL", "1.00"}});
    std::vector<std::string> texts;
    f.s.ui.expectDialog("DXO620S", [](DialogDriver& d) {
        // This screen has its own dialog, without the sector filter of the listing by payment
        // date.
        EXPECT_FALSE(d.hasButton("XSET"));  // no sector row
        EXPECT_TRUE(d.hasButton("XBAN"));
        d.type("DE", "01032026");
        d.type("ATE", "31032026");
        d.alt('a');
        d.press("&Ok");
    });
    f.expectPreview(texts, f.inst.temp + "due.pdf");
    f.expectCsv("CTGERALVCT.CSV");
    DXO620S("P");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "CONTAS A PAGAR/PAGAS(VCTO)"), texts.end());
    // The entry line ends at the O.C. column, with no bank or status, and the totals are indented
    // a little further than in the other listing. The day adds the card purchase's 70.00 and the
    // 11.00 actually paid, giving 81.00.
    EXPECT_EQ(bodyLines(texts),
              (std::vector<std::string>{
                  "05/03/2026 " + padr("CARTAO", 40) + "      70,00 " + padr("ENERGIA SA", 20) + " " + space(8) + " OC9     ",
                  space(11) + "Doc.: D1    Doc.Fiscal: F1",
                  space(10) + " " + padr("PAGO", 40) + "      11,00 " + space(20) + " " + space(8) + " " + space(8),
                  space(11) + "Doc.:  (Pago)   Doc.Fiscal: ",
                  space(24) + "Total do dia 05/03/2026: R$       81,00",
                  space(35) + "Total Geral: R$       81,00"}));
    // The status cell comes before the fiscal document and is empty for an open entry, "(Pago)"
    // for a settled one.
    EXPECT_EQ(test::readFile(f.inst.temp + "CTGERALVCT.CSV"),
              "Data;Descri\xe7\xe3o;Valor;Fornecedor;Pedido;O.C.;Doc;Situacao;Doc.Fiscal\r\n"
              "05/03/2026;" + padr("CARTAO", 40) + ";     70,00;" + padr("ENERGIA SA", 20) + ";" + space(8) + ";" +
              padr("OC9", 8) + ";" + padr("D1", 10) + ";;" + padr("F1", 20) + "\r\n"
              "          ;" + padr("PAGO", 40) + ";     11,00;" + space(20) + ";" + space(8) + ";" + space(8) + ";" +
              space(10) + ";(Pago);" + space(20) + "\r\n"
              "TOTAL DO DIA;05/03/2026;       81,00\r\n"
              "TOTAL GERAL;;       81.00\r\n");
}

// The partner names come from the register the entries took their codes
// from: the shared product's tables of DIR_UXE (a new folder keeps them in
// the data folder), not the system's older registers of the same codes.
int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    // The search resumes one character after each hit, so overlapping matches count too: "AA"
    // occurs twice in "AAA".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(ByDateScreen, PartnerNamesComeFromTheEntryScreensRegister) {
    Folder f;
    f.payables();
    f.s.rt.DIR_UXE = f.inst.data;
    // Codes 3 and 7 get names here that differ from those in DXOFOR, so the printed name tells
    // which register was read. Code 5 has no row in KVRFOR.
    f.add("KVRFOR", {{"COD", "3"}, {"GUE", "ACME PAPEIS"}});
    f.add("KVRFOR", {{"COD", "7"}, {"GUE", "LUZ E FORCA"}});
    std::vector<std::string> texts;
    const std::string pdf = f.inst.temp + "lista.pdf";
    f.s.ui.expectDialog("DXO620", [](DialogDriver& d) {
        d.type("DE", "01032026");
        d.type("ATE", "31032026");
        d.alt('a');
        d.press("&Ok");
    });
    f.expectPreview(texts, pdf);
    f.expectCsv("CTGERALPGT.CSV");
    DXO620("P");
    const std::string text = test::pdfText(pdf);
    // Suppliers 3 and 7 have one entry each in March, hence one hit each.
    EXPECT_EQ(occurrences(text, "ACME PAPEIS"), 1) << text;
    EXPECT_EQ(occurrences(text, "LUZ E FORCA"), 1) << text;
    // AGUA belongs to supplier 5, known only to DXOFOR as PAPELARIA. Zero hits shows that a code
    // absent from KVRFOR does not fall back on the older register.
    EXPECT_EQ(occurrences(text, "PAPELARIA"), 0) << text;
}

}  // namespace
}  // namespace rv::reports
