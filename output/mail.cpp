// Sending the previewed report by e-mail: one PDF to one recipient, or page
// by page, each page to the recipient of its record in the distribution
// list QVMAIL.DBF. The mail itself goes through the sender registered under
// kMailSender, called by name with the arguments
//   recipient, subject, text, attachment (host path, "" for none),
//   attachment's name, transport ("1" SMTP, "2" Outlook), mode
//   (" " one message, "I" open a connection, "S" send on it, "F" close it)
// and answering in RET_VAL: 1 when done, anything else when not.
#include <QPlainTextEdit>
#include <filesystem>

#include "framework/areas.h"
#include "framework/descriptor.h"
#include "framework/house.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "framework/textbox.h"
#include "framework/tvget.h"
#include "output/outfiles.h"
#include "output/preview.h"
#include "output/printer.h"
#include "platform/files/fileops.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/print/render.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"

namespace fs = std::filesystem;

namespace rv {

using outfiles::plainName;
using outfiles::withSlash;

namespace {


// A missing file and an unreadable one both give "", which the callers take as no preset.
std::string fileText(const std::string& folder, const std::string& name) {
    std::string f = findInFolder(folder, name).str();
    if (f.empty()) return "";
    auto t = readFile(f);
    return t ? *t : std::string();
}

// Removes the characters wherever they occur, not only at the ends; with a blank in `chars` the
// words of a text run together.
std::string strip(const std::string& s, const std::string& chars) {
    std::string out;
    for (char c : s)
        if (chars.find(c) == std::string::npos) out += c;
    return out;
}

bool send(const std::vector<std::string>& args) {
    Runtime& r = rt();
    // Cleared first, so that a sender that sets no answer counts as failed and a 1 left by an
    // earlier call is not mistaken for success.
    r.RET_VAL = 0;
    if (!r.routines.run(kMailSender, args)) return false;
    return r.RET_VAL == 1;
}

}  // namespace

// A recipient from the distribution list: one address, no line breaks.
bool acceptableRecipient(const std::string& address) {
    // A blank anywhere refuses the address, so callers trim it first. Commas and semicolons are
    // refused so that one field cannot name several recipients.
    return !address.empty() && address.find('@') != std::string::npos &&
           address.find_first_of("\r\n,;<> \t") == std::string::npos;
}

// The attachment's name of a document number: only letters, digits, "-"
// and "_" (slashes and anything else become "_").
std::string attachmentName(const std::string& doc) {
    // "123/4" becomes "N123_4.PDF"; a number shorter than two characters after trimming gets the
    // fixed name instead.
    std::string d = alltrim(doc);
    if (d.size() < 2) return "ENVIAR.PDF";
    std::string out = "N";
    // The unsigned type keeps isalnum within its allowed range for accented characters, and the
    // test against 128 then turns these into "_" whatever the locale says.
    for (unsigned char c : d)
        out += (std::isalnum(c) && c < 128) || c == '-' || c == '_' ? char(c) : '_';
    return out + ".PDF";
}

// Makes the PDFs first, asks for recipient, subject and text in one dialog, sends, and finally
// removes the temporary files. A usable QVMAIL.DBF switches from one message to one message per
// page. The folder and name in previewFiles() are shared with the preview and changed for GeraArq,
// so each way out after that change has to put them back.
void EnviaEmail(QWidget* parent, int range, int from, int to, const std::string& callMode) {
    (void)parent;
    Runtime& r = rt();
    PreviewWindow* w = openPreview();
    if (!w) return;
    if (!r.routines.has(kMailSender)) {
        QV_ENTER(2, "Envio de EMail não disponível."_cp);
        return;
    }
    TPrinter& o = w->printer();
    PreviewFiles& pf = previewFiles();
    const std::string keepDir = pf.DIRARQ, keepName = pf.NOMARQ;
    const std::string temp = withSlash(r.DIR_TEMP);
    const int count = int(o.aMeta.size());
    // Zero, a negative number or a page past the end all mean up to the last page.
    if (to <= 0 || to > count) to = count;
    // Attachments are made in the private temporary folder.
    std::string docName = plainName(alltrim(o.cDocument));
    if (docName.empty()) docName = "ANEXO";
    const std::string listFile = findInFolder(r.DIR_TEMP, "QVMAIL.DBF").str();
    std::unique_ptr<dbf::Table> list;
    if (!listFile.empty()) {
        try {
            list = dbf::Table::open(listFile, dbf::OpenMode::Exclusive);
            // An empty list, like one that cannot be opened, drops back to the single message.
            if (list->recCount() == 0) list.reset();
        } catch (const std::exception&) {
            list.reset();
        }
    }
    const bool perPage = list != nullptr;
    std::string attachment;
    std::vector<std::string> pagePdfs;
    if (perPage) {
        makeFolder(temp + "QVMAIL");
        QV_AGUARDE("Preparando EMail", 8, "otelao", " ", to);
        // Starts at page 1 whatever `from` says, because page n belongs to record n of the list;
        // entry p - 1 of pagePdfs holds page p, for example Page0007.PDF in entry 6.
        for (int p = 1; p <= to; ++p) {
            std::string f = temp + "QVMAIL/Page" + strzero(p, 4) + ".PDF";
            pagePdfs.push_back(BuildPdf(o.aMeta, f, p, p));
            QV_AGUARDE("", 81);
        }
        QV_AGUARDE("", 82);
    } else {
        // GeraArq gets no path as an argument; the target folder and name are handed over through
        // these two fields.
        pf.DIRARQ = temp;
        pf.NOMARQ = docName;
        attachment = GeraArq(parent, range, from, to, "*");
        if (attachment.empty()) {
            QV_ENTER(2, "Não foi possível gerar o arquivo do EMail."_cp);
            pf.DIRARQ = keepDir, pf.NOMARQ = keepName;
            return;
        }
    }
    // Presets.
    std::string recipient = strip(fileText(r.DIR_TEMP, "QVULTMAI"), "\r\n ");
    // A recipient left in QVPROMAI.TXT takes precedence over the one remembered from the last
    // mail.
    std::string preset = strip(fileText(r.DIR_TEMP, "QVPROMAI.TXT"), "\r\n ");
    if (!preset.empty()) recipient = preset;
    recipient = left(recipient, 150);
    std::string subject = left(strip(fileText(r.DIR_TEMP, "QVMAIASS"), "\r\n"), 150);
    std::string text = fileText(r.DIR_TEMP, "QVMAITXT");
    // A text file named after MUSU replaces the general text when it is not empty.
    std::string own = fileText(r.DIR_TEMP, alltrim(r.MUSU) + ".TXT");
    if (!own.empty()) text = own;
    if (isBlank(subject)) subject = o.cDocument;
    // Only a notice in a read-only field; the page branch takes its addresses from the list and
    // does not use this value.
    if (perPage) recipient = "CADA PÁGINA SERÁ DIRECIONADA P/O RESPECTIVO EMAIL"_cp;
    int transport = !findInFolder(r.DIR_TEMP, "OUTLOOK.QVI").empty() || !findInFolder(r.DIRE_REDE, "OUTLOOK.QVI").empty() ? 2 : 1;

    // Padded to give the fields 150 characters to type in; the blanks are trimmed off again after
    // the dialog.
    std::string to150 = padr(recipient, 150), subj = padr(subject, 150);
    HouseDialog dlg("Enviar " + (perPage ? temp + "QVMAIL/" : attachment), 0, 0, 16, 70, w);
    dlg.setObjectName("ENVIAR");
    houseSay(&dlg, 0.6, 1, "Para ");
    TVGetOptions op;
    op.row = 0.6, op.col = 8, op.width = 230;
    op.value = GetBinding::of(to150);
    op.name = "PARA";
    op.readOnly = perPage;
    new TVGet(&dlg, op);
    houseSay(&dlg, 1.8, 1, "Assunto ");
    TVGetOptions oa;
    oa.row = 1.8, oa.col = 8, oa.width = 230;
    oa.value = GetBinding::of(subj);
    oa.name = "ASSUNTO";
    new TVGet(&dlg, oa);
    houseSay(&dlg, 3.0, 1, "Texto ");
    auto* body = new TextBox(&dlg);
    body->setObjectName("TEXTO");
    body->setPlainText(toQ(text));
    body->setGeometry(64, 80, 440, 120);
    // Stays null in page mode, where the sender is called with transport "1" throughout.
    RadioGroup* via = nullptr;
    if (!perPage) via = houseRadioGroup(&dlg, 9.5, 2, {"&SMTP", "&Outlook", "Express"}, 50, 8, transport);
    bool ok = false;
    houseButton(&dlg, 12, 20, "&Ok", [&] { ok = true; dlg.accept(); }, 40, 12);
    houseButton(&dlg, 12, 32, "&Desistir", [&] { dlg.reject(); }, 40, 12);
    r.ui->runDialog(dlg);
    // The preset serves for one dialog only and is removed whether the user confirms or gives up.
    if (std::string f = findInFolder(r.DIR_TEMP, "QVPROMAI.TXT").str(); !f.empty()) removeFile(f);
    text = fromQ(body->toPlainText());
    recipient = alltrim(to150);
    subject = alltrim(subj);
    if (via) transport = via->value();
    if (!perPage) {
        // Remembered even when the user gives up. A failed write is ignored, since it costs only
        // the next preset.
        try {
            atomicReplace(temp + "QVULTMAI", recipient);
        } catch (const FileError&) {
        }
    }
    if (ok && !perPage) {
        if (!acceptableRecipient(recipient)) {
            QV_ENTER(2, "Endereço de EMail inválido: "_cp + recipient);
        } else if (send({recipient, subject, text, callMode == "*" ? "" : attachment, docName + ".PDF",
                         std::to_string(transport), " "})) {
            // The sender has told the user (mode " "), with any refused address.
        } else {
            QV_ENTER(2, "EMail não enviado."_cp);
        }
    } else if (ok && perPage) {
        // The presence of a file in DIRE_REDE switches each of these: all mail to the support
        // address, a separate message per call, or leaving the files for another program.
        const bool toSupport = !findInFolder(r.DIRE_REDE, "QVNAOMAI").empty();
        const std::string support = alltrim(r.settings.get("mail.support", ""));
        const bool oneByOne = !findInFolder(r.DIRE_REDE, "QVUMAUM").empty();
        const bool handOver = !findInFolder(r.DIRE_REDE, "QVPDF.TXT").empty();
        // When handing over, no connection is needed and the loop runs at once; otherwise a failed
        // opening skips it and the user is told that 0 were sent.
        bool open = handOver || send({"", subject, "", "", "", "1", "I"});
        int sent = 0, refused = 0;
        if (open) {
            QV_AGUARDE("Enviando EMail para", 8, "otelao", " ", double(list->recCount()));
            for (std::uint32_t n = 1; n <= list->recCount() && int(n) <= to; ++n) {
                list->goTo(n);
                QV_AGUARDE("", 81);
                std::string mai = trim(list->getText("MAI"));
                // A record without an address is passed over and counted neither as sent nor as
                // refused, unless everything goes to support.
                if (isBlank(mai) && !toSupport) continue;
                std::string dest = toSupport ? support : alltrim(mai);
                if (!acceptableRecipient(dest) || pagePdfs.size() < n || pagePdfs[n - 1].empty()) {
                    ++refused;
                    continue;
                }
                std::string doc = list->hasField("DOC") ? list->getText("DOC") : "";
                std::string name = attachmentName(doc);
                // The page is copied under the name the recipient is to see. With handOver this
                // copy stays in the folder; otherwise it is discarded after the call.
                std::string copy = temp + name;
                try {
                    copyFileAtomic(pagePdfs[n - 1], copy);
                } catch (const FileError&) {
                    ++refused;
                    continue;
                }
                // Where the list has a TEX field it replaces the dialog's text, even when it is
                // blank.
                std::string msg = list->hasField("TEX") ? trim(list->getText("TEX")) : text;
                bool done;
                if (handOver) {
                    // Another program sends: the page and its recipient are left for it.
                    try {
                        // Cutting the four characters of ".PDF" gives the pair one stem, such as
                        // N123_4.PDF and N123_4.TXT. The PDF is already in place when the address
                        // file appears.
                        atomicReplace(temp + name.substr(0, name.size() - 4) + ".TXT", dest);
                        done = true;
                    } catch (const FileError&) {
                        done = false;
                    }
                } else {
                    done = send({dest, subject, msg, copy, name, "1", oneByOne ? " " : "S"});
                    discardFile(copy);
                }
                if (done) {
                    // The mark is extra: if the record cannot be locked it stays unmarked, but the
                    // message still counts as sent.
                    if (list->hasField("FOI") && list->lockRecord()) {
                        list->setText("FOI", "*");
                        list->commit();
                        list->unlock();
                    }
                    ++sent;
                } else {
                    ++refused;
                }
            }
            QV_AGUARDE("", 82);
            if (!handOver && !oneByOne) send({"", "NFSe", "", "", "", "1", "F"});
            try {
                // An empty file left once the loop has run, even if some pages were refused; it is
                // not written when the connection could not be opened.
                atomicReplace(temp + "QVMAIL.FOI", "");
            } catch (const FileError&) {
            }
        }
        QV_ENTER(2, "EMails enviados: " + std::to_string(sent) +
                        (refused ? "\rNão enviados: "_cp + std::to_string(refused) : std::string()));
    }
    // The numbered page files were only sources for the named copies, so they go in every case,
    // also when the dialog was given up.
    for (const auto& f : pagePdfs)
        if (!f.empty()) discardFile(f);
    // Beside the e-invoice program the mailed PDF stays.
    if (!attachment.empty() && findInFolder(r.DIRE_REDE, "ZIB.EXE").empty()) discardFile(attachment);
    pf.DIRARQ = keepDir, pf.NOMARQ = keepName;
}

}  // namespace rv
