// libFuzzer target for the key-expression compiler and evaluator; built and
// run by fuzz/run.sh.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/key_harness.h"
#include "fuzz/work_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string fault = rv::dbf::fuzz::runKey(data, size, rv::dbf::fuzz::workFolder("key-fuzz"));
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
