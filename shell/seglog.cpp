#include "shell/seglog.h"

#include <cctype>
#include <cstdio>
#include <optional>

#include "framework/areas.h"
#include "framework/locks.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "platform/dbf/error.h"
#include "platform/dbf/osfile.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "schema/build.h"
#include "schema/registry.h"

namespace rv {

namespace {

constexpr const char* kLog = "SEGLOG";
constexpr const char* kAlias = "LOGS";

std::string logPath(const std::string& ext) { return rt().DIRE_REDE + kLog + ext; }

// The host path of the log's file with that extension, when it exists.
std::optional<std::string> existing(const std::string& ext) {
    try {
        if (auto p = findExisting(logPath(ext))) return p->string();
    } catch (const FileError&) {
    }
    return std::nullopt;
}

bool hasMemoFile() { return existing(".DBT") || existing(".FPT"); }

// Renames the damaged log (and its memo files) aside under exclusive use.
// False when another handle holds it or a rename fails.
bool setAsideDamagedLog() {
    auto dbf = existing(".DBF");
    if (!dbf) return true;
    try {
        dbf::os::File held = dbf::os::File::open(*dbf, true);
        if (!held.tryLock(dbf::kExclusiveByte, 1, true)) return false;
        const std::string base = damagedLogName(rt().clock.now());
        std::string name = base;
        for (int n = 1; fileExists(rt().DIRE_REDE + name + ".DBF"); ++n) name = base + "_" + std::to_string(n);
        const std::string target = hostPath(rt().DIRE_REDE + name).string();
        // Memo files first: the table's name is what others look for.
        for (const char* ext : {".DBT", ".FPT"})
            if (auto m = existing(ext)) dbf::os::replaceFile(*m, target + ext);
        dbf::os::replaceFile(*dbf, target + ".DBF");
        std::fprintf(stderr, "rovavozi: log danificado guardado como %s.DBF\n", name.c_str());
        return true;
    } catch (const dbf::TableError&) {
        return false;
    } catch (const FileError&) {
        return false;
    }
}

bool createLog() {
    const schema::TableDef* def = schema::findTable(kLog);
    try {
        if (def) schema::createTable(*def, hostPath(rt().DIRE_REDE).string());
        else dbf::Table::create(hostPath(logPath(".DBF")).string(), {{"DAT", 'C', 10, 0}, {"DES", 'M', 10, 0}});
        return true;
    } catch (const dbf::TableError&) {
        return false;
    } catch (const FileError&) {
        return false;
    }
}

// One attempt to open the log; nullopt after a damage that may be mended by
// setting the log aside, false for any other refusal.
std::optional<bool> openOnce() {
    if (existing(".DBF") && !hasMemoFile()) return std::nullopt;
    if (!existing(".DBF") && !createLog()) return false;
    auto path = existing(".DBF");
    if (!path) return false;
    try {
        areas::open(*path, kAlias, dbf::OpenMode::Shared);
        return true;
    } catch (const dbf::TableError& e) {
        switch (e.kind()) {
            case dbf::TableError::Kind::Corrupt:
            case dbf::TableError::Kind::NotFound:  // the memo file went missing meanwhile
                return std::nullopt;
            default:
                return false;
        }
    }
}

// Characters 1-based `from`..`to` of `s` (shorter when `s` is).
std::string chars(const std::string& s, int from, int to) { return substr(s, from, to - from + 1); }

bool digits2(const std::string& s) {
    return s.size() == 2 && std::isdigit(static_cast<unsigned char>(s[0])) &&
           std::isdigit(static_cast<unsigned char>(s[1]));
}

}  // namespace

std::string damagedLogName(const DateTime& at) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "LOG%02d%02d%02d%02d%02d%02d", at.date.year % 100, at.date.month, at.date.day,
                  at.hour, at.minute, at.second);
    return buf;
}

bool ABRIU_SEGLOG() {
    if (int a = areas::byAlias(kAlias)) {
        areas::select(a);
        return true;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::optional<bool> opened = openOnce();
        if (opened) return *opened;
        if (attempt == 0 && !setAsideDamagedLog()) return false;
    }
    return false;
}

bool appendLogRow(const std::string& date, const std::string& text) {
    const int previous = areas::current();
    const bool wasOpen = areas::byAlias(kAlias) != 0;
    if (!wasOpen) areas::select(0);
    bool ok = false;
    if (ABRIU_SEGLOG()) {
        try {
            if (APPE_REG(99)) {
                dbf::Table& t = *areas::table(areas::current());
                t.setText("DAT", date);
                t.setMemo("DES", text);
                t.commit();
                t.unlock();
                ok = true;
            }
        } catch (const dbf::TableError&) {
            ok = false;
        }
        if (!wasOpen) {
            try {
                areas::close(areas::current());
            } catch (const dbf::TableError&) {
                ok = false;
            }
        }
    }
    areas::select(previous);
    return ok;
}

Ymd previousWorkingDay(const Ymd& today) {
    Ymd d = addDays(today, -1);
    while (dayOfWeek(d) == 1 || dayOfWeek(d) == 7) d = addDays(d, -1);
    return d;
}

bool backupIsOld(const LogRow& row, const Ymd& previousWorkday) {
    auto date = parseDate(row.DAT);
    if (!date) return true;
    if (*date != previousWorkday) return *date < previousWorkday;
    // The time "(hh:mm)": the first ":" from character 18 to 39 with two
    // digits before it.
    const std::string window = chars(row.DES, 16, 39);
    for (std::size_t i = 2; i < window.size(); ++i) {
        if (window[i] != ':') continue;
        const std::string hh = window.substr(i - 2, 2);
        if (!digits2(hh)) return true;
        return std::stoi(hh) < 17;
    }
    return true;
}

BackupCheck decideBackup(const DateTime& now, bool reminderOnly, bool logOpened, const std::vector<LogRow>& rows) {
    BackupCheck out;
    bool automatic = !reminderOnly;
    if (logOpened) {
        const Ymd workday = previousWorkingDay(now.date);
        const LogRow* last = nullptr;
        std::size_t looked = 0;
        for (auto it = rows.rbegin(); it != rows.rend() && looked < 200; ++it, ++looked) {
            if (it->DES.rfind("BACKUP", 0) == 0) {
                last = &*it;
                break;
            }
        }
        if (!last) {
            if (reminderOnly) {
                out.action = BackupCheck::Action::Remind;
                out.message = "FAZER BACKUP do sistema";
            }
        } else if (backupIsOld(*last, workday)) {
            if (reminderOnly) {
                out.action = BackupCheck::Action::Remind;
                out.message = "Último BACKUP feito em "_cp + last->DAT + chars(last->DES, 13, 33) + "\r" +
                              "FAZER BACKUP do sistema.";
            }
        } else {
            automatic = false;
        }
    }
    if (automatic) out.action = BackupCheck::Action::Backup;
    return out;
}

void VER_BACKUP(const std::string& backupSet) {
    Runtime& r = rt();
    const bool reminderOnly = fileExists(r.DIRE_REDE + "QVBACKUP.QVI") || fileExists("C:\\QVBACKUP.QVI");
    std::vector<LogRow> rows;
    const int previous = areas::current();
    areas::select(0);
    const bool opened = ABRIU_SEGLOG();
    if (opened) {
        dbf::Table& t = *areas::table(areas::current());
        try {
            // Only the last 200 rows count.
            const std::uint32_t n = t.recCount();
            const std::uint32_t first = n > 200 ? n - 199 : 1;
            for (std::uint32_t i = first; i <= n; ++i) {
                t.goTo(i);
                rows.push_back({t.getText("DAT"), t.getMemo("DES")});
            }
        } catch (const dbf::TableError&) {
            // What could be read counts.
        }
        areas::close(areas::current());
    }
    areas::select(previous);
    const BackupCheck c = decideBackup(r.clock.now(), reminderOnly, opened, rows);
    if (c.action == BackupCheck::Action::Remind) QV_ENTER(2, c.message);
    if (c.action == BackupCheck::Action::Backup) r.routines.run("QVSALVA", {backupSet, "*"});
}

void registerLogRoutines(RoutineRegistry& registry) {
    registry.add("VER_BACKUP", [](const std::vector<std::string>& a) { VER_BACKUP(a.empty() ? "" : a[0]); });
}

}  // namespace rv
