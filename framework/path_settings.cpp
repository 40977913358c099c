/*
 * Builds the file-name mapping from the settings and run-time folders, and installs it in one
 * assignment.
 */
#include "framework/path_settings.h"

#include "framework/runtime.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"

namespace rv {

// ---- paths -------------------------------------------------------------------

void applyPathSettings(Runtime& r) {
    PathMapping m;
    m.privateRoot = r.settings.get("drive.C");
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        // C has its own member, set above, even when its setting is empty.
        if (letter == 'C') continue;
        std::string folder = r.settings.get(std::string("drive.") + letter);
        if (!folder.empty()) m.drives[letter] = folder;
    }
    m.sharesRoot = r.settings.get("drive.UNC");
    m.rootedBase = cp1252ToUtf8(r.QVDRIVE);
    m.currentFolder = cp1252ToUtf8(r.DIRE_REDE);
    // Replaces the whole mapping, so a drive whose setting was emptied disappears.
    pathMapping() = m;
}

}  // namespace rv
