#pragma once
// The monthly result statement (DRE), full form, as a computation from the
// entry tables and the chart of accounts to rows; drawing, spreadsheet and
// e-mail are separate steps over the rows.
//
// Rows are laid out from the registers (per cost centre with a
// classification code: its revenue-side and expense-side rows, its accounts
// by description, a spacer), the year's entries of the asked month and
// location are booked by the month in which they were recorded (characters
// 5-6 of COD; codes that do not begin with the year are never counted),
// then the totals "RECEITA BRUTA", "DESPESA BRUTA", "LUCRO LIQUIDO" and the
// percentage rows are added. Amounts are exact cents; a row's total is the
// sum of its months.
//
// A receivable or payable whose account is not found is booked on its cost
// centre's row of its own side (never a receivable on the expense row).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rv {

namespace dbf {
class Table;
}

namespace statements {

enum class DreKind {
    RevenueCentre,  // SIT "R"
    ExpenseCentre,  // SIT "P"
    Account,        // SIT blank
    Added,          // SIT blank: a code met while booking that had no row
    Spacer,         // SIT "B" (and the spacers around the totals)
    Total,          // SIT blank: the three total lines
    Percent,        // SIT "F"
};

struct DreRow {
    DreKind kind = DreKind::Spacer;
    std::string cod;  // classification code (10)
    std::string nom;  // name
    // Cents; for percentage rows hundredths of a percent. Empty: untouched.
    std::array<std::optional<std::int64_t>, 12> month{};
    std::optional<std::int64_t> tot;

    char sit() const;
    // The index order of the report: COD + SIT.
    std::string key() const;
};

struct DreQuery {
    std::string year;         // "2026"; blank selects nothing
    std::string month = "  ";  // "03"; blank: the whole year
    std::string loc = " ";     // blank: every location
    int currentYear = 0, currentMonth = 0;  // today, for the percentage months
};

// The tables, each with the registry's index files attached (COMRECC,
// COMDXOC; DXOCCCC and DXOCCCX; DXOCTA and DXOCTAC).
struct DreTables {
    dbf::Table& rec;
    dbf::Table& dxo;
    dbf::Table& ccc;
    dbf::Table& cta;
};

// The rows in layout order (the spreadsheet's), percentage rows whose January
// or February share is above 100% left out.
std::vector<DreRow> computeDre(const DreTables& t, const DreQuery& q);
// The rows in the report's order (COD + SIT, layout order among equals).
std::vector<const DreRow*> reportOrder(const std::vector<DreRow>& rows);

}  // namespace statements
}  // namespace rv
