#pragma once
// A field of a table as declared when the table is created and as read back
// from its header: name (up to 10 characters, upper case), type C N L D M,
// length and decimals.
#include <string>
#include <vector>

namespace rv::dbf {

struct FieldDef {
    std::string name;
    char type = 'C';
    int length = 0;
    int decimals = 0;
    bool operator==(const FieldDef&) const = default;
};

using FieldList = std::vector<FieldDef>;

}  // namespace rv::dbf
