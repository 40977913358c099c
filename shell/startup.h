#pragma once
// The program's start: MAIN sets up the run-time state on the data folder
// and hands over to TELAO, which computes the default bank, declares the
// captions and builds the main window (QVTELAO). The program then lives in
// the event loop until QVSAIR.
#include <string>

namespace rv {

// Captions of the system.
inline const char* const kNomeTela = "Rovavozi Deviduzede";  // NOMETELA, SISTEMA
inline const char* const kMTela = "Dezudiruvo";              // MTELA, MREL by default

// Run-time state for a data folder (SUPERVAR with the data folder as the
// program's folder); `changeDirectory`: make it the current folder.
void startSettings(const std::string& dataFolder, bool changeDirectory = false);

// The system start: false when the program is to end (banks table not
// openable, or another instance runs); true when the main window is up.
bool TELAO();

// The routines of the shell run by name (QVSAIR).
void registerShellRoutines();

// A number field found damaged while a table is read (read as 0) is told
// once per table and field for the rest of the run: a row in the event log
// and a box, both naming the table, the field, the record and the bytes.
void installDamagedNumberNotice();

// The whole start: settings, TELAO, event loop. Returns the exit code.
int MAIN(const std::string& dataFolder);

}  // namespace rv
