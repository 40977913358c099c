/*
 * Keeps a user's private key/value settings in one file per data folder, named by a hash of the
 * folder's path. The calls without a folder use DIRE_REDE. A read loads the whole file and passes
 * its secret values to noteSecret before answering; a write loads it, rebuilds it around the one
 * changed key and stores it through writePrivateFile. Nothing is cached between calls.
 */
#include "framework/private_settings.h"

#include <cstdint>
#include <cstdio>

#include "framework/errorinfo.h"
#include "framework/runtime.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"

namespace rv {

std::string dataFolderTag() { return dataFolderTag(rt().DIRE_REDE); }

std::string dataFolderTag(const std::string& dataFolder) {
    const std::string folder = hostPath(dataFolder).string();
    // Existing files are found only through this hash, so other constants or another spelling of
    // the folder would leave them behind. The product wraps modulo 2^64.
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : folder) h = (h ^ c) * 1099511628211ull;
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    // Keeps the first eight of sixteen hex digits, the upper half of the hash.
    return std::string(buf, 8);
}

bool isUserChoiceSetting(const std::string& key) { return key.rfind("list.", 0) == 0; }

std::string privateSettingsPath() { return privateSettingsPath(rt().DIRE_REDE); }

std::string privateSettingsPath(const std::string& dataFolder) {
    return privateFolder("SETTINGS") + "/" + dataFolderTag(dataFolder) + ".QVI";
}

std::string privateSetting(const std::string& key, const std::string& def) {
    return privateSettingFor(rt().DIRE_REDE, key, def);
}

std::string privateSettingFor(const std::string& dataFolder, const std::string& key, const std::string& def) {
    Settings s;
    if (!s.load(privateSettingsPath(dataFolder))) return def;
    // Whatever lies here but the user's choices is a secret: never in a
    // report, a log row or an upload.
    for (const auto& [k, v] : s.all())
        if (!isUserChoiceSetting(k)) noteSecret(v);
    return s.get(key, def);
}

void setPrivateSetting(const std::string& key, const std::string& value) {
    setPrivateSettingFor(rt().DIRE_REDE, key, value);
}

void setPrivateSettingFor(const std::string& dataFolder, const std::string& key, const std::string& value) {
    const std::string path = privateSettingsPath(dataFolder);
    Settings s;
    // Going on after a failed load would write a file holding this key alone and lose the others.
    if (!s.load(path)) throw FileError("N\xe3o foi poss\xedvel ler as configura\xe7\xf5" "es privadas.");
    Settings kept;
    for (const auto& [k, v] : s.all())
        if (k != key) kept.set(k, v);
    if (!value.empty()) kept.set(key, value);
    // Noted before the write, so the value counts as a secret even when writing throws.
    if (!isUserChoiceSetting(key)) noteSecret(value);
    try {
        writePrivateFile(path, settingsText(kept));
    } catch (const FileError&) {
        throw FileError("N\xe3o foi poss\xedvel gravar as configura\xe7\xf5" "es privadas.");
    }
}

}  // namespace rv
