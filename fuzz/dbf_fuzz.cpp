// libFuzzer target for the DBF and DBT readers; built and run by fuzz/run.sh.
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "fuzz/dbf_harness.h"

namespace {
std::string workDir() {
    static std::string dir = [] {
        std::string t = "/tmp/dbf-fuzz-XXXXXX";
        if (!mkdtemp(t.data())) std::abort();
        return t;
    }();
    return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rv::dbf::fuzz::runOne(data, size, workDir());
    return 0;
}
