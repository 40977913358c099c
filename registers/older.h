#pragma once
// The system's own supplier and client registers (DXOFOR as FORNEC, DXOCLI
// as CLIENTES), used where the shared product's tables are absent, and the
// small pick lists of the store module.
//
// DXO120 (suppliers) and DXO130 (clients) are twins: a list by nickname
// ("&Novo" starts a card from the search text), a card with the table's
// fields and checks on leaving each of them, and the street picker DXO130CP
// over CEP.DBF. Rules kept here:
// - A new record's COD is the highest code plus one, drawn while the
//   parameter record is locked (codes are six-digit numbers everywhere
//   else too).
// - Nicknames (first six characters) and names (first nine) held by another
//   record are refused; a tax number held by another supplier is refused,
//   by another client asked about; check digits are verified (VERCGC).
// - State fields take one of the 27 state codes or stay blank.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "framework/locks.h"

namespace rv {

// What a picker-mode run chose.
struct OlderChoice {
    bool chosen = false;
    std::string cgc;  // the chosen record's CGC
};

// Mode " ": the menu screen (its right, its tables opened and closed).
// Anything else: a picker over the caller's open FORNEC / CLIENTES.
OlderChoice DXO120(const std::string& mode = " ");
OlderChoice DXO130(const std::string& mode = " ");

// The 27 state codes.
bool isStateCode(const std::string& uf);

// The edited card of either register (fields by name, at their widths).
struct OlderCard {
    bool clients = false;
    std::map<std::string, std::string> f;  // by field name, at the field's width
    LoadedRecord loaded;                    // recno 0: a new record
    std::function<void()> reload;
    std::string acceptedCgc;  // a repeated client tax number the user accepted
    std::int64_t cod = 0;     // the record's code (after a new record is saved)
};

// Checks on leaving a field of the card; false after the message. The
// table of the register must be open and selected.
bool DXO1201(OlderCard& c);  // nickname (suppliers)
bool DXO1202(OlderCard& c);  // name (suppliers)
bool DXO1203(OlderCard& c);  // tax number (suppliers)
bool DXO1301(OlderCard& c);  // nickname (clients)
bool DXO1302(OlderCard& c);  // name (clients)
bool DXO1303(OlderCard& c);  // tax number (clients)
// "&OK": the checks again, then append or rewrite; true when saved.
bool DXO120CH(OlderCard& c);
bool DXO130CH(OlderCard& c);
// "&Excluir": asked, then deleted; true when deleted.
bool DXO120E(OlderCard& c);
bool DXO130E(OlderCard& c);
// The street picker for the address group "1" (END, BAI, CID, EST, CEP)
// or "5" (the clients' billing address EEN, EBA, ECI, EES, ECE); true
// when a street was chosen and the card's fields filled.
bool DXO130CP(OlderCard& c, const std::string& group);

// Store module pick lists over the current work area (VAQ001; VAQ001R is
// the client register's, registers/clients.h),
// ESTOQUE (VAQ002, VAQ002A, VAQ002B limited to the group code `group`) and
// GRUPOS (VAQ002N: KVRGRU opened and closed by it unless `keepOpen`).
// Each leaves RET_VAL as the list set it.
void VAQ001(int layout);
void VAQ002(int layout);
void VAQ002A(int layout);
void VAQ002B(int layout, const std::string& group, const std::string& nickname = "");
void VAQ002N(int layout, bool keepOpen = false);

void registerOlderRoutines();

}  // namespace rv
