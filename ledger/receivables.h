#pragma once
// The receivables screen DXO040: the receivables of one location (mode " ")
// or of every location (mode "*"), built like the payables screen
// (ledger/entries.h) with its own table set, columns and entry dialog.
//
// - Company name beginning with "Tarvino": the empty marker QVTARV is made
//   in the data folder when missing; with QVTARV the list shows the ISS and
//   the amount received.
// - The description column (DXO040DE) shows, for a receivable made by the
//   events product, its event order's client name (always with the marker
//   QVRNOM.QVI, else when the description is blank) and keeps the row's
//   event number and description in step with the order. The text is
//   computed while the list paints; the writes are made afterwards, each
//   under a record lock that neither waits nor asks (a row another
//   workstation holds is left as it is and shown all the same).
#include <cstdint>
#include <string>

namespace rv {

struct EntryScreen;

namespace dbf {
class Table;
}

void DXO040(const std::string& mode = " ");
std::string DXO0401A(const std::string& action, EntryScreen& s);
void DXO0401AA(EntryScreen& s);

// Status of a receivables row: 1 received, 2 open, 3 of another location
// (when `mloc` is not blank). There is no overdue state.
int DXO0409(const dbf::Table& row, const std::string& mloc);

// Whether an entry code is one this system makes (yyyymmdd and digits):
// such a code never stands for an event order, whatever its first ten
// characters.
bool ordinaryEntryCode(const std::string& cod);

// The description column of a row: the text shown, and what the row's DES
// and PED must become (`write` false: nothing to write). Needs PED (the
// event orders, order KVRPEDO) open; `clientName` is the QVRNOM.QVI marker.
struct EventDescription {
    std::string text;
    bool write = false;
    std::string des, ped;
};
EventDescription DXO040DE(const dbf::Table& row, bool clientName);
// Writes what the painted rows left to write: each row locked without
// waiting (refused: left for the next paint), checked again, written and
// released. Returns the rows written.
int writeEventDescriptions();

// Repositions REC near today in the screen's location (after a save).
void repositionNearToday(EntryScreen& s);

void registerReceivablesRoutines();

}  // namespace rv
