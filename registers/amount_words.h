#pragma once
// An amount of money in Portuguese words, in capitals, as receipts and
// cheques write it ("UM MIL DUZENTOS E CINCOENTA REAIS E DEZ CENTAVOS").
#include <string>
#include <vector>

#include "platform/text/money.h"

namespace rv {

// The words of 0,01 to 999.999.999,99, one blank between words, no blank
// at either end; "" for zero. `accents`: "MILHÃO"/"MILHÕES" (else "MILHAO"/
// "MILHOES"). The rules:
// - the amount falls into millions, thousands and units (three digits each)
//   and cents; an all-zero group says nothing;
// - 100 is "CEM"; a three-digit group ending in 00 is its hundreds word
//   alone; any other group written with three digits says its hundreds word
//   (none for a 0) and "E" before its tens and units, so a group after the
//   leading one is joined by "E" ("UM MIL E CINCO", "UM MILHAO E UM MIL");
// - tens and units: below 20 the word of the number, from 20 the tens word
//   and "E" and the units word when the units are not 0;
// - "MILHAO"/"MILHOES" after the millions, "MIL" after the thousands, "DE"
//   when millions stand alone ("UM MILHAO DE REAIS"); "REAL" for 1, "REAIS"
//   above; then "E" and the cents with "CENTAVO"/"CENTAVOS" (the cents alone
//   when there are no reais).
// std::out_of_range (a Portuguese message) for negative amounts and amounts
// of a billion or more.
std::string amountInWords(Money value, bool accents = true);

// EXTENSO: the amount in words laid out by the caller's mode (MRECFINO):
// - "S": three lines of 47 characters, the words broken at blanks and each
//   line filled with "*" (the form with the narrower box);
// - "L": the three lines of 50 joined into one line of 150;
// - "P": the words in parentheses, cut to 120 characters;
// - any other: three lines of 50 characters filled with "*".
// Zero is "ZERO REAIS". std::out_of_range as amountInWords; in the line
// modes std::length_error (a Portuguese message) when the words do not fit
// in the three lines (the longest amounts), rather than a form that says
// less than the amount.
std::vector<std::string> EXTENSO(Money value, const std::string& MRECFINO = " ");

}  // namespace rv
