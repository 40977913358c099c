#pragma once
// The error handler: ERRORSYS installs ERRORDIALOG as the handler of every
// error that reaches the exception boundary (platform/ui/boundary.h) and of
// every error a failure site offers (framework/errorinfo.h). The handler
// writes the report of the error and of the workstation to ERROR.LOG in the
// data folder, tells the user in Portuguese, sends the report to the maker's
// FTP account (the routine QVFTPUP run by name, silently), records it in the
// event log SEGLOG.DBF and ends the program with exit code 1, unless the
// error is one the system lets pass or the user chose the default action.
//
// Safety: the report holds only this program's own windows; values known to
// be secrets (private settings, passwords, keys) are masked before the report
// is written, logged or sent; the company part of the remote file name keeps
// only [A-Za-z0-9_&-]; the log is pruned under exclusive use, in place.
#include <optional>
#include <string>
#include <vector>

#include "framework/callstack.h"
#include "framework/errorinfo.h"
#include "framework/runtime.h"

namespace rv {

// The classification of an error text (case-sensitive pieces, the first
// group that matches wins): its name and the message shown.
struct ErrorClass {
    std::string name;
    std::string message;
};
std::optional<ErrorClass> classifyError(const std::string& errorText);
// Errors the program goes on after (their text holds one of the pieces).
bool isIgnoredError(const std::string& errorText);

// The report (lines end with CR LF) for the error and the frames it passed.
std::string errorReport(const ErrorInfo& e, const std::vector<CallLine>& frames);

// "E" + yymmddhhmmss + company part + ".LOG".
std::string errorUploadName(const DateTime& now, const std::string& user, const std::string& company);
// The product folder of the installation's code ("UXE/", "VAQ/", "KEV/" or "").
std::string productFolder(const std::string& code);

// Keeps the log at a size: above 300 rows it keeps the rows of the last 10
// days and the backup rows of the last 359 days. Only under exclusive use
// (another workstation holding the log: nothing is done). True when pruned.
bool pruneLog(const Ymd& today);

// The handler. Returns only when the program goes on (Zero or Default).
ErrorOutcome ERRORDIALOG(const ErrorInfo& e, const std::vector<CallLine>& frames);
ErrorOutcome ERRORDIALOG(const ErrorInfo& e);

// Installs the handler at the boundary and for offered errors.
void ERRORSYS();

// Masks every value known to be a secret in `text`.
std::string withoutSecrets(std::string text);

}  // namespace rv
