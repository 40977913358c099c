#pragma once
// What the payables screen (DXO010) and the receivables screen (DXO040)
// share: the screen's named values, the pass that shows the entries of one
// location (mode " ") or of all (mode "*") with the searches and the action
// buttons, the positioning on today, and the actions of the entry dialog
// ("I" new, "A" alter, "E" delete, "B" settle, "R" reactivate, "D" leave).
// Each side gives its table set, its columns and its dialog.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/browse.h"
#include "framework/screen.h"
#include "ledger/core/posting.h"

class QDialog;
class QIcon;

namespace rv {

namespace dbf {
class Table;
}

using ledger::EntrySide;
struct EntryForm;

// The screen's named values, handed to the routines it calls.
struct EntryScreen {
    EntrySide side = EntrySide::Payable;
    std::string DIRETO = " ";  // " " one location, "*" all
    std::string MLOC;          // location code, or ten blanks in mode "*"
    std::string MLOD;          // location name, 20 ("GERAL" in mode "*")
    std::string PDAT;          // yyyymm of the working date
    std::string PPDAT;         // yyyymmdd of the working date
    int PP = 0;                // 17, or 10 after falling back to the location's first entry
    QvBrowse* browse = nullptr;
    QDialog* dialog = nullptr;
};

// How one side's screen looks.
struct EntryScreenLook {
    std::string name;        // the dialog's name: "DXO010", "DXO040"
    std::string right;       // "60", "61"
    std::string caption;     // "Contas a Pagar - "
    TableSet tables;         // the screen's tables
    std::function<std::vector<QvColumn>(const EntryScreen&)> columns;
    // The status of a row: 1 settled (green), 2 open (red), 3 other (yellow).
    std::function<int(const dbf::Table&, const EntryScreen&)> status;
    // Search buttons of row 9.40: column, caption, routine.
    struct Search {
        double col;
        std::string caption, routine;
    };
    std::vector<Search> searches;
    double leaveColumn = 56;  // "&Encerrar"
    // Whether the approval location ("APROV...") shows every location's rows.
    bool aprovSeesAll = true;
    // After each pass's positioning (DXO040: the description column's writes).
    std::function<void(EntryScreen&)> afterPass;
};

// The screen: right, table set, location, then passes until ANDAR is "D".
void runEntryScreen(EntrySide side, const std::string& mode, const EntryScreenLook& look);

// Positions the entries' table on today's entries of the screen's location
// (or of all in mode "*") and sets PP.
void positionOnToday(EntryScreen& s);

// ABITMAPS: level1.bmp ... level`n`.bmp of the data folder, each replaced by
// its built-in picture (a circle of the status colour) when missing; the
// next one is empty.
std::map<std::string, QIcon> statusPictures(int n);
// The same with the picture files named: `files[i]` shows status i + 1
// ("seta3.bmp" in place of "level3.bmp", ...).
std::map<std::string, QIcon> statusPictures(const std::vector<std::string>& files);

// The name of the row's location (LOCAIS by code).
std::string DXO4959(const dbf::Table& row);

// The actions of the entry dialog on the current record; leaves ANDAR
// (returned too).
std::string entryAction(const std::string& action, EntryScreen& s);

// DXO0101AAA, DXO0401AAA: the pointer back into the location `loc` (order
// 3): to the location's first entry when the row lies before it, one row
// back when after it; the list, when given, shows it.
void backIntoLocation(EntrySide side, const std::string& loc, QvBrowse* browse = nullptr);

}  // namespace rv
