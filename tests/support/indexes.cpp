/*
 * Builds the order of each index afresh in memory from the table's records and hands its entries,
 * in order, to checkNtx as what the file on disk must hold. The table is opened read-only. A bad
 * index does not end the loop, so one run reports each of them, with its first problem.
 */
#include "tests/support/indexes.h"

#include <gtest/gtest.h>

#include "platform/dbf/memory_order.h"
#include "platform/dbf/ntx_file.h"
#include "platform/dbf/table.h"
#include "schema/build.h"
#include "schema/registry.h"

namespace rv::test {

bool indexesSound(const std::string& data, const std::string& file) {
    const schema::TableDef* def = schema::findTable(file);
    auto t = dbf::Table::open(schema::fileIn(data, file, ".DBF"), dbf::OpenMode::ReadOnly);
    bool sound = true;
    for (const auto& ix : def->indexes) {
        auto mem = dbf::MemoryOrder::build(*t, ix.key);
        std::vector<dbf::OrderEntry> expected;
        for (auto e = mem->first(); e; e = mem->next(*e)) expected.push_back(*e);
        auto chk = dbf::checkNtx(schema::fileIn(data, ix.tag, ".NTX"), &expected);
        if (!chk.ok()) {
            ADD_FAILURE() << ix.tag << ": " << chk.problems[0];
            sound = false;
        }
    }
    return sound;
}

}  // namespace rv::test
