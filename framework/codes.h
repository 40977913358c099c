#pragma once
// Codes a register gives its records, and exact look-ups by key.
//
// - Internal codes drawn as "the highest code plus one" (cost centres,
//   sectors, cards, ...): appendWithNextCode draws the code and appends the
//   record while the parameter record is locked, so two workstations never
//   draw the same code, and looks the code up again after the append (a
//   workstation that draws without that lock may have taken it meanwhile: the
//   code is then drawn anew). A full range is refused with a message.
// - Counters of the parameter record (account and sub-account codes, ...):
//   advanceCounter reads and advances one under the record's lock.
// - Names are compared at the field's full padded width: give the key at the
//   width of the order's key (or of its leading fields) and only exactly that
//   value matches, so "ALUGUEL" never matches "ALUGUEL SALA".
//
// Every routine works on tables open in the run-time state's work areas, by
// alias, and leaves no lock behind.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dbf/table.h"

namespace rv {

// Record numbers whose key in the controlling order of `t` begins with `key`
// (all of its bytes), in the order's sequence. Moves the record pointer.
std::vector<std::uint32_t> recordsWithKey(dbf::Table& t, const std::string& key);
// Whether a record other than `self` (0: none) has a key beginning with `key`.
bool keyHeldByOther(dbf::Table& t, const std::string& key, std::uint32_t self);

// Appends a record to the table of `alias` whose field `codeField` gets the
// highest code of the order `codeOrder` plus one, as `width` digits with
// leading zeros ("001" first; a numeric field gets the number and is looked
// up under its key str(COD, field width)). `fill` writes the other fields of the new
// record (it is current and locked). The record of `lockAlias` (the
// parameter record) is locked for the drawing. Returns the code, or "" when
// nothing was appended: a refused lock (the user gave up) or a full range
// ("Não há mais códigos livres para " + what + ...).
std::string appendWithNextCode(const std::string& alias, const std::string& codeOrder, int width,
                               const std::string& what, const std::function<void(dbf::Table&)>& fill,
                               const std::string& codeField = "COD", const std::string& lockAlias = "PARAM");

// The same with the code chosen by `draw` from the table as it stands (the
// order `codeOrder` controlling; nullopt: no code is left, told with
// `fullMessage`) and written by `setCode`. The code is looked up again
// after the append by the new record's key in that order and drawn anew
// when another record holds it. An empty `lockAlias` locks the table of
// `alias` itself, whole, for the drawing (a table with no parameter record,
// such as a history).
std::string appendWithDrawnCode(const std::string& alias, const std::string& codeOrder,
                                const std::function<std::optional<std::string>(dbf::Table&)>& draw,
                                const std::function<void(dbf::Table&, const std::string&)>& setCode,
                                const std::function<void(dbf::Table&)>& fill, const std::string& fullMessage,
                                const std::string& lockAlias = "PARAM");

// Advances the numeric field `field` of the first record of `lockAlias`
// under its lock and returns the new value; nullopt after a refused lock, a
// missing record or a counter already at `limit` (told, naming `what`).
std::optional<std::int64_t> advanceCounter(const std::string& field, std::int64_t limit, const std::string& what,
                                           const std::string& lockAlias = "PARAM");

}  // namespace rv
