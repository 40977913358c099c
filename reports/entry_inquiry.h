#pragma once
// The entry inquiry: the payables or receivables from a date, kept to the
// account, bank and location chosen, in a read-only list with a detail
// window that steps through the entries (DXO495 for either side, DXO496 its
// older receivables-only twin). The client and supplier cards
// (reports/partner_cards.h) open the same detail over a partner's entries.
//
// - The dialog asks the date and the filters; each confirmation sets the
//   entries' record filter anew from the choices (none: no filter), whole
//   fields compared as the listings by date do.
// - Without a location the list runs in due-date order from the date; with
//   one, in location and due-date order from the nearest key of the
//   location: the date, else its month, else its year, else the location's
//   first entry (the last location of the table only; a location followed
//   by another has nothing from the date on).
// - Row pictures and colours come from each row's own record.
#include <QIcon>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/columns.h"
#include "ledger/core/posting.h"

namespace rv {
class QvBrowse;
namespace dbf {
class Table;
}
}  // namespace rv

namespace rv::reports {

using ledger::EntrySide;

// How the detail reads and moves: the side, the aliases of the entries and
// of the partner register, the location kept (blank: none) or the partner
// code kept by a card, the list it follows, and the layout (the older
// receivables detail has no cost centre and no payment frame).
struct EntryDetail {
    EntrySide side = EntrySide::Payable;
    std::string entries = "DXO";
    std::string partners = "FORNEC";
    std::string location;            // one character, or blank
    std::optional<std::int64_t> partner;  // a card's partner
    QvBrowse* browse = nullptr;
    bool older = false;
};

// The side word: "Receber" for a word beginning with "R", else "Pagar".
std::string sideWord(const std::string& word);

// Where the inquiry starts: the table's position after the search for the
// date (dd/mm/yyyy) in location `location` (blank: every location, order 1,
// the first row from the date that the record filter keeps; else order 3,
// the location's nearest key sought in the whole table). `Found`: the table
// stands on the row to start from.
enum class InquiryStart { Found, NothingFromDate, NothingInLocation };
InquiryStart positionInquiry(dbf::Table& entries, const std::string& location, const std::string& date);

// The record filter of the choices (codes blank: no filter): account (CCC),
// bank (BAN) and location (LOC), each compared whole.
void setInquiryFilter(dbf::Table& entries, EntrySide side, const std::string& account, const std::string& bank,
                      const std::string& location);

// Row routines: the partner's trade name (its company name when the trade
// name is blank; 15 blanks when the code has no partner); the status of a
// row for the list without a location (1 open, 2 settled) by side.
std::string DXO495FO(const dbf::Table& row, const std::string& partners = "FORNEC");
int DXO4958(const dbf::Table& row, EntrySide side = EntrySide::Payable);
int DXO4968(const dbf::Table& row);

// The text of `field` of the record of the register open as `alias` whose
// key in its order `order` equals `key` ("" when there is none, or the
// register is not open); the register's order and record are left as they
// were.
std::string registerText(const std::string& alias, int order, const std::string& key, const std::string& field);

// The detail window of the current entry; returns ANDAR ("S" after
// "&Sair" or "&Ok").
std::string DXO495A(EntryDetail& d);
// One row forward ('P') or back (any other letter), kept on the location
// or the card's partner, the list following; the table stands on the row.
void DXO495AAA(EntryDetail& d, char direction);

// The read-only list of entries that the inquiry and the cards show: the
// table stands on the row to start from (kept to keys beginning with
// `scope` when given); a double click, Enter or "&Consultar" opens the
// detail, "&Encerrar" closes.
struct EntryListLook {
    std::string name, title;
    std::vector<QvColumn> columns;
    std::map<std::string, QIcon> pictures;  // of column 0
    RowColourFn colour;                     // none: the plain list
    std::string scope;
};
// Both windows run inside the screen that opened the entries (its scope
// holds the fonts).
void showEntryList(const EntryListLook& look, EntryDetail& d);

// The screens: side word "Pagar" or "Receber"; the older receivables one.
void DXO495(const std::string& side);
void DXO496();

void registerEntryInquiryRoutines();

}  // namespace rv::reports
