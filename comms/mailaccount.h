#pragma once
// The user's mail account: the six-line file <user>.MAI in the data folder
// (sender, SMTP server, login, password, port, SSL flag; each line ended by
// CR LF), copied from the template QVSMAIL (of DIR_TEMP, else of the data
// folder) when missing.
//
// The password never stays in the shared folder: it lives in a file of the
// user's private folder (mode 0600). A password found on line 4 of the
// shared file (an older installation's, scrambled with the stored-values
// key, or as typed when its first four characters are blank) is moved there
// once and the shared line is left blank.
#include <optional>
#include <string>

namespace rv {

struct MailAccount {
    std::string sender;    // line 1
    std::string server;    // line 2
    std::string login;     // line 3
    std::string password;  // kept privately
    int port = 25;         // line 5 (0 reads as 25; up to 5 digits)
    std::string ssl = "T"; // line 6: "T", "F" or another first character
};

// DIRE_REDE + user + ".MAI", and the private file of the user's password
// (for this data folder).
std::string mailAccountPath(const std::string& user);
std::string mailPasswordPath(const std::string& user);

// The account of `user` (trimmed user code). nullopt when neither the file
// nor a template exists. Throws FileError for a user code that cannot name
// a file.
std::optional<MailAccount> readMailAccount(const std::string& user);
// Writes the account: the shared file with line 4 blank, the password in the
// private file (removed when blank). Throws FileError.
void writeMailAccount(const std::string& user, const MailAccount& account);

// The stored-values key of the older scrambled password line (a setting).
std::string mailScrambleKey();

}  // namespace rv
