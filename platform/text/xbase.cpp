#include "platform/text/xbase.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace rv {

// ---- text -------------------------------------------------------------------

std::string trim(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return std::string(s.substr(0, n));
}

std::string rtrim(std::string_view s) { return trim(s); }

std::string ltrim(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return std::string(s.substr(i));
}

std::string alltrim(std::string_view s) { return ltrim(trim(s)); }

std::string space(int n) { return n > 0 ? std::string(std::size_t(n), ' ') : std::string(); }

std::string replicate(std::string_view s, int n) {
    std::string out;
    if (n <= 0) return out;
    out.reserve(s.size() * std::size_t(n));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::string padr(std::string_view s, int n, char fill) {
    if (n <= 0) return {};
    std::size_t w = std::size_t(n);
    if (s.size() >= w) return std::string(s.substr(0, w));
    return std::string(s) + std::string(w - s.size(), fill);
}

std::string padl(std::string_view s, int n, char fill) {
    if (n <= 0) return {};
    std::size_t w = std::size_t(n);
    if (s.size() >= w) return std::string(s.substr(0, w));
    return std::string(w - s.size(), fill) + std::string(s);
}

std::string padc(std::string_view s, int n, char fill) {
    if (n <= 0) return {};
    std::size_t w = std::size_t(n);
    if (s.size() >= w) return std::string(s.substr(0, w));
    std::size_t l = (w - s.size()) / 2;
    return std::string(l, fill) + std::string(s) + std::string(w - s.size() - l, fill);
}

std::string substr(std::string_view s, int start) {
    return substr(s, start, std::numeric_limits<int>::max());
}

std::string substr(std::string_view s, int start, int len) {
    long n = long(s.size());
    long st = start;
    if (st < 0) {
        st = n + st + 1;
        if (st < 1) st = 1;
    } else if (st == 0) {
        st = 1;
    }
    if (st > n || len < 1) return {};
    long count = std::min<long>(len, n - st + 1);
    return std::string(s.substr(std::size_t(st - 1), std::size_t(count)));
}

std::string left(std::string_view s, int n) { return n <= 0 ? std::string() : std::string(s.substr(0, std::size_t(n))); }

std::string right(std::string_view s, int n) {
    if (n <= 0) return {};
    std::size_t k = std::min(s.size(), std::size_t(n));
    return std::string(s.substr(s.size() - k));
}

int at(std::string_view needle, std::string_view s) {
    if (needle.empty()) return 0;
    std::size_t p = s.find(needle);
    return p == std::string_view::npos ? 0 : int(p) + 1;
}

std::string strtran(std::string_view s, std::string_view from, std::string_view to) {
    std::string out(s);
    if (from.empty()) return out;
    std::size_t p = 0;
    while ((p = out.find(from, p)) != std::string::npos) {
        out.replace(p, from.size(), to);
        p += to.size();
    }
    return out;
}

bool isBlank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

bool prefixEquals(std::string_view a, std::string_view b) { return a.size() >= b.size() && a.substr(0, b.size()) == b; }

char upperChar(char c) {
    auto b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z') return char(b - 32);
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return char(b - 32);
    switch (b) {
        case 0x9A: return char(0x8A);  // š
        case 0x9C: return char(0x8C);  // œ
        case 0x9E: return char(0x8E);  // ž
        case 0xFF: return char(0x9F);  // ÿ
        default: return c;
    }
}

char lowerChar(char c) {
    auto b = static_cast<unsigned char>(c);
    if (b >= 'A' && b <= 'Z') return char(b + 32);
    if (b >= 0xC0 && b <= 0xDE && b != 0xD7) return char(b + 32);
    switch (b) {
        case 0x8A: return char(0x9A);
        case 0x8C: return char(0x9C);
        case 0x8E: return char(0x9E);
        case 0x9F: return char(0xFF);
        default: return c;
    }
}

std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = upperChar(c);
    return r;
}

std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = lowerChar(c);
    return r;
}

std::string asciiUpper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return r;
}

std::string asciiLower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return r;
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 32);
        if (y >= 'a' && y <= 'z') y = char(y - 32);
        if (x != y) return false;
    }
    return true;
}

// ---- numbers ----------------------------------------------------------------

namespace {

DecimalDigits fromScaled(std::int64_t v, int scale) {
    DecimalDigits d;
    d.negative = v < 0;
    std::uint64_t a = d.negative ? std::uint64_t(0) - std::uint64_t(v) : std::uint64_t(v);
    d.digits = std::to_string(a);
    d.scale = scale;
    return d;
}

// Adds one to a digit string.
void increment(std::string& digits) {
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] == '9') {
            digits[i] = '0';
        } else {
            ++digits[i];
            return;
        }
    }
    digits.insert(digits.begin(), '1');
}

// Integer and fraction digits of the value rounded to `decimals`.
void splitRounded(const DecimalDigits& v, int decimals, std::string& ip, std::string& fp) {
    std::string digits = v.digits;
    int scale = v.scale;
    if (scale < decimals) {
        digits.append(std::size_t(decimals - scale), '0');
    } else if (scale > decimals) {
        std::size_t drop = std::size_t(scale - decimals);
        if (digits.size() < drop) digits.insert(0, drop - digits.size(), '0');
        // The first dropped digit decides (half away from zero).
        bool up = digits[digits.size() - drop] >= '5';
        digits.resize(digits.size() - drop);
        if (digits.empty()) digits = "0";
        if (up) increment(digits);
    }
    if (digits.size() <= std::size_t(decimals)) digits.insert(0, std::size_t(decimals) + 1 - digits.size(), '0');
    ip = digits.substr(0, digits.size() - std::size_t(decimals));
    fp = digits.substr(digits.size() - std::size_t(decimals));
    std::size_t nz = ip.find_first_not_of('0');
    ip = nz == std::string::npos ? "0" : ip.substr(nz);
}

bool allZero(const std::string& ip, const std::string& fp) {
    return ip.find_first_not_of('0') == std::string::npos && fp.find_first_not_of('0') == std::string::npos;
}

}  // namespace

DecimalDigits digitsOf(double v) {
    DecimalDigits d;
    if (!std::isfinite(v)) {
        d.finite = false;
        return d;
    }
    // The shortest fixed form that reads back as the same double.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    std::string s(buf, res.ptr);
    d.negative = !s.empty() && s[0] == '-';
    if (d.negative) s.erase(0, 1);
    std::size_t p = s.find('.');
    if (p == std::string::npos) {
        d.digits = s;
        d.scale = 0;
    } else {
        d.digits = s.substr(0, p) + s.substr(p + 1);
        d.scale = int(s.size() - p - 1);
    }
    if (d.digits.empty()) d.digits = "0";
    return d;
}

DecimalDigits digitsOf(Money m) { return fromScaled(m.cents(), 2); }
DecimalDigits digitsOf(const Decimal& d) { return fromScaled(d.units(), d.scale()); }
DecimalDigits digitsOf(std::int64_t v) { return fromScaled(v, 0); }

std::string fixedText(const DecimalDigits& v, int decimals) {
    if (!v.finite) return {};
    if (decimals < 0) decimals = 0;
    std::string ip, fp;
    splitRounded(v, decimals, ip, fp);
    std::string out = (v.negative && !allZero(ip, fp)) ? "-" : "";
    out += ip;
    if (decimals > 0) out += "." + fp;
    return out;
}

std::string str(const DecimalDigits& v, int width, int decimals) {
    if (width <= 0) return {};
    std::string t = fixedText(v, decimals);
    if (t.empty() || t.size() > std::size_t(width)) return std::string(std::size_t(width), '*');
    return std::string(std::size_t(width) - t.size(), ' ') + t;
}

std::string str(double v, int width, int decimals) { return str(digitsOf(v), width, decimals); }
std::string str(Money v, int width, int decimals) { return str(digitsOf(v), width, decimals); }
std::string str(const Decimal& v, int width, int decimals) { return str(digitsOf(v), width, decimals); }
std::string str(std::int64_t v, int width, int decimals) { return str(digitsOf(v), width, decimals); }
std::string str(int v, int width, int decimals) { return str(digitsOf(std::int64_t(v)), width, decimals); }

namespace {
std::string zeroFill(std::string s) {
    if (s.empty() || s[0] == '*') return s;
    std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos || first == 0) return s;
    bool neg = s[first] == '-';
    std::string body = s.substr(neg ? first + 1 : first);
    std::string out = neg ? "-" : "";
    out += std::string(s.size() - body.size() - out.size(), '0') + body;
    return out;
}
}  // namespace

std::string strzero(double v, int width, int decimals) { return zeroFill(str(v, width, decimals)); }
std::string strzero(std::int64_t v, int width, int decimals) { return zeroFill(str(v, width, decimals)); }
std::string strzero(int v, int width, int decimals) { return zeroFill(str(v, width, decimals)); }
std::string strzero(Money v, int width, int decimals) { return zeroFill(str(v, width, decimals)); }

namespace {
// The number at the start of a text, as xBase VAL reads it ("" when none).
std::string leadingNumber(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    std::string out;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) out += s[i++];
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') { out += c; digits = true; }
        else if (c == '.' && !point) { out += c; point = true; }
        else break;
    }
    if (!digits) return {};
    if (out.back() == '.') out.pop_back();
    return out;
}
}  // namespace

double val(std::string_view s) {
    std::string n = leadingNumber(s);
    if (n.empty()) return 0.0;
    if (n[0] == '+') n.erase(0, 1);
    double d = 0;
    std::from_chars(n.data(), n.data() + n.size(), d);
    return d;
}

Money valMoney(std::string_view s) {
    std::string n = leadingNumber(s);
    return n.empty() ? Money() : Money::parse(n);
}

Decimal valDecimal(std::string_view s, int scale) {
    std::string n = leadingNumber(s);
    return n.empty() ? Decimal(0, scale) : Decimal::parse(n, scale);
}

// ---- transform --------------------------------------------------------------

namespace {

struct Picture {
    std::string functions;  // upper-case function letters
    std::string tmpl;
};

Picture splitPicture(std::string_view picture) {
    Picture p;
    if (!picture.empty() && picture[0] == '@') {
        std::size_t i = 1;
        // Function letters end at a blank, or where the template starts.
        while (i < picture.size() && picture[i] != ' ' && picture[i] != '9' && picture[i] != '#' &&
               picture[i] != '.' && picture[i] != ',')
            p.functions += upperChar(picture[i++]);
        if (i < picture.size() && picture[i] == ' ') ++i;
        p.tmpl = std::string(picture.substr(i));
    } else {
        p.tmpl = std::string(picture);
    }
    return p;
}

bool has(const std::string& f, char c) { return f.find(c) != std::string::npos; }

}  // namespace

std::string transform(const DecimalDigits& v, std::string_view picture) {
    Picture p = splitPicture(picture);
    bool euro = has(p.functions, 'E');
    std::string t = p.tmpl;
    if (t.empty()) {
        // No template: the plain str() form.
        int dec = std::min(v.scale, 2);
        std::string s = alltrim(str(v, 20, dec));
        if (euro) std::replace(s.begin(), s.end(), '.', ',');
        return s;
    }
    std::size_t pointPos = t.find('.');
    int intSlots = 0, decimals = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '9' || t[i] == '#') {
            if (pointPos == std::string::npos || i < pointPos) ++intSlots;
            else ++decimals;
        }
    }
    std::string ip, fp;
    bool overflow = !v.finite;
    if (v.finite) splitRounded(v, decimals, ip, fp);
    bool zero = v.finite && allZero(ip, fp);
    bool neg = v.negative && !zero;
    if (v.finite && ip == "0" && intSlots == 0) ip.clear();  // ".50"
    if (ip.size() > std::size_t(intSlots)) overflow = true;

    std::string out = t;
    std::size_t end = pointPos == std::string::npos ? t.size() : pointPos;
    if (!overflow) {
        // Integer slots, from the right; a "," shows only with a digit at its left.
        int k = int(ip.size()) - 1;
        std::size_t firstDigit = end;
        for (std::size_t i = end; i-- > 0;) {
            char c = t[i];
            if (c == '9' || c == '#') {
                if (k >= 0) { out[i] = ip[std::size_t(k--)]; firstDigit = i; }
                else out[i] = ' ';
            } else if (c == ',') {
                out[i] = (k >= 0) ? (euro ? '.' : ',') : ' ';
            }
        }
        if (neg) {
            // The sign goes just before the first digit, in a free number position.
            std::size_t at = firstDigit;
            if (at == 0 || (t[at - 1] != '9' && t[at - 1] != '#' && t[at - 1] != ',')) overflow = true;
            else out[at - 1] = '-';
        }
    }
    if (overflow) {
        out = t;
        for (std::size_t i = 0; i < out.size(); ++i)
            if (out[i] == '9' || out[i] == '#' || out[i] == ',' || i == pointPos) out[i] = '*';
        return out;
    }
    if (pointPos != std::string::npos) {
        out[pointPos] = euro ? ',' : '.';
        std::size_t d = 0;
        for (std::size_t i = pointPos + 1; i < t.size(); ++i) {
            char c = t[i];
            if (c == '9' || c == '#') out[i] = d < fp.size() ? fp[d++] : '0';
            else if (c == ',') out[i] = euro ? '.' : ',';
        }
    }
    if (zero && has(p.functions, 'Z')) {
        for (std::size_t i = 0; i < out.size(); ++i)
            if (t[i] == '9' || t[i] == '#' || t[i] == ',' || t[i] == '.') out[i] = ' ';
    }
    if (has(p.functions, 'B')) {
        std::string l = ltrim(out);
        out = padr(l, int(out.size()));
    }
    return out;
}

std::string transform(double v, std::string_view picture) { return transform(digitsOf(v), picture); }
std::string transform(Money v, std::string_view picture) { return transform(digitsOf(v), picture); }
std::string transform(const Decimal& v, std::string_view picture) { return transform(digitsOf(v), picture); }

std::string transform(std::string_view text, std::string_view picture) {
    Picture p = splitPicture(picture);
    bool caps = has(p.functions, '!');
    bool insert = has(p.functions, 'R');
    std::string src = caps ? upper(text) : std::string(text);
    if (p.tmpl.empty()) return src;
    std::string out;
    std::size_t k = 0;
    for (char c : p.tmpl) {
        if (c == '!' || c == '9' || c == 'A' || c == 'X' || c == '#' || c == 'N' || c == 'L' || c == 'Y') {
            char ch = k < src.size() ? src[k] : ' ';
            ++k;
            out += c == '!' ? upperChar(ch) : ch;
        } else {
            out += c;
            if (!insert) ++k;
        }
    }
    return out;
}

}  // namespace rv
