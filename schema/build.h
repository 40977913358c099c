#pragma once
// Making tables and index files from the registry: a new table with its
// (empty) index files, and the fast build of one index file over an open
// table, used by the index rebuilding and the set-up of a new folder.
#include <optional>
#include <string>

#include "platform/dbf/table.h"
#include "platform/expr/expr.h"
#include "schema/registry.h"

namespace rv::schema {

// Why an index could not be built from a key.
struct KeyProblem {
    std::string field;    // the field the table does not have ("" for other faults)
    std::string message;  // the evaluator's words
};

// First field named by `key` that `t` lacks, or the evaluator's refusal of
// the key over a blank record; nullopt when the key can be built on `t`.
std::optional<KeyProblem> checkKey(const dbf::Table& t, const std::string& key);

// Builds the index file `ntxPath` over every record of `t` (deleted ones
// included, as the engine keeps them in its orders) with the engine's fast
// build: the keys are evaluated in one pass, sorted, written bottom-up under
// a temporary name in the same folder and renamed over `ntxPath`, so a reader
// sees the old file or the new one.
// Returns the problem, with nothing written, when the key cannot be built;
// raises the engine's errors for failed reads and writes.
std::optional<KeyProblem> buildIndexFile(dbf::Table& t, const std::string& ntxPath, const std::string& key);

// Creates the table `layout` in the host folder `folder` (new files in upper
// case; existing ones of those names replaced) with one empty index file per
// index of the entry. Returns the path of the .DBF file.
std::string createTable(const TableDef& layout, const std::string& folder);

// Host path of the file `name` + `ext` in `folder`, under its existing name
// when a file of that name exists in any case, else in upper case.
std::string fileIn(const std::string& folder, const std::string& name, const std::string& ext);

}  // namespace rv::schema
