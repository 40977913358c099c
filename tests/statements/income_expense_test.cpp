// The income and expense reports' computation over small entry tables.
#include <gtest/gtest.h>

#include "platform/text/xbase.h"
#include "statements/income_expense.h"
#include "tests/statements/income_expense_fixture.h"

namespace rv::statements {
namespace {

// Two decimals with the padding of the 14-wide field trimmed off, so expected texts can hold plain
// figures such as "30.00".
std::string money(Money m) { return alltrim(str(m, 14, 2)); }

// A section as text: per group "[code]name=total", its inner groups
// indented by two, its lines by four ("date description amount [order]").
// Checks on the way that every total is the sum of what it holds.
std::string describe(const IeSection& s) {
    std::string out;
    Money sectionSum;
    // A std::function rather than auto, because the lambda has to call itself for inner groups.
    // `depth` counts spaces, not levels: an inner group is written at depth + 2.
    std::function<void(const IeGroup&, int)> group = [&](const IeGroup& g, int depth) {
        out += std::string(std::size_t(depth), ' ') + "[" + trim(g.code) + "]" + trim(g.name) + "=" + money(g.total) + "\n";
        Money sum;
        // Inner groups are added up first and the group's own lines after them, both into `sum`,
        // so the check works for members with one level of groups as well as for those with two.
        for (const IeGroup& in : g.groups) {
            group(in, depth + 2);
            sum += in.total;
        }
        for (const IeLine& l : g.lines) {
            // A line stands two spaces deeper than its group: at two in the one-level members, at
            // four in the two-level ones. The order number and the location are written only when
            // not blank, as in "VENDA 1 1000.00 PED1 @MATRIZ" against "NORTE 30.00 @MATRIZ".
            out += std::string(std::size_t(depth + 2), ' ') + l.dat + " " + trim(l.des) + " " + money(l.val) +
                   (isBlank(l.ped) ? "" : " " + trim(l.ped)) + (isBlank(l.loc) ? "" : " @" + trim(l.loc)) + "\n";
            sum += l.val;
        }
        // EXPECT lets the walk go on after a mismatch, so the caller still gets the whole text to
        // compare; ASSERT could not be used in a function that returns a value.
        EXPECT_EQ(sum, g.total) << g.name;
    };
    for (const IeGroup& g : s.groups) {
        group(g, 0);
        sectionSum += g.total;
    }
    EXPECT_EQ(sectionSum, s.total);
    return out;
}

// Runs four members over the same entries and compares the whole text of both sections, so a lost,
// doubled or misplaced entry shows. F, E and G must agree on 1275.00 and 950.50. H takes settled
// entries only and comes to 1070.00 and 940.00: it lacks the receipts of 200.00 and 5.00 and the
// expenses of 8.00 and 2.50.
TEST(IncomeExpense, MembersGroupEverySettlementPathOnce) {
    IeFolder f;
    struct Case {
        std::string name;
        IeQuery q;
        std::string receipts, expenses;
    };
    // The queries differ in the member alone, so any difference between the expected texts comes
    // from the member and not from the period or a filter.
    IeQuery g = IeFolder::march(IeMember::Account);
    IeQuery h = IeFolder::march(IeMember::AccountSubAccount);
    IeQuery e = IeFolder::march(IeMember::CostCentre);
    // The date shown depends on the member while the amounts do not: VENDA 1 stands under 05/03 in
    // E and under 06/03 in F, G and H. Cost centres come in order of name, which puts [004] and
    // [005] before [001]. In G the sub-account name outranks the date, so CONDOMINIO of 16/03,
    // without a sub-account, precedes ALUGUEL SALA 1 of 01/03.
    for (const Case& c : std::vector<Case>{
             {"F: cost centres alike in 20 characters and accounts alike in 20 characters stay apart; location L, "
              "a payment after the period and a deleted entry are left out; continuous settlement under its former "
              "due date, transfers and difference entries listed",
              IeFolder::march(IeMember::CostCentreAccount),
              "[004]CENTRO ADMINISTRATIVO NORTE=30.00\n"
              "  []=30.00\n"
              "    11/03/2026 NORTE 30.00 @MATRIZ\n"
              "[005]CENTRO ADMINISTRATIVO SUL=40.00\n"
              "  []=40.00\n"
              "    11/03/2026 SUL 40.00 @MATRIZ\n"
              "[001]VENDAS=1205.00\n"
              "  []SERVICOS=1205.00\n"
              "    06/03/2026 VENDA 1 1000.00 @MATRIZ\n"
              "    15/03/2026 DIFERENCA VENDA 1 5.00 @MATRIZ\n"
              "    20/03/2026 VENDA 2 200.00 @MATRIZ\n",
              "[]=500.00\n"
              "  []=500.00\n"
              "    10/03/2026 TRANSFERENCIA 500.00 @MATRIZ\n"
              "[002]ADMINISTRACAO=450.50\n"
              "  []ALUGUEL=315.00\n"
              "    01/03/2026 ALUGUEL SALA 1 300.00 @MATRIZ\n"
              "    16/03/2026 CONDOMINIO 7.00 @MATRIZ\n"
              "    17/03/2026 ALUGUEL SALA 2 8.00 @MATRIZ\n"
              "  []ENERGIA=102.50\n"
              "    12/03/2026 DIFERENCA LUZ 2.50 @MATRIZ\n"
              "    12/03/2026 LUZ 100.00 @MATRIZ\n"
              "  []MATERIAL DE ESCRITORIO A=11.00\n"
              "    14/03/2026 PAPEL 11.00 @MATRIZ\n"
              "  []MATERIAL DE ESCRITORIO B=22.00\n"
              "    14/03/2026 CANETAS 22.00 @MATRIZ\n"},
             {"E: the due date listed, totals per cost centre", e,
              "[004]CENTRO ADMINISTRATIVO NORTE=30.00\n"
              "  11/03/2026 NORTE 30.00 @MATRIZ\n"
              "[005]CENTRO ADMINISTRATIVO SUL=40.00\n"
              "  11/03/2026 SUL 40.00 @MATRIZ\n"
              "[001]VENDAS=1205.00\n"
              "  05/03/2026 VENDA 1 1000.00 @MATRIZ\n"
              "  15/03/2026 DIFERENCA VENDA 1 5.00 @MATRIZ\n"
              "  20/03/2026 VENDA 2 200.00 @MATRIZ\n",
              "[]=500.00\n"
              "  10/03/2026 TRANSFERENCIA 500.00 @MATRIZ\n"
              "[002]ADMINISTRACAO=450.50\n"
              "  08/03/2026 ALUGUEL SALA 1 300.00 @MATRIZ\n"
              "  10/03/2026 LUZ 100.00 @MATRIZ\n"
              "  12/03/2026 DIFERENCA LUZ 2.50 @MATRIZ\n"
              "  14/03/2026 CANETAS 22.00 @MATRIZ\n"
              "  14/03/2026 PAPEL 11.00 @MATRIZ\n"
              "  16/03/2026 CONDOMINIO 7.00 @MATRIZ\n"
              "  17/03/2026 ALUGUEL SALA 2 8.00 @MATRIZ\n"},
             {"G: by account, within it by sub-account name, with the order numbers", g,
              "[]=70.00\n"
              "  11/03/2026 NORTE 30.00 @MATRIZ\n"
              "  11/03/2026 SUL 40.00 @MATRIZ\n"
              "[00001]SERVICOS=1205.00\n"
              "  06/03/2026 VENDA 1 1000.00 PED1 @MATRIZ\n"
              "  15/03/2026 DIFERENCA VENDA 1 5.00 @MATRIZ\n"
              "  20/03/2026 VENDA 2 200.00 @MATRIZ\n",
              "[]=500.00\n"
              "  10/03/2026 TRANSFERENCIA 500.00 @MATRIZ\n"
              "[00002]ALUGUEL=315.00\n"
              "  16/03/2026 CONDOMINIO 7.00 @MATRIZ\n"
              "  01/03/2026 ALUGUEL SALA 1 300.00 OC1 @MATRIZ\n"
              "  17/03/2026 ALUGUEL SALA 2 8.00 @MATRIZ\n"
              "[00003]ENERGIA=102.50\n"
              "  12/03/2026 DIFERENCA LUZ 2.50 @MATRIZ\n"
              "  12/03/2026 LUZ 100.00 @MATRIZ\n"
              "[00004]MATERIAL DE ESCRITORIO A=11.00\n"
              "  14/03/2026 PAPEL 11.00 @MATRIZ\n"
              "[00005]MATERIAL DE ESCRITORIO B=22.00\n"
              "  14/03/2026 CANETAS 22.00 @MATRIZ\n"},
             {"H: settled entries only, by account code and sub-account; an unknown sub-account has none", h,
              "[]=70.00\n"
              "  []=70.00\n"
              "    11/03/2026 NORTE 30.00 @MATRIZ\n"
              "    11/03/2026 SUL 40.00 @MATRIZ\n"
              "[00001]SERVICOS=1000.00\n"
              "  []=1000.00\n"
              "    06/03/2026 VENDA 1 1000.00 PED1 @MATRIZ\n",
              "[]=500.00\n"
              "  []=500.00\n"
              "    10/03/2026 TRANSFERENCIA 500.00 @MATRIZ\n"
              "[00002]ALUGUEL=307.00\n"
              "  []=7.00\n"
              "    16/03/2026 CONDOMINIO 7.00 @MATRIZ\n"
              "  [0001]SALA 1=300.00\n"
              "    01/03/2026 ALUGUEL SALA 1 300.00 OC1 @MATRIZ\n"
              "[00003]ENERGIA=100.00\n"
              "  []=100.00\n"
              "    12/03/2026 LUZ 100.00 @MATRIZ\n"
              "[00004]MATERIAL DE ESCRITORIO A=11.00\n"
              "  []=11.00\n"
              "    14/03/2026 PAPEL 11.00 @MATRIZ\n"
              "[00005]MATERIAL DE ESCRITORIO B=22.00\n"
              "  []=22.00\n"
              "    14/03/2026 CANETAS 22.00 @MATRIZ\n"},
         }) {
        SCOPED_TRACE(c.name);
        const IeReport r = f.run(c.q);
        // describe also checks the sums, so a wrong total is reported even where the text agrees.
        EXPECT_EQ(describe(r.receipts), c.receipts);
        EXPECT_EQ(describe(r.expenses), c.expenses);
    }
}

// Compares section totals only, since the grouping is covered by the test above. Each row changes
// one filter or the period, with 1275.00 and 950.50 as the unfiltered figures of March.
TEST(IncomeExpense, Filters) {
    IeFolder f;
    struct Case {
        std::string name;
        // Rows are filled by position, so a row has to spell out both dates to reach the totals
        // that follow them.
        std::string bank, centre, account, loc, from = "01/03/2026", to = "31/03/2026";
        std::string receipts, expenses;  // section totals
    };
    // With a blank location the entries of L stay out, so "1" gives the same totals as no filter
    // and L's 50.00 appears only when asked for. Bank 01 lacks 205.00 of the receipts and 102.50
    // of the expenses. Moving the end to 05/04 adds 70.00 of receipts and no expense.
    for (const Case& c : std::vector<Case>{
             {"location L, asked for by name", "", "", "", "L", "01/03/2026", "31/03/2026", "50.00", "0.00"},
             {"location 1", "", "", "", "1", "01/03/2026", "31/03/2026", "1275.00", "950.50"},
             {"bank 01", "01", "", "", "", "01/03/2026", "31/03/2026", "1070.00", "848.00"},
             {"cost centre 002", "", "002", "", "", "01/03/2026", "31/03/2026", "0.00", "450.50"},
             {"account ALUGUEL", "", "", padr("ALUGUEL", 50), "", "01/03/2026", "31/03/2026", "0.00", "315.00"},
             {"a period ending before the payments after it", "", "", "", "", "01/03/2026", "05/04/2026", "1345.00",
              "950.50"},
             {"a period before every payment", "", "", "", "", "01/01/2026", "28/02/2026", "0.00", "0.00"},
         }) {
        SCOPED_TRACE(c.name);
        IeQuery q = IeFolder::march(IeMember::CostCentreAccount);
        q.bank = c.bank;
        q.centre = c.centre;
        q.account = c.account;
        q.loc = c.loc;
        q.from = c.from;
        q.to = c.to;
        const IeReport r = f.run(q);
        EXPECT_EQ(money(r.receipts.total), c.receipts);
        EXPECT_EQ(money(r.expenses.total), c.expenses);
        // A report is empty only when both sections are zero. Location L has no expenses and cost
        // centre 002 no receipts, yet neither counts as empty; only the period before every
        // payment does.
        EXPECT_EQ(r.empty(), c.receipts == "0.00" && c.expenses == "0.00");
    }
    // The cost centre is a filter of members E and F only.
    IeQuery g = IeFolder::march(IeMember::Account);
    // Cost centre 002 has no receipts, so if the filter were applied the total would be 0.00; the
    // full 1275.00 shows that member G ignores it.
    g.centre = "002";
    EXPECT_EQ(money(f.run(g).receipts.total), "1275.00");
}

// Joins the two cells of each row with "|", so an empty row reads "|" and a heading without an
// amount ends in "|".
std::vector<std::string> sheet(const IeReport& r, IeMember m, bool receipts) {
    std::vector<std::string> out;
    for (const SheetLine& l : ieSheetLines(r, m, receipts)) out.push_back(l.nom + "|" + l.val);
    return out;
}

TEST(IncomeExpense, SpreadsheetLines) {
    IeFolder f;
    // One report serves all the exports below: the member passed to ieSheetLines picks the layout,
    // whatever member the report was run for.
    const IeReport all = f.run(IeFolder::march(IeMember::CostCentreAccount));
    // Receipts: an empty row after each cost centre's "TOTAL"; expenses none.
    EXPECT_EQ(sheet(all, IeMember::CostCentreAccount, true),
              (std::vector<std::string>{"CENTRO ADMINISTRATIV|", "|30,00", "TOTAL|30,00", "|",
                                        "CENTRO ADMINISTRATIV|", "|40,00", "TOTAL|40,00", "|", "VENDAS|",
                                        "SERVICOS|1.205,00", "TOTAL|1.205,00", "|", "TOTAL PERIODO|1.275,00"}));
    // The first "|" is not a separator but the heading of the cost centre with a blank name;
    // "|500,00" is its account, blank as well. Names are cut to 20 characters, so the two MATERIAL
    // DE ESCRITORIO accounts read alike but keep their own rows of 11,00 and 22,00.
    EXPECT_EQ(sheet(all, IeMember::CostCentreAccount, false),
              (std::vector<std::string>{"|", "|500,00", "TOTAL|500,00", "ADMINISTRACAO|", "ALUGUEL|315,00",
                                        "ENERGIA|102,50", "MATERIAL DE ESCRITOR|11,00", "MATERIAL DE ESCRITOR|22,00",
                                        "TOTAL|450,50", "TOTAL PERIODO|950,50"}));
    // Here a cost centre takes a single row with its total, and the closing row is named after the
    // section instead of "TOTAL PERIODO".
    EXPECT_EQ(sheet(all, IeMember::CostCentre, true),
              (std::vector<std::string>{"CENTRO ADMINISTRATIV|30,00", "CENTRO ADMINISTRATIV|40,00", "VENDAS|1.205,00",
                                        "TOTAL RECEITAS|1.275,00"}));
    EXPECT_EQ(sheet(all, IeMember::CostCentre, false),
              (std::vector<std::string>{"|500,00", "ADMINISTRACAO|450,50", "TOTAL DESPESAS|950,50"}));
    // Expenses without receipts: no period total in either member.
    IeQuery q = IeFolder::march(IeMember::CostCentreAccount);
    // Leaves 450.50 of expenses and no receipts at all. The receipts sheet then has no rows, not
    // even a total, and the expenses end with the last cost centre's own row.
    q.centre = "002";
    const IeReport expensesOnly = f.run(q);
    EXPECT_TRUE(sheet(expensesOnly, IeMember::CostCentreAccount, true).empty());
    EXPECT_EQ(sheet(expensesOnly, IeMember::CostCentreAccount, false).back(), "TOTAL|450,50");
    EXPECT_EQ(sheet(expensesOnly, IeMember::CostCentre, false),
              (std::vector<std::string>{"ADMINISTRACAO|450,50"}));
    // Members G and H export no lines.
    EXPECT_TRUE(sheet(all, IeMember::Account, true).empty());
    EXPECT_TRUE(sheet(all, IeMember::AccountSubAccount, false).empty());
}

TEST(IncomeExpense, FilterText) {
    // Each part is trimmed, blank parts are dropped without leaving a double slash, and the rest
    // is joined inside parentheses after a leading blank. With nothing left the parentheses go
    // too.
    EXPECT_EQ(ieFilterText({"BANCO CENTRAL  ", "   ", "ALUGUEL", "MATRIZ "}), " (BANCO CENTRAL/ALUGUEL/MATRIZ)");
    EXPECT_EQ(ieFilterText({"  ", ""}), "");
}

// The daily summary: banks 01 and 02 share a name, twelve banks in all.
struct DailyFolder : DreFolder {
    DailyFolder() {
        add("DXOBAN", {{"COD", "01"}, {"DES", "BANCO A"}});
        add("DXOBAN", {{"COD", "02"}, {"DES", "BANCO A"}});
        // Adds banks 03 to 12, the codes padded to two digits, which with the two above makes the
        // twelve that the test counts.
        for (int b = 3; b <= 12; ++b) {
            const std::string code = (b < 10 ? "0" : "") + std::to_string(b);
            add("DXOBAN", {{"COD", code}, {"DES", "BANCO " + code}});
        }
        // For a period from 01/03 bank 01 must open at 1000.00: the 900.00 is older, and the
        // 1060.00 already lies inside the period.
        add("DXOSAL", {{"BAN", "01"}, {"DAT", "10/02/2026"}, {"VAL", "900.00"}});
        add("DXOSAL", {{"BAN", "01"}, {"DAT", "28/02/2026"}, {"VAL", "1000.00"}});
        add("DXOSAL", {{"BAN", "01"}, {"DAT", "05/03/2026"}, {"VAL", "1060.00"}});
        add("DXOSAL", {{"BAN", "02"}, {"DAT", "05/03/2026"}, {"VAL", "777.00"}});  // none before the period
        // DAT and DTP get the same date, so the expected texts do not depend on which of them is
        // read. All entries share one COD, and the summary must still count each of them.
        auto entry = [&](const char* file, const char* dat, const char* val, const char* ban, const char* sit,
                         const char* loc = "1") {
            add(file, {{"COD", "2026030112000"}, {"DAT", dat}, {"DTP", dat}, {"VAL", val}, {"BAN", ban}, {"SIT", sit},
                       {"LOC", loc}, {"CC1", "001"}, {"CCC", "SERVICOS"}, {"DES", "X"}});
        };
        // COMDXO holds expenses and COMREC receipts; "P" and "R" count as settled, "A" as open.
        // This expense is added first, yet the receipt of the same day must be listed before it.
        entry("COMDXO", "05/03/2026", "40.00", "01", "P");
        entry("COMREC", "05/03/2026", "100.00", "01", "R");
        // Location L is counted here without being asked for, unlike in the income and expense
        // report.
        entry("COMREC", "06/03/2026", "1.00", "03", "R", "L");
        entry("COMREC", "20/03/2026", "50.00", "02", "A");
        entry("COMREC", "02/04/2026", "30.00", "01", "A");
        entry("COMDXO", "10/04/2026", "20.00", "12", "A");
        // Must change nothing: the opening balance comes from DXOSAL, not from adding up earlier
        // entries.
        entry("COMREC", "28/02/2026", "5000.00", "01", "R");  // before the period
    }
};

std::string describe(const DailySummary& s) {
    std::string out;
    for (const DailyMonth& m : s.months) {
        out += m.month + ":";
        for (const DailyLine& l : m.lines) {
            // The sign tells the two kinds apart: a line with a receipt prints "+", any other
            // prints its expense after "-". The figure after "=" starts again each month, while
            // `cumulative` in the brackets carries on: 111.00 + 30.00 - 20.00 = 121.00.
            out += " " + l.dat.substr(0, 5) + (l.receipt != Money() ? "+" + money(l.receipt) : "-" + money(l.expense)) +
                   "=" + money(l.monthRunning);
            if (s.withBank) out += "/" + money(l.balance);
        }
        out += " [" + money(m.receipts) + " " + money(m.expenses) + " " + money(m.cumulative) + "]\n";
    }
    out += "total " + money(s.receipts) + " " + money(s.expenses) + " " + money(s.net);
    if (s.withBank) out += " " + money(s.opening) + "->" + money(s.closing);
    // Banks with nothing at either end are left out to keep the expected texts short.
    for (const BankBalance& b : s.banks)
        if (b.opening != Money() || b.closing != Money()) out += "\n" + b.code + " " + trim(b.name) + " " + money(b.opening) + "->" + money(b.closing);
    return out;
}

TEST(DailySummary, KindsBanksAndBalances) {
    // runDailySummary is given only the query and works on the tables set up here, so the folder
    // has to live through every call.
    DailyFolder f;
    struct Case {
        std::string name, bank;
        int kind;
        std::string expected;
    };
    // Closing is opening plus receipts less expenses of the chosen kind. For bank 01 that is
    // 1000.00 + 100.00 - 40.00 + 30.00 = 1090.00 with everything, 1060.00 with settled entries and
    // 1030.00 with open ones; the opening does not depend on the kind. For a single bank each line
    // also shows the balance, which runs on across months.
    for (const Case& c : std::vector<Case>{
             {"everything, every bank: banks of one name apart, the twelfth bank moved, bank 02 opening at 0", "", 1,
              "03/2026: 05/03+100.00=100.00 05/03-40.00=60.00 06/03+1.00=61.00 20/03+50.00=111.00 [151.00 40.00 111.00]\n"
              "04/2026: 02/04+30.00=30.00 10/04-20.00=10.00 [30.00 20.00 121.00]\n"
              "total 181.00 60.00 121.00\n"
              "01 BANCO A 1000.00->1090.00\n"
              "02 BANCO A 0.00->50.00\n"
              "03 BANCO 03 0.00->1.00\n"
              "12 BANCO 12 0.00->-20.00"},
             {"settled only", "", 2,
              "03/2026: 05/03+100.00=100.00 05/03-40.00=60.00 06/03+1.00=61.00 [101.00 40.00 61.00]\n"
              "total 101.00 40.00 61.00\n"
              "01 BANCO A 1000.00->1060.00\n"
              "03 BANCO 03 0.00->1.00"},
             {"open only", "", 3,
              "03/2026: 20/03+50.00=50.00 [50.00 0.00 50.00]\n"
              "04/2026: 02/04+30.00=30.00 10/04-20.00=10.00 [30.00 20.00 60.00]\n"
              "total 80.00 20.00 60.00\n"
              "01 BANCO A 1000.00->1030.00\n"
              "02 BANCO A 0.00->50.00\n"
              "12 BANCO 12 0.00->-20.00"},
             {"bank 01: its last balance before the period", "01", 1,
              "03/2026: 05/03+100.00=100.00/1100.00 05/03-40.00=60.00/1060.00 [100.00 40.00 60.00]\n"
              "04/2026: 02/04+30.00=30.00/1090.00 [30.00 0.00 90.00]\n"
              "total 130.00 40.00 90.00 1000.00->1090.00"},
             {"bank 02: no balance before the period opens at 0", "02", 1,
              "03/2026: 20/03+50.00=50.00/50.00 [50.00 0.00 50.00]\n"
              "total 50.00 0.00 50.00 0.00->50.00"},
         }) {
        SCOPED_TRACE(c.name);
        DailyQuery q;
        q.from = "01/03/2026";
        q.to = "30/04/2026";
        q.bank = c.bank;
        q.kind = c.kind;
        const DailySummary s = runDailySummary(q);
        EXPECT_FALSE(s.nothingDue);
        EXPECT_EQ(describe(s), c.expected);
        // The text hides the banks without figures, so the full list is checked by its size.
        if (c.bank.empty()) {
            EXPECT_EQ(s.banks.size(), 12u);
        }
    }
    // Nothing due in the period, in either table.
    DailyQuery none;
    // The last entry of the folder is due on 10/04, well before this period.
    none.from = "01/06/2026";
    none.to = "30/06/2026";
    EXPECT_TRUE(runDailySummary(none).nothingDue);
    // Something due, all of it filtered out: the summary goes on, empty.
    DailyQuery filtered;
    filtered.from = "01/03/2026";
    filtered.to = "31/03/2026";
    // The entries are in locations 1 and L only. `nothingDue` stays false because it speaks of the
    // period before the filters are applied.
    filtered.loc = "9";
    const DailySummary s = runDailySummary(filtered);
    EXPECT_FALSE(s.nothingDue);
    EXPECT_TRUE(s.months.empty());
}

}  // namespace
}  // namespace rv::statements
