#pragma once
// The file-name mapping set from the run-time state.

namespace rv {

struct Runtime;

// Points the file-name mapping (platform/files/paths.h) at the run-time
// state: relative names under DIRE_REDE, rooted "\..." names under QVDRIVE,
// drive letters from the settings "drive.A" .. "drive.Z" (C: from "drive.C",
// else the user's private folder), "\\server\share" under "drive.UNC".
// Run at start once the folders are known, and after they change.
void applyPathSettings(Runtime& r);

}  // namespace rv
