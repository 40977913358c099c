#pragma once
// File names as the program writes them (Windows forms, in 1252) and the host
// files they stand for.
//
//   "C:\TEMP\X.DBF"        -> <private root>/TEMP/X.DBF  (per user, mode 0700)
//   "F:\CONTAS\"           -> <folder of drive F>/CONTAS/ (setting "drive.F")
//   "\\SERVER\SHARE\X"     -> <shares root>/SERVER/SHARE/X (setting "drive.UNC")
//   "\SISTEMAS\ZELVO\"     -> <rooted base>/SISTEMAS/ZELVO/ (the current drive)
//   "/home/u/dados/X.DBF"  -> unchanged (host paths pass through)
//   "X.DBF", "TEMP\X.DBF"  -> under the current folder (the data folder)
//
// Backslashes become '/', a trailing separator is kept. Lookup of existing
// names is case-insensitive, component by component; a component that does not
// exist is taken in upper case, so new files and folders are created that way.
// Program text is 1252; host names are UTF-8.
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rv {

// A file operation that failed, with a Portuguese message for the user.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PathMapping {
    // Host folder standing for drive C:. Empty: defaultPrivateRoot().
    std::string privateRoot;
    // Host folders of the other drive letters (upper-case letter -> folder).
    std::map<char, std::string> drives;
    // Host folder under which "\\server\share\..." lies.
    std::string sharesRoot;
    // Host folder of a rooted "\..." path (the drive of the current folder).
    std::string rootedBase;
    // Host folder of relative names; empty: the process's current folder.
    std::string currentFolder;
};

// A path of this machine's file system (UTF-8, '/' separators), as against a
// file name the program writes (1252, Windows or host form: a std::string).
// The look-ups below hand existing files back as HostPath, so a host name is
// never taken for program text (shown in a message, joined to a 1252 name)
// without saying so. str() is what the operating system and the table
// engine take.
class HostPath {
public:
    HostPath() = default;
    explicit HostPath(std::filesystem::path p) : p_(std::move(p)) {}
    const std::filesystem::path& path() const { return p_; }
    std::string str() const { return p_.string(); }
    bool empty() const { return p_.empty(); }
    explicit operator bool() const { return !p_.empty(); }
    bool operator==(const HostPath&) const = default;

private:
    std::filesystem::path p_;
};

// The process-wide mapping, set by the start-up (and by tests).
PathMapping& pathMapping();

// ${XDG_DATA_HOME:-$HOME/.local/share}/rovavozi/C
std::string defaultPrivateRoot();
// Creates the private root when missing (mode 0700) and checks that it is a
// folder of this user that nobody else can enter; returns it.
std::string ensurePrivateFolder(const std::string& folder);

// Textual mapping of a program path (1252, Windows or host form) to a host
// path (UTF-8, '/' separators). No lookup; creates the private root when the
// path is on drive C:. Throws FileError for a drive or share with no mapping.
std::string mapPath(std::string_view path, const PathMapping& m = pathMapping());

// Mapping plus case-insensitive lookup: the host path of an existing file or
// folder under its real name; components that do not exist come in upper case.
std::filesystem::path hostPath(std::string_view path);
// As hostPath, but only when the whole path exists.
std::optional<std::filesystem::path> findExisting(std::string_view path);

// The xBase FILE(): an existing file (not a folder) of that name.
bool fileExists(std::string_view path);
// Whether this user may create and change files in the folder `path`.
bool canWriteIn(std::string_view path);
// Whether the file `path` (program or host form) lies in the folder `folder`
// or below it, once both are mapped and their links and ".." resolved.
bool liesUnder(std::string_view path, std::string_view folder);
bool folderExists(std::string_view path);
// Creates the folder and its parents (upper-case new names); false when it
// cannot be made.
bool makeFolder(std::string_view path);
// Deletes a file; false when there is none or it cannot be deleted.
bool removeFile(std::string_view path);

// Whole contents of a file; nullopt when missing or unreadable.
std::optional<std::string> readFile(std::string_view path);
// Replaces (or creates) the file so that readers see the old or the new
// contents, never a mix: a temporary file in the same folder, flushed to disk,
// renamed over the old one. Throws FileError.
void atomicReplace(std::string_view path, std::string_view contents);
// The same for a host path (UTF-8), taken as it is; messages name the file
// as `shownName` (1252) when given.
void replaceHostFile(const std::filesystem::path& target, std::string_view contents,
                     std::string_view shownName = {});
// A new empty file beside `target` under a name no other writer can hold
// (".<name>.XXXXXX"), open for writing; its descriptor, or -1 (errno set).
// Never a fixed name: two workstations replacing the same shared file each
// write their own.
int openTempBeside(const std::filesystem::path& target, std::string& tempPath);

// The entry of the host folder `folder` named `name` (host, UTF-8) in any
// letter case, the program's way (capitals of 1252, accented letters too):
// the exact name first, else the first of the others in byte order. A name
// with no 1252 form matches only exactly. Returns the entry's own name.
std::optional<std::string> matchInFolder(const std::string& folder, const std::string& name);
// The host path of the existing file or folder `name` inside the program
// folder `folder` (as findExisting); empty when there is none or the folder
// is on a drive that is not set up.
HostPath findInFolder(std::string_view folder, std::string_view name);

// Names of the files (not folders) in a folder that match a pattern with "*"
// and "?", compared case-insensitively; host names converted to 1252, sorted.
std::vector<std::string> listFiles(std::string_view folder, std::string_view pattern = "*");

// Names built from user input (a user code, a code typed in a field) before
// they touch a path: 1..maxLen characters of [A-Z0-9_].
bool isSafeName(std::string_view name, std::size_t maxLen = 8);
// Throws FileError with a message that names the value.
void checkSafeName(std::string_view name, std::size_t maxLen = 8);

// Marker files: presence of a file in a folder.
bool markerExists(std::string_view folder, std::string_view name);
// The one value of a ".QVI" settings file: the first word of its first 50
// bytes, up to a blank, a backslash or a line end (at most 49 characters);
// "" when the file is missing or cannot be read.
std::string readMarkerValue(std::string_view path);

// Upper case of a 1252 name (ASCII and the accented letters).
std::string upperName(std::string_view name);

}  // namespace rv
