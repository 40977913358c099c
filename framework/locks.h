#pragma once
// Record locks and writes on the current work area: every change of a record
// of a shared table is LOCK_REG (or APPE_REG) true, write the fields, LIB_REG.
// A false result means nothing is locked and the caller must not write.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace rv {

namespace dbf {
class Table;
}

// Waiting policies of LOCK_REG and APPE_REG: 10 (wait once, then ask), 99
// (give up), 88 (keep trying behind a wait window).
bool LOCK_REG(int policy = 10);
bool APPE_REG(int policy = 10);
// Mode "C": commit, release the current work area's lock and re-read its
// record. Any other mode: commit (skipped with "U") and release every lock of
// every work area. False when the changes could not be written (the user was
// told with the engine's words); a table whose write failed may keep its lock
// until it is closed.
bool LIB_REG(const std::string& mode = " ");
// Locks the whole current table; false after the message.
bool LOCK_ARQ();
// The waiting policy of LOCK_REG around any other lock attempt (a record of
// another handle, a whole table): `attempt` is tried, then again after the
// wait, then at the user's choice with LOCK_REG's question naming `alias`.
// False when the user gave up; nothing is locked then.
bool LOCK_WITH(const std::function<bool()>& attempt, const std::string& alias, int policy = 10);

// Saving from a dialog that loaded a record: what it loaded is kept and,
// once the record's lock is taken, compared with the record as it stands
// now, so a change made meanwhile by another workstation is never written
// over unasked and a record deleted meanwhile is never written into.
struct LoadedRecord {
    std::uint32_t recno = 0;  // 0: a new record (nothing loaded)
    std::string image;        // deletion mark, every field's bytes, memo texts
};
LoadedRecord loadedRecord(const dbf::Table& t);

enum class LoadedLock {
    Locked,   // locked and as loaded: write, then LIB_REG
    Refused,  // the lock was refused and the user gave up
    Deleted,  // deleted by another workstation; the user was told
    Changed,  // changed by another workstation; the user was asked (below)
};
// Locks the record `loaded.recno` of the current work area (LOCK_REG policy
// 10) and compares it with `loaded`. Only Locked leaves it locked. Changed:
// the user is told that another workstation changed the record and asked
// whether to load its version; `loaded` then describes the record as it
// stands, and `reload` (when yes) runs with the table on it, so the dialog
// shows it; either way nothing is written and a second save is the user's
// decision.
LoadedLock LOCK_LOADED(LoadedRecord& loaded, const std::function<void()>& reload = {});
// The save of such a dialog: LOCK_LOADED, then `write` on the locked record
// and LIB_REG; `loaded` then describes what was written. Refused also when
// the write could not be committed (told by LIB_REG).
LoadedLock saveLoaded(LoadedRecord& loaded, const std::function<void(dbf::Table&)>& write,
                      const std::function<void()>& reload = {});

// Waits that many seconds on a steady clock (midnight and clock changes do not
// matter); a fixed run-time clock is moved on by the same amount.
void ESPERA(double seconds);
// "hh:mm:ss" -> hours * 3600 + minutes * 60 + seconds.
long TIMEASSECONDS(const std::string& time);

// The wait between lock attempts (2 seconds in the program; tests shorten it),
// and how long policy 88 keeps trying before it asks like policy 10.
struct LockTiming {
    std::chrono::milliseconds retryWait{2000};
    std::chrono::milliseconds policy88Limit{60000};
};
LockTiming& lockTiming();

}  // namespace rv
