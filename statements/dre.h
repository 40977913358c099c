#pragma once
// The monthly result statement (DRE) and the monthly cash-flow statements,
// as computations from the entry tables and the chart of accounts to rows;
// drawing, spreadsheet and e-mail are separate steps over the rows
// (statements/dre_output.h).
//
// Four forms share the machinery:
// - Full result statement: per cost centre with a classification code its
//   revenue-side and expense-side rows, its accounts by description, a
//   spacer. Entries are booked by the month in which they were recorded:
//   characters 5-6 of a COD that begins with the year; an instalment plan's
//   code ("dd/mm/yyyy" + hhmm + a digit, also a projected copy of one)
//   holds the recording date as a date, read from it. Other codes (a
//   transfer's "dd/mm/yyyyhh:mm", a projected copy of an ordinary code) are
//   never counted.
// - Detailed result statement: one row per cost centre (taking the side "R"
//   once it holds a receivable, else "P"), its accounts by classification
//   code each followed by its sub-accounts.
// - Full cash flow: the full form's rows, entries booked by due month; what
//   fell due up to today counts only when settled, what falls due later
//   counts as forecast.
// - Detailed cash flow: the two side rows per cost centre, accounts by
//   classification code each followed by its sub-accounts.
// Then the totals "RECEITA BRUTA", "DESPESA BRUTA", "LUCRO LIQUIDO" and the
// percentage rows (each month's share of that month's gross revenue).
//
// Amounts are exact cents; a row's total is the sum of its months. Rows are
// found by code and kind together, so an account and a sub-account that
// share a number never mix, and an entry whose account is not found is
// booked on its cost centre's row of its own side.
//
// Entries with no classified row to go to (an account whose classification
// code is blank; no account and a cost centre unknown or without a code; in
// the cash flow also the transfers) are gathered in one row of their own,
// "SEM CLASSIFICACAO", laid out after the cost centres and printed last. It
// takes no share and adds to no total line, so the shared percentage row of
// the three total lines holds 200% in each month with revenue.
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

enum class DreForm {
    Full,          // DXO510DRE
    Detailed,      // DXO511DRE
    FlowFull,      // DXO510FLU
    FlowDetailed,  // DXO511FLU
};

enum class DreKind {
    RevenueCentre,  // SIT "R"
    ExpenseCentre,  // SIT "P"
    Centre,         // detailed result statement: SIT blank, "R" or "P" as booked
    Account,        // SIT blank
    SubAccount,     // SIT "X"
    Added,          // SIT blank: a code met while booking that had no row
    Spacer,         // SIT "B" (and the spacers around the totals)
    Total,          // SIT blank: the three total lines
    Percent,        // SIT "F"
    Unclassified,   // "SEM CLASSIFICACAO": entries without a classified row
};

// The name of the row of entries without a classified row.
inline constexpr const char* kUnclassifiedName = "SEM CLASSIFICACAO";

struct DreRow {
    DreKind kind = DreKind::Spacer;
    std::string cod;  // classification code (10)
    std::string nom;  // name
    std::string cta;  // sub-account rows: the sub-account's name
    char centreSit = ' ';  // Centre rows: the side taken while booking
    char xxx = ' ';        // print style: "C" cost centre, "T" account, "X"/"S" sub-account
    // Cents; for percentage rows hundredths of a percent. Empty: untouched.
    std::array<std::optional<std::int64_t>, 12> month{};
    std::optional<std::int64_t> tot;

    char sit() const;
    // The sum of the twelve months.
    std::int64_t monthSum() const;
};

struct DreQuery {
    std::string year;          // "2026"; blank selects nothing
    std::string month = "  ";  // "03"; blank: the whole year (result statements)
    std::string loc = " ";     // blank: every location
    int currentYear = 0, currentMonth = 0;  // today, for the percentage months
    DreForm form = DreForm::Full;
    std::string bank = "  ";   // cash flow: blank, every bank
    std::string today;         // cash flow: "yyyymmdd"
};

// The tables, each with the registry's index files attached (COMREC,
// COMRECC, COMDXO, COMDXOC; DXOCCCC and DXOCCCX; DXOCTA, DXOCTAC and
// DXOCTAX; DXOSCTC for the detailed forms).
struct DreTables {
    dbf::Table& rec;
    dbf::Table& dxo;
    dbf::Table& ccc;
    dbf::Table& cta;
    dbf::Table* sub = nullptr;
};

// The rows in layout order (the spreadsheet's), percentage rows whose January
// or February share is above 100% left out in the full forms.
std::vector<DreRow> computeDre(const DreTables& t, const DreQuery& q);
// The rows in the report's order: code and side (code alone in the detailed
// result statement), layout order among equals; the unclassified row last.
std::vector<const DreRow*> reportOrder(const std::vector<DreRow>& rows, DreForm form = DreForm::Full);

// --- texts of the rows -------------------------------------------------------

// An amount as the statements write it: 12 characters, 2 decimals, a point
// ("     1234.56"). A figure that does not fit raises std::overflow_error
// (never a silent zero or asterisks).
std::string amountText(std::int64_t cents);
// The text of a month (0-11) of a row: blank when untouched; a percentage
// above 0 as 11 characters and "%".
std::string monthText(const DreRow& r, int m);
std::string totText(const DreRow& r);

// --- the simplified result statement ----------------------------------------

struct SimpleRow {
    char sit = 'P';    // "R" receipts, "P" payments
    std::string nom;   // group name, 12 characters
    std::int64_t cents = 0;
};

// One month's totals by bank (the first 12 characters of its name, or
// "SEM BANCO   ") and the cash-document groups, in order SIT + NOM. `ban` is
// the bank register with its order DXOBAN.
std::vector<SimpleRow> computeDreSimplified(dbf::Table& rec, dbf::Table& dxo, dbf::Table& ban, const DreQuery& q);

}  // namespace statements
}  // namespace rv
