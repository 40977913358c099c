#pragma once
// The actions of the payables screen (DXO0101A): "I" new, "A" alter, "E"
// delete, "B" settle, "R" reactivate, "D" leave the screen. Each acts on
// the current record of DXO and leaves ANDAR (returned too).
#include <string>

namespace rv {

struct PayablesScreen;

std::string DXO0101A(const std::string& action, PayablesScreen& s);
// Whether the action of that letter is built (its button is enabled).
bool payablesActionBuilt(const std::string& action);
// Whether the user is the manager (the exact trimmed user code).
bool isManager();

void registerPayablesEntryRoutines();

}  // namespace rv
