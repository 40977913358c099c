#pragma once
// Zip archives through libzip: writing (deflate, AES-256 when a password is
// given), verifying, listing and safe extraction.
//
// Writing never leaves a half-made archive under the wanted name: the archive
// is written under a temporary name in the target's folder, closed (the close
// is where libzip reads the files and compresses; its failure is reported),
// opened again and read back entry by entry (every entry's CRC, or its
// authentication code when encrypted, checked by libzip), and only then
// renamed over the target.
//
// Extraction takes entries by their bare names into one folder and refuses
// an archive with a name that could leave it (a "..", an absolute path, a
// drive letter), a symbolic link, two entries of one bare name, or entries
// larger than the limits.
//
// Reading takes WinZip AES archives of both kinds (AE-1 with a CRC, AE-2
// without one, as 7-Zip writes them).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace rv::archive {

// One file to add: its name inside the archive (UTF-8, no folders) and the
// host file read at the close.
struct ZipSource {
    std::string name;
    std::filesystem::path file;
};

// Progress of a write, 0..1; returning false cancels it.
using ZipProgress = std::function<bool(double fraction)>;

struct ZipOptions {
    std::string password;  // empty: no encryption; else AES-256
    int level = 6;         // deflate level, as a plain zip tool's default
    ZipProgress progress;
};

// Writes `target` with the given files (see above). False, with a
// Portuguese reason in *error, when anything failed; the target is then
// left as it was and no temporary file stays.
bool writeZip(const std::filesystem::path& target, const std::vector<ZipSource>& files,
              const ZipOptions& options, std::string* error = nullptr);

struct ZipEntryInfo {
    std::string name;   // as stored
    std::uint64_t size = 0;
    bool encrypted = false;
    bool directory = false;  // a folder entry (name ending in '/', or a folder by its attributes)
    bool symlink = false;    // a symbolic link (its data is the link's target text)
};

// The entries of an archive; false with *error when it cannot be read.
bool listZip(const std::filesystem::path& zip, std::vector<ZipEntryInfo>& entries,
             std::string* error = nullptr);

// Reads every entry to its end with `password` (libzip checks each CRC or
// authentication code). When `expected` is given, the archive must hold
// exactly those names with those sizes.
bool verifyZip(const std::filesystem::path& zip, const std::string& password,
               const std::vector<ZipEntryInfo>* expected = nullptr, std::string* error = nullptr);

// A stored name that extraction accepts: not empty, no "..", not absolute,
// no drive letter, no control characters.
bool isSafeEntryName(const std::string& name);
// The bare file name of a stored name (after the last '/' or '\').
std::string entryBareName(const std::string& name);

struct ExtractLimits {
    std::uint64_t maxEntry = 4ull << 30;   // bytes of one entry
    std::uint64_t maxTotal = 16ull << 30;  // bytes of all entries taken
    std::size_t maxEntries = 100000;
};

// Extracts the entries whose bare names are in `names` (compared without
// regard to case; all entries when empty) into `folder`, each under its bare
// name. Refuses the whole archive (writing nothing) when one of its names is
// unsafe, an entry is a symbolic link, two entries share a bare name, or the
// limits are passed; a failure midway removes what was
// written. `written` receives the files made.
bool extractZip(const std::filesystem::path& zip, const std::filesystem::path& folder,
                const std::vector<std::string>& names, const std::string& password,
                std::vector<std::filesystem::path>* written = nullptr, std::string* error = nullptr,
                const ExtractLimits& limits = {});

}  // namespace rv::archive
