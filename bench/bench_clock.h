// Wall-clock seconds for the benchmarks' timings.
#pragma once

#include <chrono>

namespace rv::bench {

inline double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace rv::bench
