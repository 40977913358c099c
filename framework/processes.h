#pragma once
// The user's own running programs, by name, and starting programs.
#include <functional>
#include <string>
#include <vector>

namespace rv {

// Whether a program of that name ("QVENVIA.EXE", "qvenvia") runs under this
// user. Processes of other users are neither seen nor touched.
bool PROGR_ATIVO(const std::string& program);
// Ends this user's processes of that name, unless the marker QVKILL.QVI is in
// the current (data) folder. This process itself is never ended.
void KILLPROCESS(const std::string& program);


// ---- starting programs ----------------------------------------------------------

// A program to start: its file (a path, or a name looked up on the PATH)
// and its arguments, handed over as they are (no shell ever reads them).
struct ProgramCall {
    std::string program;
    std::vector<std::string> args;
    std::string folder;  // working folder (host path); empty: the current one
    bool wait = false;   // wait for it to end
};
enum class ProgramStart {
    Started,  // started (with `wait`: started and ended)
    Missing,  // no such program on this computer
    Failed,   // it exists but could not be started
};
using ProgramRunner = std::function<ProgramStart(const ProgramCall&)>;

// Starts the program through the runner installed (tests install a fake
// one; an empty runner puts the real one back).
ProgramStart runProgram(const ProgramCall& call);
void setProgramRunner(ProgramRunner runner);
// The real runner.
ProgramStart startProcess(const ProgramCall& call);

}  // namespace rv
