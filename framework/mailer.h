#pragma once
// The e-mail request as every screen hands it to the mail sender
// (QVSENDMAIL, comms/sendmail.h). Screens of the subsystems before the
// communication services reach the sender through sendMail() below, which
// the sender installs at start-up, or by name through the routine registry
// ("QVSENDMAIL", the result in RET_VAL: 1 sent, 0 not) with the arguments
//   recipient, subject, text, attachments (paths joined by ";", "" none),
//   the attachments' names as the recipient sees them (joined by ";", ""
//   for their own names), transport ("1" SMTP, "2" and "3" the desktop
//   mail program), mode, and optionally keepWait, html (".T."), bodyFile,
//   doneMsg, delFiles (".T.") and from.
#include <functional>
#include <string>
#include <vector>

namespace rv {

struct MailRequest {
    std::string to;                  // one address, or several joined by "," or ";"
    std::string subject;
    std::string text;
    std::vector<std::string> files;  // attachments (program paths)
    std::vector<std::string> names;  // names shown for them ("" or missing: their own)
    std::string mode = " ";          // " " ask, "1" one silent message, "I" open,
                                     // "S" send on the open connection, "F" close, "*" direct
    std::string keepWait = " ";      // " " closes an open wait window first
    bool html = false;
    int via = 1;                     // 1 SMTP, 2 and 3 the desktop mail program
    std::string bodyFile = " ";      // with html: a page, a text or a picture
    std::string doneMsg;             // shown instead of the success message (longer than 1)
    bool delFiles = false;           // erase the attachments after a successful send
    std::string from;                // sender address overriding the account's
};

using MailSender = std::function<bool(const MailRequest&)>;
// Installs the sender (the communication services do it at start-up).
void setMailSender(MailSender sender);
// Sends through the installed sender; false when there is none.
bool sendMail(const MailRequest& request);

// The request from the registry's arguments (see above).
MailRequest mailRequestFromArgs(const std::vector<std::string>& args);

}  // namespace rv
