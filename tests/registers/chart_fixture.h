#pragma once
// A data folder set up from the schema registry for the register screens,
// with helpers to add records (index files kept) and read tables back.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/installation.h"
#include "tests/support/records.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

namespace rv::test {

struct ChartFolder {
    ChartFolder();
    ~ChartFolder();

    // Appends a record to the table `file` of the data folder (every index
    // file of the registry kept up to date).
    void add(const std::string& file, const Fields& fields);
    // Another workstation's change of record `recno` (its own shared handle,
    // the record's lock, every index kept); `remove` deletes it after.
    void change(const std::string& file, std::uint32_t recno, const Fields& fields, bool remove = false);
    // Every visible record of `file` in record order, the named fields
    // trimmed.
    std::vector<Fields> read(const std::string& file, const std::vector<std::string>& names) const;
    // The counters of the parameter record.
    long counter(const std::string& field) const;
    void setCounter(const std::string& field, long value);
    // Whether every index file of `file` holds exactly its table's keys.
    bool indexesSound(const std::string& file) const;

    ScriptedRuntime s;
    Installation inst{"chart"};
    std::string data = inst.data;  // with the trailing '/'
};

// Answers a QVEDIT list: types `search` in its search box, then presses
// `button` ("" : Enter on the list).
void pick(ScriptedUi& ui, const std::string& search, const std::string& button);

}  // namespace rv::test
