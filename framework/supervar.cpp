#include "framework/supervar.h"

#include <QImage>
#include <QString>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "framework/areas.h"
#include "framework/descriptor.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "framework/path_settings.h"
#include "framework/tables.h"
#include "platform/dbf/table.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/sys/process.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"

namespace fs = std::filesystem;

namespace rv {

namespace {

std::string withSlash(std::string s) {
    if (!s.empty() && s.back() != '/') s += '/';
    return s;
}

bool isDir(const std::string& p) { return !p.empty() && statFile(p).folder; }

void box(const std::string& text) {
    if (rt().ui) QV_ENTER(2, text);
}

// The picture that the start-up used to hand to an outside converter.
void convertLogo(const std::string& folder) {
    if (!findInFolder(folder, "KEVBA.JPG").empty() || !findInFolder(folder, "KEVBD.JPG").empty()) return;
    std::string bmp = findInFolder(folder, "KEVBT.BMP").str();
    if (bmp.empty()) return;
    QImage img;
    if (!img.load(QString::fromStdString(bmp))) return;  // the result is ignored, as before
    img.save(QString::fromStdString(withSlash(folder) + "KEVBD.JPG"), "JPG");
}

// Program sub-folder of the temporary folder `base` (with its trailing '/').
std::string programSubfolder(const std::string& base) {
    std::string name = alltrim(asciiUpper(rt().settings.get("program.name", "ROVAVOZI")).substr(0, 3));
    if (base.empty() || name.empty()) return base;
    std::string cand = base + name + "/";
    if (isDir(cand)) return cand;
    if (!makePrivateFolder(cand)) return base;
    // Carry the workstation's look markers and settings tables over once.
    try {
        for (const FolderEntry& e : listFolder(base)) {
            const std::string& fn = e.name;
            if (fn.size() >= 2 && asciiUpper(fn.substr(0, 2)) == "QV" && !e.folder && !statFile(cand + fn).exists)
                copyFileAtomic(base + fn, cand + fn);
        }
    } catch (const FileError&) {
        // What was not carried over is made again when needed.
    }
    return cand;
}

std::string fieldText(dbf::Table& t, const char* name) {
    return t.hasField(name) ? t.getText(name) : std::string();
}

int fieldInt(dbf::Table& t, const char* name, int def) {
    if (!t.hasField(name)) return def;
    try {
        if (t.field(t.fieldIndex(name)).type == 'N') return int(t.getInt(name));
        return std::atoi(alltrim(t.getText(name)).c_str());
    } catch (const std::exception&) {
        return def;
    }
}

// QVINTER.DBF of the start-up folder: DRIVE and DIRET of its first record.
bool readInter(const std::string& start, std::string& drive, std::string& diret) {
    areas::select(1);
    if (!ABRIR_ARQ(start + "QVINTER", "INTER", false)) return false;
    bool ok = false;
    if (dbf::Table* t = areas::table(areas::current())) {
        try {
            t->goTop();
            drive = fieldText(*t, "DRIVE");
            diret = fieldText(*t, "DIRET");
            ok = t->hasField("DRIVE") && t->hasField("DIRET");
        } catch (const std::exception&) {
            ok = false;
        }
    }
    QVFECHAR("", 0);
    return ok;
}

// The installation's fonts from QVFONTES.DBF (work area 1, shared, only read).
void readFonts(const std::string& dataFolder) {
    if (findInFolder(dataFolder, "QVFONTES.DBF").empty()) return;
    areas::select(1);
    if (!ABRIR_ARQ(dataFolder + "QVFONTES", "QVFONTES", false)) return;
    Runtime& r = rt();
    if (dbf::Table* t = areas::table(areas::current())) {
        try {
            t->goTop();
            std::string font = fieldText(*t, "FONT");
            if (!font.empty() && font.substr(0, 4).find_first_not_of(' ') != std::string::npos) {
                r.QV_FFF = alltrim(font);
                r.QV_FFF1 = fieldInt(*t, "TAM1", r.QV_FFF1);
                r.QV_FFF2 = fieldInt(*t, "TAM2", r.QV_FFF2);
                if (t->hasField("BOLD")) r.QV_BOLD = (fieldText(*t, "BOLD") + " ").substr(0, 1);
            }
            std::string fontg = fieldText(*t, "FONTG");
            if (!fontg.empty() && fontg.substr(0, 4).find_first_not_of(' ') != std::string::npos) {
                r.QV_FFG = alltrim(fontg);
                r.QV_FFG1 = fieldInt(*t, "TAM1G", r.QV_FFG1);
                r.QV_FFG2 = fieldInt(*t, "TAM2G", r.QV_FFG2);
            }
        } catch (const std::exception&) {
        }
    }
    QVFECHAR("", 0);
}

// Empties a table of the workstation's temporary folder; left alone when busy.
void emptyTable(const std::string& folder, const std::string& name) {
    std::string path = findInFolder(folder, name + ".DBF").str();
    if (path.empty()) return;
    try {
        auto t = dbf::Table::open(path, dbf::OpenMode::Exclusive);
        t->zap();
        t->close();
    } catch (const std::exception&) {
    }
}

}  // namespace

std::string driveRootOf(const std::string& dataFolder) {
    std::string s = dataFolder;
    if (!s.empty() && (s.back() == '\\' || s.back() == '/')) s.pop_back();
    while (!s.empty() && s.back() != '\\' && s.back() != '/') s.pop_back();
    if (!s.empty()) s.pop_back();
    for (const char* cut : {"SISTEMAS_QV", "SISTEMAS", "SISTEMA", "QV"}) {
        std::string c = cut;
        if (s.size() > c.size() && s.compare(s.size() - c.size(), c.size(), c) == 0) {
            char sep = s[s.size() - c.size() - 1];
            if (sep == '\\' || sep == '/') s.erase(s.size() - c.size() - 1);
        }
    }
    return s;
}

std::string temporaryBase(bool fromEnvironment) {
    auto env = [](const char* n) -> std::string {
        const char* v = std::getenv(n);
        return v ? std::string(v) : std::string();
    };
    std::string dataFolder = rt().DIRE_REDE;
    auto acceptable = [&](const std::string& p) {
        if (p.empty()) return false;
        // Never inside the shared data folder.
        if (dataFolder.empty()) return true;
        const std::string as = withSlash(canonicalPath(p).string()), ds = withSlash(canonicalPath(dataFolder).string());
        return as.rfind(ds, 0) != 0;
    };
    std::vector<std::string> chain;
    if (!fromEnvironment) chain.push_back(hostPathOf("C:\\TEMP"));
    chain.push_back(env("TEMP"));
    chain.push_back(env("TMPDIR"));
    chain.push_back("/tmp/rovavozi-" + std::to_string(sys::currentUserId()));
    for (const auto& c : chain) {
        if (!acceptable(c)) continue;
        if (fromEnvironment && c != chain.back() && isDir(c)) return withSlash(c);
        if (makePrivateFolder(c)) return withSlash(c);
    }
    return {};
}

std::string TEMP_SIS() { return programSubfolder(withSlash(rt().DIR_TEMP)); }

void SUPERVAR(const StartPlace& place, const std::string& style, const std::string& layout) {
    Runtime& r = rt();
    // 1-2. Engine settings (deleted records hidden, shared opening, no
    // automatic index opening) are the table layer's defaults. Public
    // variables: the Runtime's initial values.
    dbf::setDeletedHidden(true);
    // Table headers carry the date of the last update: the program's clock.
    dbf::setHeaderDateSource([] {
        Ymd d = rt().clock.now().date;
        return dbf::HeaderDate{d.year, d.month, d.day};
    });
    r.FIVE24 = layout == "24";
    r.FAT24 = r.FIVE24 ? 1.0 : 0.66;
    r.workingDate = r.today();
    r.settings.set("program.name", place.programName);
    std::string start = withSlash(place.startFolder);
    // The drive letters of QVINTER.DBF need the installation's mapping.
    if (place.changeDirectory) applyPathSettings(r);

    // 3.
    r.VIA_ADS = !findInFolder(start, "VIAADS").empty();
    // 4. The logo picture, converted in process.
    convertLogo(start);

    // 5. Data folder and drive root.
    bool found = false;
    if (!findInFolder(start, "QVINTER.DBF").empty()) {
        std::string drive, diret;
        if (readInter(start, drive, diret)) {
            std::string root = hostPathOf(alltrim(drive));
            std::string data = hostPathOf(alltrim(drive) + alltrim(diret));
            // A drive with no folder set up counts as a table that did not open.
            if (!data.empty()) {
                if (!root.empty() && root.back() == '/') root.pop_back();
                r.QVDRIVE = root;
                r.DIRE_REDE = withSlash(data);
                found = true;
            }
        }
    } else {
        std::string folder = withSlash(place.programFolder.empty() ? place.startFolder : place.programFolder);
        std::string full = folder + place.programName;
        if (!findInFolder(start, "DEVAZE1").empty())
            box(full + "\rDRIVE: " + r.QVDRIVE + "\rREDE: " + full);
        if (full.size() > 10) {
            r.DIRE_REDE = folder;
            r.QVDRIVE = driveRootOf(folder);
            found = true;
        }
    }
    if (!found) {
        std::string cwd = currentFolder();
        r.QVDRIVE = "";
        r.DIRE_REDE = withSlash(cwd);
    }
    if (place.changeDirectory) {
        changeFolder(r.DIRE_REDE);
        // Relative names of the program now lie in the data folder, and a
        // rooted "\..." name under the drive root.
        applyPathSettings(r);
    }
    if (!findInFolder(r.DIRE_REDE, "DEVAZE1").empty())
        box("DIRE_REDE " + r.DIRE_REDE + "\rQVDRIVE " + r.QVDRIVE);

    // 6.
    r.DIR_FILL = r.DIRE_REDE;

    // 7. Fonts.
    r.QV_FFG1 = 8;
    r.QV_FFF1 = 8;
    r.QV_FFB1 = 10;
    r.QV_FFB2 = r.QV_FFG2 = r.QV_FFF2 = -12;
    r.QV_BOLD = " ";
    r.QV_FFB = "MS Sans Serif";
    if (style == "MS") {
        if (!findInFolder(r.DIRE_REDE, "QVFONOLD.QVI").empty()) {
            r.QV_BOLD = "B";
            r.QV_FFF = "MS Sans Serif";
            r.QV_FFF1 = 6;
            r.QV_FFG = "Courier New Negrito";
        } else if (r.FIVE24) {
            r.QV_FFF = "Tahoma";
            r.QV_FFF1 = 6;
            r.QV_FFF2 = 16;
            r.QV_FFG = "Courier New";
        } else {
            r.QV_FFF = "Ms Sans Serif";
            r.QV_FFF2 = -13;
            r.QV_FFG = "Courier New";
        }
        r.QV_FFM = "MS Sans Serif";
    } else {
        r.QV_FFM = r.QV_FFG = r.QV_FFF = "Courier New Negrito";
        r.QV_BOLD = "B";
    }

    // 8. Table mode.
    if (!findInFolder(r.DIRE_REDE, "QVMYSQL").empty())
        r.VIA_CDX = "S";
    else if (!findInFolder(r.DIRE_REDE, "VIACDX").empty() || !findInFolder(r.DIRE_REDE, "VIACDX7").empty())
        r.VIA_CDX = "V";
    else
        r.VIA_CDX = " ";

    // 9-11. Temporary folder: private to this user, then the program's sub-folder.
    r.DIR_TEMP = temporaryBase(!findInFolder(r.DIRE_REDE, "QVSTEMP").empty());
    r.DIR_TEMP = withSlash(r.DIR_TEMP);
    r.DIR_TEMP = TEMP_SIS();

    // 12. The text-report buffer is emptied (left alone when busy).
    emptyTable(r.DIR_TEMP, "QVPRINT");

    // 13. BTNCOR: the workstation's button theme, from the look administration
    // (registered by the shell; it stores the code in BTNCOR).
    if (r.routines.has("SEG900COR")) r.routines.run("SEG900COR");
    // 14.
    if (!findInFolder(r.DIR_TEMP, "QVCORGTB").empty())
        r.CORVGET = "B";
    else if (!findInFolder(r.DIR_TEMP, "QVCORGTR").empty())
        r.CORVGET = "R";

    // 15. Colours: the Runtime's values.
    // 16. Installation fonts.
    readFonts(r.DIRE_REDE);

    // 17.
    if (!findInFolder(r.DIRE_REDE, "QVLISTBR").empty()) r.QV_LINES = false;
    // 18.
    if (!findInFolder(r.DIRE_REDE, "DEVAZE").empty())
        box("TEMP: " + r.DIR_TEMP + "\rREDE: " + r.DIRE_REDE + "\rDRIVE: " + r.QVDRIVE);
    // 19.
    std::string ncopy = findInFolder(r.DIR_TEMP, "NCOPY").str();
    if (!ncopy.empty()) {
        try {
            removeHostFile(ncopy);
        } catch (const FileError&) {
        }
    }
}

}  // namespace rv
