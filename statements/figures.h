#pragma once
// Figures in their printed width, for the statements and reports of this
// folder: a figure that does not fit raises std::overflow_error with a
// message for the user, never asterisks and never a silent zero.
#include <array>
#include <string>
#include <string_view>

#include "platform/text/money.h"

namespace rv::statements {

// As str(): "     1234.56".
std::string plainFigure(Money m, int width, int decimals);
// As QVE (Brazilian form): "    1.234,56".
std::string brazilianFigure(Money m, int width, int decimals);

// A date "dd/mm/yyyy" as the index keys put it, yyyymmdd by position (8
// blanks when too short), without building a string.
using DayKey = std::array<char, 8>;
inline DayKey ymd(std::string_view d) {
    if (d.size() < 10) return {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    return {d[6], d[7], d[8], d[9], d[3], d[4], d[0], d[1]};
}
inline std::string_view view(const DayKey& k) { return {k.data(), k.size()}; }

}  // namespace rv::statements
