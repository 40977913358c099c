/*
 * Turns program file names in 1252 into host paths and runs file checks, listings, reads and
 * replacements on the result. A name first goes through mapPath, which picks a base folder from
 * its form and yields UTF-8 text. Then resolve walks that text on disk, one component at a time,
 * to find the real letter case. hostPath and findExisting expose that walk, and most of the other
 * functions start from one of them. The mapping in pathMapping is shared by the whole process, so
 * its folders must be set before names are resolved.
 */
#include "platform/files/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files/fileops.h"
#include "platform/files/syserror.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"

namespace fs = std::filesystem;

namespace rv {
namespace {

std::string toHost(std::string_view s1252) { return cp1252ToUtf8(s1252); }

// 1252 form of a host name; false when it has none (not UTF-8, or a character
// 1252 cannot hold); such names never match a program name.
bool fromHost(const std::string& host, std::string& out) { return tryUtf8ToCp1252(host, out); }

// Leading slashes of `rest` are dropped so that it stays below `base`: "/srv/f" and "/CONTAS/"
// give "/srv/f/CONTAS/". With an empty `rest` the result is the base with a final slash.
std::string joinFolder(std::string base, std::string_view rest) {
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    if (base.empty()) return "/" + std::string(rest);
    if (base.back() != '/') base += '/';
    return base + std::string(rest);
}

std::string slashes(std::string_view s) {
    std::string r(s);
    std::replace(r.begin(), r.end(), '\\', '/');
    return r;
}

bool isDriveForm(std::string_view p) {
    return p.size() >= 2 && p[1] == ':' &&
           ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

// A name inside a folder ("" = the current folder).
std::string child(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string errnoText() { return systemErrorText(errno); }

// Case-insensitive match of one name inside a host folder; exact match first,
// then the first of the others in sorted order.
std::optional<std::string> match1252(const std::string& folder, const std::string& name1252) {
    std::string hostName = toHost(name1252);
    struct stat st;
    // lstat does not follow links, so a link whose target is gone still counts as an existing
    // name. An exact hit also spares reading the whole folder.
    if (::lstat(child(folder, hostName).c_str(), &st) == 0) return hostName;
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return std::nullopt;
    std::string want = upperName(name1252);
    std::vector<std::string> hits;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name, n1252;
        if (n == "." || n == "..") continue;
        if (fromHost(n, n1252) && upperName(n1252) == want) hits.push_back(n);
    }
    ::closedir(d);
    if (hits.empty()) return std::nullopt;
    // readdir gives no fixed order. Sorting makes the choice the same on every run: with
    // "Dados.dbf" and "dados.dbf" present, "DADOS.DBF" finds the first, as 'D' sorts before 'd'.
    std::sort(hits.begin(), hits.end());
    return hits.front();
}

struct Resolved {
    std::string path;  // host path
    bool complete;     // every component exists
};

// Looks each component up inside the path built so far, so a later name is searched in the folder
// really found. With a folder "Temp" and no such file in it, "temp\novo.dbf" becomes
// "Temp/NOVO.DBF" with `complete` false. Mapping errors pass through as FileError.
Resolved resolve(std::string_view program) {
    std::string mapped = mapPath(program);
    bool trailing = !mapped.empty() && mapped.back() == '/';
    bool absolute = !mapped.empty() && mapped.front() == '/';
    // Split into components (1252 again, so case folding sees the program's letters).
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < mapped.size()) {
        std::size_t j = mapped.find('/', i);
        if (j == std::string::npos) j = mapped.size();
        if (j > i) parts.push_back(mapped.substr(i, j - i));
        i = j + 1;
    }
    std::string cur = absolute ? "/" : "";
    bool exists = true;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const std::string& host = parts[k];
        std::string name;
        if (host == "." || host == "..") {
            name = host;
        } else if (!exists) {
            // Below a missing component there is nothing to search, so the name is just put in
            // upper case. A name with no 1252 form cannot be folded and stays as written.
            std::string p1252;
            name = fromHost(host, p1252) ? toHost(upperName(p1252)) : host;
        } else {
            std::string p1252;
            if (!fromHost(host, p1252)) {
                name = host;
                struct stat st;
                exists = ::lstat(child(cur, name).c_str(), &st) == 0;
            } else if (auto m = match1252(cur, p1252)) {
                name = *m;
            } else {
                // From here on no later component is looked up, and the flag never goes back to
                // true.
                exists = false;
                name = toHost(upperName(p1252));
            }
        }
        cur = child(cur, name);
    }
    // An empty path means the current folder. It needs a real name, since system calls refuse "".
    if (cur.empty()) cur = ".";
    if (trailing && cur.back() != '/') cur += '/';
    return {cur, exists};
}

// Matches without recursion by remembering the last '*' and where its text began. On a mismatch
// that '*' takes one more character and matching resumes after it. For "A*C" against "ABCC", the
// '*' first takes "B", the pattern runs out with a 'C' left over, then it takes "BC" and the last
// 'C' matches.
bool wildMatch(std::string_view pat, std::string_view s) {
    std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
    while (t < s.size()) {
        if (p < pat.size() && (pat[p] == '?' || pat[p] == s[t])) { ++p; ++t; }
        else if (p < pat.size() && pat[p] == '*') { star = p++; mark = t; }
        else if (star != std::string_view::npos) { p = star + 1; t = ++mark; }
        else return false;
    }
    while (p < pat.size() && pat[p] == '*') ++p;
    return p == pat.size();
}

}  // namespace

// Built on the first call; later calls return the same object, so changes made through the
// reference affect the names mapped afterwards.
PathMapping& pathMapping() {
    static PathMapping m;
    return m;
}

// A relative XDG_DATA_HOME is ignored. Without HOME either, the user number goes into the name to
// keep users apart: user 1000 gets "/tmp/rovavozi-1000/rovavozi/C".
std::string defaultPrivateRoot() {
    std::string base;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') base = x;
    else if (const char* h = std::getenv("HOME"); h && *h) base = std::string(h) + "/.local/share";
    else base = "/tmp/rovavozi-" + std::to_string(::geteuid());
    return base + "/rovavozi/C";
}

// Errors in making the parents are not reported here, because the mkdir that follows then fails
// and gives the reason. Only the last folder is held to mode 0700.
std::string ensurePrivateFolder(const std::string& folder) {
    std::error_code ec;
    fs::path p(folder);
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw FileError("N\xe3o foi poss\xedvel criar a pasta particular " + folder + ": " + errnoText());
    struct stat st;
    // A folder that was already there passes the mkdir step, so its kind and owner are checked
    // before its mode is changed. lstat makes a link fail this test even when it points to a
    // folder.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw FileError("A pasta particular " + folder + " n\xe3o \xe9 uma pasta");
    if (st.st_uid != ::geteuid())
        throw FileError("A pasta particular " + folder + " pertence a outro usu\xe1rio");
    if ((st.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
        throw FileError("N\xe3o foi poss\xedvel proteger a pasta particular " + folder);
    return folder;
}

// The form is tested from the most specific to the least. The text after the prefix is converted
// to UTF-8, while the base is joined as it stands, being a host path already.
std::string mapPath(std::string_view path, const PathMapping& m) {
    std::string p(path);
    if (isDriveForm(p)) {
        char letter = char(std::toupper(static_cast<unsigned char>(p[0])));
        std::string base;
        if (letter == 'C') {
            base = ensurePrivateFolder(m.privateRoot.empty() ? defaultPrivateRoot() : m.privateRoot);
        } else {
            auto it = m.drives.find(letter);
            if (it == m.drives.end() || it->second.empty())
                throw FileError(std::string("Unidade ") + letter + ": n\xe3o configurada (ajuste drive." +
                                letter + ")");
            base = it->second;
        }
        // "F:X" (no backslash) is relative to the drive's current folder: its root here.
        return joinFolder(base, toHost(slashes(p.substr(2))));
    }
    // This test must come before the one for a single backslash, which a share name would also
    // pass.
    if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') {
        if (m.sharesRoot.empty())
            throw FileError("Caminho de rede " + p + " sem pasta configurada (ajuste drive.UNC)");
        return joinFolder(m.sharesRoot, toHost(slashes(p.substr(2))));
    }
    if (!p.empty() && p[0] == '\\') {
        if (m.rootedBase.empty()) throw FileError("Caminho " + p + " sem unidade configurada");
        return joinFolder(m.rootedBase, toHost(slashes(p.substr(1))));
    }
    if (!p.empty() && p[0] == '/') return toHost(slashes(p));
    // The name stays relative, and the system takes it from the process's current folder.
    if (m.currentFolder.empty()) return toHost(slashes(p));
    return joinFolder(m.currentFolder, toHost(slashes(p)));
}

fs::path hostPath(std::string_view path) { return fs::path(resolve(path).path); }

// Existence here means that of the directory entry, so a link with no target is returned too;
// callers that need the target use stat afterwards.
std::optional<fs::path> findExisting(std::string_view path) {
    Resolved r = resolve(path);
    if (!r.complete) return std::nullopt;
    return fs::path(r.path);
}

bool canWriteIn(std::string_view path) { return ::access(std::string(path).c_str(), W_OK | X_OK) == 0; }

// True only strictly below: a folder does not lie under itself. The file need not exist, since
// weakly_canonical resolves the part that does. A name that cannot be mapped or resolved gives
// false.
bool liesUnder(std::string_view path, std::string_view folder) {
    if (path.empty() || folder.empty()) return false;
    std::error_code ec1, ec2;
    fs::path p, f;
    try {
        p = fs::weakly_canonical(hostPath(path), ec1);
        f = fs::weakly_canonical(hostPath(folder), ec2);
    } catch (const FileError&) {
        return false;
    }
    if (ec1 || ec2 || f.empty()) return false;
    std::string ps = p.string(), fs_ = f.string();
    // The final slash keeps "/srv/dados2/X" from counting as under "/srv/dados".
    if (fs_.back() != '/') fs_ += '/';
    return ps.size() > fs_.size() && ps.compare(0, fs_.size(), fs_) == 0;
}

bool fileExists(std::string_view path) {
    auto p = findExisting(path);
    struct stat st;
    // stat follows links, so a link to a file counts and one with no target does not. A drive with
    // no mapping still throws FileError, from findExisting.
    return p && ::stat(p->c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool folderExists(std::string_view path) {
    auto p = findExisting(path);
    struct stat st;
    return p && ::stat(p->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool makeFolder(std::string_view path) {
    std::error_code ec;
    fs::path p = hostPath(path);
    fs::create_directories(p, ec);
    struct stat st;
    // The answer comes from what is on disk afterwards, not from `ec`, so a folder that already
    // existed counts as success.
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool removeFile(std::string_view path) {
    auto p = findExisting(path);
    if (!p) return false;
    struct stat st;
    // With lstat, a link is removed itself and its target stays, even when the target is a folder.
    if (::lstat(p->c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return ::unlink(p->c_str()) == 0;
}

std::optional<std::string> readFile(std::string_view path) {
    auto p = findExisting(path);
    if (!p) return std::nullopt;
    return readHostFile(*p);
}

// Names that fit in 1252 share the search used by resolve, so both pick the same entry.
std::optional<std::string> matchInFolder(const std::string& folder, const std::string& name) {
    std::string n1252;
    if (fromHost(name, n1252)) return match1252(folder, n1252);
    struct stat st;
    if (::lstat(child(folder, name).c_str(), &st) == 0) return name;
    return std::nullopt;
}

HostPath findInFolder(std::string_view folder, std::string_view name) {
    // An empty folder is refused because adding the separator would turn it into "/", the root of
    // the disk.
    if (folder.empty() || name.empty()) return {};
    std::string f(folder);
    if (f.back() != '/' && f.back() != '\\') f += '/';
    try {
        auto p = findExisting(f + std::string(name));
        return p ? HostPath(*p) : HostPath();
    } catch (const FileError&) {
        return {};
    }
}

// The file is made in the target's own folder so that a later rename stays on one disk. The caller
// must close the descriptor and rename or remove the file; on failure `tempPath` is empty.
int openTempBeside(const fs::path& target, std::string& tempPath) {
    std::string folder = target.parent_path().string();
    if (folder.empty()) folder = ".";
    std::string tmpl = folder + "/." + target.filename().string() + ".XXXXXX";
    // mkostemp writes the chosen characters over the six X's, so it needs a writable buffer ending
    // in a zero byte.
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    tempPath = fd < 0 ? std::string() : std::string(name.data());
    return fd;
}

// hostPath finds the real name first, so writing "DADOS.TXT" replaces an existing "Dados.txt"
// instead of adding a second file. Messages show the name as the program wrote it.
void atomicReplace(std::string_view path, std::string_view contents) {
    replaceHostFile(hostPath(path), contents, path);
}

// A folder that is missing or cannot be opened gives an empty list. Names with no 1252 form are
// left out, and the others keep their own letter case.
std::vector<std::string> listFiles(std::string_view folder, std::string_view pattern) {
    std::vector<std::string> out;
    auto f = findExisting(folder);
    if (!f) return out;
    DIR* d = ::opendir(f->c_str());
    if (!d) return out;
    std::string pat = upperName(pattern);
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name, n1252;
        if (n == "." || n == "..") continue;
        struct stat st;
        if (::stat((f->string() + "/" + n).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
        if (fromHost(n, n1252) && wildMatch(pat, upperName(n1252))) out.push_back(n1252);
    }
    ::closedir(d);
    std::sort(out.begin(), out.end());
    return out;
}

// Lower case is refused, not converted: "ANA_1" passes, "ana" does not. With no dots, slashes or
// colons allowed, an accepted name stays a single path component.
bool isSafeName(std::string_view name, std::size_t maxLen) {
    if (name.empty() || name.size() > maxLen) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

void checkSafeName(std::string_view name, std::size_t maxLen) {
    if (!isSafeName(name, maxLen))
        throw FileError("Nome inv\xe1lido: \"" + std::string(name) + "\". Use de 1 a " + std::to_string(maxLen) +
                        " caracteres entre A-Z, 0-9 e _.");
}

bool markerExists(std::string_view folder, std::string_view name) {
    std::string f(folder);
    // An empty folder gets no separator, so the marker is looked for in the current folder and not
    // in "/".
    if (!f.empty() && f.back() != '/' && f.back() != '\\') f += '/';
    return fileExists(f + std::string(name));
}

std::string readMarkerValue(std::string_view path) {
    auto p = findExisting(path);
    if (!p) return "";
    int fd = ::open(p->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    char buf[50];
    ssize_t n;
    // A signal may interrupt the read before it gets anything, which is no reason to treat the
    // value as missing.
    do n = ::read(fd, buf, sizeof buf);
    while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0) return "";
    std::string out;
    // Text from the first stop character on is dropped: "SIM \r\n" gives "SIM", and a file that
    // begins with a blank gives "".
    for (ssize_t i = 0; i < n && out.size() < 49; ++i) {
        char c = buf[i];
        if (c == ' ' || c == '\\' || c == '\r' || c == '\n' || c == '\0') break;
        out += c;
    }
    return out;
}

std::string upperName(std::string_view name) { return upper(name); }

}  // namespace rv
