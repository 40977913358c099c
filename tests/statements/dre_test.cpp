// The result statement's computation over small entry tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "framework/runtime.h"
#include "framework/tables.h"
#include "platform/dbf/ntx_order.h"
#include "platform/dbf/table.h"
#include "platform/text/xbase.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "statements/dre.h"
#include "tests/support/installation.h"
#include "tests/support/scriptedui.h"

namespace rv::statements {
namespace {

using Fields = std::map<std::string, std::string>;

struct DreFolder {
    test::ScriptedRuntime s;
    test::Installation inst{"dre"};

    DreFolder() {
        // Cost centres "01" revenue and "02" expense with their accounts.
        add("DXOCCC", {{"COD", "001"}, {"DES", "VENDAS"}, {"COC", "01"}});
        add("DXOCCC", {{"COD", "002"}, {"DES", "ADMINISTRACAO"}, {"COC", "02"}});
        add("DXOCCC", {{"COD", "003"}, {"DES", "SEM CODIGO"}});
        add("DXOCTA", {{"DES", "SERVICOS"}, {"CC1", "001"}, {"COC", "00001"}});
        add("DXOCTA", {{"DES", "ALUGUEL"}, {"CC1", "002"}, {"COC", "00002"}});
        add("DXOCTA", {{"DES", "ENERGIA"}, {"CC1", "002"}, {"COC", "00003"}});
    }
    void add(const std::string& file, const Fields& fields, bool deleted = false) {
        const schema::TableDef* def = schema::findTable(file);
        auto t = dbf::Table::open(schema::fileIn(inst.data, file, ".DBF"), dbf::OpenMode::Exclusive);
        for (const auto& ix : def->indexes)
            t->addOrder(dbf::NtxOrder::open(schema::fileIn(inst.data, ix.tag, ".NTX"), *t));
        ASSERT_TRUE(t->appendBlank());
        for (const auto& [name, value] : fields) {
            if (t->field(t->fieldIndex(name)).type == 'N') t->setNumber(name, value);
            else t->setText(name, value);
        }
        if (deleted) t->deleteRecord();
        t->close();
    }
    std::vector<DreRow> run(const DreQuery& q) {
        std::vector<std::string> set;
        for (const char* f : {"COMREC", "COMDXO", "DXOCCC", "DXOCTA"}) set.push_back(schema::descriptor(*schema::findTable(f)));
        EXPECT_TRUE(QVABRIR(set));
        auto& a = rt().areas;
        std::vector<DreRow> rows = computeDre({*a.byAlias("REC"), *a.byAlias("DXO"), *a.byAlias("CCC"), *a.byAlias("CONTA")}, q);
        QVFECHAR();
        return rows;
    }
};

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
             {"a blank year selects nothing", DreQuery{"    ", "  ", " ", 2026, 12}, 0, 0, 0, 0, 0},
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

}  // namespace
}  // namespace rv::statements
