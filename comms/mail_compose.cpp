/*
 * Fills in, shows and sends one e-mail. ENV_MAIL works on its own copy of the message: prefillMail
 * completes it, the one-line fields are bound to its strings, and the send button hands it to
 * sendComposedMail, which leaves temporary files that the next prefillMail reads. The attachment
 * and clearing actions can also be run by name, so they find the message through openCompose,
 * which is set while the dialog runs. The text box is not bound: its contents must be copied to
 * the message before an action redraws the dialog. History is recorded only if its tables are
 * already open, which the registered ENV_MAIL sees to.
 */
#include "comms/mail_compose.h"

#include <QCheckBox>
#include <QListWidget>
#include <QStyle>
#include <algorithm>
#include <functional>

#include "comms/mail_history.h"
#include "comms/mailaccount.h"
#include "comms/sendmail.h"
#include "framework/dates.h"
#include "framework/fonts.h"
#include "framework/house.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "framework/textbox.h"
#include "framework/tvget.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"
#include "shell/calendar.h"

namespace rv {

namespace {

constexpr int kFieldWidth = 150;

// The compose dialog while it is open: what it edits and how it shows it again.
struct OpenCompose {
    MailCompose* mail = nullptr;
    std::function<void()> refresh;
};
// Null while no dialog runs. It points at a local of ENV_MAIL, which puts the earlier value back
// before returning, so a dialog opened over another one does not disturb it.
OpenCompose* openCompose = nullptr;

// A file that is not found and one that gives no contents both come back as empty text, which
// prefillMail treats as nothing to fill in.
std::string tempFile(const std::string& name) {
    const std::string f = findInFolder(rt().DIR_TEMP, name).str();
    if (f.empty()) return {};
    auto t = readFile(f);
    return t ? *t : std::string();
}

// Cuts at the first CR or LF and then trims, so "ana \r\nrui" gives "ana". A text that starts with
// a line break gives an empty string.
std::string firstLine(const std::string& text) {
    const std::size_t end = text.find_first_of("\r\n");
    return alltrim(end == std::string::npos ? text : text.substr(0, end));
}

// Length, colon and digits are checked first, so stoi never meets a non-digit. "23:59" passes;
// "24:00" fails on the range and "9:30" on the length.
bool validHour(const std::string& h) {
    if (h.size() != 5 || h[2] != ':') return false;
    for (int i : {0, 1, 3, 4})
        if (h[std::size_t(i)] < '0' || h[std::size_t(i)] > '9') return false;
    return std::stoi(h.substr(0, 2)) < 24 && std::stoi(h.substr(3, 2)) < 60;
}

void ensureOneEntry(std::vector<std::string>& attachments) {
    if (attachments.empty()) attachments.push_back("");
}

// Writes a file of the private temporary folder; a failure is told and the
// mail goes on.
void writeTemp(const std::string& name, const std::string& contents) {
    try {
        atomicReplace(rt().DIR_TEMP + name, contents);
    } catch (const FileError& e) {
        QV_ENTER(2, e.what());
    }
}

}  // namespace

// --- the compose dialog ---------------------------------------------------------------

void prefillMail(MailCompose& m) {
    Runtime& r = rt();
    // The order sets the precedence: the second file is read only if the caller gave no recipient
    // and the first line of QVULTMAI is blank too.
    if (isBlank(m.to)) m.to = firstLine(tempFile("QVULTMAI"));
    if (isBlank(m.to)) m.to = firstLine(tempFile("QVPROMAI.TXT"));
    if (isBlank(m.subject)) m.subject = firstLine(tempFile("QVULTASS.TXT"));
    if (isBlank(m.text)) m.text = tempFile("QVULTTXT.TXT");
    // Blank entries do not count here, so a list holding just the placeholder is treated as empty.
    // It is cleared before loading, or the blank would take one of the three places; further lines
    // of the file are dropped.
    if (mailAttachments(m).empty()) {
        m.attachments.clear();
        if (m.loadLast)
            for (const std::string& f : nonBlankLines(tempFile("QVULTANE.TXT")))
                if (m.attachments.size() < std::size_t(kMaxMailAttachments)) m.attachments.push_back(f);
    }
    ensureOneEntry(m.attachments);
    // A date or hour passed without a key is replaced by the current one. Only a message that
    // already has a key keeps its own.
    if (isBlank(m.key) || isBlank(m.date)) m.date = r.today();
    if (isBlank(m.key) || isBlank(m.hour)) m.hour = r.clock.now().hourMinute();
    // The width is 150 or the length of the value, whichever is larger: a recipient list of 170
    // characters stays whole, where a fixed padr to 150 would cut it.
    m.to = padr(alltrim(m.to), std::max<int>(kFieldWidth, int(alltrim(m.to).size())));
    m.subject = padr(alltrim(m.subject), std::max<int>(kFieldWidth, int(alltrim(m.subject).size())));
    // The marker file counts in either folder. The route and the history flag are set here
    // whatever the caller put in them.
    const bool outlook = !findInFolder(r.DIR_TEMP, "OUTLOOK.QVI").empty() ||
                         !findInFolder(r.DIRE_REDE, "OUTLOOK.QVI").empty();
    m.via = outlook ? 2 : 1;
    m.history = true;
}

// Returns trimmed copies, so positions can differ from those in m.attachments: {"", " a.txt "}
// gives {"a.txt"}. Use it to count or send, not to find a row to remove.
std::vector<std::string> mailAttachments(const MailCompose& m) {
    std::vector<std::string> out;
    for (const std::string& a : m.attachments)
        if (!isBlank(a)) out.push_back(alltrim(a));
    return out;
}

void ANEXOMAIL1() {
    if (!openCompose) return;
    MailCompose& m = *openCompose->mail;
    if (mailAttachments(m).size() >= std::size_t(kMaxMailAttachments)) {
        QV_ENTER(2, "Restrito a 3 anexos.");
        return;
    }
    const std::string chosen = pickFile("Selecione o arquivo p/anexar", "", {"Anexos (*.*)"});
    if (chosen.empty() || !fileExists(chosen)) return;
    ensureOneEntry(m.attachments);
    // The blank placeholder is reused, so {""} becomes {chosen} rather than a blank row followed
    // by the file.
    if (isBlank(m.attachments.front())) m.attachments.front() = chosen;
    else m.attachments.push_back(chosen);
    if (openCompose->refresh) openCompose->refresh();
}

bool EXCLUI_ANEXO(int row, std::vector<std::string>& attachments) {
    // The range is checked before the question. Callers pass currentRow() + 1, which is 0 when no
    // row is selected, and that is refused silently.
    if (row < 1 || row > int(attachments.size())) return false;
    if (QV_ENTER(3, "Deseja mesmo não enviar este anexo?"_cp) != 1) return false;
    attachments.erase(attachments.begin() + (row - 1));
    ensureOneEntry(attachments);
    // Compares addresses: the dialog is redrawn only when the list changed is the very one it
    // shows.
    if (openCompose && openCompose->refresh && &attachments == &openCompose->mail->attachments)
        openCompose->refresh();
    return true;
}

void LIMPAMAIL() {
    if (!openCompose) return;
    if (QV_ENTER(3, "Deseja mesmo LIMPAR o Assunto, Anexos e Texto ?") != 1) return;
    MailCompose& m = *openCompose->mail;
    // The subject is refilled with blanks to the full field width, as prefillMail leaves it. The
    // recipient is kept.
    m.subject = space(kFieldWidth);
    m.attachments = {""};
    m.text.clear();
    if (openCompose->refresh) openCompose->refresh();
}

bool sendComposedMail(MailCompose& m) {
    Runtime& r = rt();
    const std::vector<std::string> files = mailAttachments(m);
    const std::string text = trim(m.text);
    QV_AGUARDE("Preparando EMail");
    // Written before the send, so that after a failed one the next dialog can still offer the
    // subject, text and attachments.
    writeTemp("QVULTASS.TXT", trim(m.subject));
    writeTemp("QVULTTXT.TXT", text);
    writeTemp("QVULTANE.TXT", joinLines(files));
    MailRequest req;
    req.to = alltrim(m.to);
    req.subject = trim(m.subject);
    req.text = text;
    req.files = files;
    req.via = m.via;
    const bool sent = QVSENDMAIL(req);
    QV_AGUARDE("", 0);
    if (m.history && mailHistoryOpen()) {
        SentMail h;
        h.key = m.key;
        h.date = m.date;
        h.hour = m.hour;
        h.user = alltrim(r.MUSU);
        h.to = alltrim(m.to);
        h.subject = trim(m.subject);
        // An account file that cannot be read only leaves the sender blank; the history row is
        // still written.
        try {
            if (auto account = readMailAccount(alltrim(r.MUSU))) h.from = account->sender;
        } catch (const FileError&) {
        }
        h.sent = sent;
        h.text = text;
        h.attachments = files;
        const std::string key = recordSentMail(h);
        // With the key kept in the message, sending the same MailCompose again rewrites its row
        // instead of adding another. An empty result leaves the key as it was.
        if (!key.empty()) m.key = key;
    }
    return sent;
}

// The message is taken by value, so the caller sees neither the edits nor the key drawn for the
// history.
void ENV_MAIL(MailCompose m) {
    Runtime& r = rt();
    prefillMail(m);
    const bool isNew = isBlank(m.key);
    QFont labels = houseFont("MS Sans Serif", 0, -11, true);
    SayOptions so;
    so.font = &labels;
    DEF_FONTE();
    HouseDialog dlg("Enviar EMail", 0, 0, 22, 76, r.OTELAO);
    dlg.setObjectName("ENV_MAIL");
    dlg.setCentred(true);

    // Labels on the line of the fields of a row.
    auto label = [&](double row, const std::string& text) { houseSay(&dlg, (row * 13 - 2) / 12, 1, text, so); };
    label(0.6, "Para ");
    TVGetOptions po = fieldAt("PARA", GetBinding::of(m.to), 0.6, 9, 280);
    TVGet* para = new TVGet(&dlg, po);
    // The recipient picker is offered only when its table is in the DIRE_REDE folder.
    if (fileExists(r.DIRE_REDE + "QVSEND.DBF")) {
        HouseButton* b = housePictureButton(&dlg, 0.6, 67.6, "seta", [&] { PARAEMAIL(m.to, para); }, 12, 12, "?",
                                            "Destinatário"_cp);
        b->setObjectName("DESTINATARIO");
    }
    label(1.8, "Assunto ");
    TVGet* assunto = new TVGet(&dlg, fieldAt("ASSUNTO", GetBinding::of(m.subject), 1.8, 9, 280));

    label(3.0, "Anexos");
    auto* list = new QListWidget(&dlg);
    list->setObjectName("ANEXOS");
    {
        // The rectangle is given as top, left, bottom, right, with rows times 13 and columns times
        // 8: here 39, 72, 83.2 and 352.
        auto px = layout::toPixels({3.0 * 13, 9 * 8, 6.4 * 13, 9 * 8 + 280});
        list->setGeometry(px.x, px.y, px.w, px.h);
    }
    if (r.QV_LINES) {
        const Rgb grey{230, 230, 230}, yellow = r.C_AMARELA;
        list->setStyleSheet(QString("QListWidget { background: rgb(%1,%2,%3); alternate-background-color: rgb(%4,%5,%6); }")
                                .arg(grey.r).arg(grey.g).arg(grey.b)
                                .arg(yellow.r).arg(yellow.g).arg(yellow.b));
        list->setAlternatingRowColors(true);
    }
    auto showList = [&] {
        // The selection survives the rebuild. currentRow() is -1 with nothing selected and is
        // raised to 0; if the last of three rows (index 2) was removed, the new count of 2 brings
        // it down to 1.
        const int row = std::max(0, list->currentRow());
        list->clear();
        for (const std::string& a : m.attachments) list->addItem(toQ(a));
        list->setCurrentRow(std::min(row, list->count() - 1));
    };
    showList();
    label(6.8, "Texto ");
    TextBox* memo = mailTextEdit(&dlg, "TEXTO", m.text, 6.8, 9, 15.6, 280);
    // The text as typed so far, before an action shows the dialog again.
    auto keepText = [&] { typedMailText(*memo, m.text, true); };
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dlg, [&](QListWidgetItem* item) {
        // The text is saved first because a confirmed removal ends in refresh, which writes m.text
        // over the memo box and would lose what was typed.
        keepText();
        EXCLUI_ANEXO(list->row(item) + 1, m.attachments);
    });
    housePictureButton(&dlg, 3.0, 67.6, "seta", [&] {
        keepText();
        ANEXOMAIL1();
    }, 12, 12, "?", "Anexar")->setObjectName("ANEXAR");
    HouseButton* bin = housePictureButton(&dlg, 54, 356, "LIXO", [&] {
        keepText();
        EXCLUI_ANEXO(list->currentRow() + 1, m.attachments);
    }, 12, 12, "", "Excluir anexo");
    bin->setObjectName("LIXO");
    if (bin->icon().isNull()) bin->setIcon(dlg.style()->standardIcon(QStyle::SP_TrashIcon));

    label(16.2, "Data ");
    TVGetOptions od = fieldAt("DATA", GetBinding::of(m.date), 16.2, 9, 48, "99/99/9999");
    od.calendar = true;
    od.change = pegadataKeys();
    od.valid = [&m](TVGet& g) { return QV_DATA(m.date, [&g] { g.Refresh(); }); };
    new TVGet(&dlg, od);
    TVGetOptions oh = fieldAt("HORA", GetBinding::of(m.hour), 16.2, 17, 28, "99:99");
    oh.valid = [](TVGet& g) {
        if (validHour(g.textValue())) return true;
        QV_ENTER(2, "Hora inválida: "_cp + g.textValue());
        return false;
    };
    new TVGet(&dlg, oh);
    RadioGroup* route = houseRadioGroup(&dlg, 17.6, 9, {"&SMTP", "&Outlook", "Express"}, 50, 8, m.via);
    route->setObjectName("ROTA");
    QCheckBox* history = nullptr;
    // The box exists only for a new message. For one with a key, history stays null and the send
    // handler sets m.history to true, so its row is rewritten.
    if (isNew) {
        history = houseCheckBox(&dlg, 12.7, 37.7, "&Gerar Histórico"_cp, true, 80);
        history->setObjectName("HISTORICO");
    }

    auto refresh = [&] {
        para->Refresh();
        assunto->Refresh();
        showList();
        showMailText(*memo, m.text);
    };
    houseButton(&dlg, 18.1, 9, "&Enviar", [&] {
        // When typedMailText returns false the dialog stays open and nothing is sent.
        if (!typedMailText(*memo, m.text)) return;
        if (isBlank(m.to)) {
            QV_ENTER(2, "Informe o destinatário do EMail."_cp);
            para->setFocus();
            return;
        }
        // A group value below 1 is taken as route 1, SMTP.
        m.via = std::max(1, route->value());
        m.history = !history || history->isChecked();
        // The result is not looked at: the dialog closes whether or not the send succeeded.
        sendComposedMail(m);
        dlg.done(1);
    }, 40, 12);
    houseButton(&dlg, 18.1, 20, "&Desistir", [&] { dlg.done(0); }, 40, 12);
    houseButton(&dlg, 18.1, 31, "&Limpar", [&] {
        keepText();
        LIMPAMAIL();
    }, 40, 12);

    para->setFocus();
    // The refresh function refers to locals and widgets of this call, so openCompose must be reset
    // before they go out of scope.
    OpenCompose open{&m, refresh};
    OpenCompose* previous = openCompose;
    openCompose = &open;
    r.ui->runDialog(dlg);
    openCompose = previous;
    DEF_FONTE("F");
}

namespace {

std::string arg(const std::vector<std::string>& a, std::size_t i) { return i < a.size() ? a[i] : std::string(); }

}  // namespace

void registerMailCompose(RoutineRegistry& registry) {
    // ENV_MAIL(recipient, subject, text, attachments joined by ";", key, date, hour, ".F." not to load the last attachments)
    registry.add("ENV_MAIL", [](const std::vector<std::string>& a) {
        // Lives until ENV_MAIL returns, keeping the tables open for sendComposedMail, which
        // otherwise skips the history.
        MailHistoryTables history;
        MailCompose m;
        m.to = arg(a, 0);
        m.subject = arg(a, 1);
        m.text = arg(a, 2);
        m.attachments = nonBlankParts(arg(a, 3), ";");
        m.key = arg(a, 4);
        m.date = arg(a, 5);
        m.hour = arg(a, 6);
        // Only ".F." in either case, with or without blanks around it, turns loading off; a
        // missing argument leaves it on.
        m.loadLast = asciiUpper(alltrim(arg(a, 7))) != ".F.";
        ENV_MAIL(m);
    });
    registry.add("ANEXOMAIL1", [](const std::vector<std::string>&) { ANEXOMAIL1(); });
    registry.add("EXCLUI_ANEXO", [](const std::vector<std::string>& a) {
        // Text that is not a number becomes row 0, which EXCLUI_ANEXO refuses.
        if (openCompose) EXCLUI_ANEXO(std::atoi(arg(a, 0).c_str()), openCompose->mail->attachments);
    });
    registry.add("LIMPAMAIL", [](const std::vector<std::string>&) { LIMPAMAIL(); });
    registry.add("CONS_EMAIL", [](const std::vector<std::string>& a) {
        MailHistoryTables history;
        CONS_EMAIL(a.empty() ? "D" : a[0], a.size() > 1 ? a[1] : std::string(8, ' '));
    });
    registry.add("CONSEMAIL1", [](const std::vector<std::string>& a) {
        CONSEMAIL1(arg(a, 0), a.size() > 1 ? a[1] : "P");
    });
}

}  // namespace rv
