#pragma once
// The step after every good login (BOTINI): the folder of the shared client
// and supplier tables, then the panel of the payables and receivables due on
// the working date (QVB100AG), inside the main window.
#include <string>
#include <vector>

#include "framework/runtime.h"

class QDialog;

namespace rv {

namespace dbf {
class Table;
}

// The folder of KVRCLI.DBF / KVRFOR.DBF: with the marker QVZELVO in the data
// folder, the first of <root>/sistemas/ZELVO/, <root>/sistema/ZELVO/ and
// <root>/ZELVO/ that holds KVRCLI.DBF; else (and when none does) the data
// folder. Ends in '/'.
std::string sharedRegisterFolder(const std::string& dataFolder, const std::string& driveRoot);

// One row of the panel.
struct DueRow {
    std::string text;
    bool payable = false;  // a row beginning "(-)": drawn in its own colour
};

// The panel's 40 rows over the open tables: payables (COMDXO, order 1 by due
// date), receivables (COMREC, order 1) and the supplier and client registers
// (KVRFOR in order 2 by code, KVRCLI in order 3 by code), for `date`
// (dd/mm/yyyy). Settled entries (SIT "P" / "R") are left out; payables and
// receivables share one counter of at most 29 entries.
std::vector<DueRow> dueRows(dbf::Table& payables, dbf::Table& receivables, dbf::Table& suppliers,
                            dbf::Table& clients, const std::string& date);

void BOTINI();
void QVB100AG();
// The panel on the screen (nullptr when none).
QDialog* duePanel();

// BOTINI, QVB100AG and the module's empty hooks, by name.
void registerAfterLogin();

}  // namespace rv
