// The history viewer of sent e-mails: CONS_EMAIL and CONSEMAIL1.
#include <functional>

#include "comms/mail_compose.h"
#include "comms/mail_history.h"
#include "comms/sendmail.h"
#include "framework/fonts.h"
#include "framework/house.h"
#include "framework/msgbox.h"
#include "framework/qvedit.h"
#include "framework/runtime.h"
#include "framework/textbox.h"
#include "framework/tvget.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"
#include "shell/calendar.h"

namespace rv {

namespace {

// The viewer while it is open (CONSEMAIL1 moves it).
struct OpenViewer {
    dbf::Table* table = nullptr;
    std::string recipient;  // PA_MA: the recipient of the message first shown
    std::function<void()> reload;
};
// Null while no viewer runs, and then CONSEMAIL1 does nothing. It points at a local of
// showSentMail, which restores the earlier value before returning.
OpenViewer* openViewer = nullptr;

struct ModeList {
    int order;
    std::vector<QvColumn> columns;
};

// The order number goes to setOrder and must match the columns, which start with the field the
// list is sorted by. Any mode other than U, P or A, "D" included, gets order 2.
ModeList modeList(const std::string& mode) {
    if (mode == "U")
        return {3, {{"USU", "De", 8}, {"DAT", "Data", 10}, {"HOR", "Hora", 5}, {"PA", "Para", 20}, {"AS", "Assunto", 20}}};
    if (mode == "P")
        return {4, {{"PA", "Para", 20}, {"DAT", "Data", 10}, {"HOR", "Hora", 5}, {"USU", "De", 8}, {"AS", "Assunto", 20}}};
    if (mode == "A")
        return {5, {{"AS", "Assunto", 20}, {"DAT", "Data", 10}, {"HOR", "Hora", 5}, {"USU", "De", 8}, {"PA", "Para", 20}}};
    return {2,
            {{"DAT", "Data", 10},
             {"HOR", "Hora", 5},
             {"USU", "De", 8},
             {"DE", "Remetente", 20},
             {"PA", "Para", 20},
             {"AS", "Assunto", 20}}};
}

// The dialog "EMail Enviado" on the current row of `t`.
void showSentMail(dbf::Table& t, const std::string& mode) {
    SentMail m = readSentMail(t);
    // The fields are bound to these strings, so reload must assign to the same variables and then
    // refresh the fields.
    std::string user = padr(m.user, 8), date = m.date, hour = m.hour, to = m.to, subject = m.subject;
    DEF_FONTE();
    HouseDialog dlg("EMail Enviado " + alltrim(m.user), 0, 0, 22, 76, rt().OTELAO);
    dlg.setObjectName("CONS_EMAIL");
    dlg.setCentred(true);
    auto readOnly = [&](const char* name, std::string& v, double row, double col, double width) {
        TVGetOptions o = fieldAt(name, GetBinding::of(v), row, col, width);
        o.readOnly = true;
        return new TVGet(&dlg, o);
    };
    // Labels on the line of the fields of a row.
    auto label = [&](double row, const std::string& text) { houseSay(&dlg, (row * 13 - 2) / 12, 1, text); };
    label(0.6, "De ");
    TVGet* fUser = readOnly("DE", user, 0.6, 9, 40);
    TVGet* fDate = readOnly("DATA", date, 0.6, 16, 48);
    TVGet* fHour = readOnly("HORA", hour, 0.6, 24, 28);
    label(1.8, "Para ");
    TVGet* fTo = readOnly("PARA", to, 1.8, 9, 280);
    label(3.0, "Assunto ");
    TVGet* fSubject = readOnly("ASSUNTO", subject, 3.0, 9, 280);
    label(4.2, "Anexos ");
    TextBox* files = mailTextEdit(&dlg, "ANEXOS", joinLines(m.attachments), 4.2, 9, 7.4, 280);
    files->setReadOnly(true);
    label(8.0, "Texto ");
    TextBox* text = mailTextEdit(&dlg, "TEXTO", m.text, 8.0, 9, 19.6, 280);
    text->setEnabled(false);

    // The recipient is copied once. Reload replaces m but not this copy, so moving through mode
    // "P" keeps comparing with the recipient first shown.
    OpenViewer open{&t, m.to, {}};
    open.reload = [&] {
        m = readSentMail(t);
        user = padr(m.user, 8), date = m.date, hour = m.hour, to = m.to, subject = m.subject;
        for (TVGet* f : {fUser, fDate, fHour, fTo, fSubject}) f->Refresh();
        showMailText(*files, joinLines(m.attachments));
        showMailText(*text, m.text);
        dlg.setWindowTitle(toQ("EMail Enviado " + alltrim(m.user)));
    };
    // The buttons go through CONSEMAIL1, which moves the table and then calls reload through
    // openViewer; the dialog itself never moves the row.
    houseButton(&dlg, 17.4, 9, "&Anterior", [&] { CONSEMAIL1("A", mode); }, 40, 12);
    houseButton(&dlg, 17.4, 20, "&Posterior", [&] { CONSEMAIL1("P", mode); }, 40, 12);
    houseButton(&dlg, 17.4, 31, "&Sair", [&] { dlg.done(0); }, 40, 12);
    OpenViewer* previous = openViewer;
    openViewer = &open;
    rt().ui->runDialog(dlg);
    openViewer = previous;
    DEF_FONTE("F");
}

}  // namespace

// Moves one row in the active order, then checks that the row still belongs to the group: the
// current user's in mode "U", the first recipient's in mode "P". The other modes have no group and
// move over the whole table.
void CONSEMAIL1(const std::string& direction, const std::string& mode) {
    if (!openViewer || !openViewer->table) return;
    dbf::Table& t = *openViewer->table;
    // Padded to the eight characters of USU, since the comparison and the seek both use the full
    // width.
    const std::string user = padr(alltrim(rt().MUSU), 8);
    const std::string recipient = openViewer->recipient;
    auto otherUser = [&] { return mode == "U" && t.getText("USU") != user; };
    auto otherRecipient = [&] { return mode == "P" && t.getText("PA") != recipient; };
    const std::uint32_t was = t.recNo();
    if (direction == "A") {
        t.skip(-1);
        // Going back from the first row passes the beginning; goTop settles on the first row
        // again.
        if (t.bof()) {
            t.goTop();
        } else if (otherUser() || otherRecipient()) {
            // A step back out of the group seeks the group's first row. If the seek finds nothing,
            // the row shown before is restored.
            if (!t.seek(mode == "U" ? user : recipient, false)) t.goTo(was);
        }
    } else {
        t.skip(1);
        // Going forward past the end returns to the last row, and a step into another group is
        // undone by one step back.
        if (t.eof()) t.goBottom();
        else if (otherUser() || otherRecipient()) t.skip(-1);
    }
    // If the moves above still end past the last row, the remembered row is taken again, so reload
    // does not show an empty message.
    if (t.eof()) t.goTo(was);
    if (openViewer->reload) openViewer->reload();
}

void CONS_EMAIL(const std::string& modeIn, const std::string& key) {
    Runtime& r = rt();
    dbf::Table* tp = r.areas.byAlias(kMailHistoryAlias);
    if (!tp || !mailHistoryOpen()) {
        QV_ENTER(2, "Não há histórico de EMails enviados nesta pasta."_cp);
        return;
    }
    dbf::Table& t = *tp;
    r.areas.select(kMailHistoryAlias);
    // Only the first letter counts, so " user" works as "U"; a blank mode means "D".
    std::string mode = asciiUpper(left(alltrim(modeIn), 1));
    if (mode.empty()) mode = "D";
    if (mode == "*") {
        // A single message skips the list. Order 1 is searched by message key, which is
        // right-aligned to six characters first: "12" becomes "    12".
        t.setOrder(1);
        if (!t.seek(padl(alltrim(key), 6), false)) {
            QV_ENTER(2, "EMail " + alltrim(key) + " não encontrado no histórico."_cp);
            return;
        }
        showSentMail(t, mode);
        return;
    }
    ModeList list = modeList(mode);
    t.setOrder(list.order);
    std::string start;
    if (mode == "D") {
        // PEGADATA's outcome is read from this shared field. It is blanked first so that a "*"
        // left by an earlier use is not taken for a choice; without "*" afterwards the viewer
        // ends.
        r.NOMM = " ";
        const std::string date = PEGADATA(nullptr, r.today());
        if (r.NOMM != "*") return;
        start = dateToKey(date);
    }
    // Alternates between the list and the chosen message until the list returns something other
    // than 1 or stands past the last row.
    for (;;) {
        QvEditArgs a;
        a.layout = 7;
        a.columns = list.columns;
        a.alias = kMailHistoryAlias;
        a.exitCaption = "&Sair";
        a.type = 10;
        a.rightCol = 120;  // room for the five or six columns
        // On the first pass only mode "D" has a start; the other modes open the list without a
        // scope.
        if (!start.empty()) a.scope = start;
        r.NOME = "EMails Enviados";
        if (QVEDIT(t, a) != 1 || t.eof()) return;
        showSentMail(t, mode);
        // currentKey depends on the active order, so the list's order is set before it is read.
        // The row is the one the viewer last moved to, and its key becomes the scope of the next
        // list.
        t.setOrder(list.order);
        if (!t.eof()) start = t.currentKey();
    }
}

}  // namespace rv
