// CRIACAMPO and the crash-safe rebuild of tables behind it and behind the
// one-shot corrections of the start-up upgrade.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "platform/dbf/error.h"
#include "platform/dbf/open_check.h"
#include "platform/dbf/osfile.h"
#include "platform/dbf/table.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "shell/upgrade.h"
#include "shell/upgrade_internal.h"

namespace rv {

namespace fs = std::filesystem;
using dbf::FieldDef;
using dbf::FieldList;
using dbf::Table;
using dbf::TableError;
namespace os = dbf::os;

namespace upgrade {

std::string hostFolder(const std::string& programFolder) {
    std::string f = hostPath(programFolder.empty() ? rt().DIRE_REDE : programFolder).string();
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    return f;
}

std::string in(const std::string& folder, const std::string& name) { return folder + "/" + name; }

std::optional<std::string> tableFile(const std::string& folder, const std::string& table) {
    return os::findFile(in(folder, table + ".DBF"));
}

void makeMarker(const std::string& folder, const std::string& name) {
    const std::string target = in(folder, name);
    if (os::findFile(target)) return;
    os::File f = os::File::createTemp(folder, "." + name + ".");
    const std::string tmp = f.path();
    try {
        f.sync();
        f.close();
        os::replaceFile(tmp, target);
    } catch (...) {
        os::discardTemp(f, tmp);
        throw;
    }
}

bool hasMarker(const std::string& folder, const std::string& name) {
    return os::findFile(in(folder, name)).has_value();
}

void removeIfThere(const std::string& folder, const std::string& name) {
    if (auto p = os::findFile(in(folder, name))) os::removeFile(*p);
}

}  // namespace upgrade

using namespace upgrade;

namespace {

// ---- Journal ---------------------------------------------------------------

constexpr const char* kJournalExt = ".TRO";
constexpr const char* kReindexExt = kReindexMarkerExt;

struct SwapEntry {
    std::string table;  // "COMDXO"
    std::string work;   // "COMDXO_K3J9QA": the new files' base name
    bool memo = false;  // the new table has a memo file
    bool keepOld = false;  // keep the replaced files as T.OLD / T.OLT
};

// One file of a swap of any files: `work` takes the place of `target`
// (bare names in the journal's folder); an empty `work` removes `target`.
struct FileEntry {
    std::string work;
    std::string target;
};

struct Journal {
    bool ready = false;
    std::string marker;  // made with the swap; "" for none
    std::vector<SwapEntry> entries;
    std::vector<FileEntry> files;
};

std::string journalText(const Journal& j) {
    std::string s = j.ready ? "PRONTO\n" : "CRIANDO\n";
    s += "MARCA " + (j.marker.empty() ? std::string("-") : j.marker) + "\n";
    for (const auto& e : j.entries)
        s += "TABELA " + e.table + " " + e.work + " " + (e.memo ? "1" : "0") + " " + (e.keepOld ? "1" : "0") + "\n";
    for (const auto& f : j.files) s += "ARQUIVO " + (f.work.empty() ? std::string("-") : f.work) + " " + f.target + "\n";
    return s;
}

// A plain name of this folder: letters, digits and '_' only (never a path).
bool plainName(const std::string& n) {
    if (n.empty() || n.size() > 40) return false;
    return std::all_of(n.begin(), n.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// A bare file name of this folder: letters, digits, '_' and '-', with at
// most one '.' (never first): never a path.
bool plainFileName(const std::string& n) {
    if (n.empty() || n.size() > 64 || n[0] == '.') return false;
    int dots = 0;
    for (char c : n) {
        if (c == '.') ++dots;
        else if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    }
    return dots <= 1;
}

std::string stemOf(const std::string& name) { return name.substr(0, name.find('.')); }
std::string extOf(const std::string& name) {
    const size_t dot = name.find('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// A work file is always its target's stem, '_', six characters and the
// target's extension: a journal never names another file to remove.
bool workOf(const std::string& work, const std::string& target) {
    const std::string ws = asciiUpper(stemOf(work)), ts = asciiUpper(stemOf(target));
    return ws.size() == ts.size() + 7 && ws.compare(0, ts.size() + 1, ts + "_") == 0 &&
           asciiUpper(extOf(work)) == asciiUpper(extOf(target));
}

std::optional<Journal> parseJournal(const std::string& text) {
    Journal j;
    size_t pos = 0;
    int line = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string l = text.substr(pos, end - pos);
        pos = end + 1;
        std::vector<std::string> w;
        for (size_t i = 0; i < l.size();) {
            size_t k = l.find(' ', i);
            if (k == std::string::npos) k = l.size();
            if (k > i) w.push_back(l.substr(i, k - i));
            i = k + 1;
        }
        if (w.empty()) continue;
        ++line;
        if (line == 1) {
            if (w[0] != "PRONTO" && w[0] != "CRIANDO") return std::nullopt;
            j.ready = w[0] == "PRONTO";
        } else if (w[0] == "MARCA" && w.size() == 2) {
            j.marker = w[1] == "-" ? "" : w[1];
            if (!j.marker.empty() && !plainName(j.marker)) return std::nullopt;
        } else if (w[0] == "TABELA" && w.size() == 5) {
            SwapEntry e{w[1], w[2], w[3] == "1", w[4] == "1"};
            // The work files are always the table's name, '_' and six characters.
            if (!plainName(e.table) || !plainName(e.work) || e.work.size() != e.table.size() + 7 ||
                e.work.compare(0, e.table.size() + 1, e.table + "_") != 0)
                return std::nullopt;
            j.entries.push_back(e);
        } else if (w[0] == "ARQUIVO" && w.size() == 3) {
            FileEntry f{w[1] == "-" ? "" : w[1], w[2]};
            if (!plainFileName(f.target) || (!f.work.empty() && (!plainFileName(f.work) || !workOf(f.work, f.target))))
                return std::nullopt;
            j.files.push_back(f);
        } else {
            return std::nullopt;
        }
    }
    if (line == 0) return std::nullopt;
    return j;
}

// Writes the journal whole under a new name and renames it into place. The
// returned handle holds it (see holdJournal) from before it has its name.
os::File writeJournal(const std::string& folder, const std::string& id, const Journal& j) {
    const std::string text = journalText(j);
    os::File f = os::File::createTemp(folder, "." + id + kJournalExt + ".");
    const std::string tmp = f.path();
    try {
        f.tryLock(0, 1, true);  // held until its writer is done with it
        f.writeAt(0, text.data(), text.size());
        f.sync();
        os::replaceFile(tmp, in(folder, id + kJournalExt));
    } catch (...) {
        os::discardTemp(f, tmp);
        throw;
    }
    return f;
}

// Puts one table's new files in place (each step can be repeated after a
// stop: a work file still present means its rename has not happened yet).
void swapOne(const std::string& folder, const SwapEntry& e) {
    const std::string workDbf = in(folder, e.work + ".DBF");
    const std::string workDbt = in(folder, e.work + ".DBT");
    const auto curDbf = tableFile(folder, e.table);
    const std::string dbfPath = curDbf ? *curDbf : in(folder, e.table + ".DBF");
    const auto curDbt = os::findFile(in(folder, e.table + ".DBT"));
    const std::string dbtPath = curDbt ? *curDbt : in(folder, e.table + ".DBT");
    const std::string oldDbf = in(folder, e.table + ".OLD");
    const std::string oldDbt = in(folder, e.table + ".OLT");
    if (os::fileExists(workDbf)) {
        if (e.memo && os::fileExists(workDbt)) {
            if (e.keepOld) {
                if (curDbt) os::copyFile(*curDbt, oldDbt);
                else removeIfThere(folder, e.table + ".OLT");
            }
            os::replaceFile(workDbt, dbtPath);
        } else if (!e.memo && e.keepOld) {
            removeIfThere(folder, e.table + ".OLT");
        }
        if (e.keepOld && curDbf) os::copyFile(*curDbf, oldDbf);
        os::replaceFile(workDbf, dbfPath);
    }
    // A memo file the new table no longer has.
    if (!e.memo) {
        if (auto stale = os::findFile(in(folder, e.table + ".DBT"))) {
            if (e.keepOld) os::replaceFile(*stale, oldDbt);
            else os::removeFile(*stale);
        }
    }
}

// Puts one file in place (repeatable like swapOne).
void swapFile(const std::string& folder, const FileEntry& f) {
    const auto current = os::findFile(in(folder, f.target));
    if (f.work.empty()) {
        if (current) os::removeFile(*current);
    } else if (os::fileExists(in(folder, f.work))) {
        os::replaceFile(in(folder, f.work), current ? *current : in(folder, f.target));
    }
}

void rollForward(const std::string& folder, const std::string& id, const Journal& j) {
    for (const auto& e : j.entries) swapOne(folder, e);
    for (const auto& f : j.files) swapFile(folder, f);
    if (!j.marker.empty()) makeMarker(folder, j.marker);
    os::removeFile(in(folder, id + kJournalExt));
}

// The unfinished copies (".<work file>.XXXXXX") a writer stopped while
// copying into one of the swap's work files left: the work files' names are
// the swap's own, so are these.
void removeWorkCopies(const std::string& folder, const std::vector<std::string>& works) {
    std::vector<std::string> left;
    for (const FolderEntry& e : folderEntries(folder)) {
        const std::string& name = e.name;
        if (e.folder || name.size() < 9 || name[0] != '.') continue;
        const std::string inner = name.substr(1, name.size() - 8);  // "." + work + "." + six
        if (name[name.size() - 7] == '.' &&
            std::any_of(works.begin(), works.end(), [&](const std::string& w) { return asciiUpper(w) == asciiUpper(inner); }))
            left.push_back((fs::path(folder) / name).string());
    }
    for (const auto& p : left) os::removeFile(p);
}

void rollBack(const std::string& folder, const std::string& id, const Journal& j) {
    std::vector<std::string> works;
    for (const auto& e : j.entries) {
        works.push_back(e.work + ".DBF");
        works.push_back(e.work + ".DBT");
    }
    for (const auto& f : j.files)
        if (!f.work.empty()) works.push_back(f.work);
    for (const auto& w : works) os::removeFile(in(folder, w));
    removeWorkCopies(folder, works);
    os::removeFile(in(folder, id + kJournalExt));
}

void rollBackQuietly(const std::string& folder, const std::string& id, const Journal& j) noexcept {
    try {
        rollBack(folder, id, j);
    } catch (...) {
    }
}

// Whether the swap `id` has been committed (its journal says ready) and not
// yet completed.
bool swapCommitted(const std::string& folder, const std::string& id) {
    auto text = readFile(in(folder, id + kJournalExt));
    if (!text) return false;
    auto j = parseJournal(*text);
    return j && j->ready;
}

// The journal's own hold while a swap is put in place: an exclusive lock on
// its first byte, so that a station recovering left-over swaps at its start
// never works on one that is being completed.
std::optional<os::File> holdJournal(const std::string& folder, const std::string& id) {
    try {
        const std::string path = in(folder, id + kJournalExt);
        os::File f = os::File::open(path, true);
        // Held elsewhere, or replaced by its writer meanwhile (then the new
        // journal is the one that counts, and is held since before its rename).
        if (!f.tryLock(0, 1, true) || !f.isSameFileAs(path)) return std::nullopt;
        return f;
    } catch (const TableError&) {
        return std::nullopt;
    }
}

// ---- The rebuild -----------------------------------------------------------

struct Job {
    std::string table;
    Table* src = nullptr;
    FieldList fields;
    std::function<bool(const Table&, Table&)> each;  // changes the new record; true when it did
};

enum class SwapResult { Swapped, NoChange };

// Writes every job's new table under a unique name, then swaps them all in
// as one step with the marker. The source tables stay open (exclusively)
// until the caller closes them after the swap. `always`: swap even when no
// `each` changed a record (a structure change).
SwapResult rebuildAndSwap(const std::string& folder, const std::string& id, std::vector<Job>& jobs,
                          const std::string& marker, bool keepOld, bool always) {
    Journal j;
    j.marker = marker;
    for (const auto& job : jobs) {
        const std::string dbf = os::uniqueName(folder, job.table, ".DBF", ".DBT");
        std::string base = fs::path(dbf).filename().string();
        base.resize(base.size() - 4);
        const bool memo = std::any_of(job.fields.begin(), job.fields.end(), [](const FieldDef& f) { return f.type == 'M'; });
        j.entries.push_back({job.table, base, memo, keepOld});
    }
    os::File held = writeJournal(folder, id, j);
    bool changed = always;
    try {
        for (size_t i = 0; i < jobs.size(); ++i) {
            const std::string made = Table::create(in(folder, j.entries[i].work + ".DBF"), jobs[i].fields);
            std::unique_ptr<Table> dst;
            try {
                dst = Table::open(made, dbf::OpenMode::Exclusive);
            } catch (const TableError& e) {
                if (e.kind() == TableError::Kind::InUse)
                    throw TableError(TableError::Kind::InUse, made, "Cadastro TEMP em uso");
                throw;
            }
            const auto& each = jobs[i].each;
            dst->appendFrom(*jobs[i].src, [&](const Table& s, Table& d) {
                if (each && each(s, d)) changed = true;
            });
            dst->close();  // flushed to disk
        }
        if (!changed) {
            rollBack(folder, id, j);
            if (!marker.empty()) makeMarker(folder, marker);
            return SwapResult::NoChange;
        }
        // The index files of the tables are rebuilt after the swap, also
        // when the program stops before that.
        for (const auto& job : jobs) makeMarker(folder, job.table + kReindexExt);
        j.ready = true;
        held = writeJournal(folder, id, j);
    } catch (...) {
        rollBackQuietly(folder, id, j);
        throw;
    }
    rollForward(folder, id, j);
    return SwapResult::Swapped;
}

// ---- Daily copies ----------------------------------------------------------

std::string yymmdd(const std::string& dmy) {
    return dmy.substr(8, 2) + dmy.substr(3, 2) + dmy.substr(0, 2);
}

void pruneDailyCopies(const std::string& folder, const std::string& table) {
    long days = 0;
    try {
        days = std::stol(rt().settings.get("upgrade.dailyCopyDays", "7"));
    } catch (const std::exception&) {
        days = 7;
    }
    if (days <= 0) return;
    const auto today = parseDate(rt().today());
    if (!today) return;
    const Ymd cutoff = addDays(*today, -days);
    std::vector<std::string> old;
    for (const FolderEntry& e : folderEntries(folder)) {
        const std::string name = asciiUpper(e.name);
        // Exactly T + yymmdd + one of the copies' extensions: never a table.
        if (name.size() != table.size() + 10 || name.compare(0, table.size(), table) != 0) continue;
        const std::string ext = name.substr(name.size() - 4);
        if (ext != ".XBF" && ext != ".XBT" && ext != ".XPT") continue;
        const std::string d = name.substr(table.size(), 6);
        if (!std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        const Ymd when{2000 + std::stoi(d.substr(0, 2)), std::stoi(d.substr(2, 2)), std::stoi(d.substr(4, 2))};
        if (!isValidYmd(when) || !(when < cutoff)) continue;
        if (e.folder) continue;
        old.push_back((fs::path(folder) / e.name).string());
    }
    for (const auto& p : old) os::removeFile(p);
}

void dailyCopy(const std::string& folder, const std::string& table, const std::string& dbfPath) {
    const std::string base = in(folder, table + yymmdd(rt().today()));
    if (!os::findFile(base + ".XBF")) {
        removeIfThere(folder, table + yymmdd(rt().today()) + ".XBT");
        removeIfThere(folder, table + yymmdd(rt().today()) + ".XPT");
        if (auto dbt = os::findFile(in(folder, table + ".DBT"))) os::copyFile(*dbt, base + ".XBT");
        if (auto fpt = os::findFile(in(folder, table + ".FPT"))) os::copyFile(*fpt, base + ".XPT");
        // The .XBF last: its presence says the day's copy is whole.
        os::copyFile(dbfPath, base + ".XBF");
    }
    pruneDailyCopies(folder, table);
}

// ---- Structure changes -----------------------------------------------------

int integerDigits(const FieldDef& f) { return f.decimals > 0 ? f.length - f.decimals - 1 : f.length; }

// `f` made at least as large as `want` (same type).
bool widen(FieldDef& f, const FieldDef& want) {
    FieldDef g = f;
    if (f.type == 'N') {
        const int dec = std::max(f.decimals, want.decimals);
        const int digits = std::max(integerDigits(f), integerDigits(want));
        g.decimals = dec;
        g.length = digits + (dec > 0 ? dec + 1 : 0);
    } else if (f.type == 'C') {
        g.length = std::max(f.length, want.length);
    }
    if (g == f) return false;
    f = g;
    return true;
}

int findField(const FieldList& fields, const std::string& name) {
    for (size_t i = 0; i < fields.size(); ++i)
        if (asciiUpper(fields[i].name) == name) return int(i);
    return -1;
}

FieldDef normal(FieldDef f) {
    f.name = asciiUpper(alltrim(f.name));
    f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(f.type)));
    if (f.type == 'L') f.length = 1, f.decimals = 0;
    if (f.type == 'D') f.length = 8, f.decimals = 0;
    if (f.type == 'M') f.length = 10, f.decimals = 0;
    if (f.type == 'C') f.decimals = 0;
    return f;
}

// The new structure; false when nothing changes.
bool newStructure(FieldList& fields, const std::vector<FieldDef>& fieldDefs, char mode) {
    bool changed = false;
    for (const auto& raw : fieldDefs) {
        const FieldDef want = normal(raw);
        if (want.name.empty()) continue;
        const int i = findField(fields, want.name);
        if (mode == 'E') {
            if (i >= 0) {
                fields.erase(fields.begin() + i);
                changed = true;
            }
        } else if (mode == 'A') {
            if (i < 0) continue;
            FieldDef& f = fields[size_t(i)];
            if (f.type == want.type) {
                changed |= widen(f, want);
            } else {
                f = want;
                changed = true;
            }
        } else {
            if (i < 0) {
                fields.push_back(want);
                changed = true;
            } else if (fields[size_t(i)].type == want.type) {
                changed |= widen(fields[size_t(i)], want);
            }
        }
    }
    return changed;
}

FieldChange change(const std::string& tableArg, const std::vector<FieldDef>& fieldDefs, char mode,
                   const std::string& note, const std::string& folderArg,
                   const std::function<void(const Table&, Table&)>& each) {
    Runtime& r = rt();
    const std::string table = asciiUpper(alltrim(tableArg));
    const std::string shown = (alltrim(folderArg).empty() ? r.DIRE_REDE : folderArg);
    const std::string folder = hostFolder(alltrim(folderArg));
    if (hasMarker(hostFolder(""), "QVCRIACC")) QV_ENTER(2, table + "\r" + note);
    try {
        recoverTableSwaps(folder);
    } catch (const TableError&) {
    }
    const auto dbfPath = tableFile(folder, table);
    if (!dbfPath) {
        QV_ENTER(2, "Arquivo " + shown + table + " não existe"_cp);
        return FieldChange::Missing;
    }
    std::unique_ptr<Table> src;
    try {
        src = Table::open(*dbfPath, dbf::OpenMode::Exclusive);
    } catch (const TableError& e) {
        if (e.kind() == TableError::Kind::InUse || e.kind() == TableError::Kind::Locked) return FieldChange::InUse;
        QV_ENTER(2, openFailureText(e, shown + table));
        return FieldChange::Failed;
    }
    FieldList fields = src->fields();
    if (!newStructure(fields, fieldDefs, mode)) return FieldChange::Unchanged;

    QV_AGUARDE("Atualizando Cadastro " + table + " " + note);
    try {
        dailyCopy(folder, table, *dbfPath);
        std::vector<Job> jobs{{table, src.get(), fields,
                               [&](const Table& s, Table& d) {
                                   if (each) each(s, d);
                                   return true;
                               }}};
        rebuildAndSwap(folder, table, jobs, "", true, true);
        src.reset();
    } catch (const std::exception& e) {
        src.reset();
        QV_AGUARDE("", 0);
        const bool busy = dynamic_cast<const TableError*>(&e) &&
                          static_cast<const TableError&>(e).kind() == TableError::Kind::InUse;
        QV_ENTER(2, busy ? std::string("Cadastro TEMP em uso")
                         : "Não foi possível atualizar o cadastro "_cp + table + ":\r" + e.what());
        return FieldChange::Failed;
    }
    QV_AGUARDE("", 0);
    r.MCLASSIF = true;
    return FieldChange::Changed;
}

}  // namespace

std::string fieldText(const FieldDef& f) {
    return padr(f.name, 10) + std::string(1, f.type) + str(std::int64_t(f.length), 3) +
           str(std::int64_t(f.decimals), 1);
}

std::optional<FieldDef> parseFieldText(const std::string& desc) {
    std::string s = padr(desc, 15);
    FieldDef f;
    f.name = asciiUpper(alltrim(s.substr(0, 10)));
    f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(s[10])));
    const std::string len = alltrim(s.substr(11, 3)), dec = alltrim(s.substr(14, 1));
    if (f.name.empty() || std::string("CNLMD").find(f.type) == std::string::npos) return std::nullopt;
    for (const auto* part : {&len, &dec})
        if (!std::all_of(part->begin(), part->end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
    f.length = len.empty() ? 0 : std::stoi(len);
    f.decimals = dec.empty() ? 0 : std::stoi(dec);
    return f;
}

FieldChange CRIACAMPO(const std::string& table, const std::string& field, const std::string& type, int length,
                      int decimals, const std::string& note, const std::string& mode, const std::string& folder,
                      const std::vector<std::string>& list) {
    const char m = mode.empty() ? 'N' : static_cast<char>(std::toupper(static_cast<unsigned char>(mode[0])));
    std::vector<FieldDef> fieldDefs;
    if (!list.empty() && m == 'N') {
        for (const auto& s : list)
            if (auto f = parseFieldText(s)) fieldDefs.push_back(*f);
    } else {
        fieldDefs.push_back({alltrim(field), type.empty() ? 'C' : type[0], length, decimals});
    }
    return change(table, fieldDefs, m, note, folder, {});
}

FieldChange changeFields(const std::string& table, const std::vector<FieldDef>& fieldDefs, const std::string& note,
                         const std::string& folder, const std::function<void(const Table&, Table&)>& each) {
    return change(table, fieldDefs, 'N', note, folder, each);
}

// A journal's own work file (".<id>.TRO.XXXXXX") that a stopped writer left:
// nobody holds it any more.
void removeLeftJournalWork(const std::string& path) {
    try {
        os::File f = os::File::open(path, true);
        if (f.tryLock(0, 1, true) && f.isSameFileAs(path)) os::removeFile(path);
    } catch (const TableError&) {
    }
}

namespace {

// The journals (their ids) of a folder; with `tidy`, removing on the way the
// journal work files that stopped writers left (at start only: a writer
// takes the hold of its new work file an instant after making it).
std::vector<std::string> journalsOf(const std::string& folder, bool tidy) {
    std::vector<std::string> ids;
    for (const FolderEntry& e : folderEntries(folder)) {
        const std::string& name = e.name;
        if (name.size() > 4 && asciiUpper(name.substr(name.size() - 4)) == kJournalExt)
            ids.push_back(name.substr(0, name.size() - 4));
        const size_t cut = name.size() >= 11 ? name.size() - 11 : 0;
        if (tidy && name[0] == '.' && cut > 1 && asciiUpper(name.substr(cut, 5)) == std::string(kJournalExt) + ".")
            removeLeftJournalWork((fs::path(folder) / name).string());
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The tables a journal's swap belongs to: held exclusively while it is
// completed or undone.
std::vector<std::string> tablesOf(const Journal& j) {
    std::vector<std::string> tables;
    for (const auto& e : j.entries) tables.push_back(e.table);
    for (const auto& f : j.files)
        if (asciiUpper(extOf(f.target)) == ".DBF") tables.push_back(stemOf(f.target));
    return tables;
}

enum class Recovery { Done, Busy, NotOurs };

// Completes (ready) or undoes (not ready) the swap `id` under the exclusive
// hold of every table it names and of the journal itself. Busy: a station
// holds one of them (a swap being made, or a table open elsewhere).
Recovery recoverSwap(const std::string& folder, const std::string& id) {
    auto text = readFile(in(folder, id + kJournalExt));
    if (!text) return Recovery::Done;  // completed meanwhile
    auto j = parseJournal(*text);
    if (!j) return Recovery::NotOurs;  // left alone
    std::vector<os::File> tables;
    for (const auto& table : tablesOf(*j)) {
        const auto path = tableFile(folder, table);
        if (!path) continue;
        os::File f = os::File::open(*path, true);
        if (!f.tryLock(dbf::kExclusiveByte, 1, true)) return Recovery::Busy;
        tables.push_back(std::move(f));
    }
    auto held = holdJournal(folder, id);
    if (!held) return Recovery::Busy;
    // Read again under the holds: it may have been completed meanwhile.
    text = readFile(in(folder, id + kJournalExt));
    j = text ? parseJournal(*text) : std::nullopt;
    if (!j) return text ? Recovery::NotOurs : Recovery::Done;
    if (j->ready) rollForward(folder, id, *j);
    else rollBack(folder, id, *j);
    return Recovery::Done;
}

// Folders looked at by the opening check and found without a journal, by
// the folder's change time then (a look is needed again once it changes).
struct QuietFolders {
    std::mutex lock;
    std::map<std::string, std::int64_t> seen;
};
QuietFolders& quietFolders() {
    static QuietFolders q;
    return q;
}

}  // namespace

std::vector<std::string> recoverTableSwaps(const std::string& folder) {
    std::vector<std::string> done;
    for (const auto& id : journalsOf(folder, true))
        if (recoverSwap(folder, id) == Recovery::Done) done.push_back(id);
    return done;
}

void recoverSwapsBeforeOpen(const std::string& dbfPath) {
    std::string folder = fs::path(dbfPath).parent_path().string();
    if (folder.empty()) folder = ".";
    const std::string table = asciiUpper(stemOf(fs::path(dbfPath).filename().string()));
    const FileStat st = statFile(folder);
    QuietFolders& q = quietFolders();
    if (st.exists) {
        std::lock_guard<std::mutex> g(q.lock);
        auto it = q.seen.find(folder);
        if (it != q.seen.end() && it->second == st.modified) return;
    }
    const std::vector<std::string> ids = journalsOf(folder, false);
    if (ids.empty()) {
        // A change time of the last seconds may yet be shared by a journal
        // made right after this look: only an older one is remembered.
        const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch()).count();
        if (st.exists && now > st.modified + 1) {
            std::lock_guard<std::mutex> g(q.lock);
            q.seen[folder] = st.modified;
        }
        return;
    }
    for (const auto& id : ids) {
        auto text = readFile(in(folder, id + kJournalExt));
        auto j = text ? parseJournal(*text) : std::nullopt;
        if (!j) continue;
        const auto tables = tablesOf(*j);
        if (std::none_of(tables.begin(), tables.end(), [&](const std::string& t) { return asciiUpper(t) == table; }))
            continue;
        // A live writer holds its journal (and the tables): the opening
        // meets the table in use, or the table as the swap leaves it.
        if (!holdJournal(folder, id)) continue;
        // Left half done by a stopped station: completed or undone now, as
        // at the start; a station that opened one of its tables meanwhile
        // is waited for a moment, then the opening is refused.
        Recovery r = Recovery::Busy;
        for (int attempt = 0; attempt < 20 && r == Recovery::Busy; ++attempt) {
            if (attempt > 0) os::pause(25);
            r = recoverSwap(folder, id);
        }
        if (r == Recovery::Busy)
            throw TableError(TableError::Kind::InUse, dbfPath,
                             "Troca de arquivos interrompida, pendente enquanto a tabela estiver em uso: "_cp + dbfPath);
    }
}

void installSwapRecoveryAtOpen() { dbf::setOpenCheck(recoverSwapsBeforeOpen); }

struct FileSwap::State {
    std::string folder, id;
    Journal journal;
    os::File held;
    bool ended = false;
};

FileSwap::FileSwap(const std::string& folderArg, const std::vector<std::string>& targets,
                   const std::vector<std::string>& gone)
    : s_(std::make_unique<State>()) {
    std::string folder = folderArg;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    s_->folder = folder;
    std::string id = fs::path(os::uniqueName(folder, "TROCA", kJournalExt)).filename().string();
    s_->id = id.substr(0, id.size() - 4);
    std::map<std::string, std::string> bases;  // upper-case stem -> work base
    for (const auto& t : targets) {
        if (!plainFileName(t)) throw TableError(TableError::Kind::Io, in(folder, t), "Nome de arquivo inv\xe1lido: " + t);
        std::string& base = bases[asciiUpper(stemOf(t))];
        if (base.empty()) {
            // Free for every extension of this stem.
            std::vector<std::string> exts;
            for (const auto& u : targets)
                if (asciiUpper(stemOf(u)) == asciiUpper(stemOf(t))) exts.push_back(extOf(u));
            for (int attempt = 0; base.empty() && attempt < 100; ++attempt) {
                std::string p = fs::path(os::uniqueName(folder, stemOf(t), exts.front())).filename().string();
                p = stemOf(p);
                if (std::none_of(exts.begin(), exts.end(), [&](const std::string& e) { return os::findFile(in(folder, p + e)); }))
                    base = p;
            }
            if (base.empty()) throw TableError(TableError::Kind::Io, folder, "Sem nome livre para " + t + " em " + folder);
        }
        s_->journal.files.push_back({base + extOf(t), t});
    }
    for (const auto& g : gone) {
        if (!plainFileName(g)) throw TableError(TableError::Kind::Io, in(folder, g), "Nome de arquivo inv\xe1lido: " + g);
        s_->journal.files.push_back({"", g});
    }
    s_->held = writeJournal(folder, s_->id, s_->journal);
}

FileSwap::~FileSwap() {
    if (!s_->ended) rollBackQuietly(s_->folder, s_->id, s_->journal);
}

std::string FileSwap::work(const std::string& target) const {
    for (const auto& f : s_->journal.files)
        if (!f.work.empty() && f.target == target) return in(s_->folder, f.work);
    throw TableError(TableError::Kind::Io, in(s_->folder, target), "Arquivo fora da troca: " + target);
}

bool FileSwap::ready() const { return s_->ended; }

void FileSwap::commit() {
    s_->journal.ready = true;
    s_->held = writeJournal(s_->folder, s_->id, s_->journal);
    // From here the swap is made, now or by the next recovery.
    s_->ended = true;
    rollForward(s_->folder, s_->id, s_->journal);
}

FixResult rewriteTables(const std::string& folder, const std::vector<TableFix>& fixes, const std::string& marker,
                        std::string* busyTable) {
    std::vector<std::unique_ptr<Table>> open;
    std::vector<Job> jobs;
    for (const auto& f : fixes) {
        const auto path = tableFile(folder, f.table);
        if (!path) continue;
        try {
            open.push_back(Table::open(*path, dbf::OpenMode::Exclusive));
        } catch (const TableError& e) {
            if (busyTable) *busyTable = f.table;
            if (e.kind() == TableError::Kind::InUse || e.kind() == TableError::Kind::Locked) return FixResult::InUse;
            return FixResult::Failed;
        }
        jobs.push_back({f.table, open.back().get(), open.back()->fields(), f.fix});
    }
    // Another station may have made the correction between our look at the
    // marker and our exclusive use of the tables: look again now that nobody
    // else can write them. A swap already committed (its journal ready)
    // counts as made; it is completed at the next start. The journal is
    // looked at first: a swap makes its marker before it removes its journal.
    if (!marker.empty() && (swapCommitted(folder, marker) || hasMarker(folder, marker)))
        return FixResult::NothingToDo;
    try {
        for (size_t i = 0, k = 0; i < fixes.size(); ++i) {
            if (k >= jobs.size() || jobs[k].table != fixes[i].table) continue;
            if (!fixes[i].copyTo.empty()) os::copyFile(open[k]->path(), in(folder, fixes[i].copyTo));
            ++k;
        }
        if (jobs.empty()) {
            if (!marker.empty()) makeMarker(folder, marker);
            return FixResult::NothingToDo;
        }
        const bool any = std::any_of(fixes.begin(), fixes.end(), [](const TableFix& f) { return bool(f.fix); });
        if (!any) {
            if (!marker.empty()) makeMarker(folder, marker);
            return FixResult::NothingToDo;
        }
        const auto r = rebuildAndSwap(folder, marker.empty() ? jobs.front().table : marker, jobs, marker, false, false);
        return r == SwapResult::Swapped ? FixResult::Done : FixResult::NothingToDo;
    } catch (const TableError& e) {
        if (busyTable) *busyTable = e.file();
        return FixResult::Failed;
    }
}

}  // namespace rv
