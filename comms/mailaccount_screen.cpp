/*
 * Shows the logged-on user's mail account in a modal dialog and saves it when Ok is pressed. The
 * account is read into padded strings that the fields edit in place, and after the dialog they are
 * trimmed back into the same MailAccount and written. File errors on reading or writing are shown
 * in a box; a failed read ends the screen before the dialog opens.
 */
#include "comms/mailaccount_screen.h"

#include "comms/mailaccount.h"
#include "framework/fonts.h"
#include "framework/house.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "framework/tvget.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"

namespace rv {

namespace {

// The field edits v itself through its binding, so v must outlive the dialog that owns the field.
TVGet* textField(QWidget* owner, const char* name, std::string& v, double row, double col, double width,
                 const std::string& picture = {}, bool hidden = false) {
    TVGetOptions o = fieldAt(name, GetBinding::of(v), row, col, width, picture);
    o.password = hidden;
    return new TVGet(owner, o);
}

}  // namespace

void SEG900SM() {
    Runtime& r = rt();
    const std::string user = alltrim(r.MUSU);
    MailAccount a;
    // These defaults count only when readMailAccount finds neither a file nor a template;
    // otherwise the account read replaces the whole struct.
    a.sender = r.settings.get(kSettingMailSender);
    a.server = r.settings.get(kSettingMailServer);
    try {
        if (auto read = readMailAccount(user)) a = *read;
    } catch (const FileError& e) {
        QV_ENTER(2, e.what());
        return;
    }
    if (a.port < 1) a.port = 25;
    // The fields work on fixed widths, the same 50 and 30 characters as the lines of the account
    // file; alltrim takes the padding off after the dialog.
    std::string sender = padr(a.sender, 50), server = padr(a.server, 50), login = padr(a.login, 50);
    std::string password = padr(a.password, 30);
    std::string port = padl(std::to_string(a.port), 5);  // wider ports (2525) too
    DEF_FONTE();
    HouseDialog dlg("Acesso a Internet", 0, 0, 12, 64, r.OTELAO);
    dlg.setObjectName("SEG900SM");
    dlg.setCentred(true);
    houseSay(&dlg, 0.6, 1, "De");
    textField(&dlg, "DE", sender, 0.6, 16, 230);
    houseSay(&dlg, 1.8, 1, "Servidor SMTP ");
    textField(&dlg, "SERVIDOR", server, 1.8, 16, 230);
    houseSay(&dlg, 3.0, 1, "Login ");
    textField(&dlg, "LOGIN", login, 3.0, 16, 230);
    houseSay(&dlg, 4.2, 1, "Senha ");
    textField(&dlg, "SENHA", password, 4.2, 16, 140, {}, true);
    houseSay(&dlg, 5.4, 1, "Porta ");
    textField(&dlg, "PORTA", port, 5.4, 16, 40, "99999");
    houseSay(&dlg, 6.6, 1, "Segurança "_cp);
    // Anything but "F" selects the first choice, so a blank flag shows as with SSL and is saved as
    // "T" on Ok.
    RadioGroup* ssl = houseRadioGroup(&dlg, 6.6, 16, {"Com SSL   ", "Sem SSL   "}, 60, 8, a.ssl == "F" ? 2 : 1);
    ssl->setObjectName("SSL");
    // Stays false unless the Ok button runs, so closing the dialog in another way leaves the
    // stored account as it was.
    bool ok = false;
    houseButton(&dlg, 9.4, 24, "&Ok", [&] {
        ok = true;
        dlg.done(1);
    }, 40, 12);
    r.ui->runDialog(dlg);
    DEF_FONTE("F");
    if (!ok) return;
    a.sender = alltrim(sender);
    a.server = alltrim(server);
    a.login = alltrim(login);
    a.password = alltrim(password);
    // An empty or zero port gives 0 here and falls back to 25 on the next line.
    a.port = std::atoi(alltrim(port).c_str());
    if (a.port < 1) a.port = 25;
    a.ssl = ssl->value() == 2 ? "F" : "T";
    try {
        writeMailAccount(user, a);
    } catch (const FileError& e) {
        QV_ENTER(2, e.what());
    }
}

void registerMailAccountScreen() {
    rt().routines.add("SEG900SM", [](const std::vector<std::string>&) { SEG900SM(); });
}

}  // namespace rv
