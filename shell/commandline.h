#pragma once
// The program's command line: `--data DIR` (run on a data folder), `--init
// DIR` (set up a new data folder without a window), `--help`; with no
// arguments the data folder is found by the start-up rule.
#include <string>
#include <vector>

namespace rv {

struct CommandLine {
    enum class Kind { Run, Init, Help, Bad };
    Kind kind = Kind::Run;
    std::string folder;  // --data / --init; empty: found by the start-up rule
    std::string error;   // Bad: what was wrong (Windows-1252)
};

// The arguments after the program's name.
CommandLine parseCommandLine(const std::vector<std::string>& args);

// The usage text, lines separated by "\r" (Windows-1252).
std::string usageText();

// With no --data: the first of `candidates` (the folder the program is
// started in, then the program's own folder) that holds QVINTER.DBF or the
// system's tables; "" when none does.
std::string findDataFolder(const std::vector<std::string>& candidates);

// Before running on `folder`: a folder that does not exist is named to the
// user, who is asked whether to create a new company there (a mistyped or
// unmounted network path never becomes a new empty company unasked). False
// when the user declines.
bool confirmDataFolder(const std::string& folder);

}  // namespace rv
