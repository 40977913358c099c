#pragma once
// The administration of users and their rights: SEG900, the window of the
// administrator MANAGER over SEGUSU (USUARIOS), SEGOPC (OPCOES) and SEGDES
// (DESCRI); SEG9001, one action of that window; SEG9003, the rights and the
// password of one user; SEG9004, the picture of the rights list; SEG9005,
// who holds an option.
//
// Passwords given by the administrator are temporary: typed twice, hidden,
// stored hashed as the login stores them and marked so the user chooses an
// own password at the next login. No built-in password is ever given.
//
// The rules below work on the three tables open in their work areas (by
// alias) and never ask anything; the screens ask and call them.
#include <string>
#include <utility>
#include <vector>

namespace rv {

// The store option: KVRPAR.DBF of the data folder has a field LOJA. The
// users then carry a store code LOJA ("001" for the users there before).
bool storeOption();
// The stores of KVRPAR (PARAM): code and "code - name".
std::vector<std::pair<std::string, std::string>> storeList();

// Opens SEGDES, SEGOPC and SEGUSU shared with their orders, and with the
// store option KVRPAR (after adding LOJA to SEGUSU when it lacks it); the
// table layer tells a failure. Every other open table is closed first.
bool openUserTables();

// The users the administration protects: MANAGER and DIRETOR (names that
// log on as the administrator).
bool isAdministrator(const std::string& usu);

// Why `typed` cannot become a new user code, or "" when it can. A user code
// is 1 to 8 letters A-Z and digits, never the name of one of the system's
// tables, and never begins with MANAGER or DIRETOR unless it is exactly that.
std::string newUserProblem(const std::string& typed);
bool userExists(const std::string& usu);

// Appends the user with a temporary password (the user changes it at the
// next login). False when the append or its lock failed.
bool addUser(const std::string& usu, const std::string& temporaryPassword, const std::string& store = {});
// The store of a user (store option); false when the lock was refused.
bool setUserStore(const std::string& usu, const std::string& store);
// Gives the user a new temporary password. False when the user is missing
// or the lock was refused.
bool setTemporaryPassword(const std::string& usu, const std::string& temporaryPassword);

// Every right of `from` granted to `to` as well (the ones `to` has stay).
// Returns how many were granted.
int copyRights(const std::string& from, const std::string& to);

// Rights of one user, one option at a time.
bool holdsRight(const std::string& usu, const std::string& cod);
bool grantRight(const std::string& usu, const std::string& cod);
bool withdrawRight(const std::string& usu, const std::string& cod);
// The option codes the user holds, in code order.
std::vector<std::string> rightsOf(const std::string& usu);

// Why the user cannot be deleted (the last administrator), or "".
std::string deleteRefusal(const std::string& usu);
// Deletes every right of the user, then the user. False when a lock was
// refused (what was deleted before stays deleted; the user stays while any
// of its rights does).
bool deleteUser(const std::string& usu);

// Users holding the option, sorted, at most `limit`.
std::vector<std::string> usersHolding(const std::string& cod, std::size_t limit = 40);

// --- screens ----------------------------------------------------------------

// The administration window (MANAGER only).
void SEG900();
// One action of the window on the current user: "I" new, "*" copy, "L"
// store, "S" password, "A" rights, "E" delete, "B" look, "D" close; `mode`
// " " from the window, "*" from the menu. Returns the action (ANDAR); "D"
// after "B" and "D".
std::string SEG9001(const std::string& action, const std::string& mode = " ");
// On the current option of DESCRI for `usu`: "*" new temporary password,
// "S" grant, "N" withdraw, "?" the action a toggle takes ("S" when the user
// lacks the option, else "N"). Returns the action done.
std::string SEG9003(const std::string& action, const std::string& usu);
// 1 when `usu` holds the current option of DESCRI, else 2.
int SEG9004(const std::string& usu);
// Who holds an option: the option chosen from a list, then its users.
void SEG9005();

// The temporary password dialog: typed twice, hidden; "" when the user gave
// up.
std::string temporaryPasswordDialog(const std::string& usu);

// Registers the routines above by name (SEG900, SEG9001, SEG9003, SEG9004,
// SEG9005) and those of the look and the user's settings.
void registerUserAdministration();

}  // namespace rv
