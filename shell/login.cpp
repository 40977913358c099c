/*
 * Takes a user from the login dialog to a running session. SENHA_ON finds or opens the users
 * table, builds the dialog and runs it; each button copies the two fields into shared state and
 * calls TESTA, which checks them and leaves its verdict in rt().ANDAR. Once the dialog has closed,
 * SENHA_ON goes by ANDAR and the user name, not by the dialog's result code: it either ends the
 * program or sets the markers, moves the temporary folder and runs the after-login routine. The
 * session() pointers are set just before the dialog runs and cleared right after it.
 */
#include "shell/login.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

#include "framework/fonts.h"
#include "framework/house.h"
#include "framework/msgbox.h"
#include "framework/tvget.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"
#include "shell/login_wait.h"
#include "shell/users_online.h"
#include "platform/text/xbase.h"

namespace rv {
namespace fs = std::filesystem;

namespace {

// What the buttons of the open login dialog work on.
struct LoginSession {
    // Borrowed from SENHA_ON, which clears it before it closes the table; null outside a running
    // login, so users of it test it first.
    UserRecords* users = nullptr;
    // Points at a dialog on SENHA_ON's stack and must be null again before that function returns.
    QDialog* dialog = nullptr;
    std::string XSEN = std::string(5, ' ');  // the typed password
};
LoginSession& session() {
    static LoginSession s;
    return s;
}


// A marker file in a folder (any letter case).
bool hasFile(const std::string& folder, const std::string& name) {
    return !folder.empty() && markerExists(folder, name);
}

// An empty folder stays empty; adding the slash would turn it into the root folder.
std::string withSlash(std::string f) {
    if (!f.empty() && f.back() != '/') f += '/';
    return f;
}

void inform(const std::string& text) { QV_ENTER(2, text); }

// Only the answer 1 counts as yes; every other result is a no.
bool ask(const std::string& text) { return QV_ENTER(3, text) == 1; }

void focusField(QWidget* w) {
    if (!w) return;
    w->setFocus(Qt::OtherFocusReason);
    if (auto* g = qobject_cast<TVGet*>(w)) g->SelectAll();
}

// An upper-case field of the dialog bound to `value` (whose width is the
// field's); `hidden` shows one '*' per character.
TVGet* upperField(QWidget* owner, const char* name, std::string& value, double row, double col, bool hidden) {
    // The field works on the caller's string itself, so that string must stay alive while the
    // field is in use, and a change made to it in code needs a Refresh() to show.
    TVGetOptions o;
    o.name = name;
    o.value = GetBinding::of(value);
    o.picture = "@!";
    o.row = row;
    o.col = col;
    o.width = 3.5 * 8 + 10;  // room for eight characters, whatever the width
    o.password = hidden;
    return new TVGet(owner, o);
}

// "Troca de Senha": the new password typed twice, hidden; false when the user
// gave up.
bool changePasswordDialog(const std::string& user, const UserPassword& rec) {
    // DEF_FONTE() here and DEF_FONTE("F") at the end belong together; keep both on every path
    // through the function.
    DEF_FONTE();
    HouseDialog dlg("Troca de Senha", 0, 0, 12, 36, rt().OTELAO);
    dlg.setObjectName("TROCA");
    dlg.setCentred(true);
    houseSay(&dlg, 0.5, 1, " Usuário: "_cp + user);
    houseSay(&dlg, 1.8, 1, " Nova Senha");
    std::string novaText(5, ' '), againText(5, ' ');
    TVGet* nova = upperField(&dlg, "NOVA", novaText, 1.8, 12, true);
    houseSay(&dlg, 3.1, 1, " Confirma");
    TVGet* again = upperField(&dlg, "CONFIRMA", againText, 3.1, 12, true);
    bool stored = false;
    houseButton(&dlg, 4.6, 4, "&Ok", [&] {
        // Both texts are brought to five characters first, so the blank test and the comparison do
        // not depend on how many trailing blanks a field returns.
        const std::string a = passwordField(nova->textValue()), b = passwordField(again->textValue());
        if (isBlank(a)) {
            inform("A nova senha não pode ficar em branco"_cp);
            focusField(nova);
            return;
        }
        if (a != b) {
            inform("As senhas digitadas não conferem"_cp);
            againText = std::string(5, ' ');
            again->Refresh();
            focusField(nova);
            return;
        }
        // `rec` is the copy TESTA read before the check, so this still recognises the temporary
        // password even if the stored record has been rewritten in the current form since.
        if (rec.mustChange && matchPassword(rec, a, passwordScheme()) != PasswordMatch::Refused) {
            inform("A nova senha deve ser diferente da senha provisória"_cp);
            novaText = std::string(5, ' ');
            againText = std::string(5, ' ');
            nova->Refresh();
            again->Refresh();
            focusField(nova);
            return;
        }
        UserRecords* users = session().users;
        if (!users || !storeNewPassword(*users, rec, a, passwordScheme())) {
            inform("A senha não foi trocada"_cp);
        } else {
            stored = true;
        }
        // Reached after a failed store too: the user has seen the message and the dialog closes.
        // The caller learns the outcome from `stored`, not from this code.
        dlg.done(1);
    }, 40, 12);
    houseButton(&dlg, 4.6, 14, "&Desistir", [&] { dlg.done(0); }, 40, 12);
    nova->setFocus();
    if (rt().ui) rt().ui->runDialog(dlg);
    DEF_FONTE("F");
    return stored;
}

void endLoginDialog() {
    if (session().dialog) session().dialog->done(1);
}

// quit() only asks the event loop to end and then returns, so callers must leave by themselves
// after this call.
void endProgram() {
    if (rt().routines.has("QVSAIR")) {
        rt().routines.run("QVSAIR");
    } else if (QCoreApplication::instance()) {
        QCoreApplication::quit();
    }
}

// Without a temporary folder nothing is removed, since the bare names would then be looked up in
// the current folder. For a user it tries 36 files: twelve table names with three extensions each.
void removeWorkTables(const std::string& user) {
    if (rt().DIR_TEMP.empty()) return;
    for (const std::string& n : userWorkTables(user)) {
        for (const char* ext : {".DBF", ".CDX", ".FPT"}) discardFile(fs::path(rt().DIR_TEMP) / (n + ext));
    }
}

// The program's file name gives the folder name: "rovavozi.exe" becomes "ROV". The fixed name
// serves when there is no application object or its path is empty.
std::string programPrefix() {
    std::string name;
    if (QCoreApplication::instance()) name = fromQ(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    if (name.empty()) name = "ROVAVOZI";
    return asciiUpper(alltrim(name.substr(0, 3)));
}

// The temporary folder as the start-up left it, before any login moved it,
// and the folder the last login chose (so a later login starts again from
// the start-up's folder, not from the previous user's).
struct TempFolders {
    std::string start, chosen;
};
TempFolders& tempFolders() {
    static TempFolders f;
    return f;
}

}  // namespace

// For "ANA" this gives "ANA", "ANA11111" to "ANA99999", "ANAWWWWW" and "AAANAAAA". A longer name
// is cut before the last character is added, so "FERNANDO" gives "FERNAND1" and no name exceeds
// eight characters.
std::vector<std::string> userWorkTables(const std::string& user) {
    const std::string u = alltrim(user);
    if (u.empty()) return {};
    auto pad = [&](char c, std::size_t w) {
        std::string s = u.substr(0, w);
        s.resize(w, c);
        return s;
    };
    std::vector<std::string> names{u};
    for (char d = '1'; d <= '9'; ++d) names.push_back(pad(d, 7) + d);
    names.push_back(pad('W', 7) + "W");
    names.push_back("AA" + pad('A', 6));
    return names;
}

std::string programTempFolder(const std::string& base, const std::string& copyFrom) {
    const std::string cand = withSlash(base) + programPrefix() + "/";
    // An existing folder is returned as it is, so the QV* files are copied only in the call that
    // creates it.
    if (statFile(cand).folder) return cand;
    if (!makePrivateFolder(cand)) return withSlash(base);
    const fs::path from(copyFrom.empty() ? base : copyFrom);
    for (const FolderEntry& e : folderEntries(from)) {
        const std::string& n = e.name;
        // Sub-folders, names not beginning with QV in any letter case, and files already present
        // are passed over.
        if (e.folder || asciiUpper(n.substr(0, 2)) != "QV" || statFile(fs::path(cand) / n).exists) continue;
        try {
            // The catch sits inside the loop, so one file that cannot be copied does not keep the
            // others from being copied.
            copyFileAtomic(from / n, fs::path(cand) / n);
        } catch (const FileError&) {
            // Made again when needed.
        }
    }
    return cand;
}

// The caller must store the result in DIR_TEMP, because the next call compares the two. Starting
// from "T/", user ANA gets "T/TEMP_ANA/ROV/"; at the next login DIR_TEMP still equals `chosen`, so
// `start` stays "T/" and BIA gets "T/TEMP_BIA/ROV/" rather than a folder inside ANA's. If DIR_TEMP
// was changed elsewhere meanwhile, that new value becomes the start.
std::string loginTempFolder(const std::string& user) {
    TempFolders& tf = tempFolders();
    if (tf.start.empty() || rt().DIR_TEMP != tf.chosen) tf.start = rt().DIR_TEMP;
    const std::string start = tf.start;
    const std::string before = rt().DIR_TEMP;
    // Set before the early return, so that a login that leaves the folder unchanged also matches
    // DIR_TEMP next time.
    tf.chosen = before;
    const bool perUser = hasFile(rt().DIRE_REDE, "QVUSTEMP.QVI");
    const bool testIt = hasFile(rt().DIRE_REDE, "QVTESTMP.QVI");
    if (!perUser && !testIt) return before;
    const std::string u = alltrim(user);
    std::string base = before;
    // The per-user folders lie in this system user's private temporary area,
    // never on the shared drive: other workstations must not read them.
    if (perUser && isSafeUserCode(u)) {
        const std::string own = withSlash(start) + "TEMP_" + u + "/";
        // When the folder cannot be made, `base` remains the folder in use until now.
        if (makePrivateFolder(own)) base = own;
    }
    if (testIt) {
        const fs::path probe = fs::path(base) / "QVTESTE.TXT";
        // A probe left from an earlier run would pass the existence test below, so it goes first.
        discardFile(probe);
        bool written = true;
        try {
            replaceHostFile(probe, "Teste");
        } catch (const FileError&) {
            written = false;
        }
        if (!written || !statFile(probe).exists) {
            // A code unfit for a file name, such as "JOSE-1", is replaced by the fixed name
            // "USUARIO". If even this folder cannot be made, the start-up's folder is used.
            const std::string own = withSlash(start) + (isSafeUserCode(u) ? u : std::string("USUARIO")) + "/";
            try {
                makeFolders(own);
                base = own;
            } catch (const FileError&) {
                base = withSlash(start);
            }
        }
    }
    // `before` is the source of the copy, so the QV* files come from the folder used until now and
    // not from the new, still empty one.
    tf.chosen = programTempFolder(base, before);
    return tf.chosen;
}

// Any action but "O" and "S" skips the check and just ends the dialog. A refused try sets ANDAR to
// "F" and leaves the dialog open; if the user then closes the window, SENHA_ON reads that "F" and
// does not log in.
std::string TESTA(const std::string& action, const std::string& user, QWidget* userBox, QWidget* passwordBox) {
    std::string act = action;
    const std::string usu = userField(user);
    UserRecords* users = session().users;
    if (act == "O" || act == "S") {
        // A blank name gets no message, and ANDAR keeps its value.
        if (isBlank(usu)) return {};
        rt().MUSU = usu;
        if (!users || !users->find(usu)) {
            inform("Usuário não cadastrado !!!"_cp);
            focusField(userBox);
            rt().ANDAR = "F";
            return {};
        }
        // Read before checkAndUpgrade, which may rewrite the record; the password dialog later
        // works from this copy.
        const UserPassword rec = users->read();
        const std::string typed = session().XSEN;
        bool reset = false;
        // After a wrong password the next try of that user waits.
        if (const int left = loginWaitLeft(usu, rt().clock.now()); left > 0) {
            inform(loginWaitText(usu, left));
            if (auto* g = qobject_cast<TVGet*>(passwordBox)) g->cText(std::string(5, ' '));
            focusField(passwordBox);
            rt().ANDAR = "F";
            return {};
        }
        const LoginCheck c = checkAndUpgrade(*users, typed, passwordScheme(), rt().clock.now(), resetSecret(), [] {
            return ask("Deseja MESMO trocar a senha do MANAGER?");
        });
        if (c == LoginCheck::Refused) {
            noteWrongPassword(usu, rt().clock.now());
            inform("Senha não confere"_cp);
            // The hidden field starts empty again: overwriting unseen leftovers
            // would only make the next try fail.
            if (auto* g = qobject_cast<TVGet*>(passwordBox)) g->cText(std::string(5, ' '));
            focusField(passwordBox);
            rt().ANDAR = "F";
            return {};
        }
        clearWrongPasswords(usu);
        if (c == LoginCheck::ResetCode) {
            // The user has already confirmed the change in the question above, so `reset`
            // suppresses the second question below.
            reset = true;
            act = "S";
        } else if (rec.mustChange) {
            // A temporary password from the administrator opens nothing
            // until the user has chosen an own one.
            inform("Sua senha é provisória: escolha agora uma senha nova."_cp);
            if (!changePasswordDialog(usu, rec)) {
                inform("Sem a troca da senha provisória o acesso não é liberado."_cp);
                if (auto* g = qobject_cast<TVGet*>(passwordBox)) g->cText(std::string(5, ' '));
                focusField(passwordBox);
                rt().ANDAR = "F";
                return {};
            }
            // The password has just been changed; turning "S" into "O" avoids offering the change
            // again.
            act = "O";
        }
        // The result is not used: a user who gives up here keeps the stored password and the login
        // goes on.
        if (act == "S" && (reset || ask("Deseja mesmo trocar de SENHA ?"))) changePasswordDialog(usu, rec);
    }
    rt().ANDAR = act;
    endLoginDialog();
    return usu;
}

std::string SENHA(const std::string&, const std::string& loginRoutine, const std::string& afterLogin,
                  const std::string& startRoutine) {
    return SENHA_ON(nullptr, loginRoutine, afterLogin, startRoutine);
}

std::string SENHA_ON(UserRecords* given, const std::string& loginRoutine, const std::string& afterLogin,
                     const std::string& startRoutine) {
    Runtime& r = rt();
    // A second login from the main window runs the after-login step first.
    if (!isBlank(startRoutine)) r.routines.run("BOTINI");
    // Keeps the previous user, whom both failure paths below put back into MUSU.
    r.XXUSU = r.MUSU;
    session().XSEN = std::string(5, ' ');
    r.ANDAR = " ";
    if (hasFile(r.DIRE_REDE, "DEVAZE")) {
        inform("TEMP: " + r.DIR_TEMP + "\rREDE: " + r.DIRE_REDE + "\rDRIVE: " + r.QVDRIVE);
    }
    // The user logged on until now leaves: its markers go unless another
    // workstation logged on under the same name still holds them.
    if (!isBlank(r.MUSUARIO) || !isBlank(r.MUSU)) workstationMarker().logOff();
    r.MUSU = std::string(8, ' ');
    r.MUSUARIO = std::string(8, ' ');
    if (!hasFile(r.DIRE_REDE, "QVSEMNET")) r.MUSUARIO = networkUserName();

    // Owns the table only when none was given; a table from the caller is left open.
    std::unique_ptr<UserRecords> opened;
    UserRecords* users = given;
    if (!users) {
        opened = openLoginUsers();
        users = opened.get();
    }
    if (!users) {
        r.MUSU = r.XXUSU;
        endProgram();
        return {};
    }
    const PasswordScheme scheme = passwordScheme();
    // The conversion of the whole table is skipped only when the proposed user exists and its
    // record already has the current scheme number. That one record stands for the rest: with
    // scheme 1, a record with CTR_USU 0 starts the conversion.
    bool convert = true;
    if (!isBlank(r.MUSUARIO)) {
        if (!users->find(r.MUSUARIO)) {
            r.MUSUARIO = std::string(8, ' ');
        } else {
            convert = users->read().CTR_USU < scheme.number;
        }
    }
    if (convert) convertOlderScheme(*users, scheme);
    if (hasFile(r.DIRE_REDE, "QV_MANAG") || fileExists("C:\\QV_MANAG")) {
        r.MUSUARIO = "MANAGER ";
        session().XSEN = passwordField(defaultPassword());
    }

    // The dialog.
    DEF_FONTE();
    // The caption says what the window is for, beside the maker's name.
    HouseDialog dlg("Entrada no sistema - ZIRirurarozev", 0, 0, 12, 44, r.OTELAO);
    dlg.setObjectName("SENHA");
    dlg.setCentred(true);
    const std::string icon = findInFolder(r.DIRE_REDE, "placa.bmp").str();
    if (!icon.empty()) dlg.setWindowIcon(QIcon(QString::fromStdString(icon)));
    dlg.setFont(houseFont(r.QV_FFB, r.QV_FFB1, r.QV_FFB2, true));
    houseSay(&dlg, 0.6, 2, "Usuário"_cp);
    std::string userText = userField(r.MUSUARIO), pwdText = passwordField(session().XSEN);
    TVGet* userBox = upperField(&dlg, "MUSUARIO", userText, 0.5, 12, false);
    houseSay(&dlg, 2.1, 2, "Senha");
    TVGet* pwdBox = upperField(&dlg, "XSEN", pwdText, 2.0, 12, true);
    std::string flg;
    double col = 3;
    for (const char* cap : {"&Ok", "&Senha", "&Fim"}) {
        // The character after the "&" is the action TESTA receives: "&Ok" gives "O".
        const std::string letter(1, cap[1]);
        // `letter` and the two field pointers are copied, as `letter` is gone after each turn of
        // the loop; the rest is captured by reference and lives until the dialog has ended.
        houseButton(&dlg, 4.3, col, cap, [&, letter, userBox, pwdBox] {
            // The fields as they read now (the focused one was just committed).
            r.MUSUARIO = userField(userBox->textValue());
            session().XSEN = passwordField(pwdBox->textValue());
            flg = TESTA(letter, r.MUSUARIO, userBox, pwdBox);
            // Must follow TESTA, which needs the name; the blank name then marks the login as
            // given up.
            if (letter == "F") r.MUSUARIO = std::string(8, ' ');
        }, 40, 12);
        col += 10;
    }
    (isBlank(r.MUSUARIO) ? userBox : pwdBox)->setFocus();

    session().users = users;
    session().dialog = &dlg;
    if (r.ui) r.ui->runDialog(dlg);
    session().dialog = nullptr;
    session().users = nullptr;
    session().XSEN = std::string(5, ' ');
    DEF_FONTE("F");
    opened.reset();  // closes SEGUSU

    // The name alone proves nothing, as it may be just the proposed network name. ANDAR must also
    // show that a check succeeded; closing the window at once leaves it at " ".
    if (isBlank(r.MUSUARIO) || (r.ANDAR != "O" && r.ANDAR != "S")) {
        r.MUSU = r.XXUSU;
        removeWorkTables(r.MUSU);
        endProgram();
        return flg;
    }
    r.MUSU = loginUserName(r.MUSUARIO);
    // Runs while XXUSU still holds the previous user and before the markers and the temporary
    // folder change.
    if (!isBlank(loginRoutine)) r.routines.run(alltrim(loginRoutine));
    r.XXUSU = r.MUSU;

    workstationMarker().logOn(fs::path(r.DIRE_REDE), r.MUSU, workstationName());
    if (r.VIA_CDX.size() >= 3 && r.VIA_CDX[2] == 'M') r.XXUSU = "*" + r.MUSU;

    DEF_FONTE();
    DEF_FONTE("F");
    // Must come before the after-login routine, so that it finds DIR_TEMP already set for the new
    // user.
    r.DIR_TEMP = loginTempFolder(r.MUSU);
    // The user's own folder holds the user's look: read it again.
    if (hasFile(r.DIRE_REDE, "QVUSTEMP.QVI")) r.routines.run("SEG900COR");
    if (!isBlank(afterLogin)) r.routines.run(alltrim(afterLogin));
    return flg;
}

}  // namespace rv
