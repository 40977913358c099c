#pragma once
// Pieces shared by the client and supplier cards: the state field, the tax
// number check, the street picker over CEP, and the shared product's tables
// opened from a folder.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rv {

namespace dbf {
class Table;
}

namespace reg {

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

// The descriptors opening `files` of the registry (every index file of each)
// shared from `folder` ("" or blank: the data folder).
std::vector<std::string> tableSetIn(const std::vector<std::string>& files, const std::string& folder);

// The installation's default city and area code of new partners, used when
// the shared product's parameter record has none.
std::string defaultCity();
inline constexpr const char* kDefaultAreaCode = "019 ";

}  // namespace reg
}  // namespace rv
