#pragma once
// Records written straight into a data folder's tables for test fixtures,
// every index file of the table kept current.
#include <map>
#include <memory>
#include <string>

#include "platform/dbf/table.h"

namespace rv::test {

using Fields = std::map<std::string, std::string>;

// The table `file` of the folder `data` with every index file the schema
// gives it.
std::unique_ptr<dbf::Table> openWithIndexes(const std::string& data, const std::string& file,
                                            dbf::OpenMode mode = dbf::OpenMode::Exclusive);
// Appends a record: numeric fields from their text, logical ones from "T",
// the rest as text; deleted when asked.
void addRecord(const std::string& data, const std::string& file, const Fields& fields, bool deleted = false);

}  // namespace rv::test
