#pragma once
// The look-ups of the printed documents in the caller's tables: a field's
// text, a register's record by code, an order by its key, a free work area
// and a table of the registry under another alias.
#include <cstdint>
#include <initializer_list>
#include <string>

namespace rv {

namespace dbf {
class Table;
}

namespace docs {

// A field's text ("" without the table or the field).
std::string fieldText(const dbf::Table* t, const char* name);
// The record of `code` in the register open as one of `aliases`, through its
// order on the code as six characters; nullptr when none.
const dbf::Table* seekCode(std::initializer_list<const char*> aliases, std::int64_t code);
// The area of the register order whose key is `key` (blanks and case
// ignored), 0 when the table has none.
int orderByKey(const dbf::Table& t, const std::string& key);
// A work area that holds no table (from 150 on).
int freeArea();

}  // namespace docs
}  // namespace rv
