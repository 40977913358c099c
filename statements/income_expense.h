#pragma once
// The income and expense reports, as computations from the entry tables and
// the registers to groups, lines and totals; drawing, spreadsheets and the
// CSV are separate steps (statements/income_expense_output.h).
//
// Four members list the receipts and then the expenses of a period by
// payment date (DTP), each entry once:
// - E (DXO510Y): totals per cost centre (the entries listed under their
//   due date);
// - F (DXO510): per cost centre, per account, entry by entry;
// - G (DXO510Z): per account, entry by entry (with the order number);
// - H (DXO510W): per account, per sub-account, entry by entry, settled
//   entries only.
// Groups are keyed by the cost centre's code, the account's full text (and,
// in H, the account's code and the sub-account's code), so two names alike
// in their first 20 characters never merge; they are ordered as the report
// prints them: by the name cut to 20 characters, then by key.
//
// The daily summary (DXO510R) lists the entries due in a period day by day
// in months, with the running balance of the chosen bank or of every bank.
//
// All sums are exact cents; every total is the sum of its lines.
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/text/money.h"

namespace rv {

namespace dbf {
class Table;
}

namespace statements {

enum class IeMember {
    CostCentre,          // E, DXO510Y
    CostCentreAccount,   // F, DXO510
    Account,             // G, DXO510Z
    AccountSubAccount,   // H, DXO510W
};

struct IeQuery {
    IeMember member = IeMember::CostCentreAccount;
    std::string from, to;   // "dd/mm/yyyy"
    std::string bank;       // code; blank: every bank
    std::string centre;     // code (members E and F); blank: every cost centre
    std::string account;    // the account's description; blank: every account
    std::string loc;        // code; blank: every location but "L"
    int mode = 1;           // 1 complete, 2 summary
};

// The entry tables and registers: `ccc` with its order DXOCCCC, `cta` with
// DXOCTA, `sub` with DXOSCTC (members G and H), `loc` with DXOLOC.
struct IeTables {
    dbf::Table& rec;
    dbf::Table& dxo;
    dbf::Table& ccc;
    dbf::Table& cta;
    dbf::Table* sub = nullptr;
    dbf::Table& loc;
};

struct IeLine {
    std::string dat;   // the payment date (member E: the due date)
    std::string des;   // description, 40 characters
    std::string loc;   // the location's name, 15 characters
    std::string ped;   // order number, 8 characters (members G and H)
    Money val;
};

// A group of the report: a cost centre (E, F), an account (F within a
// cost centre; G and H), a sub-account (H within an account). The innermost
// groups hold the lines.
struct IeGroup {
    std::string code;  // centre COD; account COC (H); sub-account SUB (H, blank when not registered)
    std::string name;  // centre DES; the entry's account text; the sub-account's NOM (blank: "SEM SUB-CONTA")
    std::vector<IeGroup> groups;
    std::vector<IeLine> lines;
    Money total;
};

struct IeSection {
    std::vector<IeGroup> groups;
    Money total;
};

struct IeReport {
    IeSection receipts, expenses;  // "E" rows, "S" rows
    bool empty() const { return receipts.groups.empty() && expenses.groups.empty(); }
};

IeReport computeIncomeExpense(const IeTables& t, const IeQuery& q);

// The filter text of a page header: the names given (not blank), trimmed,
// joined by "/" in the order given, as " (" + text + ")"; "" when none is
// given. The members name bank, cost centre, account and location; the
// daily summary location, account, cost centre and bank.
std::string ieFilterText(std::initializer_list<std::string> names);

// A spreadsheet line of members E and F: a name (cut to 20 characters) and
// a total in the Brazilian form, both trimmed ("" on the empty row). Raises std::overflow_error when a
// total does not fit its 12 characters.
struct SheetLine {
    std::string nom, val;
};
// Member E: one line per cost centre, then "TOTAL RECEITAS" / "TOTAL
// DESPESAS". Member F: per cost centre its name, a line per account, "TOTAL"
// (and in the receipts an empty line), then "TOTAL PERIODO". Either period
// total is written only when the receipts total is above 0.
std::vector<SheetLine> ieSheetLines(const IeReport& r, IeMember member, bool receipts);

// --- the daily summary (DXO510R) ------------------------------------------

struct DailyQuery {
    std::string from, to;   // "dd/mm/yyyy"
    std::string bank;       // code; blank: every bank
    std::string centre, account, loc;  // blank: no filter (location "L" included)
    int kind = 1;           // 1 "&Tudo", 2 "&Real" (not open), 3 "&Previsto" (open)
};

// The entry tables, the banks (order DXOBAN) and the bank balances (order
// DXOSAL: BAN + date).
struct DailyTables {
    dbf::Table& rec;
    dbf::Table& dxo;
    dbf::Table& ban;
    dbf::Table& sal;
};

struct DailyLine {
    std::string dat;
    Money receipt, expense;
    Money monthRunning;  // the month's receipts minus expenses so far
    Money balance;       // with a bank: its running balance
};

struct DailyMonth {
    std::string month;  // "mm/yyyy"
    std::vector<DailyLine> lines;
    Money receipts, expenses;
    Money cumulative;   // receipts minus expenses of every month so far
};

struct BankBalance {
    std::string code, name;
    Money opening, closing;
};

struct DailySummary {
    // Nothing due in the period in either table: "Não tem Rec/Desp.p/este
    // período".
    bool nothingDue = false;
    bool withBank = false;
    Money opening, closing;  // with a bank
    std::vector<DailyMonth> months;
    Money receipts, expenses, net;
    // Without a bank: every bank of the register, by code.
    std::vector<BankBalance> banks;
};

DailySummary computeDailySummary(const DailyTables& t, const DailyQuery& q);

}  // namespace statements
}  // namespace rv
