// The settings file of an installation: what the program must not hard-wire
// (keys, default passwords, the administrator's reset secret) kept beside the
// tables, so that every workstation of the data folder reads the same values.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "framework/runtime.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"

namespace rv {

namespace {

std::string escape(const std::string& s) {
    std::string r;
    for (char c : s) {
        if (c == '\\') r += "\\\\";
        else if (c == '\n') r += "\\n";
        else if (c == '\r') r += "\\r";
        else r += c;
    }
    return r;
}

std::string unescape(const std::string& s) {
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char n = s[++i];
            r += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else {
            r += s[i];
        }
    }
    return r;
}

}  // namespace

bool Settings::load(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return !ec;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        std::string value;
        // A value 1252 cannot hold is skipped rather than stored mangled.
        if (!tryUtf8ToCp1252(unescape(line.substr(eq + 1)), value)) continue;
        values_[line.substr(0, eq)] = value;
    }
    return !in.bad();
}

bool Settings::save(const std::string& path) const {
    std::ostringstream text;
    text << "# Rovavozi Deviduzede: settings of this installation\n";
    for (const auto& [k, v] : values_) {
        if (k.empty() || k.find('=') != std::string::npos || k.find('\n') != std::string::npos)
            continue;
        text << k << '=' << escape(cp1252ToUtf8(v)) << '\n';
    }
    try {
        replaceHostFile(path, text.str());
    } catch (const FileError&) {
        return false;
    }
    return true;
}

}  // namespace rv
