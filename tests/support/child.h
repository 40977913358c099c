#pragma once
// Another workstation played by a forked process of the test.
#include <sys/types.h>

#include <functional>
#include <string>

namespace rv::test {

// Runs `body` in a child process and returns its id. The child ends with the
// body's return value as its exit code; an exception ends it with code 1 and
// its message on the standard error, after `who`.
pid_t forkChild(const std::function<int()>& body, const std::string& who = "child");
// Waits for the child to end: its exit code, or 100 + the signal that ended it.
int waitChild(pid_t pid);

}  // namespace rv::test
