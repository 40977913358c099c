#pragma once
// The classification registers of the entries, menu "Cadastros" items 3 to 6:
// cost centres (DXOCCC, DXO160), accounts (DXOCTA, DXO160C) with the account
// move (DXO160T) and the sub-accounts (DXOSCT, DXO160S / VAQTIP3), sectors
// (DXOSET, DXO160ST) and payment cards (DXOCAR, DXO160CT).
//
// Each screen checks its right (cards have none), opens its table set with
// QVABRIR, and loops on its pick list (layout 11): "&Novo" opens the dialog
// on a new record, "&Selecionar" on the chosen one, "&Encerrar" closes the
// set and ends the screen.
//
// Rules kept by the routines behind the dialogs:
// - Names are compared at the field's full padded width (seeks of the whole
//   key), so "ALUGUEL" never matches "ALUGUEL SALA": duplicate checks, the
//   in-use check, and the renames of accounts and entries.
// - Internal codes (cost centres "001".."999", sectors and cards "01".."99")
//   are drawn as the highest code plus one and appended while the parameter
//   record (PARAM) is locked, then looked up again after the append: a code
//   another workstation holds as well is drawn again. A full range is refused
//   with a message.
// - Account and sub-account codes come from the counters COC and SUB of the
//   parameter record, read and advanced under its lock; a drawn code is
//   consumed even when the dialog is abandoned; 99999 is the last one.
// - Renames and the account move walk the entries' orders by account name
//   (COMDXOX, COMRECX), not whole tables. Entries that could not be locked are
//   counted and reported once the walk ends.
#include <cstdint>
#include <functional>
#include <string>

#include "framework/locks.h"

namespace rv {

class QvBrowse;

// --- menu routines ------------------------------------------------------------------

void DXO160();    // "&3 - Centros de Custo", right "20"
void DXO160C();   // "&4 - Contas/Sub-Contas", right "20"
void DXO160ST();  // "&5 - Setores", right "20"
void DXO160CT();  // "&6 - Cartoes p/Pagtos", no right

// Registers the four menu routines by name in rt().routines, and the
// address and check-digit routines (registers/maps.h) and the banks'
// (registers/banks.h), and the supplier and client registers (registers/suppliers.h, clients.h).
void registerRegisterRoutines();

// --- values being edited and the routines behind the dialogs -------------------------
// Each save-or-delete routine takes "O" (save) or "E" (delete) and returns
// true when its dialog is to close. The screen's table set must be open. A
// record changed or deleted by another workstation since the dialog loaded
// it is never written over (framework/locks.h, LOCK_LOADED).

struct CostCentreEdit {
    std::string des;             // DES, 50
    std::string fes;             // the user's code (FES and COC), 10
    std::string cod;             // internal code COD
    LoadedRecord loaded;         // recno 0: a new record
    std::function<void()> reload;  // shows the record again (changed elsewhere)
};
bool DXO1601(const std::string& action, CostCentreEdit& e);

struct AccountEdit {
    std::string des;             // DES, 50
    std::string ccc;             // the cost centre's name, 50
    std::string cc1;             // the cost centre's code, 3
    std::string coc;             // account code, 10
    LoadedRecord loaded;         // recno 0: a new account
    std::function<void()> reload;
    std::string oldName;         // DES as the record stands
};
bool DXO160C1(const std::string& action, AccountEdit& e);
// The "?" of the account dialog: the cost centres' list; the chosen name (or
// blanks) in e.ccc, the code cleared.
void DXO010YY(AccountEdit& e);
// The account move; true when the moved account was deleted (its dialog
// closes).
bool DXO160T(AccountEdit& e);
// The sub-accounts of the account in the dialog.
void DXO160S(const AccountEdit& e);
// Sub-account actions on the browse of DXO160S: "N" new, "A" alter, "E" delete.
void VAQTIP3(const std::string& action, const AccountEdit& account, QvBrowse* browse);
// Validation of the sub-account code field; always true (no lots table is
// kept by this system).
bool DXOTEM1(const std::string& action);

struct SectorEdit {
    std::string des;             // DES, 30
    std::string dat;             // closing day of a card, 2
    std::string cod;
    LoadedRecord loaded;
    std::function<void()> reload;
};
bool DXO160ST1(const std::string& action, SectorEdit& e);
bool DXO160CT1(const std::string& action, SectorEdit& e);

// --- codes ---------------------------------------------------------------------------

// Advances the counter `field` ("COC" or "SUB") of the parameter record
// (alias PARAM) under its lock and returns the new code: five digits with
// leading zeros and five blanks. "" after a refused lock or a full counter
// (told to the user).
std::string drawCounterCode(const std::string& field);

}  // namespace rv
