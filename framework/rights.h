#pragma once
// The rights check of a guarded screen: SEGURANCA("36") before the screen
// opens its tables; when rt().ENCERRA is true afterwards the screen ends.
// It closes every open table whatever the outcome (except for MANAGER).
#include <string>

namespace rv {

std::string SEGURANCA(const std::string& code);

// Whether the logged-in user is MANAGER (the one user who needs no rights).
bool isManager();
// Whether the logged-in user holds the right `code` (MANAGER always does),
// read from SEGOPC.DBF without a message and without touching the work
// areas; false when the table cannot be read.
bool holdsRight(const std::string& code);

}  // namespace rv
