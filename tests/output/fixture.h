#pragma once
// A fresh run-time state for the printing tests: a data folder and a private
// temporary folder of their own, a fixed clock and working date, the user AB.
#include <string>

#include "framework/runtime.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

namespace rv::test {

struct PrintFixture {
    ScriptedRuntime s;
    TempDir data{"rvdata"};
    TempDir temp{"rvtemp"};
    PrintFixture() {
        Runtime& r = s.rt;
        r.DIRE_REDE = data.str() + "/";
        r.DIR_TEMP = temp.str() + "/";
        r.MUSU = "AB";
        r.workingDate = "15/01/2026";
        r.clock.fix(DateTime{Ymd{2026, 1, 15}, 9, 30, 0});
    }
};

}  // namespace rv::test
