// INICIO: the start-up upgrade of a data folder, in its fixed order.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "platform/dbf/error.h"
#include "platform/dbf/osfile.h"
#include "platform/dbf/table.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "shell/upgrade.h"
#include "shell/upgrade_internal.h"

namespace rv {

namespace fs = std::filesystem;
using dbf::FieldDef;
using dbf::FieldList;
using dbf::Table;
using dbf::TableError;
namespace os = dbf::os;
using namespace upgrade;

namespace {

// The decimals default to 0, so N("ORC", 10) is a whole number of ten digits and N("DIF", 8, 2)
// has two decimals within its width of 8.
FieldDef C(const char* n, int l) { return {n, 'C', l, 0}; }
FieldDef N(const char* n, int l, int d = 0) { return {n, 'N', l, d}; }
FieldDef L(const char* n) { return {n, 'L', 1, 0}; }
FieldDef M(const char* n) { return {n, 'M', 10, 0}; }

// A date text with nothing in it ("", blanks, "  /  /    ").
bool blankDate(const std::string& s) {
    // all_of over an empty text gives true, which is what makes "" count as blank along with
    // blanks and slashes; one digit is enough to make the date filled.
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '/'; });
}

// A field the table lacks reads as empty text, the same as an empty value. Corrections that take
// blank as a reason to write therefore test hasField first.
std::string field(const Table& t, const char* name) { return t.hasField(name) ? t.getText(name) : std::string(); }

// Sets a C field when it has another value; true when it changed.
bool put(Table& t, const char* name, const std::string& value) {
    // Without the field nothing is written and the answer is false, so a table of an older layout
    // passes through a correction untouched.
    if (!t.hasField(name)) return false;
    // Compares what the field holds before and after the write, not `value` itself: if the field's
    // width pads or cuts the value, that alone does not count as a change.
    const std::string before = t.getText(name);
    t.setText(name, value);
    return t.getText(name) != before;
}

// Brings the data folder's tables up to date by probing them and running numbered steps in order.
// Field steps look for an absent or narrow field, while one-shot corrections look for a marker
// file. Both report tables in use to pending_, but a correction that fails ends the sequence and a
// field step does not. The first half sets changed_, which helps decide whether the second half
// runs; the registry's layout is applied last.
class Upgrade {
public:
    // The blank program folder resolves to the data folder, and that one host folder serves the
    // whole run.
    Upgrade() : r_(rt()), folder_(hostFolder("")) {}

    // Runs recovery, due index rebuilds, both halves and the registry pass, then tells the user
    // which tables were in use. Nothing is thrown for a table in use: it ends up in pending_ and
    // the start goes on.
    void run() {
        try {
            // Comes before any step opens a table, since the steps judge the folder by the tables
            // they find. A TableError here does not stop the start.
            recoverTableSwaps(folder_);
        } catch (const TableError&) {
        }
        reindexPending();
        findSharedFolder();
        // The second half does not run when the first returns false, because its steps build on
        // the first ones.
        if (!firstHalf() || !secondHalf()) {
            // A correction could not open its tables: the rest waits for the next start.
        } else {
            // Must come after both halves. A field added here first would make lacks() answer
            // false, and a step that also fills its new field, such as COC copied from FES, would
            // then be skipped with the field left empty.
            convergeToRegistry();
        }
        // Second pass, for markers left during the steps, for example when appendRows stopped
        // before its own rebuild.
        reindexPending();
        // MCLASSIF is set on every run, so it goes back to false once a run meets no table in use.
        r_.MCLASSIF = !pending_.empty();
        if (!pending_.empty()) {
            std::string names;
            for (const auto& p : pending_) names += "\r   " + p;
            QV_ENTER(2, "Estas tabelas estão em uso em outra estação e não foram atualizadas:"_cp + names +
                            "\r\rA atualização será feita quando o sistema for aberto com as outras "
                            "estações fechadas."_cp);
        }
    }

private:
    // ---- Looking at tables -----------------------------------------------

    void pend(const std::string& table) {
        // Several steps probe the same table, so a name already listed is not added again and the
        // closing message shows it once.
        if (std::find(pending_.begin(), pending_.end(), table) == pending_.end()) pending_.push_back(table);
    }

    // Reads the field list and closes the table before returning, so this handle is not in the way
    // when a caller goes on to change the structure. Missing, in use and unreadable all give
    // nullopt; in use is also noted in pending_.
    std::optional<FieldList> structure(const std::string& table) {
        const auto path = tableFile(folder_, table);
        if (!path) return std::nullopt;
        try {
            auto t = Table::open(*path, dbf::OpenMode::ReadOnly);
            FieldList f = t->fields();
            t->close();
            return f;
        } catch (const TableError& e) {
            if (e.kind() == TableError::Kind::InUse) pend(table);
            return std::nullopt;
        }
    }

    // The table opens and has no field of that name.
    bool lacks(const std::string& table, const char* name) {
        // No structure means false, not true: a table that is absent or cannot be opened must not
        // be sent to a step that adds fields.
        auto s = structure(table);
        if (!s) return false;
        return std::none_of(s->begin(), s->end(), [&](const FieldDef& f) { return iequals(f.name, name); });
    }

    // nullopt covers both a table that cannot be read and a field that is not there. Callers test
    // it before comparing, so neither case leads to a widening.
    std::optional<int> width(const std::string& table, const char* name) {
        auto s = structure(table);
        if (!s) return std::nullopt;
        for (const auto& f : *s)
            if (iequals(f.name, name)) return f.length;
        return std::nullopt;
    }

    // Turns the outcome of a field change into "did the table change". InUse is noted as pending
    // and, like the other outcomes that are not Changed, gives false.
    bool track(const std::string& table, FieldChange c) {
        if (c == FieldChange::InUse) pend(table);
        return c == FieldChange::Changed;
    }

    // CRIACAMPO in mode "N" (list form with several fields).
    bool add(const std::string& table, const std::vector<FieldDef>& fields, const std::string& note) {
        // One field is passed by its own name, type and width. With several, the name is ten
        // blanks, the width is 0 and the real definitions travel as texts in the list, so the
        // table is handled in a single call.
        if (fields.size() == 1) {
            const auto& f = fields[0];
            return track(table, CRIACAMPO(table, f.name, std::string(1, f.type), f.length, f.decimals, note));
        }
        std::vector<std::string> list;
        for (const auto& f : fields) list.push_back(fieldText(f));
        return track(table, CRIACAMPO(table, std::string(10, ' '), "C", 0, 0, note, "N", "", list));
    }

    bool marker(const std::string& name) { return hasMarker(folder_, name); }

    // A correction over tables, made once with its marker. False when a
    // table could not be opened (INICIO ends).
    bool correct(const std::string& name, const std::string& wait, const std::vector<TableFix>& fixes) {
        // An empty `wait` shows no notice, and then there is none to clear after the rewrite
        // either.
        if (!wait.empty()) QV_AGUARDE(wait);
        std::string busy;
        // `busy` comes back with the name of the table that stopped the rewrite and serves both
        // outcomes below: it is listed as pending when in use, or named in the message when the
        // rewrite failed.
        const FixResult res = rewriteTables(folder_, fixes, name, &busy);
        if (!wait.empty()) QV_AGUARDE("", 0);
        if (res == FixResult::InUse) {
            pend(busy);
            return false;
        }
        if (res == FixResult::Failed) {
            QV_ENTER(2, "Não foi possível corrigir "_cp + busy + " (" + name + ").");
            return false;
        }
        return true;
    }

    // Each receivable and payable through `fix(record, sit)` ("R" or "P").
    std::vector<TableFix> entries(const std::function<bool(const Table&, Table&, const char*)>& fix,
                                  const char* copyRec = "", const char* copyPag = "") {
        // Each lambda keeps its own copy of `fix`, as the list outlives this call. Deleted records
        // are turned away before `fix` sees them. The fixes read and write `d`, so they count on
        // it already holding the record's values.
        return {{"COMREC", [fix](const Table& s, Table& d) { return !s.deleted() && fix(s, d, "R"); }, copyRec},
                {"COMDXO", [fix](const Table& s, Table& d) { return !s.deleted() && fix(s, d, "P"); }, copyPag}};
    }

    // The visible records of a table, read shared; false when it is in use.
    bool each(const std::string& table, const std::function<void(const Table&)>& fn) {
        // A missing table counts as read, with no records, so the caller goes on with empty
        // lookups. A TableError gives false whatever its kind, but only InUse puts the table in
        // pending_.
        const auto path = tableFile(folder_, table);
        if (!path) return true;
        try {
            auto t = Table::open(*path, dbf::OpenMode::ReadOnly);
            const std::uint32_t n = t->recCount();
            // Record numbers start at 1 and the last is recCount(), so an empty table skips the
            // loop.
            for (std::uint32_t i = 1; i <= n; ++i) {
                t->goTo(i);
                if (!t->deleted()) fn(*t);
            }
            t->close();
            return true;
        } catch (const TableError& e) {
            if (e.kind() == TableError::Kind::InUse) pend(table);
            return false;
        }
    }

    // Appends rows to a table held exclusively, its index files rebuilt
    // after; `missing` gives the rows still to add. False when in use.
    bool appendRows(const std::string& table,
                    const std::function<std::vector<std::map<std::string, std::string>>(Table&)>& missing) {
        // A table that is not installed needs no rows, so this is success and the caller may still
        // make its marker.
        const auto path = tableFile(folder_, table);
        if (!path) return true;
        std::unique_ptr<Table> t;
        try {
            t = Table::open(*path, dbf::OpenMode::Exclusive);
        } catch (const TableError& e) {
            if (e.kind() == TableError::Kind::InUse) pend(table);
            return false;
        }
        // The check for existing rows runs while the table is held exclusively, so no other
        // station can add the same row between the check and the append.
        const auto rows = missing(*t);
        if (rows.empty()) return true;
        // Made before the first append. If the run stops between here and the rebuild, the marker
        // remains and reindexPending() picks the table up later.
        makeMarker(folder_, table + kReindexMarkerExt);
        for (const auto& row : rows) {
            if (!t->appendBlank()) return false;
            // Names the table lacks are skipped, so a row can be added to an older layout with the
            // fields it does have.
            for (const auto& [name, value] : row)
                if (t->hasField(name)) t->setText(name, value);
        }
        // Closed before the rebuild because reindex() opens the table exclusively itself and would
        // find it in use by this very handle.
        t->close();
        // The outcome of the rebuild does not change the result: the rows are in, and a rebuild
        // that could not be made keeps its marker.
        reindex(table);
        return true;
    }

    // Rebuilds a table's index files from the registry; the marker saying
    // they are due goes only after.
    void reindex(const std::string& table) {
        const schema::TableDef* layout = schema::findTable(table);
        const auto path = tableFile(folder_, table);
        // With no layout or no table there is nothing to rebuild. The marker is dropped, or it
        // would come up again at every start.
        if (!layout || !path) {
            removeIfThere(folder_, table + kReindexMarkerExt);
            return;
        }
        try {
            auto t = Table::open(*path, dbf::OpenMode::Exclusive);
            if (!layout->indexes.empty()) QV_AGUARDE("Classificando " + layout->description);
            for (const auto& i : layout->indexes)
                schema::buildIndexFile(*t, schema::fileIn(folder_, i.tag, ".NTX"), i.key);
            if (!layout->indexes.empty()) QV_AGUARDE("", 0);
            t->close();
            // Reached only when every index file was built and the table closed. An error on the
            // way jumps past it, so the rebuild stays due.
            removeIfThere(folder_, table + kReindexMarkerExt);
        } catch (const TableError& e) {
            QV_AGUARDE("", 0);
            if (e.kind() == TableError::Kind::InUse) pend(table);
            else QV_ENTER(2, "Não foi possível classificar "_cp + table + ":\r" + e.what());
        }
    }

    void reindexPending() {
        // Names are gathered before any rebuild, since reindex() removes marker files from the
        // folder being listed. Sorting makes the order independent of how the host lists files.
        std::vector<std::string> due;
        for (const FolderEntry& e : folderEntries(folder_)) {
            const std::string name = asciiUpper(e.name);
            // "comrec.ixp" is raised to upper case and gives "COMREC". The length must exceed 4,
            // so a file called just ".IXP" is not taken for a table with an empty name.
            if (name.size() > 4 && name.substr(name.size() - 4) == kReindexMarkerExt)
                due.push_back(name.substr(0, name.size() - 4));
        }
        std::sort(due.begin(), due.end());
        for (const auto& t : due) reindex(t);
    }

    // ---- The steps -----------------------------------------------------------

    // 1. The shared product's folder.
    void findSharedFolder() {
        // The first folder in the list that holds KVRORC.DBF wins, so the order matters. With a
        // blank drive none is tried, and MDIRF falls back to DIRE_REDE.
        const std::string root = r_.QVDRIVE;
        for (const std::string& f : {root + "\\SISTEMAS\\ZELVO\\", root + "\\SISTEMA\\ZELVO\\", root + "\\ZELVO\\",
                                     root + "\\ZELVOS\\", root + "\\UXE\\"}) {
            if (!root.empty() && fileExists(f + "KVRORC.DBF")) {
                r_.MDIRF = f;
                return;
            }
        }
        r_.MDIRF = r_.DIRE_REDE;
    }

    // Steps 2 to 7. False comes only from the accounts correction; a field step that finds its
    // table in use just lists it. Through |= the right side always runs, so an earlier change does
    // not skip later steps.
    bool firstHalf() {
        // 2. Accounts of the sub-accounts and of the entries.
        if (!marker("QVACSU") && !fixPlanOfAccounts()) return false;
        // 3.
        if (lacks("DXOCCC", "COC")) {
            // Fills COC from FES in the same rewrite that adds it. FES is tested because a table
            // may lack it at this point; step 25 adds it later.
            auto copyFes = [](const Table& s, Table& d) {
                if (s.hasField("FES")) d.setText("COC", s.getText("FES"));
            };
            changed_ |= track("DXOCCC", changeFields("DXOCCC", {C("COC", 10)}, "(Zelvo)", "", copyFes));
        }
        // 4, 5.
        if (lacks("DXOLOC", "TNFE")) changed_ |= add("DXOLOC", {L("TNFE")}, "(NFe)");
        if (lacks("DXOLOC", "DIRNFE")) changed_ |= add("DXOLOC", {C("DIRNFE", 20)}, "(NFe)");
        // 6.
        if (lacks("COMREC", "DIF")) {
            // COMREC alone is probed for DIF, and its answer decides for COMDXO too. Several
            // paired steps below work the same way.
            changed_ |= add("COMREC", {N("DIF", 8, 2)}, "(DA)");
            changed_ |= add("COMDXO", {N("DIF", 8, 2)}, "(DA)");
        }
        // 7. Account names of 50.
        if (auto w = width("COMREC", "CCC"); w && *w < 50) {
            // The width of CCC in COMREC decides for all six fields: at 30 each installed table in
            // the list is handled, at 50 or more none is.
            const std::pair<const char*, const char*> wide[] = {{"COMREC", "CCC"}, {"COMDXO", "CCC"},
                                                                 {"DXOCTA", "CCC"}, {"DXOCTA", "DES"},
                                                                 {"DXOCCC", "DES"}, {"DXOSCT", "NOM"}};
            for (const auto& [t, f] : wide)
                if (tableFile(folder_, t))
                    changed_ |= track(t, CRIACAMPO(t, f, "C", 50, 0, "(Conta)", "A"));
        }
        return true;
    }

    // Whether an installed table lacks a field of the registry or has it
    // narrower (the folder is behind the current layout).
    bool behindRegistry() {
        // A table counts as behind when a field is missing or, with the same type, is shorter or
        // has fewer decimals: C 30 against an expected C 50 does, C 60 does not. Fields of another
        // type and tables that cannot be read are passed over.
        for (const auto* t : schema::setupTables()) {
            if (t->place != schema::Place::Data) continue;
            auto s = structure(t->file);
            if (!s) continue;
            for (const auto& d : schema::compareFields(*t, *s)) {
                if (d.kind == schema::FieldDifference::Kind::Missing) return true;
                if (d.kind == schema::FieldDifference::Kind::Different && d.actual.type == d.expected.type &&
                    (d.actual.length < d.expected.length || d.actual.decimals < d.expected.decimals))
                    return true;
            }
        }
        return false;
    }

    bool secondHalf() {
        // Gate for steps 8 to 60, cheapest test first, since behindRegistry() opens the installed
        // tables one by one. When it closes, the one-shot corrections below are skipped too, and
        // true lets run() go on to the registry pass.
        if (!changed_ && !marker("REINICIO") && !behindRegistry()) return true;
        // From here the results of add() are not kept: changed_ has done its work at the gate, and
        // a table in use is listed by track() without ending the half.
        if (lacks("COMREC", "FES")) add("COMREC", {L("FES")}, "(Zelvos)");                    // 8
        if (lacks("COMDXO", "NOM")) add("COMDXO", {C("NOM", 30)}, "(Setor)");                 // 9
        // A correction that fails returns at once, so later steps do not run on records it should
        // have prepared. Its marker keeps it from running again once done.
        if (!marker("QVACC11") && !fixDueDates()) return false;                               // 10
        if (lacks("DXOLOC", "FRETE")) add("DXOLOC", {L("FRETE")}, "(Frete)");                 // 11
        if (lacks("DXOLOC", "EMAIL")) add("DXOLOC", {C("EMAIL", 40)}, "(Email)");             // 12
        if (lacks("DXOLOC", "LOG")) add("DXOLOC", {C("LOG", 50)}, "(logo)");                  // 13
        if (lacks("DXOLOC", "DDD"))                                                            // 14
            add("DXOLOC", {C("DDD", 3), N("GRU", 1), C("CEP", 10), N("TPE1", 8), N("TPE2", 8), N("TFE1", 5), N("TFE2", 5)},
                "(Arq.)");
        for (const char* t : {"DXOSCT", "DXOSET", "DXOCAR"}) createMissing(t);              // 15-17
        if (lacks("COMDXO", "CRT")) {                                                          // 18
            add("COMDXO", {C("SET", 2), C("CRT", 2)}, "(Setor)");
            add("COMREC", {C("SET", 2), C("CRT", 2)}, "(Setor)");
        }
        if (lacks("COMDXO", "SUB")) {                                                          // 19
            add("COMDXO", {C("SUB", 10)}, "(Desconto)");
            add("COMREC", {C("SUB", 10)}, "(Desconto)");
        }
        if (lacks("DXOCTA", "COC")) {                                                          // 20
            add("DXOCTA", {C("COC", 10)}, "(Arq.)");
            add("DXOPAR", {N("COC", 5), N("SUB", 5)}, "(Arq.)");
        }
        if (lacks("DXOLOC", "ORC")) add("DXOLOC", {N("ORC", 10)}, "(Arq.)");                  // 21
        // 22: the pictures of the customer variant come from the maker's
        // server; they are not fetched at start.
        if (!marker("QVXXS") && !fixAmounts()) return false;                                  // 23
        if (lacks("DXOLOC", "LOJA"))                                                           // 24
            add("DXOLOC", {C("LOJA", 3), C("CID", 100), C("ARQUIVO", 50), C("EST", 40)}, "(Loja)");
        if (lacks("DXOCCC", "FES")) add("DXOCCC", {C("FES", 10)}, "(Zelvo)");                 // 25
        // Steps 26, 27 and 28 depend on their order. With DAT the 10th and DTP the 5th, 26 raises
        // DTP to the 10th and the swap changes nothing. With DTP the 20th, 26 leaves it and 27
        // gives DAT the 20th and DTP the 10th. Step 28 then fills a DAT that is blank after the
        // swap.
        if (!marker("QVACC4") && !fixEarlyPayments()) return false;                           // 26
        if (!marker("QVACII") && !swapDates()) return false;                                  // 27
        if (!marker("QVACC3") && !fillDueDates()) return false;                               // 28
        if (lacks("COMREC", "TIS")) add("COMREC", {N("TIS", 1)}, "(Emissao)");                // 29
        // These entries carry no record function, just the names for the copies, and the wait text
        // is empty, so no notice appears.
        if (!marker("QVAXX") &&                                                                // 30
            !correct("QVAXX", "", {{"COMREC", {}, "COMREC.OLD"}, {"COMDXO", {}, "COMDXO.OLD"}, {"DXOCTA", {}, "DXOCTA.OLD"}}))
            return false;
        if (lacks("COMDXO", "DTE")) {                                                          // 31
            add("COMREC", {C("DTE", 10)}, "(Emissao)");
            add("COMDXO", {C("DTE", 10)}, "(Emissao)");
        }
        if (!marker("QVACCC") && !fixCostCentres()) return false;                             // 32
        if (lacks("COMREC", "BV")) add("COMREC", {N("BV", 10, 2), N("ISS", 9, 2)}, "(Emissao)");  // 33
        if (lacks("COMDXO", "VAI")) add("COMDXO", {L("VAI")}, "(Emissao)");                   // 34
        if (!marker("QVAC") && !fixOrders()) return false;                                    // 35
        if (!marker("QVSEG2") && !addScreenRights()) return false;                            // 36
        if (auto w = width("DXOBAN", "CCO"); w && *w < 15)                                     // 37
            track("DXOBAN", CRIACAMPO("DXOBAN", "CCO", "C", 15, 0, "(Conta)", "A"));
        if (!marker("QVACQV") && !addElectronicLocation()) return false;                      // 38
        if (lacks("COMDXO", "DFI")) add("COMDXO", {C("DFI", 20), C("APR", 10), C("EFE", 10)}, "(Emissao)");  // 39
        if (lacks("COMREC", "DT1")) {                                                          // 40
            add("COMREC", {C("DT1", 10)}, "(Pedido)");
            add("COMDXO", {C("DT1", 10)}, "(Pedido)");
        }
        if (lacks("COMREC", "PED")) add("COMREC", {C("PED", 8)}, "(Pedido)");                 // 41
        if (lacks("COMDXO", "TEXTO")) {                                                        // 42
            add("COMREC", {M("TEXTO")}, "(Pedido)");
            add("COMDXO", {M("TEXTO")}, "(Pedido)");
        }
        // Each field is probed in COMREC and then added to both tables with the same width.
        for (const auto& [f, w] : {std::pair{"PCO", 10}, {"FORM", 1}, {"NOC", 8}})          // 43-45
            if (lacks("COMREC", f)) {
                add("COMREC", {C(f, w)}, "(Pedido)");
                add("COMDXO", {C(f, w)}, "(Pedido)");
            }
        // Probed on its own because step 41 adds PED to COMREC alone.
        if (lacks("COMDXO", "PED")) add("COMDXO", {C("PED", 8)}, "(Pedido)");                 // 46
        if (lacks("DXOCLI", "CEI")) add("DXOCLI", {C("CEI", 20)}, "(CEI)");                   // 47
        // Covers a COMREC without TEXTO beside a COMDXO that has it, a case step 42 passes over
        // because it probes COMDXO.
        if (lacks("COMREC", "TEXTO")) add("COMREC", {M("TEXTO")}, "(Texto)");                 // 48
        if (lacks("DXOCLI", "MUN")) add("DXOCLI", {C("MUN", 13)}, "(Municipal)");             // 49
        addCashBank();                                                                         // 50
        if (lacks("COMDXO", "RES")) add("COMDXO", {C("RES", 10)}, "(Controla Resp.Lancto)");  // 51
        if (lacks("COMREC", "RES")) add("COMREC", {C("RES", 10)}, "(Controla Resp.Lancto)");
        if (lacks("COMREC", "VNF")) add("COMREC", {N("VNF", 10, 2)}, "(Controla Valor NF)");  // 52
        if (lacks("DXOPAR", "AUT")) {                                                          // 53
            // Taken once and captured by value, so every record gets the same date even if the day
            // changes during the rewrite.
            const std::string today = r_.today();
            track("DXOPAR", changeFields("DXOPAR", {C("AUT", 10)}, "(Controla Lanctos Automaticos)", "",
                                         [today](const Table&, Table& d) { d.setText("AUT", today); }));
        }
        if (lacks("COMDXO", "LOC"))                                                            // 54
            add("COMDXO", {C("LOC", 1), C("BAN", 2), C("CCC", 15)}, "(Controla Locais)");
        if (lacks("COMREC", "JUR")) add("COMREC", {C("JUR", 10)}, "(Controla Juros)");        // 55
        if (lacks("COMREC", "TTT")) add("COMREC", {C("TTT", 1)}, "(Controla Parcelas)");      // 56
        if (lacks("DXOPAR", "TIP")) add("DXOPAR", {C("TIP", 11)}, "(Tipo Empresa)");          // 58
        if (lacks("COMDXO", "JUR")) add("COMDXO", {C("JUR", 10)}, "(Controla Juros)");        // 59
        if (lacks("DXOPAR", "LOC_ENT"))                                                        // 60
            add("DXOPAR", {C("LOC_ENT", 1), C("BAN_ENT", 2), C("CCC_ENT", 16)}, "(Controla Locais)");
        return true;
    }

    // Every installed table of the folder gets the fields of the registry
    // it still lacks, and its narrower fields widened, in one rebuild each.
    void convergeToRegistry() {
        // Missing fields and same-type differences of one table are gathered first and passed to
        // add() together. A field whose type differs from the registry's is left as it is, and an
        // uninstalled table is not created here.
        for (const auto* t : schema::setupTables()) {
            if (t->place != schema::Place::Data) continue;
            auto s = structure(t->file);
            if (!s) continue;
            std::vector<FieldDef> want;
            for (const auto& d : schema::compareFields(*t, *s)) {
                if (d.kind == schema::FieldDifference::Kind::Missing) want.push_back(d.expected);
                else if (d.kind == schema::FieldDifference::Kind::Different && d.actual.type == d.expected.type)
                    want.push_back(d.expected);
            }
            if (!want.empty()) add(t->file, want, "(Estrutura)");
        }
    }

    void createMissing(const char* table) {
        // An existing table is left alone whatever its fields; the later steps and the registry
        // pass deal with those. The name must be one the registry knows, as the layout is used
        // directly. A TableError is shown and the upgrade continues.
        if (tableFile(folder_, table)) return;
        const schema::TableDef* layout = schema::findTable(table);
        try {
            schema::createTable(*layout, folder_);
        } catch (const TableError& e) {
            QV_ENTER(2, "Não foi possível criar "_cp + table + ":\r" + e.what());
        }
    }

    // ---- The one-shot corrections -------------------------------------------

    bool fixPlanOfAccounts() {
        // Builds lookups from the accounts, cost centres and sub-accounts, then corrects the
        // sub-accounts and entries under one marker. The lambdas hold these local maps by
        // reference, which works because correct() runs them before this method returns.
        struct Account { std::string cc1, des; };
        std::map<std::string, Account> byCoc;  // first account of each COC
        std::map<std::string, std::string> centreName;
        struct Sub { std::string ccc, cod; };
        std::map<std::string, Sub> bySub;
        if (!each("DXOCTA", [&](const Table& t) {
                // emplace keeps the first record met for a key and ignores later ones. Keys are
                // trimmed on the right so that fields of different widths can match.
                byCoc.emplace(rtrim(field(t, "COC")), Account{field(t, "CC1"), field(t, "DES")});
            }) ||
            !each("DXOCCC", [&](const Table& t) { centreName.emplace(rtrim(field(t, "COD")), field(t, "DES")); }))
            return false;
        // The sub-accounts' cost centre first, as the entries read it after.
        auto subCentre = [&](const Table& t) {
            // A sub-account's own CCC wins; when blank, the CC1 of the account whose COC equals
            // its COD is used. The lookup and the DXOSCT correction share this rule, so entries
            // get the centre that the corrected sub-account will have.
            std::string ccc = field(t, "CCC");
            if (isBlank(ccc)) {
                auto a = byCoc.find(rtrim(field(t, "COD")));
                if (a != byCoc.end()) ccc = a->second.cc1;
            }
            return ccc;
        };
        if (!each("DXOSCT", [&](const Table& t) {
                bySub.emplace(rtrim(field(t, "SUB")), Sub{subCentre(t), field(t, "COD")});
            }))
            return false;
        auto entry = [&](const Table&, Table& d, const char*) {
            // An entry is left alone when both CCC and CC1 are filled. If either is blank, both
            // are set again from the sub-account, so that the pair agrees.
            if (!d.hasField("SUB") || (!isBlank(field(d, "CCC")) && !isBlank(field(d, "CC1")))) return false;
            auto s = bySub.find(rtrim(field(d, "SUB")));
            if (s == bySub.end()) return false;
            // The account's description comes first; the cost centre's name is used when no
            // account has the sub-account's COD.
            std::string name;
            if (auto a = byCoc.find(rtrim(s->second.cod)); a != byCoc.end()) name = a->second.des;
            else if (auto c = centreName.find(rtrim(s->second.ccc)); c != centreName.end()) name = c->second;
            // Both writes are made before the results are joined. Written as put() || put(), a
            // change in CC1 would skip CCC.
            const bool a = put(d, "CC1", s->second.ccc);
            const bool b = put(d, "CCC", name);
            return a || b;
        };
        auto fixes = entries(entry);
        // Placed ahead of the entries. It writes just where CCC is blank, and reports no change if
        // the account offers no centre either.
        fixes.insert(fixes.begin(), TableFix{"DXOSCT", [&](const Table& s, Table& d) {
                                                 return !s.deleted() && isBlank(field(d, "CCC")) &&
                                                        put(d, "CCC", subCentre(d));
                                             }});
        return correct("QVACSU", "Acertando Plano Contas", fixes);
    }

    bool fixDueDates() {  // 10
        return correct("QVACC11", "Acertando Dezudiruvo/Datas",
                       entries(
                           [](const Table&, Table& d, const char* sit) {
                               // DTP takes the value of DAT when it is blank, or when SIT is not
                               // the table's own letter and the two differ. In COMREC, a record
                               // with SIT "R" keeps a filled DTP, while one with a blank SIT, DAT
                               // the 10th and DTP the 5th gets the 10th.
                               const std::string dtp = field(d, "DTP"), dat = field(d, "DAT");
                               if (!d.hasField("DTP") || !d.hasField("DAT")) return false;
                               if (blankDate(dtp) || (rtrim(field(d, "SIT")) != sit && dtp != dat))
                                   return put(d, "DTP", dat);
                               return false;
                           },
                           "COMRECQV3.OLD", "COMDXOQV3.OLD"));
    }

    bool fixAmounts() {  // 23
        return correct("QVXXS", "Verificando Dezudiruvo",
                       entries(
                           [](const Table&, Table& d, const char*) {
                               if (!d.hasField("VAA") || !d.hasField("VAL")) return false;
                               // Only a zero VAA with a positive VAL is filled: 0 and 150.00 give
                               // 150.00 in both. A VAA of 20.00 stays, and so does a record whose
                               // VAL is zero or negative.
                               if (d.getMoney("VAA") != Money() || !(d.getMoney("VAL") > Money())) return false;
                               d.setMoney("VAA", d.getMoney("VAL"));
                               return true;
                           },
                           "COMRECQV4.OLD", "COMDXOQV4.OLD"));
    }

    bool fixEarlyPayments() {  // 26
        return correct("QVACC4", "Acertando Dezudiruvo/Datas",
                       entries(
                           [](const Table&, Table& d, const char*) {
                               // The texts are parsed so that they compare as dates and not
                               // character by character. A blank or unreadable date on either side
                               // leaves the record alone.
                               const auto dtp = parseDate(alltrim(field(d, "DTP")));
                               const auto dat = parseDate(alltrim(field(d, "DAT")));
                               if (!dtp || !dat || !(*dtp < *dat)) return false;
                               return put(d, "DTP", field(d, "DAT"));
                           },
                           "COMRECQV2.OLD", "COMDXOQV2.OLD"));
    }

    bool swapDates() {  // 27
        return correct("QVACII", "Acertando Dezudiruvo",
                       entries(
                           [](const Table&, Table& d, const char*) {
                               if (!d.hasField("DAT") || !d.hasField("DTP")) return false;
                               // Both values are read before either is written, or the second
                               // write would copy back the new one. A second run would undo the
                               // swap, so this correction depends on its marker more than the
                               // others do.
                               const std::string dat = field(d, "DAT"), dtp = field(d, "DTP");
                               const bool a = put(d, "DAT", dtp);
                               const bool b = put(d, "DTP", dat);
                               return a || b;
                           },
                           "COMRECQV.OLD", "COMDXOQV.OLD"));
    }

    bool fillDueDates() {  // 28
        return correct("QVACC3", "Acertando Dezudiruvo/Datas", entries([](const Table&, Table& d, const char*) {
                           // Fills a blank DAT from DTP. If DTP is blank too, normally nothing
                           // changes and put() says so.
                           if (!d.hasField("DTP") || !blankDate(field(d, "DAT"))) return false;
                           return put(d, "DAT", field(d, "DTP"));
                       }));
    }

    bool fixCostCentres() {  // 32
        // Finds the account by its description, as the entries hold the name in CCC and not a
        // code. The first account with a given name decides, and an entry that already has a CC1
        // keeps it.
        std::map<std::string, std::string> cc1ByName;
        if (!each("DXOCTA", [&](const Table& t) { cc1ByName.emplace(rtrim(field(t, "DES")), field(t, "CC1")); }))
            return false;
        return correct("QVACCC", "Acertando Dezudiruvo/C.Custo", entries([&](const Table&, Table& d, const char*) {
                           if (!d.hasField("CC1") || !isBlank(field(d, "CC1"))) return false;
                           auto a = cc1ByName.find(rtrim(field(d, "CCC")));
                           return a != cc1ByName.end() && put(d, "CC1", a->second);
                       }));
    }

    bool fixOrders() {  // 35
        return correct("QVAC", "Acertando Dezudiruvo/Pedidos", entries([](const Table&, Table& d, const char*) {
                           if (!d.hasField("PED")) return false;
                           const std::string ped = field(d, "PED");
                           if (isBlank(ped)) return false;
                           std::string part = alltrim(ped);
                           // Keeps what stands before the slash: "123/4" becomes 123, written
                           // right-aligned in 8 places. Without a slash find() gives npos and the
                           // whole text is kept.
                           part = part.substr(0, part.find('/'));
                           return put(d, "PED", str(std::int64_t(std::llround(val(part))), 8));
                       }));
    }

    bool addScreenRights() {  // 36
        bool added = false;
        if (!appendRows("SEGDES", [&](Table& t) {
                std::set<std::string> have;
                const std::uint32_t n = t.recCount();
                for (std::uint32_t i = 1; i <= n; ++i) {
                    t.goTo(i);
                    if (!t.deleted()) have.insert(rtrim(field(t, "COD")));
                }
                std::vector<std::map<std::string, std::string>> rows;
                // Code 60 alone decides: when it exists no row is added, `added` stays false and
                // the users' rights below are not touched. 61 is tested separately so that it is
                // not entered twice.
                if (have.count("60")) return rows;
                rows.push_back({{"COD", "60"}, {"DES", "TELA CONTAS A PAGAR"}});
                if (!have.count("61")) rows.push_back({{"COD", "61"}, {"DES", "TELA CONTAS A RECEBER"}});
                added = true;
                return rows;
            }))
            return false;
        if (added) {
            QV_ENTER(2, "Criada Seguranca p/TELA CONTAS A PAGAR E RECEBER(VERIFIQUE)!");
            std::vector<std::string> users;
            if (!each("SEGUSU", [&](const Table& t) { users.push_back(field(t, "USU")); })) return false;
            if (!appendRows("SEGOPC", [&](Table& t) {
                    // Rights are compared as trimmed user and code pairs. A user who already has
                    // 60 but not 61 gets one row, for 61.
                    std::set<std::pair<std::string, std::string>> have;
                    const std::uint32_t n = t.recCount();
                    for (std::uint32_t i = 1; i <= n; ++i) {
                        t.goTo(i);
                        if (!t.deleted()) have.insert({rtrim(field(t, "USU")), rtrim(field(t, "COD"))});
                    }
                    std::vector<std::map<std::string, std::string>> rows;
                    for (const auto& u : users)
                        for (const char* cod : {"60", "61"})
                            if (!have.count({rtrim(u), cod})) rows.push_back({{"USU", u}, {"COD", cod}});
                    return rows;
                }))
                return false;
        }
        // The marker comes last, after both tables, and is also made when there was nothing to
        // add.
        makeMarker(folder_, "QVSEG2");
        return true;
    }

    // A row with `code` in the field `key`, among the visible records.
    static bool holds(Table& m, const char* key, const std::string& code) {
        // Reads the table record by record, so it does not depend on an index file. `code` must
        // come without trailing blanks, since the field is trimmed before the comparison. The
        // table is left on the last record read.
        const std::uint32_t n = m.recCount();
        for (std::uint32_t i = 1; i <= n; ++i) {
            m.goTo(i);
            if (!m.deleted() && rtrim(field(m, key)) == code) return true;
        }
        return false;
    }

    bool addElectronicLocation() {  // 38
        if (!appendRows("DXOLOC", [](Table& t) {
                std::vector<std::map<std::string, std::string>> rows;
                if (!holds(t, "LOC", "L")) rows.push_back({{"LOC", "L"}, {"DES", "APROV.ELETRONICA"}});
                return rows;
            }))
            return false;
        // Made even if the row was already there, so a row "L" that a user deletes later is not
        // put back by this step.
        makeMarker(folder_, "QVACQV");
        return true;
    }

    void addCashBank() {  // 50
        // Applies only to a folder that has the DXOBAN.NTX index file. There is no marker: the row
        // "00" is checked whenever the second half gets this far and is added again if it is gone.
        // A table in use is listed as pending and the steps go on.
        if (!os::findFile(in(folder_, "DXOBAN.NTX"))) return;
        appendRows("DXOBAN", [](Table& t) {
            std::vector<std::map<std::string, std::string>> rows;
            if (!holds(t, "COD", "00")) rows.push_back({{"COD", "00"}, {"DES", "CAIXA"}});
            return rows;
        });
    }

    Runtime& r_;
    std::string folder_;
    // Set by steps 3 to 7 of the first half when a table really changed, and read once, at the
    // gate of the second half.
    bool changed_ = false;  // INICIOX
    // Tables found in use, without repeats and in the order they were met.
    std::vector<std::string> pending_;
};

}  // namespace

// A new object for each call, so pending tables and the change flag do not carry over from an
// earlier run.
void INICIO() { Upgrade().run(); }

// Makes the upgrade callable by name through the runtime's routine table; any arguments passed are
// ignored.
void registerUpgrade() {
    rt().routines.add("INICIO", [](const std::vector<std::string>&) { INICIO(); });
}

}  // namespace rv
