#pragma once
// Helpers shared by the files of the start-up upgrade (shell only).
#include <optional>
#include <string>

namespace rv::upgrade {

// Host folder (no trailing '/') of a program folder; blank: the data folder.
std::string hostFolder(const std::string& programFolder);
// folder + "/" + name
std::string in(const std::string& folder, const std::string& name);
// The table's .DBF in the host folder (any case); nullopt when missing.
std::optional<std::string> tableFile(const std::string& folder, const std::string& table);
// Empty marker files of a host folder (made atomically).
void makeMarker(const std::string& folder, const std::string& name);
bool hasMarker(const std::string& folder, const std::string& name);
void removeIfThere(const std::string& folder, const std::string& name);

// Extension of the marker that a table's index files are to be rebuilt.
inline constexpr const char* kReindexMarkerExt = ".IXP";

}  // namespace rv::upgrade
