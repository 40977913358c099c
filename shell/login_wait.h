#pragma once
// Growing waits after wrong passwords: after each wrong password for a user,
// that user's next try on this workstation waits 1, 2, 4, 8, 16 and then 30
// seconds; a good login ends the waits. The count lives in a private file of
// the workstation's user (it outlives a restart of the program), and every
// wrong password leaves a row in the event log SEGLOG.
#include <string>

#include "framework/runtime.h"

namespace rv {

// The wait after `failures` wrong passwords in a row (0 for none).
int waitAfterFailures(int failures);
// Seconds `user` must still wait at `now` before the next try (0: now).
int loginWaitLeft(const std::string& user, const DateTime& now);
// Records a wrong password of `user` at `now` and logs it; returns the
// wait before the next try.
int noteWrongPassword(const std::string& user, const DateTime& now);
// A good login: no more wait for `user`.
void clearWrongPasswords(const std::string& user);
// The message shown while a wait runs.
std::string loginWaitText(const std::string& user, int seconds);

}  // namespace rv
