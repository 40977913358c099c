#pragma once
// Backups and archives: QVSALVA (the backup of the shared data folder into
// one encrypted zip archive), QVZIP / ZIPMTR (the zip writer with its
// progress meter) and QVUNZIP (unpacking a fetched archive).
//
// Archives are made with platform/archive (libzip, AES-256 when a password is
// given); no outside archiver runs, so a QVRAR.EXE in the data folder is
// ignored (a Windows program has no meaning here) and archives end in ".ZIP".
//
// Safety:
// - The archive password is a private setting (never in the shared folder,
//   never on a command line); until one is set it is the value derived from
//   the company name, so archives sent to support open as before.
// - Tables are copied into the private staging folder each under its table's
//   file lock, so an archive never holds a half-written table and index
//   pair; a table another workstation keeps locked is reported and skipped.
// - A "BACKUP" row is written to the event log only after the archive was
//   written, closed, read back with every entry checked and put in place.
// - QVUNZIP (a restore) reads and checks the whole archive in a private
//   temporary folder before anything is replaced: unsafe names, symbolic
//   links, two entries of one name and oversized entries refuse it; each
//   table must be whole (its header, records and memo blocks); a memo
//   without its table, or a table without its memo file, refuses it. Only
//   the system's tables and memo files are taken (index files are rebuilt,
//   other names are listed and skipped) unless the caller lists the names
//   it wants. Every touched table is held exclusively (a damaged one too),
//   the new files are written beside the old ones under temporary names, the
//   new table is held and its index files built, and only then is each name
//   replaced by a rename. A refused archive changes nothing and says which
//   entry and why.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/text/date.h"

namespace rv {

class RoutineRegistry;

// --- plan and names -------------------------------------------------------

// The product code to store in QVSALVA.DBF's QVI: `stored` (trimmed) when it
// is set and not "UXE"; otherwise the executable's code, or "UXE" when that
// names no product.
std::string backupStoredCode(const std::string& stored, const std::string& executableCode);
// The executable's product code: the first three letters (upper case) of
// the program file's name (the setting program.name). This program's own
// file name counts as the product whose tables it keeps (HUV).
std::string executableProductCode();
// The blank-separated file masks for a product code (base masks first).
std::string backupMasks(const std::string& code);
// The archive's name: two letters of the stored code, the working date as
// yymmdd, the hour in two digits, ".ZIP".
std::string backupArchiveName(const std::string& storedCode, const std::string& workingDate, int hour);

// `name`, or, when `taken` says a folder the archive goes to already holds
// it (an earlier backup of the same hour), the first free of its stem +
// "_2", "_3", ... with its extension.
std::string freeArchiveName(const std::string& name, const std::function<bool(const std::string&)>& taken);
// What the user is told when a backup asked for is done: where the archive
// lies and every copy made of it, one a line.
std::string backupDoneText(const std::string& archivePath, const std::vector<std::string>& copies);

// The archive password derived from the company name: the letter, the first
// six characters of the name (blanks and "&" replaced by the letter), the
// letter again.
std::string derivedBackupPassword(const std::string& companyName, char letter);
// The installation's archive password: the private setting backup.password,
// else the derived value (letter: the setting backup.letter).
std::string backupPassword();

// --- collecting files -----------------------------------------------------

// The e-invoice protocols to keep: names of "*.xml" files of `folder` taken
// from the end of the listing backwards, stopping at the first dated more
// than 10 days before `today`.
std::vector<std::string> recentXmlProtocols(const std::string& folder, const Ymd& today);

// Copies the named files of `from` (a program folder) into the host folder
// `to`. A file of a table (X.DBF and its X.DBT, X.FPT, X.NTX, X.CDX when X.DBF
// is there) is copied with its siblings while the table's file lock is held,
// waiting a little for writers; a table that stays locked, or is opened
// exclusively elsewhere, is reported in `inUse` and not copied.
struct CopyReport {
    std::vector<std::string> copied;  // names copied
    std::vector<std::string> inUse;   // names skipped: the table was in use
    std::vector<std::string> failed;  // names that could not be copied
};
// `onFile` is told of every file copied.
CopyReport copyFilesLocked(const std::string& from, const std::vector<std::string>& names,
                           const std::filesystem::path& to,
                           const std::function<void(const std::string&)>& onFile = {});

// The files of `folder` (a program folder) matching the blank-separated
// masks ("QV*." matches names without an extension), without repeats.
std::vector<std::string> filesMatching(const std::string& folder, const std::string& masks);

// --- routines -------------------------------------------------------------

// The backup. cMode "*": no dialog, target drive C. Returns the archive's
// name ("" when the user gave up or nothing could be made). The name is
// never one a folder the archive goes to already holds (freeArchiveName);
// a backup asked for through the dialog ends by telling where the archive
// lies (backupDoneText). The log row names the user, or "INICIO" when
// nobody is logged in (the backup at start).
std::string QVSALVA(const std::string& cProduct = "", const std::string& cMode = " ");

// The zip writer. See the routine's description in the source; returns true
// when the archive was made and verified (the xBase routine returned
// nothing).
bool QVZIP(std::string cArchive, const std::string& cData = "", const std::string& cPassword = "",
           const std::string& cDrive = "C", const std::string& cOpt1 = " ", const std::string& cOpt2 = " ",
           const std::vector<std::string>& aFiles = {}, const std::string& cDir = " ");

// Unpacks `cZip` (a program path) into cDir (default: the data folder), as
// described above; `aFiles` names the files wanted (all: the system's
// tables and memo files). Returns true when every wanted file was put in
// place. Registered by name: QVUNZIP(archive, files blank-separated,
// message, folder, ".F." for no boxes, password).
bool QVUNZIP(const std::string& cZip, const std::vector<std::string>& aFiles = {}, std::string cMessage = "",
             std::string cDir = "", bool lShow = true, const std::string& cPassword = "");

void registerBackupRoutines(RoutineRegistry& registry);
void registerBackupRoutines();

}  // namespace rv
