#pragma once
// Building blocks of the table lists (inside the schema library only).
#include <string>
#include <vector>

#include "platform/text/cp1252.h"
#include "schema/registry.h"

namespace rv::schema::detail {

inline dbf::FieldDef C(const char* n, int len) { return {n, 'C', len, 0}; }
inline dbf::FieldDef N(const char* n, int len, int dec = 0) { return {n, 'N', len, dec}; }
inline dbf::FieldDef L(const char* n) { return {n, 'L', 1, 0}; }
inline dbf::FieldDef M(const char* n) { return {n, 'M', 10, 0}; }
inline dbf::FieldDef D(const char* n) { return {n, 'D', 8, 0}; }

std::vector<TableDef> ownTables();
std::vector<TableDef> sharedTables();
std::vector<TableDef> workLayouts();
std::vector<DictionaryRow> dictionaryRows();

}  // namespace rv::schema::detail
