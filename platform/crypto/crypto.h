#pragma once
// Cryptographic primitives (OpenSSL underneath): random bytes, constant-time
// comparison, PBKDF2 and HMAC over SHA-256, Base64 and hex texts. Inputs and
// outputs are byte strings.
#include <cstddef>
#include <string>
#include <string_view>

namespace rv::crypto {

// `n` bytes from the system's cryptographic generator; throws
// std::runtime_error when it fails.
std::string randomBytes(std::size_t n);

// Equal contents, compared in a time that does not depend on where they
// differ (sizes are not secret).
bool constantTimeEquals(std::string_view a, std::string_view b);

// PBKDF2-HMAC-SHA256 of `password` with `salt`: `size` bytes.
std::string pbkdf2Sha256(std::string_view password, std::string_view salt, int iterations, std::size_t size = 32);

// SHA-256 of `bytes` (32 bytes).
std::string sha256(std::string_view bytes);

// HMAC-SHA256 of `message` under `key` (32 bytes).
std::string hmacSha256(std::string_view key, std::string_view message);

// Base64 (standard alphabet, with padding).
std::string toBase64(std::string_view bytes);
// False for a text that is not Base64 (empty, a length not a multiple of 4,
// a character outside the alphabet).
bool fromBase64(std::string_view text, std::string& bytes);

// Lower-case hex, two digits a byte.
std::string toHex(std::string_view bytes);

}  // namespace rv::crypto
