/*
 * Passes fetches on to a replaceable function and compares bytes with a SHA-256 digest. The two
 * are separate: fetchFromMaker does not check any digest.
 */
#include "framework/maker_files.h"

#include "platform/crypto/crypto.h"
#include "platform/text/xbase.h"

namespace rv {

namespace {

MakerFetch& installed() {
    static MakerFetch f;
    return f;
}

}  // namespace

void setMakerFetch(MakerFetch fetch) { installed() = std::move(fetch); }

bool fetchFromMaker(const std::string& folder, const std::string& name, const std::string& local) {
    return installed() && installed()(folder, name, local);
}

bool digestMatches(const std::string& bytes, const std::string& hexDigest) {
    std::string want;
    // Only A to F are changed, to lower case; other characters stay for the check below to reject.
    for (char c : alltrim(hexDigest)) want += char(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    if (want.size() != 64 || want.find_first_not_of("0123456789abcdef") != std::string::npos) return false;
    return crypto::constantTimeEquals(crypto::toHex(crypto::sha256(bytes)), want);
}

}  // namespace rv
