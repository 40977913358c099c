#pragma once
// The fixed-column table descriptor of a table set, and the folder rules that
// turn its folder text into the folder of the table and its index files.
//
// Columns (1-based): file 1-8, alias 9-16, mode 17 ("T" exclusive, "R"
// read-only, anything else shared), index names 1-8 in 18-81 (8 each), then
// either "*" in 82 with index names 9 and 10 in 83-98 and the folder from 99,
// or the folder from 82 (60 characters in the old tables; here the folder
// runs to the end of the text, since host folders are often longer).
#include <string>
#include <vector>

namespace rv {

struct TableDescriptor {
    std::string file;    // trimmed
    std::string alias;   // trimmed
    char mode = ' ';     // 'T', 'R', or anything else for shared
    // Index names that count (two or more characters), trimmed, in order:
    // position + 1 is the order number once the table is open.
    std::vector<std::string> indexes;
    std::string folder;  // trimmed folder text as written (blank = data folder)
    // First two characters blank: skipped when a whole set is opened.
    bool skipInSet = false;
};

TableDescriptor parseDescriptor(const std::string& text);
// The text of a descriptor (the inverse of parseDescriptor): up to ten index
// names, the folder text (blank: the data folder), mode 'F' shared.
std::string formatDescriptor(const std::string& file, const std::string& alias,
                             const std::vector<std::string>& indexes, const std::string& folder = "",
                             char mode = 'F');

// The folder rule of a folder text (descriptor folder, or the folder part of
// a table name): blank -> data folder; "X:..." or "\\..." -> used unchanged
// (mapped to the host); an absolute host path -> unchanged; anything else ->
// appended to the drive root. The result always ends in '/'.
std::string descriptorFolder(const std::string& folderText, const std::string& dataFolder,
                             const std::string& driveRoot);

// A Windows path form -> host path: backslashes become '/', a drive letter or
// a "\\server\share" prefix goes through the path mapping of platform/files.
std::string hostPathOf(const std::string& windowsOrHostPath);


}  // namespace rv
