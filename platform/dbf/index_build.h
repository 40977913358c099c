#pragma once
// Building index files for a table: INDEX ON (a new NTX file from a key
// expression) and the rebuild of every NTX order of a table (reindex). Keys
// are gathered in one pass over the records, sorted in memory, and written
// bottom-up into a temporary file that is then renamed into place.
#include <memory>
#include <string>
#include <vector>

#include "platform/dbf/index_keys.h"
#include "platform/dbf/ntx_order.h"

namespace rv::dbf {

class Table;

struct IndexOptions {
    bool unique = false;
    bool descending = false;
};

// INDEX ON expression TO path: builds the NTX file for the table and returns
// the order opened on it (the caller attaches it). The table's other orders
// stay attached and maintained; its position is kept. A record being edited
// is committed first. An expression that cannot be evaluated on the table is
// a TableError of kind BadKey; a file that cannot be written, the file
// layer's kind.
// A condition (FOR) has no place in a single-order NTX file that other
// workstations would honour, so conditions are for MemoryOrder only.
std::unique_ptr<NtxOrder> indexOn(Table& t, const std::string& expression, const std::string& path,
                                  const IndexOptions& opts = {});

// Rebuilds every NTX order attached to the table from its records, in one
// pass, keeping each file's expression and flags, and reopens them. Needs
// the table opened exclusively (Usage error otherwise).
void reindex(Table& t);

// Sizes a key on the table's first record (a blank one when it is empty),
// keeping the table's position.
void measureKey(Table& t, KeyExpr& k);

// One pass over every record of the table (deleted ones too): the key of
// each record under each expression, with its record number, in record
// order. Records a key's condition leaves out are skipped for that key.
void collectKeys(Table& t, const std::vector<KeyExpr*>& keys, std::vector<std::vector<OrderEntry>>& out);

}  // namespace rv::dbf
