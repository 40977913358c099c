#pragma once
// Pieces shared by the client and supplier cards: the state field, the tax
// number check, the street picker over CEP, and the shared product's tables
// opened from a folder.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/locks.h"

class QDialog;
class QWidget;

namespace rv {

namespace dbf {
class Table;
}

class TVGet;

// What the client and supplier cards hold: the character fields by name at
// the table's widths, the code, the record loaded (recno 0: a new partner)
// with its tax number as loaded, the reload of the open card and its dialog.
struct PartnerCard {
    std::map<std::string, std::string> v;
    std::int64_t cod = 0;
    bool isNew = true;
    LoadedRecord loaded;
    std::string loadedCgc;
    std::function<void()> reload;
    QDialog* dlg = nullptr;
};

namespace reg {

// --- the cards ----------------------------------------------------------------

// The field lists of a card and the registry table whose layout gives the
// widths of fields the open table lacks.
struct CardLayout {
    std::string table;  // "KVRCLI", "KVRFOR"
    std::vector<const std::vector<std::string>*> lists;
};
// Width of a field: the open table's when it has it, else the layout's (20
// when neither knows it).
int cardFieldWidth(const dbf::Table& t, const CardLayout& l, const std::string& name);
// Every field of the lists blank at its width.
void blankCard(PartnerCard& c, const dbf::Table& t, const CardLayout& l);
// The fields of the current record (blank where the table lacks one), its
// code and its loaded state.
void loadCard(PartnerCard& c, const dbf::Table& t, const CardLayout& l);

// A label on the line of the edit field of text row `row`.
void sayBeside(QWidget* owner, double row, double col, const std::string& text);
// The edit field of card value `name` (as wide as its value, or `chars`).
TVGet* cardField(QWidget* owner, PartnerCard& c, const char* name, double row, double col,
                 const std::string& picture = "@!", std::function<bool(TVGet&)> valid = {}, double chars = 0);

// Two boxes ("<box> 1", "<box> 2") of the fields base + "1" and base + "2"
// over copies of the card's values; "&OK" keeps what was typed (true).
bool twoBoxes(PartnerCard& c, const std::string& name, const std::string& title, const char* box,
              const std::vector<std::pair<std::string, std::string>>& fields);

// The register's chooser: one large button a choice, 2.2 rows apart; the
// value of the button pressed (0 when the dialog is closed otherwise).
int chooseVia(const std::string& title, const std::string& name, double bottom,
              const std::vector<std::pair<std::string, int>>& choices);

// One of the 27 Brazilian state codes (AC ... TO), or blank.
bool isStateCode(const std::string& uf);
// The check of a state field: false after telling the user.
bool validStateField(const std::string& uf);

// The check digits of a tax number typed on a card: true for a blank number
// (first six characters) or right digits; otherwise "CNPJ/CPF errado (Digito
// verificador calculado = dd)" is told and false returned.
bool taxDigitsRight(const std::string& number);

// The record of `t` other than `self` whose field `field` holds `value` (at
// the field's width; blank values never match), by a walk of the table; 0
// when none. The record pointer is put back where it stood.
std::uint32_t otherWithValue(dbf::Table& t, const std::string& field, const std::string& value, std::uint32_t self);

// A street chosen in the street table (alias CEP, open): the street type, a
// blank and the street name; district; state (UF, "SP" when blank); the eight
// digits of the postal code; city. nullopt when nothing was chosen or the
// table is not open. Each part is cut to the width given.
struct Street {
    std::string address, district, state, cep, city;
};
std::optional<Street> pickStreet(int addressWidth, int districtWidth, int cityWidth);

// The installation's default city and area code of new partners, used when
// the shared product's parameter record has none.
std::string defaultCity();
inline constexpr const char* kDefaultAreaCode = "019 ";

}  // namespace reg
}  // namespace rv
