#pragma once
// The support and version channel with the maker. QVMAIL sends a support
// text with a fresh backup (or a chosen archive) to the maker's FTP account
// and mails the support address; QVVERSAO compares the running program
// with the one in the maker's folder "/qvversao/" and, when asked, fetches
// the installer and hands over to it.
//
// Safety: the installer is the file the setting update.installer names in
// that folder (none configured: nothing to install); it is fetched into the
// user's private folder, never the shared one, checked against the SHA-256
// of the setting update.installer.sha256 before it runs, and run directly
// (no shell). A copy whose digest differs is removed and treated as missing.
// The Windows companion libraries of the old installer mean nothing here and
// are not fetched.
#include <string>

namespace rv {

class RoutineRegistry;

// The support text file of a user: "TT" + the first six characters of the
// user code + ".txt" ("" for a user code that is not a plain code).
std::string supportTextFile(const std::string& user);
// The remote name of the support archive: the company name and the product
// code, with only [A-Za-z0-9_-] kept (blanks, "." and "&" made "_"), and
// `ext` (".QVI" for the archive, ".TXT" for the text).
std::string supportRemoteName(const std::string& company, const std::string& code, const std::string& ext);

// QVMAIL: cProduct is the backup set (QVSALVA); the other arguments change
// nothing. The support address is the setting mail.support.
void QVMAIL(const std::string& cProduct, const std::string& cUnused = " ", const std::string& cText = "",
            const std::string& cCompanyMail = "    ");

// The information box's text of the version check (without its closing line).
std::string versionBoxText(const std::string& company, const std::string& date, const std::string& time,
                           const std::string& exe);

// QVVERSAO: blank cExe is the running program's file name.
void QVVERSAO(const std::string& cExe = " ");

void registerSupportRoutines(RoutineRegistry& registry);

}  // namespace rv
