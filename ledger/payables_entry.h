#pragma once
// The actions of the payables screen (DXO0101A): "I" new, "A" alter, "E"
// delete, "B" settle, "R" reactivate, "D" leave the screen. Each acts on
// the current record of DXO and leaves ANDAR (returned too).
#include <string>

namespace rv {

struct EntryScreen;

std::string DXO0101A(const std::string& action, EntryScreen& s);

}  // namespace rv
