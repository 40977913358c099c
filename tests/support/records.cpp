/*
 * Opens a table together with its schema's indexes and appends fixture records through it, so that
 * the orders are attached before any field is written.
 */
#include "tests/support/records.h"

#include <gtest/gtest.h>

#include "platform/dbf/ntx_order.h"
#include "schema/build.h"
#include "schema/registry.h"

namespace rv::test {

std::unique_ptr<dbf::Table> openWithIndexes(const std::string& data, const std::string& file, dbf::OpenMode mode) {
    const schema::TableDef* def = schema::findTable(file);
    auto t = dbf::Table::open(schema::fileIn(data, file, ".DBF"), mode);
    // def is used without a check, so file must be a name that findTable knows.
    for (const auto& ix : def->indexes) t->addOrder(dbf::NtxOrder::open(schema::fileIn(data, ix.tag, ".NTX"), *t));
    return t;
}

void addRecord(const std::string& data, const std::string& file, const Fields& fields, bool deleted) {
    auto t = openWithIndexes(data, file);
    ASSERT_TRUE(t->appendBlank());
    for (const auto& [name, value] : fields) {
        // The table's own field type picks the setter; for a logical field any text but "T" stores
        // false.
        const char type = t->field(t->fieldIndex(name)).type;
        if (type == 'N') t->setNumber(name, value);
        else if (type == 'L') t->setLogical(name, value == "T");
        else t->setText(name, value);
    }
    if (deleted) t->deleteRecord();
    t->close();
}

}  // namespace rv::test
