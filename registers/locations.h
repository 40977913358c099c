#pragma once
// The smaller registers reached through top-bar actions: the locations
// (DXOLOC, alias LOCAIS), the US dollar rates (DXOIND, alias INDICE), the
// mapping of the real-estate product's item descriptions to accounts
// (DXOINT, alias INTER) and the default bank and location of that mapping.
//
// - DXO150 lists the locations ("Locais") with "&Novo", "&Alterar",
//   "&Excluir" and "&Sair"; each button closes the list and runs DXO1501
//   with its letter ("I", "A", "E", "D"); the list is built again unless the
//   user left or a location was deleted. A new location's code is the first
//   free digit "1" to "9", then the first free letter of kLocationLetters,
//   drawn while the parameter record is locked; when every code is in use
//   nothing is appended and the user is told.
// - DXO140 lists the rates ("US$ (Cotação)") the same way through KEV0611.
//   A rate's date must be a calendar date; a new rate on a date that has
//   one replaces that day's rates.
// - DXO050 first completes the cost centre of the rows whose account exists,
//   then lists the patterns; DXO050B keeps the default location and bank in
//   CC2 of the row with a blank pattern.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "framework/locks.h"
#include "platform/text/money.h"

namespace rv {

namespace dbf {
class Table;
}

// Letters given to locations once the digits are used up, in that order.
inline constexpr const char* kLocationLetters = "ABCDEFGHIJKLMNOPQRSTUVXZ";

// The code a new location gets: the first of "1".."9" and then of
// kLocationLetters that no record of `locais` holds; nullopt when all are
// held. Moves the record pointer.
std::optional<std::string> nextLocationCode(dbf::Table& locais);

// --- screens ------------------------------------------------------------------------

// Locations in the folder `folder` (host path or folder text; blank: the
// data folder). No right.
void DXO150(const std::string& folder = "");
void DXO140();   // dollar rates, right "28"
void DXO050();   // description mapping, right "42"
void DXO050B();  // default bank, right "42"

// --- button routines ------------------------------------------------------------------

// What the location dialog edits.
struct LocationEdit {
    std::string loc = " ", des, cep, cid, est, ddd, log, dirnfe;
    std::int64_t tpe1 = 0, tpe2 = 0, tfe1 = 0, tfe2 = 0;
    LoadedRecord loaded;  // recno 0: a new location
    std::function<void()> reload;
};
// Saves a location (the dialog's "&Ok"): a blank name is refused; a new one
// gets its code (false when none was drawn). True when the dialog closes.
bool saveLocation(LocationEdit& e);

// "I" new, "A" alter, "E" delete (asked), "D" leave, on the current record
// of LOCAIS. Returns whether a location was deleted.
bool DXO1501(const std::string& action);
bool KEV0611(const std::string& action);

// A rate (the rate dialogs' "&Ok"): the date must be a calendar date. A new
// rate (recno 0) on a date that has one rewrites that day's rates; an
// altered one rewrites the rates of `recno`. True when written.
bool saveRate(const std::string& date, Money buying, Money selling, std::uint32_t recno);

// Registers the screens above by name.
void registerLocationRoutines();

}  // namespace rv
