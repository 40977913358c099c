#pragma once
// The installation's event log SEGLOG.DBF (alias LOGS, fields DAT C10 and
// DES memo, no index, natural order = order of writing): the backups made and
// the error reports. And the backup check run once at start, before the
// login.
//
// A damaged log (a table that cannot be read, or one without its memo file)
// is never deleted: under exclusive use it is renamed aside as
// LOG<yymmddhhmmss>.DBF (with its memo file), so its rows stay readable, and
// a new log is created. While another workstation holds it, nothing is
// renamed and the log is simply not available.
#include <string>
#include <vector>

#include "framework/runtime.h"

namespace rv {

class RoutineRegistry;

// Opens the log shared into the current work area as LOGS (creating it when
// missing); false when it cannot be had.
bool ABRIU_SEGLOG();

// Appends one row (DAT `date`, DES `text`) to the log, in a free work area
// that is closed afterwards (the current area and the other open tables stay
// as they were). False when the log cannot be opened or written.
bool appendLogRow(const std::string& date, const std::string& text);

// The name a damaged log is renamed to: "LOG" + yymmddhhmmss of `at`.
std::string damagedLogName(const DateTime& at);

// One row of the log as the backup check reads it.
struct LogRow {
    std::string DAT;
    std::string DES;
};

// The working day before `today`: yesterday, or the Friday before a weekend.
Ymd previousWorkingDay(const Ymd& today);

// Whether a backup row (DES "BACKUP feito por USER (hh:mm) HOST", DAT its
// date) is older than 17:00 of the previous working day. A row whose date or
// time cannot be read counts as old.
bool backupIsOld(const LogRow& row, const Ymd& previousWorkday);

// What the backup check does.
struct BackupCheck {
    enum class Action { Nothing, Remind, Backup };
    Action action = Action::Nothing;
    std::string message;  // the reminder (Remind)
};
// The decision of the backup check: `reminderOnly` when a QVBACKUP.QVI marker
// exists; `logOpened` whether the log could be read; `rows` its rows in
// writing order (only the last 200 are looked at).
BackupCheck decideBackup(const DateTime& now, bool reminderOnly, bool logOpened, const std::vector<LogRow>& rows);

// The check run at start: reads the markers and the log, reminds or makes
// the silent backup QVSALVA(backupSet, "*") (run by name).
void VER_BACKUP(const std::string& backupSet = "");

void registerLogRoutines(RoutineRegistry& registry);

}  // namespace rv
