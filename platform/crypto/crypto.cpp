/*
 * Wraps OpenSSL calls so that callers deal in std::string and std::string_view instead of raw
 * buffers and return codes. The functions share no state and can be called in any order. A failing
 * generator, digest or key derivation throws std::runtime_error, while fromBase64 reports bad
 * input by returning false. Results are raw bytes that may contain zeros, which toBase64 and toHex
 * turn into text.
 */
#include "platform/crypto/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace rv::crypto {

std::string randomBytes(std::size_t n) {
    std::string s(n, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(s.data()), int(n)) != 1)
        throw std::runtime_error("random generator failed");
    return s;
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // CRYPTO_memcmp goes through all bytes even after a difference, unlike memcmp, which may stop
    // at the first one.
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string pbkdf2Sha256(std::string_view password, std::string_view salt, int iterations, std::size_t size) {
    // The requested size sets the key length; OpenSSL fills the string in place.
    std::string key(size, '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), reinterpret_cast<const unsigned char*>(salt.data()),
                          int(salt.size()), iterations, EVP_sha256(), int(key.size()),
                          reinterpret_cast<unsigned char*>(key.data())) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return key;
}

std::string sha256(std::string_view bytes) {
    // Sized for OpenSSL's largest digest; len reports how many bytes were really written.
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return std::string(reinterpret_cast<const char*>(md), len);
}

std::string hmacSha256(std::string_view key, std::string_view message) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLen = 0;
    if (!HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
              message.size(), mac, &macLen))
        throw std::runtime_error("HMAC failed");
    return std::string(reinterpret_cast<const char*>(mac), macLen);
}

std::string toBase64(std::string_view in) {
    // Every started group of 3 bytes gives 4 characters, plus one for the zero byte
    // EVP_EncodeBlock appends. Four input bytes reserve 9, and the resize below keeps 8.
    std::string out(4 * ((in.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(in.data()), int(in.size()));
    out.resize(std::size_t(n));
    return out;
}

bool fromBase64(std::string_view in, std::string& out) {
    if (in.empty() || in.size() % 4 != 0) return false;
    // From here on the old contents of out are lost, even if decoding then fails; the length check
    // above leaves them untouched.
    out.assign(3 * in.size() / 4 + 1, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(in.data()), int(in.size()));
    if (n < 0) return false;
    // EVP_DecodeBlock counts padding as decoded zero bytes, so they are cut off: "QQ==" decodes to
    // 3 bytes, 2 of them padding, leaving "A".
    std::size_t pad = 0;
    if (in.back() == '=') ++pad;
    if (in.size() > 1 && in[in.size() - 2] == '=') ++pad;
    out.resize(std::size_t(n) - pad);
    return true;
}

std::string toHex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // unsigned char keeps bytes from 0x80 up positive, so both indexes stay within 0 to 15: 0xAF
    // gives "af".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}  // namespace rv::crypto
