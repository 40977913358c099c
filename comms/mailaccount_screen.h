#pragma once
// SEG900SM: the mail account settings of the logged-on user ("Acesso a
// Internet"), over the account file of comms/mailaccount.h. The password is
// typed hidden for every user and kept in the user's private folder.
#include <string>

namespace rv {

// Setting names of the defaults of a new account.
inline constexpr const char* kSettingMailSender = "mail.defaultSender";
inline constexpr const char* kSettingMailServer = "mail.defaultServer";

void SEG900SM();

// Registers SEG900SM by name.
void registerMailAccountScreen();

}  // namespace rv
