/*
 * Builds and checks the password fields of a user record. New passwords are stored as a hash; for
 * a record without one, the old stored text is rebuilt from user name and typed password and
 * compared. checkLogin tries the reset code first and then matchPassword, and both only report
 * what they found: rewriting an old record is left to the caller. Names and passwords pass through
 * userField and passwordField first, which gives them the fixed widths the position-based code
 * relies on.
 */
#include "shell/login_password.h"

#include <cstdio>
#include <stdexcept>

#include "framework/password.h"
#include "framework/settings.h"
#include "framework/runtime.h"
#include "platform/files/paths.h"
#include "platform/crypto/crypto.h"
#include "platform/text/xbase.h"

namespace rv {
namespace {

// The cast drops the bits shifted beyond the byte: 0x81 turned by 1 gives 0x103, kept as 0x03.
unsigned char rotl(unsigned char x, int n) {
    n &= 7;
    return n == 0 ? x : static_cast<unsigned char>((x << n) | (x >> (8 - n)));
}

unsigned char rotr(unsigned char x, int n) {
    n &= 7;
    return n == 0 ? x : static_cast<unsigned char>((x >> n) | (x << (8 - n)));
}


std::string fit(std::string_view s, std::size_t n) {
    std::string r(s.substr(0, n));
    r.resize(n, ' ');
    return r;
}

// Letters and digits that cannot be mistaken for one another when read out.
constexpr char kCodeAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

}  // namespace

// Each byte is XORed with the text length modulo 256, rotated left by its position modulo 8, then
// XORed with the next key byte, the key repeating. With an empty key "AB" gives 0x43 and 0x80:
// 0x42 ^ 2 is 0x40, rotated by 1. Old records depend on this exact order.
std::string scrambleText(std::string_view text, std::string_view key) {
    std::string out(text.size(), '\0');
    const unsigned char len = static_cast<unsigned char>(text.size() % 256);
    std::size_t j = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(text[i]) ^ len;
        x = rotl(x, int(i % 8));
        if (!key.empty()) {
            x ^= static_cast<unsigned char>(key[j]);
            j = (j + 1) % key.size();
        }
        out[i] = static_cast<char>(x);
    }
    return out;
}

// Undoes the steps of scrambleText in reverse order; the length is unchanged, so the same length
// byte applies. 0x80 at position 1 rotates back to 0x40, and XOR 2 gives 0x42, "B".
std::string unscrambleText(std::string_view text, std::string_view key) {
    std::string out(text.size(), '\0');
    const unsigned char len = static_cast<unsigned char>(text.size() % 256);
    std::size_t j = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(text[i]);
        if (!key.empty()) {
            x ^= static_cast<unsigned char>(key[j]);
            j = (j + 1) % key.size();
        }
        x = rotr(x, int(i % 8)) ^ len;
        out[i] = static_cast<char>(x);
    }
    return out;
}

// The key is fitted to three characters, so the result has the five that passwordScheme cuts up.
std::string defaultWCTR_USU() { return "01" + fit(rt().settings.get(kSettingSchemeKey, "WYK"), 3); }

PasswordScheme passwordScheme() {
    // A shorter value is replaced as a whole, which keeps the cuts below in range. "01WYK" gives
    // number 1 and key "WYK".
    std::string w = rt().WCTR_USU.size() >= 5 ? rt().WCTR_USU : defaultWCTR_USU();
    PasswordScheme s;
    s.number = 0;
    for (char c : w.substr(0, 2)) {
        if (c >= '0' && c <= '9') s.number = s.number * 10 + (c - '0');
    }
    s.currentKey = w.substr(2, 3);
    s.olderKey = rt().settings.get(kSettingOlderKey, "VJ");
    return s;
}

std::string defaultPassword() { return rt().settings.get(kSettingDefaultPassword, "KRQZT"); }

std::string userField(std::string_view usu) { return fit(usu, 8); }
std::string passwordField(std::string_view pwd) { return fit(pwd, 5); }

// User "CARLOS" with password "AB123" gives "CARABLOS  123BO": the last two characters repeat the
// second of the password and the fifth of the name.
std::string schemePlainText(std::string_view usu, std::string_view pwd) {
    const std::string u = userField(usu), p = passwordField(pwd);
    std::string t;
    t += u.substr(0, 3);
    t += p.substr(0, 2);
    t += u.substr(3, 5);
    t += p.substr(2, 3);
    t += p[1];
    t += u[4];
    return t;
}

std::string schemeStoredValue(std::string_view usu, std::string_view pwd, std::string_view key) {
    return scrambleText(schemePlainText(usu, pwd), key);
}

std::string hashedSenFiller() { return std::string(15, '*'); }

PasswordMatch matchPassword(const UserPassword& rec, std::string_view typed, const PasswordScheme& scheme) {
    const std::string pwd = passwordField(typed);
    const bool blankTyped = isBlank(pwd);
    const bool manager = isManager(rec.USU);

    // A filled HSH decides alone; SEN and CTR_USU are then not looked at.
    if (!isBlank(rec.HSH)) {
        if (blankTyped && !manager) return PasswordMatch::Refused;
        // The trailing blanks must go, because storedPasswordFields hashes the password without
        // them.
        return verifyPassword(rtrim(pwd), rec.HSH) ? PasswordMatch::Matched : PasswordMatch::Refused;
    }

    const std::string& key = rec.CTR_USU < scheme.number ? scheme.olderKey : scheme.currentKey;
    const std::string expected =
        blankTyped && !manager ? std::string(15, ' ') : schemeStoredValue(rec.USU, pwd, key);
    std::string sen = rec.SEN;
    // A shorter SEN is padded so that both sides of the comparison have 15 characters.
    if (sen.size() < 15) sen.resize(15, ' ');
    const bool same = crypto::constantTimeEquals(std::string_view(sen).substr(0, 15), expected);
    // Anything but blanks after the 15th character also refuses the record.
    if (!same || !isBlank(std::string_view(sen).substr(15))) return PasswordMatch::Refused;
    // A blank SEN is not reported as the old form, since the caller would then have to store an
    // empty password, which storedPasswordFields rejects.
    return isBlank(sen) ? PasswordMatch::Matched : PasswordMatch::MatchedOldForm;
}

LoginCheck checkLogin(const UserPassword& rec, std::string_view typed, const PasswordScheme& scheme,
                      const DateTime& now, std::string_view resetSecret) {
    // Only MANAGER can use a reset code, and with an empty secret isResetCode is false, so the
    // normal check follows.
    if (isManager(rec.USU) && isResetCode(typed, now, resetSecret)) return LoginCheck::ResetCode;
    switch (matchPassword(rec, typed, scheme)) {
    case PasswordMatch::Matched: return LoginCheck::Passed;
    case PasswordMatch::MatchedOldForm: return LoginCheck::PassedOldForm;
    case PasswordMatch::Refused: break;
    }
    return LoginCheck::Refused;
}

StoredPassword storedPasswordFields(std::string_view pwd, const PasswordScheme& scheme) {
    const std::string p = rtrim(passwordField(pwd));
    if (p.empty()) throw std::invalid_argument("empty password");
    StoredPassword s;
    s.SEN = hashedSenFiller();
    s.HSH = hashPassword(p);
    s.CTR_USU = scheme.number;
    return s;
}

std::string resetCode(const DateTime& now, std::string_view secret) {
    if (secret.empty()) return {};
    char msg[64];
    // The hour is the finest part: at 14:59 on 5 March 2024 the text is "MANAGER|20240305|14", and
    // one minute later the code is a different one.
    std::snprintf(msg, sizeof msg, "MANAGER|%04d%02d%02d|%02d", now.date.year, now.date.month, now.date.day,
                  now.hour);
    const std::string mac = crypto::hmacSha256(secret, msg);
    std::string code;
    // The alphabet has 32 characters, so the low five bits of a byte pick one evenly: 0x45 & 31 is
    // 5, the letter "F".
    for (int i = 0; i < 5; ++i) code += kCodeAlphabet[static_cast<unsigned char>(mac[std::size_t(i)]) & 31];
    return code;
}

std::string resetSecret() {
    const std::string machine = rt().settings.get(kSettingResetSecret);
    if (!machine.empty()) return machine;
    try {
        return privateSetting(kSettingResetSecret);
    } catch (const FileError&) {
        // An unreadable private setting counts as no secret, which switches the reset code off
        // instead of stopping the login.
        return {};
    }
}

bool isResetCode(std::string_view typed, const DateTime& now, std::string_view secret) {
    const std::string code = resetCode(now, secret);
    if (code.empty()) return false;
    return crypto::constantTimeEquals(passwordField(typed), code);
}

std::string newResetSecret() {
    // 32 random bytes become 64 hexadecimal digits.
    return crypto::toHex(crypto::randomBytes(32));
}

bool isManager(std::string_view usu) { return rtrim(usu) == "MANAGER"; }

std::string loginUserName(std::string_view usu) {
    // Only the first seven characters count, so "DIRETOR2" also logs on as "MANAGER ".
    if (usu.substr(0, 7) == "DIRETOR") return "MANAGER ";
    return userField(usu);
}

// loginTempFolder puts the code into folder names, so separators, dots, lower-case letters and
// inner blanks are refused.
bool isSafeUserCode(std::string_view usu) {
    const std::string t = alltrim(usu);
    if (t.empty() || t.size() > 8) return false;
    if (rtrim(usu) != t) return false;  // no leading blanks
    for (char c : t) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

}  // namespace rv
