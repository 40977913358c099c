#pragma once
// The program's side of the boundary where Qt calls it (platform/ui/boundary.h):
// an error raised by a button's action, a dialog's handler or any event
// releases every record and file lock of the work areas (no lock of this
// program outlives the action that took it: every action ends with LIB_REG),
// is shown to the user in Portuguese, and the program goes on.
#include <exception>
#include <string>

namespace rv {

// Installs the handler (once the Ui port is set; again after a new Runtime).
void installErrorBoundary();

// The message the user sees for an error: the system's own errors (tables,
// files, expressions, numbers, text) with their Portuguese text; any other
// with a plain sentence (its English detail goes to the standard error).
std::string errorMessage(std::exception_ptr error);

// Releases every lock of every work area, whatever failed before; a table
// whose release fails keeps its lock until it is closed.
void releaseAllLocks() noexcept;

}  // namespace rv
