/*
 * Reads and writes key=value settings files and decides which file may supply which key. Text is
 * UTF-8 with escapes on disk and Windows-1252 in memory; Settings::load and Settings::text convert
 * in opposite directions. Installation settings are layered by loading the data folder's file
 * first and the machine's file second, so later values replace earlier ones. User settings and
 * other private state share one read, change and rewrite routine, and secrets are noted with
 * noteSecret as they are loaded or stored.
 */
#include "framework/settings.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "framework/errorinfo.h"
#include "framework/runtime.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"

namespace rv {

namespace {

std::string escape(const std::string& s) {
    std::string r;
    for (char c : s) {
        // The backslash is doubled so that reading can tell it from an escape: C:\new is written
        // as C:\\new, and without the doubling its \n would come back as a line break.
        if (c == '\\') r += "\\\\";
        else if (c == '\n') r += "\\n";
        else if (c == '\r') r += "\\r";
        else r += c;
    }
    return r;
}

std::string unescape(const std::string& s) {
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char n = s[++i];
            // An unknown escape loses its backslash, so a handwritten \t gives the letter t; a
            // lone backslash at the end of the value is kept by the other branch.
            r += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else {
            r += s[i];
        }
    }
    return r;
}

// Whatever the user's scope holds but the user's choices is a secret: never
// in a report, a log row or an upload.
void noteSecrets(const Settings& s) {
    for (const auto& [k, v] : s.all())
        if (!isUserChoiceSetting(k)) noteSecret(v);
}

// The one write of a private settings file: `key` set to `value` (removed
// when empty), the other values kept, the file rewritten 0600.
void storeInPrivateFile(const std::string& path, const std::string& key, const std::string& value,
                        const char* what) {
    Settings s;
    // A failed read must stop here, because rewriting from an empty Settings would erase the other
    // values. A missing file loads as empty, so the first store creates it. Comments and lines
    // that load skips do not survive the rewrite.
    if (!s.load(path)) throw FileError(std::string("N\xe3o foi poss\xedvel ler ") + what + ".");
    Settings kept;
    // Settings has no way to remove a key, so the others are copied and this one is left out.
    for (const auto& [k, v] : s.all())
        if (k != key) kept.set(k, v);
    if (!value.empty()) kept.set(key, value);
    try {
        writePrivateFile(path, kept.text());
    } catch (const FileError&) {
        throw FileError(std::string("N\xe3o foi poss\xedvel gravar ") + what + ".");
    }
}

// The literal is split after \xf5 because the following e is a hexadecimal digit and would be read
// as part of the escape.
const char* const kPrivateSettings = "as configura\xe7\xf5" "es privadas";

std::string privateFileOf(const std::string& kind, const std::string& dataFolder) {
    return privateFolder(kind) + "/" + dataFolderTag(dataFolder) + ".QVI";
}

}  // namespace

std::string Settings::get(const std::string& key, const std::string& def) const {
    // The default stands in only for a missing key; a stored empty value is returned as empty.
    auto it = values_.find(key);
    return it == values_.end() ? def : it->second;
}

void Settings::set(const std::string& key, const std::string& value) { values_[key] = value; }

bool Settings::load(const std::string& path, bool shared, std::vector<std::string>* skipped) {
    if (!statFile(path).exists) return true;
    const std::optional<std::string> text = readHostFile(path);
    if (!text) return false;
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line)) {
        // Drops the carriage return left by files with CR LF line ends, which would otherwise
        // become part of the value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        // Only the first equals sign separates, so a=b=c gives key a and value b=c. Spaces around
        // it are not trimmed.
        const auto eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        if (shared && isMachineOnlySetting(line.substr(0, eq))) {
            if (skipped) skipped->push_back(line.substr(0, eq));
            continue;
        }
        std::string value;
        // A value 1252 cannot hold is skipped rather than stored mangled.
        if (!tryUtf8ToCp1252(unescape(line.substr(eq + 1)), value)) continue;
        // A key given again overwrites the earlier value, within one file as well as across
        // successive loads.
        values_[line.substr(0, eq)] = value;
    }
    return true;
}

std::string Settings::text() const {
    std::ostringstream text;
    text << "# Rovavozi Deviduzede: settings of this installation\n";
    for (const auto& [k, v] : values_) {
        // Such a key could not be read back: a=b would return as key a, and a line break would
        // split the entry in two. It is left out of the text.
        if (k.empty() || k.find('=') != std::string::npos || k.find('\n') != std::string::npos)
            continue;
        text << k << '=' << escape(cp1252ToUtf8(v)) << '\n';
    }
    return text.str();
}

bool isMachineOnlySetting(const std::string& key) {
    static const char* const prefixes[] = {"ftp.",  "update.",   "remote.", "program.", "mail.",
                                           "drive.", "textPrinter.", "maps."};
    for (const char* p : prefixes)
        if (key.rfind(p, 0) == 0) return true;
    return key == "login.resetSecret" || key == "net.caFile";
}

bool isUserChoiceSetting(const std::string& key) { return key.rfind("list.", 0) == 0; }

std::string machineConfigFolder() {
    // A variable that is set but empty counts as unset.
    if (const char* d = std::getenv("ROVAVOZI_CONFIG_DIR"); d && *d) return d;
    return "/etc/rovavozi";
}

std::string dataFolderTag() { return dataFolderTag(rt().DIRE_REDE); }

std::string dataFolderTag(const std::string& dataFolder) {
    const std::string folder = hostPath(dataFolder).string();
    std::uint64_t h = 1469598103934665603ull;
    // Each byte is mixed in by XOR and multiplication, wrapping at 64 bits. The result names the
    // private files, so changing either constant or the path's spelling would make existing files
    // unreachable.
    for (unsigned char c : folder) h = (h ^ c) * 1099511628211ull;
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    // Only the first 8 of the 16 hexadecimal digits are used, that is, the upper half of the hash.
    return std::string(buf, 8);
}

std::string settingsPath(SettingsScope scope, const std::string& dataFolder) {
    if (scope == SettingsScope::Installation)
        return dataFolder + (!dataFolder.empty() && dataFolder.back() == '/' ? "" : "/") + kSettingsFileName;
    return privateFileOf("SETTINGS", dataFolder);
}

std::string loadSettings(SettingsScope scope, const std::string& dataFolder, Settings& into) {
    std::string notes;
    const std::string file = settingsPath(scope, dataFolder);
    if (scope == SettingsScope::User) {
        // Loaded into a separate object so that only this file's values are noted as secrets, and
        // a failed read leaves the target untouched.
        Settings s;
        if (!s.load(file)) return "Configura\xe7\xf5" "es privadas n\xe3o lidas: " + file + "\r";
        noteSecrets(s);
        for (const auto& [k, v] : s.all()) into.set(k, v);
        return notes;
    }
    std::vector<std::string> skipped;
    // Passing true for shared filters out machine-only keys; the machine's file below is loaded
    // without that filter.
    if (!into.load(file, true, &skipped))
        notes += "Configura\xe7\xf5" "es da pasta de dados n\xe3o lidas: " + file + "\r";
    if (!skipped.empty()) {
        notes += "Ignorado em " + file + " (vale s\xf3 na configura\xe7\xe3o desta m\xe1quina):";
        for (const std::string& k : skipped) notes += " " + k;
        notes += "\r";
    }
    const std::string machine = machineConfigFolder() + "/" + kMachineSettingsFileName;
    if (const FileStat st = statFile(machine); st.exists) {
        // The octal mask tests the write bits of group and others: mode 0644 passes, while 0664
        // leaves 020 and the file is ignored.
        if ((st.mode & 022) != 0)
            notes += "Configura\xe7\xf5" "es desta m\xe1quina ignoradas (outros usu\xe1rios podem alter\xe1-las): " +
                     machine + "\r";
        else if (!into.load(machine))
            notes += "Configura\xe7\xf5" "es desta m\xe1quina n\xe3o lidas: " + machine + "\r";
    }
    return notes;
}

void storeSetting(SettingsScope scope, const std::string& dataFolder, const std::string& key,
                  const std::string& value) {
    if (scope == SettingsScope::Installation)
        throw FileError("As configura\xe7\xf5" "es da instala\xe7\xe3o s\xf3 s\xe3o alteradas pelo administrador.");
    // Noted before the write, so the value is already known as a secret if storing it fails and
    // the error is reported.
    if (!isUserChoiceSetting(key)) noteSecret(value);
    storeInPrivateFile(settingsPath(scope, dataFolder), key, value, kPrivateSettings);
}

std::string privateSetting(const std::string& key, const std::string& def) {
    return privateSettingFor(rt().DIRE_REDE, key, def);
}

std::string privateSettingFor(const std::string& dataFolder, const std::string& key, const std::string& def) {
    Settings s;
    // For the User scope any returned text means the file was not read, so a non-empty note
    // selects the default.
    if (!loadSettings(SettingsScope::User, dataFolder, s).empty()) return def;
    return s.get(key, def);
}

void setPrivateSetting(const std::string& key, const std::string& value) {
    setPrivateSettingFor(rt().DIRE_REDE, key, value);
}

void setPrivateSettingFor(const std::string& dataFolder, const std::string& key, const std::string& value) {
    storeSetting(SettingsScope::User, dataFolder, key, value);
}

std::string privateStateFile(const std::string& kind) { return privateFileOf(kind, rt().DIRE_REDE); }

void storePrivateState(const std::string& path, const std::string& key, const std::string& value) {
    // Unlike storeSetting, this does not pass the value to noteSecret. An empty value removes the
    // key.
    storeInPrivateFile(path, key, value, "o estado privado");
}

}  // namespace rv
