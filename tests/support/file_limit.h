#pragma once
// Runs `fn` while files of this process may grow to `bytes` at most (a full
// disk, as the writer sees it: writes past the limit fail with EFBIG).
#include <signal.h>
#include <sys/resource.h>

#include <functional>

namespace rv::test {

inline void withFileSizeLimit(rlim_t bytes, const std::function<void()>& fn) {
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    auto oldSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
    fn();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldSignal);
}

}  // namespace rv::test
