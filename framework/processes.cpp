#include "framework/processes.h"

#include "platform/files/paths.h"
#include "platform/sys/process.h"
#include "platform/text/xbase.h"

namespace rv {

// ---- processes ----------------------------------------------------------------

namespace {

std::string normalName(const std::string& n) {
    std::string u = asciiUpper(n);
    if (u.size() > 4 && u.compare(u.size() - 4, 4, ".EXE") == 0) u.resize(u.size() - 4);
    return u;
}

sys::NameMatch named(const std::string& program) {
    return [want = normalName(alltrim(program))](const std::string& name) { return normalName(name) == want; };
}

}  // namespace

bool PROGR_ATIVO(const std::string& program) {
    if (alltrim(program).empty()) return false;
    return !sys::userProcesses(named(program), true).empty();
}

void KILLPROCESS(const std::string& program) {
    if (fileExists("QVKILL.QVI") || alltrim(program).empty()) return;
    auto match = named(program);
    for (int pid : sys::userProcesses(match, false)) sys::endUserProcess(pid, match);
}

}  // namespace rv
