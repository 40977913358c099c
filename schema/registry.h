#pragma once
// Every table the system knows: file name, alias, fields with their types and
// widths, index files with their key expressions, and where the table comes
// from. The structure upgrade, the index rebuilding, the set-up of a new data
// folder and the test fixtures all read this one list.
//
// Names are upper case, without extension. Key expressions are written in the
// engine's expression language exactly as the index files carry them.
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/field.h"

namespace rv::schema {

// Who makes the table.
enum class Origin {
    // Installed with the system: a new data folder gets it, empty unless the
    // set-up writes its first records.
    Installed,
    // Created by the system when first needed (the backup plan, the upload
    // queue, a screen's companion table); a new data folder does without it.
    OnDemand,
    // Comes with an installation and its mere presence switches a behaviour
    // (top bar, address book, font settings, ...): never created here.
    Supplied,
    // Belongs to the shared events product, which owns its layouts. A new
    // data folder gets these tables too (without the marker QVZELVO the
    // screens look for them in the data folder); in the shared product's own
    // folder they are read and edited, never created.
    SharedProduct,
    // A private work table in the temporary folder (or a per-user table of the
    // data folder), created afresh by its screen under a name built from the
    // user code; `file` then names the layout, not a file.
    Work,
};

// Where the table lies.
enum class Place {
    Data,           // the data folder
    Temp,           // the user's private temporary folder
    SharedFolder,   // the shared product's folder (DIR_UXE / MDIRF)
    StartFolder,    // the folder the program is started in
};

struct IndexDef {
    std::string tag;         // index file name without extension
    std::string key;         // key expression
    bool keyChosen = false;  // the key was chosen here (the owner's key is not known)
};

struct TableDef {
    std::string file;         // "COMDXO"; for work tables the layout's name
    std::string alias;        // the alias the screens use
    std::string description;  // shown while the table is rebuilt
    Origin origin = Origin::Installed;
    Place place = Place::Data;
    dbf::FieldList fields;    // the layout a new table gets, in this order
    // Fields that a screen adds later under its own condition and that a new
    // table therefore does not get (the store code of the users, ...).
    dbf::FieldList optionalFields;
    std::vector<IndexDef> indexes;  // in the order the screens open them
    // Widths and keys chosen here where the owner gave none, and other notes.
    std::string notes;

    const dbf::FieldDef* field(std::string_view name) const;
    const IndexDef* index(std::string_view tag) const;
    bool createdBySetup() const { return origin == Origin::Installed; }
    // "COMDXO.DBF"
    std::string fileName() const { return file + ".DBF"; }
    bool hasMemo() const;
};

// Every table, own ones first.
const std::vector<TableDef>& allTables();
// The system's installed tables (origin Installed), in registry order: those
// the structure upgrade brings to the registry.
std::vector<const TableDef*> setupTables();
// Every table the set-up of a new data folder creates there: the installed
// ones, then the shared product's registers, in registry order.
std::vector<const TableDef*> newFolderTables();

// By file name ("comdxo", "COMDXO.DBF", "COMDXO" all work); null when unknown.
// Work layouts are not found here.
const TableDef* findTable(std::string_view file);
// By alias: the system's own tables first, then the shared product's, then
// the work layouts (several tables share some aliases, such as FORNEC).
const TableDef* findByAlias(std::string_view alias);
// Work layout by its name ("SEARCH.F", "DXO510.WORK", ...).
const TableDef* findWorkLayout(std::string_view name);

// One row of the index dictionary: the table, the alias it is opened under,
// the description of the wait window, the index file and its key.
struct DictionaryRow {
    std::string file;
    std::string alias;
    std::string description;
    std::string tag;
    std::string key;
    std::string condition;

    // The fixed-column text of the row (135 characters, or more with a long
    // key or a condition).
    std::string text() const;
    // Parses the fixed-column text; short rows are padded with blanks.
    static DictionaryRow parse(std::string_view text);
};

// The dictionary of the system's installed tables, in the order the index
// rebuilding walks it (52 rows).
const std::vector<DictionaryRow>& indexDictionary();

// The table-set descriptor that opens `t` shared with every index of its
// registry entry, in the data folder (blank folder); mode letter "F".
std::string descriptor(const TableDef& t, char mode = 'F');

// How a table's structure differs from its registry entry: fields the entry
// has and the table lacks (an optional field missing is no difference),
// fields of another type, width or decimals, and fields the entry does not
// know. In the table's order, then the entry's.
struct FieldDifference {
    enum class Kind { Missing, Different, Extra };
    Kind kind;
    std::string name;
    dbf::FieldDef expected;  // blank for Extra
    dbf::FieldDef actual;    // blank for Missing
};
std::vector<FieldDifference> compareFields(const TableDef& t, const dbf::FieldList& actual);

// Field names that a key expression reads (upper case, in order of first
// appearance; function names excluded).
std::vector<std::string> keyFields(std::string_view key);

}  // namespace rv::schema
