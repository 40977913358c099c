// The settings files of an installation: what the program must not hard-wire.
// The shared one beside the tables gives every workstation of the data folder
// the same keys and texts; the machine's own file (under the system
// configuration folder) gives what decides what runs or where a secret goes.
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "framework/private_settings.h"
#include "framework/runtime.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"

namespace rv {

namespace {

std::string escape(const std::string& s) {
    std::string r;
    for (char c : s) {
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
            r += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else {
            r += s[i];
        }
    }
    return r;
}

}  // namespace

bool isMachineOnlySetting(const std::string& key) {
    static const char* const prefixes[] = {"ftp.",  "update.",   "remote.", "program.", "mail.",
                                           "drive.", "textPrinter.", "maps."};
    for (const char* p : prefixes)
        if (key.rfind(p, 0) == 0) return true;
    return key == "login.resetSecret" || key == "net.caFile";
}

std::string machineConfigFolder() {
    if (const char* d = std::getenv("ROVAVOZI_CONFIG_DIR"); d && *d) return d;
    return "/etc/rovavozi";
}

std::string loadInstallationSettings(Settings& settings, const std::string& dataFolder) {
    std::string notes;
    const std::string shared = dataFolder + "/" + kSettingsFileName;
    std::vector<std::string> skipped;
    if (!settings.load(shared, true, &skipped))
        notes += "Configura\xe7\xf5" "es da pasta de dados n\xe3o lidas: " + shared + "\r";
    if (!skipped.empty()) {
        notes += "Ignorado em " + shared + " (vale s\xf3 na configura\xe7\xe3o desta m\xe1quina):";
        for (const std::string& k : skipped) notes += " " + k;
        notes += "\r";
    }
    const std::string machine = machineConfigFolder() + "/" + kMachineSettingsFileName;
    if (const FileStat st = statFile(machine); st.exists) {
        if ((st.mode & 022) != 0)
            notes += "Configura\xe7\xf5" "es desta m\xe1quina ignoradas (outros usu\xe1rios podem alter\xe1-las): " +
                     machine + "\r";
        else if (!settings.load(machine))
            notes += "Configura\xe7\xf5" "es desta m\xe1quina n\xe3o lidas: " + machine + "\r";
    }
    return notes;
}

bool Settings::load(const std::string& path, bool shared, std::vector<std::string>* skipped) {
    if (!statFile(path).exists) return true;
    const std::optional<std::string> text = readHostFile(path);
    if (!text) return false;
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        if (shared && isMachineOnlySetting(line.substr(0, eq))) {
            if (skipped) skipped->push_back(line.substr(0, eq));
            continue;
        }
        std::string value;
        // A value 1252 cannot hold is skipped rather than stored mangled.
        if (!tryUtf8ToCp1252(unescape(line.substr(eq + 1)), value)) continue;
        values_[line.substr(0, eq)] = value;
    }
    return true;
}

std::string settingsText(const Settings& s) {
    std::ostringstream text;
    text << "# Rovavozi Deviduzede: settings of this installation\n";
    for (const auto& [k, v] : s.all()) {
        if (k.empty() || k.find('=') != std::string::npos || k.find('\n') != std::string::npos)
            continue;
        text << k << '=' << escape(cp1252ToUtf8(v)) << '\n';
    }
    return text.str();
}

bool Settings::save(const std::string& path) const {
    try {
        replaceHostFile(path, settingsText(*this));
    } catch (const FileError&) {
        return false;
    }
    return true;
}

}  // namespace rv
