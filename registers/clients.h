#pragma once
// The client register VAQ035 over the shared product's tables (KVRCLI as
// CLIEN with its seven index files, KVRGRU as GRUPO, CEP, KVRPAR as PARAM,
// KVRMMHP as MMP for the free text, KVRMID as MID, KVRDPT as DEPART, KVRXXM
// and KVRXXC for occurrences, KVRFOR as FORNEC for "Gerar Fornec."): the
// chooser "Selecionar Cliente", the lists by name, CPF and phone, the card
// "Ficha do Cliente" with the free text, departments and occurrences, the
// supplier made from a client; and the client picker of the receivables
// entry (mode "N").
//
// Rules kept:
// - Client and supplier codes are drawn as the highest code plus one while
//   the parameter record (PARAM) is locked and looked up again after the
//   append (framework/codes.h): never two clients with one code.
// - The state is one of the 27 state codes or blank.
// - The postal look-up fills the address at the fields' real widths.
// - Every index file of the client table is kept current (QVABRIR attaches
//   the shared product's own index files too).
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "framework/locks.h"
#include "registers/partners.h"

class QDialog;

namespace rv {

// The card's values (registers/partners.h), with the numeric and logical
// fields carried by the save among them.
struct ClientCard : PartnerCard {
    std::string mode = " ";
    // Set by VAQ0353 when, in mode "Y", the user took the client found under
    // the number typed: its record.
    std::uint32_t takeOver = 0;
    // The name a new client's card filled in itself (the search text, a
    // nickname copied): VAQNOM replaces it, never a name the user typed.
    std::string nameFilled;
};

// The arguments of VAQ035.
struct ClientArgs {
    std::string mode = " ";
    std::string phone;        // not used
    std::string search;       // mode "N": a client code to take at once
    std::string variant = " ";
    bool popup = false;
    std::int64_t code = 0;    // mode "Y": the client to show
    std::string folder;       // menu mode: the tables' folder (blank: data folder)
    std::string cep, region;  // not passed by any screen of this system
};

// VAQ035: returns the phone, a blank and the area code after "&OK" on a
// card with a phone; "." and ten blanks in mode "*"; the nickname in mode
// "Y"; 14 blanks when the chooser is left. In mode "N" RET_VAL below 2
// leaves CLIEN on the chosen client; 2 when nothing was chosen. PRO_DIRETO
// gets the code of the client shown.
std::string VAQ035(const ClientArgs& a);

// The name list over the current area (RAZ "Nome Completo", CID "Cidade").
void VAQ001R(int layout);

// Card routines. VAQNOM: the nickname copied into the name of a new client
// while the name is empty or still the card's own (always accepts). VAQ0353:
// the tax number field's check. BUSCEP: the postal look-up on leaving the CEP
// field (always accepts). VAQ0355: delete (true
// when the client was deleted). VAQOBS: the free text in the dialog "Texto do
// Cliente", stored by "&OK" in lines of 51 (a store refused by another
// workstation's lock leaves the text in the box). VAQ035FO: a supplier
// from the card's values (its code, "" when none was made).
bool VAQNOM(ClientCard& c);
bool VAQ0353(ClientCard& c);
bool BUSCEP(ClientCard& c);
bool VAQ0355(ClientCard& c);
void VAQOBS(ClientCard& c);
std::string VAQ035FO(ClientCard& c);
// Width of a card field: the open table's when it has it, else the client
// table's layout's.
int clientFieldWidth(const dbf::Table& t, const std::string& name);
// Departments and occurrences of the client on the card.
void VAQ035D(ClientCard& c);
void VAQ035OC(ClientCard& c);

// Routines reached only by name (a top-bar action), on the client table
// open as CLIEN: VAQ035NE answers true; VAQ035NF: false, after "Cliente ja
// existente!" and the client's name, when another client has the phone
// number; VAQ035N5 deletes the current client after asking; VAQ035MI picks a
// vehicle of MID (its record current; false when nothing was chosen);
// VAQ035CT edits the two bank accounts of the current client (true when
// saved); VAQ040ZO shows the data folder's picture `file` (a plain name with a JPG
// or BMP extension, nothing else) in the window "Fotos".
bool VAQ035NE();
bool VAQ035NF(const std::string& phone);
bool VAQ035N5();
bool VAQ035MI();
bool VAQ035CT();
void VAQ040ZO(const std::string& file);

// ACERTO: accented letters and the cedilla replaced by plain letters.
std::string ACERTO(const std::string& text);

// The postal look-up BUSCEP asks (QVCEP by default; tests give their own).
using CepLookup = std::function<std::string(const std::string& cep)>;
void setCepLookup(CepLookup f);

// Registers VAQ035 (arguments: mode, phone, search, variant, popup, code,
// folder), VAQ001R and the routines above by name (results in RET_VAL).
void registerClientRoutines();

}  // namespace rv
