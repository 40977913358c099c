/*
 * Runs a test's body in a forked copy of the process; the caller hands the id from forkChild to
 * waitChild, which reaps the child.
 */
#include "tests/support/child.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <stdexcept>

namespace rv::test {

pid_t forkChild(const std::function<int()>& body, const std::string& who) {
    // Pending output would otherwise be copied into the child and printed twice.
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid > 0) return pid;
    int rc = 1;
    try {
        rc = body();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", who.c_str(), e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: unknown exception\n", who.c_str());
    }
    // _exit flushes no stdio buffers, so the child's output is written here.
    std::fflush(nullptr);
    ::_exit(rc);
}

int waitChild(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // Signal 9 gives 109.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

}  // namespace rv::test
