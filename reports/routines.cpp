#include "reports/routines.h"

#include "framework/runtime.h"
#include "reports/by_date.h"

namespace rv {

void registerReportRoutines() {
    RoutineRegistry& reg = rt().routines;
    reg.add("DXO620", [](const std::vector<std::string>& a) { reports::DXO620(a.empty() ? "P" : a[0]); });
    reg.add("DXO620S", [](const std::vector<std::string>& a) { reports::DXO620S(a.empty() ? "P" : a[0]); });
}

}  // namespace rv
