#pragma once
// The records of a screen's open tables, reached by alias: the table and its
// order, a record written or deleted under its lock, the walks that rewrite
// entries by key or account name, and the fields of the register and ledger
// dialogs (sized by their value or picture). The list, card and delete of a
// register are in framework/register_kit.h; codes and exact-width look-ups
// in framework/codes.h.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/codes.h"
#include "framework/locks.h"
#include "framework/register_kit.h"
#include "platform/dbf/table.h"

class QWidget;

namespace rv {

class QvBrowse;
class TVGet;
struct GetBinding;

namespace reg {

// The table of an open alias; raises when the screen's set lacks it.
dbf::Table& table(const std::string& alias);
// Selects the alias's work area and the order by index name.
dbf::Table& use(const std::string& alias, const std::string& order = "");

// `text` padded (or cut) to the width of `field` in `t`.
std::string fit(const dbf::Table& t, const std::string& field, const std::string& text);

// Rewrites the entries of `alias` (DXO or REC) whose account name (CCC)
// equals `name` at full width and that `match` accepts, found through the
// order `order` (COMDXOX, COMRECX): the records are noted first, then each
// is locked, checked again and given `apply`. Locks are released at the end.
struct Rewrites {
    int done = 0;
    int locked = 0;  // records that could not be locked (left unchanged)
    bool failed = false;  // the writes could not be committed (the user was told)
};
Rewrites rewriteByName(const std::string& alias, const std::string& order, const std::string& name,
                       const std::function<bool(const dbf::Table&)>& match,
                       const std::function<void(dbf::Table&)>& apply);
// The same walk over the records whose key in `order` begins with `key`:
// `match` is asked before and again after the lock (the record as it
// stands then; a record deleted meanwhile is skipped).
Rewrites rewriteByKey(const std::string& alias, const std::string& order, const std::string& key,
                      const std::function<bool(const dbf::Table&)>& match,
                      const std::function<void(dbf::Table&)>& apply);
// Tells the user how many records a rewrite had to leave unchanged (nothing
// when none).
void reportLocked(int locked);

// Selects `alias`, locks its record `recno` and runs `write`, then
// releases every lock; false when the lock was refused (nothing written).
bool writeRecord(const std::string& alias, std::uint32_t recno, const std::function<void(dbf::Table&)>& write);
bool deleteRecord(const std::string& alias, std::uint32_t recno);

// Messages.
void inform(const std::string& text);
bool ask(const std::string& text);

// An edit field of a register dialog bound to `value` (its width is the
// field's), picture "@!" unless given.
TVGet* field(QWidget* owner, const char* name, std::string& value, double row, double col,
             const std::string& picture = "@!", bool readOnly = false);
// The same for a code: what is typed replaces the proposed code.
TVGet* codeField(QWidget* owner, const char* name, std::string& value, double row, double col);
// An edit field whose width is its picture's ("99", "9999999.99"), bound to
// any value a field edits, with an optional check.
TVGet* pictureField(QWidget* owner, const char* name, GetBinding value, double row, double col,
                    const std::string& picture, std::function<bool(TVGet&)> valid = {});

// Whether another record of `t` than `self` holds `value` in `field` (a
// walk of the table; blank values never clash).
bool valueHeldByOther(dbf::Table& t, const std::string& field, const std::string& value, std::uint32_t self);
// A day of the month: blank, or 1 to 31 (else told).
bool validMonthDay(const std::string& day);

}  // namespace reg
}  // namespace rv
