#pragma once
// Calls of registered routines written as text (a top-bar action, a list's
// Enter action): NAME or NAME(literal, ...), where a literal is a quoted
// text ('...' or "..."), a number (optional sign, digits, optional decimals)
// or .T./.F. Nothing else is accepted (no operators, no nested calls): no
// general macro evaluation of stored text.
#include <optional>
#include <string>
#include <vector>

namespace rv {

struct RoutineCall {
    std::string name;               // in capitals
    std::vector<std::string> args;  // literal values (texts without their quotes)
};

// The call written in `text` (blanks around it allowed); nullopt for
// anything outside the grammar above, or a name longer than 30 characters.
std::optional<RoutineCall> parseRoutineCall(const std::string& text);

// Runs the routine called in `text` through the routine registry; false
// when the text is no call or names no registered routine.
bool runRoutineText(const std::string& text);

}  // namespace rv
