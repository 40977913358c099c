// libFuzzer target for the NTX index reader and writer; built and run by fuzz/run.sh.
#include "fuzz/ntx_harness.h"
#include "fuzz/work_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rv::dbf::fuzz::runNtx(data, size, rv::dbf::fuzz::workFolder("ntx-fuzz"));
    return 0;
}
