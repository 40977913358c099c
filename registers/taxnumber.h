#pragma once
// Check digits: the tax numbers CPF (persons) and CNPJ (companies) of the
// client and supplier cards, and the bank and bar-code digits (VERBAN...).
// Plain rules on texts: nothing is shown.
#include <optional>
#include <string>
#include <string_view>

namespace rv {

// The CPF/CNPJ check (published modulus-11 rules). `number` is the card's
// 14-character text (shorter texts count as padded with blanks; a blank or
// any non-digit counts 0). With character 14 not blank it is a CNPJ whose
// digits are characters 13-14; otherwise a CPF in characters 1-11 whose
// digits are characters 10-11. Returns the two digits computed (tens first,
// 0..99) and sets OKJ to "T" when they equal the digits written, else "F".
// A number beginning with "P" is not tested: OKJ is "T" and nothing is
// returned.
std::optional<int> VERCGC(std::string_view number, std::string& OKJ);
// The same as a yes/no (a "P" number passes).
bool cgcDigitsRight(std::string_view number);

// Each digit routine reads the digits it needs from the start of `digits`
// (a missing or non-digit character counts 0).
// The eight digits followed by their modulus-11 digit (weights 9 to 2, the
// sum times 10, remainder 10 gives 0).
std::string VERBAN(std::string_view digits);
// The ten digits followed by their modulus-10 digit (from the right,
// alternately doubled, digits of each product added).
std::string VERBAN1(std::string_view digits);
// The 44-digit bar code with its general digit written at position 5
// (modulus 11 of the other 43 digits, weights 2 to 9 from the right; a
// result below 2 or above 9 gives 1). std::invalid_argument when the code
// is not 44 characters.
std::string VERBAN2(std::string_view barCode);
// The twenty digits followed by their modulus-10 digit (even positions
// doubled).
std::string VERBAN3(std::string_view digits);
// The modulus-11 digit of twelve digits, weights 5,4,3,2,9,8,7,6,5,4,3,2:
// 11 gives "0", 10 gives "X".
std::string VERBAN4(std::string_view digits);
// The modulus-11 digit of thirteen digits, weights 2,7,6,5,4,3,2,7,6,5,4,3,2:
// 11 gives "0", 10 gives "P".
std::string VERBAN5(std::string_view digits);
// The eleven digits followed by 10 minus the last digit of their sum with
// weights 7,3,1 repeated (0 when that is 10).
std::string VERBAN6(std::string_view digits);

}  // namespace rv
