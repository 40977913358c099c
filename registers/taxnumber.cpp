/*
 * Computes check digits over fixed positions of a text and, for tax numbers, compares them with
 * the digits written. Most routines reduce the text to a weighted sum whose remainder a small
 * helper turns into a digit; VERBAN1 and VERBAN3 use the doubling rule of mod10 instead. Missing
 * or non-digit characters count as 0, so malformed text still gives a digit, and only VERBAN2
 * rejects an input, by its length. Nothing is kept between calls, so they can come in any order.
 */
#include "registers/taxnumber.h"

#include "platform/text/cp1252.h"

#include <stdexcept>
#include <vector>

namespace rv {

namespace {

// Value of character `pos` (1-based); blanks, other characters and
// positions past the end count 0.
int digitAt(std::string_view s, std::size_t pos) {
    if (pos == 0 || pos > s.size()) return 0;
    char c = s[pos - 1];
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

// The first n characters, every one a digit (others as "0").
std::string digitsOf(std::string_view s, std::size_t n) {
    std::string out;
    for (std::size_t i = 1; i <= n; ++i) out += char('0' + digitAt(s, i));
    return out;
}

// Sum of digit i times weights[i-1].
int weighted(std::string_view s, const std::vector<int>& weights) {
    int sum = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) sum += digitAt(s, i + 1) * weights[i];
    return sum;
}

// 11 minus the remainder; 10 and 11 give 0 (CNPJ).
int cnpjDigit(int sum) {
    // The remainder 3 gives 8, while 0 and 1 give 11 and 10, which do not fit one digit and become
    // 0.
    int n = 11 - sum % 11;
    return n >= 10 ? 0 : n;
}

// Remainders 0 and 1 give 0, others 11 minus the remainder (CPF).
int cpfDigit(int sum) {
    int r = sum % 11;
    return r < 2 ? 0 : 11 - r;
}

// From the right, the rightmost doubled, then every other; the digits of
// each product added; 10 minus the remainder (0 for none).
int mod10(std::string_view digits) {
    // The text must hold digits only, which callers ensure with digitsOf. For "18" the 8 doubled
    // is 16 and adds 7, the 1 adds 1, and the sum 8 gives the digit 2.
    int sum = 0;
    bool doubled = true;
    for (std::size_t i = digits.size(); i-- > 0;) {
        int p = (digits[i] - '0') * (doubled ? 2 : 1);
        sum += p / 10 + p % 10;
        doubled = !doubled;
    }
    int r = sum % 10;
    return r == 0 ? 0 : 10 - r;
}

std::string mod11Text(int sum, char ten) {
    int n = 11 - sum % 11;
    if (n == 11) return "0";
    if (n == 10) return std::string(1, ten);
    return std::string(1, char('0' + n));
}

}  // namespace

std::optional<int> VERCGC(std::string_view number, std::string& OKJ) {
    OKJ = "T";
    if (!number.empty() && number.front() == 'P') return std::nullopt;
    int first = 0, second = 0, written = 0;
    const bool cnpj = number.size() >= 14 && number[13] != ' ';
    if (cnpj) {
        first = cnpjDigit(weighted(number, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
        // The first digit enters as computed, not as written. For 112223330001 the sums are 102
        // and 120, which give 8 and 1, so the number must end in 81.
        second = cnpjDigit(weighted(number, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3}) + 2 * first);
        written = 10 * digitAt(number, 13) + digitAt(number, 14);
    } else {
        first = cpfDigit(weighted(number, {10, 9, 8, 7, 6, 5, 4, 3, 2}));
        second = cpfDigit(weighted(number, {11, 10, 9, 8, 7, 6, 5, 4, 3}) + 2 * first);
        written = 10 * digitAt(number, 10) + digitAt(number, 11);
    }
    const int result = 10 * first + second;
    // A blank number computes 0 and reads 0, so it passes; callers that require a number must test
    // for that themselves.
    if (result != written) OKJ = "F";
    return result;
}

bool cgcDigitsRight(std::string_view number) {
    std::string ok;
    VERCGC(number, ok);
    return ok == "T";
}

std::string VERBAN(std::string_view digits) {
    std::string d = digitsOf(digits, 8);
    // The product is taken before the remainder: a sum of 2 gives 20 and the digit 9.
    int r = weighted(d, {9, 8, 7, 6, 5, 4, 3, 2}) * 10 % 11;
    return d + char('0' + (r == 10 ? 0 : r));
}

std::string VERBAN1(std::string_view digits) {
    std::string d = digitsOf(digits, 10);
    return d + char('0' + mod10(d));
}

std::string VERBAN2(std::string_view barCode) {
    if (barCode.size() != 44) throw std::invalid_argument("O código de barras deve ter 44 dígitos."_cp);
    std::string code = digitsOf(barCode, 44);
    // Position 5 is taken out before summing, so whatever the caller has there does not affect the
    // result.
    std::string rest = code.substr(0, 4) + code.substr(5);
    int sum = 0, w = 2;
    for (std::size_t i = rest.size(); i-- > 0;) {
        sum += (rest[i] - '0') * w;
        w = w == 9 ? 2 : w + 1;
    }
    int n = 11 - sum % 11;
    // n runs from 1 to 11 here, so 10 and 11 become 1 and the digit written is never 0.
    if (n < 2 || n > 9) n = 1;
    code[4] = char('0' + n);
    return code;
}

std::string VERBAN3(std::string_view digits) {
    std::string d = digitsOf(digits, 20);
    return d + char('0' + mod10(d));
}

std::string VERBAN4(std::string_view digits) {
    // No digitsOf is needed since weighted already reads other characters as 0. Only the check
    // character is returned, without the digits.
    return mod11Text(weighted(digits, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}), 'X');
}

std::string VERBAN5(std::string_view digits) {
    return mod11Text(weighted(digits, {2, 7, 6, 5, 4, 3, 2, 7, 6, 5, 4, 3, 2}), 'P');
}

std::string VERBAN6(std::string_view digits) {
    std::string d = digitsOf(digits, 11);
    int sum = weighted(d, {7, 3, 1, 7, 3, 1, 7, 3, 1, 7, 3});
    // A sum ending in 0 gives 10, which is written as 0; a sum of 7 gives 3.
    int n = 10 - sum % 10;
    return d + char('0' + (n == 10 ? 0 : n));
}

}  // namespace rv
