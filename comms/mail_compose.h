#pragma once
// The compose dialog with a history of sent e-mails (ENV_MAIL), its
// attachment and clearing actions (ANEXOMAIL1, EXCLUI_ANEXO, LIMPAMAIL) and
// the history viewer (CONS_EMAIL, CONSEMAIL1).
//
// The dialog starts from the user's last message (files of the private
// temporary folder: QVULTMAI, QVPROMAI.TXT, QVULTASS.TXT, QVULTTXT.TXT,
// QVULTANE.TXT), sends through QVSENDMAIL and, when the history tables are
// there (comms/mail_history.h), records the message whatever the send's
// result, FOI telling it.
#include <string>
#include <vector>

namespace rv {

class RoutineRegistry;

// What the compose dialog edits; the routines it calls act on it.
struct MailCompose {
    std::string to;       // padded to 150
    std::string subject;  // padded to 150
    std::string text;     // lines ended by CR LF
    std::vector<std::string> attachments;  // never empty: one blank entry at least
    std::string key;      // blank: a new message
    std::string date;     // "dd/mm/yyyy"
    std::string hour;     // "hh:mm"
    bool loadLast = true; // take QVULTANE.TXT when there are no attachments
    int via = 1;          // 1 SMTP, 2 Outlook, 3 Express
    bool history = true;  // "&Gerar Histórico"
};

inline constexpr int kMaxMailAttachments = 3;

// Step one of the dialog: blanks filled from the user's files, the date and
// time of a new message from the clock, the route from OUTLOOK.QVI.
void prefillMail(MailCompose& m);
// The non-blank attachments.
std::vector<std::string> mailAttachments(const MailCompose& m);

// The compose dialog "Enviar EMail".
void ENV_MAIL(MailCompose m = {});

// The actions of the open compose dialog (nothing without one).
// ANEXOMAIL1: a file picked joins the attachments (at most three).
void ANEXOMAIL1();
// EXCLUI_ANEXO: after the question, row `row` (1-based) leaves `attachments`
// (an emptied list keeps one blank entry). True when removed.
bool EXCLUI_ANEXO(int row, std::vector<std::string>& attachments);
// LIMPAMAIL: after the question, subject, attachments and text are cleared.
void LIMPAMAIL();

// Sends what the dialog holds (step "&Enviar"): the last-message files
// written, QVSENDMAIL, then the history. True when sent.
bool sendComposedMail(MailCompose& m);

// The history viewer "EMails Enviados": mode "D" by date, "U" by user, "P"
// by recipient, "A" by subject, "*" the message `key` only.
void CONS_EMAIL(const std::string& mode = "D", const std::string& key = std::string(8, ' '));
// Previous ("A") or next (anything else) message in the open viewer.
void CONSEMAIL1(const std::string& direction, const std::string& mode = "P");

// Registers ENV_MAIL, ANEXOMAIL1, EXCLUI_ANEXO, LIMPAMAIL, CONS_EMAIL and
// CONSEMAIL1 by name; ENV_MAIL and CONS_EMAIL open the history tables for
// their run when the data folder has them.
void registerMailCompose(RoutineRegistry& registry);

}  // namespace rv
