#pragma once
// Processes of this user on the host: finding them by program name and
// ending them. Processes of other users are neither seen nor touched.
#include <functional>
#include <string>
#include <vector>

namespace rv::sys {

// This process's id.
int currentProcessId();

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

}  // namespace rv::sys
