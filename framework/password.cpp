/*
 * Makes and checks the stored text of a password. The salt and iteration count travel inside that
 * text, so a check repeats the derivation with the stored values, and changing the default count
 * leaves existing texts valid.
 */
#include "framework/password.h"

#include <string>

#include "platform/crypto/crypto.h"

namespace rv {
namespace {

const std::string kPrefix = "$pbkdf2-sha256$";

}  // namespace

std::string hashPassword(std::string_view password, int iterations) {
    // A new salt on each call gives the same password a different text every time; two stored
    // texts can't be compared to match passwords.
    std::string salt = crypto::randomBytes(16);
    return kPrefix + std::to_string(iterations) + "$" + crypto::toBase64(salt) + "$" + crypto::toBase64(crypto::pbkdf2Sha256(password, salt, iterations));
}

bool isPasswordHash(std::string_view stored) {
    return stored.substr(0, kPrefix.size()) == kPrefix;
}

bool verifyPassword(std::string_view password, std::string_view stored) {
    // Fields come blank-padded.
    while (!stored.empty() && stored.back() == ' ') stored.remove_suffix(1);
    if (!isPasswordHash(stored)) return false;
    std::string_view rest = stored.substr(kPrefix.size());
    auto d1 = rest.find('$');
    if (d1 == std::string_view::npos) return false;
    auto d2 = rest.find('$', d1 + 1);
    if (d2 == std::string_view::npos) return false;
    int iterations = 0;
    for (char c : rest.substr(0, d1)) {
        // The bound is tested before multiplying, so the count can't exceed 100000009 and fits a
        // 32-bit int.
        if (c < '0' || c > '9' || iterations > 10000000) return false;
        iterations = iterations * 10 + (c - '0');
    }
    // An empty count field also ends up here, as 0.
    if (iterations < 1) return false;
    std::string salt, hash;
    if (!crypto::fromBase64(rest.substr(d1 + 1, d2 - d1 - 1), salt) || !crypto::fromBase64(rest.substr(d2 + 1), hash))
        return false;
    return crypto::constantTimeEquals(crypto::pbkdf2Sha256(password, salt, iterations), hash);
}

}  // namespace rv
