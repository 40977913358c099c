#pragma once
// Processes of this user on the host: finding them by program name and
// ending them. Processes of other users are neither seen nor touched.
#include <functional>
#include <string>
#include <vector>

namespace rv::sys {

// This process's id.
int currentProcessId();
// The (effective) user this process runs as.
int currentUserId();

// A process's names are, each without its folder, the first word of its
// command line, its executable and its short name.
using NameMatch = std::function<bool(const std::string& name)>;

// Ids of this user's processes (real and effective user both this user's)
// one of whose names satisfies `match`; this process only with `withSelf`.
std::vector<int> userProcesses(const NameMatch& match, bool withSelf);

// Asks process `pid` to end (SIGTERM) when it still is this user's and one
// of its names still satisfies `match`: the process is held through a
// process handle while checked and signalled, so a number reused by another
// process in between is never hit.
void endUserProcess(int pid, const NameMatch& match);

// ---- starting programs ------------------------------------------------------

// The file of a program: a name with a '/' as it is, else the first
// executable of that name on the PATH; "" when there is none.
std::string findProgram(const std::string& name);

enum class StartOutcome {
    Started,  // started (with wait: started and ended)
    Missing,  // no such program on this computer
    Failed,   // it exists but could not be started
};
struct ProgramEnd {
    StartOutcome outcome = StartOutcome::Failed;
    // With wait: whether it ended by itself (not by a signal), and its code.
    bool exited = false;
    int exitCode = -1;
};

// Starts `program` (see findProgram) with the arguments as they are: each
// reaches the program as one argument, byte for byte; no shell ever reads
// them. It runs in `folder` (host path; empty: the current one) with this
// process's standard input and output. With `wait` this call returns when
// it ends; without, the program runs on by itself in a session of its own
// (nothing is left for this process to collect).
ProgramEnd startProgram(const std::string& program, const std::vector<std::string>& args,
                        const std::string& folder, bool wait);

}  // namespace rv::sys
