#pragma once
// The mail sender: QVSENDMAIL and the routines around it.
//
// QVSENDMAIL reads the logged-on user's account (comms/mailaccount.h), may
// show the compose dialog "Enviar EMail", and hands the message to a channel
// chosen by marker files in the data folder and the request's route:
//   - the kept SMTP connection (modes " ", "1", "I"/"S"/"F"), with AUTH LOGIN
//     and then AUTH CRAM-MD5;
//   - QVMAISMT.QVI: SMTP without login;
//   - mode "*" (every other mode becomes it when one of the markers below
//     exists): SSL\STUNNEL.EXE -> EMAILSSL (TLS through the SMTP client, no
//     tunnel program); QVMAIESP.NEW -> POP3 login, then SMTP; QVMAIADO.QVI ->
//     SMTP with an HTML body; otherwise SMTP with an HTML body and the picture
//     KEVBD.JPG / KEVBA.JPG inline;
//   - via 2 or 3: the desktop mail program (xdg-email, run without a shell).
// Every channel is the one SMTP client of platform/net: a password goes
// only over TLS (a login with the SSL flag off asks for STARTTLS, and
// nothing is sent when the server does not offer it) unless the user's
// private settings hold mail.plainAuth.<host> = "S"; the server's
// certificate is verified, addresses and subject are checked before
// connecting, attachments are read from where they are (never copied into
// the data folder) and erased (delFiles) only after a successful send.
//
// Nothing is sent while no user is logged on.
#include <string>
#include <vector>

#include "framework/mailer.h"

class QWidget;

namespace rv {

class RoutineRegistry;
class TextBox;
class TVGet;

bool QVSENDMAIL(const MailRequest& request);

// One message over SMTP with TLS when `ssl` (the old tunnel channel): the
// sender is also the login name. Boxes for every failure.
bool EMAILSSL(const std::string& to, const std::string& from, const std::string& password,
              const std::string& server, int port, const std::string& subject = "Sem Assunto",
              const std::string& text = "", const std::string& attachList = "", bool ssl = false);

// Box "SEE Error <code>", the client's reason, and `text`. Returns true.
bool SHOWERROR(int code, const std::string& text, const std::string& reason = "");

// Empty hook.
void SENDMAIL();

// The recipient picker: a menu of the address sources of QVSEND.DBF (when it
// has two rows or more), then the list of the chosen source; the picked
// address goes into PA_MA and the field OPA_MA (when given) is refreshed.
void PARAEMAIL(std::string& PA_MA, TVGet* OPA_MA = nullptr);

// The "&Anexar" action of the open compose dialog: a file picker; the chosen
// path goes into the first empty attachment field, else the fourth.
void QVSEND1();
// Where a chosen path goes among the attachment fields: the index of the
// first blank one, else the last.
std::size_t attachmentSlot(const std::vector<std::string>& fields);

// The compose dialog "Enviar EMail". True after "&Ok" with a recipient; the
// fields are left in the arguments (attachments: the non-blank fields).
bool composeMail(const std::string& from, std::string& to, std::string& subject, std::string& text,
                 std::vector<std::string>& files);

// The text field of the compose dialogs (`name`): black on pastel blue,
// the cursor at the start, from row `row` to row `bottom` at column `col`,
// `width` units wide.
TextBox* mailTextEdit(QWidget* owner, const char* name, const std::string& text, double row, double col,
                      double bottom, double width);
// What was typed in it, lines ended by CR LF; false (the user told, unless
// `quiet`) when it holds characters the system does not accept.
bool typedMailText(const TextBox& edit, std::string& text, bool quiet = false);
// The text shown again (after the caller changed it).
void showMailText(TextBox& edit, const std::string& text);

// A file picker run through the Ui port ("" when nothing was chosen).
std::string pickFile(const std::string& title, const std::string& folder, const std::vector<std::string>& filters);

// Closes the kept connection without a message (the program's end).
void closeMailConnection();

// Registers QVSENDMAIL, SHOWERROR, SENDMAIL, QVSEND1 by name (EMAILSSL takes
// a password, which no stored call text may hold; QVSENDMAIL by name sends
// no file outside the data folder and the user's temporary folder) and
// installs QVSENDMAIL as the program's mail sender (framework/mailer.h).
void registerMailRoutines(RoutineRegistry& registry);
void registerMailRoutines();

}  // namespace rv
