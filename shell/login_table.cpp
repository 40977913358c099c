// The users table as the login sees it: SEGUSU open in work area 1 under the
// alias USUARIO with its order SEGUSU, writes under LOCK_REG / LIB_REG.
#include <filesystem>
#include <system_error>

#include "framework/areas.h"
#include "framework/locks.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "platform/dbf/table.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "shell/login.h"

namespace rv {
namespace fs = std::filesystem;

namespace {

// Adapts one open work area to UserRecords. The columns that a table may still lack are looked up
// once, in the constructor, and an index of -1 stands for a missing one from then on. The record
// pointer belongs to the area, so find or forEach decides which record read and write work on.
class AreaUsers : public UserRecords {
public:
    // The area must already hold an open table: table() dereferences it without a test. `owner`
    // says whether the destructor closes the area.
    AreaUsers(int area, bool owner) : area_(area), owner_(owner) {
        dbf::Table& t = table();
        ctr_ = t.fieldIndex("CTR_USU");
        hsh_ = t.fieldIndex("HSH");
        troca_ = t.fieldIndex("TROCA");
    }
    // Looks again whether the area still holds a table, since it may have been closed while this
    // object lived.
    ~AreaUsers() override {
        if (owner_ && areas::table(area_)) {
            areas::select(area_);
            QVFECHAR("", 1);
        }
    }

    // A seek hit is compared with the whole key before it counts. Without a controlling order the
    // table is walked from the top, so the result is the same but slower. On a miss the record
    // pointer has moved all the same.
    bool find(const std::string& usu) override {
        dbf::Table& t = table();
        const std::string key = userField(usu);
        if (t.controllingOrder()) return t.seek(key, false) && t.getText("USU") == key;
        for (t.goTop(); !t.eof(); t.skip()) {
            if (t.getText("USU") == key) return true;
        }
        return false;
    }

    // Columns the table lacks read as their defaults: CTR_USU 0, HSH empty, no forced change.
    UserPassword read() override {
        dbf::Table& t = table();
        UserPassword r;
        r.USU = t.getText("USU");
        r.SEN = t.getText("SEN");
        r.CTR_USU = ctr_ >= 0 ? int(t.getInt(ctr_)) : 0;
        if (hsh_ >= 0) r.HSH = t.getText(hsh_);
        if (troca_ >= 0) r.mustChange = t.getText(troca_) == "S";
        return r;
    }

    bool write(const UserPassword& rec) override {
        dbf::Table& t = table();
        // Without CTR_USU the scheme of a rewritten SEN could not be told.
        if (ctr_ < 0 || t.eof()) return false;
        if (!LOCK_REG()) return false;
        bool ok = true;
        try {
            t.setText("SEN", rec.SEN);
            t.setInt(ctr_, rec.CTR_USU);
            if (hsh_ >= 0) t.setText(hsh_, rec.HSH);
            if (troca_ >= 0) t.setText(troca_, rec.mustChange ? "S" : " ");
        } catch (const dbf::TableError&) {
            ok = false;
        }
        // LIB_REG stands to the left of && so that it runs even when a field could not be set; the
        // other way round, a failed write would leave the record locked.
        return LIB_REG("C") && ok;
    }

    // `visit` must leave the record pointer where it is, because the walk skips on from there; a
    // find inside it would derail the loop.
    void forEach(const std::function<void()>& visit) override {
        dbf::Table& t = table();
        for (t.goTop(); !t.eof(); t.skip()) visit();
    }

    bool hasHashField() override { return hsh_ >= 0; }

private:
    // Selects the area at every call, since other code may have selected another one in between
    // and LOCK_REG and LIB_REG are not told which area to use.
    dbf::Table& table() {
        areas::select(area_);
        return *areas::table(area_);
    }

    int area_;
    bool owner_;
    int ctr_ = -1, hsh_ = -1, troca_ = -1;
};

bool openUsersArea() {
    if (!QVABRIR(descriptors({TableUse("SEGUSU").as("USUARIO")}))) return false;
    areas::select(1);
    return areas::table(1) != nullptr;
}

}  // namespace

// Rebuilds the table with the wanted fields it lacks, by copying it into a work table that then
// takes its place. True also when nothing was missing; false when the table cannot be had
// exclusively or the copy fails.
bool addUsersFields(const std::string& path, const dbf::FieldList& wanted,
                    const std::function<void(dbf::Table&)>& fillNew) {
    std::unique_ptr<dbf::Table> old;
    try {
        old = dbf::Table::open(path, dbf::OpenMode::Exclusive);
    } catch (const dbf::TableError&) {
        return false;
    }
    dbf::FieldList fields = old->fields();
    // New fields go to the end, so that field i of the old table is also field i of the new one;
    // the raw copy below depends on it.
    for (const dbf::FieldDef& f : wanted)
        if (old->fieldIndex(f.name) < 0) fields.push_back(f);
    if (fields.size() == old->fields().size()) return true;
    const fs::path target(path);
    // A work table of its own name (two workstations may do this at once).
    std::string tmpPath;
    try {
        tmpPath = dbf::os::uniqueName(target.parent_path().string(), "SEGUSU", ".DBF");
    } catch (const dbf::TableError&) {
        return false;
    }
    try {
        const std::string made = dbf::Table::create(tmpPath, fields);
        auto neu = dbf::Table::open(made, dbf::OpenMode::Exclusive);
        const std::uint32_t n = old->recCount();
        for (std::uint32_t r = 1; r <= n; ++r) {
            old->goTo(r);
            if (!neu->appendBlank()) throw dbf::TableError(dbf::TableError::Kind::Locked, made, made);
            for (int i = 0; i < old->fieldCount(); ++i) neu->setRaw(i, old->raw(i));
            // Runs after the old values are in place, so it can work out the new fields from them.
            if (fillNew) fillNew(*neu);
            // Deleted records are copied too and marked again, so the record numbers stay the
            // same.
            if (old->deleted()) neu->deleteRecord();
        }
        neu->close();
        moveFile(made, target);
        old->close();
        return true;
    } catch (const std::exception&) {
        discardFile(tmpPath);
        return false;
    }
}

// The area is closed before the fields are added because addUsersFields opens the file
// exclusively. Its result is not looked at: if the fields could not be added, the table opens
// again as it was and AreaUsers works without them.
std::unique_ptr<UserRecords> openLoginUsers() {
    if (!openUsersArea()) return nullptr;
    dbf::Table* t = areas::table(1);
    if (t->fieldIndex("CTR_USU") < 0 || t->fieldIndex("HSH") < 0 || t->fieldIndex("TROCA") < 0) {
        // Copied before the close, as `t` must not be used after it.
        const std::string path = t->path();
        QVFECHAR("", 0);
        addUsersFields(path, {{"CTR_USU", 'N', 2, 0}, {"HSH", 'C', 100, 0}, {"TROCA", 'C', 1, 0}});
        if (!openUsersArea()) return nullptr;
    }
    return std::make_unique<AreaUsers>(1, true);
}

// For an area the caller opened: it stays open when the returned object goes.
std::unique_ptr<UserRecords> userRecordsIn(int area) { return std::make_unique<AreaUsers>(area, false); }

}  // namespace rv
