#pragma once
// How the printed documents (receipts, invoices, boletos, labels) lay out
// their texts: the page geometry and fonts of their print jobs, the amount
// in words in rows, text cut into lines, the month in words, tax numbers,
// postal codes and the place line of an address.
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/print/page.h"
#include "platform/text/money.h"

namespace rv {

class TPrinter;

// The amount in words laid out in three rows: in parentheses, row 1 up to
// the last blank within 60 characters, row 2 up to the last blank within
// the next 50, row 3 the rest (at most 50). Every amount of 0,00 to
// 999.999.999,99 fits whole. std::out_of_range outside that range.
struct AmountRows {
    std::string row1, row2, row3;
};
AmountRows amountRows(Money amount);

// The amount in words printed from `row`: one line lower row 1 at x =
// column units x CC + zzz, then rows 2 and 3 each 0.7 line lower; returns
// the last row (2.4 lines below `row`).
double EXTENSO1(TPrinter& o, double row, int column, Money amount, const print::Font& font, double CC,
                double LL, double zzz);
// Column 99: the words appended to `MMM`, each row trimmed and followed by
// a blank.
void EXTENSO1(Money amount, std::string& MMM);

// Text cut into lines of at most `width` characters at blanks (a word
// longer than a line is cut), the text's own line ends kept; at most
// `maxLines` lines.
std::vector<std::string> wrapLines(const std::string& text, int width, int maxLines);

// "Janeiro" ... "Dezembro" of a "dd/mm/yyyy" date, "/" and the year.
std::string monthText(const std::string& date);

// A CPF (11 digits) as 999.999.999-99, a CNPJ (14) as 99.999.999/9999-99;
// anything else trimmed as it is.
std::string formatTaxNumber(const std::string& number);
// "CPF: ..." or "CNPJ: ..." by the number's length; "" for a number that
// fails the check digits (a placeholder) or has another length.
std::string taxNumberLine(const std::string& number);

namespace docs {

// Units of 1/300 inch scaled to the device; LL six lines to the inch; the
// left offset of three columns.
struct Geometry {
    double FC, FL, CC, LL, ZZZ;
    explicit Geometry(const TPrinter& o);
};
struct Fonts {
    print::Font f1{"Courier New", 12}, f2{"Courier New", 12, true}, f3{"Courier New", 18, true},
        f4{"Courier New", 10};
};

// A postal code of eight digits as 99999-999; any other as stored, trimmed.
std::string postalCode(const std::string& cep);
// The text without its bytes below 0x20 (a register field on its way to a
// printer: no stray control code reaches it).
std::string withoutControls(const std::string& text);
// The place line of an address: the parts given (district, city, state, as
// the document trims them), the empty ones left out, one blank between.
std::string placeLine(std::initializer_list<std::string> parts);

}  // namespace docs
}  // namespace rv
