#pragma once
// Stored passwords: salted PBKDF2-HMAC-SHA256, kept as one text
// "$pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>" (at most 100
// characters) in the users table's field HSH.
#include <string>
#include <string_view>

namespace rv {

inline constexpr int kPasswordIterations = 120000;
inline constexpr const char* kPasswordField = "HSH";
inline constexpr int kPasswordFieldWidth = 100;

// Hash of a password given as Windows-1252 text (compared as typed: the caller
// decides on trimming and case).
std::string hashPassword(std::string_view password, int iterations = kPasswordIterations);
// Constant-time check against a stored text; false for a malformed one.
bool verifyPassword(std::string_view password, std::string_view stored);
// True when `stored` is a text made by hashPassword.
bool isPasswordHash(std::string_view stored);

}  // namespace rv
