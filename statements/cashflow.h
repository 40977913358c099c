#pragma once
// The daily cash-flow statement (DXO610), as a computation from the entry
// tables, the registers and the stored bank balances to days, lines and a
// running balance; drawing is statements/cashflow_output.h.
//
// Receivables, then payables, whose payment date DTP lies in the period
// become lines, ordered by day, receipts before payments, then by
// description (and, on a tie, receivables before payables and each table in
// its DTP + DES order, then record order). Deleted entries and payables paid
// by card (CRT not blank) are never listed. A line's amount is VAL for an
// open entry and VAA for a settled one (VAA 0 on an old record means VAL).
// "Real" leaves open entries (SIT "A") out, "Previsto" settled ones (SIT
// "R" of a receivable, "P" of a payable); a difference entry with a blank
// status is both, and counts as real.
//
// The running balance starts at the opening balance: with a bank chosen,
// the value of its last DXOSAL row dated before the from date (0 when
// none); without one, the sum of that over every bank of the register.
// All sums are exact cents.
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/text/money.h"

namespace rv {

namespace dbf {
class Table;
}

namespace statements {

enum class CashflowShow { Real = 1, Forecast = 2, Both = 3 };

struct CashflowQuery {
    std::string from, to;  // "dd/mm/yyyy"
    // Codes as the dialog's pickers leave them; blank: no filter. `account`
    // is the account's description: an entry's CCC must begin with it.
    std::string bank, account, centre, sector, loc;
    bool summary = false;  // "&Resumido"
    CashflowShow show = CashflowShow::Real;
};

// The entry tables, the banks (order DXOBAN) and the balances (order
// DXOSAL). Partner names come from the registers open in the work areas as
// CLIENTES and FORNEC (order 1: str(COD,6)); a missing one leaves the names
// blank.
struct CashflowTables {
    dbf::Table& rec;
    dbf::Table& dxo;
    dbf::Table& ban;
    dbf::Table& sal;
};

struct CashflowLine {
    bool receipt = true;  // "E" (else "S")
    bool open = false;    // SIT "A": "Previsto", red under "&Ambos"
    std::string des;      // 40 characters
    std::string doc;      // 10
    std::string gue;      // the partner's trade name, 20
    std::string ban;      // the bank's code, 2
    std::string bankName; // its name in the register, as stored
    std::string ccc;      // the account text, 20
    Money amount;
    Money balance;        // the running balance after this line
};

struct CashflowDay {
    std::string date;  // "dd/mm/yyyy"
    std::vector<CashflowLine> lines;
    Money receipts, payments;
    Money balance;  // at the day's end
};

struct Cashflow {
    Money opening, closing;
    std::vector<CashflowDay> days;
    bool empty() const { return days.empty(); }
};

Cashflow computeCashflow(const CashflowTables& t, const CashflowQuery& q);

// The header's filter text: the names of the bank, account, cost centre and
// location chosen, trimmed and joined by "/", as " (" + text + ")";
// " (GERAL)" when none is chosen.
std::string cashflowFilterText(std::initializer_list<std::string> names);

// FLUXO.CSV: the heading, then (complete form) a line per entry, then
// ";;;;;;;;" and the closing balance; only the heading when the statement
// has no line. Lines end in CR LF.
std::string cashflowCsv(const Cashflow& c, bool summary);

}  // namespace statements
}  // namespace rv
