#pragma once
// The user's own running programs, by name.
#include <string>

namespace rv {

// Whether a program of that name ("QVENVIA.EXE", "qvenvia") runs under this
// user. Processes of other users are neither seen nor touched.
bool PROGR_ATIVO(const std::string& program);
// Ends this user's processes of that name, unless the marker QVKILL.QVI is in
// the current (data) folder. This process itself is never ended.
void KILLPROCESS(const std::string& program);

}  // namespace rv
