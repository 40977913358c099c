/*
 * Turns amounts, text, dates and register numbers into the strings and positions that printed
 * documents use. The amount in words and free text are both cut by takeRow, which removes each row
 * from the front of its input, so callers ask for one row after another. The date, tax number and
 * postal code helpers answer input of another form with an empty string or the trimmed input, not
 * an error.
 */
#include "output/doc_layout.h"

#include <algorithm>
#include <stdexcept>

#include "output/printer.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "registers/amount_words.h"
#include "registers/taxnumber.h"

namespace rv {

// --- the amount in words --------------------------------------------------------

namespace {

// The text up to and including the last blank within `width` characters
// (the whole text when it fits; a hard cut when there is no blank).
std::string takeRow(std::string& rest, size_t width) {
    if (rest.size() <= width) {
        std::string all = rest;
        rest.clear();
        return all;
    }
    // The blank must lie inside the width and stays at the end of the row. With width 9, "abcd
    // efgh ij" has its second blank just outside, so the row is "abcd " and "efgh ij" remains.
    size_t cut = rest.rfind(' ', width - 1);
    cut = cut == std::string::npos ? width : cut + 1;
    std::string row = rest.substr(0, cut);
    rest.erase(0, cut);
    return row;
}

}  // namespace

AmountRows amountRows(Money amount) {
    std::string words = amount.cents() == 0 ? std::string("ZERO REAIS") : amountInWords(amount);
    std::string rest = "(" + words + ")";
    AmountRows r;
    r.row1 = padr(takeRow(rest, 60), 60);
    r.row2 = padr(takeRow(rest, 50), 50);
    r.row3 = padr(takeRow(rest, 50), 50);
    // Words left after 60, 50 and 50 characters would be missing from the document, so the amount
    // is refused.
    if (!rest.empty()) throw std::out_of_range("Valor grande demais para o extenso.");
    return r;
}

double EXTENSO1(TPrinter& o, double row, int column, Money amount, const print::Font& font, double CC,
                double LL, double zzz) {
    const AmountRows r = amountRows(amount);
    const double x = column * CC + zzz;
    // The rows 0.7 line apart, or a whole line of the font when that is
    // taller, so that they never touch.
    const double step = std::max(0.7 * LL, o.GetTextHeight("X", font));
    // With LL 200 and a font 160 high the step is 160, not 140, and row 3 lands 520 below the row
    // passed in. Empty rows advance it too.
    row += LL;
    o.Say(row, x, trim(r.row1), font);
    row += step;
    o.Say(row, x, trim(r.row2), font);
    row += step;
    o.Say(row, x, trim(r.row3), font);
    return row;
}

void EXTENSO1(Money amount, std::string& MMM) {
    const AmountRows r = amountRows(amount);
    MMM += alltrim(r.row1) + " ";
    if (!isBlank(r.row2)) MMM += alltrim(r.row2) + " ";
    if (!isBlank(r.row3)) MMM += alltrim(r.row3) + " ";
}

std::vector<std::string> wrapLines(const std::string& text, int width, int maxLines) {
    std::vector<std::string> out;
    std::string para;
    auto flush = [&](std::string p) {
        p = trim(p);
        if (p.empty()) {
            out.push_back("");
            return;
        }
        // `width` must be at least 1: with 0 a word without blanks would never get shorter and the
        // loop would not end.
        while (!p.empty()) {
            std::string row = takeRow(p, size_t(width));
            out.push_back(trim(row));
        }
    };
    // Runs one step past the end to flush a last paragraph that has no line end. Empty lines
    // inside the text are kept.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            if (i < text.size() || !para.empty()) flush(para);
            para.clear();
        } else if (text[i] != '\r') {
            para += text[i];
        }
    }
    while (!out.empty() && out.back().empty()) out.pop_back();
    // Trailing empty lines are already gone here, so they do not use up the limit.
    if (int(out.size()) > maxLines) out.resize(size_t(maxLines));
    return out;
}

std::string monthText(const std::string& date) {
    static const char* const names[] = {"Janeiro", "Fevereiro", "Mar\xe7o", "Abril",    "Maio",     "Junho",
                                        "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
    auto d = parseDate(date);
    if (!d) return "";
    return std::string(names[d->month - 1]) + "/" + std::to_string(d->year);
}

std::string formatTaxNumber(const std::string& number) {
    std::string d;
    for (char c : number)
        if (c >= '0' && c <= '9') d += c;
    if (d.size() == 11) return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "-" + d.substr(9, 2);
    if (d.size() == 14)
        return d.substr(0, 2) + "." + d.substr(2, 3) + "." + d.substr(5, 3) + "/" + d.substr(8, 4) + "-" +
               d.substr(12, 2);
    return alltrim(number);
}

std::string taxNumberLine(const std::string& number) {
    const std::string t = alltrim(number);
    if (t.empty() || !cgcDigitsRight(number) || t[0] == 'P') return "";
    std::string digits;
    for (char c : t)
        if (c >= '0' && c <= '9') digits += c;
    if (digits.size() != 11 && digits.size() != 14) return "";
    return (digits.size() == 11 ? "CPF: " : "CNPJ: ") + formatTaxNumber(t);
}

namespace docs {

// The later members are computed from the earlier ones, so their declaration order in the struct
// matters. At 600 dots per inch FC is 2, FL 1.92, CC 60, LL 96 and ZZZ 180.
Geometry::Geometry(const TPrinter& o)
    : FC(o.nLogPixelX() / 300.0), FL(o.nLogPixelY() / 300.0 * 0.96), CC(30 * FC), LL(50 * FL), ZZZ(3 * CC) {}

// Blanks, dashes and dots are skipped, so "12.345-678" gives "12345-678"; another character
// returns the code trimmed.
std::string postalCode(const std::string& cep) {
    std::string digits;
    for (char c : cep)
        if (c >= '0' && c <= '9') digits += c;
        else if (c != ' ' && c != '-' && c != '.') return alltrim(cep);
    if (digits.size() == 8) return digits.substr(0, 5) + "-" + digits.substr(5);
    return alltrim(cep);
}

std::string withoutControls(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Without the cast, accented 1252 bytes would be negative where char is signed, and be
    // dropped.
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    return out;
}

std::string placeLine(std::initializer_list<std::string> parts) {
    std::string place;
    for (const std::string& p : parts)
        if (!p.empty()) place += (place.empty() ? "" : " ") + p;
    return place;
}

}  // namespace docs
}  // namespace rv
