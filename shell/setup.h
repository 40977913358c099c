#pragma once
// Setting up a new data folder: every installed table of the registry with
// its index files, the parameter record, the option codes that the screens
// check, the user MANAGER with a salted password hash, the installation's
// reset secret, and the markers of the one-shot corrections of the start-up
// upgrade (a new folder has nothing to correct).
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace rv {

// Option codes of SEGDES that the screens check, with their descriptions.
const std::vector<std::pair<std::string, std::string>>& optionCodes();
// Markers of the start-up upgrade's one-shot corrections.
const std::vector<std::string>& oneShotMarkers();

// True when the folder holds none of the tables a set-up makes (so the
// program has to offer the set-up before anything else).
bool needsSetup(const std::string& folder);

// Sets up `folder` (made when missing). Refuses a folder that already holds
// a table of the system, so no data is ever overwritten. `managerPassword`
// is the MANAGER's password as typed (Windows-1252, 1 to 5 characters; it is
// taken in upper case, as the login types it). False with a Portuguese
// message in *error when nothing (or not everything) could be made.
// `company` is the company's name (Windows-1252, at most 50 characters,
// kept in upper case): the company lines CA1 and CA5 of every parameter
// record made here, which letterheads, receipts and report headers print.
bool setupDataFolder(const std::string& folder, const std::string& managerPassword, std::string* error,
                     const std::string& company = "");

// The data folder as the start-up will name it (absolute, with its trailing
// separator): the key of the private settings where the set-up leaves the
// secret behind the administrator's reset code.
std::string resetSecretFolder(const std::string& folderArg);

// `rovavozi --init DIR`: reads the MANAGER's password from `in` (twice, the
// second to confirm, when `in` is a terminal; without echo), then the
// company's name (the next line; none leaves the company lines blank, and
// says so), sets up DIR and reports on `out` / `err`. Returns the process
// exit code.
int runInit(const std::string& dir, std::istream& in, std::ostream& out, std::ostream& err);

// Started with --data on a folder without tables: the set-up dialog (the
// folder, the company's name, the MANAGER's password twice) before anything
// else. True when the
// folder is ready (set up now or already), false when the user gave up.
bool offerSetup(const std::string& folder);

}  // namespace rv
