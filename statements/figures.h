#pragma once
// Figures in their printed width, for the statements and reports of this
// folder: a figure that does not fit raises std::overflow_error with a
// message for the user, never asterisks and never a silent zero.
#include <string>

#include "platform/text/money.h"

namespace rv::statements {

// As str(): "     1234.56".
std::string plainFigure(Money m, int width, int decimals);
// As QVE (Brazilian form): "    1.234,56".
std::string brazilianFigure(Money m, int width, int decimals);

}  // namespace rv::statements
