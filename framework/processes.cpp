/*
 * Finds and ends the user's processes by program name and starts programs through a replaceable
 * runner. Finding and ending share one name test, which ignores case and a final ".EXE".
 * runProgram uses the installed runner if there is one, else startProcess, which turns the
 * platform's outcome into a ProgramStart.
 */
#include "framework/processes.h"

#include "platform/files/paths.h"
#include "platform/sys/process.h"
#include "platform/text/xbase.h"

namespace rv {

// ---- processes ----------------------------------------------------------------

namespace {

std::string normalName(const std::string& n) {
    std::string u = asciiUpper(n);
    // "qvenvia.exe" becomes "QVENVIA"; a name that is just ".EXE" stays whole rather than becoming
    // empty.
    if (u.size() > 4 && u.compare(u.size() - 4, 4, ".EXE") == 0) u.resize(u.size() - 4);
    return u;
}

sys::NameMatch named(const std::string& program) {
    // The wanted name is normalised once and held by value, so the test does not depend on
    // `program` staying alive.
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

// ---- starting programs ----------------------------------------------------------

namespace {

ProgramRunner& installedRunner() {
    // Empty until setProgramRunner assigns through the reference; an empty one sends runProgram to
    // startProcess.
    static ProgramRunner r;
    return r;
}

}  // namespace

ProgramStart startProcess(const ProgramCall& call) {
    switch (sys::startProgram(call.program, call.args, call.folder, call.wait).outcome) {
    case sys::StartOutcome::Started: return ProgramStart::Started;
    case sys::StartOutcome::Missing: return ProgramStart::Missing;
    case sys::StartOutcome::Failed: break;
    }
    return ProgramStart::Failed;
}

ProgramStart runProgram(const ProgramCall& call) {
    if (installedRunner()) return installedRunner()(call);
    return startProcess(call);
}

void setProgramRunner(ProgramRunner runner) { installedRunner() = std::move(runner); }

}  // namespace rv
