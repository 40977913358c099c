// libFuzzer target for the NTX index reader and writer; built and run by fuzz/run.sh.
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "fuzz/ntx_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::string dir = [] {
        std::string t = "/tmp/ntx-fuzz-XXXXXX";
        if (!mkdtemp(t.data())) std::abort();
        return t;
    }();
    rv::dbf::fuzz::runNtx(data, size, dir);
    return 0;
}
