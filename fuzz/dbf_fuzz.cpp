// libFuzzer target for the DBF and DBT readers; built and run by fuzz/run.sh.
#include "fuzz/dbf_harness.h"
#include "fuzz/work_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rv::dbf::fuzz::runOne(data, size, rv::dbf::fuzz::workFolder("dbf-fuzz"));
    return 0;
}
