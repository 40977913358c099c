/*
 * Formats amounts to a fixed width and raises an error where the formatter answers with asterisks,
 * so callers never print a figure that did not fit.
 */
#include "statements/figures.h"

#include <stdexcept>

#include "framework/numbers.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"

namespace rv::statements {

namespace {

// Shows the amount at width 20, so the user can read the figure that overflowed the narrower
// column.
[[noreturn]] void tooWide(Money m, int width) {
    throw std::overflow_error("Valor grande demais para a coluna de "_cp + std::to_string(width) + " posições: "_cp +
                              alltrim(str(m, 20, 2)));
}

}  // namespace

std::string plainFigure(Money m, int width, int decimals) {
    // An empty result counts as a misfit too.
    const std::string s = str(m, width, decimals);
    if (s.empty() || s.find('*') != std::string::npos) tooWide(m, width);
    return s;
}

std::string brazilianFigure(Money m, int width, int decimals) {
    const std::string s = QVE(m, width, decimals);
    if (s.find('*') != std::string::npos) tooWide(m, width);
    return s;
}

}  // namespace rv::statements
