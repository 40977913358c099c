#pragma once
// The login: the dialog SENHA, the password check and change TESTA, the
// markers of the user on line and the move of the temporary folder.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dbf/field.h"
#include "shell/login_users.h"

class QWidget;

namespace rv::dbf {
class Table;
}

namespace rv {

// Opens SEGUSU for the login (alias USUARIO, order SEGUSU, work area 1),
// adding the fields CTR_USU and HSH when missing; null when it cannot be
// opened (the table layer has told the user).
std::unique_ptr<UserRecords> openLoginUsers();
// Adds to the users table at `path` the fields of `wanted` it lacks: a new
// file with every record copied (deleted ones too, so record numbers and the
// index stay right; `fillNew` writes the new fields of each copy) put in
// place of the old one by a rename. Only when no other workstation has the
// table open; false otherwise (the table stays as it is).
bool addUsersFields(const std::string& path, const dbf::FieldList& wanted,
                    const std::function<void(dbf::Table&)>& fillNew = {});
// The same view over SEGUSU already open in work area `area` (which it
// leaves open).
std::unique_ptr<UserRecords> userRecordsIn(int area);

// The login dialog. Returns the result of the last button (FLG): the user
// name, or "" when the dialog was ended without a login. When the login is
// ended ("&Fim", closing the dialog, no users table) the program ends: the
// routine "QVSAIR" runs when registered, else the application is told to quit.
std::string SENHA(const std::string& wallpaper = "*****", const std::string& loginRoutine = " ",
                  const std::string& afterLogin = " ", const std::string& startRoutine = " ");
// The same over a users table the caller opened (tests, and SENHA itself).
std::string SENHA_ON(UserRecords* users, const std::string& loginRoutine = " ",
                     const std::string& afterLogin = " ", const std::string& startRoutine = " ");

// One button of the login dialog: "O" check and log in, "S" check, offer a
// password change and log in, "F" end. Returns the user name when the action
// was carried out (and ends the dialog), "" when the check failed (the
// dialog stays; the focus goes to the field to mend).
std::string TESTA(const std::string& action, const std::string& user, QWidget* userField = nullptr,
                  QWidget* passwordField = nullptr);

// The private work tables of a user in the temporary folder (without
// extension): the user name; for n = 1..9 the name padded with the digit n
// to 7 characters followed by n; the name padded with "W" to 7 plus "W";
// "AA" + the name padded with "A" to 6. Empty for a blank user.
std::vector<std::string> userWorkTables(const std::string& user);

// Step 20 of the login: the temporary folder after the markers QVUSTEMP.QVI
// and QVTESTMP.QVI (unchanged without them). Kept private to this
// workstation's system user.
std::string loginTempFolder(const std::string& user);

// The program's sub-folder under DIR_TEMP (first three letters of the
// program's file name), created when missing with the base folder's QV*
// files copied in; the base folder when it cannot be made.
std::string programTempFolder(const std::string& base, const std::string& copyFrom);

}  // namespace rv
