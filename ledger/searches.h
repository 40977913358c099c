#pragma once
// The searches of the payables and receivables screens.
//
// Search buttons (DXO040DC, DXO040PG, DXO040DA, DXO010OC, DXO040DO,
// DXO040EV): each asks for one value in the "Filtro" dialog and moves the
// entries' table (DXO for payables, REC for receivables) to the nearest
// entry by changing its order; they filter nothing. The screen then lets
// its list follow the table (QvBrowse::followTable). A screen of one
// location seeks within its location; the all-locations form (a blank
// location) orders by description or payment date through a temporary
// order kept in memory, never a file.
//
// Searches by value (DXO010VA, DXO040VA): one location's entries, deleted
// ones too, copied into the user's work table in the private temporary
// folder, ordered in memory by the value; the list starts at the first
// value from the one asked for. A double click settles the entry through
// the entry dialog (a deleted one is refused); "&Reativar" brings a deleted
// entry back (the manager only). The engine's show-deleted switch is put
// back on every way out.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/text/money.h"

namespace rv {

namespace dbf {
class Table;
}

// Which screen a search button serves.
struct SearchTarget {
    bool payables = true;  // DXO; else REC
    std::string mloc;      // the screen's location; blank: all locations
};

// The seek of a search button once its value is known (no dialog): the
// table's order changed and the record reached current (EOF when an exact
// seek finds nothing). `value` is the text typed (a date "dd/mm/yyyy" for
// the date searches, the number for the event).
void searchEntries(const SearchTarget& t, const std::string& routine, const std::string& value);

// The buttons: the "Filtro" dialog, then the seek; false when left.
bool DXO040DC(const SearchTarget& t);
bool DXO040PG(const SearchTarget& t);
bool DXO040DA(const SearchTarget& t);
bool DXO010OC(const SearchTarget& t);
bool DXO040DO(const SearchTarget& t);
bool DXO040EV(const SearchTarget& t);

// --- search by value ---------------------------------------------------------------------

// The user's work-table name: the letter, then the first seven characters
// of the trimmed user code padded with "F" (ANA: FANAFFFF).
std::string valueWorkName(char letter, const std::string& user);

// Copies the entries of location `loc` of `entries` (deleted ones too) into
// a new work table `path` (exclusive; created anew), and attaches an order
// in memory on STR(VAL,10,2) (receivables + the due date as yyyymmdd).
// Returns the open work table on that order, at the top.
std::unique_ptr<dbf::Table> buildValueCopy(dbf::Table& entries, const std::string& loc, bool payables,
                                           const std::string& path);
// Nearest-key seek of `value` in the copy (0: the top).
void seekValue(dbf::Table& copy, Money value);

// Status picture of a row (DXO010V9 / DXO040V9): 1 open; 5 of another
// location than `mloc`; settled 2, "B" 4, "C" 3, "*" 6.
int DXO010V9(const dbf::Table& row, const std::string& mloc, bool payables);

// Brings the deleted entry of the copy's current row back (DXORET /
// DXORER): the manager only; the row's DEL cleared. The message that
// refused it, "" when done (or when the row was not deleted: nothing).
std::string reactivateRow(dbf::Table& copy, bool payables);

void DXO010VA();
void DXO040VA();

void registerSearchRoutines();

}  // namespace rv
