/*
 * Reads and writes the fixed-column text that describes a table, and works out which host folder
 * its folder text means. parseDescriptor and formatDescriptor must agree on the columns, since a
 * name or folder is known only by its position. descriptorFolder takes the folder text as parsed
 * and sends drive and share forms through hostPathOf.
 */
#include "framework/descriptor.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "framework/runtime.h"
#include "platform/files/paths.h"
#include "platform/text/xbase.h"

namespace rv {

namespace {

// xBase substr: 1-based, short texts give what is there (possibly nothing).
std::string col(const std::string& s, std::size_t from1, std::size_t len) {
    // substr throws when the start is past the end, so short descriptors are caught here and read
    // as blank columns.
    if (from1 == 0 || from1 > s.size()) return {};
    return s.substr(from1 - 1, len);
}


std::string withSlash(std::string s) {
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

}  // namespace

TableDescriptor parseDescriptor(const std::string& text) {
    TableDescriptor d;
    d.file = alltrim(col(text, 1, 8));
    d.alias = alltrim(col(text, 9, 8));
    std::string m = col(text, 17, 1);
    d.mode = m.empty() ? ' ' : m[0];
    // Looks at the raw columns, before any trimming.
    d.skipInSet = isBlank(col(text, 1, 2));

    std::vector<std::string> raw;
    // The eight names start at columns 18, 26 and so on to 74, the last ending at 81.
    for (int i = 0; i < 8; ++i) raw.push_back(col(text, 18 + std::size_t(i) * 8, 8));
    if (col(text, 82, 1) == "*") {
        std::string ninth = col(text, 83, 8);
        std::string tenth = col(text, 91, 8);
        raw.push_back(ninth);
        // The tenth name counts only beside a ninth that shares its first four characters.
        raw.push_back(col(tenth, 1, 4) == col(ninth, 1, 4) ? tenth : std::string());
        d.folder = alltrim(col(text, 99, std::string::npos));
    } else {
        d.folder = alltrim(col(text, 82, std::string::npos));
    }
    // Dropping short names closes the gaps: names in the first and third places become orders 1
    // and 2.
    for (const auto& r : raw)
        if (alltrim(r).size() >= 2) d.indexes.push_back(alltrim(r));
    return d;
}

std::string formatDescriptor(const std::string& file, const std::string& alias,
                             const std::vector<std::string>& indexes, const std::string& folder, char mode) {
    std::string d = padr(file, 8) + padr(alias, 8) + std::string(1, mode);
    for (std::size_t i = 0; i < indexes.size() && i < 8; ++i) d += padr(indexes[i], 8);
    if (indexes.size() > 8) {
        // Padding to 81 puts the star in column 82 even if the names before it are short.
        d = padr(d, 81) + "*";
        for (std::size_t i = 8; i < indexes.size() && i < 10; ++i) d += padr(indexes[i], 8);
    }
    if (!folder.empty()) d = padr(d, indexes.size() > 8 ? 98 : 81) + folder;
    return d;
}

std::string hostPathOf(const std::string& p) {
    try {
        return mapPath(p);
    } catch (const FileError&) {
        // A drive or share with no folder set up: nothing is found there.
        return {};
    }
}

std::string descriptorFolder(const std::string& folderText, const std::string& dataFolder,
                             const std::string& driveRoot) {
    std::string f = alltrim(folderText);
    if (f.empty()) return withSlash(dataFolder);
    if ((f.size() >= 2 && f[1] == ':') || f.rfind("\\\\", 0) == 0) {
        std::string h = hostPathOf(f);
        // An unmapped drive stays empty; adding a slash would turn it into the host's root folder.
        return h.empty() ? h : withSlash(h);
    }
    // Tested before backslashes are converted, so a leading backslash still means the drive root:
    // "\DADOS" under "/srv/f/" gives "/srv/f/DADOS/".
    if (f.front() == '/') return withSlash(f);
    for (char& c : f)
        if (c == '\\') c = '/';
    std::string root = driveRoot;
    if (!root.empty() && root.back() == '/') root.pop_back();
    if (f.front() != '/') f.insert(f.begin(), '/');
    return withSlash(root + f);
}

}  // namespace rv
