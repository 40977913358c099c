#pragma once
// The login's work on the users table SEGUSU, through a narrow view of it:
// the start-up conversion of records stored under the older key, the
// rewriting of an old record in the current form after a good login, and the
// storing of a new password. The view over the real table lives with the
// login screen; tests use a view over records in memory.
#include <functional>
#include <string>

#include "shell/login_password.h"

namespace rv {

class UserRecords {
public:
    virtual ~UserRecords() = default;
    // Positions on the record of `usu` (8 characters, exact key); false when
    // there is none.
    virtual bool find(const std::string& usu) = 0;
    // The current record.
    virtual UserPassword read() = 0;
    // Writes the password fields of the current record under its lock and
    // releases it; false (nothing written) when the lock is refused or the
    // write fails. HSH (and the mark TROCA) are written only when the table
    // has the field.
    virtual bool write(const UserPassword& rec) = 0;
    // Visits every record from the top; `visit` works on the current one.
    virtual void forEach(const std::function<void()>& visit) = 0;
    // Whether the table has the field HSH (a table not yet upgraded keeps
    // the old form).
    virtual bool hasHashField() = 0;
};

// Step 10 of the login: records under an older scheme (CTR_USU below the
// current number) are re-scrambled with the current key and take the current
// number; a blank SEN stays blank (it is no scramble of anything). Records in
// the hashed form only take the number. Returns how many records could not
// be locked (they stay as they were and are tried again at the next login).
int convertOlderScheme(UserRecords& users, const PasswordScheme& scheme);

// After a good login on an old-form record: rewrites it in the current form
// with the password just typed. False when nothing was written (the table
// lacks HSH, or the lock was refused: the old form then stays valid).
bool upgradeStoredPassword(UserRecords& users, const UserPassword& rec, const std::string& typed,
                           const PasswordScheme& scheme);

// TESTA's check of a typed password against the record of `usu` (which the
// caller has found): the reset code of MANAGER when `confirmReset` agrees
// (else the ordinary check), the stored password otherwise; an old-form
// record that matched is rewritten in the current form at once. The reset
// code is never stored as a password.
LoginCheck checkAndUpgrade(UserRecords& users, const std::string& typed, const PasswordScheme& scheme,
                           const DateTime& now, const std::string& resetSecret,
                           const std::function<bool()>& confirmReset);

// Stores a new password for the current record in the current form; empty
// passwords are refused (false). Without the field HSH the old form is
// written, so the user can still log in. `temporary`: the administrator's
// temporary password, which the user must change at the next login (the
// user's own new password clears that mark).
bool storeNewPassword(UserRecords& users, const UserPassword& rec, const std::string& pwd,
                      const PasswordScheme& scheme, bool temporary = false);

}  // namespace rv
