/*
 * Turns table declarations into descriptors checked against the schema registry, and brackets a
 * screen's work between opening and cleaning up. ScreenScope's constructor notes the current area
 * and the locks already held, then checks the right, opens the tables and builds the fonts; its
 * flags record how far it got. The destructor reads those flags and notes to undo just what was
 * done, also after a constructor that returned early with a false scope.
 */
#include "framework/screen.h"

#include <algorithm>
#include <stdexcept>

#include "framework/descriptor.h"
#include "framework/fonts.h"
#include "framework/rights.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "platform/dbf/table.h"
#include "platform/text/xbase.h"
#include "schema/registry.h"

namespace rv {

namespace {

const schema::TableDef& known(const std::string& file) {
    const schema::TableDef* t = schema::findTable(file);
    if (!t) throw std::logic_error("tabela " + file + " fora do registro");
    return *t;
}

// Whether the handle holds its record lock or the file lock (what a caller
// keeps across a screen it opens).
bool holdsLock(const dbf::Table& t) { return t.lockedRecord().has_value() || t.isFileLocked(); }

}  // namespace

TableUse::TableUse(const char* file) : TableUse(std::string(file)) {}

TableUse::TableUse(const std::string& file) {
    // The registry's own spelling of the file name is kept, and all its index files are taken in
    // registry order until orders() narrows them.
    const schema::TableDef& t = known(file);
    file_ = t.file;
    alias_ = t.alias;
    for (const auto& i : t.indexes) tags_.push_back(i.tag);
}

TableUse& TableUse::as(const std::string& alias) {
    alias_ = alias;
    return *this;
}

TableUse& TableUse::orders(const std::vector<std::string>& tags) {
    const schema::TableDef& t = known(file_);
    // Every tag is checked before any is stored, so a throw leaves the earlier choice intact.
    for (const auto& tag : tags)
        if (!t.index(tag)) throw std::logic_error("indice " + tag + " fora do registro de " + file_);
    tags_ = tags;
    return *this;
}

TableUse& TableUse::in(const std::string& folder) {
    folder_ = folder;
    return *this;
}

TableUse& TableUse::readOnly() {
    mode_ = 'R';
    return *this;
}

std::string TableUse::descriptor() const { return formatDescriptor(file_, alias_, tags_, folder_, mode_); }

TableUse partnerTable(char side, const std::string& alias) {
    const std::string& uxe = rt().DIR_UXE;
    // An empty DIR_UXE selects the DXO tables with all their registry indexes; otherwise the KVR
    // tables of that folder open with the listed orders only. Any side other than 'R' means the
    // suppliers.
    if (side == 'R')
        return uxe.empty() ? TableUse("DXOCLI").as(alias)
                           : TableUse("KVRCLI")
                                 .as(alias)
                                 .orders({"KVRCLI", "KVRCLIG", "KVRCLIR", "KVRCLIC", "KVRCLIF"})
                                 .in(uxe);
    return uxe.empty() ? TableUse("DXOFOR").as(alias)
                       : TableUse("KVRFOR").as(alias).orders({"KVRFOR", "KVRFORG", "KVRFORR"}).in(uxe);
}

std::vector<std::string> descriptors(const TableSet& set) {
    std::vector<std::string> out;
    out.reserve(set.size());
    for (const auto& t : set) out.push_back(t.descriptor());
    return out;
}

TableSet inFolder(TableSet set, const std::string& folder) {
    if (isBlank(folder)) return set;
    for (auto& t : set) t.in(folder);
    return set;
}

ScreenScope::ScreenScope(const std::string& right, const TableSet& tables, Opening how) : rt_(rt()) {
    dbf::WorkAreas& areas = rt_.areas;
    // Area and locks are noted before the right check and the opening, since both can close tables
    // or change the selection.
    area_ = areas.current();
    areas.forEach([&](int n, const std::string&, dbf::Table& t) {
        if (holdsLock(t)) lockedBefore_.emplace_back(n, &t);
    });
    if (!isBlank(right)) {
        SEGURANCA(right);
        if (rt_.ENCERRA) return;
    }
    if (how == Opening::Set) {
        // Set before QVABRIR runs, so a set that opened only in part is still closed by the
        // destructor.
        set_ = true;
        const std::vector<std::string> set = descriptors(tables);
        const bool opened = QVABRIR(set);
        for (int n = 1; n <= int(set.size()); ++n)
            if (areas.isUsed(n)) opened_.push_back(n);
        if (!opened) return;
    } else {
        for (const TableUse& t : tables) {
            // An alias already open is used as it stands and is not added to opened_, so the
            // destructor leaves it open for its owner.
            if (areas.byAlias(t.alias())) continue;
            // Takes the lowest free area: with 1, 2 and 4 in use, n becomes 3.
            int n = 1;
            while (areas.isUsed(n)) ++n;
            const bool opened = QVABRIR({t.descriptor()}, n);
            // Recorded before the result is tested, so an area filled by an opening that then
            // failed is closed too.
            if (areas.isUsed(n)) opened_.push_back(n);
            areas.select(area_);
            if (!opened) return;
        }
    }
    DEF_FONTE();
    // Marks that DEF_FONTE has run, so the destructor ends the fonts only if they were begun.
    fonts_ = true;
    ok_ = true;
}

ScreenScope::~ScreenScope() {
    dbf::WorkAreas& areas = rt_.areas;
    // Every step on its own: one that fails never keeps the others from
    // running, and nothing leaves the destructor.
    auto quietly = [](auto&& step) {
        try {
            step();
        } catch (...) {
        }
    };
    // The locks taken meanwhile: those of every table but the ones that
    // held locks already when the screen began (its caller's). Releasing a
    // table that holds none changes nothing.
    std::vector<dbf::Table*> locked;
    // Tables are collected first and unlocked afterwards, each in its own guarded step, while the
    // pointers are still valid because nothing has been closed yet. A table counts as the caller's
    // only when both area number and address match.
    areas.forEach([&](int n, const std::string&, dbf::Table& t) {
        const std::pair<int, const dbf::Table*> here(n, &t);
        if (std::find(lockedBefore_.begin(), lockedBefore_.end(), here) == lockedBefore_.end())
            locked.push_back(&t);
    });
    for (dbf::Table* t : locked) quietly([&] { t->unlock(); });
    if (set_) {
        // The set took every work area: whatever the screen opened beside
        // it goes too, as QVFECHAR does.
        quietly([] { QVFECHAR(); });
        quietly([&] { areas.closeAll(); });
    } else {
        for (int n : opened_) quietly([&] { areas.close(n); });
    }
    // Area 0 is replaced by area 1 when there was no positive area to return to.
    quietly([&] { areas.select(area_ > 0 ? area_ : 1); });
    if (fonts_) quietly([] { DEF_FONTE("F"); });
}

}  // namespace rv
