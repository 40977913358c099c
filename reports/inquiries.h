#pragma once
// The read-only look-ups of the menu "Pesquisa": the dollar rates (DXO490),
// the locations (DXO490L), the chart of accounts (DXO490C), the banks
// (DXO490B) and the daily balances of one bank (DXO430). The readjustment
// indices are in reports/indices.h.
#include <cstdint>
#include <optional>
#include <string>

namespace rv::dbf {
class Table;
}

namespace rv::reports {

void DXO490();   // "&1 - US$"
void DXO490L();  // "&2 - Empresas"
void DXO490C();  // "&3 - Plano de Contas"
void DXO490B();  // "&4 - Bancos"
void DXO430();   // "&5 - Saldos Bancários", right "01"

// Where a list of the rows whose key begins with `prefix` starts so that its
// last rows fill the window (the table in that order): the `fromEnd`-th row
// from the end when there are at least that many, else the first row, the
// list then limited to the prefix (`limited`). `pastEnd` is a key just past
// the last row of the prefix. Nothing when no key begins with `prefix`.
struct ListStart {
    std::uint32_t recno = 0;
    std::string key;
    bool limited = false;
};
std::optional<ListStart> listStart(dbf::Table& t, const std::string& prefix, const std::string& pastEnd, int fromEnd);

// DXO430's list of a bank's balances (DXOSAL order): its last ten rows.
std::optional<ListStart> balanceStart(dbf::Table& balances, const std::string& bank);

// Registers the inquiry screens and the readjustment-index routines by name
// (the "Pesquisa" items, and DXO500A and DXO500R for the top bar).
void registerInquiryRoutines();

}  // namespace rv::reports
