/*
 * Turns amounts into Brazilian number texts, cuts them to their integer part and rounds them to 0,
 * 1 or 2 decimals. The value is first written out as decimal digits, and the comparing, cutting
 * and carrying are then done on characters, not in binary arithmetic. The overloads for the
 * different number types share one routine for the text and one for the rounding. No state is kept
 * between calls.
 */
#include "framework/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "platform/text/xbase.h"

namespace rv {

// ---- QVE ----------------------------------------------------------------------

namespace {

// Looks at the last `scale` digits alone: digits 1200 with scale 2 are whole, 1250 are not. There
// can be fewer digits than the scale says, hence the min.
bool isWhole(const DecimalDigits& v) {
    if (v.scale <= 0) return true;
    std::size_t n = std::min(v.digits.size(), std::size_t(v.scale));
    return v.digits.find_first_not_of('0', v.digits.size() - n) == std::string::npos;
}

// |v| > limit, where limit is "ddd.ff" (exact comparison on the digits).
bool absAbove(const DecimalDigits& v, const std::string& limit) {
    DecimalDigits a = v;
    a.negative = false;
    std::string t = fixedText(a, std::max(v.scale, 2));
    std::string ip = t.substr(0, t.find('.')), fp = t.substr(t.find('.') + 1);
    std::string lip = limit.substr(0, limit.find('.')), lfp = limit.substr(limit.find('.') + 1);
    // With equal lengths, text order is number order; this holds only while neither side has
    // leading zeros.
    if (ip.size() != lip.size()) return ip.size() > lip.size();
    if (ip != lip) return ip > lip;
    lfp.resize(fp.size(), '0');
    return fp > lfp;
}

std::string qve(const DecimalDigits& v, int width, int decimals, const std::string& flag) {
    if (width <= 0) return {};
    if (!flag.empty() && flag[0] == 'I' && isWhole(v)) decimals = 0;
    std::string t;
    if (!v.finite) {
        t = std::string(15, '*');
    } else if ((!v.negative && absAbove(v, "999999999.99")) || (v.negative && absAbove(v, "99999999.99"))) {
        // Too large for the points: plain digits with the decimal comma.
        t = str(v, 15, 3);
        std::replace(t.begin(), t.end(), '.', ',');
    } else {
        DecimalDigits a = v;
        a.negative = false;
        // 1234.5 becomes "     1234.500", then "   .  1.234,500"; a point with blanks before it is
        // wiped afterwards.
        std::string s = str(a, 13, 3);
        t = s.substr(0, 3) + "." + s.substr(3, 3) + "." + s.substr(6, 3) + "," + s.substr(10, 3);
        t = strtran(t, "  .", "   ");
        // Negatives have a limit one digit shorter so that the minus fits: "-99.999.999,990" is
        // exactly 15 characters. Padding back to 15 keeps the comma in place for the cuts below.
        if (v.negative && fixedText(v, 3)[0] == '-') t = padl("-" + alltrim(t), 15);
        // A place is reserved for the comma even with no decimals: 1234 at width 5 gives 5 > 4 and
        // loses its point, at width 6 it stays "1.234".
        if (int(alltrim(left(t, 11)).size()) > width - decimals - 1) {
            // No room for the points: drop them, keeping the decimals where they were.
            std::size_t points = std::size_t(std::count(t.begin(), t.end(), '.'));
            t.erase(std::remove(t.begin(), t.end(), '.'), t.end());
            t.insert(0, points, ' ');
        }
    }
    // In the number layouts the comma is the 12th character, so keeping 11, 13 or 14 characters
    // leaves 0, 1 or 2 decimals.
    if (decimals == 0) t = left(t, 11);
    else if (decimals == 1) t = left(t, 13);
    else if (decimals == 2) t = left(t, 14);
    std::string out = alltrim(t);
    if (int(out.size()) > width) out = "******";
    return padl(out, width);
}

}  // namespace

std::string QVE(double value, int width, int decimals, const std::string& flag) {
    return qve(digitsOf(value), width, decimals, flag);
}
std::string QVE(Money value, int width, int decimals, const std::string& flag) {
    return qve(digitsOf(value), width, decimals, flag);
}
std::string QVE(const Decimal& value, int width, int decimals, const std::string& flag) {
    return qve(digitsOf(value), width, decimals, flag);
}


// ---- QVINT, QV_ROUND --------------------------------------------------

double QVINT(double n) { return val(left(str(n, 12, 2), 9)); }

// Of the 12 characters written, the first 9 stand before the decimal point. 2.999 is written as
// 3.00 and so gives 3.
Decimal QVINT(const Decimal& n) { return valDecimal(left(str(n, 12, 2), 9), 0); }

namespace {

double toDouble(const std::string& text) {
    double d = 0;
    std::from_chars(text.data(), text.data() + text.size(), d);
    return d;
}

// The rounding of QV_ROUND on exact digits: |v| rounded to decimals + 2, half a
// unit added, cut to `decimals`; the sign put back. Text "-12.35".
std::string roundText(const DecimalDigits& v, int decimals) {
    DecimalDigits a = v;
    a.negative = false;
    std::string t = fixedText(a, decimals + 2);
    t.erase(std::remove(t.begin(), t.end(), '.'), t.end());
    // + half a unit at decimals + 2 places is + 50; then drop the last two digits.
    std::string plus = t;
    int carry = 0, add[2] = {0, 5};  // units, tens
    // 99.995 to 2 decimals: 999950 + 50 carries through every digit, a zero is put in front to
    // take the last carry, and 1000000 is cut to 10000, that is 100.00.
    for (std::size_t k = 0; k < plus.size() || carry; ++k) {
        if (k == plus.size()) plus.insert(0, "0");
        std::size_t i = plus.size() - 1 - k;
        int d = plus[i] - '0' + carry + (k < 2 ? add[k] : 0);
        plus[i] = char('0' + d % 10);
        carry = d / 10;
        // Stopping at k = 0 would miss the 5 still to be added to the tens.
        if (k >= 1 && !carry) break;
    }
    std::string cut = plus.size() > 2 ? plus.substr(0, plus.size() - 2) : "0";
    DecimalDigits r;
    r.digits = cut;
    r.scale = decimals;
    r.negative = v.negative;
    return fixedText(r, decimals);
}

}  // namespace

double QV_ROUND(double n, int decimals) {
    if (decimals != 0 && decimals != 1) decimals = 2;
    // From 1e15 on, neighbouring doubles are at least 0.125 apart, so there are no cents left to
    // round.
    if (!std::isfinite(n) || std::fabs(n) >= 1e15) return n;
    return toDouble(roundText(digitsOf(n), decimals));
}

Decimal QV_ROUND(const Decimal& n, int decimals) {
    if (decimals != 0 && decimals != 1) decimals = 2;
    return Decimal::parse(roundText(digitsOf(n), decimals), decimals);
}

}  // namespace rv
