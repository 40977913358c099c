#pragma once
// How user passwords are kept in SEGUSU and checked at login.
//
// Current form: the field HSH holds a salted PBKDF2 hash (framework/password.h)
// of the typed password (5 characters, upper case, trailing blanks dropped);
// SEN then holds a filler that no typed password can match, so a copy of the
// program that still reads SEN refuses the user instead of letting anyone in.
//
// Old form (HSH blank): SEN holds the 15-character plain text made from the
// user name and the password, scrambled with the keyed scrambler and the key
// of the record's scheme (CTR_USU below the current scheme number: the older
// two-letter key; otherwise the current three-letter key). Such a record is
// checked once with that rule and rewritten in the current form after a good
// login; the scrambler is kept only for that (and the start-up conversion of
// records made under the older key).
#include <string>
#include <string_view>

#include "framework/runtime.h"

namespace rv {

// Setting names and their defaults.
inline constexpr const char* kSettingSchemeKey = "login.schemeKey";        // "WYK"
inline constexpr const char* kSettingOlderKey = "login.olderSchemeKey";    // "VJ"
inline constexpr const char* kSettingDefaultPassword = "login.defaultPassword";  // "KRQZT"
inline constexpr const char* kSettingResetSecret = "login.resetSecret";    // made at set-up, kept privately

// The keyed scrambler of the old stored form. An empty key leaves the key
// step out. The output has the input's length.
std::string scrambleText(std::string_view text, std::string_view key = {});
std::string unscrambleText(std::string_view text, std::string_view key = {});

// The scheme in force: number and key from WCTR_USU ("01" + key), which the
// start-up builds from the settings; the older key from the settings.
struct PasswordScheme {
    int number = 1;
    std::string currentKey;
    std::string olderKey;
};
PasswordScheme passwordScheme();
// "01" followed by the current key setting (the start-up value of WCTR_USU).
std::string defaultWCTR_USU();
// The default password given to new users and on a reset (a setting).
std::string defaultPassword();

// User name blank-padded or cut to 8, password to 5.
std::string userField(std::string_view usu);
std::string passwordField(std::string_view pwd);

// The 15-character plain text of the old form: u1 u2 u3 p1 p2 u4..u8 p3 p4 p5 p2 u5.
std::string schemePlainText(std::string_view usu, std::string_view pwd);
// The old stored value: that plain text scrambled with `key`.
std::string schemeStoredValue(std::string_view usu, std::string_view pwd, std::string_view key);

// What SEN holds once the password lives in HSH.
std::string hashedSenFiller();

// The password fields of one SEGUSU record.
struct UserPassword {
    std::string USU;
    std::string SEN;
    int CTR_USU = 0;
    std::string HSH;
    // TROCA "S": a temporary password the administrator gave; the user
    // changes it at the next login before going on.
    bool mustChange = false;
};

enum class PasswordMatch {
    Refused,
    Matched,         // current form, or a blank old password typed blank
    MatchedOldForm,  // old form: rewrite it in the current form now
};

// Checks a typed password against a stored record. Comparisons are
// constant-time. An empty password is accepted only by a record whose old
// SEN is blank, and never for MANAGER (whose empty password is scrambled
// like any other).
PasswordMatch matchPassword(const UserPassword& rec, std::string_view typed, const PasswordScheme& scheme);

// The check TESTA makes before it acts: the administrator's reset code (which
// the caller confirms with the user; on "no" it falls back to
// matchPassword), else matchPassword.
enum class LoginCheck { Refused, Passed, PassedOldForm, ResetCode };
LoginCheck checkLogin(const UserPassword& rec, std::string_view typed, const PasswordScheme& scheme,
                      const DateTime& now, std::string_view resetSecret);

// Fields to store for a new password (current form). Empty is refused
// (std::invalid_argument): an empty password could never be typed back.
struct StoredPassword {
    std::string SEN;
    std::string HSH;
    int CTR_USU = 1;
};
StoredPassword storedPasswordFields(std::string_view pwd, const PasswordScheme& scheme);

// The administrator's reset code for a moment: 5 upper-case letters and
// digits derived with HMAC-SHA256 from the date and hour under the
// installation secret. Empty when no secret is set (no reset possible).
std::string resetCode(const DateTime& now, std::string_view secret);
// The secret behind the reset code: the machine's own setting, else this
// user's private setting for the data folder (the administrator who made
// the folder has it); "" when neither holds one, and then no reset code is
// taken. Never the shared folder's settings file, which every workstation
// user can read.
std::string resetSecret();
// True when `typed` is the reset code of the current hour.
bool isResetCode(std::string_view typed, const DateTime& now, std::string_view secret);
// A fresh installation secret (printable), for the set-up to store.
std::string newResetSecret();

// The administrator: exactly "MANAGER" (blank-padded), nothing longer.
bool isManager(std::string_view usu);
// The name a matched user logs on as: names beginning "DIRETOR" become
// "MANAGER "; others are padded to 8.
std::string loginUserName(std::string_view usu);
// A user code fit for file names: [A-Z0-9]{1,8} after trimming.
bool isSafeUserCode(std::string_view usu);

}  // namespace rv
