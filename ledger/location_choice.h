#pragma once
// The location a ledger screen works on (the entry screens, the continuous
// settlement, the transfers).
#include "framework/screen.h"

namespace rv {

// The location of a ledger screen (LOCAIS open among `tables`): with one
// location no window opens; false when none was chosen. With none at all
// the tables are closed and the register of the companies offered; a
// company registered there opens `tables` again and the screen goes on
// with it. The chosen location is current in LOCAIS.
bool chooseLocation(const TableSet& tables);

}  // namespace rv
