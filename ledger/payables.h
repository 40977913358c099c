#pragma once
// The payables screen DXO010: the instalments of one location (mode " ")
// or of every location (mode "*") in a list coloured by status, with the
// searches and the actions of the entry dialog (ledger/entries.h).
//
// - Mode " " asks for the location (DXO001L: with one location no window
//   opens; with none the screen ends at once) and keeps the list to that
//   location, unless its name begins with "APROV": then the other
//   locations' rows can scroll into view, painted as not its own.
// - Each pass positions the list on today (DXO0101AA) and shows it; the
//   screen is built again while the last action left ANDAR other than "D".
// - The shared product's supplier table is opened from DIR_UXE when that
//   folder is set; otherwise the system's own DXOFOR of the data folder
//   stands in for it (and the shared product's service, order and type
//   tables are not opened).
#include <string>

namespace rv {

struct EntryScreen;

namespace dbf {
class Table;
}

void DXO010(const std::string& mode = " ");

// Positions DXO on today's entries of the screen's location (or of all in
// mode "*") and sets PP. DXO must be open with its orders.
void DXO0101AA(EntryScreen& s);

// Status of a payables row: 1 paid, 2 open, 3 overdue or of another
// location (when `mloc` is not blank). `today` is yyyymmdd.
int DXO0109(const dbf::Table& row, const std::string& mloc, const std::string& today);
// The supplier text of a row: the supplier's nickname (its name when the
// nickname is blank in its first three characters) looked up by code in
// FORNEC, else the row's own NOM, else 15 blanks.
std::string DXO010FO(const dbf::Table& row);
// The hook the receivables entry calls: does nothing.
void DXO010P();

void registerPayablesRoutines();

}  // namespace rv
