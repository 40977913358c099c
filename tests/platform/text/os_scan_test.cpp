// Every call of the operating system lies under platform/: the folders above
// it reach files, processes, the host and the settings through
// platform/files and platform/sys (and the table engine). This scans the
// program's sources outside platform/ for POSIX headers, <fstream>, the file
// calls of <cstdio>, std::filesystem beyond path joining, and the Qt classes
// that reach the system on their own (QProcess, QSettings, QSaveFile,
// QStandardPaths, QSysInfo, QFile opened for writing). Comments and string
// literals are skipped.
//
// It checks the layering too: a folder includes only folders of its own
// layer or of a layer below, in the order platform, schema, framework,
// ledger/core, shell, registers, ledger, output, reports, statements,
// comms, app (a subsystem reaches a later one only through the routine
// registry).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kLayers[] = {"platform", "schema",  "framework", "ledger/core", "shell",    "registers",
                               "ledger",   "output",  "reports",   "statements",  "comms",    "app"};

struct Finding {
    int line;
    std::string what;
};

bool identChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The source with comments and the insides of string and character
// literals blanked (line ends kept), so names in texts never count.
std::string code(const std::string& s) {
    std::string out = s;
    std::size_t i = 0;
    auto blank = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to && k < out.size(); ++k)
            if (out[k] != '\n') out[k] = ' ';
    };
    while (i < s.size()) {
        const char c = s[i];
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
            const std::size_t e = s.find('\n', i);
            const std::size_t end = e == std::string::npos ? s.size() : e;
            blank(i, end);
            i = end;
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            const std::size_t e = s.find("*/", i + 2);
            const std::size_t end = e == std::string::npos ? s.size() : e + 2;
            blank(i, end);
            i = end;
        } else if (c == 'R' && i + 1 < s.size() && s[i + 1] == '"' && (i == 0 || !identChar(s[i - 1]))) {
            const std::size_t open = s.find('(', i);
            if (open == std::string::npos) break;
            const std::string close = ")" + s.substr(i + 2, open - i - 2) + "\"";
            const std::size_t e = s.find(close, open);
            const std::size_t end = e == std::string::npos ? s.size() : e + close.size();
            blank(i + 2, end - 1);
            i = end;
        } else if (c == '"' || (c == '\'' && !(i > 0 && identChar(s[i - 1]) && s[i - 1] >= '0' && s[i - 1] <= '9'))) {
            // A quoted include names a project file: kept for the layering.
            std::size_t lineStart = s.rfind('\n', i);
            lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
            const bool include = s.compare(lineStart, 1, "#") == 0 && s.find("include", lineStart) < i;
            std::size_t k = i + 1;
            while (k < s.size() && s[k] != c && s[k] != '\n') k += s[k] == '\\' ? 2 : 1;
            if (!include) blank(i + 1, k);
            i = k + 1;
        } else {
            ++i;
        }
    }
    return out;
}

const std::set<std::string> kPosixHeaders = {
    "unistd.h", "fcntl.h", "dirent.h", "netdb.h", "pwd.h",  "grp.h",     "signal.h", "spawn.h",
    "poll.h",   "termios.h", "dlfcn.h", "time.h", "stdio.h", "stdlib.h", "fstream",  "libgen.h"};
// Names that are the system's wherever they are met.
const std::set<std::string> kSystemNames = {
    "QProcess",   "QSettings", "QSaveFile", "QStandardPaths", "QSysInfo", "fopen",  "fdopen",
    "freopen",    "tmpfile",   "popen",     "localtime_r",    "gmtime_r", "gethostname", "getaddrinfo",
    "posix_spawn", "mkstemp",  "mkdtemp",   "mkostemp",       "ofstream", "ifstream", "fstream"};
// System calls written with the global qualifier ("::open(").
const std::set<std::string> kGlobalCalls = {
    "open",   "close", "read",  "write",  "mkdir",  "rmdir",  "chmod", "fchmod", "stat",   "lstat",  "fstat",
    "unlink", "rename", "fsync", "access", "readlink", "kill", "fork", "execv",  "execvp", "getpid", "geteuid",
    "getuid", "chdir", "getcwd", "time",  "uname",  "getrlimit", "opendir", "readdir", "system", "remove"};
// The C library's calls of the system and the clock ("std::time(").
const std::set<std::string> kStdCalls = {"time", "rename", "tmpnam", "system", "clock_gettime"};
// What std::filesystem may be used for: paths and their parts.
const std::set<std::string> kPathOnly = {"path", "perms", "filesystem_error", "u8path"};
// A QFile or QIODevice asked to write, copy, rename or remove.
const std::set<std::string> kQtWrites = {"WriteOnly", "ReadWrite", "Append", "Truncate", "NewOnly",
                                         "copy",      "rename",    "remove", "link",     "setPermissions",
                                         "mkpath",    "mkdir",     "removeRecursively"};

std::vector<Finding> scan(const std::string& src) {
    std::vector<Finding> out;
    const std::string c = code(src);
    int line = 1;
    std::size_t i = 0;
    std::string prev, prevQualifier;  // the identifier before "::", when there was one
    bool afterScope = false, globalScope = false;
    while (i < c.size()) {
        const char ch = c[i];
        if (ch == '\n') {
            ++line;
            ++i;
            continue;
        }
        if (ch == '#') {
            const std::size_t e = c.find('\n', i);
            const std::string dir = c.substr(i, (e == std::string::npos ? c.size() : e) - i);
            const std::size_t lt = dir.find('<'), gt = dir.find('>');
            if (dir.find("include") != std::string::npos && lt != std::string::npos && gt != std::string::npos) {
                const std::string h = dir.substr(lt + 1, gt - lt - 1);
                if (kPosixHeaders.count(h) || h.rfind("sys/", 0) == 0 || h.rfind("arpa/", 0) == 0 ||
                    h.rfind("netinet/", 0) == 0)
                    out.push_back({line, "#include <" + h + ">"});
            }
            i = e == std::string::npos ? c.size() : e;
            continue;
        }
        if (ch == ':' && i + 1 < c.size() && c[i + 1] == ':') {
            afterScope = true;
            globalScope = prev.empty();
            i += 2;
            continue;
        }
        if (identChar(ch) && !(ch >= '0' && ch <= '9')) {
            const std::size_t b = i;
            while (i < c.size() && identChar(c[i])) ++i;
            const std::string id = c.substr(b, i - b);
            std::size_t k = i;
            while (k < c.size() && (c[k] == ' ' || c[k] == '\t')) ++k;
            const bool called = k < c.size() && c[k] == '(';
            const std::string qual = afterScope ? prev : std::string();
            if (kSystemNames.count(id)) out.push_back({line, id});
            else if (afterScope && globalScope && called && kGlobalCalls.count(id)) out.push_back({line, "::" + id});
            else if (afterScope && qual == "std" && called && kStdCalls.count(id)) out.push_back({line, "std::" + id});
            else if (afterScope && (qual == "fs" || qual == "filesystem") && !kPathOnly.count(id))
                out.push_back({line, qual + "::" + id});
            else if (afterScope && (qual == "QIODevice" || qual == "QFile" || qual == "QDir") && kQtWrites.count(id))
                out.push_back({line, qual + "::" + id});
            prev = id;
            afterScope = false;
            globalScope = false;
            continue;
        }
        if (ch != ' ' && ch != '\t') {
            prev.clear();
            afterScope = false;
        }
        ++i;
    }
    return out;
}

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The layer of a file or include path ("ledger/core/x.h" is ledger/core's),
// -1 when it is in none.
int layerOf(const std::string& rel) {
    int best = -1;
    std::size_t bestLen = 0;
    for (int i = 0; i < int(std::size(kLayers)); ++i) {
        const std::string l = kLayers[i];
        if (rel.rfind(l + "/", 0) == 0 && l.size() > bestLen) {
            best = i;
            bestLen = l.size();
        }
    }
    return best;
}

// Quoted includes reaching a later layer than the file's own.
std::vector<Finding> layering(const std::string& rel, const std::string& src) {
    std::vector<Finding> out;
    const int own = layerOf(rel);
    std::istringstream in(src);
    std::string l;
    int line = 0;
    while (std::getline(in, l)) {
        ++line;
        const std::size_t h = l.find_first_not_of(" \t");
        if (h == std::string::npos || l[h] != '#' || l.find("include", h) == std::string::npos) continue;
        const std::size_t q = l.find('"');
        const std::size_t e = q == std::string::npos ? q : l.find('"', q + 1);
        if (e == std::string::npos) continue;
        const std::string inc = l.substr(q + 1, e - q - 1);
        const int its = layerOf(inc);
        if (own >= 0 && its > own)
            out.push_back({line, inc + " (" + kLayers[own] + " may not include " + kLayers[its] + ")"});
    }
    return out;
}

std::vector<std::string> findings(const std::string& src) {
    std::vector<std::string> out;
    for (const Finding& f : scan(src)) out.push_back(std::to_string(f.line) + ":" + f.what);
    return out;
}

}  // namespace

TEST(OsScan, FindsSystemCallsAndPassesPathsAndTexts) {
    using V = std::vector<std::string>;
    struct Case {
        const char* src;
        V found;
    } cases[] = {
        {"#include <unistd.h>\n#include <sys/stat.h>\n#include <cstdio>\n", {"1:#include <unistd.h>", "2:#include <sys/stat.h>"}},
        {"#include <fstream>\nstd::ofstream o(p);", {"1:#include <fstream>", "2:ofstream"}},
        {"#include <filesystem>\nfs::path p = a / \"b\"; std::filesystem::path q;", {}},
        {"fs::remove(p, ec);\nstd::filesystem::copy_file(a, b);", {"1:fs::remove", "2:filesystem::copy_file"}},
        {"for (auto& e : fs::directory_iterator(d)) {}", {"1:fs::directory_iterator"}},
        {"int fd = ::open(p, O_RDONLY); ::close(fd);", {"1:::open", "1:::close"}},
        {"table->open(x); dbf::Table::open(p); areas::close(1); t.read(b);", {}},
        {"QProcess p; QSettings s;", {"1:QProcess", "1:QSettings"}},
        {"f.open(QIODevice::ReadOnly);\nf.open(QIODevice::WriteOnly | QIODevice::Truncate);",
         {"2:QIODevice::WriteOnly", "2:QIODevice::Truncate"}},
        {"QFile::remove(p); QFile::exists(p);", {"1:QFile::remove"}},
        {"FILE* f = fopen(p, \"wb\"); std::snprintf(b, 8, \"%d\", 1);", {"1:fopen"}},
        {"// ::open(p) and QProcess in a comment\n/* fs::remove(p) */ auto s = \"QSettings ::unlink(x)\";", {}},
        {"auto r = R\"x(QProcess fopen)x\"; int n = 1'000; QSysInfo::machineHostName();", {"1:QSysInfo"}},
        {"std::remove(v.begin(), v.end(), 1); x.erase(std::remove_if(a, b, f));", {}},
        {"localtime_r(&t, &tm); ::time(nullptr);", {"1:localtime_r", "1:::time"}},
        {"auto t = std::time(nullptr); std::rename(a, b); std::system(c);", {"1:std::time", "1:std::rename", "1:std::system"}},
    };
    for (const Case& c : cases) EXPECT_EQ(findings(c.src), c.found) << c.src;
}

TEST(OsScan, LayeringCheckFindsAnIncludeOfALaterLayer) {
    const std::string src = "#include \"framework/runtime.h\"\n#include \"ledger/core/posting.h\"\n"
                            "#include \"ledger/entry_form.h\"\n#include <QWidget>\n";
    EXPECT_EQ(layering("ledger/core/x.cpp", src).size(), 1u);  // the ledger's screens
    EXPECT_EQ(layering("ledger/x.cpp", src).size(), 0u);
    EXPECT_EQ(layering("framework/x.cpp", src).size(), 2u);
    EXPECT_EQ(layering("comms/x.cpp", src).size(), 0u);
}

TEST(OsScan, NoProgramSourceOutsidePlatformCallsTheSystem) {
    const fs::path top = RV_SOURCE_DIR;
    std::ostringstream report, layers;
    int files = 0, bad = 0, badLayers = 0;
    for (const char* folder : kLayers) {
        if (!fs::exists(top / folder)) continue;
        for (auto& e : fs::recursive_directory_iterator(top / folder)) {
            const auto ext = e.path().extension();
            if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            const std::string rel = fs::relative(e.path(), top).generic_string();
            if (layerOf(rel) != layerOf(std::string(folder) + "/")) continue;  // ledger/core once, as its own
            const std::string src = readText(e.path());
            ++files;
            for (const Finding& f : layering(rel, src)) {
                ++badLayers;
                layers << rel << ":" << f.line << ": " << f.what << "\n";
            }
            if (rel.rfind("platform/", 0) == 0) continue;
            for (const Finding& f : scan(src)) {
                ++bad;
                report << rel << ":" << f.line << ": " << f.what << "\n";
            }
        }
    }
    EXPECT_GT(files, 100);
    EXPECT_EQ(bad, 0) << "operating-system calls outside platform/ (use platform/files, platform/sys):\n"
                      << report.str();
    EXPECT_EQ(badLayers, 0) << "includes of a later layer:\n" << layers.str();
}
