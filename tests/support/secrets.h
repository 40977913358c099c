#pragma once
// Looking for a secret in a folder the way someone who can read it would:
// the secret as typed, in upper and lower case, in base64 and in hex.
#include <QByteArray>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/tempdir.h"

namespace rv::test {

// The forms a secret could be stored in.
inline std::vector<std::string> secretForms(const std::string& secret) {
    const QByteArray b = QByteArray::fromStdString(secret);
    std::vector<std::string> forms = {secret, b.toUpper().toStdString(), b.toLower().toStdString(),
                                      b.toBase64().toStdString(), b.toHex().toStdString(),
                                      b.toHex().toUpper().toStdString()};
    forms.push_back(b.toBase64(QByteArray::OmitTrailingEquals).toStdString());
    return forms;
}

// Every file under `folder` (recursively) holding `secret` in any of its
// forms, as "path: form".
inline std::vector<std::string> filesHoldingSecret(const std::filesystem::path& folder, const std::string& secret) {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        const std::string bytes = readFile(e.path());
        for (const std::string& f : secretForms(secret))
            if (!f.empty() && bytes.find(f) != std::string::npos) found.push_back(e.path().string() + ": " + f);
    }
    return found;
}

}  // namespace rv::test
