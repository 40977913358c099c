#pragma once
// What every screen does around its work, in one place.
//
// A screen declares its tables from the schema registry, by file name: the
// registry gives the alias and every index file in its order; a screen that
// needs another alias, a choice of the index files or another folder says so.
//
//   void DXO160ST() {
//       ScreenScope screen("20", {"DXOSET", "DXOPAR"});
//       if (!screen) return;
//       ... the screen's dialogs ...
//   }
//
//   TableUse("KVRCLI").as("CLIEN").orders({"KVRCLIR", "KVRCLIG"}).in(uxe)
//
// The scope checks the right (SEGURANCA, rt().ENCERRA), opens the tables,
// builds the shared fonts (DEF_FONTE) and remembers the selected work area.
// However the screen ends (a return, an early return, an exception), it
// releases the record locks taken meanwhile, closes the tables it opened,
// selects the area again and ends the fonts; the screen's own set also takes
// the list's temporary search index with it, as QVFECHAR does. Nothing it does on the way out
// raises.
#include <string>
#include <utility>
#include <vector>

namespace rv {

struct Runtime;
namespace dbf {
class Table;
}

// One table of a screen's set.
class TableUse {
public:
    // A table the registry knows ("DXOSET", "dxoset.dbf"); raises
    // std::logic_error for any other name.
    TableUse(const char* file);
    TableUse(const std::string& file);

    // Another alias than the registry's.
    TableUse& as(const std::string& alias);
    // Only these index files of the registry's, in this order (none: the
    // table opens in its natural order). A tag the registry does not give the
    // table raises std::logic_error.
    TableUse& orders(const std::vector<std::string>& tags);
    // The folder text of the descriptor (blank: the data folder).
    TableUse& in(const std::string& folder);
    // Opened read-only (mode "R"): for a table of another product's folder
    // that this system only reads.
    TableUse& readOnly();

    const std::string& file() const { return file_; }
    const std::string& alias() const { return alias_; }
    // The fixed-column descriptor that QVABRIR opens (shared, mode "F", or
    // "R" when read-only).
    std::string descriptor() const;

private:
    std::string file_;
    std::string alias_;
    std::vector<std::string> tags_;
    std::string folder_;
    char mode_ = 'F';
};

using TableSet = std::vector<TableUse>;

// The partner register that the entries' codes refer to, under `alias`
// (side 'P' the suppliers, 'R' the clients; partnerRegister,
// framework/tables.h, says which table and orders).
TableUse partnerTable(char side, const std::string& alias);

// The descriptors of a set, in order.
std::vector<std::string> descriptors(const TableSet& set);
// The set with every table in the folder text `folder` (blank: as it is).
TableSet inFolder(TableSet set, const std::string& folder);

class ScreenScope {
public:
    // How the tables open.
    enum class Opening {
        // The screen's own set (QVABRIR): every work area is closed first and
        // the set takes areas 1, 2, ...; on the way out every area is closed
        // again (with what the screen opened beside its set).
        Set,
        // Beside the open tables: each table whose alias is not open yet goes
        // into a free area; the others stay as they are.
        Beside,
    };

    // `right`: the code of the screen's right, blank for a screen anyone may
    // use (the check closes every table, so a scope opening beside its
    // caller's tables has none). Refused right or a table that could not be
    // opened (the user was told): the scope is false and the screen returns.
    ScreenScope(const std::string& right, const TableSet& tables, Opening how = Opening::Set);
    ~ScreenScope();
    ScreenScope(const ScreenScope&) = delete;
    ScreenScope& operator=(const ScreenScope&) = delete;

    explicit operator bool() const { return ok_; }
    bool ok() const { return ok_; }

private:
    Runtime& rt_;
    int area_ = 0;
    // Areas this scope filled, and the tables that held locks when it began.
    std::vector<int> opened_;
    std::vector<std::pair<int, const dbf::Table*>> lockedBefore_;
    bool set_ = false;
    bool fonts_ = false;
    bool ok_ = false;
};

}  // namespace rv
