#pragma once
// The shared product's folder of the client and supplier registers (UXE
// beside the data folder) with its tables made from the registry, the
// parameter record (city JUNDIAI, area code 011) and the clock at
// 17/12/2026 10:30:15; helpers to add records (every registry index file
// kept), read tables back, read them through Python's dbfread, and answer a
// register's chooser.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/registers/chart_fixture.h"

namespace rv::dbf {
class Table;
}

namespace rv::test {

struct PartnerFolder {
    explicit PartnerFolder(const std::vector<std::string>& tables);
    virtual ~PartnerFolder();

    // The table shared, with the registry's index files (and the extra
    // orders `extraOrders` attaches).
    std::unique_ptr<dbf::Table> open(const std::string& file);
    void add(const std::string& file, const Fields& fields);
    // Every visible record, the named fields trimmed.
    std::vector<Fields> read(const std::string& file, const std::vector<std::string>& names);
    // Rows as Python's dbfread reads them: one line per record, fields by name.
    std::string peer(const std::string& file, const std::string& fields);
    // Answers the chooser dialog `name` with `button`.
    void chooser(const std::string& name, const std::string& button);

    std::function<void(const std::string& file, dbf::Table& t)> extraOrders;
    ChartFolder f;
    std::string uxe;
};

}  // namespace rv::test
