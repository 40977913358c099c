/*
 * Reads, converts and stores password records through UserRecords, without knowing what table lies
 * behind it. SEN, HSH and CTR_USU change together, because the number in CTR_USU tells later code
 * how to read the other two. The functions that store a password find the user again and read a
 * fresh copy just before writing, so the other fields of that copy are the current ones.
 */
#include "shell/login_users.h"
#include "platform/text/xbase.h"

namespace rv {
namespace {


// Cuts or pads to exactly 15 characters: "ABC" gets 12 blanks, and an empty text becomes 15
// blanks.
std::string senPart(const std::string& sen) {
    std::string s = sen.substr(0, 15);
    s.resize(15, ' ');
    return s;
}

}  // namespace

int convertOlderScheme(UserRecords& users, const PasswordScheme& scheme) {
    int refused = 0;
    users.forEach([&] {
        UserPassword rec = users.read();
        // Lets the conversion run again at no cost: records already converted are skipped, and a
        // second pass would otherwise scramble them wrongly.
        if (rec.CTR_USU >= scheme.number) return;
        if (isBlank(rec.HSH) && !isBlank(rec.SEN)) {
            rec.SEN = scrambleText(unscrambleText(senPart(rec.SEN), scheme.olderKey), scheme.currentKey);
        }
        rec.CTR_USU = scheme.number;
        if (!users.write(rec)) ++refused;
    });
    return refused;
}

bool upgradeStoredPassword(UserRecords& users, const UserPassword& rec, const std::string& typed,
                           const PasswordScheme& scheme) {
    if (!users.hasHashField() || isBlank(passwordField(typed))) return false;
    if (!users.find(userField(rec.USU))) return false;
    UserPassword now = users.read();
    // Someone else changed it meanwhile: leave theirs.
    if (now.SEN != rec.SEN || now.HSH != rec.HSH) return false;
    StoredPassword f = storedPasswordFields(typed, scheme);
    now.SEN = f.SEN;
    now.HSH = f.HSH;
    now.CTR_USU = f.CTR_USU;
    return users.write(now);
}

LoginCheck checkAndUpgrade(UserRecords& users, const std::string& typed, const PasswordScheme& scheme,
                           const DateTime& now, const std::string& resetSecret,
                           const std::function<bool()>& confirmReset) {
    const UserPassword rec = users.read();
    LoginCheck c = checkLogin(rec, typed, scheme, now, resetSecret);
    if (c == LoginCheck::ResetCode) {
        if (confirmReset && confirmReset()) return c;
        c = checkLogin(rec, typed, scheme, now, {});  // without the code
    }
    // The result is ignored on purpose: the password was right, so the login stands even if the
    // rewrite was refused.
    if (c == LoginCheck::PassedOldForm) upgradeStoredPassword(users, rec, typed, scheme);
    return c;
}

// Unlike upgradeStoredPassword, it does not compare the record with `rec`: the new password
// replaces whatever is stored now.
bool storeNewPassword(UserRecords& users, const UserPassword& rec, const std::string& pwd,
                      const PasswordScheme& scheme, bool temporary) {
    if (isBlank(passwordField(pwd))) return false;
    if (!users.find(userField(rec.USU))) return false;
    UserPassword now = users.read();
    if (users.hasHashField()) {
        StoredPassword f = storedPasswordFields(pwd, scheme);
        now.SEN = f.SEN;
        now.HSH = f.HSH;
        now.CTR_USU = f.CTR_USU;
    } else {
        now.SEN = schemeStoredValue(now.USU, pwd, scheme.currentKey);
        // Must go with currentKey above; under a lower number convertOlderScheme would unscramble
        // this SEN with the older key.
        now.CTR_USU = scheme.number;
    }
    now.mustChange = temporary;
    return users.write(now);
}

}  // namespace rv
