// The result statement's computation over small entry tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "framework/runtime.h"
#include "framework/tables.h"
#include "platform/dbf/ntx_order.h"
#include "platform/dbf/table.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "statements/dre.h"
#include "tests/statements/fixture.h"
#include "tests/support/installation.h"
#include "tests/support/scriptedui.h"

namespace rv::statements {
namespace {

DreQuery year2026(std::string month = "  ", std::string loc = " ") {
    DreQuery q;
    q.year = "2026";
    q.month = month;
    q.loc = loc;
    q.currentYear = 2026;
    q.currentMonth = 12;
    return q;
}

// The row of `kind` with code `cod` (or name `nom` for totals).
const DreRow* row(const std::vector<DreRow>& rows, DreKind kind, const std::string& cod, const std::string& nom = "") {
    for (const DreRow& r : rows)
        if (r.kind == kind && trim(r.cod) == cod && (nom.empty() || trim(r.nom) == nom)) return &r;
    return nullptr;
}

std::int64_t month(const DreRow* r, int m) { return r ? r->month[std::size_t(m - 1)].value_or(0) : -1; }

TEST(Dre, BookingByRecordingMonthSideLocationAndCode) {
    DreFolder f;
    // Receivables: a sale recorded in March (due in May), a sale at another
    // location, a transfer with a dated code, a deleted entry, last year's.
    f.add("COMREC", {{"COD", "2026031012000"}, {"DAT", "10/05/2026"}, {"VAL", "1000.00"}, {"CC1", "001"},
                     {"CCC", "SERVICOS"}, {"LOC", "1"}, {"SIT", "R"}});
    f.add("COMREC", {{"COD", "2026031514000"}, {"DAT", "15/03/2026"}, {"VAL", "500.00"}, {"CC1", "001"},
                     {"CCC", "SERVICOS"}, {"LOC", "2"}, {"SIT", "A"}});
    f.add("COMREC", {{"COD", "10/03/2026"}, {"VAL", "999.00"}, {"CC1", "001"}, {"CCC", "SERVICOS"}, {"LOC", "1"}});
    f.add("COMREC", {{"COD", "2026032012000"}, {"VAL", "777.00"}, {"CC1", "001"}, {"CCC", "SERVICOS"}, {"LOC", "1"}}, true);
    f.add("COMREC", {{"COD", "2025031012000"}, {"VAL", "888.00"}, {"CC1", "001"}, {"CCC", "SERVICOS"}, {"LOC", "1"}});
    // A receivable of the expense cost centre without an account found: its
    // own (revenue) side.
    f.add("COMREC", {{"COD", "2026030112000"}, {"VAL", "40.00"}, {"CC1", "002"}, {"CCC", "NAO EXISTE"}, {"LOC", "1"}});
    // Payables: rent in March, a payment-difference entry (blank SIT), energy in April.
    f.add("COMDXO", {{"COD", "2026030512000"}, {"VAL", "300.00"}, {"CC1", "002"}, {"CCC", "ALUGUEL"}, {"LOC", "1"}, {"SIT", "P"}});
    f.add("COMDXO", {{"COD", "2026030612000"}, {"VAL", "12.34"}, {"CC1", "002"}, {"CCC", "ALUGUEL"}, {"LOC", "1"}});
    f.add("COMDXO", {{"COD", "2026040112000"}, {"VAL", "100.00"}, {"CC1", "002"}, {"CCC", "ENERGIA"}, {"LOC", "1"}, {"SIT", "A"}});

    struct Case {
        std::string name;
        DreQuery q;
        std::int64_t servicesMarch, revenueMarch, expenseMarch, expenseApril, profitYear;
    };
    for (const Case& c : std::vector<Case>{
             {"whole year, every location", year2026(), 150000, 154000, 31234, 10000, 154000 - 31234 - 10000},
             {"location 1", year2026("  ", "1"), 100000, 104000, 31234, 10000, 104000 - 31234 - 10000},
             {"April only", year2026("04"), 0, 0, 0, 10000, -10000},
             {"a one-digit month matches nothing", year2026("4 "), 0, 0, 0, 0, 0},
             {"a blank year selects nothing", DreQuery{"    ", "  ", " ", 2026, 12, DreForm::Full, "  ", ""}, 0, 0, 0, 0, 0},
         }) {
        SCOPED_TRACE(c.name);
        const std::vector<DreRow> rows = f.run(c.q);
        EXPECT_EQ(month(row(rows, DreKind::Account, "00001"), 3), c.servicesMarch);
        EXPECT_EQ(month(row(rows, DreKind::RevenueCentre, "01"), 3) + month(row(rows, DreKind::RevenueCentre, "02"), 3),
                  c.revenueMarch);
        EXPECT_EQ(month(row(rows, DreKind::Total, "", "RECEITA BRUTA"), 3), c.revenueMarch);
        EXPECT_EQ(month(row(rows, DreKind::Total, "", "DESPESA BRUTA"), 3), c.expenseMarch);
        EXPECT_EQ(month(row(rows, DreKind::Total, "", "DESPESA BRUTA"), 4), c.expenseApril);
        const DreRow* profit = row(rows, DreKind::Total, "", "LUCRO LIQUIDO");
        ASSERT_NE(profit, nullptr);
        EXPECT_EQ(profit->tot.value_or(0), c.profitYear);
        // Every row's total is the sum of its months.
        for (const DreRow& r : rows) {
            if (r.kind == DreKind::Percent) continue;
            std::int64_t sum = 0;
            for (const auto& m : r.month) sum += m.value_or(0);
            EXPECT_EQ(r.tot.value_or(0), sum) << r.nom;
        }
        // The cost centre without a classification code has no row.
        for (const DreRow& r : rows) EXPECT_NE(trim(r.nom), "SEM CODIGO");
    }
    // The receivable without an account went to the expense centre's revenue side.
    const std::vector<DreRow> rows = f.run(year2026());
    EXPECT_EQ(month(row(rows, DreKind::RevenueCentre, "02"), 3), 4000);
    EXPECT_EQ(month(row(rows, DreKind::ExpenseCentre, "02"), 3), 31234);
}

// An instalment plan's code holds its recording date as "dd/mm/yyyy"
// followed by hhmm and a digit: its instalments land in the recording
// month, whatever their due dates; a transfer's dated code and a projected
// copy of an ordinary code stay out.
TEST(Dre, InstalmentPlanLandsInItsRecordingMonth) {
    DreFolder f;
    // Twelve payables recorded on 10 March 2026, due March 2026 to February 2027.
    for (int k = 0; k < 12; ++k)
        f.pay({{"COD", "10/03/202610300"}, {"DAT", addMonths("10/03/2026", k)}, {"VAL", "100.00"}, {"CC1", "002"},
               {"CCC", "ALUGUEL"}});
    // A receivables plan recorded on the last day of the month and one on the first.
    f.rec({{"COD", "31/03/202623595"}, {"DAT", "30/04/2026"}, {"VAL", "50.00"}, {"CC1", "001"}, {"CCC", "SERVICOS"}});
    f.rec({{"COD", "01/04/202600000"}, {"DAT", "01/04/2026"}, {"VAL", "7.00"}, {"CC1", "001"}, {"CCC", "SERVICOS"},
           {"LOC", "2"}});
    // Never counted: a transfer, a projected copy of an ordinary code, a
    // plan of the year before, a deleted plan instalment.
    f.pay({{"COD", "10/03/202610:30"}, {"VAL", "900.00"}, {"CC1", "002"}, {"CCC", "ALUGUEL"}});
    f.pay({{"COD", "10/04/2026203"}, {"VAL", "800.00"}, {"CC1", "002"}, {"CCC", "ALUGUEL"}});
    f.pay({{"COD", "10/03/202510300"}, {"VAL", "700.00"}, {"CC1", "002"}, {"CCC", "ALUGUEL"}});
    f.pay({{"COD", "11/03/202610300"}, {"VAL", "600.00"}, {"CC1", "002"}, {"CCC", "ALUGUEL"}}, true);
    struct Case {
        std::string name;
        DreQuery q;
        std::int64_t rentMarch, rentOther, revenueMarch, revenueApril;
    };
    DreQuery detailed = year2026();
    detailed.form = DreForm::Detailed;
    for (const Case& c : std::vector<Case>{{"full", year2026(), 120000, 0, 5000, 700},
                                           {"detailed", detailed, 120000, 0, 5000, 700},
                                           {"March only", year2026("03"), 120000, 0, 5000, 0},
                                           {"April only", year2026("04"), 0, 0, 0, 700},
                                           {"location 2", year2026("  ", "2"), 0, 0, 0, 700}}) {
        SCOPED_TRACE(c.name);
        const std::vector<DreRow> rows = f.run(c.q);
        const DreRow* rent = row(rows, DreKind::Account, "00002");
        EXPECT_EQ(month(rent, 3), c.rentMarch);
        std::int64_t other = 0;
        for (int m = 1; m <= 12; ++m) other += m == 3 ? 0 : month(rent, m);
        EXPECT_EQ(other, c.rentOther);
        EXPECT_EQ(month(row(rows, DreKind::Total, "", "DESPESA BRUTA"), 3), c.rentMarch);
        EXPECT_EQ(month(row(rows, DreKind::Total, "", "RECEITA BRUTA"), 3), c.revenueMarch);
        EXPECT_EQ(month(row(rows, DreKind::Total, "", "RECEITA BRUTA"), 4), c.revenueApril);
    }
    // The simplified form selects the same entries.
    std::vector<std::string> set;
    for (const char* t : {"COMREC", "COMDXO", "DXOBAN"}) set.push_back(schema::descriptor(*schema::findTable(t)));
    ASSERT_TRUE(QVABRIR(set));
    auto& a = rt().areas;
    std::int64_t paid = 0, received = 0;
    for (const SimpleRow& r : computeDreSimplified(*a.byAlias("REC"), *a.byAlias("DXO"), *a.byAlias("BANCOS"),
                                                   year2026("03")))
        (r.sit == 'P' ? paid : received) += r.cents;
    QVFECHAR();
    EXPECT_EQ(paid, 120000);
    EXPECT_EQ(received, 5000);
}

TEST(Dre, LayoutAndReportOrder) {
    DreFolder f;
    const std::vector<DreRow> rows = f.run(year2026());
    std::vector<std::string> layout;
    for (const DreRow& r : rows) layout.push_back(std::string(1, r.sit()) + trim(r.cod) + " " + trim(r.nom));
    // Accounts of a cost centre by description; spacers after each centre
    // and around the totals; then the percentage rows.
    const std::vector<std::string> head{"R01 VENDAS",   "P01 VENDAS",        " 00001 SERVICOS",    "B ",
                                        "R02 ADMINISTRACAO", "P02 ADMINISTRACAO", " 00002 ALUGUEL", " 00003 ENERGIA",
                                        "B ",           "B ",                "  RECEITA BRUTA",    "  DESPESA BRUTA",
                                        "  LUCRO LIQUIDO", "B "};
    ASSERT_GE(layout.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(layout.begin(), layout.begin() + long(head.size())), head);
    // The report: the totals first (blank code), a centre's expense side before its revenue side.
    std::vector<std::string> report;
    for (const DreRow* r : reportOrder(rows))
        if (r->kind != DreKind::Spacer) report.push_back(std::string(1, r->sit()) + trim(r->cod));
    EXPECT_EQ(report[0], " ");
    const auto p01 = std::find(report.begin(), report.end(), "P01");
    const auto r01 = std::find(report.begin(), report.end(), "R01");
    EXPECT_LT(p01, r01);
}

TEST(Dre, PercentageRows) {
    DreFolder f;
    // Revenue 1000 in March and 500 in February; rent 250 in March, energy
    // 600 in February (120% of February's revenue: its row is dropped).
    f.add("COMREC", {{"COD", "2026031012000"}, {"VAL", "1000.00"}, {"CC1", "001"}, {"CCC", "SERVICOS"}, {"LOC", "1"}});
    f.add("COMREC", {{"COD", "2026021012000"}, {"VAL", "500.00"}, {"CC1", "001"}, {"CCC", "SERVICOS"}, {"LOC", "1"}});
    f.add("COMDXO", {{"COD", "2026031112000"}, {"VAL", "250.00"}, {"CC1", "002"}, {"CCC", "ALUGUEL"}, {"LOC", "1"}});
    f.add("COMDXO", {{"COD", "2026021112000"}, {"VAL", "600.00"}, {"CC1", "002"}, {"CCC", "ENERGIA"}, {"LOC", "1"}});
    DreQuery q = year2026();
    q.currentMonth = 3;
    const std::vector<DreRow> rows = f.run(q);
    const DreRow* rent = row(rows, DreKind::Percent, "00002");
    ASSERT_NE(rent, nullptr);
    EXPECT_EQ(month(rent, 3), 2500);  // 25.00%
    EXPECT_FALSE(rent->month[3].has_value());  // after the current month: none
    EXPECT_EQ(row(rows, DreKind::Percent, "00003"), nullptr);
    EXPECT_EQ(month(row(rows, DreKind::Percent, "00001"), 2), 10000);
    // The totals' shared row holds 200% in a month with revenue and is
    // dropped when February has revenue.
    EXPECT_EQ(row(rows, DreKind::Percent, ""), nullptr);
    // A past year computes every month.
    DreQuery past = q;
    past.currentYear = 2027;
    const std::vector<DreRow> pastRows = f.run(past);
    const DreRow* rentPast = row(pastRows, DreKind::Percent, "00002");
    ASSERT_NE(rentPast, nullptr);
    EXPECT_TRUE(rentPast->month[11].has_value());
}

// Rows of `kind` by code, in layout order.
std::vector<const DreRow*> rowsOf(const std::vector<DreRow>& rows, DreKind kind, const std::string& cod) {
    std::vector<const DreRow*> out;
    for (const DreRow& r : rows)
        if (r.kind == kind && trim(r.cod) == cod) out.push_back(&r);
    return out;
}

// The detailed form: a sub-account numbered like an account ("00003" from
// its own counter) sits between them in the layout.
struct DetailedFolder : DreFolder {
    DetailedFolder() {
        add("DXOSCT", {{"CCC", "002"}, {"COD", "00002"}, {"SUB", "00003"}, {"NOM", "SALA 3"}});
    }
};

TEST(DreDetailed, AccountAndSubAccountSharingANumberStayApart) {
    DetailedFolder f;
    f.add("COMDXO", {{"COD", "2026030512000"}, {"VAL", "300.00"}, {"CC1", "002"}, {"CCC", "ALUGUEL"}, {"SUB", "00003"}, {"LOC", "1"}});
    f.add("COMDXO", {{"COD", "2026040112000"}, {"VAL", "100.00"}, {"CC1", "002"}, {"CCC", "ENERGIA"}, {"LOC", "1"}});
    DreQuery q = year2026();
    q.form = DreForm::Detailed;
    const std::vector<DreRow> rows = f.run(q);
    std::vector<std::string> layout;
    for (const DreRow& r : rows)
        if (r.kind != DreKind::Percent) layout.push_back(std::string(1, r.sit()) + trim(r.cod) + " " + trim(r.nom));
    const std::vector<std::string> head{" 01 VENDAS", " 00001 SERVICOS", "B ", "P02 ADMINISTRACAO", " 00002 ALUGUEL",
                                        "X00003 SALA 3", " 00003 ENERGIA", "B "};
    ASSERT_GE(layout.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(layout.begin(), layout.begin() + long(head.size())), head);
    EXPECT_EQ(month(row(rows, DreKind::Account, "00003"), 4), 10000);
    EXPECT_EQ(month(row(rows, DreKind::SubAccount, "00003"), 3), 30000);
    EXPECT_EQ(month(row(rows, DreKind::SubAccount, "00003"), 4), 0);
    EXPECT_EQ(month(row(rows, DreKind::Account, "00002"), 3), 30000);
    EXPECT_EQ(trim(row(rows, DreKind::SubAccount, "00003")->cta), "SALA 3");
    EXPECT_EQ(month(row(rows, DreKind::Total, "", "DESPESA BRUTA"), 3), 30000);
    EXPECT_EQ(month(row(rows, DreKind::Total, "", "DESPESA BRUTA"), 4), 10000);
    // No row was added for a code that already had one.
    EXPECT_EQ(rowsOf(rows, DreKind::Added, "00003").size(), 0u);
}

TEST(DreDetailed, CentreWithAReceivableIsARevenueRowHoldingEverything) {
    DetailedFolder f;
    f.add("COMDXO", {{"COD", "2026030512000"}, {"VAL", "300.00"}, {"CC1", "002"}, {"CCC", "ALUGUEL"}, {"LOC", "1"}});
    f.add("COMDXO", {{"COD", "2026030612000"}, {"VAL", "100.00"}, {"CC1", "002"}, {"CCC", "ENERGIA"}, {"LOC", "1"}});
    f.add("COMREC", {{"COD", "2026030712000"}, {"VAL", "40.00"}, {"CC1", "002"}, {"CCC", "ALUGUEL"}, {"LOC", "1"}});
    DreQuery q = year2026();
    q.form = DreForm::Detailed;
    const std::vector<DreRow> rows = f.run(q);
    const DreRow* centre = row(rows, DreKind::Centre, "02");
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(centre->sit(), 'R');
    EXPECT_EQ(month(centre, 3), 44000);
    EXPECT_EQ(month(row(rows, DreKind::Total, "", "RECEITA BRUTA"), 3), 44000);
    EXPECT_EQ(month(row(rows, DreKind::Total, "", "DESPESA BRUTA"), 3), 0);
    // A centre without entries keeps a blank side and adds to neither total.
    EXPECT_EQ(row(rows, DreKind::Centre, "01")->sit(), ' ');
}

TEST(DreDetailed, PercentagesOfAnExpenseCentreFollowTheLayout) {
    DetailedFolder f;
    // Revenue 1000 in March; rent 300 (30%) and energy 100 in March.
    f.add("COMREC", {{"COD", "2026031012000"}, {"VAL", "1000.00"}, {"CC1", "001"}, {"CCC", "SERVICOS"}, {"LOC", "1"}});
    f.add("COMDXO", {{"COD", "2026030512000"}, {"VAL", "300.00"}, {"CC1", "002"}, {"CCC", "ALUGUEL"}, {"LOC", "1"}});
    f.add("COMDXO", {{"COD", "2026030612000"}, {"VAL", "100.00"}, {"CC1", "002"}, {"CCC", "ENERGIA"}, {"LOC", "1"}});
    DreQuery q = year2026();
    q.form = DreForm::Detailed;
    q.currentMonth = 4;
    const std::vector<DreRow> rows = f.run(q);
    // The rows after the expense centre up to its first sub-account row: the
    // rent only (centre codes "01"/"02" sort after account codes, so a walk
    // by code alone would find none).
    const DreRow* rent = row(rows, DreKind::Percent, "00002");
    ASSERT_NE(rent, nullptr);
    EXPECT_EQ(month(rent, 3), 3000);
    EXPECT_FALSE(rent->month[4].has_value());
    EXPECT_EQ(row(rows, DreKind::Percent, "00003"), nullptr);
    EXPECT_EQ(row(rows, DreKind::Percent, "00001"), nullptr);  // revenue centre's account
    EXPECT_EQ(monthText(*rent, 2), "      30.00%");
    EXPECT_EQ(monthText(*rent, 0), "        0.00");
}

// Cash flow: today is 15/04/2026.
struct FlowFolder : DreFolder {
    FlowFolder() {
        auto rec = [&](const std::string& dat, const std::string& val, const std::string& sit, const std::string& loc,
                       const std::string& ban = "  ") {
            add("COMREC", {{"COD", "2026010112000"}, {"DAT", dat}, {"VAL", val}, {"CC1", "001"}, {"CCC", "SERVICOS"},
                           {"SIT", sit}, {"LOC", loc}, {"BAN", ban}});
        };
        auto pay = [&](const std::string& dat, const std::string& val, const std::string& sit, const std::string& ban) {
            add("COMDXO", {{"COD", "2026010112000"}, {"DAT", dat}, {"VAL", val}, {"CC1", "002"}, {"CCC", "ALUGUEL"},
                           {"SIT", sit}, {"LOC", "1"}, {"BAN", ban}});
        };
        rec("14/04/2026", "100.00", "A", "1");        // open, due yesterday: out
        rec("16/04/2026", "200.00", "A", "1");        // open, due tomorrow: forecast
        rec("10/03/2026", "300.00", "R", "1");        // received
        rec("01/04/2026", "50.00", " ", "1");         // payment difference, due before today: out
        rec("15/04/2026", "70.00", "A", "1");         // open, due today: out
        rec("12/05/2026", "25.00", "A", "2", "02");   // another location, forecast
        rec("10/03/2025", "999.00", "R", "1");        // last year
        pay("20/03/2026", "80.00", "P", "01");        // due in March, paid in April: March
        pay("20/12/2025", "60.00", "P", "01");        // due the year before: out
        pay("10/05/2026", "90.00", "A", "02");        // forecast
    }
};

TEST(Flow, DueMonthSettlementForecastBankAndLocation) {
    FlowFolder f;
    struct Case {
        std::string name;
        DreForm form;
        std::string year, loc, bank;
        std::int64_t revMar, revApr, revMay, expMar, expMay;
    };
    for (const Case& c : std::vector<Case>{
             {"full, every bank", DreForm::FlowFull, "2026", " ", "  ", 30000, 20000, 2500, 8000, 9000},
             {"detailed, every bank", DreForm::FlowDetailed, "2026", " ", "  ", 30000, 20000, 2500, 8000, 9000},
             {"location 1", DreForm::FlowFull, "2026", "1", "  ", 30000, 20000, 0, 8000, 9000},
             {"bank 01", DreForm::FlowFull, "2026", " ", "01", 0, 0, 0, 8000, 0},
             {"bank 02", DreForm::FlowDetailed, "2026", " ", "02", 0, 0, 2500, 0, 9000},
             {"last year", DreForm::FlowFull, "2025", " ", "  ", 99900, 0, 0, 0, 0},
         }) {
        SCOPED_TRACE(c.name);
        DreQuery q = year2026();
        q.form = c.form;
        q.year = c.year;
        q.loc = c.loc;
        q.bank = c.bank;
        q.today = "20260415";
        q.currentMonth = 4;
        const std::vector<DreRow> rows = f.run(q);
        const DreRow* rb = row(rows, DreKind::Total, "", "RECEITA BRUTA");
        const DreRow* db = row(rows, DreKind::Total, "", "DESPESA BRUTA");
        EXPECT_EQ(month(rb, 3), c.revMar);
        EXPECT_EQ(month(rb, 4), c.revApr);
        EXPECT_EQ(month(rb, 5), c.revMay);
        EXPECT_EQ(month(db, 3), c.expMar);
        EXPECT_EQ(month(db, 5), c.expMay);
        EXPECT_EQ(month(row(rows, DreKind::Account, "00001"), 4), c.revApr);
        EXPECT_EQ(month(row(rows, DreKind::ExpenseCentre, "02"), 3), c.expMar);
    }
}

TEST(Flow, PercentageRowsOfTheTwoForms) {
    FlowFolder f;
    DreQuery q = year2026();
    q.today = "20260415";
    q.currentMonth = 4;
    // Full: without revenue in January and February the shared row of the
    // total lines stays, with 200% in each month with revenue.
    q.form = DreForm::FlowFull;
    std::vector<DreRow> rows = f.run(q);
    const DreRow* shared = row(rows, DreKind::Percent, "");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(month(shared, 1), 0);
    EXPECT_EQ(month(shared, 3), 20000);
    EXPECT_EQ(monthText(*shared, 2), "     200.00%");
    EXPECT_FALSE(shared->month[4].has_value());  // after the current month
    // Detailed: every blank-side row gets a share; nothing is dropped; the
    // sub-account rows have their own side.
    q.form = DreForm::FlowDetailed;
    rows = f.run(q);
    EXPECT_EQ(month(row(rows, DreKind::Percent, "00002"), 3), 2667);  // 80 of 300
    EXPECT_NE(row(rows, DreKind::Percent, ""), nullptr);
}

// Unclassified entries beside classified ones: revenue only from March on,
// so the full forms keep the shared percentage row of the total lines.
struct UnclassifiedFolder : DreFolder {
    UnclassifiedFolder() {
        // An account without a classification code.
        add("DXOCTA", {{"DES", "TARIFAS BANCARIAS"}, {"CC1", "002"}});
        auto rec = [&](const std::string& cod, const std::string& dat, const std::string& val, const std::string& cc1,
                       const std::string& cta, const std::string& sit) {
            add("COMREC", {{"COD", cod}, {"DAT", dat}, {"VAL", val}, {"CC1", cc1}, {"CCC", cta}, {"SIT", sit}, {"LOC", "1"}});
        };
        auto pay = [&](const std::string& cod, const std::string& dat, const std::string& val, const std::string& cc1,
                       const std::string& cta) {
            add("COMDXO", {{"COD", cod}, {"DAT", dat}, {"VAL", val}, {"CC1", cc1}, {"CCC", cta}, {"SIT", "P"}, {"LOC", "1"}});
        };
        rec("2026031012000", "10/03/2026", "1000.00", "001", "SERVICOS", "R");
        rec("2026041012000", "20/04/2026", "400.00", "001", "SERVICOS", "A");  // forecast in the cash flow
        pay("2026030512000", "05/03/2026", "250.00", "002", "ALUGUEL");
        // Unclassified: the bank fee (its centre still counts it), a sale of
        // an unknown cost centre, a payable of the centre without a code,
        // and a transfer (counted by the cash flow only).
        pay("2026030712000", "07/03/2026", "30.00", "002", "TARIFAS BANCARIAS");
        rec("2026030812000", "08/03/2026", "70.00", "009", "", "R");
        pay("2026030912000", "09/03/2026", "20.00", "003", "");
        pay("10/03/202612:00", "10/03/2026", "500.00", "", "");
    }
    static DreQuery query(DreForm form) {
        DreQuery q = year2026();
        q.form = form;
        q.today = "20260415";
        q.currentMonth = 4;
        return q;
    }
};

TEST(DreUnclassified, SharedRowHolds200AndTheUnclassifiedRowStandsApart) {
    UnclassifiedFolder f;
    struct Case {
        DreForm form;
        std::int64_t unclassifiedMarch;  // cents
        bool sharedRow;                  // the full forms keep it (no revenue in January or February)
        std::int64_t expenseMarch;
    };
    for (const Case& c : std::vector<Case>{
             {DreForm::Full, 3000 + 7000 + 2000, true, 28000},
             {DreForm::Detailed, 3000 + 7000 + 2000, false, 28000},
             {DreForm::FlowFull, 3000 + 7000 + 2000 + 50000, true, 28000},
             {DreForm::FlowDetailed, 3000 + 7000 + 2000 + 50000, true, 28000},
         }) {
        SCOPED_TRACE(int(c.form));
        const std::vector<DreRow> rows = f.run(UnclassifiedFolder::query(c.form));
        // One row of its own, under its name, holding every unclassified entry.
        std::vector<const DreRow*> unclassified;
        for (const DreRow& r : rows)
            if (r.kind == DreKind::Unclassified) unclassified.push_back(&r);
        ASSERT_EQ(unclassified.size(), 1u);
        EXPECT_EQ(unclassified[0]->nom, "SEM CLASSIFICACAO");
        EXPECT_EQ(month(unclassified[0], 3), c.unclassifiedMarch);
        EXPECT_EQ(unclassified[0]->tot.value_or(0), c.unclassifiedMarch);
        // Laid out after every booked row, before the total lines; printed last.
        const auto totals = std::find_if(rows.begin(), rows.end(), [](const DreRow& r) { return r.kind == DreKind::Total; });
        EXPECT_EQ(totals - 2, std::find_if(rows.begin(), rows.end(), [](const DreRow& r) { return r.kind == DreKind::Unclassified; }));
        EXPECT_EQ(reportOrder(rows, c.form).back(), unclassified[0]);
        // No row is named after an unclassified entry and no added row has a blank code.
        for (const DreRow& r : rows) {
            EXPECT_NE(trim(r.nom), "TARIFAS BANCARIAS");
            if (r.kind == DreKind::Added) EXPECT_FALSE(isBlank(r.cod));
        }
        // Outside the totals: revenue is the classified sale only; the fee
        // counts in its cost centre's expense.
        EXPECT_EQ(month(row(rows, DreKind::Total, "", "RECEITA BRUTA"), 3), 100000);
        EXPECT_EQ(month(row(rows, DreKind::Total, "", "DESPESA BRUTA"), 3), c.expenseMarch);
        // The shared percentage row: 200% in each month with revenue, 0 before.
        const DreRow* shared = row(rows, DreKind::Percent, "");
        if (!c.sharedRow) {
            EXPECT_EQ(shared, nullptr);
            continue;
        }
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(trim(shared->nom), "RECEITA BRUTA");
        EXPECT_EQ(month(shared, 1), 0);
        EXPECT_EQ(month(shared, 2), 0);
        EXPECT_EQ(month(shared, 3), 20000);
        EXPECT_EQ(month(shared, 4), 20000);
        EXPECT_EQ(monthText(*shared, 0), "        0.00");
        EXPECT_EQ(monthText(*shared, 3), "     200.00%");
        // Percentage rows are those of classified rows only.
        for (const DreRow& r : rows)
            if (r.kind == DreKind::Percent) EXPECT_NE(trim(r.nom), "SEM CLASSIFICACAO");
    }
    // Without unclassified entries there is no such row.
    DreFolder plain;
    for (const DreRow& r : plain.run(UnclassifiedFolder::query(DreForm::FlowFull)))
        EXPECT_NE(r.kind, DreKind::Unclassified);
}

TEST(DreTexts, AmountsFitTheirColumnOrRaise) {
    struct Case {
        std::int64_t cents;
        std::string text;  // "" raises
    };
    for (const Case& c : std::vector<Case>{{123456, "     1234.56"},
                                           {0, "        0.00"},
                                           {-5, "       -0.05"},
                                           {99999999999, "999999999.99"},
                                           {100000000000, ""},
                                           {-9999999999, "-99999999.99"},
                                           {-10000000000, ""}}) {
        SCOPED_TRACE(c.cents);
        if (c.text.empty()) EXPECT_THROW(amountText(c.cents), std::overflow_error);
        else EXPECT_EQ(amountText(c.cents), c.text);
    }
}

TEST(DreSimplified, BankAndCashDocumentGroups) {
    DreFolder f;
    f.add("DXOBAN", {{"COD", "01"}, {"DES", "BANCO DO BRASIL SA"}});
    f.add("COMDXO", {{"COD", "2026030512000"}, {"VAL", "50.00"}, {"BAN", "01"}, {"DOC", "MOV.CAIXA"}, {"LOC", "1"}});
    f.add("COMDXO", {{"COD", "2026030612000"}, {"VAL", "10.00"}, {"BAN", "01"}, {"DOC", "NF 1"}, {"LOC", "1"}});
    f.add("COMDXO", {{"COD", "2026040612000"}, {"VAL", "999.00"}, {"BAN", "01"}, {"LOC", "1"}});  // April
    f.add("COMREC", {{"COD", "2026030712000"}, {"VAL", "20.00"}, {"DOC", "VENDA 7"}, {"DES", "VDA DINHEIRO LOJA"}, {"LOC", "1"}});
    f.add("COMREC", {{"COD", "2026030812000"}, {"VAL", "5.00"}, {"BAN", "01"}, {"DOC", "SANGRIA"}, {"LOC", "1"}});
    f.add("COMREC", {{"COD", "2026030912000"}, {"VAL", "7.00"}, {"BAN", "77"}, {"LOC", "2"}});
    std::vector<std::string> set;
    for (const char* t : {"COMREC", "COMDXO", "DXOBAN"}) set.push_back(schema::descriptor(*schema::findTable(t)));
    ASSERT_TRUE(QVABRIR(set));
    auto& a = rt().areas;
    DreQuery q = year2026("03");
    std::vector<std::string> got;
    for (const SimpleRow& r : computeDreSimplified(*a.byAlias("REC"), *a.byAlias("DXO"), *a.byAlias("BANCOS"), q))
        got.push_back(std::string(1, r.sit) + r.nom + "=" + std::to_string(r.cents));
    EXPECT_EQ(got, (std::vector<std::string>{"PBANCO DO BRA=6000", "PCAIXA LOJA  =5000", "RBANCO DO BRA=500",
                                             "RDINHEIRO LJ =2000", "RSANGRIA     =500", "RSEM BANCO   =2700"}));
    q.loc = "2";
    got.clear();
    for (const SimpleRow& r : computeDreSimplified(*a.byAlias("REC"), *a.byAlias("DXO"), *a.byAlias("BANCOS"), q))
        got.push_back(std::string(1, r.sit) + r.nom + "=" + std::to_string(r.cents));
    EXPECT_EQ(got, (std::vector<std::string>{"RSEM BANCO   =700"}));
    QVFECHAR();
}

}  // namespace
}  // namespace rv::statements
