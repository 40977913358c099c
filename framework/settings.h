#pragma once
// The settings service: one file format, two scopes.
//
// A settings file holds one "key=value" line per setting, UTF-8, with "\\",
// "\n" and "\r" escaped; a line starting with '#' is a comment.
//
// - SettingsScope::Installation: what the program must not hard-wire, the
//   same on every workstation of a data folder: the folder's
//   kSettingsFileName without the machine-only keys, then the machine's own
//   file, whose values win. Read once at start into Runtime::settings (its
//   face: rt().settings.get(...)); the program never writes it, the
//   installation's administrator does.
// - SettingsScope::User: what must never lie in the shared data folder
//   (passwords of the backup archive and of the transfer accounts, the reset
//   secret, "mail.plainAuth.<host>") and the user's own choices (the widths
//   of the lists' columns, keys "list."): one file per user and data folder
//   in the user's private folder, 0600 from its first byte. Its face:
//   privateSetting / setPrivateSetting. Values other than the user's choices
//   are secrets, never logged.
#include <map>
#include <string>
#include <vector>

namespace rv {

// Settings in memory: the values of one or more settings files.
class Settings {
public:
    // The stored value, or `def` when none is stored.
    std::string get(const std::string& key, const std::string& def = {}) const;
    void set(const std::string& key, const std::string& value);
    bool has(const std::string& key) const { return values_.count(key) != 0; }
    const std::map<std::string, std::string>& all() const { return values_; }

    // Adds the values of a settings file and keeps the others; a missing
    // file is no error (true), one that cannot be read is (false). A file
    // of the shared data folder (`shared`) never gives a machine-only
    // setting: those lines are skipped (their keys added to *skipped when
    // given). A value Windows-1252 cannot hold is skipped.
    bool load(const std::string& path, bool shared = false, std::vector<std::string>* skipped = nullptr);
    // The text of a settings file holding these values.
    std::string text() const;

private:
    std::map<std::string, std::string> values_;
};

enum class SettingsScope { Installation, User };

// Name of the installation's settings file in the data folder.
inline constexpr const char* kSettingsFileName = "QVCONFIG.QVI";
// The machine's settings file in machineConfigFolder().
inline constexpr const char* kMachineSettingsFileName = "rovavozi.conf";

// Settings that decide what runs or where a secret goes (the maker's
// servers and accounts, plain-FTP switches, the installer and its digest,
// the programs the desktop tools start, mail servers and trust, the drive
// mapping, the administrator's reset secret): whoever can write the shared
// data folder must not choose them, so they come only from the machine's
// own configuration (or, where a caller says so, the user's scope).
bool isMachineOnlySetting(const std::string& key);
// Keys of the user's choices in the user's scope, not secrets: "list.<list>".
bool isUserChoiceSetting(const std::string& key);

// The folder of the machine's own configuration, written by its
// administrator: $ROVAVOZI_CONFIG_DIR when set (tests), else /etc/rovavozi.
std::string machineConfigFolder();

// A short stable tag of the current data folder (or of `dataFolder`, as the
// start-up makes DIRE_REDE: absolute, with its trailing separator), so two
// installations used by one person keep their private files apart.
std::string dataFolderTag();
std::string dataFolderTag(const std::string& dataFolder);

// The file of a scope for `dataFolder`: the folder's kSettingsFileName
// (Installation; the machine's file lies over it), or the user's private
// file <private root>/SETTINGS/<tag>.QVI (User).
std::string settingsPath(SettingsScope scope, const std::string& dataFolder);

// Reads the settings of a scope for `dataFolder` into `into` (values the
// files do not give are kept). Installation: the folder's file without its
// machine-only lines, then the machine's file, not read when others than
// its owner may change it. User: the private file, its secrets noted so
// that no report or log shows them. Returns a text for the terminal about
// what was not read, skipped or ignored ("" when nothing).
std::string loadSettings(SettingsScope scope, const std::string& dataFolder, Settings& into);

// Stores one setting of a scope for `dataFolder` (an empty value removes
// it): the User scope's file is rewritten at once, 0600 from its first
// byte. The Installation scope is never written by the program. Throws
// FileError with the reason.
void storeSetting(SettingsScope scope, const std::string& dataFolder, const std::string& key,
                  const std::string& value);

// The user's scope of the current data folder (or of `dataFolder`): a
// setting, or `def` when none is stored or the file cannot be read (a
// private folder that cannot be made throws FileError).
std::string privateSetting(const std::string& key, const std::string& def = {});
std::string privateSettingFor(const std::string& dataFolder, const std::string& key, const std::string& def = {});
// Stores (or, with an empty value, removes) a setting of the user's scope.
// Throws FileError when the file cannot be written.
void setPrivateSetting(const std::string& key, const std::string& value);
void setPrivateSettingFor(const std::string& dataFolder, const std::string& key, const std::string& value);

// Other private state of the user kept in the settings format (the login
// waits, kind "LOGIN"): <private root>/<kind>/<tag>.QVI of the current data
// folder, read with Settings::load, and one key of it set (or removed) with
// the user's scope's own write.
std::string privateStateFile(const std::string& kind);
void storePrivateState(const std::string& path, const std::string& key, const std::string& value);

}  // namespace rv
