#pragma once
// The readjustment indices as rules over their tables, without dialogs: the
// index types (DXOTIP, one record per type, key DES) and their monthly rates
// (DXOREA: COD the type's name, DAT "mm/yyyy", IND the month's rate in per
// cent with five decimals; key COD + year + month).
//
// Rates are exact decimals: read and written as integers of 10^-5 at the
// field boundary, never through binary floating point.
//
// A type changes all or nothing: its rename and its deletion lock the type
// record, the rates table's append lock and every rate of the type before
// anything is written; a refused lock changes no byte. A name is compared at
// its full 10 characters.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/decimal.h"
#include "reports/inquiries.h"

namespace rv::dbf {
class Table;
}

namespace rv::reports {

// Width of a type's name (DXOTIP->DES, DXOREA->COD).
constexpr int kIndexNameWidth = 10;

// Whether `month` ("mm/yyyy") names a month: 01 to 12 and a four-digit year.
bool validRateMonth(const std::string& month);
// The key of a type's month in the rates' order: the name at full width,
// then year and month.
std::string rateKey(const std::string& type, const std::string& month);

// The rate of the current record of the rates table, and its field text.
Decimal rateOf(const dbf::Table& rates);
std::string rateText(const Decimal& rate, int width);

// The active (not deleted) index types: 1 means a single type.
int activeIndexTypes(dbf::Table& types);

// Where a window over a type's rates starts (the rates table in its key
// order): the 14th rate from the end, or the type's first rate with the
// window limited to the type when it has fewer (reports/inquiries.h).
std::optional<ListStart> ratesStart(dbf::Table& rates, const std::string& type);

// The printed list of a type from `month` on: three rates per line, each
// at its offset (2, 26, 50) as the rate 13 wide with 5 decimals, a blank and
// the month. Nothing when the type has no rate from that month on.
std::vector<std::string> rateLines(dbf::Table& rates, const std::string& type, const std::string& month);

// --- changes ---------------------------------------------------------------------

enum class IndexChange {
    Done,
    BlankName,   // the name is blank
    NameTaken,   // another type, or rates without a type, have that name
    InUse,       // receivables name the type in JUR (`count` of them)
    Refused,     // a lock was refused: nothing written
    BadMonth,    // the month is not 01 to 12 with a four-digit year
    Failed,      // the write could not be committed (the user was told)
};
struct IndexResult {
    IndexResult() = default;
    IndexResult(IndexChange c, int n = 0) : change(c), count(n) {}
    IndexChange change = IndexChange::Done;
    int count = 0;
    std::string why;  // Failed: the engine's words
    bool ok() const { return change == IndexChange::Done; }
};
// The Portuguese message of a refusal ("" for Done and Failed).
std::string indexMessage(const IndexResult& r);

// A new type named `name` (appended under the table's append lock).
IndexResult addIndexType(dbf::Table& types, dbf::Table& rates, const std::string& name);
// The type of record `recno` and every rate of its name take `name`;
// `receivables` (COMREC, may be null) must not name the old type in JUR.
// The same name is Done with nothing written.
IndexResult renameIndexType(dbf::Table& types, dbf::Table& rates, dbf::Table* receivables, std::uint32_t recno,
                            const std::string& name);
// The type of record `recno` and every rate of its name deleted.
IndexResult deleteIndexType(dbf::Table& types, dbf::Table& rates, std::uint32_t recno);

// The rate of `type` for `month`: a new record, or the month's rate
// replaced when there is one.
IndexResult saveRate(dbf::Table& rates, const std::string& type, const std::string& month, const Decimal& rate);
// The rate of record `recno` replaced, or deleted; Done with nothing written
// when the record is no longer a rate of `type` (another workstation).
IndexResult replaceRate(dbf::Table& rates, std::uint32_t recno, const std::string& type, const Decimal& rate);
IndexResult deleteRate(dbf::Table& rates, std::uint32_t recno, const std::string& type);

}  // namespace rv::reports
