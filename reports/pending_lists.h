#pragma once
// The overdue entries (DXO520P: receivables and payables still open whose
// due date has come, up to a chosen date) and the bank-balance list (DXO520:
// one bank's daily balances from a date, three columns per page).
#include <string>
#include <vector>

#include "platform/text/money.h"

namespace rv {
class TPrinter;
}
namespace rv::dbf {
class Table;
}

namespace rv::reports {

class RegisterNames;

// The overdue rows of one side: the entries open as `entries` read in due
// date order up to `to` ("dd/mm/yyyy"; rows with a blank due date count as
// overdue), settled rows left out, the location and bank filters (blank: no
// filter) applied. Names from LOCAIS and BANCOS.
struct OverdueSide {
    std::vector<std::string> lines;
    Money total;
};
struct OverdueQuery {
    std::string to, bank, location;
};
OverdueSide overdueRows(dbf::Table& entries, char side, const OverdueQuery& q, RegisterNames& names);
void DXO520P();

// One bank's balances from a date: soft seek of bank + date in the balances
// (order bank + date); `pastEnd` when the seek ran off the table.
struct BalanceRow {
    Money value;
    std::string date;
};
struct BankBalances {
    bool pastEnd = false;
    std::vector<BalanceRow> rows;
};
BankBalances bankBalances(dbf::Table& balances, const std::string& bank, const std::string& from);
// Draws the balances in three columns per page on `o`, each page under
// the header "Saldos - <bank>"; one page with "Vazio..." when there is none.
void drawBalances(TPrinter& o, const std::string& bankName, const std::vector<BalanceRow>& rows);
void DXO520();

}  // namespace rv::reports
