/*
 * Sends mail over SMTP or hands it to the desktop mail program. QVSENDMAIL is the centre: it
 * checks the request, loads the user's account, completes the recipient and files, and then picks
 * a route by mode, by via and by marker files in the data folder. Modes "I", "S" and "F" open, use
 * and close one kept connection, modes " " and "1" do all three in one call, and mode "*" uses a
 * connection of its own for each message. The routes share the kept client in O_SMTP and the
 * attachment names in shownNames, and report through SendProgress, whose pump keeps the window
 * alive and carries the cancel button's answer.
 */
#include "comms/sendmail.h"


#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <chrono>
#include <map>
#include <filesystem>
#include <memory>

#include "comms/mailaccount.h"
#include "framework/settings.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "platform/files/paths.h"
#include "platform/net/smtp.h"
#include "platform/sys/clock.h"
#include "platform/sys/process.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"

namespace rv {

namespace {

using net::MailAttachment;
using net::MailMessage;
using net::SmtpClient;
using net::SmtpServer;

// O_SMTP: the connection kept between calls (modes "I", "S", "F").
std::unique_ptr<SmtpClient>& O_SMTP() {
    // A null pointer means that no connection is open; the functions below test it before they use
    // the client.
    static std::unique_ptr<SmtpClient> c;
    return c;
}

bool marker(const std::string& name) { return fileExists(rt().DIRE_REDE + name); }

void box(const std::string& text) { QV_ENTER(2, text); }

// Drops the space character alone. Tabs and line breaks stay in the text, so the line break check
// made after composeMail still finds them.
std::string noBlanks(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}

std::string noAngles(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != '<' && c != '>') out += c;
    return out;
}

// Takes one blank out of the first pair found until no pair is left, so a run of three blanks
// shrinks to one in two passes.
std::string squeeze(std::string s) {
    for (auto p = s.find("  "); p != std::string::npos; p = s.find("  ")) s.erase(p, 1);
    return s;
}

bool endsWithNoCase(const std::string& s, const std::string& tail) {
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the tail.
    return s.size() >= tail.size() && asciiUpper(s.substr(s.size() - tail.size())) == asciiUpper(tail);
}

// The bare file name of a program path.
std::string bareName(const std::string& path) {
    // Backslash, slash and colon all count as separators, so "C:X.TXT" and "C:\\DIR\\X.TXT" both
    // give "X.TXT".
    auto p = path.find_last_of("\\/:");
    return p == std::string::npos ? path : path.substr(p + 1);
}

// Recipients split at "," and ";", stripped of "<" and ">", trimmed.
std::vector<std::string> recipients(const std::string& to) {
    std::vector<std::string> out;
    std::string cur;
    // The added ";" closes the last address, so no extra step is needed after the loop. Empty
    // parts, as in "a;;b", are dropped.
    for (char c : noAngles(to) + ";") {
        if (c == ',' || c == ';') {
            std::string t = alltrim(cur);
            if (!t.empty()) out.push_back(t);
            cur.clear();
        } else {
            cur += c;
        }
    }
    return out;
}

// The Date header from the program's clock, in the workstation's zone.
std::string dateHeader() {
    DateTime now = rt().clock.now();
    using namespace std::chrono;
    year_month_day ymd{year(now.date.year), month(unsigned(now.date.month)), day(unsigned(now.date.day))};
    // Fixed English names, because the Date header requires them whatever language the workstation
    // uses.
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // An impossible date returns an empty text here, before the month is used as an index into the
    // table.
    if (!ymd.ok()) return {};
    // c_encoding counts from Sunday as 0, which is the order of the days table.
    unsigned wd = weekday(sys_days(ymd)).c_encoding();
    const long off = sys::utcOffsetMinutes(
        sys::LocalTime{now.date.year, now.date.month, now.date.day, now.hour, now.minute, now.second});
    char buf[64];
    // The sign is printed apart from the absolute offset, so that hours and minutes both come out
    // positive: -180 gives "-0300" and 330 gives "+0530".
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", days[wd], now.date.day,
                  months[now.date.month - 1], now.date.year, now.hour, now.minute, now.second, off < 0 ? '-' : '+',
                  std::labs(off) / 60, std::labs(off) % 60);
    return buf;
}

// The window shown while a message goes: its text, a meter and "&Cancelar".
// It is application-modal, so its button answers even under a wait window,
// and the rest of the program keeps painting.
class SendProgress {
public:
    void show(const std::string& text) {
        // Without a QApplication there can be no widgets. dlg_ then stays null, and pump and hide
        // allow for that.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
        // The window is built at the first call; later calls change the text and put the meter
        // back to its busy state.
        if (!dlg_) {
            dlg_ = std::make_unique<QDialog>(rt().OTELAO);
            dlg_->setObjectName("QVSENDMAIL_PROGRESS");
            dlg_->setWindowTitle(toQ("Aguarde..."));
            dlg_->setWindowModality(Qt::ApplicationModal);
            auto* lay = new QVBoxLayout(dlg_.get());
            label_ = new QLabel(dlg_.get());
            bar_ = new QProgressBar(dlg_.get());
            // A range of 0 to 0 makes Qt show a busy bar, used until a total is known.
            bar_->setRange(0, 0);
            auto* cancel = new QPushButton(toQ("&Cancelar"), dlg_.get());
            // The click only sets a flag, which pump reports at its next call. Nothing clears the
            // flag, so a cancelled SendProgress stays cancelled and each send needs a new one.
            QObject::connect(cancel, &QPushButton::clicked, [this] { cancelled_ = true; });
            lay->addWidget(label_);
            lay->addWidget(bar_);
            lay->addWidget(cancel);
            dlg_->resize(360, 110);
        }
        label_->setText(toQ(text));
        bar_->setRange(0, 0);
        dlg_->show();
        // Lets the window paint before the caller starts a connection that may block.
        QApplication::processEvents();
    }
    // Moves the meter, lets Qt handle waiting events and returns false once the user has
    // cancelled. The events are what make the cancel button answer during a send.
    bool pump(std::int64_t done, std::int64_t total) {
        if (dlg_ && dlg_->isVisible()) {
            if (total > 0) {
                // The share is scaled to thousandths in 64 bits before the cast, so large byte
                // counts fit the int of the bar: 512000 of 2048000 gives 250.
                bar_->setRange(0, 1000);
                bar_->setValue(int(done * 1000 / total));
            }
            QApplication::processEvents();
        }
        return !cancelled_;
    }
    void hide() {
        if (dlg_) dlg_->hide();
    }
    bool cancelled() const { return cancelled_; }
    // The function holds a pointer to this object, so it may be called only while the SendProgress
    // lives.
    net::Pump pumpFn() {
        return [this](std::int64_t d, std::int64_t t) { return pump(d, t); };
    }
    ~SendProgress() { hide(); }

private:
    std::unique_ptr<QDialog> dlg_;
    QLabel* label_ = nullptr;
    QProgressBar* bar_ = nullptr;
    bool cancelled_ = false;
};

// A line in the main window's message bar.
void barMessage(const std::string& text) {
    if (auto* w = qobject_cast<QMainWindow*>(rt().OTELAO)) w->statusBar()->showMessage(toQ(text));
}

// With SSL on, port 465 speaks TLS from the first byte, and any other port, such as 587, starts
// plain and upgrades with STARTTLS.
net::TlsMode tlsFor(bool ssl, int port) {
    if (!ssl) return net::TlsMode::None;
    return port == 465 ? net::TlsMode::Implicit : net::TlsMode::StartTls;
}

std::string lowerHost(std::string s) {
    // The cast matters for accented letters: std::tolower has undefined behaviour for a negative
    // char.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The private setting that lets this user log in to `host` without TLS.
std::string plainAuthKey(const std::string& host) { return "mail.plainAuth." + lowerHost(alltrim(host)); }

// A password goes only over TLS, unless this user's private settings allow
// plain authentication for that host: a login without SSL asks for STARTTLS.
bool tlsForced(const std::string& host, bool ssl, const std::string& login) {
    // With SSL on TLS is already in use, and without a login there is no password to protect.
    if (ssl || alltrim(login).empty()) return false;
    try {
        return privateSetting(plainAuthKey(host)) != "S";
    } catch (const FileError&) {
        // Settings that cannot be read count as no permission, so TLS is still demanded.
        return true;
    }
}

// Why a login without SSL was not sent (appended to the failure's box).
std::string plainRefusal(const std::string& host) {
    // Stays empty when the settings path cannot be found; the message is then shown without it.
    std::string where;
    try {
        where = settingsPath(SettingsScope::User, rt().DIRE_REDE);
    } catch (const FileError&) {
    }
    return "\rA senha s\xf3 \xe9 enviada por conex\xe3o segura (TLS) e o servidor " + host +
           " n\xe3o a ofereceu; a senha n\xe3o foi enviada.\rPara permitir login sem TLS neste servidor: " +
           plainAuthKey(host) + "=S nas configura\xe7\xf5" "es particulares (" + where + ").";
}

// The server of a send; `login` the name that will log in ("" none).
SmtpServer serverOf(const std::string& host, int port, bool ssl, const std::string& login = "") {
    SmtpServer s;
    s.host = host;
    s.port = port;
    s.tls = tlsFor(ssl, port);
    // Overrides the None that tlsFor gives without SSL. For example, port 25 with SSL off and a
    // login name set is connected with STARTTLS, unless the user's private setting for the host is
    // "S".
    if (tlsForced(host, ssl, login)) s.tls = net::TlsMode::StartTls;
    s.caFile = rt().settings.get("mail.caFile");
    return s;
}

// Names the caller chose for its attachments (path -> name), for this call.
std::map<std::string, std::string>& shownNames() {
    // The key is the trimmed path, the same form existingFiles returns, so attachmentsOf can find
    // it. QVSENDMAIL empties the map at each call that gets as far as composing.
    static std::map<std::string, std::string> names;
    return names;
}

// Attachments from where they are; the bare name (or the caller's) is only
// the name shown.
std::vector<MailAttachment> attachmentsOf(const std::vector<std::string>& files) {
    std::vector<MailAttachment> out;
    for (auto& f : files) {
        std::string name = bareName(f);
        if (auto it = shownNames().find(f); it != shownNames().end()) {
            // The given name is cut to its last part and ignored when it is blank or holds a line
            // break; the file's own name is then shown.
            std::string given = bareName(alltrim(it->second));
            if (!given.empty() && !net::hasLineBreak(given)) name = given;
        }
        out.push_back({hostPath(f).string(), name, ""});
    }
    return out;
}

// Every empty name or missing file dropped.
std::vector<std::string> existingFiles(const std::vector<std::string>& files) {
    std::vector<std::string> out;
    for (auto& f : files)
        if (!alltrim(f).empty() && fileExists(alltrim(f))) out.push_back(alltrim(f));
    return out;
}

void eraseFiles(const std::vector<std::string>& files) {
    for (auto& f : files) removeFile(f);
}

// A missing or unreadable file gives an empty text, which callers treat as no content.
std::string readText(const std::string& path) {
    auto t = readFile(path);
    return t ? *t : std::string();
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    // An empty search text would match at every position and the loop would not end.
    if (from.empty()) return s;
    // The search goes on after the inserted text, so a replacement that contains the search text,
    // as with the SRC prefix in desktopRoute, is not replaced again.
    for (auto p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
    return s;
}

// --- the kept connection ----------------------------------------------------------

const std::string kLoginFailed =
    "Erro ao tentar autentica\xe7\xe3o.\rVer 'Acesso a Internet' no Sistema.\rDevem ter trocado a SENHA da Internet.\r";

// Closes and forgets the kept connection. Failure, which includes having no connection open, is
// told in a box, while success is shown only under the DEVAZE marker.
bool closeConnection() {
    auto& c = O_SMTP();
    bool ok = c && c->close();
    // The error text is copied before the reset, which destroys the client that holds it.
    std::string err = c ? c->lastError() : std::string("Sem conex\xe3o aberta.");
    c.reset();
    if (ok) {
        if (marker("DEVAZE")) box("Conex\xe3o fechada.");
    } else {
        box("Erro ao tentar fechar a conex\xe3o.\r" + err);
    }
    return ok;
}

// Connects and logs in, leaving the client in O_SMTP on success and a null pointer on failure, so
// a later send can tell the two apart.
bool openConnection(const MailAccount& acc, const std::string& to, SendProgress& progress) {
    if (marker("DEVAZE"))
        box("De: " + acc.sender + "\rPara: " + to + "\rServidor: " + acc.server + "\rLogin: " + acc.login +
            "\rSenha: " + std::string(alltrim(acc.password).size(), '*') + "\rPorta: " + std::to_string(acc.port));
    progress.show("Conectando ao servidor SMTP !");
    auto& c = O_SMTP();
    // The assignment destroys a client still kept from an earlier call.
    c = std::make_unique<SmtpClient>();
    c->setPump(progress.pumpFn());
    if (!c->connect(serverOf(acc.server, acc.port, acc.ssl == "T", acc.login))) {
        // The modal progress window is hidden before a box asks for an answer; the other failure
        // paths do the same.
        progress.hide();
        box("Erro ao tentar estabelecer conex\xe3o\r" + acc.server + "\r" + c->lastError() +
            (tlsForced(acc.server, acc.ssl == "T", acc.login) ? plainRefusal(acc.server) : std::string()));
        c.reset();
        return false;
    }
    if (marker("DEVAZE")) {
        progress.hide();
        box("Conectado ao servidor SMTP !");
    }
    // An account without a login name is used without authentication.
    if (!acc.login.empty()) {
        if (c->login(acc.login, acc.password, net::AuthMech::Login)) {
            if (marker("DEVAZE")) box("Autentica\xe7\xe3o padr\xe3o conclu\xed" "da.");
        } else {
            progress.hide();
            box(kLoginFailed + acc.login + "\r" + c->lastError());
            // A refused LOGIN is reported first, and CRAM-MD5 is then tried on the same
            // connection. When the second try works, the user has seen one error box and the send
            // still goes on.
            if (!c->login(acc.login, acc.password, net::AuthMech::CramMd5)) {
                box(kLoginFailed + acc.login + "\r" + c->lastError());
                c->close();
                c.reset();
                return false;
            }
            if (marker("DEVAZE")) box("Autentica\xe7\xe3o MD5 concluida.");
        }
    }
    progress.hide();
    return true;
}

// --- the direct channels (mode "*") ------------------------------------------------

struct DirectResult {
    bool ok = false;
    std::string error;
};

// Sends one message over a client of its own and leaves O_SMTP alone. It shows no box: the reason
// comes back in the result, so that each caller can word its own message.
DirectResult directSend(const SmtpServer& server, const std::string& login, const std::string& password,
                        const MailMessage& m, SendProgress& progress) {
    SmtpClient c;
    c.setPump(progress.pumpFn());
    // The message is checked before the connection, so one that cannot be sent never reaches the
    // server.
    if (std::string why = net::checkMessage(m); !why.empty()) return {false, why};
    if (!c.connect(server)) return {false, c.lastError()};
    if (!login.empty() && !c.login(login, password, net::AuthMech::Any)) return {false, c.lastError()};
    bool ok = c.send(m, true);
    // Read before close, so the text belongs to the send and not to the closing.
    std::string err = c.lastError();
    c.close();
    return {ok, err};
}

// Joins the paths with ";", the form EMAILSSL splits again.
std::string attachList(const std::vector<std::string>& files) {
    std::string out;
    for (auto& f : files) out += (out.empty() ? "" : ";") + f;
    return out;
}

// Builds the message for the direct channel and sends it with directSend. With firstForm set, the
// body file, the marker pictures and the DEVAZESM box are all passed over.
bool cdoSend(bool firstForm, const MailAccount& acc, const std::string& from, const std::string& to,
             const std::string& subject, const std::string& text, const std::vector<std::string>& files,
             bool ssl, const MailRequest& r, SendProgress& progress) {
    MailMessage m;
    m.from = from;
    m.to = recipients(to);
    m.subject = subject;
    // A plain text (the support call, a listing's note) keeps its line
    // breaks as text/plain; a text that is a page, or asked as HTML, goes
    // as HTML.
    m.html = r.html || alltrim(text).rfind('<', 0) == 0;
    m.body = text;
    m.date = dateHeader();
    m.attachments = attachmentsOf(files);
    if (!firstForm) {
        std::string picture;
        bool after = false;
        // KEVBD.JPG wins when both pictures exist and goes below the text; KEVBA.JPG goes above
        // it.
        if (marker("KEVBD.JPG")) picture = rt().DIRE_REDE + "KEVBD.JPG", after = true;
        else if (marker("KEVBA.JPG")) picture = rt().DIRE_REDE + "KEVBA.JPG";
        if (r.html && !isBlank(r.bodyFile) && fileExists(r.bodyFile)) {
            // The body file's ending decides its use: an HTM file becomes the body, a DOC or TXT
            // file leaves the text as it is, and any other file is taken as a picture shown inside
            // the page.
            if (endsWithNoCase(r.bodyFile, "HTM")) {
                m.body = readText(r.bodyFile);
            } else if (!endsWithNoCase(r.bodyFile, "DOC") && !endsWithNoCase(r.bodyFile, "TXT")) {
                m.body = "<html><head><title></title></head><body>" + text +
                         "<BR> <img src='cid:imagem' alt='imagem'></body></html>";
                m.html = true;
                // The last value is the content id and must equal the name after "cid:" in the
                // page, or the picture is not shown in its place.
                m.attachments.push_back({hostPath(r.bodyFile).string(), bareName(r.bodyFile), "imagem"});
            }
        } else if (!picture.empty()) {
            // HTML ignores plain line breaks, so they become <BR> before the text is put in a
            // page.
            std::string t = replaceAll(text, "\r\n", "<BR>");
            std::string img = "<p><img src='cid:id_imagen10'></p>";
            m.body = after ? "<p>" + t + "</p>" + img : img + "<p>" + t + "</p>";
            m.html = true;
            m.attachments.push_back({hostPath(picture).string(), bareName(picture), "id_imagen10"});
        }
        if (marker("DEVAZESM"))
            box("De: " + from + "\rPara: " + to + "\rAssunto: " + subject + "\rTexto: " + left(text, 60) +
                "\rAnexo: " + (files.empty() ? std::string() : files[0]) + "\rSSL: " + (ssl ? "T" : "F") +
                "\rLogin: " + acc.login + "\rServidor: " + acc.server + "\rPorta: " + std::to_string(acc.port));
    }
    auto res = directSend(serverOf(acc.server, acc.port, ssl, acc.login), acc.login, acc.password, m, progress);
    progress.hide();
    if (!res.ok && tlsForced(acc.server, ssl, acc.login)) res.error += plainRefusal(acc.server);
    if (!res.ok)
        box(std::string("N\xe3o Foi poss\xedvel Enviar o eMail!") + (firstForm ? " (ADO)" : "") + "\r\nDe: " + from +
            "\r\nPara: " + to + "\r\nAssunto: " + subject + "\r\nTexto: " + left(text, 60) + "\r\nAnexo: " +
            (files.empty() ? std::string() : files[0]) + "\r\nSSL: " + (ssl ? "T" : "F") + "\r\nLogin: " +
            acc.login + "\r\nCIP: " + acc.server + "   PORTA: " + std::to_string(acc.port) +
            "\r\nMensagem: " + res.error);
    return res.ok;
}

bool directChannels(const MailAccount& acc, std::string from, std::string to, std::string subject,
                    const std::string& text, const std::vector<std::string>& files, const MailRequest& r,
                    SendProgress& progress) {
    // Both addresses lose their angle brackets once here, so every channel below gets them bare.
    from = noAngles(from);
    to = noAngles(to);
    bool ssl = acc.ssl == "T" ? true
             : acc.ssl == "F" ? false
                              : asciiUpper(readMarkerValue(rt().DIRE_REDE + "QVMAIESP.QVI")) == "T";
    subject = squeeze(subject);
    // The presence of the program only selects this route; EMAILSSL connects with SmtpClient and
    // does not start it.
    if (fileExists(rt().DIRE_REDE + "SSL\\STUNNEL.EXE"))
        return EMAILSSL(to, from, acc.password, acc.server, acc.port, subject, text, attachList(files), ssl);
    progress.show("Enviando email p/ " + to);
    if (marker("QVMAIESP.NEW")) {
        // The marker file itself holds the POP3 host name. Line ends and blanks are taken out, and
        // when nothing is left the setting is used.
        std::string pop = noBlanks(replaceAll(replaceAll(readText(rt().DIRE_REDE + "QVMAIESP.NEW"), "\r", ""), "\n", ""));
        if (pop.empty()) pop = rt().settings.get("mail.pop3Server");
        int popPort = std::atoi(rt().settings.get("mail.pop3Port", ssl ? "995" : "110").c_str());
        // Built with SSL off because tlsFor knows the implicit port of SMTP, not of POP3; the next
        // line sets the mode for POP3, where 995 is the implicit port. With SSL off, the login
        // name still makes serverOf ask for STARTTLS.
        SmtpServer ps = serverOf(pop, popPort, false, acc.login);
        if (ssl) ps.tls = popPort == 995 ? net::TlsMode::Implicit : net::TlsMode::StartTls;
        std::string err;
        // Some servers accept mail only from a computer that has just logged in to the mailbox, so
        // this login comes first and its failure stops the send.
        if (!net::popLogin(ps, acc.login, acc.password, &err, progress.pumpFn())) {
            progress.hide();
            if (tlsForced(pop, ssl, acc.login)) err += plainRefusal(pop);
            box("N\xe3o foi poss\xedvel entrar no servidor POP3 " + pop + "\r" + err);
            return false;
        }
        MailMessage m;
        m.from = from;
        m.to = recipients(to);
        m.subject = subject;
        m.body = text;
        m.date = dateHeader();
        m.attachments = attachmentsOf(files);
        auto res = directSend(serverOf(acc.server, acc.port, ssl, acc.login), acc.login, acc.password, m, progress);
        progress.hide();
        if (!res.ok && tlsForced(acc.server, ssl, acc.login)) res.error += plainRefusal(acc.server);
        if (!res.ok) box("Erro ao tentar enviar o email\rMotivo: " + res.error + "\rPara: " + to);
        return res.ok;
    }
    // The QVMAIADO.QVI marker selects the first form, which sends the text and files without any
    // picture handling.
    return cdoSend(marker("QVMAIADO.QVI"), acc, from, to, subject, text, files, ssl, r, progress);
}

// --- the desktop mail program (via 2 and 3) ------------------------------------------

bool desktopRoute(const MailRequest& r, std::string from, const std::string& to,
                  const std::string& subject, std::string text, std::vector<std::string> files) {
    Runtime& rtm = rt();
    // Takes off one bracket at each end, for the summary shown to the user. The sender is not
    // passed to the program.
    if (!from.empty() && from.front() == '<') from.erase(0, 1);
    if (!from.empty() && from.back() == '>') from.pop_back();
    std::string page;
    if (r.html) {
        std::string bodyFile = alltrim(r.bodyFile);
        if (endsWithNoCase(bodyFile, "HTM")) {
            page = readText(bodyFile);
            std::string folder = hostPath(rtm.DIRE_REDE).string() + "/";
            // The page will be opened from the temporary folder, so its relative picture names get
            // the data folder in front: src="a.jpg" becomes src="<folder>/a.jpg".
            page = replaceAll(replaceAll(page, "SRC=\"", "SRC=\"" + folder), "src=\"", "src=\"" + folder);
        } else if (endsWithNoCase(bodyFile, "DOC") || endsWithNoCase(bodyFile, "TXT")) {
            text = readText(bodyFile);
        } else {
            page = readText(rtm.DIRE_REDE + "QVHTML.HTM");
            page = replaceAll(page, "ARQUIVOX", bodyFile.empty() ? std::string("c:\\kev\\nat.bmp") : bodyFile);
        }
        // When a page was made it becomes the only attachment, replacing the caller's files, and
        // the body text is emptied.
        if (!page.empty()) {
            atomicReplace(rtm.DIR_TEMP + "HTML.HTM", page);
            files = {rtm.DIR_TEMP + "HTML.HTM"};
            text.clear();
        }
    }
    // Three attachments at most on this route; the rest are dropped.
    if (files.size() > 3) files.resize(3);
    for (auto& f : files)
        if (f.find('\\') == std::string::npos && f.find('/') == std::string::npos && f.find(':') == std::string::npos)
            f = rtm.DIRE_REDE + f;
    std::string confirm = marker("QVOUTLOO.QVI") ? "Confirmar Envio<==" : "Sem Confirmar Envio<==";
    std::string summary = "De: " + from + "<==\rPara: " + to + "<==\rAss: " + subject + "<==\r" + rtm.today() + "<==\r" +
                          confirm;
    for (std::size_t i = 0; i < files.size(); ++i)
        summary += "\rAnx: " + std::to_string(i + 1) + " " + files[i] + " " + bareName(files[i]) + "<==";
    summary += "\rTxt: " + left(text, 60) + "<==";
    if (marker("DEVAZE9")) box("EMail a ser enviado\r" + summary);
    // The arguments go as a list, so quotes and blanks in the subject or text need no escaping.
    // The texts are converted because --utf8 announces UTF-8 while the program works in code page
    // 1252.
    std::vector<std::string> args = {"--utf8", "--subject", cp1252ToUtf8(subject), "--body", cp1252ToUtf8(text)};
    for (auto& f : files) {
        args.push_back("--attach");
        args.push_back(hostPath(f).string());
    }
    bool good = true;
    for (auto& t : recipients(to)) {
        // A recipient that begins with "-" would be read as an option by the program, so it is
        // refused like a malformed address.
        if (!net::isValidAddress(t) || t.front() == '-') good = false;
        args.push_back(t);
    }
    const std::string program = rtm.settings.get("mail.desktopProgram", "xdg-email");
    // One bad recipient keeps the program from starting at all. Success means that the program was
    // started, not that the message was sent.
    bool started = good && sys::startProgram(program, args, "", false).outcome == sys::StartOutcome::Started;
    if (!started) {
        // The number tells the cause: 1 when the program did not start, 2 when a recipient was
        // refused.
        box("EMail n\xe3o enviado (" + std::to_string(good ? 1 : 2) + ")\r" + summary);
        return false;
    }
    return true;
}

// --- the connection channel (modes " ", "S", "1") -------------------------------------

bool connectionSend(const MailRequest& r, const std::string& from, const std::string& to,
                    const std::string& subject, const std::string& text, const std::vector<std::string>& files,
                    SendProgress& progress) {
    Runtime& rtm = rt();
    const std::string& mode = r.mode;
    if (noAngles(to).size() < 4) {
        if (mode == " ") box("EMail sem destinat\xe1rio");
        // Modes " " and "1" opened the connection in this same call, so it is closed here.
        // QVSENDMAIL repeats the length test and returns at once, which keeps it from closing
        // twice.
        if (mode == " " || mode == "1") closeConnection();
        return false;
    }
    MailMessage m;
    m.from = noAngles(from);
    m.subject = subject;
    m.date = dateHeader();
    if (r.html) {
        m.html = true;
        // A ready HTML.HTM in the data folder comes before the QVHTML.HTM template, and the
        // caller's text is used only when neither exists.
        if (marker("HTML.HTM")) {
            m.body = readText(rtm.DIRE_REDE + "HTML.HTM");
        } else if (marker("QVHTML.HTM")) {
            // The page is made in the user's own temporary folder.
            std::string page = replaceAll(readText(rtm.DIRE_REDE + "QVHTML.HTM"), "CLIENTE",
                                          alltrim(readText(rtm.DIRE_REDE + "CLIENTE.DOC")));
            atomicReplace(rtm.DIR_TEMP + "HTML.HTM", page);
            m.body = page;
        } else {
            m.body = replaceAll(text, "\r\n", "<BR>");
        }
    } else {
        m.body = text;
    }
    for (auto& f : files)
        if (marker("DEVAZES")) box(bareName(f));
    m.attachments = attachmentsOf(files);
    m.to = recipients(to);
    auto& c = O_SMTP();
    bool ok = false;
    // Stands as the reason when there is no client, for example in mode "S" without an "I" before
    // it.
    std::string err = "Sem conex\xe3o com o servidor SMTP.";
    if (c) {
        // Replaces the pump set when the connection was opened. In mode "S" that was an earlier
        // call, and its pump points to that call's SendProgress.
        c->setPump(progress.pumpFn());
        progress.show("Enviando email para " + to);
        ok = c->send(m, true);
        err = c->lastError();
        progress.hide();
    }
    if (!ok) {
        // Modes "S" and "1" fail without a box; their caller learns of it from the return value.
        if (mode == " ")
            box("Erro ao tentar enviar o email\rMotivo: " + err + "\rDe: " + m.from + "\rPara: " + to + "\rAss: " +
                subject + "\rAnx: " + (files.empty() ? std::string() : files[0]) + "\rTxt: " + left(text, 60));
        return false;
    }
    if (mode == " ") {
        std::string done = r.doneMsg.size() > 1 ? r.doneMsg : "EMail enviado para\r" + to;
        // A send can succeed although the server refused some of the recipients, so those are
        // named in the closing message.
        if (c && !c->refused().empty()) {
            done += "\rRecusados pelo servidor:";
            for (auto& x : c->refused()) done += " " + x;
        }
        box(done);
    }
    return true;
}

// A line break in one of these fields could end its mail header and start another, so the send is
// refused.
bool hasLineBreakIn(const MailRequest& r) {
    return net::hasLineBreak(r.subject) || net::hasLineBreak(r.to) || net::hasLineBreak(r.from);
}

}  // namespace

// Returns true when the chosen route reports success. The steps run in a fixed order: alternative
// routes, closing, user and line break checks, account, composing, address checks, and then the
// send.
bool QVSENDMAIL(const MailRequest& request) {
    Runtime& rtm = rt();
    MailRequest r = request;
    if (r.mode.empty()) r.mode = " ";
    bool alternative = marker("QVMAIESP.QVI") || marker("QVMAISMT.QVI") || marker("QVMAIESP.NEW") ||
                       marker("QVMAIADO.QVI") || fileExists(rtm.DIRE_REDE + "SSL\\STUNNEL.EXE");
    // With an alternative route set up there is no connection to keep, so opening and closing
    // succeed without doing anything and every other mode becomes "*".
    if (alternative) {
        if (r.mode == "I" || r.mode == "F") return true;
        r.mode = "*";
    }
    // Handled before the user and account checks, so a connection can be closed when nobody is
    // logged on. The result is false whether or not the closing worked.
    if (r.mode == "F") {
        closeConnection();
        return false;
    }
    // Nothing goes out under another user's account.
    if (isBlank(rtm.MUSU)) {
        box("Nenhum usu\xe1rio conectado.\rEntre no sistema antes de enviar email.");
        return false;
    }
    if (hasLineBreakIn(r)) {
        box("O assunto ou um endere\xe7o do email cont\xe9m quebra de linha.\rO email n\xe3o foi enviado.");
        return false;
    }
    std::optional<MailAccount> account;
    try {
        account = readMailAccount(alltrim(rtm.MUSU));
    } catch (const FileError& e) {
        box(e.what());
        return false;
    }
    if (!account) {
        box("Preparar Acesso a Internet");
        return false;
    }
    MailAccount acc = *account;
    // The caller may change the sender shown; server, login and password still come from the
    // user's account.
    if (!r.from.empty()) acc.sender = noBlanks(r.from);
    if (r.keepWait == " ") QV_AGUARDE("", 0);

    std::string to = noBlanks(r.to);
    std::string subject = r.subject;
    std::string text = r.text;
    std::vector<std::string> files = r.files;
    // Names from an earlier call must not stick to a file of the same path in this one.
    shownNames().clear();
    for (std::size_t i = 0; i < r.files.size() && i < r.names.size(); ++i)
        if (!isBlank(r.names[i])) shownNames()[alltrim(r.files[i])] = r.names[i];

    // Asks the user when the recipient is missing or the QVTELASM marker exists. Modes "I" and "S"
    // never open the compose window.
    if ((r.mode == " " || r.mode == "1" || r.mode == "*") && (to.empty() || marker("QVTELASM"))) {
        if (!composeMail(acc.sender, to, subject, text, files)) return false;
        to = noBlanks(to);
        // The user may have changed these two fields, so they are checked again; the check above
        // saw only the request.
        MailRequest typed;
        typed.to = to;
        typed.subject = subject;
        if (hasLineBreakIn(typed)) {
            box("O assunto ou um endere\xe7o do email cont\xe9m quebra de linha.\rO email n\xe3o foi enviado.");
            return false;
        }
    }
    // Missing files are dropped without a message, so the mail may go out with fewer attachments
    // than asked.
    files = existingFiles(files);

    if (to.size() < 3 && (r.mode == " " || r.mode == "S" || r.mode == "1" || r.mode == "*")) {
        if (r.mode == " ") {
            box("O email n\xe3o possui destinat\xe1rio.");
            return false;
        }
        // Modes "S", "1" and "*" do not stop at a missing recipient: the mail goes back to the
        // sender with a subject that says so.
        to = acc.sender;
        subject = "EMail devolvido (Sem Destinat\xe1rio)";
    }
    // Malformed addresses are refused before anything connects.
    if (r.mode != "I") {
        for (auto& t : recipients(to)) {
            if (!net::isValidAddress(t)) {
                if (r.mode == " " || r.mode == "*" || r.via != 1) box("Endere\xe7o de email inv\xe1lido: " + t);
                return false;
            }
        }
        if (!net::isValidAddress(noAngles(acc.sender))) {
            box("Endere\xe7o do remetente inv\xe1lido: " + acc.sender + "\rVer 'Acesso a Internet' no Sistema.");
            return false;
        }
    }

    if (r.html && isBlank(r.bodyFile)) {
        std::string chosen = pickFile("Selecione o arquivo p/envio", rtm.DIRE_REDE,
                                      {"JPG    (*.JPG)", "Html   (*.HTM)", "Outros (*.*)"});
        // When nothing is chosen the body file stays blank and the send goes on without one.
        if (!chosen.empty() && fileExists(chosen)) r.bodyFile = chosen;
    }

    // This route returns before the deletion further down, so delFiles has no effect on it; the
    // program it started may still need the files.
    if (r.via == 2 || r.via == 3) return desktopRoute(r, acc.sender, to, subject, text, files);

    SendProgress progress;
    std::string from = acc.sender;
    bool ok = false;

    // This marker sends through a server that wants no login: serverOf gets no login name, so TLS
    // is used only if the account's SSL flag is "T", and the password is not sent. It comes before
    // the other channels, whatever other markers exist.
    if (marker("QVMAISMT.QVI")) {
        MailMessage m;
        m.from = noAngles(from);
        m.to = recipients(to);
        m.subject = subject;
        m.body = text;
        m.date = dateHeader();
        m.attachments = attachmentsOf(files);
        barMessage("Conectando " + acc.server);
        SmtpClient c;
        c.setPump(progress.pumpFn());
        progress.show("Enviando email p/ " + to);
        ok = c.connect(serverOf(acc.server, acc.port, acc.ssl == "T"));
        if (ok) {
            barMessage("Conectado");
            ok = c.send(m, true);
        }
        progress.hide();
        if (ok) {
            barMessage("Messagem enviada");
            // The files go only after a successful send, so a failed one can be repeated.
            if (r.delFiles) eraseFiles(files);
        } else {
            barMessage("");
            if (r.mode == "*" || r.mode == " ") box("Erro ao tentar enviar o email\rMotivo: " + c.lastError());
        }
        return ok;
    }

    if (r.mode == " " || r.mode == "I" || r.mode == "1") {
        if (!openConnection(acc, to, progress)) return false;
        // The open connection stays in O_SMTP for the "S" calls that follow.
        if (r.mode == "I") return true;
    }

    if (r.mode == "*") {
        ok = directChannels(acc, from, to, subject, text, files, r, progress);
    } else if (r.mode == " " || r.mode == "S" || r.mode == "1") {
        ok = connectionSend(r, from, to, subject, text, files, progress);
        if (!ok && noAngles(to).size() < 4) return false;  // the connection is already closed
    }

    if (ok && r.delFiles) eraseFiles(files);
    // Mode "S" leaves the connection open for the next message until mode "F". A failure to close
    // is shown in a box but does not change the result of the send.
    if (r.mode == " " || r.mode == "1") closeConnection();
    return ok;
}

// The result is always true, so callers that must report a failure add their own false after a
// comma.
bool SHOWERROR(int code, const std::string& text, const std::string& reason) {
    box("SEE Error " + std::to_string(code) + "\r\n" + left(reason, 127) + "\r\n" + text);
    return true;
}

// Sends one message with the sender's address as the login name. Failures are told here: SHOWERROR
// gets -1 for the connection, -2 for the login and -3 for the send, and the earlier checks use a
// plain box.
bool EMAILSSL(const std::string& toIn, const std::string& fromIn, const std::string& passwordIn,
              const std::string& serverIn, int port, const std::string& subjectIn, const std::string& text,
              const std::string& attachListIn, bool ssl) {
    std::string to = alltrim(toIn), from = alltrim(fromIn), password = alltrim(passwordIn),
                server = alltrim(serverIn);
    std::string subject = isBlank(subjectIn) ? std::string("Sem Assunto") : subjectIn;
    // box returns nothing, so the comma makes false the value returned; the three checks below
    // work the same way.
    if (from.empty()) return box("Email de envio n\xe3o definido"), false;
    if (password.empty()) return box("Senha de email n\xe3o definido"), false;
    if (server.empty()) return box("Falha ao carregar SMTP de email"), false;
    if (port == 0) return box("Porta SMTP de email n\xe3o definido"), false;
    std::vector<std::string> files;
    std::string cur;
    // The added ";" flushes the last path, so "a;b" gives two files and an empty list gives none.
    for (char c : attachListIn + ";") {
        if (c == ';') {
            if (!alltrim(cur).empty()) files.push_back(alltrim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    MailMessage m;
    m.from = noAngles(from);
    m.to = recipients(to);
    m.subject = subject;
    m.body = text;
    m.date = dateHeader();
    m.attachments = attachmentsOf(existingFiles(files));
    if (std::string why = net::checkMessage(m); !why.empty()) {
        box(why);
        return false;
    }
    SendProgress progress;
    SmtpClient c;
    c.setPump(progress.pumpFn());
    progress.show("Iniciando conex\xe3o");
    // The login name is passed on so that, with SSL off, the rule of tlsForced applies to this
    // route as well.
    if (!c.connect(serverOf(server, port, ssl, m.from))) {
        progress.hide();
        return SHOWERROR(-1, std::string(ssl ? "Problema de autentica\xe7\xe3o,Verifique email/Senha"
                                             : "Problema de autentica\xe7\xe3o,Falha ao Autenticar no servidor") +
                                 (tlsForced(server, ssl, m.from) ? plainRefusal(server) : std::string()),
                         c.lastError()),
               false;
    }
    progress.show(ssl ? "Habilitando seguran\xe7" "a SLL" : "Habilitando Autentica\xe7\xe3o no SMTP");
    // Unlike the other direct routes, this one logs in every time; an empty password was refused
    // at the start.
    if (!c.login(m.from, password, net::AuthMech::Any)) {
        progress.hide();
        return SHOWERROR(-2, ssl ? "Problema de autentica\xe7\xe3o,Verifique email/Senha"
                                 : "Problema de autentica\xe7\xe3o,Verifique Senha incorreta",
                         c.lastError()),
               false;
    }
    progress.show("Enviando email.....");
    bool ok = c.send(m, true);
    progress.hide();
    if (!ok) return SHOWERROR(-3, "Falha ao enviar ", c.lastError()), false;
    c.close();
    return true;
}

void SENDMAIL() {}

// The quiet counterpart of closeConnection: no box is shown, and having no open connection is not
// an error.
void closeMailConnection() {
    if (auto& c = O_SMTP()) c->close();
    O_SMTP().reset();
}

// Makes the mail routines callable by name and installs QVSENDMAIL as the program's mail sender.
void registerMailRoutines(RoutineRegistry& registry) {
    registry.add("QVSENDMAIL", [](const std::vector<std::string>& a) {
        // Stored text, which anyone who writes the shared folder can change,
        // sends only files of the data folder or of the user's temporary
        // folder: never a private file of this computer.
        const MailRequest r = mailRequestFromArgs(a);
        std::vector<std::string> local = r.files;
        // The body file is checked along with the attachments, because its content can be sent as
        // well.
        if (!isBlank(r.bodyFile)) local.push_back(r.bodyFile);
        for (const std::string& f : local) {
            const std::string p = alltrim(f);
            // Blank names pass because existingFiles drops them later. The first path outside both
            // folders refuses the whole send and sets RET_VAL to 0.
            if (p.empty() || liesUnder(p, rt().DIRE_REDE) || liesUnder(p, rt().DIR_TEMP)) continue;
            box("Arquivo fora da pasta de dados n\xe3o \xe9 enviado: " + p);
            rt().RET_VAL = 0;
            return;
        }
        rt().RET_VAL = QVSENDMAIL(r) ? 1 : 0;
    });
    registry.add("SENDMAIL", [](const std::vector<std::string>&) { SENDMAIL(); });
    registry.add("QVSEND1", [](const std::vector<std::string>&) { QVSEND1(); });
    // Missing arguments become code 0 and an empty text; the reason is left at its default.
    registry.add("SHOWERROR", [](const std::vector<std::string>& a) {
        SHOWERROR(a.empty() ? 0 : std::atoi(a[0].c_str()), a.size() > 1 ? a[1] : std::string());
    });
    // Requests that come this way go straight to QVSENDMAIL; the folder check above applies to
    // calls by name.
    setMailSender([](const MailRequest& r) { return QVSENDMAIL(r); });
}

void registerMailRoutines() { registerMailRoutines(rt().routines); }

}  // namespace rv
