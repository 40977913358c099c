// The overdue list, the bank-balance list, the chart of accounts and the
// dollar rates: the rows chosen and their sums, the pages and the text
// buffer, end to end from the screens.
#include "reports/pending_lists.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "framework/areas.h"
#include "framework/descriptor.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "output/preview.h"
#include "output/printer.h"
#include "output/textreport.h"
#include "platform/dbf/table.h"
#include "platform/print/page.h"
#include "platform/text/xbase.h"
#include "reports/chart_listing.h"
#include "reports/entry_listing.h"
#include "tests/support/installation.h"
#include "tests/support/pdf.h"
#include "tests/support/records.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;

namespace rv::reports {
namespace {

using test::Fields;

// Base of the fixtures below. It fixes the day the screens derive their defaults from: 15/03/2026
// gives 14/03/2026 for the overdue list and 01/03/2026 for the balances. BANCO DO NORTE SA and
// MATRIZ DO CENTRO are longer than their printed columns, so that the cuts to 12 and 9 characters
// show.
struct Folder {
    test::ScriptedRuntime s;
    test::Installation inst{"pending"};

    Folder() {
        s.rt.workingDate = "15/03/2026";
        s.rt.clock.fix(DateTime{Ymd{2026, 3, 15}, 9, 30, 0});
        add("DXOBAN", {{"COD", "01"}, {"DES", "BANCO DO NORTE SA"}});
        add("DXOBAN", {{"COD", "02"}, {"DES", "CAIXA"}});
        add("DXOLOC", {{"LOC", "1"}, {"DES", "MATRIZ DO CENTRO"}});
        add("DXOLOC", {{"LOC", "2"}, {"DES", "FILIAL"}});
    }
    void add(const std::string& file, const Fields& fields) { test::addRecord(inst.data, file, fields); }
    // The alias must have been opened by QVABRIR in the same test, as the table found is
    // dereferenced at once.
    dbf::Table& area(const char* alias) { return *areas::table(areas::byAlias(alias)); }

    // The pages of the preview that opens next: their display lists.
    void expectPages(std::vector<print::Page>& pages, const std::string& pdf = "") {
        // `pages` is held by reference and filled only when the preview opens, so the caller's
        // vector must live until the screen function has returned. `pdf` is copied, since the
        // handler outlasts this call.
        s.ui.expectDialog("RPREVIEW", [&pages, pdf](DialogDriver&) {
            PreviewWindow* w = openPreview();
            ASSERT_TRUE(w);
            for (const std::string& file : w->printer().aMeta) {
                std::optional<print::Page> page = print::Page::load(file);
                // An ASSERT inside a handler ends the handler and not the test, so a page that
                // fails to load also shows as a shortfall in `pages`.
                ASSERT_TRUE(page);
                pages.push_back(*page);
            }
            if (!pdf.empty()) BuildPdf(w->printer().aMeta, pdf);
            w->reject();
        });
    }
};

// Keeps page order and, within a page, the order texts() gives, so a whole listing can be compared
// as one sequence.
std::vector<std::string> texts(const std::vector<print::Page>& pages) {
    std::vector<std::string> out;
    for (const print::Page& p : pages)
        for (const std::string& t : p.texts()) out.push_back(t);
    return out;
}

bool has(const std::vector<std::string>& all, const std::string& t) {
    return std::find(all.begin(), all.end(), t) != all.end();
}

// The texts drawn after the column titles (which begin with `columns`).
std::vector<std::string> after(const std::vector<std::string>& all, const std::string& columns) {
    // rfind at position 0 matches only the start of a text, so a row that merely contains the
    // words is passed over. Everything after the first title is returned, later pages' headers
    // included, so exact comparisons suit a listing of one page. With no title the result is
    // empty.
    auto it = std::find_if(all.begin(), all.end(), [&](const std::string& t) { return t.rfind(columns, 0) == 0; });
    return it == all.end() ? std::vector<std::string>{} : std::vector<std::string>(it + 1, all.end());
}

// ---- Overdue entries ------------------------------------------------------------------

TEST(Overdue, RowsUpToTheDateOfEachSideWithTheirFilters) {
    Folder f;
    // Receivables: received, open, a difference row, a blank due date, later.
    f.add("COMREC", {{"DAT", "01/03/2026"}, {"DES", "RECEBIDA"}, {"VAL", "10.00"}, {"SIT", "R"}, {"LOC", "1"}});
    f.add("COMREC", {{"DAT", "02/03/2026"}, {"DES", "ABERTA"}, {"VAL", "20.00"}, {"SIT", "A"}, {"LOC", "1"}, {"BAN", "01"}});
    // A blank state counts as pending just as A does, and the negative value lowers the sum.
    f.add("COMREC", {{"DAT", "14/03/2026"}, {"DES", "DIFERENCA"}, {"VAL", "-1.50"}, {"SIT", " "}, {"LOC", "2"}, {"BAN", "02"}});
    // A blank due date comes before every date and passes every upper limit; only a bank or
    // location filter keeps this row out.
    f.add("COMREC", {{"DES", "SEM DATA"}, {"VAL", "5.00"}, {"SIT", "A"}, {"LOC", "1"}});
    f.add("COMREC", {{"DAT", "15/03/2026"}, {"DES", "HOJE"}, {"VAL", "7.00"}, {"SIT", "A"}, {"LOC", "1"}});
    // Payables: paid, open on the chosen date, a card purchase.
    f.add("COMDXO", {{"DAT", "03/03/2026"}, {"DES", "PAGA"}, {"VAL", "30.00"}, {"SIT", "P"}, {"LOC", "1"}});
    f.add("COMDXO", {{"DAT", "14/03/2026"}, {"DES", "ALUGUEL"}, {"VAL", "1000.00"}, {"SIT", "A"}, {"LOC", "1"},
                     {"BAN", "01"}, {"CCC", "DESPESAS FIXAS"}});
    // CRT does not keep a row out of the payables. Added after ALUGUEL but due before it, this one
    // also shows that the rows come in date order.
    f.add("COMDXO", {{"DAT", "10/03/2026"}, {"DES", "CARTAO"}, {"VAL", "40.00"}, {"SIT", "A"}, {"LOC", "2"}, {"CRT", "01"}});
    // The bank and location registers are opened along with the two entry tables because the lines
    // carry names where the entries carry codes.
    ASSERT_TRUE(QVABRIR({formatDescriptor("COMREC", "REC", {"COMREC"}), formatDescriptor("COMDXO", "DXO", {"COMDXO"}),
                         formatDescriptor("DXOBAN", "BANCOS", {"DXOBAN", "DXOBAND"}),
                         formatDescriptor("DXOLOC", "LOCAIS", {"DXOLOC", "DXOLOCD"})}));
    // One query with what both sides must give. The sums are text, so that the two decimals are
    // compared too.
    struct Case {
        const char* what;
        OverdueQuery q;
        std::vector<std::string> receivables, payables;  // descriptions
        const char *rsum, *psum;
    };
    // The first case adds 5.00 + 20.00 - 1.50 = 23.50 and 40.00 + 1000.00 = 1040.00. With bank 01,
    // SEM DATA falls out because it has no bank. With location 2 only the difference is left, so
    // the sum is negative. The last limit, the 13th, shuts out bank 02's one receivable, due on
    // the 14th, and an empty side still totals 0.00.
    const std::vector<Case> cases = {
        {"up to the 14th", {"14/03/2026", "", ""}, {"SEM DATA", "ABERTA", "DIFERENCA"}, {"CARTAO", "ALUGUEL"}, "23.50", "1040.00"},
        {"bank 01", {"14/03/2026", "01", ""}, {"ABERTA"}, {"ALUGUEL"}, "20.00", "1000.00"},
        {"location 2", {"14/03/2026", "", "2"}, {"DIFERENCA"}, {"CARTAO"}, "-1.50", "40.00"},
        {"before every due date", {"28/02/2026", "", ""}, {"SEM DATA"}, {}, "5.00", "0.00"},
        {"nothing overdue on the bank 02 before the 14th", {"13/03/2026", "02", ""}, {}, {}, "0.00", "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegisterNames names;
        auto descriptions = [](const OverdueSide& s) {
            std::vector<std::string> out;
            // The description is the 40 characters after the ten of the date and one blank.
            for (const std::string& l : s.lines) out.push_back(trim(l.substr(11, 40)));
            return out;
        };
        // The letter matches the state of the rows that side leaves out: R for receivables, P for
        // payables.
        const OverdueSide r = overdueRows(f.area("REC"), 'R', c.q, names);
        const OverdueSide p = overdueRows(f.area("DXO"), 'P', c.q, names);
        EXPECT_EQ(descriptions(r), c.receivables);
        EXPECT_EQ(descriptions(p), c.payables);
        EXPECT_EQ(r.total.toString(), c.rsum);
        EXPECT_EQ(p.total.toString(), c.psum);
    }
    RegisterNames names;
    const OverdueSide p = overdueRows(f.area("DXO"), 'P', {"14/03/2026", "01", ""}, names);
    ASSERT_EQ(p.lines.size(), 1u);
    // A full line is 135 characters: date 10, description 40, location 9, value 10, bank 12 and
    // cost centre 50, plus four single blanks. None stands between location and value, since the
    // value is right-aligned in its own ten.
    EXPECT_EQ(p.lines[0], "14/03/2026 " + padr("ALUGUEL", 40) + " MATRIZ DO" + "   1000.00 BANCO DO NOR " +
                              padr("DESPESAS FIXAS", 50));
    QVFECHAR();
}

// Drives the screen from its options to the preview. The scripts are queued in the order the
// windows open: options, bank picker if asked for, preview. DXO520P() then runs through them and
// returns once the preview is closed.
struct OverdueScreen : Folder {
    // Runs DXO520P up to `to` with the bank picked when `pickBank`.
    std::vector<print::Page> run(const std::string& to, bool pickBank = false) {
        std::vector<print::Page> pages;
        s.ui.expectDialog("DXO520P", [to, pickBank](DialogDriver& d) {
            // toStdString() gives UTF-8, so the accented letter takes two bytes here; the messages
            // expected by other tests spell theirs in CP1252, with one.
            EXPECT_EQ(d.dialog().windowTitle().toStdString(), "Pend\xc3\xaancias");
            EXPECT_EQ(d.text("ATE"), "14/03/2026");  // yesterday
            EXPECT_FALSE(d.hasButton("XCCC"));
            // `to` is typed as bare digits, such as 14032026; the field supplies the slashes.
            d.type("ATE", to);
            if (pickBank) d.press("XBAN");
            d.press("&Ok");
        });
        if (pickBank)
            s.ui.expectDialog("QVEDIT", [](DialogDriver& d) { d.press("&Selecionar"); });  // the first by name
        expectPages(pages, inst.temp + "pend.pdf");
        DXO520P();
        return pages;
    }
};

TEST(OverdueScreen, PayablesOnlyPrintOnlyTheirSum) {
    OverdueScreen f;
    // Already received, so the receivables side is empty although its table is not.
    f.add("COMREC", {{"DAT", "01/03/2026"}, {"DES", "RECEBIDA"}, {"VAL", "10.00"}, {"SIT", "R"}, {"LOC", "1"}});
    f.add("COMDXO", {{"DAT", "03/03/2026"}, {"DES", "LUZ"}, {"VAL", "30.00"}, {"SIT", "A"}, {"LOC", "1"}});
    f.add("COMDXO", {{"DAT", "04/03/2026"}, {"DES", "AGUA"}, {"VAL", "12.25"}, {"SIT", " "}, {"LOC", "2"}});
    const std::vector<std::string> all = texts(f.run("14032026"));
    // Neither entry names a bank or a cost centre; those columns stay as 12 and 50 blanks, and the
    // lines keep their full length. The sum is 30.00 + 12.25.
    EXPECT_EQ(after(all, "Data "), (std::vector<std::string>{
                                       "03/03/2026 " + padr("LUZ", 40) + " MATRIZ DO" + "     30.00 " + space(12) + " " + space(50),
                                       "04/03/2026 " + padr("AGUA", 40) + " FILIAL   " + "     12.25 " + space(12) + " " + space(50),
                                       space(37) + "Despesas atrasadas ==>       42.25"}));
    const std::string pdf = test::pdfText(f.inst.temp + "pend.pdf");
    EXPECT_NE(pdf.find("PEND\xc3\x8aNCIAS"), std::string::npos) << pdf;
    EXPECT_NE(pdf.find("Despesas atrasadas ==>     42.25"), std::string::npos) << pdf;  // as pdftotext spaces it
    // With no receivable pending their sum line is left out altogether. The opposite case is not
    // alike: receivables alone still print the payables' 0.00.
    EXPECT_EQ(pdf.find("Receitas atrasadas"), std::string::npos);
}

TEST(OverdueScreen, ReceivablesOnlyPrintBothSumsAndTheFilterStaysInTheTitleBox) {
    OverdueScreen f;
    f.add("COMREC", {{"DAT", "01/03/2026"}, {"DES", "MENSAL"}, {"VAL", "200.00"}, {"SIT", "A"}, {"LOC", "1"}, {"BAN", "01"}});
    // Pending and within the date, but of the other bank: if counted, it would raise the sum to
    // 201.00.
    f.add("COMREC", {{"DAT", "02/03/2026"}, {"DES", "OUTRO BANCO"}, {"VAL", "1.00"}, {"SIT", "A"}, {"LOC", "1"}, {"BAN", "02"}});
    f.add("COMDXO", {{"DAT", "03/03/2026"}, {"DES", "PAGA"}, {"VAL", "30.00"}, {"SIT", "P"}, {"LOC", "1"}, {"BAN", "01"}});
    const std::vector<print::Page> pages = f.run("14032026", true);
    const std::vector<std::string> all = texts(pages);
    // "BANCO DO NORTE SA" comes before "CAIXA" by name.
    EXPECT_EQ(after(all, "Data "),
              (std::vector<std::string>{"01/03/2026 " + padr("MENSAL", 40) + " MATRIZ DO" + "    200.00 BANCO DO NOR " + space(50),
                                        space(37) + "Receitas atrasadas ==>      200.00",
                                        space(37) + "Despesas atrasadas ==>        0.00"}));
    // The filter text: inside the title box, on its own line below the
    // subtitle, clear of the page number and of the date.
    ASSERT_EQ(pages.size(), 1u);
    const print::Page& p = pages[0];
    const print::Op* filter = nullptr;
    const print::Op* box = nullptr;
    std::vector<const print::Op*> others;
    // One pass picks out the first box, the filter text and the other texts above y 180, which are
    // those of the header. The pointers reach into `pages`, which must stay unchanged while they
    // are in use.
    for (const print::Op& op : p.ops) {
        if (op.kind == print::Op::Box && !box) box = &op;
        if (op.kind != print::Op::Text) continue;
        // The leading blank belongs to the drawn text, so it must be part of the comparison.
        if (op.text == " (BANCO DO NORTE SA)") filter = &op;
        else if (op.y1 < 180) others.push_back(&op);
    }
    ASSERT_TRUE(filter);
    ASSERT_TRUE(box);
    // A Courier character is 0.6 of its size wide: 9 points are 37.5 dots, which gives 22.5, cut
    // to 22 by the integer division.
    const int charWidth = 300 * 9 * 6 / 720;  // Courier, 9 points at 300 dots per inch
    EXPECT_GT(filter->x1, box->x1);
    // 44 characters of 22 dots take 968 dots; the filter drawn here has only 20 characters, so its
    // own width would prove less.
    EXPECT_LT(filter->x1 + charWidth * 44, box->x2);  // even with the longest filter text
    EXPECT_LT(filter->y1, box->y2);
    for (const print::Op* o : others) EXPECT_NE(o->y1, filter->y1) << o->text;
}

TEST(OverdueScreen, NothingOverdueGivesVazio) {
    OverdueScreen f;
    f.add("COMDXO", {{"DAT", "20/03/2026"}, {"DES", "DEPOIS"}, {"VAL", "30.00"}, {"SIT", "A"}, {"LOC", "1"}});
    // The word is the sole text drawn: no title, column heads or sums come with it.
    EXPECT_EQ(texts(f.run("14032026")), std::vector<std::string>{"Vazio..."});
}

// ---- Bank balances --------------------------------------------------------------------

struct Balances : Folder {
    // `n` daily balances of bank 01 from 01/01/2026 (every other day), and
    // one of bank 02.
    void rows(int n) {
        // Row i is dated 2 * i days after 01/01/2026 and worth 100 + i and 50 cents, so date and
        // value both tell which row was printed. The gaps let a test ask for a day that has no
        // row.
        for (int i = 0; i < n; ++i)
            add("DXOSAL", {{"BAN", "01"}, {"DAT", formatDate(addDays(Ymd{2026, 1, 1}, 2 * i))},
                           {"VAL", std::to_string(100 + i) + ".50"}});
        // Comes after all of bank 01 in an order by bank and date, which gives a search beyond
        // bank 01's last date a row to land on.
        add("DXOSAL", {{"BAN", "02"}, {"DAT", "01/01/2027"}, {"VAL", "9.00"}});
    }
};

TEST(BankBalances, SeekStartsAtTheNextDateAndTellsTheTwoEnds) {
    Balances f;
    f.rows(5);  // 01, 03, 05, 07 and 09/01/2026
    ASSERT_TRUE(QVABRIR({formatDescriptor("DXOSAL", "SALDOS", {"DXOSAL"})}));
    struct Case {
        const char *bank, *from;
        bool pastEnd;
        std::vector<std::string> dates;
    };
    // pastEnd tells two empty results apart. After 09/01 bank 01 has nothing more, but the search
    // lands on bank 02's row, so it is false. After 01/01/2027 no row of any bank follows, so it
    // is true. A day without a row, 04/01, starts at the next one, 05/01.
    for (const Case& c : std::vector<Case>{
             {"01", "04/01/2026", false, {"05/01/2026", "07/01/2026", "09/01/2026"}},
             {"01", "09/01/2026", false, {"09/01/2026"}},
             {"01", "10/01/2026", false, {}},  // a later bank's row: nothing of this one
             {"02", "02/01/2027", true, {}},   // past the table's last row
         }) {
        SCOPED_TRACE(std::string(c.bank) + " " + c.from);
        const BankBalances b = bankBalances(f.area("SALDOS"), c.bank, c.from);
        EXPECT_EQ(b.pastEnd, c.pastEnd);
        std::vector<std::string> dates;
        for (const BalanceRow& r : b.rows) dates.push_back(r.date);
        EXPECT_EQ(dates, c.dates);
    }
    QVFECHAR();
}

TEST(BankBalances, TwoHundredRowsFillThreeColumnsThenTheNextPage) {
    Balances f;
    f.rows(200);
    std::vector<print::Page> pages;
    f.s.ui.expectDialog("DXO520", [](DialogDriver& d) {
        EXPECT_EQ(d.text("DE"), "01/03/2026");  // the first day of the month
        d.type("DE", "01012026");
        d.press("&OK");
    });
    f.s.ui.expectDialog("QVEDIT", [](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle(), "Bancos");
        d.press("&Selecionar");  // BANCO DO NORTE SA, first by name
    });
    f.expectPages(pages);
    DXO520();
    ASSERT_EQ(pages.size(), 2u);
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        std::map<int, int> byColumn;  // leading blanks -> rows
        int rows = 0;
        bool numbered = false;
        for (const print::Op& op : pages[size_t(n)].ops) {
            if (op.kind != print::Op::Text) continue;
            if (op.text == "Saldos - BANCO DO NORTE SA") numbered = true;
            // Balance rows are recognised by length alone: 1, 25 or 49 blanks, then 11 for the
            // value, one blank and 10 for the date, which makes 23, 47 or 71. No other text on the
            // page may have one of these lengths.
            if (op.text.size() == 1 + 11 + 1 + 10 || op.text.size() == 25 + 22 || op.text.size() == 49 + 22) {
                // Values from 100.50 to 299.50 all take six characters. Right-aligned in 11 they
                // add five blanks, so the columns begin at 6, 30 and 54. Values of different
                // widths would split a column into several keys.
                ++byColumn[int(op.text.find_first_not_of(' '))];
                ++rows;
            }
        }
        EXPECT_TRUE(numbered);
        EXPECT_TRUE(has(pages[size_t(n)].texts(), str(n + 1, 3)));
        // Equal first and third columns mean that the page was filled before the next began; the
        // rest of the 200 rows must then fit the first column of page two.
        if (n == 0) {
            ASSERT_EQ(byColumn.size(), 3u);
            EXPECT_EQ(byColumn.begin()->second, byColumn.rbegin()->second);  // three full columns
        } else {
            ASSERT_EQ(byColumn.size(), 1u);  // the first column only
        }
    }
    const std::vector<std::string> first = pages[0].texts();
    EXPECT_TRUE(has(first, " " + str(Money::parse("100.50"), 11, 2) + " 01/01/2026"));
    const std::vector<std::string> second = pages[1].texts();
    // The last row, i = 199: 398 days after 01/01/2026 is 03/02/2027.
    EXPECT_TRUE(has(second, " " + str(Money::parse("299.50"), 11, 2) + " " + formatDate(addDays(Ymd{2026, 1, 1}, 398))));
}

TEST(BankBalances, ADateAfterTheTableEndSaysSo) {
    Balances f;
    f.rows(3);
    // With a bank already set no picker opens, so none is queued. This bank's one row is dated
    // 01/01/2027, and 01/01/2030 lies past the end of the table.
    f.s.rt.UM_BANCO = "02";
    f.s.ui.expectDialog("DXO520", [](DialogDriver& d) {
        d.type("DE", "01012030");
        d.press("&OK");
    });
    f.s.ui.expectInfo("Data Inicial (01/01/2030) n\xe3o encontrada");
    DXO520();
    // Leaving with a message must close the tables too; nothing may stay open behind the screen.
    EXPECT_TRUE(areas::open().empty());
}

// ---- Chart of accounts ----------------------------------------------------------------

struct Chart : Folder {
    // The data give a different listing in each order. By name the centres run ADM, VAZIO, VENDAS;
    // by user's code VENDAS, ADM, VAZIO. ADM's accounts run ALUGUEL, LUZ by name and LUZ, ALUGUEL
    // by code. An account points to its centre through CC1, which holds the centre's COD and not
    // its COC. A DXOSCT row points to the centre through CCC and to the account through COD, which
    // holds the account's COC.
    void registers() {
        // Cost centres: ADM (code 002, user's code 20), VENDAS (001, 10), VAZIO (003, 30).
        add("DXOCCC", {{"COD", "002"}, {"DES", "ADM"}, {"COC", "20"}});
        add("DXOCCC", {{"COD", "001"}, {"DES", "VENDAS"}, {"COC", "10"}});
        add("DXOCCC", {{"COD", "003"}, {"DES", "VAZIO"}, {"COC", "30"}});
        add("DXOCTA", {{"DES", "ALUGUEL"}, {"CC1", "002"}, {"COC", "2.2"}});
        add("DXOCTA", {{"DES", "LUZ"}, {"CC1", "002"}, {"COC", "2.1"}});
        add("DXOCTA", {{"DES", "COMISSAO"}, {"CC1", "001"}, {"COC", "1.1"}});
        add("DXOCTA", {{"DES", "DIVERSAS"}, {"COC", "9.9"}});
        add("DXOSCT", {{"CCC", "002"}, {"COD", "2.2"}, {"SUB", "S2"}, {"NOM", "SALA 2"}});
        // Added after S2, yet S1 must be listed first.
        add("DXOSCT", {{"CCC", "002"}, {"COD", "2.2"}, {"SUB", "S1"}, {"NOM", "SALA 1"}});
        // No account of centre 002 has the code 7.7, so this row appears in neither listing.
        add("DXOSCT", {{"CCC", "002"}, {"COD", "7.7"}, {"SUB", "X"}, {"NOM", "ORFA"}});
        // Has no centre, like DIVERSAS, whose code it carries; the two meet under SEM C.CUSTO.
        add("DXOSCT", {{"COD", "9.9"}, {"SUB", "D1"}, {"NOM", "SEM CENTRO"}});
    }
    // Must succeed before chartOfAccounts() is called, which is given no table and relies on the
    // open areas.
    bool open() {
        return QVABRIR({formatDescriptor("DXOCCC", "CCC", {"DXOCCC", "DXOCCCC", "DXOCCCX"}),
                        formatDescriptor("DXOCTA", "CONTA", {"DXOCTA", "DXOCTAN", "DXOCTAC", "DXOCTAT", "DXOCTAX"}),
                        formatDescriptor("DXOSCT", "SUB", {"DXOSCT", "DXOSCTC", "DXOSCTN", "DXOSCTX"})});
    }
};

// Makes the lines comparable as text. A separator passes only if it is exactly 75 blanks, a width
// that trimming would hide.
std::vector<std::string> shown(const std::vector<ChartLine>& lines) {
    std::vector<std::string> out;
    for (const ChartLine& l : lines) {
        if (l.kind == ChartLine::NewPage) out.push_back("<page>");
        else if (l.kind == ChartLine::Separator) out.push_back(l.text == space(75) ? "<blank>" : "<bad separator>");
        else out.push_back(trim(l.text));
    }
    return out;
}

TEST(ChartOfAccounts, ByNameAndByCode) {
    Chart f;
    f.registers();
    ASSERT_TRUE(f.open());
    // The indent shows the level: a centre follows the mark at once, an account's code comes after
    // 11 blanks, and the code of a row below it after 22.
    auto account = [](const char* coc, const char* des) { return "!" + space(11) + padr(coc, 10) + " " + des; };
    auto sub = [](const char* code, const char* nom) { return "!" + space(22) + padr(code, 10) + " " + nom; };
    // A centre's heading is printed only if an account follows. The accounts without a centre come
    // last, after a page break.
    EXPECT_EQ(shown(chartOfAccounts(false)),
              (std::vector<std::string>{"!ADM", account("2.2", "ALUGUEL"), sub("S1", "SALA 1"), sub("S2", "SALA 2"),
                                        account("2.1", "LUZ"), "<blank>", "<blank>",  // VAZIO: its separator only
                                        "!VENDAS", account("1.1", "COMISSAO"), "<blank>", "<page>", "!SEM C.CUSTO",
                                        account("9.9", "DIVERSAS"), sub("D1", "SEM CENTRO"), "<blank>"}));
    // Closed and opened again, so that the second listing does not start from the positions and
    // orders the first one left.
    QVFECHAR();
    ASSERT_TRUE(f.open());
    // In this order the heading carries the user's code as well, padded to 10. VAZIO has the
    // highest, 30, so its lone separator now falls next to ADM's, just before the page break.
    EXPECT_EQ(shown(chartOfAccounts(true)),
              (std::vector<std::string>{"!" + padr("10", 10) + " VENDAS", account("1.1", "COMISSAO"), "<blank>",
                                        "!" + padr("20", 10) + " ADM", account("2.1", "LUZ"), account("2.2", "ALUGUEL"),
                                        sub("S1", "SALA 1"), sub("S2", "SALA 2"), "<blank>", "<blank>", "<page>",
                                        "!SEM C.CUSTO", account("9.9", "DIVERSAS"), sub("D1", "SEM CENTRO"), "<blank>"}));
    QVFECHAR();
}

// The buffer's lines after its settings line (page markers as "<page>").
std::vector<std::string> bufferLines() {
    std::vector<std::string> out;
    // The buffer must be open under this alias. Records count from 1 and the first holds the
    // settings, so reading starts at 2; the area is left on the last record.
    dbf::Table& t = *areas::table(areas::byAlias("QVPRINT"));
    for (std::uint32_t n = 2; n <= t.recCount(); ++n) {
        t.goTo(n);
        out.push_back(trim(t.getText("DES")));
    }
    return out;
}

TEST(ChartOfAccounts, PageHeadersComeBeforeTheSeventyNinthLineNeverBeforeASeparator) {
    Chart f;
    ASSERT_TRUE(openTextBuffer(textBufferSettings('N')));
    // An empty chart: the settings line and one blank line, no header.
    writeChart({{ChartLine::NewPage, ""}, {ChartLine::Separator, space(75)}});
    EXPECT_EQ(bufferLines(), std::vector<std::string>{""});

    // Opening again starts an empty buffer: the blank line of the chart before must not come ahead
    // of "!A".
    ASSERT_TRUE(openTextBuffer(textBufferSettings('N')));
    // Set after the buffer is opened, to bring the next line to 78 without writing all those
    // before it.
    rt().LINW = 77;
    writeChart({{ChartLine::Text, "!A"}, {ChartLine::Separator, space(75)}, {ChartLine::Text, "!B"}});
    const std::vector<std::string> lines = bufferLines();
    // "!A" is line 78; the separator, line 79, has no header; "!B" gets one.
    ASSERT_GE(lines.size(), 4u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "!A");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "PAGINA   PLANO DE CONTAS");  // the page marker of the header
    EXPECT_EQ(lines.back(), "!B");
    // One header was written, and the page count stands at one with it.
    EXPECT_EQ(rt().MPAG, 1);
    areas::close(98);
}

TEST(ChartOfAccounts, ByCodeLeavesTheDataFolderAsItWasAndItsSpreadsheetReadsBack) {
    Chart f;
    f.registers();
    // Any file named after the user in the data folder would land on DXOCTA, and the comparison of
    // the two snapshots would show it.
    rt().MUSU = "DXOCTA  ";  // a user code equal to a table's name
    // Maps the name of each regular file to its whole content, so a file added, removed or changed
    // by one byte makes two snapshots differ.
    auto snapshot = [&f] {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(f.inst.data))
            if (e.is_regular_file()) files[e.path().filename().string()] = test::readFile(e.path().string());
        return files;
    };
    // Taken once registers() has written its tables; otherwise their own creation would count as a
    // change.
    const auto before = snapshot();
    f.s.ui.expectQuestion("Deseja por Codigo(SIM) ou Nome(NAO)?", true);
    // The print dialog and the message are both queued before the press on Imprimir that leads to
    // them.
    f.s.ui.expectDialog("RPREVIEW", [&f](DialogDriver& d) {
        f.s.ui.expectDialog("IMPRIMIR", [](DialogDriver& p) {
            // Ctrl+A selects the name already in the field, so that the typed one replaces it
            // instead of joining it.
            p.key("NOMARQ", Qt::Key_A, Qt::ControlModifier).typeHere("plano").key(Qt::Key_Return);
            p.press("&Gerar XLS");
            p.press("&Sair");
        });
        f.s.ui.expectInfo("Gerado arquivo\r" + f.inst.temp + "QVMAIL/plano.XLS");
        d.press("Imprimir");
        d.press("Sair");
    });
    DXO580X();
    EXPECT_EQ(snapshot(), before);
    std::string out;
    // The sheet is read back by an independent reader, xlrd. The cells of its first column are
    // stripped and joined with |, so a blank row gives an empty piece: "SALA 2|||!SEM C.CUSTO"
    // means two blank rows, ADM's and VAZIO's, and no row for the page break between them.
    ASSERT_EQ(test::runProgram({"/usr/bin/python3", "-c",
                                "import sys, xlrd\n"
                                "s = xlrd.open_workbook(sys.argv[1], encoding_override='cp1252').sheet_by_index(0)\n"
                                "print('|'.join(s.cell_value(r, 0).strip() for r in range(s.nrows)))\n",
                                f.inst.temp + "QVMAIL/plano.XLS"},
                               &out),
              0);
    // The sheet holds the buffer's lines as written, markup included.
    EXPECT_NE(out.find("|!10         VENDAS|!           1.1        COMISSAO||!20         ADM|!           2.1        LUZ|"
                       "!           2.2        ALUGUEL|!                      S1         SALA 1|"
                       "!                      S2         SALA 2|||!SEM C.CUSTO|!           9.9        DIVERSAS|"
                       "!                      D1         SEM CENTRO|\n"),
              std::string::npos)
        << out;
}

// ---- Dollar rates -----------------------------------------------------------------------

TEST(DollarRates, TwoRatesPerLineTheSecondFromColumn45) {
    Folder f;
    f.add("DXOIND", {{"DAT", "01/03/2026"}, {"COM", "5.10"}, {"VEN", "5.20"}});
    f.add("DXOIND", {{"DAT", "02/03/2026"}, {"COM", "5.11"}, {"VEN", "5.21"}});
    f.add("DXOIND", {{"DAT", "03/03/2026"}, {"COM", "5.12"}, {"VEN", "5.22"}});
    // Added last but the earliest by date: it stays out of a list from 01/03/2026, and it is the
    // date the screen offers at first.
    f.add("DXOIND", {{"DAT", "28/02/2026"}, {"COM", "4.99"}, {"VEN", "5.01"}});
    ASSERT_TRUE(QVABRIR({formatDescriptor("DXOIND", "DOLAR", {"DXOIND"})}));
    const std::vector<std::string> lines = dollarLines(f.area("DOLAR"), "01/03/2026");
    ASSERT_EQ(lines.size(), 2u);
    // The first half has 31 characters and is padded to 44, so the second begins at offset 44
    // counted from 0. The third rate has no partner, and its line ends without padding.
    EXPECT_EQ(lines[0], padr("01/03/2026       5.10      5.20", 44) + "02/03/2026       5.11      5.21");
    EXPECT_EQ(lines[0].find("02/03/2026"), 44u);
    EXPECT_EQ(lines[1], "03/03/2026       5.12      5.22");
    // The test's own areas are closed before the screen runs, so that the last check speaks for
    // the screen alone.
    QVFECHAR();

    f.s.ui.expectDialog("DXO580", [](DialogDriver& d) {
        EXPECT_EQ(d.text("DE"), "28/02/2026");  // the first rate's date
        // Later than the last rate, 03/03/2026, so a message comes and no preview is queued.
        d.type("DE", "01042026");
        d.press("&Ok");
    });
    f.s.ui.expectInfo("Data Inicial (01/04/2026) n\xe3o encontrada - ENTER");
    DXO580();
    EXPECT_TRUE(areas::open().empty());
}

}  // namespace
}  // namespace rv::reports
