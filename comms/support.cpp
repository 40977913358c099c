/*
 * Sends a user's support request and updates the program from the maker's FTP folder. A request
 * takes a text kept per user and an archive, uploads the archive directly or through the upload
 * queue, then mails through QVSENDMAIL; the remote names carry the product code stored in
 * QVSALVA.DBF. An update lists the remote program, asks the user, downloads the configured
 * installer into a private folder and starts it once its digest matches. The FTP calls of the
 * update share one connection, so its exits after the listing close it first. Both routines can
 * also be run by name through the registry.
 */
#include "comms/support.h"


#include <QPlainTextEdit>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "comms/backup.h"
#include "comms/ftp_engine.h"
#include "comms/sendmail.h"
#include "framework/settings.h"
#include "framework/house.h"
#include "framework/maker_files.h"
#include "framework/mailer.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "framework/textbox.h"
#include "platform/dbf/error.h"
#include "platform/dbf/table.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/sys/clock.h"
#include "platform/sys/machine.h"
#include "platform/sys/process.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "schema/registry.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"

namespace rv {

namespace fs = std::filesystem;

namespace {

void closeConnection() { QVFTPUP("", "", "", "", "  ", "", "F"); }

// The date (dd/mm/yyyy) and time (hh:mm) a host file was last written.
std::pair<std::string, std::string> fileStamp(const fs::path& p) {
    // An empty path, a missing file or a time that cannot be converted (year 0) gives two blank
    // strings, so callers can join the result into a message without testing it. Day 5 prints as
    // "05" and nine o'clock as "09:00".
    const FileStat st = p.empty() ? FileStat{} : statFile(p);
    if (!st.exists) return {"", ""};
    const sys::LocalTime tm = sys::localTimeOf(st.modified);
    if (tm.year == 0) return {"", ""};
    char d[32], t[16];
    std::snprintf(d, sizeof d, "%02d/%02d/%04d", tm.day, tm.month, tm.year);
    std::snprintf(t, sizeof t, "%02d:%02d", tm.hour, tm.minute);
    return {d, t};
}

// Accepts 1 to 64 ASCII letters, digits, "_", "-" and ".", but not "." or "..". With no slash,
// backslash or colon allowed, a name that passes stays one component when joined to a folder.
bool safeFileName(const std::string& n) {
    if (n.empty() || n.size() > 64 || n == "." || n == "..") return false;
    for (char c : n) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

std::string failureText() { return "Não foi possível executar esta atividade.\rAcionar a ZIRirurarozev"_cp; }

// The dialog "E-mail para ZI Rirurarozev": false unless "&OK".
bool supportTextDialog(std::string& text) {
    HouseDialog dlg("E-mail para ZI Rirurarozev", 0, 0, 20, 70, rt().OTELAO);
    dlg.setObjectName("QVMAIL");
    dlg.setCentred(true);
    auto* field = new TextBox(&dlg);
    field->setObjectName("TEXTO");
    field->setPlainText(toQ(text));
    field->setGeometry(10, 10, 540, 250);
    bool ok = false;
    houseButton(&dlg, 18, 10, "&OK", [&] {
        std::string typed;
        // Text that cannot be converted leaves the dialog open and the caller's string unchanged;
        // `ok` turns true only after a complete conversion.
        if (!fromQStrict(field->toPlainText(), typed)) {
            QV_ENTER(2, "O texto tem caracteres que o sistema não aceita."_cp);
            return;
        }
        text = typed;
        ok = true;
        dlg.done(1);
    }, 50, 14);
    houseButton(&dlg, 18, 30, "&Desistir", [&] { dlg.done(0); }, 50, 14);
    field->setFocus();
    rt().ui->runDialog(dlg);
    return ok;
}

// The product code of the backup plan; the plan is made (or given its code)
// when needed. "" after the failure message.
std::string planCode() {
    Runtime& r = rt();
    const std::string path = r.DIRE_REDE + "QVSALVA.DBF";
    try {
        if (!fileExists(path)) {
            dbf::Table::create(hostPath(path).string(), schema::findTable("QVSALVA")->fields);
            auto t = dbf::Table::open(hostPath(path).string(), dbf::OpenMode::Exclusive);
            t->appendBlank();
            t->setText("DES", "*.db* QV*. QV*.dbf SEG*.* KEVBT.BMP par.dbf *.fpt ");
            t->setText("DRV", "C");
            // Closed before the table is opened again below, because both opens ask for exclusive
            // use.
            t->close();
        }
        auto t = dbf::Table::open(hostPath(path).string(), dbf::OpenMode::Exclusive);
        // Both throws end in the handler below, so a table without the column and a row that
        // cannot be added give the same box and an empty code.
        if (!t->hasField("QVI")) throw dbf::TableError(dbf::TableError::Kind::MissingField, path, "QVI");
        t->goTop();
        if (t->eof() && !t->appendBlank()) throw dbf::TableError(dbf::TableError::Kind::Locked, path, "QVI");
        std::string code = alltrim(t->getText("QVI"));
        // A code already stored is returned as it is; the executable's code is looked up only
        // while the field is blank.
        if (code.empty()) {
            const std::string exe = executableProductCode();
            // The executable's code is kept when it is a three-character piece of this list,
            // otherwise "UXE" is stored. The length test is needed because find() also succeeds
            // for an empty string.
            code = std::string("KEVTUWROQGEZHUVVAQNUFYAV").find(exe) != std::string::npos && exe.size() == 3 ? exe
                                                                                                             : "UXE";
            t->setText("QVI", code);
        }
        t->close();
        return code;
    } catch (const dbf::TableError&) {
        r.ui->inform(failureText(), "Atenção"_cp);
        return {};
    } catch (const FileError&) {
        r.ui->inform(failureText(), "Atenção"_cp);
        return {};
    }
}

}  // namespace

// The user name is trimmed and cut to six characters before the check: " OPERADOR1 " gives
// "TTOPERAD.txt". An empty result means no usable user name, and QVMAIL stops on it.
std::string supportTextFile(const std::string& user) {
    const std::string u = left(alltrim(user), 6);
    return isSafeName(u, 6) ? "TT" + u + ".txt" : std::string();
}

// Spaces, dots and "&" become "_", and other characters outside ASCII letters, digits, "_" and "-"
// are dropped, accented ones included. "Casa & Cia." with code "UXE" and ".QVI" gives
// "Casa___Cia_UXE.QVI".
std::string supportRemoteName(const std::string& company, const std::string& code, const std::string& ext) {
    auto plain = [](const std::string& text) {
        std::string out;
        for (char c : text) {
            if (c == ' ' || c == '.' || c == '&') c = '_';
            const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                            c == '-';
            if (ok) out += c;
        }
        return out;
    };
    std::string name = plain(alltrim(company));
    const std::string tail = plain(alltrim(code)) + ext;
    // The queue's field PA holds 60 characters: a long company name is cut.
    if (name.size() + tail.size() > 60) name.resize(60 - std::min<std::size_t>(60, tail.size()));
    name += tail;
    // With nothing left of company and code, the name would be a bare extension, so "SUPORTE" goes
    // in front.
    return name == ext ? "SUPORTE" + ext : name;
}

void QVMAIL(const std::string& cProduct, const std::string&, const std::string&, const std::string&) {
    Runtime& r = rt();
    if (QV_ENTER(3, "Deseja mesmo enviar Email p/ a QV?") != 1) return;
    const std::string textName = supportTextFile(r.MUSU);
    if (textName.empty()) {
        QV_ENTER(2, "Entre no sistema com um usuário para enviar o Email."_cp);
        return;
    }
    const std::string textPath = r.DIRE_REDE + textName;
    // The text saved by the user's last request comes back for editing; the standard opening line
    // appears when the file cannot be read.
    std::string text = readFile(textPath).value_or("Verificar o(s) item(ns) abaixo:");
    if (!supportTextDialog(text)) return;
    try {
        // Saved before any archive is made or sent, since the queue below uploads this file by its
        // path. A failed save ends the request.
        atomicReplace(textPath, text);
    } catch (const FileError& e) {
        QV_ENTER(2, e.what());
        return;
    }

    std::string archive;
    bool backup = QV_ENTER(3, "Deseja fazer o BackUp p/enviar p/ QV?") == 1;
    if (!backup) {
        archive = pickFile("Selecione o arquivo p/envio", r.DIR_TEMP,
                           {"Arquivos.ZIP (*.ZIP *.zip)", "Arquivos.RAR (*.RAR *.rar)", "Outros (*.*)"});
        // Cancelling the picker, or choosing a file that is not there, leads to the backup even
        // though the user declined it.
        backup = archive.empty() || !fileExists(archive);
    }
    if (backup) {
        const std::string set = alltrim(cProduct);
        // Archives of the same set name left in the temporary folder are removed before QVSALVA
        // runs, in both letter cases because file names can be case-sensitive. The name check
        // keeps the removal to plain set names.
        if (isSafeName(set, 12))
            for (const char* ext : {".rar", ".zip", ".RAR", ".ZIP"}) removeFile(r.DIR_TEMP + set + ext);
        const std::string name = QVSALVA(set, "*");
        if (name.empty() || !fileExists(r.DIR_TEMP + name)) return;
        archive = r.DIR_TEMP + name;
    }
    const std::string code = planCode();
    if (code.empty()) return;

    const std::string remote = supportRemoteName(r.MTELA, code, ".QVI");
    // The standard opening line has 31 characters, so sending it unchanged counts as short; three
    // more characters make 34 and a long text. This decides below whether the text is queued and
    // whether the mail carries the text or the archive.
    const bool longText = text.size() > 33;
    bool delivered = QVFTPUP("", "", "", "/recebe/", archive, remote, " ", true, true).ok;
    if (!delivered) {
        std::vector<std::pair<std::string, std::string>> rows;
        if (longText) rows.push_back({textPath, supportRemoteName(r.MTELA, code, ".TXT")});
        rows.push_back({archive, remote});
        // The queue is the second attempt, after the direct upload failed. FTPSENDFILES runs only
        // if the queue could be made, and a failure here still lets the mail go out.
        delivered = makeUploadQueue(rows) && FTPSENDFILES("", "", "", "/recebe/");
    }
    if (!delivered)
        QV_ENTER(2, "O backup n\xe3o chegou ao suporte por FTP:\r" + archive +
                        (longText ? "\rO Email ao suporte segue sem ele; envie-o novamente mais tarde."
                                  : "\rEle segue anexado ao Email ao suporte."));

    const std::string to = alltrim(r.settings.get("mail.support"));
    if (to.empty()) {
        QV_ENTER(2, "Endereço de e-mail do suporte não configurado.\rO arquivo foi enviado por FTP."_cp);
        return;
    }
    MailRequest m;
    m.to = to;
    m.mode = "*";
    // A long text travels as the mail body with no attachment; otherwise the archive is attached.
    if (longText) {
        m.subject = "Chamada/Backup";
        m.text = text;
    } else {
        m.subject = "Backup";
        m.text = textName;
        m.files = {archive};
    }
    QVSENDMAIL(m);
}

std::string versionBoxText(const std::string& company, const std::string& date, const std::string& time,
                           const std::string& exe) {
    const std::string c = alltrim(company);
    // The dashes match the trimmed company name in length: "CASA" gets "----" under it.
    return c + "\r" + std::string(c.size(), '-') + "\r" + "Versão em uso: "_cp + date + " " + time + "\r(" + exe +
           ")";
}

void QVVERSAO(const std::string& cExe) {
    Runtime& r = rt();
    const fs::path self = sys::programFile();
    std::string exe = alltrim(cExe);
    fs::path stampOf = self;
    // Without a name the running program is checked. A given path is reduced to its last part,
    // "C:\QV\X.EXE" to "X.EXE", and its stamp comes from the copy in the network folder.
    if (exe.empty()) {
        exe = self.filename().string();
    } else {
        const std::size_t cut = exe.find_last_of(":\\/");
        if (cut != std::string::npos) exe = exe.substr(cut + 1);
        stampOf = findInFolder(r.DIRE_REDE, exe).path();
    }
    // The marker file QVTEMINT.QVI lets the check go on even when the connection test fails.
    if (!TEM_INTERNET(r.settings.get("ftp.maker.site")) && !fileExists(r.DIRE_REDE + "QVTEMINT.QVI")) return;
    const std::string dir = "/qvversao/";
    if (!QVFTPUP("", "", "", dir, "  ", "", "A", true, true, "QV").ok) return;
    const FtpOutcome listed = QVFTPUP("", "", "", dir, exe, "", "l", true, false);
    const auto [date, time] = fileStamp(stampOf);
    const std::string box = versionBoxText(r.MTELA, date, time, exe);
    if (listed.list.empty()) {
        closeConnection();
        QV_ENTER(2, box + "\r(Sem EXE no FTP)");
        return;
    }
    const std::string first = listed.list[0].name;
    // Both names are compared in upper case, so a listing of "x.exe" matches "X.EXE".
    if (upperName(first).find(upperName(exe)) == std::string::npos) {
        closeConnection();
        QV_ENTER(2, box + "\r(EXE errado " + first + ")");
        return;
    }
    if (QV_ENTER(3, box + "\rDeseja atualizar versão?"_cp) != 1) {
        closeConnection();
        return;
    }
    const std::string installer = alltrim(r.settings.get("update.installer"));
    const std::string digest = asciiLower(alltrim(r.settings.get("update.installer.sha256")));
    if (installer.empty() || !safeFileName(installer)) {
        closeConnection();
        QV_ENTER(2, "Não há instalador configurado para esta instalação."_cp);
        return;
    }
    // New files take upper-case names (platform/files); the copy is looked for under that name.
    std::string local;
    try {
        local = privateFolder("UPDATE") + "/" + upperName(installer);
        // An earlier copy is removed before the download, so a failed transfer cannot leave an old
        // file to be checked in its place.
        removeHostFile(local);
    } catch (const FileError& e) {
        closeConnection();
        QV_ENTER(2, e.what());
        return;
    }
    QV_AGUARDE("Pegando " + installer + " no Site");
    // The outcome of the transfer is not read here; the file's presence and its digest decide
    // below.
    QVFTPUP("", "", "", dir, installer, local, "G", true, false);
    QV_AGUARDE("", 0);
    closeConnection();
    // The copy runs only when it is the one the installation expects.
    const std::optional<std::string> bytes = isRegularFile(local) ? readHostFile(local) : std::nullopt;
    // The `bytes` test comes first, so the optional is dereferenced only when the file was read.
    const bool verified = bytes && digestMatches(*bytes, digest);
    // A failed removal is swallowed so that the message to the user still appears.
    auto removeCopy = [&] {
        try {
            removeHostFile(local);
        } catch (const FileError&) {
        }
    };
    if (!verified) {
        removeCopy();
        QV_ENTER(2, "Programa Instalador não encontrado.\rAcionar a ZIRirurarozev."_cp);
        return;
    }
    try {
        // Permissions and QVSITE.QVI, which holds the program name followed by 40 spaces, are in
        // place before the installer starts. If either step fails, it is not started.
        setFileMode(local, 0700);
        atomicReplace(r.DIRE_REDE + "QVSITE.QVI", exe + std::string(40, ' '));
    } catch (const FileError& e) {
        QV_ENTER(2, e.what());
        return;
    }
    if (sys::startProgram(local, {}, hostPath(r.DIRE_REDE).string(), false).outcome != sys::StartOutcome::Started) {
        QV_ENTER(2, "Não foi possível iniciar o instalador."_cp);
        return;
    }
    // Reached only after the installer has started; a failed start leaves this program running.
    r.routines.run("QVSAIR");
}

void registerSupportRoutines(RoutineRegistry& registry) {
    registry.add("QVMAIL", [](const std::vector<std::string>& a) { QVMAIL(a.empty() ? "" : a[0]); });
    // A call without arguments passes a blank, which QVVERSAO trims to empty and takes as the
    // running program.
    registry.add("QVVERSAO", [](const std::vector<std::string>& a) { QVVERSAO(a.empty() ? " " : a[0]); });
}

}  // namespace rv
