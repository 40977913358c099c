#pragma once
// The operating system's error numbers in the words the user reads
// (Portuguese, Windows-1252), never the system's English text.
#include <string>

namespace rv {

std::string systemErrorText(int err);

}  // namespace rv
