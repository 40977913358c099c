#pragma once
// The start-up structure upgrade: CRIACAMPO changes one table's structure by
// rebuilding it; INICIO brings a data folder of any older version to the
// current layout (the schema registry) and runs the one-shot corrections.
//
// Every rebuild is crash-safe: the new files are written whole under unique
// names and flushed, a journal file (<name>.TRO in the table's folder) then
// says they are ready, and only then are they renamed into place. A start
// that finds a journal completes the swap (journal ready) or removes the
// unfinished work files (journal not ready), so a program stopped at any
// write leaves a folder that opens with all its data.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dbf/field.h"

namespace rv::dbf {
class Table;
}

namespace rv {

// A field text of CRIACAMPO's list form, 15 characters: name (1-10,
// blank-padded), type (11), length (12-14), decimals (15).
std::string fieldText(const dbf::FieldDef& f);
std::optional<dbf::FieldDef> parseFieldText(const std::string& desc);

// What a structure change did.
enum class FieldChange {
    Changed,    // the table was rebuilt with the new structure
    Unchanged,  // it already had it (or mode "A"/"E" found no such field)
    Missing,    // no such table (told)
    InUse,      // another workstation has it open: nothing changed (not told)
    Failed,     // the rebuild failed: the table is as it was (told)
};

// Modes: "N" adds the field, or widens it (a field never gets shorter, nor
// fewer decimals, nor fewer integer digits); "A" alters an existing field's
// type and size (its width never shrinks below the current one); "E" removes
// it. Names match exactly (case-insensitive). With `list` (mode "N" only)
// every field is applied in one rebuild and the single-field
// arguments are ignored. `folder`: a program folder (blank: the data folder).
// Before the first change of a day the table's files are copied to
// T + yymmdd + ".XBF"/".XBT"/".XPT"; copies older than the setting
// "upgrade.dailyCopyDays" (default 7 days; 0 keeps them all) are removed.
// The files as they were before the change stay as T.OLD and T.OLT. Sets
// MCLASSIF (the index files are not rebuilt here).
FieldChange CRIACAMPO(const std::string& table, const std::string& field = std::string(10, ' '),
                      const std::string& type = "C", int length = 0, int decimals = 0,
                      const std::string& note = "", const std::string& mode = "N",
                      const std::string& folder = "", const std::vector<std::string>& list = {});

// The rebuild behind CRIACAMPO with a change of records made in the same
// pass: `each` runs on every new record (the source record current). The
// caller checks that the structure needs the change.
FieldChange changeFields(const std::string& table, const std::vector<dbf::FieldDef>& fieldDefs,
                         const std::string& note, const std::string& folder,
                         const std::function<void(const dbf::Table& src, dbf::Table& dst)>& each);

// Completes or rolls back every table swap that a stopped program left in
// the host folder `folder` (journals *.TRO). Returns the tables completed or
// rolled back.
std::vector<std::string> recoverTableSwaps(const std::string& folder);

// Before the table `dbfPath` opens: a swap that names it and that a stopped
// workstation left half done (its journal held by nobody) is completed or
// undone now, as at the start, under the exclusive hold of every table it
// names; while another station has one of those open, the opening is
// refused as a table in use (TableError InUse) and the swap waits. A swap
// being made by a live station is left to it (its tables are held). Cheap
// when the folder has not changed since a look found no journal.
void recoverSwapsBeforeOpen(const std::string& dbfPath);
// Makes every table opening of this process run recoverSwapsBeforeOpen.
void installSwapRecoveryAtOpen();

// A crash-safe replacement of a set of files of one host folder (a restored
// table with its memo and index files, say). Made, it writes a journal
// (<id>.TRO) naming a work file for every target and holds it until the
// swap ends; the caller writes each work file whole and flushed (closed),
// then commit() marks the journal ready and renames every work file over
// its target. A stop at any write leaves the old files (the journal not
// ready: recoverTableSwaps removes the work files) or a ready journal that
// recoverTableSwaps completes, so the folder holds the old set or the new
// set whole. The caller holds the tables the files belong to exclusively.
// Raises TableError (dbf) on a failing write.
class FileSwap {
public:
    // `targets`: bare names of the files replaced (made when missing);
    // targets of one stem get work files of one base name, so a work table
    // finds its work memo file. `gone`: bare names removed with the swap.
    FileSwap(const std::string& folder, const std::vector<std::string>& targets,
             const std::vector<std::string>& gone = {});
    // Not committed: the work files and the journal are removed.
    ~FileSwap();
    FileSwap(const FileSwap&) = delete;
    FileSwap& operator=(const FileSwap&) = delete;

    // The host path of the work file for `target` (one of the targets).
    std::string work(const std::string& target) const;
    // Puts every work file in place. When it fails after the journal was
    // marked ready, the swap is completed by recoverTableSwaps.
    void commit();
    // Whether the journal is marked ready (the swap counts as made).
    bool ready() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

// One table rewritten by a correction: its records copied through `fix`,
// which changes the new record and says whether it changed anything.
struct TableFix {
    std::string table;  // base name in the folder
    std::function<bool(const dbf::Table& src, dbf::Table& dst)> fix;
    std::string copyTo = {};  // a plain copy of the .DBF made first under this name
};
enum class FixResult { Done, NothingToDo, InUse, Failed };
// Rewrites the tables of the host folder `folder` as one crash-safe step and
// creates the empty marker file `marker` in the same step, so a correction
// is made exactly once. A table that does not exist is passed over. When no
// record changes, only the marker is made.
// `busyTable`: the table that could not be opened (InUse, Failed).
FixResult rewriteTables(const std::string& folder, const std::vector<TableFix>& fixes,
                        const std::string& marker, std::string* busyTable = nullptr);

// The start-up upgrade (registered by name as INICIO).
void INICIO();
void registerUpgrade();

}  // namespace rv
