#pragma once
// The supplier register VAQ030 over the shared product's tables (KVRFOR as
// FORNEC, KVRPAR as PARAM, CEP, KVRTIS as TIPOSS, KVRSEF as SERV, KVRCLI as
// CLIEN): the chooser "Selecionar Fornecedor", the lists by name and by
// nickname, the card "Ficha do Fornecedor" with its bank accounts,
// contacts, areas of activity and the client made from a supplier; and the
// supplier picker of the payables entry.
//
// Rules kept:
// - Supplier, client and service-kind codes are drawn as the highest code
//   plus one while the parameter record (PARAM) is locked, and looked up
//   again after the append (framework/codes.h), so two workstations never
//   share a code.
// - The state is one of the 27 state codes or blank.
// - A tax number is tested for its check digits before any duplicate test,
//   and a number another supplier has is refused naming that supplier; a
//   number stored before (a placeholder of a supplier saved without one)
//   is not tested again while it stays unchanged.
// - A new supplier saved without a tax number gets the placeholder yymmdd,
//   seconds and minutes of the run-time clock.
// - A write that cannot be locked is told to the user; nothing is skipped
//   silently.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "framework/locks.h"
#include "registers/partners.h"

class QDialog;

namespace rv {

// The card's values (registers/partners.h): every character field of the
// supplier by name, at the table's widths, and the code.
struct SupplierCard : PartnerCard {
    bool picker = false;
};

// VAQ030: mode " " (menu: right "01", opens the set from `folder`, default
// the data folder), "*" (picker of the payables entry: the caller's open
// tables), any other letter as "*". In the picker modes RET_VAL below 2
// leaves FORNEC on the chosen (or new) supplier and the result is its code
// as six digits; RET_VAL 2 and "" when nothing was chosen ("&Desistir" on a
// new supplier's card saves nothing). PRO_DIRETO gets the chosen supplier's
// CGC (14 blanks at entry).
std::string VAQ030(const std::string& mode = " ", const std::string& folder = "");

// The lists by name (RAZ) and by nickname (GUE) with the button layout given.
void VAQ801(int layout);
void VAQ802(int layout);

// The card's routines. VAQ0303: the tax number field's check (true accepts).
bool VAQ0303(SupplierCard& c);
// "&OK": false keeps the card open (empty nickname, refused number, lock
// refused); true after the supplier was saved.
bool VAQ030CH(SupplierCard& c);
// "&Excluir": true when the supplier was deleted.
bool VAQ030E(SupplierCard& c);
// The street picker ("?" beside the address).
void VAQ030C(SupplierCard& c);
// Bank accounts, contacts: dialogs over the card's values.
void VAQ030CT(SupplierCard& c);
void VAQ030CO(SupplierCard& c);
// Areas of activity (KVRSEF) and the choice or creation of a kind (KVRTIS).
void VAQ030SE(SupplierCard& c);
void VAQ030SE1(SupplierCard& c);
// "&Gerar Cliente": a client from the card's values; returns its code ("" when
// none was made). Where CLIEN is not open it is opened for this action.
std::string VAQ030CL(SupplierCard& c);

// Pick lists of no screen of this system, for top-bar actions: VAQ803 over
// the current work area (COD "Código", DES "Descrição"), VAQFFF over the
// accounts (CONTA: DES "Conta", CCC "C.Custo"). Both leave RET_VAL.
void VAQ803();
void VAQFFF();

// Registers VAQ030 (argument: mode, folder), VAQ803 and VAQFFF by name.
void registerSupplierRoutines();

}  // namespace rv
