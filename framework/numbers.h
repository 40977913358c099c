#pragma once
// Brazilian number texts, integer part and rounding as the screens and
// reports show amounts.
#include <string>

#include "platform/text/decimal.h"
#include "platform/text/money.h"

namespace rv {

// Brazilian number text of exactly `width` characters, right-aligned: "."
// between thousands, "," before the decimals (0..2 shown, cut from the three
// written, not rounded), "-" in front of negatives; "******" when it does not
// fit. Flag "I": a whole value is shown without decimals.
std::string QVE(double value, int width, int decimals = 0, const std::string& flag = " ");
std::string QVE(Money value, int width, int decimals = 0, const std::string& flag = " ");
std::string QVE(const Decimal& value, int width, int decimals = 0, const std::string& flag = " ");

// Integer part, toward zero, of the number rounded to 2 decimals; 0 when it
// needs more than 9 characters before the decimal point.
double QVINT(double n);
Decimal QVINT(const Decimal& n);

// Half a unit added, then cut to 0, 1 or (any other value) 2 decimals: the
// nearest value, halves away from zero; negatives round as positives do
// (-2.6 -> -3, -2.5 -> -3).
double QV_ROUND(double n, int decimals);
Decimal QV_ROUND(const Decimal& n, int decimals);

}  // namespace rv
