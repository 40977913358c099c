#pragma once
// The user's scope of the settings (the installation's scope is the
// Runtime's `settings`, read-only for the program): what must never lie in
// the shared data folder (passwords of the backup archive and of the
// transfer accounts, the reset secret) and the user's own choices (the
// widths of the lists' columns, keys "list."): one file per user and data
// folder in the user's private folder (mode 0700), itself mode 0600 from
// its first byte, in the format of the installation's settings file.
// Values other than the user's choices are secrets, never logged.
#include <string>

namespace rv {

class Settings;
// The text of a settings file holding `s` (what Settings::save writes).
std::string settingsText(const Settings& s);

// A short stable tag of the current data folder (or of `dataFolder`, as the
// start-up makes DIRE_REDE: absolute, with its trailing separator), so
// two installations used by one person keep their private files apart.
std::string dataFolderTag();
std::string dataFolderTag(const std::string& dataFolder);
// The private settings file of the current data folder (or of `dataFolder`).
std::string privateSettingsPath();
std::string privateSettingsPath(const std::string& dataFolder);
// Keys of the user's choices, not secrets: "list.<list>" (column widths).
bool isUserChoiceSetting(const std::string& key);
// A private setting, or `def` when none is stored.
std::string privateSetting(const std::string& key, const std::string& def = {});
std::string privateSettingFor(const std::string& dataFolder, const std::string& key, const std::string& def = {});
// Stores (or, with an empty value, removes) a private setting. Throws
// FileError when the file cannot be written.
void setPrivateSetting(const std::string& key, const std::string& value);
void setPrivateSettingFor(const std::string& dataFolder, const std::string& key, const std::string& value);

}  // namespace rv
