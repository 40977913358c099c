#pragma once
// Work on files and folders of this machine, by host path (UTF-8): the only
// place outside the table engine where the program lists, copies, moves,
// removes or writes files. Every failure is a FileError whose text names the
// file and says why in Portuguese (see syserror.h); callers show it or turn
// it into their own outcome.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/paths.h"

namespace rv {

// What the system knows of a file or folder (links followed).
struct FileStat {
    bool exists = false;
    bool folder = false;
    bool executable = false;     // a file this user may run
    unsigned mode = 0;           // permission bits (0644, 0600, ...)
    std::uint64_t size = 0;      // bytes
    std::int64_t modified = 0;   // last write, seconds since 1970 (UTC)
};
FileStat statFile(const std::filesystem::path& path);
// An existing file, not a folder (links followed).
bool isRegularFile(const std::filesystem::path& path);

// The whole contents of a host file; nullopt when it is missing or cannot
// be read.
std::optional<std::string> readHostFile(const std::filesystem::path& path);

// The entries of a host folder (files and folders, host names), sorted by
// byte; empty when the folder is missing. Throws FileError when it exists
// but cannot be read.
struct FolderEntry {
    std::string name;
    bool folder = false;
};
std::vector<FolderEntry> listFolder(const std::filesystem::path& folder);
// The same where an unreadable folder counts as empty (clean-ups, look-ups
// of left-overs). Never throws.
std::vector<FolderEntry> folderEntries(const std::filesystem::path& folder) noexcept;

// Copies `from` over `to` so that `to` holds its old contents or the whole
// copy, never a part: written under a unique name beside `to`, flushed,
// renamed into place, the folder flushed. The copy keeps the source's
// permissions. Throws FileError (nothing changed at `to`, no work file
// left behind).
void copyFileAtomic(const std::filesystem::path& from, const std::filesystem::path& to);

// Renames `from` to `to` (replacing it) in one step; on another disk, an
// atomic copy and then the removal of `from`. Throws FileError.
void moveFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes a file (or an empty folder); false when there was none. Throws
// FileError when it exists and cannot be removed.
bool removeHostFile(const std::filesystem::path& path);
// Removes a file (or an empty folder) when there, for work files and
// left-overs whose removal may fail without harm; true when nothing is left
// at `path`. Never throws.
bool discardFile(const std::filesystem::path& path) noexcept;
// Removes a folder and everything under it (links are removed, never
// followed); a missing folder is no error. Throws FileError.
void removeTree(const std::filesystem::path& path);
// A new folder of this user only (0700) under `parent`, named `prefix`
// followed by six random characters; "" when it cannot be made.
std::string makeWorkFolder(const std::filesystem::path& parent, const std::string& prefix);
// Creates a folder and its missing parents. Throws FileError.
void makeFolders(const std::filesystem::path& path);
// Sets a file's permissions to `mode` (e.g. 0700 for a program fetched to
// run). Throws FileError.
void setFileMode(const std::filesystem::path& path, unsigned mode);

// `path` relative to `base` once both have their links and ".." resolved
// ("SUB/X.DBF"); empty when that cannot be worked out.
std::filesystem::path relativeHostPath(const std::filesystem::path& path, const std::filesystem::path& base);

// `path` made absolute from the current folder (nothing resolved).
std::filesystem::path absolutePath(const std::filesystem::path& path);
// `path` with its links and ".." resolved as far as it exists (the rest
// taken as written); `path` itself when that fails.
std::filesystem::path canonicalPath(const std::filesystem::path& path);
// Whether two paths name the same existing file or folder.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// The process's current folder (host path, "" when unknown) and the change
// of it; changeFolder is false when the folder cannot be entered.
std::string currentFolder();
bool changeFolder(const std::filesystem::path& folder);

// The user's private folder <private root>/<sub> (each made when missing,
// mode 0700, checked to be this user's own): secrets, spools and the
// user's settings live under it. Throws FileError.
std::string privateFolder(const std::string& sub);
// ensurePrivateFolder (paths.h) for any folder, parents made as needed;
// false when it cannot be made or is not this user's own. Never throws.
bool makePrivateFolder(const std::string& folder) noexcept;

// Writes a private file (mode 0600 from its first byte, in a private
// folder) so that readers see the old or the new contents: the one atomic
// replace with the mode fixed, whatever the old file's mode was. Throws
// FileError.
void writePrivateFile(const std::filesystem::path& target, std::string_view contents);

}  // namespace rv
