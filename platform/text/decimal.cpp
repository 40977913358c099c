#include "platform/text/decimal.h"

#include <limits>
#include <stdexcept>

namespace rv {
namespace {

using i128 = __int128;

i128 pow10(int n) {
    i128 r = 1;
    for (int i = 0; i < n; ++i) r *= 10;
    return r;
}

// a / b rounded half away from zero (b > 0).
i128 divRound(i128 a, i128 b) {
    i128 q = a / b, r = a % b;
    if (r < 0) r = -r;
    if (r * 2 >= b) q += (a < 0 ? -1 : 1);
    return q;
}

std::int64_t narrow(i128 v) {
    if (v > std::numeric_limits<std::int64_t>::max() || v < std::numeric_limits<std::int64_t>::min())
        throw OverflowError("Valor fora do limite");
    return std::int64_t(v);
}

// The value at a scale, as a 128-bit count.
i128 at(const Decimal& d, int scale) {
    if (scale >= d.scale()) return i128(d.units()) * pow10(scale - d.scale());
    return divRound(d.units(), pow10(d.scale() - scale));
}

}  // namespace

Decimal::Decimal(std::int64_t units, int scale) : units_(units), scale_(scale) {
    if (scale < 0 || scale > kMaxScale) throw std::invalid_argument("escala decimal fora de 0..12");
}

Decimal Decimal::parse(std::string_view text, int scale) { return Decimal(parseScaled(text, scale), scale); }

Decimal Decimal::rescaled(int scale) const { return Decimal(narrow(at(*this, scale)), scale); }

Money Decimal::toMoney() const { return Money::fromCents(narrow(at(*this, 2))); }

double Decimal::toDouble() const { return double(units_) / double(pow10(scale_)); }

Decimal Decimal::operator+(const Decimal& o) const {
    int s = std::max(scale_, o.scale_);
    return Decimal(narrow(at(*this, s) + at(o, s)), s);
}

Decimal Decimal::operator-(const Decimal& o) const {
    int s = std::max(scale_, o.scale_);
    return Decimal(narrow(at(*this, s) - at(o, s)), s);
}

Decimal Decimal::operator-() const { return Decimal(narrow(-i128(units_)), scale_); }

Decimal Decimal::operator*(const Decimal& o) const {
    i128 p = i128(units_) * o.units_;
    int s = scale_ + o.scale_;
    if (s > kMaxScale) {
        p = divRound(p, pow10(s - kMaxScale));
        s = kMaxScale;
    }
    return Decimal(narrow(p), s);
}

Decimal Decimal::divide(const Decimal& o, int scale) const {
    if (scale < 0 || scale > kMaxScale) throw std::invalid_argument("escala decimal fora de 0..12");
    if (o.units_ == 0) return Decimal(0, scale);
    // (a / 10^sa) / (b / 10^sb) * 10^scale = a * 10^(sb + scale - sa) / b,
    // by long division on the magnitudes: exact for every exponent, and an
    // OverflowError only when the quotient itself does not fit.
    using u128 = unsigned __int128;
    const bool negative = (units_ < 0) != (o.units_ < 0);
    auto magnitude = [](std::int64_t v) { return v < 0 ? u128(0) - u128(i128(v)) : u128(v); };
    u128 num = magnitude(units_), den = magnitude(o.units_);
    const int e = o.scale_ + scale - scale_;
    if (e < 0) den *= u128(pow10(-e));  // -e <= 12: below 2^104
    const u128 limit = u128(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    auto tooBig = [] { throw OverflowError("Valor fora do limite"); };
    u128 q = num / den, r = num % den;
    for (int i = 0; i < e; ++i) {
        if (q > limit) tooBig();
        r *= 10;
        q = q * 10 + r / den;
        r %= den;
    }
    if (r * 2 >= den) ++q;  // half away from zero
    if (q > limit) tooBig();
    const auto units = static_cast<std::uint64_t>(q);
    return Decimal(negative ? static_cast<std::int64_t>(std::uint64_t(0) - units) : static_cast<std::int64_t>(units), scale);
}

Money Decimal::applyTo(Money m) const {
    i128 p = i128(m.cents()) * units_;
    return Money::fromCents(narrow(divRound(p, pow10(scale_))));
}

std::string Decimal::toString() const {
    std::string s = formatScaled(units_, scale_, 40, scale_);
    return s.substr(s.find_first_not_of(' '));
}

std::string Decimal::toFieldText(int width, int decimals) const {
    return formatScaled(units_, scale_, width, decimals);
}

std::strong_ordering Decimal::operator<=>(const Decimal& o) const {
    int s = std::max(scale_, o.scale_);
    i128 a = i128(units_) * pow10(s - scale_), b = i128(o.units_) * pow10(s - o.scale_);
    return a < b ? std::strong_ordering::less : a > b ? std::strong_ordering::greater : std::strong_ordering::equal;
}

}  // namespace rv
