#pragma once
// The table layer: opening a table set from descriptor strings (QVABRIR), a
// single table (ABRIR_ARQ), closing (QVFECHAR), choosing an order (QVORD),
// the user's private work tables (QVDELETA), deleting a file (QVERASE),
// QVTRAN, and the SQL hooks that have no working form here.
//
// Tables open in the numbered work areas of the run-time state; only the
// engine with single-order index files (.NTX) is served. A table with a
// compound index or memo file beside it (.CDX, .FPT), or asked of the SQL or
// remote-server drivers, is refused as a missing table.
#include <string>
#include <vector>

#include "platform/dbf/field.h"

namespace rv {

namespace dbf {
class Table;
class TableError;
}

bool QVABRIR(const std::vector<std::string>& aDescr, int nArea = 0, const std::string& cHint = " ",
             const std::string& cKeepPreview = " ");

// Opens one table into the current work area. `indexes` are the index names
// 1 to 10 in order (blank or one-character names do not count).
bool ABRIR_ARQ(const std::string& cFile, const std::string& cAlias, bool lExclusive,
               const std::vector<std::string>& indexes = {}, const std::string& cMode = " ",
               const std::string& cHint = " ");

// nArea 0 closes every work area; anything else only the current one.
bool QVFECHAR(const std::string& ignored = "", int nArea = 0);

// Order of the current work area by index name, or natural order for "";
// then the first record.
void QVORD(const std::string& order = "");
void QVORD(int order);

// (Re)creates the private work table cName (one letter: the user's name for
// it) in cFolder (default DIR_TEMP); returns the name, or " " after a failure.
std::string QVDELETA(const std::string& cName = "", const std::string& cFolder = "",
                     const dbf::FieldList& aStruct = {}, const std::string& cKey1 = "",
                     const std::string& cKey2 = "");

// Deletes a file (host path); false after the message when it stays.
// nullopt-like "nothing": returns true also when the file did not exist.
bool QVERASE(const std::string& cFile, bool lMessage = true, const std::string& cInfo = " ");

// The partner register that the entries' codes refer to, as a descriptor
// under `alias`: side 'P' the suppliers, 'R' the clients. The entry screens
// and their pickers keep partners in the shared product's KVRFOR / KVRCLI of
// DIR_UXE (the data folder itself without the marker QVZELVO), so listings
// and documents read the same table; only with no such folder known, the
// system's own DXOFOR / DXOCLI. Order 1 is the code (str(COD,6)); the
// trade-name order (GUE) is partnerNameOrder().
std::string partnerRegister(char side, const std::string& alias);
int partnerNameOrder();

// The message for a table that could not be opened, by the engine's error:
// in use, not found, no permission to write (never "damaged" for that),
// damaged, or the system's refusal in its own Portuguese words.
std::string openFailureText(const dbf::TableError& e, const std::string& name);
// "Sem permissão para gravar em <name>" with what to do about it.
std::string noPermissionText(const std::string& name);

// A damaged index file (`indexFile` as shown) of the table `table` of
// `folder` (program form; blank: the data folder): named in a box; a user
// with the right of "Classificar Tabelas do Sistema" (25; MANAGER always)
// is offered the rebuild of that table's indexes (ORDENA, run by name, with
// the table's dictionary rows), the others are told to call one who has it.
// The rebuild ends with a word: the table's index files are read again and
// the user told that the table was classified (and to open the screen
// again) or that its index is still damaged. True when the rebuild ran.
bool offerIndexRebuild(const std::string& indexFile, const std::string& table, const std::string& folder);
// The message of an index found damaged while a screen reads it: its file,
// and what to do (leave the screen and rebuild the table's indexes, or call
// one who has the right to).
std::string damagedIndexText(const dbf::TableError& e);

// The further index files of the table `t` in its folder: every NTX file
// whose name begins with the table's name (and not with the name of a longer
// table of that folder, as KVRGRU1C.NTX is KVRGRU1's), whose key reads only
// fields of `t`, and that is not among `attached` (index names). Sorted by
// path. QVABRIR and ABRIR_ARQ attach them to the shared product's tables after
// the orders asked for, so that product never meets an index file this system
// left stale.
std::vector<std::string> furtherIndexFiles(const dbf::Table& t, const std::vector<std::string>& attached);

std::string QVTRAN(std::string cText, const std::vector<std::string>& aFrom, const std::string& cTo);

// The private work-table name for the letter c and the current user:
// the first six characters of the trimmed user code, then c up to 8.
std::string privateTableName(char c);

// SQL hooks: no SQL back end is served.
void SR_EXISTTABLE();
void SQLBEGINTRANS(bool = true);
void SQLENDTRANS();
void ENVIA_SQL();
bool QVSQLBEGIN(bool begin);

// Full host name of the table `file` with its folder text, as the message
// boxes show it (folder + name, no extension).
std::string tableFullName(const std::string& folderText, const std::string& file);

}  // namespace rv
