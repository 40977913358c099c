#pragma once
// Memory-variable files (.MEM): the saved public variables of the xBase
// family, as existing data folders hold them.
//
// Each variable is a 32-byte header followed by its value: the name (up to
// 10 characters, NUL-terminated, NUL-padded, 11 bytes), the type with its
// high bit set (C3h character, CEh numeric, CCh logical, C4h date), four
// reserved bytes, the length (byte 16, with byte 17 as the high byte for
// character values; for numbers the display width and byte 17 the decimals)
// and 14 reserved bytes. Values: a character value is its bytes and a NUL
// (the length counts the NUL); a number or a date is an 8-byte IEEE double
// (little-endian; a date as its Julian day number); a logical is one byte.
// The file ends with 1Ah.
#include <optional>
#include <string>
#include <vector>

namespace rv::dbf {

struct MemVar {
    std::string name;    // upper case, at most 10 characters
    char type = 'N';     // 'C', 'N', 'L' or 'D'
    std::string text;    // 'C': the value (Windows-1252 bytes)
    double number = 0;   // 'N': the value; 'D': the Julian day (0: blank date)
    bool logical = false;
    int width = 10, decimals = 0;  // 'N': the display width and decimals
};

// The variables of a memory file; nullopt when the file is missing or is
// not a memory file.
std::optional<std::vector<MemVar>> readMemFile(const std::string& hostPath);
// Writes the variables as a memory file (replaced atomically); raises
// FileError when it cannot be written.
void writeMemFile(const std::string& hostPath, const std::vector<MemVar>& vars);
// The bytes of a memory file (what writeMemFile writes).
std::string memFileBytes(const std::vector<MemVar>& vars);
// The variable of that name (case-insensitive), nullptr when absent.
const MemVar* findMemVar(const std::vector<MemVar>& vars, const std::string& name);

}  // namespace rv::dbf
