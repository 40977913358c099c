#pragma once
// A data folder set up as a new installation: every table of the system with
// its indexes, the manager's password "ABC", a temporary folder TEMP/ inside.
// The run-time state is pointed at it (DIRE_REDE, DIR_FILL, DIR_TEMP; the
// user MANAGER) and record locks retry quickly.
#include <string>

#include "tests/support/tempdir.h"

namespace rv::test {

struct Installation {
    explicit Installation(const std::string& tag = "inst");
    ~Installation();
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    // Points the run-time state at the folder again (after a Runtime reset).
    void enter() const;

    TempDir dir;
    std::string data;  // with the trailing '/'
    std::string temp;  // data + "TEMP/"
};

}  // namespace rv::test
