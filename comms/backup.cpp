/*
 * Backs up the program's data folder into a password-protected zip and restores tables from such a
 * zip. A backup turns a plan of file masks into a list of names, copies those files under their
 * tables' locks into a staging folder, zips the staging folder and then places copies of the
 * archive elsewhere. A restore goes the other way: it extracts into a private folder, checks the
 * tables there, takes exclusive hold of the old ones, rebuilds the indexes and only then swaps the
 * new files in. Folders, settings and the user interface come from the shared runtime, and small
 * marker files in the data folder switch variants on. The order matters throughout: nothing is
 * zipped before it is staged, and no table is replaced before the archive has been read and
 * checked.
 */
#include "comms/backup.h"

#include <QApplication>
#include <QProgressBar>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "framework/settings.h"
#include "framework/tables.h"
#include "framework/house.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "framework/tvget.h"
#include "platform/archive/zip.h"
#include "platform/dbf/osfile.h"
#include "platform/dbf/table.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/sys/clock.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "shell/seglog.h"
#include "shell/upgrade.h"
#include "shell/users_online.h"

namespace rv {

namespace fs = std::filesystem;

namespace {

// The product codes an executable's name may carry.
constexpr const char* kProductCodes = "KEVTUWROQGEZHUVVAQNUFYAV";
// Shared by each product code. The closing blank is needed, because backupMasks appends the
// product's own masks directly after it. "QV*." with its bare dot stands for names without an
// extension (see filesMatching). The same text fills the first row of a newly created plan table.
constexpr const char* kBaseMasks =
    "QV*. QV*.DBF PAR.DBF QV*.QVI BOLETO.DBF CIDADES.DBF DIAS.DBF EMPRESA.TXT KEVBT.BMP KEVBR.BMP KEVBE.BMP "
    "MANUAL.* SEGDES.* SEGOPC.* SEGUSU.* ";
// How long a copy waits for a table's writers before calling it in use.
constexpr int kLockTries = 20;
// The pause falls between tries only, so 20 tries wait 19 x 100 ms, about 1.9 seconds per table,
// besides the time the lock calls take.
constexpr auto kLockPause = std::chrono::milliseconds(100);

// Only the file's presence counts; its contents are not read. It is looked up at each call, so a
// marker added while the program runs takes effect at the next check.
bool marker(const std::string& name) { return fileExists(rt().DIRE_REDE + name); }

// An empty folder stays empty; otherwise it would turn into "\", the root. A closing slash of
// either kind is accepted as it is.
std::string withBackslash(std::string s) {
    if (!s.empty() && s.back() != '\\' && s.back() != '/') s += '\\';
    return s;
}

// Upper case and without the dot. A dot before the last slash belongs to a folder, so "A.B\FILE"
// has no extension, and "FILE." gives an empty one too.
std::string extensionOf(const std::string& name) {
    auto slash = name.find_last_of("\\/");
    auto dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return upperName(name.substr(dot + 1));
}

// Expects a bare name: unlike extensionOf it does not look for slashes, so a dot in a folder's
// name would be taken as the cut. Upper and lower case are kept.
std::string stemOf(const std::string& name) {
    auto dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Splits a mask list at blanks, tabs and line ends. Runs of them give no empty words, and there is
// no quoting, so a name that contains a blank comes out as two words.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (c == ' ' || c == '\r' || c == '\n' || c == '\t') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last word has no separator after it when the text ends right there, so it is added here.
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// Text of a settings file (QVCOPIAX, QVDIRSAL.QVI) without line ends
// (and, with `blanks`, without blanks).
std::string settingText(const std::string& name, bool blanks) {
    // A missing file and an empty one both give "", which the callers read as "no such folder is
    // set".
    auto text = readFile(rt().DIRE_REDE + name);
    if (!text) return {};
    std::string out;
    // \x1a is the end-of-file mark that DOS editors leave at the end of a text; kept, it would
    // become part of the folder's name.
    for (char c : *text)
        if (c != '\r' && c != '\n' && c != '\x1a' && !(blanks && c == ' ')) out += c;
    return alltrim(out);
}

// Copies a host file under a temporary name and renames it into place, so a
// target is either the old file or a whole copy.
bool copyWhole(const fs::path& from, const fs::path& to) {
    // Turns the exception into a result, so one file that cannot be copied is counted as failed
    // and the loop over the others goes on.
    try {
        copyFileAtomic(from, to);
        return true;
    } catch (const FileError&) {
        return false;
    }
}

// Copies a program file to a program path; false (and nothing changed)
// when it cannot be done, a path without a mapping included.
bool copyProgramFile(const std::string& from, const std::string& to) {
    try {
        // The source must exist already, while the target need not, which is why one goes through
        // findExisting and the other through hostPath.
        auto src = findExisting(from);
        if (!src) return false;
        return copyWhole(*src, hostPath(to));
    } catch (const FileError&) {
        return false;
    }
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

void attention(const std::string& text) { rt().ui->inform(text, "Aten\xe7\xe3o"); }

// The wait window with a meter, open while the object lives.
class Meter {
public:
    // The modes of QV_AGUARDE work as a set: 8 opens the meter, 81 advances it, 82 closes it.
    // Closing in the destructor covers early returns and exceptions. The object must not be
    // copied, or the window would be closed twice.
    Meter(const std::string& text, double total) { QV_AGUARDE(text, 8, "otelao", " ", total); }
    ~Meter() { QV_AGUARDE("", 82); }
    void step(const std::string& value = "") { QV_AGUARDE(value, 81); }
};

class Wait {
public:
    // Mode 1 opens the plain wait window and mode 0 closes it, tied to the object's life in the
    // same way as Meter.
    explicit Wait(const std::string& text) { QV_AGUARDE(text, 1); }
    ~Wait() { QV_AGUARDE("", 0); }
};

// A private work folder under DIR_TEMP, removed with the object.
class WorkFolder {
public:
    // An empty path_ means that no folder was made. Users of the class check ok() before they
    // touch path().
    explicit WorkFolder(const std::string& tag) {
        path_ = makeWorkFolder(hostPath(rt().DIR_TEMP), tag);
    }
    // Runs also while a Refusal unwinds the stack, so a FileError must not leave it: a second
    // exception at that moment would end the program. Copying the object would make two owners
    // remove one folder.
    ~WorkFolder() {
        if (path_.empty()) return;
        try {
            removeTree(path_);
        } catch (const FileError&) {
            // A work folder left behind holds only copies.
        }
    }
    bool ok() const { return !path_.empty(); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// --- the zip writer's work -------------------------------------------------

struct ZipRow {
    std::string name;  // shown and stored (1252)
    fs::path file;     // host file
};

// ZIPMTR: adds the rows to the archive with the password; `meter` (0..100)
// follows the work. False with the reason when the archive was not made.
bool ZIPMTR(const std::vector<ZipRow>& rows, const fs::path& archive, const std::string& password,
            const std::function<void(int percent)>& meter, std::string* error) {
    // Qt keeps override cursors on a stack, so this call needs its matching restore below; a
    // return added in between would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Removed first, so that after a failed run an older archive is not taken for the new one.
    discardFile(archive);
    std::vector<archive::ZipSource> sources;
    // The program's names are in code page 1252 and the archive stores UTF-8; QVUNZIP converts
    // them back when it reads the entries.
    for (const ZipRow& r : rows) sources.push_back({cp1252ToUtf8(r.name), r.file});
    archive::ZipOptions o;
    o.password = password;
    // Starts at -1 so that 0 percent is reported too.
    int last = -1;
    o.progress = [&](double f) {
        // The fraction is cut to a whole percent and passed on only when it changes: 0.126 and
        // 0.129 both give 12, so the meter is called once for them.
        int pct = int(f * 100);
        if (pct != last && meter) meter(pct);
        last = pct;
        return true;
    };
    bool ok = archive::writeZip(archive, sources, o, error);
    // The last fraction reported may have been cut to less than 100, so the meter is brought to
    // its end here; a meter already at 100 gets the value a second time.
    if (ok && meter) meter(100);
    QApplication::restoreOverrideCursor();
    return ok;
}

// The interactive window of QVZIP: the current file (with DEVAZE), the
// meter, "&Iniciar" and "&Desistir". True when the archive was made.
bool zipDialog(const std::vector<ZipRow>& rows, const fs::path& archive, const std::string& password,
               std::string* error, bool* started) {
    // The button handlers capture this function's locals by reference, which holds because
    // runDialog returns only after the window is closed.
    HouseDialog dlg("ZI Rirurarozev - QVZip", 0, 0, 8, 60, rt().OTELAO);
    dlg.setObjectName("QVZIP");
    dlg.setCentred(true);
    std::string current = padr("", 60);
    TVGet* currentField = nullptr;
    // currentField stays null without the marker, so each later use has to test it.
    if (marker("DEVAZE")) {
        TVGetOptions o;
        o.name = "ARQUIVO";
        o.value = GetBinding::of(current);
        o.row = 0.6;
        o.col = 1;
        o.width = 400;
        o.readOnly = true;
        currentField = new TVGet(&dlg, o);
    }
    auto* bar = new QProgressBar(&dlg);
    bar->setObjectName("METER");
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setStyleSheet("QProgressBar { background: white; } QProgressBar::chunk { background: navy; }");
    // Rows are scaled by 13 and columns by 8 before the conversion: row 2.0 becomes 26 and column
    // 58 becomes 464.
    auto g = layout::toPixels({2.0 * 13, 1 * 8, 3.4 * 13, 58 * 8});
    bar->setGeometry(g.x, g.y, g.w, g.h);
    bool ok = false;
    // `started` is set before the work begins. It lets the caller tell a user who gave up, who
    // gets no failure message from QVZIP, from a zip that was tried and failed.
    houseButton(&dlg, 4.5, 14, "&Iniciar", [&] {
        *started = true;
        // The zip runs inside the click handler, so the event loop does not turn meanwhile;
        // repaint() draws the bar at once instead of leaving it for later.
        ok = ZIPMTR(rows, archive, password, [&](int pct) { bar->setValue(pct); bar->repaint(); }, error);
        if (currentField && ok) {
            current = padr("Acabou...", 60);
            currentField->Refresh();
        }
        // The window closes after a failure as well. The outcome travels in `ok` and `error`, not
        // in the dialog's code.
        dlg.done(1);
    }, 40, 12);
    houseButton(&dlg, 4.5, 30, "&Desistir", [&] { dlg.done(0); }, 40, 12);
    rt().ui->runDialog(dlg);
    return ok;
}

// Rows of the list from masks (ZIPMTR's step 3).
std::vector<ZipRow> rowsFromMasks(const std::string& masks, const std::string& cDir) {
    Runtime& r = rt();
    std::vector<ZipRow> rows;
    // Each mask finds its folder by itself. With cDir given it is always cDir. Otherwise a bare
    // mask is looked up in the data folder, one with a backslash under QVDRIVE, and an absolute
    // one where it says.
    for (const std::string& mask : words(masks)) {
        // Absolute means a network path that starts with two backslashes, or a drive letter with
        // its colon, as in "C:\DADOS\*.TXT".
        bool absolute = mask.rfind("\\\\", 0) == 0 || (mask.size() > 1 && mask[1] == ':');
        std::string base;
        if (!isBlank(cDir)) base = withBackslash(alltrim(cDir));
        else if (!absolute) base = mask.find('\\') == std::string::npos ? r.DIRE_REDE : r.QVDRIVE;
        // "DADOS\*.TXT" is cut into the folder "DADOS\" and the pattern "*.TXT"; a mask without a
        // backslash is all pattern.
        auto cut = mask.find_last_of('\\');
        std::string folderPart = cut == std::string::npos ? "" : mask.substr(0, cut + 1);
        std::string pattern = cut == std::string::npos ? mask : mask.substr(cut + 1);
        // cDir replaces the mask's own folder: with cDir "C:\X", the mask "D:\Y\*.TXT" looks for
        // "C:\X\*.TXT".
        if (!isBlank(cDir)) folderPart.clear();
        // One leading backslash is dropped when there is a base, which would otherwise be followed
        // by two: "F:\" and "\A\" give "F:\A\". A network path has an empty base and keeps both of
        // its own.
        std::string folder = base + (folderPart.size() && folderPart[0] == '\\' && !base.empty()
                                         ? folderPart.substr(1)
                                         : folderPart);
        std::vector<std::string> names;
        // A name without wildcards needs no folder listing; whether it exists is settled by the
        // lookup below.
        if (pattern.find('*') == std::string::npos && pattern.find('?') == std::string::npos) names = {pattern};
        else names = filesMatching(folder, pattern);
        for (const std::string& n : names) {
            std::string path = folder + n;
            auto found = findExisting(path);
            // Second chance: the path is tried as one relative to the data folder.
            if (!found) found = findExisting(r.DIRE_REDE + path);
            if (!found || !isRegularFile(*found)) continue;  // a mask naming no file adds nothing
            // Only the bare name goes into the archive, so the folder a file came from is not
            // recorded there.
            rows.push_back({n, *found});
        }
    }
    return rows;
}

// Rows of a ready list (QVZIP.DBF) or of paths.
std::vector<ZipRow> rowsFromPaths(const std::vector<std::string>& paths) {
    // Each path is tried as given and then under the data folder. Blank paths and those that name
    // no regular file drop out without a message, so the result can be shorter than the list.
    std::vector<ZipRow> rows;
    for (std::string p : paths) {
        p = alltrim(p);
        if (p.empty()) continue;
        auto found = findExisting(p);
        if (!found) found = findExisting(rt().DIRE_REDE + p);
        if (!found || !isRegularFile(*found)) continue;
        // The colon counts as a cut too, so "C:LISTA.TXT" is stored as "LISTA.TXT".
        auto cut = p.find_last_of("\\/:");
        rows.push_back({cut == std::string::npos ? p : p.substr(cut + 1), *found});
    }
    return rows;
}

// Files of the data folder among the rows are copied first into `staging`
// under their tables' locks; the rows then point at the copies.
CopyReport stageDataRows(std::vector<ZipRow>& rows, const fs::path& staging) {
    const fs::path data = hostPath(rt().DIRE_REDE);
    // Compares the file's immediate parent, so a file in a subfolder of the data folder is not
    // staged and is zipped from where it lies.
    auto inData = [&](const ZipRow& r) { return sameFile(r.file.parent_path(), data); };
    std::vector<std::string> names;
    for (const ZipRow& r : rows)
        if (inData(r)) names.push_back(r.name);
    CopyReport report = copyFilesLocked(rt().DIRE_REDE, names, staging);
    // Compared in upper case, because the names in the report and in the rows may differ in their
    // spelling.
    std::set<std::string> copied;
    for (auto& n : report.copied) copied.insert(upperName(n));
    // The rows keep their order. A data file that was in use or failed to copy is left out here,
    // and the report is then the only trace of it.
    std::vector<ZipRow> kept;
    for (ZipRow& r : rows) {
        if (!inData(r)) kept.push_back(r);
        else if (copied.count(upperName(r.name))) kept.push_back({r.name, staging / r.file.filename()});
    }
    rows = kept;
    return report;
}

// The whole zip step: rows, meter window or dialog, result.
struct ZipOutcome {
    // `started` is false only when the user left the interactive window without starting. `count`
    // is taken after staging, so files left out because they were in use are not counted.
    bool made = false;
    bool started = true;
    int count = 0;
    std::string error;
    CopyReport staged;
};

// Takes the rows by value because staging rewrites them to point at the copies. The work folder
// lives until the return, so the copies are still there while the zip reads them.
ZipOutcome zipRows(std::vector<ZipRow> rows, const std::string& archiveProgramPath, const std::string& password,
                   bool interactive) {
    ZipOutcome out;
    WorkFolder staging("QVZIP");
    if (!staging.ok()) {
        out.error = "N\xe3o foi poss\xedvel criar a pasta de trabalho.";
        return out;
    }
    out.staged = stageDataRows(rows, staging.path());
    // Counted after stageDataRows, which may have dropped rows.
    out.count = int(rows.size());
    fs::path archive;
    try {
        archive = hostPath(archiveProgramPath);
    } catch (const FileError& e) {
        out.error = e.what();
        return out;
    }
    if (interactive) {
        // False until the start button sets it. Without the window it keeps its default of true,
        // as it does when the work folder cannot be made, so those failures are not taken for a
        // user giving up.
        out.started = false;
        out.made = zipDialog(rows, archive, password, &out.error, &out.started);
    } else {
        Meter meter(archiveProgramPath, 100);
        out.made = ZIPMTR(rows, archive, password, [&](int pct) { meter.step(std::to_string(pct)); }, &out.error);
    }
    return out;
}

}  // namespace

// --- plan and names -------------------------------------------------------

std::string executableProductCode() {
    // Drops the folder and takes the first three letters in upper case. The default "ROVAVOZI"
    // gives "ROV", which is answered as "HUV", the code under which backupMasks knows its tables.
    std::string name = rt().settings.get("program.name", "ROVAVOZI");
    auto cut = name.find_last_of("\\/");
    if (cut != std::string::npos) name = name.substr(cut + 1);
    std::string code = asciiUpper(left(name, 3));
    return code == "ROV" ? "HUV" : code;
}

// A stored code wins unless it is blank or "UXE", which both mean "not decided yet": " kev " gives
// "KEV". Then the executable's code is used if kProductCodes contains it, and "UXE" otherwise.
std::string backupStoredCode(const std::string& stored, const std::string& executableCode) {
    std::string s = asciiUpper(alltrim(stored));
    if (!s.empty() && s != "UXE") return s;
    std::string e = asciiUpper(executableCode);
    if (e.empty() || std::string(kProductCodes).find(e) == std::string::npos) e = "UXE";
    return e;
}

// The base masks followed by those of the product, whatever the case of the code. A code without
// an entry, "UXE" for instance, gets the COM and KVR masks.
std::string backupMasks(const std::string& code) {
    static const std::map<std::string, std::string> added = {
        {"KEV", "KEV*.DBF KEV*.FPT KEV*.DBT WEK*.DBF "},
        {"TUW", "TUW*.DBF TUW*.FPT TUW*.DBT "},
        {"ROQ", "ROQ*.DBF ROQ*.FPT ROQ*.DBT "},
        {"GEZ", "QVB*.DBF QVB*.FPT QVB*.DBT CLI*.DBF CLI*.FPT CLI*.DBT "},
        {"YUL", "YUL*.DBF YUL*.FPT YUL*.DBT "},
        {"HUV", "COM*.DBF COM*.FPT COM*.DBT DXO*.DBF DXO*.FPT DXO*.DBT "},
    };
    auto it = added.find(asciiUpper(code));
    return std::string(kBaseMasks) +
           (it != added.end() ? it->second : std::string("COM*.DBF COM*.FPT COM*.DBT KVR*.DBF KVR*.FPT KVR*.DBT "));
}

// Two letters of the code, the date as yymmdd and the hour: code "HUV" on 15/01/2026 at 9 gives
// "HU26011509.ZIP". A one-letter code is padded with a blank. Two backups in one hour get the same
// name, which is why freeArchiveName follows.
std::string backupArchiveName(const std::string& storedCode, const std::string& workingDate, int hour) {
    std::string key = dateToKey(workingDate);  // yyyymmdd
    return padr(left(alltrim(storedCode), 2), 2) + key.substr(2, 6) + strzero(hour, 2) + ".ZIP";
}

// Tries "_2", "_3" and so on up to "_999": with "HU26011509.ZIP" taken, the next candidate is
// "HU26011509_2.ZIP". If they are all taken the first name comes back, so the result is not proof
// of a free name. A numbered name gets its extension in upper case.
std::string freeArchiveName(const std::string& name, const std::function<bool(const std::string&)>& taken) {
    if (!taken(name)) return name;
    const std::string stem = stemOf(name), ext = extensionOf(name).empty() ? "" : "." + extensionOf(name);
    for (int n = 2; n < 1000; ++n) {
        std::string next = stem + "_" + std::to_string(n) + ext;
        if (!taken(next)) return next;
    }
    return name;
}

// The "\r" starts a new line in the message, one for each copy.
std::string backupDoneText(const std::string& archivePath, const std::vector<std::string>& copies) {
    std::string text = "Backup feito em " + archivePath;
    for (const std::string& c : copies) text += "\rC\xf3pia em " + c;
    return text;
}

// Eight characters: the letter, six of the company's name padded with blanks, and the letter
// again, with blanks and "&" then replaced by the letter. "A & B LTDA" with Q gives "QAQQQBQQ". An
// archive opens only with the password it was made with, so a change to this rule affects the
// reading of existing backups.
std::string derivedBackupPassword(const std::string& companyName, char letter) {
    std::string s = std::string(1, letter) + padr(left(companyName, 6), 6) + std::string(1, letter);
    for (char& c : s)
        if (c == ' ' || c == '&') c = letter;
    return s;
}

std::string backupPassword() {
    // Only the first character of the setting counts, and a blank setting falls back to Q. The
    // derived password also depends on MTELA, so a change to either one changes it.
    std::string letter = alltrim(rt().settings.get("backup.letter", "Q"));
    std::string derived = derivedBackupPassword(rt().MTELA, letter.empty() ? 'Q' : letter[0]);
    return privateSetting("backup.password", derived);
}

// --- collecting files -----------------------------------------------------

std::vector<std::string> filesMatching(const std::string& folder, const std::string& masks) {
    // The result follows the order of the masks, and a file is listed once, under the spelling
    // first met.
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const std::string& mask : words(masks)) {
        // The closing dot is taken off for the listing and names with a dot are then dropped:
        // "QV*." lists as "QV*" and keeps "QVCOPIAX" but not "QVSALVA.DBF".
        bool noExtension = mask.size() > 1 && mask.back() == '.';
        std::string pattern = noExtension ? mask.substr(0, mask.size() - 1) : mask;
        for (const std::string& n : listFiles(folder, pattern)) {
            if (noExtension && n.find('.') != std::string::npos) continue;
            // Masks may overlap: a file "QVB1.DBF" matches both "QV*.DBF" and "QVB*.DBF" but is
            // added once.
            if (seen.insert(upperName(n)).second) out.push_back(n);
        }
    }
    return out;
}

// Walks the listing from its end and stops at the first file more than 10 days old, so it relies
// on later names belonging to later files; whatever comes before that file is not looked at. With
// today the 15th, a file changed on the 5th is taken and one of the 4th ends the search.
std::vector<std::string> recentXmlProtocols(const std::string& folder, const Ymd& today) {
    std::vector<std::string> names = listFiles(folder, "*.xml");
    std::vector<std::string> out;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        auto p = findExisting(withBackslash(folder) + *it);
        const FileStat st = p ? statFile(*p) : FileStat{};
        // A file that vanished between the listing and this check is passed over; it must not end
        // the search.
        if (!st.exists) continue;
        const sys::LocalTime t = sys::localTimeOf(st.modified);
        Ymd d{t.year, t.month, t.day};
        if (daysBetween(d, today) > 10) break;
        out.push_back(*it);
    }
    return out;
}

// Copies the files of one table, its memo included, under a single lock, so that they match each
// other. Each distinct name ends in one list of the report: copied, failed or inUse. A problem
// with one file or table does not stop the others. `onFile` is called for copied and failed files,
// not for those in use.
CopyReport copyFilesLocked(const std::string& from, const std::vector<std::string>& names, const fs::path& to,
                           const std::function<void(const std::string&)>& onFile) {
    CopyReport report;
    const std::string folder = withBackslash(from);
    // Groups: the files of one table together, in the order first met.
    std::vector<std::string> order;
    // A map sorts by key, so `order` above keeps the sequence in which the groups were met.
    std::map<std::string, std::vector<std::string>> groups;
    std::map<std::string, bool> isTable;
    static const std::set<std::string> tableParts = {"DBF", "DBT", "FPT", "NTX", "CDX"};
    for (const std::string& n : names) {
        std::string key = upperName(n);
        bool table = false;
        // The stem ties a file to its table: "comdxo.dbt" joins the group "COMDXO.DBF" if that
        // table exists in the folder, even when the list does not name it. Without such a table
        // the file is copied alone and without a lock.
        if (tableParts.count(extensionOf(n)) && fileExists(folder + stemOf(n) + ".DBF")) {
            key = upperName(stemOf(n)) + ".DBF";
            table = true;
        }
        if (!groups.count(key)) order.push_back(key);
        auto& g = groups[key];
        bool dup = false;
        // The same name in another spelling would be copied and reported twice.
        for (auto& x : g) dup = dup || upperName(x) == upperName(n);
        if (!dup) g.push_back(n);
        isTable[key] = table;
    }
    for (const std::string& key : order) {
        const auto& files = groups[key];
        std::unique_ptr<dbf::Table> table;
        if (isTable[key]) {
            try {
                // Opened shared, so stations that have the table open can stay in it; the file
                // lock below is what holds off their writes.
                table = dbf::Table::open(folder + key, dbf::OpenMode::Shared);
            } catch (const dbf::TableError& e) {
                // Another station has the table to itself, so the whole group is reported as in
                // use and no file of it is copied.
                if (e.kind() == dbf::TableError::Kind::InUse) {
                    for (auto& f : files) report.inUse.push_back(f);
                    continue;
                }
                // Not a readable table (damaged): copied as it stands.
            }
            if (table) {
                bool locked = false;
                // A refused lock may come back as false or as an exception, and both count as one
                // missed try.
                for (int i = 0; i < kLockTries && !locked; ++i) {
                    try {
                        locked = table->lockFile();
                    } catch (const dbf::TableError&) {
                        locked = false;
                    }
                    // No pause after the last try, since nothing follows it.
                    if (!locked && i + 1 < kLockTries) std::this_thread::sleep_for(kLockPause);
                }
                if (!locked) {
                    for (auto& f : files) report.inUse.push_back(f);
                    // Leaving the loop body destroys the table object, so nothing of this group
                    // stays open.
                    continue;
                }
            }
        }
        for (const std::string& f : files) {
            auto src = findExisting(folder + f);
            // The copy takes the source's spelling on the host, not the one in the list. A file
            // that is gone by now counts as failed.
            bool ok = src && isRegularFile(*src) && copyWhole(*src, to / src->filename());
            (ok ? report.copied : report.failed).push_back(f);
            if (onFile) onFile(f);
        }
        // Unlocked only after the last file of the group: released earlier, a writer could change
        // the memo between the two copies. An error here is ignored because the copies are already
        // made.
        if (table) {
            try {
                table->unlock();
                table->close();
            } catch (const dbf::TableError&) {
            }
        }
    }
    return report;
}

// --- QVZIP ----------------------------------------------------------------

bool QVZIP(std::string cArchive, const std::string& cData, const std::string& cPassword, const std::string& cDrive,
           const std::string& cOpt1, const std::string& cOpt2, const std::vector<std::string>& aFiles,
           const std::string& cDir) {
    (void)cDrive;
    (void)cOpt2;  // folders are never stored
    // The files come from the first source that applies: the caller's list, the rows of QVZIP.DBF,
    // the masks of the plan table QVSALVA.DBF when cData is shorter than three characters, or
    // cData itself read as masks.
    Runtime& r = rt();
    cArchive = alltrim(cArchive);
    // Only the last three letters are compared, in any case: "COPIA" becomes "COPIA.ZIP" and
    // "copia.zip" stays.
    if (upperName(right(cArchive, 3)) != "ZIP") cArchive += ".ZIP";
    std::vector<ZipRow> rows;
    std::string data = alltrim(cData);
    if (!aFiles.empty()) {
        rows = rowsFromPaths(aFiles);
    } else if (upperName(data) == "QVZIP.DBF") {
        if (!fileExists(r.DIRE_REDE + "QVZIP.DBF")) {
            QV_ENTER(2, "QVZIP n\xe3o encontrado");
            return false;
        }
        std::vector<std::string> paths;
        try {
            auto t = dbf::Table::open(r.DIRE_REDE + "QVZIP.DBF", dbf::OpenMode::ReadOnly);
            for (t->goTop(); !t->eof(); t->skip()) paths.push_back(t->getText("DES"));
            t->close();
        } catch (const dbf::TableError&) {
            QV_ENTER(2, "QVZIP n\xe3o encontrado");
            return false;
        }
        rows = rowsFromPaths(paths);
    } else {
        std::string masks = data;
        // An empty cData falls here as well, so calling without files or masks zips what the plan
        // table lists.
        if (data.size() < 3) {
            if (!fileExists(r.DIRE_REDE + "QVSALVA.DBF")) {
                QV_ENTER(2, "QVSALVA n\xe3o encontrado");
                return false;
            }
            masks.clear();
            try {
                auto t = dbf::Table::open(r.DIRE_REDE + "QVSALVA.DBF", dbf::OpenMode::ReadOnly);
                // The blank keeps the last mask of one row from running into the first mask of the
                // next.
                for (t->goTop(); !t->eof(); t->skip()) masks += t->getText("DES") + " ";
                t->close();
            } catch (const dbf::TableError&) {
                QV_ENTER(2, "QVSALVA n\xe3o encontrado");
                return false;
            }
        }
        if (marker("DEVAZE")) QV_ENTER(2, alltrim(cDir) + "\r" + masks);
        rows = rowsFromMasks(masks, cDir);
    }
    // A blank or empty cOpt1 asks for the window with its buttons; anything else zips at once
    // behind a meter.
    bool interactive = cOpt1 == " " || cOpt1.empty();
    ZipOutcome out = zipRows(rows, cArchive, cPassword, interactive);
    // The user gave up in the window: false, but without a message, since nothing failed.
    if (!out.started) return false;
    if (!out.made) {
        QV_ENTER(2, "Falha na compacta\xe7\xe3o: " + out.error);
        return false;
    }
    // Files in use do not make the call fail; the archive exists without them and the user is told
    // which they are.
    if (!out.staged.inUse.empty())
        QV_ENTER(2, "Arquivos em uso, n\xe3o compactados: " + joined(out.staged.inUse));
    if (interactive)
        QV_ENTER(2, std::to_string(out.count) + " arquivos compactados" +
                        (cPassword.empty() ? std::string() : std::string("\re criptografados (com senha)")));
    return true;
}

// --- QVUNZIP --------------------------------------------------------------

namespace {

// What a restore does with one archive entry.
enum class Role { Table, Memo, Index, Plain, Skip };

// One table of a restore.
struct RestoredTable {
    std::string stem;                      // "COMDXO"
    const schema::TableDef* def = nullptr;  // its registry entry; null for a listed table the system does not know
    bool hasDbf = false, hasDbt = false;
    std::string dbfName, dbtName;          // bare names in the archive (1252)
    // In the target folder while the restore runs:
    std::optional<dbf::os::File> oldHold;  // the old table, held exclusively
    std::unique_ptr<dbf::Table> fresh;     // the new table as its work file, held exclusively
};

// The registry table whose index file is `tag`, or null.
const schema::TableDef* tableOfIndex(const std::string& tag) {
    // Returns the first table of the registry that has this index. Work tables are passed over, so
    // their index files are not recognised as belonging to the system.
    for (const schema::TableDef& t : schema::allTables()) {
        if (t.origin == schema::Origin::Work) continue;
        if (t.index(tag)) return &t;
    }
    return nullptr;
}

// A work table counts as unknown here, so a restore takes it only when the caller lists it by
// name.
const schema::TableDef* systemTable(const std::string& stem) {
    const schema::TableDef* t = schema::findTable(stem);
    return t && t->origin != schema::Origin::Work ? t : nullptr;
}

// A restore refused: the entry (or table) and why, in the user's words.
struct Refusal {
    std::string text;
};

// Holds `path` the way an exclusive opening does, whatever its contents (a
// damaged table too): nullopt when another station has it open.
std::optional<dbf::os::File> holdExclusively(const std::string& path) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        dbf::os::File f = dbf::os::File::open(path, true);
        // A refused lock means that another station has the file open, and waiting would not be
        // right here: the user is asked to try later.
        if (!f.tryLock(dbf::kExclusiveByte, 1, true)) return std::nullopt;
        // Between the open and the lock another station may have put a new file in this place by
        // renaming. The lock would then be on the old file, so the path is opened again.
        if (f.isSameFileAs(path)) return f;
    }
    return std::nullopt;
}

// Checks an extracted table as a whole: it opens as a table, its size is the
// header plus its records (an end-of-file mark allowed), and every memo it
// points to lies within its memo file. Throws Refusal.
void checkTableWhole(const fs::path& dbfFile, const std::string& shown) {
    // A Refusal thrown in this block passes the TableError handler below untouched, so the size
    // message reaches the user as written.
    try {
        auto t = dbf::Table::open(dbfFile.string(), dbf::OpenMode::ReadOnly);
        const FileStat st = statFile(dbfFile);
        const std::uint64_t size = st.size;
        // The first 12 bytes of a DBF are enough: bytes 8 and 9 hold the header's length, bytes 10
        // and 11 the length of one record.
        std::string header(12, '\0');
        {
            auto f = dbf::os::File::open(dbfFile.string(), false);
            f.readAt(0, header.data(), header.size());
        }
        // The low byte comes first: 0x81 0x00 reads as 129. The cast to an unsigned byte keeps
        // values above 127 from turning negative.
        auto u16 = [&](int at) { return std::uint32_t(std::uint8_t(header[at])) | std::uint32_t(std::uint8_t(header[at + 1])) << 8; };
        // Worked out in 64 bits so that a large table cannot overflow. A header of 129 bytes and
        // 10 records of 40 give 529, and a file of 529 or 530 bytes passes.
        const std::uint64_t expected = u16(8) + std::uint64_t(t->recCount()) * u16(10);
        if (!st.exists || (size != expected && size != expected + 1))
            throw Refusal{shown + ": tabela incompleta ou com sobra (" + std::to_string(size) + " bytes, esperados " +
                          std::to_string(expected) + ")"};
        std::vector<int> memos;
        for (int i = 0; i < t->fieldCount(); ++i)
            if (t->field(i).type == 'M') memos.push_back(i);
        if (!memos.empty()) {
            // Deleted rows have memos too and must be read, so hiding them is switched off for the
            // walk. The switch is not tied to this table, so it has to be put back on the way out
            // by exception as well.
            const bool hidden = dbf::deletedHidden();
            dbf::setDeletedHidden(false);
            try {
                // The texts are not used; reading them is the test, since a memo that cannot be
                // read throws.
                for (t->goTop(); !t->eof(); t->skip())
                    for (int i : memos) (void)t->getMemo(i);
            } catch (...) {
                dbf::setDeletedHidden(hidden);
                throw;
            }
            dbf::setDeletedHidden(hidden);
        }
        t->close();
    } catch (const dbf::TableError& e) {
        // "Not found" about a file other than the table itself means its memo is missing, which
        // deserves a clearer message than "not a valid table".
        if (e.kind() == dbf::TableError::Kind::NotFound && e.file() != dbfFile.string())
            throw Refusal{shown + ": o arquivo de memo " + upperName(archive::entryBareName(e.file())) + " n\xe3o est\xe1 no arquivo compactado"};
        // The engine's words without the private folder's path.
        std::string why = e.what();
        const std::string tail = ": " + e.file();
        if (why.size() > tail.size() && why.compare(why.size() - tail.size(), tail.size(), tail) == 0)
            why.resize(why.size() - tail.size());
        throw Refusal{shown + ": n\xe3o \xe9 uma tabela v\xe1lida (" + why + ")"};
    }
}

// A write refused in the folder, told by the file `shown`.
Refusal writeRefusal(const dbf::TableError& e, const std::string& shown) {
    // Only a full disk and a missing permission get words of their own; other errors keep the
    // engine's text.
    if (e.kind() == dbf::TableError::Kind::DiskFull) return Refusal{shown + ": disco cheio"};
    if (e.kind() == dbf::TableError::Kind::NoPermission) return Refusal{shown + ": sem permiss\xe3o para gravar"};
    return Refusal{shown + ": " + e.what()};
}

// Copies a host file to `to` (a new work file of the swap) with its bytes
// flushed; throws Refusal naming `shown`.
void copyFlushed(const fs::path& from, const std::string& to, const std::string& shown) {
    try {
        dbf::os::File src = dbf::os::File::open(from.string(), false);
        dbf::os::File dst = dbf::os::File::create(to);
        // Copied in pieces of 1 MiB, so the size of the table does not decide the memory used. A
        // read of 0 bytes is the end, and an empty source gives an empty file.
        std::string buf(std::size_t(1) << 20, '\0');
        for (std::uint64_t off = 0;;) {
            const std::size_t n = src.readAt(off, buf.data(), buf.size());
            if (n == 0) break;
            dst.writeAt(off, buf.data(), n);
            off += n;
        }
        // Flushed before the swap may put the file in place; otherwise a power cut could leave the
        // new name with missing contents.
        dst.sync();
        dst.close();
    } catch (const dbf::TableError& e) {
        throw writeRefusal(e, shown);
    }
}

}  // namespace

// Restores tables in stages, each of which can refuse: choose the entries, extract and check them,
// hold the old tables, build the new files, swap. An empty aFiles takes the system's tables; a
// list narrows the choice and may also add other files. The result is true when no error was met;
// entries that were skipped do not make it false.
bool QVUNZIP(const std::string& cZip, const std::vector<std::string>& aFiles, std::string cMessage, std::string cDir,
             bool lShow, const std::string& cPassword) {
    Runtime& r = rt();
    std::string shortName = cZip;
    if (auto cut = shortName.find_last_of("\\/:"); cut != std::string::npos) shortName = shortName.substr(cut + 1);
    if (cMessage.empty()) cMessage = "Descompactando Arquivo " + shortName;
    if (isBlank(cDir)) cDir = r.DIRE_REDE;
    cDir = withBackslash(alltrim(cDir));

    std::vector<std::string> listed;  // the caller's list (upper case)
    for (const auto& f : aFiles)
        if (!isBlank(f)) listed.push_back(upperName(alltrim(f)));
    auto isListed = [&](const std::string& n) {
        return std::find(listed.begin(), listed.end(), n) != listed.end();
    };

    std::vector<std::string> skipped;       // names not taken, told to the user
    std::map<std::string, RestoredTable> tables;  // by stem
    std::vector<std::string> plain;         // other listed files
    std::string error;
    {
        // The inner block ends before any message is shown, so the wait window is already closed
        // by then.
        std::unique_ptr<Wait> wait;
        if (lShow) wait = std::make_unique<Wait>(cMessage);
        std::vector<dbf::os::File> unused;
        try {
            auto zip = findExisting(cZip);
            if (!zip) throw Refusal{"arquivo n\xe3o encontrado"};
            fs::path target;
            try {
                target = hostPath(cDir);
            } catch (const FileError& e) {
                throw Refusal{e.what()};
            }
            // Which entries are taken: the system's tables, their memos and
            // index files; other names only when the caller lists them.
            std::vector<archive::ZipEntryInfo> entries;
            std::string why;
            if (!archive::listZip(*zip, entries, &why)) throw Refusal{why};
            std::vector<std::string> wanted;  // bare names to extract (UTF-8)
            for (const auto& e : entries) {
                if (e.directory) continue;
                std::string bare = archive::entryBareName(e.name), name;
                // The program's names are in code page 1252. An entry whose name has no form there
                // cannot be matched with a table and is reported as skipped.
                if (!tryUtf8ToCp1252(bare, name)) {
                    skipped.push_back(bare);
                    continue;
                }
                name = upperName(name);
                // What a caller's list leaves out was not asked for, so it is not reported as
                // skipped either.
                if (!listed.empty() && !isListed(name)) continue;
                const std::string ext = extensionOf(name), stem = upperName(stemOf(name));
                // Stays Skip for FPT and CDX files and for index files of no known table, even
                // when the caller lists them.
                Role role = Role::Skip;
                if (ext == "DBF" || ext == "DBT")
                    role = (systemTable(stem) || isListed(name)) ? (ext == "DBF" ? Role::Table : Role::Memo) : Role::Skip;
                else if (ext == "NTX")
                    role = tableOfIndex(stem) ? Role::Index : Role::Skip;
                else if (ext != "FPT" && ext != "CDX" && isListed(name))
                    role = Role::Plain;
                if (role == Role::Skip) {
                    skipped.push_back(name);
                    continue;
                }
                if (role == Role::Index) continue;  // rebuilt from the restored table below
                if (role == Role::Plain) {
                    plain.push_back(name);
                } else {
                    // Table and memo meet in one record through their stem, whichever of them
                    // comes first in the archive.
                    RestoredTable& t = tables[stem];
                    t.stem = stem;
                    t.def = systemTable(stem);
                    (role == Role::Table ? t.hasDbf : t.hasDbt) = true;
                    (role == Role::Table ? t.dbfName : t.dbtName) = name;
                }
                // Kept as the archive spells it, in UTF-8, because extractZip is asked for names
                // in that form.
                wanted.push_back(bare);
            }
            // Index files of tables that are not restored are not taken.
            for (const auto& e : entries) {
                std::string name;
                if (e.directory || !tryUtf8ToCp1252(archive::entryBareName(e.name), name)) continue;
                name = upperName(name);
                if (extensionOf(name) != "NTX" || (!listed.empty() && !isListed(name))) continue;
                const schema::TableDef* owner = tableOfIndex(upperName(stemOf(name)));
                // count() has to come first: operator[] alone would add an empty record, and the
                // memo check below would then refuse the whole restore.
                if (owner && (!tables.count(owner->file) || !tables[owner->file].hasDbf)) skipped.push_back(name);
            }
            // The table's records hold the positions of their texts in the memo file, so a memo
            // without the table it was saved with would not fit the one in the folder.
            for (const auto& [stem, t] : tables)
                if (!t.hasDbf) throw Refusal{t.dbtName + ": memo sem a tabela " + stem + ".DBF"};

            // The whole archive is read and checked before anything is replaced.
            WorkFolder work("QVUNZIP");
            if (!work.ok()) throw Refusal{"pasta de trabalho"};
            std::vector<fs::path> written;
            // With nothing wanted there is no extraction; the later loops find no work and the
            // call ends well, telling only what was skipped.
            if (!wanted.empty() && !archive::extractZip(*zip, work.path(), wanted, cPassword, &written, &why))
                throw Refusal{why};
            // Finds an extracted file by its upper-case 1252 name, the form used for tables and
            // plain files here. Gives an empty path when there is none.
            auto extracted = [&](const std::string& name) -> fs::path {
                for (const fs::path& p : written) {
                    std::string n;
                    if (tryUtf8ToCp1252(p.filename().string(), n) && upperName(n) == name) return p;
                }
                return {};
            };
            for (auto& [stem, t] : tables) {
                fs::path dbfFile = extracted(t.dbfName);
                // The memo is looked for beside the table under its own name.
                if (t.hasDbt) {
                    // On a host that tells upper from lower case, "comdxo.DBF" and "COMDXO.dbt"
                    // would not be found as a pair, so the memo is renamed to "comdxo.DBT".
                    fs::path dbtFile = extracted(t.dbtName);
                    fs::path beside = work.path() / (dbfFile.stem().string() + ".DBT");
                    if (dbtFile != beside) moveFile(dbtFile, beside);
                }
                checkTableWhole(dbfFile, t.dbfName);
            }

            // Exclusive use of every table touched (its index files included),
            // taken before anything is written into the folder.
            for (auto& [stem, t] : tables) {
                // A table that is not in the folder yet has nothing to hold, and oldHold stays
                // empty. The holds gained so far are kept while the next table is tried, so no
                // station can enter one of them in between.
                if (auto old = findExisting(cDir + stem + ".DBF")) {
                    try {
                        t.oldHold = holdExclusively(old->string());
                    } catch (const dbf::TableError& e) {
                        throw Refusal{openFailureText(e, cDir + stem)};
                    }
                    if (!t.oldHold)
                        throw Refusal{"Informa\xe7\xf5" "es em uso por outro usu\xe1rio\r" + cDir + stem + "\rTente depois !"};
                }
            }
            // The new files go beside the old ones as the work files of one
            // crash-safe swap (a restore stopped at any write leaves the old
            // files or the new ones, completed at the next start); each new
            // table is held exclusively and its index files built before the
            // swap is made.
            try {
                // Settles what an interrupted swap left in this folder before a new one begins. An
                // error here does not stop the restore.
                recoverTableSwaps(target.string());  // a restore stopped earlier
            } catch (const dbf::TableError&) {
            }
            // `targets` are the files the swap puts in place and `gone` those it takes away: an
            // old memo beside a new table that has none would otherwise stay behind.
            std::vector<std::string> targets, gone;
            for (auto& [stem, t] : tables) {
                targets.push_back(stem + ".DBF");
                if (t.hasDbt) targets.push_back(stem + ".DBT");
                else if (findExisting(cDir + stem + ".DBT")) gone.push_back(stem + ".DBT");
                if (t.def)
                    for (const schema::IndexDef& ix : t.def->indexes) targets.push_back(ix.tag + ".NTX");
            }
            // Declared outside the try block so that the handler below can drop it once the tables
            // are closed.
            std::optional<FileSwap> swap;
            try {
                swap.emplace(target.string(), targets, gone);
                for (auto& [stem, t] : tables) {
                    const std::string dbfWork = swap->work(stem + ".DBF");
                    copyFlushed(extracted(t.dbfName), dbfWork, t.dbfName);
                    if (t.hasDbt)
                        copyFlushed(work.path() / (extracted(t.dbfName).stem().string() + ".DBT"),
                                    swap->work(stem + ".DBT"), t.dbtName);
                    try {
                        t.fresh = dbf::Table::open(dbfWork, dbf::OpenMode::Exclusive);
                    } catch (const dbf::TableError& e) {
                        throw Refusal{openFailureText(e, cDir + stem)};
                    }
                    // A listed table that the registry does not know has no index definitions, so
                    // only its data files are swapped.
                    if (t.def) {
                        for (const schema::IndexDef& ix : t.def->indexes) {
                            std::optional<schema::KeyProblem> problem;
                            // Built in the private folder (the builder's own
                            // work file never lands in the data folder), then
                            // copied in as the swap's work file.
                            const fs::path built = work.path() / (ix.tag + ".NTX");
                            try {
                                problem = schema::buildIndexFile(*t.fresh, built.string(), ix.key);
                            } catch (const dbf::TableError& e) {
                                throw writeRefusal(e, ix.tag + ".NTX");
                            }
                            // A key that cannot be built comes back as a value, not as an
                            // exception; `field` is filled when the cause is a missing field.
                            if (problem)
                                throw Refusal{ix.tag + ".NTX: " + (problem->field.empty() ? problem->message
                                                                                           : "campo " + problem->field + " ausente")};
                            copyFlushed(built, swap->work(ix.tag + ".NTX"), ix.tag + ".NTX");
                        }
                    }
                }
                try {
                    swap->commit();
                } catch (const dbf::TableError& e) {
                    // Until the swap is ready nothing in the folder has been replaced, so the
                    // error goes on as an ordinary failure and the work files are dropped.
                    if (!swap->ready()) throw;
                    // The swap is made: completed at the next start.
                    throw Refusal{std::string(e.what()) +
                                  "\rA restaura\xe7\xe3o ser\xe1 conclu\xed" "da quando o sistema for aberto novamente."};
                }
            } catch (...) {
                // The new tables are open on the swap's work files, so they are closed before the
                // swap removes those files.
                for (auto& [stem, t] : tables) t.fresh.reset();
                swap.reset();  // not committed: the work files go
                throw;
            }
            // The new files are in place by now, so an error on closing no longer changes the
            // outcome. The old tables were held until here to keep other stations out during the
            // swap.
            for (auto& [stem, t] : tables) {
                try {
                    t.fresh->close();
                } catch (const dbf::TableError&) {
                }
                if (t.oldHold) t.oldHold->close();
            }
            // Done after the tables, one file at a time and outside the swap. A failure here is
            // collected and the rest goes on, so the call can return false although the tables
            // were restored.
            for (const std::string& name : plain) {
                // An existing file is replaced under its own spelling; a host that tells upper
                // from lower case would otherwise end up with two files.
                auto existing = findExisting(cDir + name);
                if (!copyWhole(extracted(name), existing ? *existing : target / extracted(name).filename()))
                    error += (error.empty() ? "" : "\r") + name + ": n\xe3o foi gravado";
            }
        } catch (const Refusal& refusal) {
            error = refusal.text;
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    const bool ok = error.empty();
    // With lShow off the reason is shown nowhere, and the caller has only the result.
    if (!ok && lShow) r.ui->inform("Erro descompactando arquivo: " + shortName + "\r" + error, "Erro !!!");
    if (ok && lShow && !skipped.empty())
        attention("Arquivos n\xe3o restaurados (n\xe3o s\xe3o tabelas do sistema):\r" + joined(skipped));
    return ok;
}

// --- QVSALVA --------------------------------------------------------------

namespace {

struct Plan {
    std::string code;   // stored QVI
    std::string masks;  // masks that follow the executable's code
    std::string drive;  // DRV
};

// Step 1 and 2: the plan table, created and upgraded when needed.
std::optional<Plan> readPlan() {
    // Returns the first row's code and drive, with masks that follow the executable. The table is
    // opened for exclusive use, so a station that finds another one in it gets the message and no
    // backup.
    Runtime& r = rt();
    const std::string path = r.DIRE_REDE + "QVSALVA.DBF";
    const dbf::FieldList& fields = schema::findTable("QVSALVA")->fields;
    try {
        if (!fileExists(path)) {
            dbf::Table::create(path, fields);
            auto t = dbf::Table::open(path, dbf::OpenMode::Exclusive);
            // The new row leaves QVI blank, so the code is worked out and stored further down, in
            // the same call.
            t->appendBlank();
            t->setText("DES", kBaseMasks);
            t->setText("DRV", "C");
            t->close();
        }
        auto t = dbf::Table::open(path, dbf::OpenMode::Exclusive);
        // A plan table without QVI comes from an older structure. Its rows are read into memory
        // and the table closed first, because the new one is created under the same path.
        if (!t->hasField("QVI")) {
            // The structure upgrade: the rows are kept, the field added.
            std::vector<std::pair<std::string, std::string>> rows;
            for (t->goTop(); !t->eof(); t->skip())
                rows.push_back({t->hasField("DES") ? t->getText("DES") : "", t->hasField("DRV") ? t->getText("DRV") : ""});
            t->close();
            t.reset();
            dbf::Table::create(path, fields);
            t = dbf::Table::open(path, dbf::OpenMode::Exclusive);
            for (auto& [des, drv] : rows) {
                t->appendBlank();
                t->setText("DES", des);
                t->setText("DRV", drv);
            }
            t->commit();
        }
        Plan plan;
        t->goTop();
        std::string stored = t->eof() ? "" : alltrim(t->getText("QVI"));
        std::string exe = executableProductCode();
        std::string maskCode = exe;
        // The stored code names the archive, while the masks follow the executable. With "KEV"
        // stored and an executable of code "HUV", the archive's name begins with "KE" and the
        // masks are those of COM and DXO. Only a blank or "UXE" code is replaced and saved.
        if (stored.empty() || asciiUpper(stored) == "UXE") {
            maskCode = backupStoredCode("", exe);
            // A plan table without rows has nowhere to store the code; it is then used for this
            // run only, with drive C.
            if (!t->eof()) t->setText("QVI", maskCode);
            stored = maskCode;
        }
        plan.code = stored;
        plan.masks = backupMasks(maskCode);
        plan.drive = t->eof() ? "C" : alltrim(t->getText("DRV"));
        t->close();
        return plan;
    } catch (const dbf::TableError&) {
        r.ui->inform("N\xe3o foi poss\xedvel executar esta atividade.\rAcionar a ZIRirurarozev", "Aten\xe7\xe3o");
        return std::nullopt;
    }
}

// Step 3: the drive dialog; nullopt when the user gave up.
std::optional<std::string> askDrive(const std::string& archivePath, const std::string& drive) {
    HouseDialog dlg("SALVA Banco de Dados", 0, 0, 6, 50, rt().OTELAO);
    dlg.setObjectName("QVSALVA");
    dlg.setCentred(true);
    houseSay(&dlg, 0.8, 1, "Drive destino (" + archivePath + ")");
    std::string letter = padr(left(drive, 1), 1);
    TVGetOptions o;
    o.name = "DRV";
    o.value = GetBinding::of(letter);
    o.picture = "@!";
    o.row = 2.2;
    o.col = 1;
    o.width = 20;
    // The dialog is the parent and deletes the field with itself, as Qt does with child objects.
    new TVGet(&dlg, o);
    // Stays empty when the window is closed without a button, which then counts as giving up.
    std::string pressed;
    houseButton(&dlg, 3.8, 10, "&Ok", [&] { pressed = FECHAW(&dlg, "O"); }, 40, 12);
    houseButton(&dlg, 3.8, 24, "&Desistir", [&] { pressed = FECHAW(&dlg, "D"); }, 40, 12);
    rt().ui->runDialog(dlg);
    if (pressed != "O") return std::nullopt;
    std::string d = upper(alltrim(letter));
    // An answer that does not start with a letter becomes C: "" and "1" give "C", "d" gives "D".
    // The cast is needed because isalpha is undefined for negative values, and accented 1252
    // letters are negative where char is signed.
    if (d.empty() || !std::isalpha(static_cast<unsigned char>(d[0]))) d = "C";
    return d.substr(0, 1);
}

// Step 7: the e-invoice folder of the installation.
std::string invoiceFolder() {
    // Starts from a default folder, which DIRNFE in the first row of COMPAR.DBF may replace. An
    // empty result, given when that table cannot be read, tells the caller to leave the e-invoices
    // out.
    Runtime& r = rt();
    std::string folder = "C:\\ZIB\\";
    if (fileExists(r.DIRE_REDE + "COMPAR.DBF")) {
        try {
            auto t = dbf::Table::open(r.DIRE_REDE + "COMPAR.DBF", dbf::OpenMode::Shared);
            t->goTop();
            if (!t->eof() && t->hasField("DIRNFE")) {
                std::string v = alltrim(t->getText("DIRNFE"));
                if (!v.empty()) folder = v;
            }
            t->close();
        } catch (const dbf::TableError&) {
            return "";
        }
        // A network path or one with a drive letter is used as it stands; any other value is a
        // folder name still to be found.
        bool placed = folder.rfind("\\\\", 0) == 0 || (folder.size() > 1 && folder[1] == ':');
        if (!placed) {
            std::string name = folder;
            while (!name.empty() && name.front() == '\\') name.erase(0, 1);
            folder = "C:\\ZIB\\";
            std::string root = r.QVDRIVE;
            while (!root.empty() && (root.back() == '\\' || root.back() == '/')) root.pop_back();
            // Tried in this order, and the first folder that holds ZIB.EXE wins: "NFE" with
            // QVDRIVE "F:\" is looked for first as "F:\SISTEMAS_QV\NFE\". If none fits, the
            // default folder remains.
            for (const char* sub : {"\\SISTEMAS_QV\\", "\\SISTEMAS\\", "\\SISTEMA\\", "\\QV\\", "\\"}) {
                std::string candidate = root + sub + withBackslash(name);
                if (fileExists(candidate + "ZIB.EXE")) {
                    folder = candidate;
                    break;
                }
            }
        }
    }
    return withBackslash(folder);
}

void copyInvoiceXml(const fs::path& staging) {
    std::string folder = invoiceFolder();
    // Without ZIB.EXE the folder is not taken for an e-invoice installation, and the backup goes
    // on without these files.
    if (folder.empty() || !fileExists(folder + "ZIB.EXE")) return;
    std::string protocols = folder + "REMESSA\\PROTOCOLOS\\";
    Wait wait("Pegando XML");
    Ymd today = rt().clock.now().date;
    for (const std::string& n : recentXmlProtocols(protocols, today)) {
        auto src = findExisting(protocols + n);
        // A protocol that cannot be copied is left out without a message; it does not hold up the
        // backup of the tables.
        if (src) copyWhole(*src, staging / src->filename());
    }
}

// Removes what is in the folder but keeps the folder itself, which the copies are about to go
// into.
void emptyFolder(const fs::path& folder) {
    for (const FolderEntry& e : folderEntries(folder)) {
        try {
            removeTree(folder / e.name);
        } catch (const FileError&) {
            // What cannot be removed stays; the work goes on without it.
        }
    }
}

}  // namespace

// Runs one backup and returns the archive's bare name, or "" when none was made. Mode "*" is the
// silent run: no drive dialog, drive C and no closing message, though notes and failures are still
// shown. Making the archive decides the result; a copy that fails afterwards only adds a message.
std::string QVSALVA(const std::string& cProduct, const std::string& cMode) {
    (void)cProduct;
    Runtime& r = rt();
    auto plan = readPlan();
    if (!plan) return "";
    try {
        // The masks are also left in a file of the data folder. The backup does not depend on it,
        // so an error is ignored.
        atomicReplace(r.DIRE_REDE + "QVSALVAS", plan->masks);
    } catch (const FileError&) {
    }
    // Read once, so the archive's name and the log row carry the same hour even when the run
    // passes a full hour.
    const DateTime now = r.clock.now();
    const bool silent = cMode == "*";
    // The folders the archive goes to; a name one of them already holds
    // (an earlier backup of the same hour) is never overwritten.
    const std::string serverFolder = settingText("QVCOPIAX", false);
    std::string otherFolder;
    for (char c : settingText("QVDIRSAL.QVI", true)) otherFolder += c;
    // The name must be free in each place a copy may go to, so that the archive has one name
    // everywhere. A place that cannot be checked counts as free.
    auto nameFor = [&](const std::string& drive) {
        return freeArchiveName(backupArchiveName(plan->code, r.QVDATE(), now.hour), [&](const std::string& n) {
            std::vector<std::string> places = {withBackslash(r.DIR_TEMP), "C:\\TEMP\\"};
            if (drive != "C") places.push_back(drive + ":\\");
            if (!serverFolder.empty()) places.push_back(withBackslash(serverFolder));
            if (!otherFolder.empty()) places.push_back(withBackslash(otherFolder));
            for (const std::string& place : places) {
                try {
                    if (fileExists(place + n)) return true;
                } catch (const FileError&) {
                }
            }
            return false;
        });
    };
    std::string drive = silent ? "C" : upper(alltrim(left(plan->drive, 1)));
    if (drive.empty() || !std::isalpha(static_cast<unsigned char>(drive[0]))) drive = "C";
    std::string name = nameFor(drive);
    if (marker("DEVAZE")) QV_ENTER(2, plan->masks);

    if (!silent) {
        auto chosen = askDrive(withBackslash(r.DIR_TEMP) + name, plan->drive);
        if (!chosen) return "";
        drive = *chosen;
        // The search is done again because the chosen drive may already hold the name; the archive
        // can then get a higher number than the one the dialog showed.
        name = nameFor(drive);
    }
    const std::string archivePath = withBackslash(r.DIR_TEMP) + name;
    const std::string password = backupPassword();
    if (marker("QVVERSAL")) QV_ENTER(2, plan->masks);
    // Straight from the masks (QVZIPANT.QVI): the interactive zip window, no
    // e-invoice files and no copies but the drive's.
    const bool straight = marker("QVZIPANT.QVI");

    const std::string stagingProgram = withBackslash(r.DIR_TEMP) + "QVSALVA\\";
    makeFolder(stagingProgram);
    // The folder's presence is what counts, so one left by an earlier run serves as well.
    if (!folderExists(stagingProgram)) {
        QV_ENTER(2, "Falha no Backup. Acionar a DEVeradavizav");
        return "";
    }
    const fs::path staging = hostPath(stagingProgram);
    emptyFolder(staging);  // never archive what an earlier run left

    // Has to come after the emptying, which would remove the XML files again, and before the
    // staging folder is listed for the zip.
    if (!straight) copyInvoiceXml(staging);

    // Only names are gathered here. A file that disappears before its turn to be copied ends among
    // the failed ones.
    std::vector<std::string> files = filesMatching(r.DIRE_REDE, plan->masks);
    CopyReport report;
    {
        Meter meter("Preparando Cadastros (" + drive + ")", double(files.size()));
        try {
            atomicReplace(r.DIRE_REDE + "BACKUP_X.TXT", plan->masks);
        } catch (const FileError&) {
        }
        report = copyFilesLocked(r.DIRE_REDE, files, staging, [&](const std::string&) { meter.step(); });
    }
    if (marker("QVVERSAL")) QV_ENTER(2, plan->masks + "\r" + archivePath);

    std::vector<ZipRow> rows;
    // Lists the staging folder, not `files`: this takes in the XML files and leaves out what could
    // not be copied.
    for (const std::string& n : listFiles(stagingProgram, "*")) {
        auto p = findExisting(stagingProgram + n);
        if (p) rows.push_back({n, *p});
    }
    std::string error;
    bool made = false;
    fs::path archive = hostPath(archivePath);
    discardFile(archive);  // an older archive of the same hour never counts
    if (straight) {
        bool started = false;
        made = zipDialog(rows, archive, password, &error, &started);
        // Closing the window without starting gives no error text of its own, so one is supplied
        // for the failure message.
        if (!started) error = "cancelado";
    } else {
        Meter meter(name, 100);
        made = ZIPMTR(rows, archive, password, [&](int pct) { meter.step(std::to_string(pct)); }, &error);
    }

    std::vector<std::string> notes;
    std::vector<std::string> copies;  // where else the archive was put
    if (made && !straight) {
        std::string server = serverFolder;
        if (!server.empty()) {
            server = withBackslash(server);
            Wait wait("Copiando p/Servidor");
            std::vector<std::string> tables;
            // The server gets the folder's tables with these extensions whatever the plan's masks
            // say, as loose files beside the archive.
            for (const char* m : {"*.DBF", "*.FPT", "*.CDX"})
                for (auto& n : listFiles(r.DIRE_REDE, m)) tables.push_back(n);
            try {
                if (!folderExists(server)) makeFolder(server);
                CopyReport serverCopy = copyFilesLocked(r.DIRE_REDE, tables, hostPath(server));
                if (!serverCopy.failed.empty() || !serverCopy.inUse.empty())
                    notes.push_back("C\xf3pia no servidor incompleta: " + joined(serverCopy.failed) +
                                    (serverCopy.inUse.empty() ? "" : " (em uso: " + joined(serverCopy.inUse) + ")"));
            } catch (const FileError& e) {
                notes.push_back(e.what());
            }
            // Tried even when the loose tables were copied only in part; the two results are noted
            // separately.
            if (!copyProgramFile(archivePath, server + name)) notes.push_back("Backup n\xe3o foi gerado em " + server);
            else copies.push_back(server + name);
        }
    }
    {
        Meter meter("Ajustando Cadastros", 1);
        // The staged copies are needed only until the archive is written, so they go now. They
        // stay when the temporary and the data folder are the same.
        if (hostPath(r.DIR_TEMP) != hostPath(r.DIRE_REDE)) emptyFolder(staging);
        // A copy in C:\TEMP only when the temporary folder lies elsewhere:
        // within it, the archive is already on the user's own drive.
        if (made && !straight && folderExists("C:\\TEMP\\") && !liesUnder(r.DIR_TEMP, "C:\\TEMP\\") &&
            copyProgramFile(archivePath, "C:\\TEMP\\" + name))
            copies.push_back("C:\\TEMP\\" + name);
    }

    if (made) {
        // Drive C gets no extra copy here. Failing on another drive is told at once, while the
        // other places add to the notes.
        if (drive != "C") {
            Wait wait("Gerando Salva em " + drive + ":");
            if (!copyProgramFile(archivePath, drive + ":\\" + name))
                r.ui->inform("Backup feito no " + archivePath + "\rn\xe3o foi feito em " + drive + ":" + name,
                             "Aten\xe7\xe3o");
            else copies.push_back(drive + ":\\" + name);
        }
        if (!otherFolder.empty()) {
            const std::string other = withBackslash(otherFolder);
            Wait wait("Gerando Salva em " + other);
            if (!copyProgramFile(archivePath, other + name)) notes.push_back("Backup n\xe3o foi gerado em " + other);
            else copies.push_back(other + name);
        }
        // Before anyone logs in (the backup at start) the row names the start-up.
        const std::string who = isBlank(r.MUSU) ? std::string("INICIO") : alltrim(r.MUSU);
        std::string row = "BACKUP feito por " + who + " (" + now.hourMinute() + ") " + workstationName();
        if (!report.inUse.empty()) row += " - em uso, n\xe3o copiados: " + joined(report.inUse);
        // Done before the notes are shown, so a log that could not be written is told together
        // with them.
        if (!appendLogRow(r.today(), row)) notes.push_back("O registro do backup no log n\xe3o foi gravado.");
        if (!report.inUse.empty())
            notes.push_back("Arquivos em uso por outra esta\xe7\xe3o, n\xe3o copiados: " + joined(report.inUse));
        if (!report.failed.empty()) notes.push_back("Arquivos n\xe3o copiados: " + joined(report.failed));
        for (const std::string& n : notes) attention(n);
        // The user who asked for it is told where it lies.
        if (!silent) attention(backupDoneText(archivePath, copies));
    } else {
        attention("Backup n\xe3o foi feito em " + archivePath + (error.empty() ? "" : "\r" + error));
    }
    r.ANDAR = "O";
    return made ? name : "";
}

// Makes the two routines callable by name with a list of texts. Missing arguments become blanks,
// so QVSALVA without a mode runs with its dialog. The results are not passed on.
void registerBackupRoutines(RoutineRegistry& registry) {
    registry.add("QVSALVA", [](const std::vector<std::string>& a) {
        QVSALVA(a.size() > 0 ? a[0] : "", a.size() > 1 ? a[1] : " ");
    });
    // QVUNZIP(archive, files blank-separated, message, folder, show, password)
    registry.add("QVUNZIP", [](const std::vector<std::string>& a) {
        auto arg = [&](std::size_t i) { return a.size() > i ? a[i] : std::string(); };
        if (isBlank(arg(0))) return;
        // Messages are shown unless the argument is ".F.", "F" or "N" in any case; a missing one
        // therefore shows them.
        const std::string show = upperName(alltrim(arg(4)));
        QVUNZIP(arg(0), words(arg(1)), arg(2), arg(3), !(show == ".F." || show == "F" || show == "N"), arg(5));
    });
}

void registerBackupRoutines() { registerBackupRoutines(rt().routines); }

}  // namespace rv
