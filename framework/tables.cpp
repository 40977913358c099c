#include "framework/tables.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "framework/areas.h"
#include "framework/descriptor.h"
#include "framework/msgbox.h"
#include "framework/rights.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "platform/dbf/error.h"
#include "platform/dbf/ntx_file.h"
#include "platform/dbf/ntx_order.h"
#include "platform/dbf/table.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/print/render.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"
#include "schema/registry.h"

namespace fs = std::filesystem;

namespace rv {

namespace {


// The house information box.
void info(const std::string& text) {
    if (rt().ui) QV_ENTER(2, text);
}

bool tracing() { return alltrim(rt().MUSU) == "VERTIME"; }

std::string userCode() { return alltrim(rt().MUSU); }

void removeIfThere(const std::string& folder, const std::string& name) {
    const HostPath p = findInFolder(folder, name);
    if (!p.empty()) discardFile(p.path());
}

// The generic list's temporary search index.
void removeSearchIndex() {
    if (rt().DIR_TEMP.empty() || isBlank(rt().MUSU)) return;
    removeIfThere(rt().DIR_TEMP, userCode() + ".QVX");
}

void removePreviewPages() {
    const std::string& dir = rt().DIR_TEMP;
    if (dir.empty()) return;
    std::vector<fs::path> pages;
    for (const FolderEntry& e : folderEntries(dir)) {
        const fs::path p = fs::path(dir) / e.name;
        std::string ext = asciiUpper(p.extension().string());
        // The pages of a preview that is open stay.
        if (ext == ".EMF" && !e.folder && !print::pageFileHeld(p.string())) pages.push_back(p);
    }
    for (const auto& p : pages) discardFile(p);
}

bool startsWith(const std::string& s, const std::string& prefix) {
    return !prefix.empty() && s.rfind(prefix, 0) == 0;
}

// Whether the table would need a driver this system does not have: a
// compound index or memo file beside it, the SQL back end, the remote server.
bool otherDriver(const std::string& folder, const std::string& file, const std::vector<std::string>& idx,
                 const std::string& hint) {
    const Runtime& r = rt();
    const std::string temp = r.DIR_TEMP;
    std::string user = userCode();
    if (r.VIA_CDX == "S") {
        bool exempt = (!temp.empty() && startsWith(folder, temp)) ||
                      (!user.empty() && startsWith(asciiUpper(file), asciiUpper(left(user, 6)))) || asciiUpper(file) == "PAR";
        if (!exempt) return true;
    }
    bool cdx = !findInFolder(folder, file + ".CDX").empty() || !findInFolder(folder, file + ".FPT").empty();
    if (hint == "V" && (startsWith(folder, r.DIRE_REDE) || startsWith(folder, r.QVDRIVE + temp))) cdx = true;
    if (hint == "N" || (!temp.empty() && startsWith(folder, temp))) cdx = false;
    if (!user.empty() && !idx.empty() && startsWith(asciiUpper(idx[0]), asciiUpper(left(user, 6)))) cdx = false;
    if (cdx) return true;
    return r.VIA_ADS;
}

}  // namespace

std::vector<std::string> furtherIndexFiles(const dbf::Table& t, const std::vector<std::string>& attached) {
    const fs::path dbfPath(t.path());
    const std::string base = asciiUpper(dbfPath.stem().string());
    std::vector<std::string> tables, ntx;
    for (const FolderEntry& e : folderEntries(dbfPath.parent_path())) {
        if (e.folder) continue;
        const fs::path p = dbfPath.parent_path() / e.name;
        const std::string ext = asciiUpper(p.extension().string());
        if (ext == ".DBF") tables.push_back(asciiUpper(p.stem().string()));
        else if (ext == ".NTX") ntx.push_back(p.string());
    }
    std::vector<std::string> out;
    for (const std::string& path : ntx) {
        const std::string stem = asciiUpper(fs::path(path).stem().string());
        if (stem.rfind(base, 0) != 0) continue;
        bool taken = false;
        for (const std::string& a : attached) taken |= asciiUpper(trim(a)) == stem;
        // KVRGRU1C.NTX belongs to KVRGRU1, not to KVRGRU.
        for (const std::string& other : tables)
            taken |= other.size() > base.size() && other.rfind(base, 0) == 0 && stem.rfind(other, 0) == 0;
        if (taken) continue;
        std::string key;
        try {
            key = dbf::NtxFile::open(path, true)->header().expression;
        } catch (const std::exception&) {
            continue;  // not an index file anybody can keep
        }
        bool ours = true;
        for (const std::string& f : schema::keyFields(key)) ours &= t.hasField(f);
        if (ours) out.push_back(path);
    }
    std::sort(out.begin(), out.end());
    return out;
}

namespace {

// Engine: the engine refused the table (its error below); the other
// failures are found before or after the engine opened the table.
enum class Outcome { Ok, NotFound, Engine, IndexMissing, IndexUnreadable };

struct OpenResult {
    Outcome outcome = Outcome::Ok;
    std::string name;    // the file concerned
    std::string table;   // the table's file name ("COMDXO")
    std::string folder;  // its folder (program form)
    std::string detail;  // the engine's words
    std::optional<dbf::TableError> error;
};

// Opens `file` of `folder` under `alias` into the current work area (when the
// alias is not open yet) and attaches `idx`.
OpenResult openTable(const std::string& folder, const std::string& file, const std::string& alias,
                     dbf::OpenMode mode, const std::vector<std::string>& idx, const std::string& hint) {
    OpenResult res;
    std::string full = folder + file;
    res.name = full;
    res.table = asciiUpper(file);
    res.folder = folder;
    const HostPath dbfPath = findInFolder(folder, file + ".DBF");
    if (file.empty() || dbfPath.empty() || otherDriver(folder, file, idx, hint)) {
        res.outcome = Outcome::NotFound;
        return res;
    }
    int area = areas::current();
    int existing = areas::byAlias(alias.empty() ? file : alias);
    if (existing == 0) {
        try {
            try {
                areas::open(dbfPath.str(), alias.empty() ? file : alias, mode);
            } catch (const dbf::TableError& e) {
                // A table that will not open read-only is opened shared instead.
                if (mode != dbf::OpenMode::ReadOnly || e.kind() == dbf::TableError::Kind::InUse) throw;
                areas::open(dbfPath.str(), alias.empty() ? file : alias, dbf::OpenMode::Shared);
            }
        } catch (const dbf::TableError& e) {
            res.outcome = Outcome::Engine;
            res.error = e;
            res.detail = e.what();
            return res;
        }
    } else {
        area = existing;
    }
    dbf::Table& t = *areas::table(area);
    t.clearOrders();
    for (const auto& name : idx) {
        const HostPath path = findInFolder(folder, name + ".NTX");
        if (path.empty()) {
            res.outcome = Outcome::IndexMissing;
            res.name = folder + name + ".NTX";
            return res;
        }
        try {
            t.addOrder(areas::openIndex(t, path.str()));
        } catch (const std::exception& e) {
            res.outcome = Outcome::IndexUnreadable;
            res.name = folder + name + ".NTX";  // as the program names it
            res.detail = e.what();
            return res;
        }
        // An index file of the system's own tables whose key cannot be
        // evaluated on the table, or whose key length is not the file's, is
        // damaged: told now, not at the first save. An index opened
        // read-only, or one with another key this engine evaluates, is sound.
        // (The shared product's keys are its own: such a table stays
        // readable.)
        const schema::TableDef* own = schema::findTable(file);
        const auto* added = dynamic_cast<const dbf::NtxOrder*>(t.orderAt(t.orderCount()));
        if (own && own->origin != schema::Origin::SharedProduct && own->index(asciiUpper(name)) && added &&
            !added->problem().empty()) {
            res.outcome = Outcome::IndexUnreadable;
            res.name = folder + name + ".NTX";
            res.detail = added->problem();
            return res;
        }
    }
    // The shared product's tables: its own index files too, so that it never
    // meets a stale one after this system wrote the table.
    const schema::TableDef* def = schema::findTable(file);
    if (def && def->origin == schema::Origin::SharedProduct) {
        for (const std::string& path : furtherIndexFiles(t, idx)) {
            try {
                t.addOrder(areas::openIndex(t, path));
            } catch (const std::exception& e) {
                res.outcome = Outcome::IndexUnreadable;
                res.name = path;
                res.detail = e.what();
                return res;
            }
        }
    }
    if (idx.empty())
        t.setOrder(0);
    else
        t.setOrder(1);
    t.goTop();
    return res;
}


// The message of a failed opening; `set` chooses the wording of a whole set.
void tellFailure(const OpenResult& r, bool set) {
    switch (r.outcome) {
    case Outcome::Ok:
        break;
    case Outcome::NotFound:
        info((set ? "Tabela não encontrada..."_cp : "Tabela não encontrada."_cp) + "\r" + r.name);
        break;
    case Outcome::Engine:
        if (!r.error) break;
        if (r.error->kind() == dbf::TableError::Kind::DamagedIndex)
            offerIndexRebuild(r.folder + fs::path(r.error->file()).filename().string(), r.table, r.folder);
        else if (set && r.error->kind() == dbf::TableError::Kind::NotFound &&
                 upperName(fs::path(r.error->file()).extension().string()) != ".DBT")
            info("Tabela não encontrada..."_cp + "\r" + r.name);
        else
            info(openFailureText(*r.error, r.name));
        break;
    case Outcome::IndexMissing:
        info("Índice não encontrado"_cp + "\r" + r.name);
        break;
    case Outcome::IndexUnreadable:
        offerIndexRebuild(r.name, r.table, r.folder);
        break;
    }
}

}  // namespace

std::string partnerRegister(char side, const std::string& alias) { return partnerTable(side, alias).descriptor(); }

int partnerNameOrder() { return rt().DIR_UXE.empty() ? 4 : 2; }

std::string noPermissionText(const std::string& name) {
    return "Sem permissão para gravar em "_cp + name + "\rPeça acesso de gravação ao responsável pela rede."_cp;
}

std::string openFailureText(const dbf::TableError& e, const std::string& name) {
    using K = dbf::TableError::Kind;
    const std::string ext = upperName(fs::path(e.file()).extension().string());
    // The memo and index files are named as the table's folder shows them.
    const std::string memo = name + ".DBT";
    const std::string index = ext == ".NTX" ? fs::path(e.file()).filename().string() : std::string();
    switch (e.kind()) {
    case K::InUse:
    case K::Locked:
        return "Informações em uso por outro usuário"_cp + "\r" + name + "\rTente depois !";
    case K::NotFound:
        if (ext == ".DBT") return "Arquivo de memo não encontrado"_cp + "\r" + memo;
        if (ext == ".NTX") return "Índice não encontrado"_cp + "\r" + index;
        return "Tabela não encontrada."_cp + "\r" + name;
    case K::NoPermission:
    case K::ReadOnly:
        return noPermissionText(name);
    case K::DiskFull:
        return "Disco cheio ao gravar "_cp + name + "\rLibere espaço no disco e tente de novo."_cp;
    case K::Corrupt:
        if (ext == ".DBT") return "Arquivo de memo danificado ou ilegível"_cp + "\r" + memo;
        return "Tabela danificada ou ilegível"_cp + "\r" + name;
    case K::DamagedIndex:
    case K::BadKey:
        return "Índice danificado ou ilegível"_cp + "\r" + (index.empty() ? name : index);
    case K::Io:
    case K::NotLocked:
    case K::MissingField:
    case K::WrongType:
    case K::Overflow:
    case K::BadValue:
    case K::NoRecord:
    case K::Usage:
        return "Não foi possível abrir a tabela"_cp + "\r" + name + "\r" + e.what();
    }
    return "Não foi possível abrir a tabela"_cp + "\r" + name + "\r" + e.what();
}

namespace {

// The dictionary rows of `table` (none for a table the index rebuilding
// does not know).
std::vector<std::string> rebuildRows(const std::string& table) {
    std::vector<std::string> rows;
    for (const schema::DictionaryRow& row : schema::indexDictionary())
        if (asciiUpper(row.file) == asciiUpper(table)) rows.push_back(row.text());
    return rows;
}

// Whether the table and each of its index files `tags` open and read as
// sound (the checks a screen's opening makes).
bool indexesSound(const std::string& folder, const std::string& table, const std::vector<std::string>& tags) {
    try {
        const HostPath dbfPath = findInFolder(folder, table + ".DBF");
        if (dbfPath.empty()) return false;
        auto t = dbf::Table::open(dbfPath.str(), dbf::OpenMode::Shared);
        for (const std::string& tag : tags) {
            const HostPath ntx = findInFolder(folder, tag + ".NTX");
            if (ntx.empty()) return false;
            std::unique_ptr<dbf::Order> order = areas::openIndex(*t, ntx.str());
            const auto* n = dynamic_cast<const dbf::NtxOrder*>(order.get());
            if (n && !n->problem().empty()) return false;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

const std::string kCallOne = "\rChame quem tem acesso a \"Classificar Tabelas do Sistema\" para classificar "_cp;

}  // namespace

bool offerIndexRebuild(const std::string& indexFile, const std::string& table, const std::string& folder) {
    Runtime& r = rt();
    const std::string text = "Índice danificado ou ilegível"_cp + "\r" + indexFile;
    std::vector<std::string> rows = rebuildRows(table);
    const bool dataFolder = folder.empty() || folder == r.DIRE_REDE;
    if (rows.empty() || !dataFolder || !r.routines.has("ORDENA")) {
        info(text);
        return false;
    }
    if (!holdsRight("25")) {
        info(text + kCallOne + table + ".");
        return false;
    }
    if (!r.ui || QV_ENTER(3, text + "\rDeseja classificar "_cp + table + " agora?") != 1) return false;
    std::vector<std::string> tags;
    for (const std::string& row : rows) tags.push_back(schema::DictionaryRow::parse(row).tag);
    rows.insert(rows.begin(), "N");
    r.routines.run("ORDENA", rows);
    // The rebuild ends with its word: the table's index files are read
    // again, whatever the rebuild met on the way (a table in use it was
    // told to skip, a failed write it has told already).
    if (indexesSound(folder.empty() ? r.DIRE_REDE : folder, table, tags))
        info("Tabela "_cp + table + " classificada.\rAbra a tela novamente."_cp);
    else
        info(text + "\rA tabela "_cp + table + " não foi classificada."_cp);
    return true;
}

std::string damagedIndexText(const dbf::TableError& e) {
    const fs::path file(e.file());
    std::string shown = file.filename().string();
    std::string table;
    const std::string tag = asciiUpper(file.stem().string());
    for (const schema::TableDef& t : schema::allTables())
        if (t.origin != schema::Origin::Work && t.index(tag)) table = t.file;
    std::string text = "Índice danificado ou ilegível"_cp + "\r" + shown;
    if (table.empty()) return text + "\r" + e.what();
    if (holdsRight("25"))
        return text + "\rSaia da tela e classifique a tabela "_cp + table +
               " em \"Classificar Tabelas do Sistema\"."_cp;
    return text + kCallOne + table + ".";
}

namespace {

dbf::OpenMode modeOf(char m, bool exclusive) {
    if (m == 'R') return dbf::OpenMode::ReadOnly;
    if (m == 'T' || exclusive) return dbf::OpenMode::Exclusive;
    return dbf::OpenMode::Shared;
}

// One descriptor into work area `area`.
bool openDescriptor(const std::string& text, int number, int area, bool wholeSet, const std::string& hint) {
    Runtime& r = rt();
    TableDescriptor d = parseDescriptor(text);
    std::string folder = descriptorFolder(d.folder, r.DIRE_REDE, r.QVDRIVE);
    std::string full = folder + d.file;
    areas::select(area);
    char num[8];
    std::snprintf(num, sizeof num, "%02d", number % 100);
    if (tracing()) info(std::string(num) + " - vou abrir " + full);
    OpenResult res = openTable(folder, d.file, d.alias, modeOf(d.mode, false), d.indexes, hint);
    if (folder.empty()) res.name = d.folder + d.file;  // a drive with no folder set up
    if (res.outcome != Outcome::Ok) {
        // A table left open without all its indexes would let them go stale.
        if (wholeSet)
            areas::closeAll();
        else if (res.outcome == Outcome::IndexMissing || res.outcome == Outcome::IndexUnreadable)
            areas::close(areas::current());
        tellFailure(res, true);
        return false;
    }
    if (tracing()) info(std::string(num) + " - abri " + full);
    return true;
}

}  // namespace

std::string tableFullName(const std::string& folderText, const std::string& file) {
    return descriptorFolder(folderText, rt().DIRE_REDE, rt().QVDRIVE) + alltrim(file);
}

bool QVABRIR(const std::vector<std::string>& aDescr, int nArea, const std::string& cHint,
             const std::string& cKeepPreview) {
    removeSearchIndex();
    if (aDescr.empty()) return true;
    if (nArea > 0) {
        std::size_t n = std::size_t(nArea) <= aDescr.size() ? std::size_t(nArea) : 1;
        return openDescriptor(aDescr[n - 1], int(n), nArea, false, cHint);
    }
    if (isBlank(cKeepPreview)) removePreviewPages();
    if (!isBlank(left(aDescr[0], 4))) areas::closeAll();
    dbf::setDeletedHidden(true);
    for (std::size_t i = 0; i < aDescr.size(); ++i) {
        if (parseDescriptor(aDescr[i]).skipInSet) continue;
        if (!openDescriptor(aDescr[i], int(i + 1), int(i + 1), true, cHint)) return false;
    }
    dbf::setDeletedHidden(true);
    return true;
}

bool ABRIR_ARQ(const std::string& cFile, const std::string& cAlias, bool lExclusive,
               const std::vector<std::string>& indexes, const std::string& cMode, const std::string& cHint) {
    Runtime& r = rt();
    std::string name = alltrim(cFile);
    // The folder: a drive letter or "\\" unchanged, a leading "\" under the
    // drive root, a bare name in the data folder; host paths pass through.
    std::string folderText, file = name;
    std::size_t cut = name.find_last_of("\\/");
    if (cut != std::string::npos) {
        folderText = name.substr(0, cut + 1);
        file = name.substr(cut + 1);
    }
    std::string folder = descriptorFolder(folderText, r.DIRE_REDE, r.QVDRIVE);
    if (!file.empty() && asciiUpper(fs::path(file).extension().string()) == ".DBF") file.resize(file.size() - 4);
    std::vector<std::string> idx;
    for (std::size_t i = 0; i < indexes.size() && i < 10; ++i) {
        // The tenth name counts only beside a ninth that shares its first four characters.
        if (i == 9 && left(indexes[9] + "    ", 4) != left(indexes[8] + "    ", 4)) break;
        std::string n = alltrim(indexes[i]);
        if (n.size() >= 2) idx.push_back(n);
    }
    std::string full = folder + file;
    if (tracing()) info("Vou abrir " + full);
    OpenResult res = openTable(folder, file, alltrim(cAlias), modeOf(cMode.empty() ? ' ' : cMode[0], lExclusive),
                               idx, alltrim(cHint));
    if (res.outcome != Outcome::Ok) {
        if (res.outcome == Outcome::IndexMissing || res.outcome == Outcome::IndexUnreadable)
            areas::close(areas::current());
        tellFailure(res, false);
        return false;
    }
    if (tracing()) info("Abri " + full);
    return true;
}

bool QVFECHAR(const std::string&, int nArea) {
    if (nArea == 0)
        areas::closeAll();
    else
        areas::close(areas::current());
    removeSearchIndex();
    return true;
}

void QVORD(const std::string& order) {
    if (rt().VIA_CDX == "S") return;
    dbf::Table* t = areas::table(areas::current());
    if (!t) return;
    if (alltrim(order).empty())
        t->setOrder(0);
    else if (!t->setOrder(alltrim(order)))
        return;
    t->goTop();
}

void QVORD(int order) {
    if (rt().VIA_CDX == "S") return;
    dbf::Table* t = areas::table(areas::current());
    if (!t || order < 0 || order > t->orderCount()) return;
    t->setOrder(order);
    t->goTop();
}

std::string privateTableName(char c) {
    std::string base = left(userCode(), 6);
    return base + std::string(8 - base.size(), c);
}

std::string QVDELETA(const std::string& cNameIn, const std::string& cFolderIn, const dbf::FieldList& aStruct,
                     const std::string& cKey1, const std::string& cKey2) {
    const Runtime& r = rt();
    std::string cName = cNameIn.empty() ? userCode() : cNameIn;
    std::string folder = cFolderIn.empty() ? r.DIR_TEMP : cFolderIn;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    if (cName.size() == 1) cName = privateTableName(cName[0]);
    cName = asciiUpper(alltrim(cName));
    std::string full = folder + cName + ".DBF";
    // The name comes from the user code: only letters and digits reach a path.
    // Files of that name in the shared data folder are never deleted here
    // (a user code must not be able to remove a table of the system).
    if (!isSafeName(cName, 8)) {
        info("Não foi possível criar"_cp + "\r" + full);
        return " ";
    }
    static const char* const kExt[] = {".CDX", ".FPT", ".NTX", ".DBT", ".DBF"};
    for (const char* e : kExt) removeIfThere(folder, cName + e);
    if (!findInFolder(folder, cName + ".DBF").empty()) {
        info("Não foi possível excluir"_cp + "\r" + full);
        return " ";
    }
    if (!aStruct.empty()) {
        try {
            dbf::Table::create(full, aStruct);
        } catch (const std::exception&) {
        }
        if (findInFolder(folder, cName + ".DBF").empty()) {
            info("Não foi possível criar"_cp + "\r" + full);
            return " ";
        }
    }
    std::vector<std::pair<std::string, std::string>> keys;
    if (!alltrim(cKey2).empty()) {
        keys = {{cName, cKey1}, {alltrim(left(cName, 7)) + "X", cKey2}};
    } else if (!alltrim(cKey1).empty()) {
        keys = {{cName, cKey1}};
    }
    if (!keys.empty()) {
        bool ok = true;
        try {
            for (const auto& [tag, key] : keys) ok = ok && areas::buildIndex(full, folder + tag + ".NTX", key);
        } catch (const std::exception&) {
            ok = false;
        }
        if (!ok) {
            info("Não foi possível classificar"_cp + "\r" + full);
            return " ";
        }
    }
    return cName;
}

bool QVERASE(const std::string& cFileIn, bool lMessage, const std::string& cInfo) {
    fs::path given(cFileIn);
    const HostPath found = findInFolder(given.parent_path().string(), given.filename().string());
    if (found.empty()) return true;
    const fs::path& cFile = found.path();
    if (!discardFile(cFile) && !discardFile(cFile)) {
        if (lMessage && rt().ui)
            rt().ui->inform("Não foi possível DELETAR o arquivo"_cp + "\r" + cFileIn + "\r" + cInfo +
                                "\rDeve ser segurança da rede."_cp,
                            "Atenção"_cp);
        return false;
    }
    return true;
}

std::string QVTRAN(std::string cText, const std::vector<std::string>& aFrom, const std::string& cTo) {
    for (const auto& from : aFrom) {
        if (from.empty()) continue;
        std::string out;
        std::size_t at = 0, hit;
        while ((hit = cText.find(from, at)) != std::string::npos) {
            out.append(cText, at, hit - at);
            out += cTo;
            at = hit + from.size();
        }
        out.append(cText, at, std::string::npos);
        cText = std::move(out);
    }
    return cText;
}

void SR_EXISTTABLE() {}
void SQLBEGINTRANS(bool) {}
void SQLENDTRANS() {}
void ENVIA_SQL() {}

bool QVSQLBEGIN(bool begin) {
    if (rt().VIA_CDX != "S") return false;
    if (begin)
        SQLBEGINTRANS(true);
    else
        SQLENDTRANS();
    return true;
}

}  // namespace rv
