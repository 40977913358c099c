#pragma once
// Settings that must never lie in the shared data folder (passwords of the
// backup archive and of the transfer accounts): one file per user and data
// folder in the user's private folder (mode 0700), itself mode 0600, in the
// format of the installation's settings file. Values are never logged.
#include <string>

namespace rv {

// A short stable tag of the current data folder (or of `dataFolder`, as the
// start-up makes DIRE_REDE: absolute, with its trailing separator), so
// two installations used by one person keep their private files apart.
std::string dataFolderTag();
std::string dataFolderTag(const std::string& dataFolder);
// The user's private folder for this program's secrets (made when missing,
// mode 0700): <private root>/<sub>.
std::string privateSubfolder(const std::string& sub);

// The private settings file of the current data folder (or of `dataFolder`).
std::string privateSettingsPath();
std::string privateSettingsPath(const std::string& dataFolder);
// A private setting, or `def` when none is stored.
std::string privateSetting(const std::string& key, const std::string& def = {});
std::string privateSettingFor(const std::string& dataFolder, const std::string& key, const std::string& def = {});
// Stores (or, with an empty value, removes) a private setting. Throws
// FileError when the file cannot be written.
void setPrivateSetting(const std::string& key, const std::string& value);
void setPrivateSettingFor(const std::string& dataFolder, const std::string& key, const std::string& value);

}  // namespace rv
