#pragma once
// The xBase text and number functions the screens and reports are written in.
// Text is 1252 bytes (one byte, one character); positions are 1-based as in
// xBase. Numbers are written from their exact decimal value: a Money, a
// Decimal, an integer, or a double taken at its shortest decimal form (so
// 2.675 is 2.675, not 2.67499999...), rounded half away from zero.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/decimal.h"
#include "platform/text/money.h"

namespace rv {

// ---- text -------------------------------------------------------------------

std::string trim(std::string_view s);     // trailing blanks off (TRIM, RTRIM)
std::string rtrim(std::string_view s);    // same as trim
std::string ltrim(std::string_view s);    // leading blanks off
std::string alltrim(std::string_view s);  // both
std::string space(int n);
std::string replicate(std::string_view s, int n);
// Text cut or filled with `fill` to n characters: padr keeps the text at the
// left, padl at the right, padc centred; a text longer than n keeps its first n.
std::string padr(std::string_view s, int n, char fill = ' ');
std::string padl(std::string_view s, int n, char fill = ' ');
std::string padc(std::string_view s, int n, char fill = ' ');
// SUBSTR: start 1-based; 0 counts as 1; a negative start counts from the end
// (-1 = last character) and one before the text starts at 1; a start past
// the end gives "". A length below 1 gives "", one past the end stops there;
// without a length, to the end.
std::string substr(std::string_view s, int start);
std::string substr(std::string_view s, int start, int len);
std::string left(std::string_view s, int n);
std::string right(std::string_view s, int n);
// Position (1-based) of `needle` in `s`, 0 when absent (or needle empty).
int at(std::string_view needle, std::string_view s);
// Every occurrence of `from` replaced by `to`, left to right (STRTRAN).
std::string strtran(std::string_view s, std::string_view from, std::string_view to);
// Blank: only blanks, tabs, CR and LF (or nothing).
bool isBlank(std::string_view s);
// The xBase prefix rule: `a` equals `b` when it begins with it (b shorter).
bool prefixEquals(std::string_view a, std::string_view b);

// Capitals and small letters: ASCII and the 1252 accented letters
// (à-þ <-> À-Þ, š œ ž ÿ <-> Š Œ Ž Ÿ).
std::string upper(std::string_view s);
std::string lower(std::string_view s);
char upperChar(char c);
char lowerChar(char c);
// Only a-z / A-Z, as the runtime's UPPER/LOWER do.
std::string asciiUpper(std::string_view s);
std::string asciiLower(std::string_view s);
// Equal texts when a-z and A-Z are taken as the same letters (names of
// fields, aliases, files).
bool iequals(std::string_view a, std::string_view b);

// ---- numbers ----------------------------------------------------------------

// An exact decimal value as digits: value = digits x 10^-scale, with a sign.
struct DecimalDigits {
    bool negative = false;
    std::string digits = "0";  // no sign, at least one digit
    int scale = 0;
    bool finite = true;        // false for NaN and infinities
};
DecimalDigits digitsOf(double v);
DecimalDigits digitsOf(Money m);
DecimalDigits digitsOf(const Decimal& d);
DecimalDigits digitsOf(std::int64_t v);
// Plain text of the value rounded half away from zero to `decimals`: "-1234.50";
// no sign when the rounded value is zero. Empty for a non-finite value.
std::string fixedText(const DecimalDigits& v, int decimals);

// STR: right-aligned in `width`, rounded half away from zero; asterisks
// filling the width when it does not fit.
std::string str(double v, int width = 10, int decimals = 0);
std::string str(Money v, int width = 10, int decimals = 0);
std::string str(const Decimal& v, int width = 10, int decimals = 0);
std::string str(std::int64_t v, int width = 10, int decimals = 0);
std::string str(int v, int width = 10, int decimals = 0);
std::string str(const DecimalDigits& v, int width, int decimals);
// STRZERO: as str with leading zeros (a negative keeps "-" first).
std::string strzero(double v, int width, int decimals = 0);
std::string strzero(std::int64_t v, int width, int decimals = 0);
std::string strzero(int v, int width, int decimals = 0);
std::string strzero(Money v, int width, int decimals = 0);

// VAL: leading blanks, an optional sign, digits and one point; reading stops
// at the first other character ("12.5abc" -> 12.5, "abc" -> 0, "1,5" -> 1).
double val(std::string_view s);
// The same reading, exact: rounded half away from zero to cents / to `scale`.
Money valMoney(std::string_view s);
Decimal valDecimal(std::string_view s, int scale);

// TRANSFORM of a number with a picture: functions after "@" ("E" swaps the
// roles of "," and ".", "Z" shows zero as blanks, "B" left-aligns), then the
// template: "9" or "#" a digit, "." the decimal point, "," a thousands mark
// shown only after a digit, anything else a literal kept in place
// ("9,999,999 bytes"). A value too wide fills the number positions with "*".
// "@E999,999.99" needs no blank after the functions.
std::string transform(const DecimalDigits& v, std::string_view picture);
std::string transform(double v, std::string_view picture);
std::string transform(Money v, std::string_view picture);
std::string transform(const Decimal& v, std::string_view picture);
// TRANSFORM of a text: "@!" capitals; template "!" a capital, "9", "A", "X",
// "#" a character as it is, anything else a literal that takes the place of
// the character under it ("@R" inserts the literals instead).
std::string transform(std::string_view text, std::string_view picture);

}  // namespace rv
