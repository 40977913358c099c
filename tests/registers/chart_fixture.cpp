/*
 * Prepares a data folder for driving the register screens and reaches its tables directly, without
 * going through those screens. Construction registers the routines that the tests later run by
 * name. Adding and changing records keeps the index files in step, while reading and counter
 * access open the bare table for the length of one call. Scripted list answers are queued ahead
 * and carried out when a screen opens its list.
 */
#include "tests/registers/chart_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "framework/locks.h"
#include "framework/runtime.h"
#include "platform/dbf/ntx_order.h"
#include "platform/dbf/table.h"
#include "platform/text/xbase.h"
#include "registers/chart.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "shell/setup.h"
#include "tests/support/indexes.h"
#include "tests/support/records.h"

namespace rv::test {

ChartFolder::ChartFolder() { registerRegisterRoutines(); }

ChartFolder::~ChartFolder() = default;

void ChartFolder::add(const std::string& file, const Fields& fields) { addRecord(data, file, fields); }

void ChartFolder::change(const std::string& file, std::uint32_t recno, const Fields& fields, bool remove) {
    auto t = openWithIndexes(data, file, dbf::OpenMode::Shared);
    t->goTo(recno);
    // A failed ASSERT returns from this method only, so the calling test carries on with the
    // record unchanged.
    ASSERT_TRUE(t->lockRecord());
    for (const auto& [name, value] : fields) t->setText(name, value);
    if (remove) t->deleteRecord();
    t->unlock();
    t->close();
}

std::vector<Fields> ChartFolder::read(const std::string& file, const std::vector<std::string>& names) const {
    auto t = dbf::Table::open(schema::fileIn(data, file, ".DBF"), dbf::OpenMode::ReadOnly);
    std::vector<Fields> rows;
    for (t->goTop(); !t->eof(); t->skip()) {
        Fields f;
        for (const auto& n : names) f[n] = trim(t->getText(n));
        rows.push_back(f);
    }
    return rows;
}

long ChartFolder::counter(const std::string& field) const {
    auto t = dbf::Table::open(schema::fileIn(data, "DXOPAR", ".DBF"), dbf::OpenMode::ReadOnly);
    // The counters live in the first record of DXOPAR, so that record must exist.
    t->goTop();
    return long(t->getInt(field));
}

void ChartFolder::setCounter(const std::string& field, long value) {
    // The exclusive open needs the table free, so set counters before a routine has it open.
    auto t = dbf::Table::open(schema::fileIn(data, "DXOPAR", ".DBF"), dbf::OpenMode::Exclusive);
    t->goTop();
    t->setInt(field, value);
    t->close();
}

bool ChartFolder::indexesSound(const std::string& file) const { return test::indexesSound(data, file); }

void pick(ScriptedUi& ui, const std::string& search, const std::string& button) {
    // The handler runs after pick has returned, so it holds copies of the strings rather than
    // references to the arguments.
    ui.expectDialog("QVEDIT", [search, button](DialogDriver& d) {
        if (!search.empty()) d.type("MMDES2", search);
        if (button.empty()) d.key("QVLIST", Qt::Key_Return);
        else d.press(button);
    });
}

}  // namespace rv::test
