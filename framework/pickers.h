#pragma once
// The register pickers and the report-filter pickers, thin layers over the
// list window QVEDIT (framework/qvedit.h).
//
// A register picker selects the register's work area and order, sets NOME,
// runs the list with its columns and options, and leaves RET_VAL as the list
// set it (1 after "&Selecionar" or Enter, 0 after the exit button in layout
// 5) with the chosen record current in the register's area. The caller has
// the register open in the work areas of the run-time state (or in `areas`,
// under its alias).
//
// A report-filter picker (the small "&?" button beside a filter field of a
// report dialog) runs its register picker with layout 5 and hands the chosen
// record's name and code back in the caller's FilterPair (name: what the field
// shows, "X..."; code: what the report uses, "M..."), or blanks both at their
// widths when nothing was chosen; it refreshes the caller's field, selects the
// work area DXO, and (all but the card picker) moves the focus on to the next
// field as a Tab would. Each returns the code it set.
#include <string>

#include "framework/runtime.h"
#include "platform/dbf/workareas.h"

class QWidget;

namespace rv {

// Register pickers. `layout` is the list window's button layout.
void DXO001(int layout, dbf::WorkAreas& areas = rt().areas);    // the current area: GUE "Nome Fantasia"
void DXO001A(int layout, dbf::WorkAreas& areas = rt().areas);   // CCC: "Centros de Custo"
void DXO001B(int layout, dbf::WorkAreas& areas = rt().areas);   // BANCOS, order 2: "Bancos"
void DXO001ST(int layout, dbf::WorkAreas& areas = rt().areas);  // SETOR: "Setores"
void DXO001CT(int layout, dbf::WorkAreas& areas = rt().areas);  // CARTAO: "Cartoes p/Pagto"
void DXO001C(int layout, dbf::WorkAreas& areas = rt().areas);   // CONTA: "Plano de Contas"
void DXO001F(dbf::WorkAreas& areas = rt().areas);               // FORNEC, order 4: "Fornecedores"
// LOCAIS: with fewer than two locations no window opens and RET_VAL is the
// count (1: the only location is current).
void DXO001L(int layout, dbf::WorkAreas& areas = rt().areas);
void DXO001T(int layout, dbf::WorkAreas& areas = rt().areas);   // the current area: DES "Descrição"
void DXO001X(dbf::WorkAreas& areas = rt().areas);               // CLIENTES, order 4: "Clientes"
void DXO001R(dbf::WorkAreas& areas = rt().areas);               // TIPO: "Tipos de Reajuste"
void DXO001S(int layout, dbf::WorkAreas& areas = rt().areas);   // SUB, order 3: "Sub-Contas"
void DXO005(int layout, dbf::WorkAreas& areas = rt().areas);    // LOCAIS where it stands: "Locais"
// The entries of the current area of location `mloc` on date `mdat`
// ("dd/mm/yyyy"), layout 8: "Lançamentos".
void DXO007(const std::string& mloc, const std::string& mdat, dbf::WorkAreas& areas = rt().areas);

// A filter of a report dialog: the name shown and the code the report uses.
struct FilterPair {
    std::string name;  // XCCC, XCC1, XSET, XBAN, XLOC, XCRT
    std::string code;  // MCCC, MCC1, MSET, MBAN, MLOC, MCRT
};

// Account (and its cost centre): on a choice account.name = account.code =
// the account's DES, costCentre.code = CC1, costCentre.name = CCC; otherwise
// account 15 + 15 blanks, costCentre.name 15 blanks and code 3 blanks.
// Refreshes `accountField`, and `costCentreField` too unless `flag` is " ".
std::string DXO495XC(const std::string& flag, FilterPair& account, FilterPair& costCentre, QWidget* accountField = nullptr, QWidget* costCentreField = nullptr, dbf::WorkAreas& areas = rt().areas);
// Sector: DES / COD, or 20 / 2 blanks.
std::string DXO495ST(FilterPair& sector, QWidget* field = nullptr, dbf::WorkAreas& areas = rt().areas);
// Bank (order 2 while choosing, order 1 again after): DES / COD, or 15 / 2 blanks.
std::string DXO495XB(FilterPair& bank, QWidget* field = nullptr, dbf::WorkAreas& areas = rt().areas);
// Location (order 2 while choosing, order 1 again after): DES / LOC, or 15 / 1
// blanks; with one location it is taken without a window.
std::string DXO495XL(FilterPair& location, QWidget* field = nullptr, const std::string& flag = " ", dbf::WorkAreas& areas = rt().areas);
// Cost centre: DES / COD, or 15 / 3 blanks.
std::string DXO495XT(FilterPair& costCentre, QWidget* field = nullptr, dbf::WorkAreas& areas = rt().areas);
// Card (layout 10, "Cartoes p/Pagto"): DES / COD on a choice; otherwise
// nothing changes and the field is not refreshed. The focus stays.
std::string DXO495CT(FilterPair& card, QWidget* field = nullptr, dbf::WorkAreas& areas = rt().areas);

// The bank of a transfer or a settlement (DXO001B(5) over BANCOS in order
// 2, from the top): on a choice the bank's name (DES) and code (COD) go to
// `bank` and `field` is redrawn; otherwise nothing changes. The work area
// DXO is selected again when it is open. Returns the code. DXO0042 then
// gives the focus to `next`.
std::string DXO0041(FilterPair& bank, QWidget* field = nullptr, dbf::WorkAreas& areas = rt().areas);
std::string DXO0042(FilterPair& bank, QWidget* field = nullptr, QWidget* next = nullptr,
                    dbf::WorkAreas& areas = rt().areas);

// Partner by trade name: the register open as FORNEC, listed by DXO001 in
// layout 10 in its order `order` from the top under the title `title`. On a
// choice GUE / COD go into `partner`, the register is put back on order 1,
// `field` is refreshed and a Tab moves on; otherwise nothing changes. The
// work area DXO is selected again.
std::string pickTradeNameFilter(FilterPair& partner, const std::string& title, int order, QWidget* field = nullptr,
                                dbf::WorkAreas& areas = rt().areas);

}  // namespace rv
