/*
 * Sends e-mail over SMTP through libcurl and keeps one connection between messages. connect() and
 * login() each build fresh handles in setup() and prove them with a NOOP; send() hangs one message
 * on the same easy handle, runs it and takes the message's options off again. All three go through
 * perform(), which drives runTransfer() and turns its result into lastError_. Meanwhile libcurl's
 * callbacks leave the last reply, the refused recipients and the byte counts where perform(),
 * send() and the pump read them. popLogin() stands apart, with handles of its own for one call.
 */
#include "platform/net/smtp.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/net/http.h"
#include "platform/text/cp1252.h"

namespace rv::net {

namespace {

// Server text as the program shows it: 1252, control characters dropped,
// bytes that are not ASCII replaced.
std::string shown(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == '\r' || c == '\n') continue;
        out += (c >= 32 && c < 127) ? char(c) : '?';
    }
    return out;
}

// Body text with every line ended by CR LF.
std::string crlfLines(std::string_view text) {
    // The quoted-printable encoder used in send() keeps CR LF as a line break but would write a
    // lone LF as "=0A", so the three kinds of line end become one here. Text after the last break
    // gets none added.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            // Step over the LF of a pair, or it would count as a second line break.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\r\n";
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

void setCredentials(CURL* e, const std::string& user, const std::string& password, AuthMech mech) {
    curl_easy_setopt(e, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(e, CURLOPT_PASSWORD, password.c_str());
    // With Any the option stays unset and libcurl chooses among the mechanisms the server
    // announces.
    if (mech != AuthMech::Any)
        curl_easy_setopt(e, CURLOPT_LOGIN_OPTIONS, mech == AuthMech::Login ? "AUTH=LOGIN" : "AUTH=CRAM-MD5");
}

}  // namespace

struct SmtpClient::Handles {
    Multi multi;  // its cache keeps the connection (freed last: QUIT)
    Easy easy;
    std::string lastReply;     // last reply line of the server
    std::string pendingRcpt;   // RCPT TO address awaiting its reply
    // Points at the client's own list, so the refusals outlive these handles.
    std::vector<std::string>* refused = nullptr;
    std::int64_t done = 0, total = 0;
};

namespace {

int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* p) {
    auto* h = static_cast<SmtpClient::Handles*>(p);
    std::string_view text(data, size);
    if (type == CURLINFO_HEADER_OUT) {
        // Only the recipient is looked at; nothing sent is kept (AUTH lines hold secrets).
        if (text.size() > 8 && (text.substr(0, 8) == "RCPT TO:" || text.substr(0, 8) == "rcpt to:")) {
            auto lt = text.find('<'), gt = text.find('>');
            h->pendingRcpt = (lt != std::string_view::npos && gt != std::string_view::npos && gt > lt)
                                 ? std::string(text.substr(lt + 1, gt - lt - 1))
                                 : std::string();
        } else {
            // Another command forgets the address, so that a 5xx reply to DATA, say, is not blamed
            // on a recipient.
            h->pendingRcpt.clear();
        }
    } else if (type == CURLINFO_HEADER_IN) {
        std::string line = shown(text);
        if (line.size() >= 3) h->lastReply = line;
        // In a reply of several lines "550-" means more follow and "550 " marks the last; a bare
        // "550" is final too.
        bool final = line.size() == 3 || (line.size() > 3 && line[3] == ' ');
        if (final && !h->pendingRcpt.empty()) {
            if (line[0] == '4' || line[0] == '5') h->refused->push_back(h->pendingRcpt);
            h->pendingRcpt.clear();
        }
    }
    return 0;
}

// Claims every byte, since a smaller count would make libcurl stop with a write error.
size_t discard(char*, size_t size, size_t n, void*) { return size * n; }

int onProgress(void* p, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
    auto* h = static_cast<SmtpClient::Handles*>(p);
    // Upload counts win once bytes go out; until then the download counts stand in. The 0 returned
    // lets the transfer go on: cancelling is left to the tick in perform().
    h->done = ulnow > 0 ? ulnow : dlnow;
    h->total = ultotal > 0 ? ultotal : dltotal;
    return 0;
}

}  // namespace

bool isMailHost(const std::string& host) {
    if (!isValidHost(host)) return false;
    // setup() appends its own port, so none may be here: "host:25" fails for its colon, "[::1]:25"
    // because it opens with '[' but does not end with ']'.
    return host.front() == '[' ? host.back() == ']' : host.find(':') == std::string::npos;
}

SmtpClient::SmtpClient() { ensureCurl(); }
// Handles points into refused_. h_ is declared before it and would be destroyed after it, so the
// handles are freed here first.
SmtpClient::~SmtpClient() { close(); }

// server_, the login, lastError_ and refused_ stay, so a caller can still read why a call failed
// and new handles can be built for the same server.
void SmtpClient::reset() {
    h_.reset();
    open_ = false;
}

// Prepares the handles but connects to nothing: libcurl dials at the next perform(). A non-empty
// user_ means a login, so callers settle the credentials first.
void SmtpClient::setup() {
    h_ = std::make_unique<Handles>();
    h_->refused = &refused_;
    CURL* e = h_->easy.get();
    std::string scheme = server_.tls == TlsMode::Implicit ? "smtps://" : "smtp://";
    std::string url = scheme + server_.host + ":" + std::to_string(server_.port) + "/";
    // libcurl takes the URL's path as the EHLO name. A name that fails the check is left out and
    // libcurl's default goes instead.
    if (!server_.heloName.empty() && isMailHost(server_.heloName)) url += server_.heloName;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // The debug callback runs only in verbose mode, and lastReply and refused_ depend on it.
    curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, onDebug);
    curl_easy_setopt(e, CURLOPT_DEBUGDATA, h_.get());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, discard);
    // Progress reports are off by default; without this onProgress() would never run.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, h_.get());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, server_.timeoutSeconds);
    curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, server_.timeoutSeconds);
    // CURLUSESSL_ALL makes the transfer fail when the server offers no STARTTLS, rather than go on
    // in clear text.
    if (server_.tls == TlsMode::StartTls) curl_easy_setopt(e, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    if (!server_.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, server_.caFile.c_str());
    if (!user_.empty()) setCredentials(e, user_, password_, mech_);
}

// Runs one exchange on the handles from setup(): a NOOP, or the message send() has prepared. After
// a success lastError_ holds the server's last reply, not an empty string.
bool SmtpClient::perform(bool sending) {
    cancelled_ = false;
    h_->lastReply.clear();
    h_->pendingRcpt.clear();
    h_->done = h_->total = 0;
    CURL* e = h_->easy.get();
    if (!sending) {
        // The easy handle is reused, so each mode undoes the other: a NOOP goes with no mail set,
        // and a message with no custom command.
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "NOOP");
        curl_easy_setopt(e, CURLOPT_MIMEPOST, nullptr);
        curl_easy_setopt(e, CURLOPT_MAIL_RCPT, nullptr);
    } else {
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, nullptr);
    }
    Handles* h = h_.get();
    Tick tick;
    if (pump_) tick = [this, h] { return pump_(h->done, h->total); };
    // The kept multi handle holds the open connection; with one made for each call, every message
    // would have to connect and log in again.
    TransferResult res = runTransfer(h_->easy, tick, &h_->multi);
    if (res.ok()) {
        lastError_ = h_->lastReply;
        return true;
    }
    if (res.cancelled) {
        cancelled_ = true;
        lastError_ = "Envio cancelado pelo usu\xe1rio.";
        return false;
    }
    std::string err = shown(res.error);
    // A 4xx or 5xx reply helps to explain the failure; a "250" left from an earlier step would
    // only mislead.
    if (!h_->lastReply.empty() && (h_->lastReply[0] == '4' || h_->lastReply[0] == '5'))
        err += " (" + h_->lastReply + ")";
    // The password never reaches a message.
    if (!password_.empty())
        for (auto p = err.find(password_); p != std::string::npos; p = err.find(password_)) err.replace(p, password_.size(), "***");
    lastError_ = err;
    return false;
}

bool SmtpClient::connect(const SmtpServer& server) {
    close();
    server_ = server;
    // Wiped before setup(), or the login of an earlier server would be sent to this one.
    user_.clear();
    password_.clear();
    refused_.clear();
    if (!isMailHost(server.host)) {
        lastError_ = "Nome de servidor SMTP inv\xe1lido: " + shown(server.host);
        return false;
    }
    if (server.port <= 0 || server.port > 65535) {
        lastError_ = "Porta SMTP inv\xe1lida: " + std::to_string(server.port);
        return false;
    }
    setup();
    open_ = perform(false);
    if (!open_) reset();
    return open_;
}

bool SmtpClient::login(const std::string& user, const std::string& password, AuthMech mech) {
    if (server_.host.empty()) {
        lastError_ = "Sem conex\xe3o com o servidor SMTP.";
        return false;
    }
    reset();  // the unauthenticated connection says QUIT
    // Kept after a success, because send() calls setup() again after a cancel and needs the same
    // login.
    user_ = cp1252ToUtf8(user);
    password_ = cp1252ToUtf8(password);
    mech_ = mech;
    setup();
    open_ = perform(false);
    if (!open_) {
        reset();
        user_.clear();
        password_.clear();
    }
    return open_;
}

bool SmtpClient::close() {
    bool was = open_ || h_ != nullptr;
    reset();
    return was;
}

bool SmtpClient::send(const MailMessage& m, bool goOn) {
    refused_.clear();
    if (!h_) {
        lastError_ = "Sem conex\xe3o com o servidor SMTP.";
        return false;
    }
    if (std::string why = checkMessage(m); !why.empty()) {
        lastError_ = why;
        return false;
    }
    // libcurl reads the files while the message is going out. Opening each one here makes a
    // missing file fail before the server has seen anything.
    for (auto& a : m.attachments) {
        std::ifstream probe(a.path, std::ios::binary);
        if (!probe) {
            lastError_ = "Anexo n\xe3o encontrado: " + a.name;
            return false;
        }
    }
    CURL* e = h_->easy.get();
    // libcurl does not copy this list or the header lists below, so they must live until perform()
    // returns.
    curl_slist* rcpt = nullptr;
    for (auto& t : m.to) rcpt = curl_slist_append(rcpt, ("<" + t + ">").c_str());
    std::string from = "<" + m.from + ">";
    curl_easy_setopt(e, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(e, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(e, CURLOPT_MAIL_RCPT_ALLLOWFAILS, goOn ? 1L : 0L);

    curl_slist* headers = nullptr;
    std::string toLine;
    for (auto& t : m.to) toLine += (toLine.empty() ? "" : ", ") + t;
    headers = curl_slist_append(headers, ("From: " + formatMailbox(cp1252ToUtf8(m.fromName), m.from)).c_str());
    headers = curl_slist_append(headers, ("To: " + toLine).c_str());
    headers = curl_slist_append(headers, ("Subject: " + encodeHeaderText(cp1252ToUtf8(m.subject))).c_str());
    if (!m.date.empty() && !hasLineBreak(m.date)) headers = curl_slist_append(headers, ("Date: " + m.date).c_str());
    auto at = m.from.find('@');
    headers = curl_slist_append(headers, ("Message-ID: " + makeMessageId(m.from.substr(at + 1))).c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);

    // MIME: [multipart/mixed: [body | multipart/related: html + inline pictures], attachments...]
    curl_mime* mime = curl_mime_init(e);
    std::vector<curl_slist*> partHeaders;
    std::string body = crlfLines(cp1252ToUtf8(m.body));
    auto fillBody = [&](curl_mimepart* part) {
        curl_mime_data(part, body.data(), body.size());
        curl_mime_type(part, m.html ? "text/html; charset=UTF-8" : "text/plain; charset=UTF-8");
        curl_mime_encoder(part, "quoted-printable");
    };
    auto fillFile = [&](curl_mimepart* part, const MailAttachment& a, bool inlinePart) {
        curl_mime_filedata(part, a.path.c_str());
        // Drops the name libcurl took from the host path; the recipient gets a.name through
        // dispositionHeader().
        curl_mime_filename(part, nullptr);
        std::string name = cp1252ToUtf8(a.name);
        curl_mime_type(part, contentTypeFor(name).c_str());
        curl_mime_encoder(part, "base64");
        curl_slist* hs = curl_slist_append(nullptr, dispositionHeader(inlinePart, name).c_str());
        if (inlinePart) hs = curl_slist_append(hs, ("Content-ID: <" + a.contentId + ">").c_str());
        partHeaders.push_back(hs);
        // The 0 leaves the list ours, so it is remembered in partHeaders and freed after the MIME
        // tree that uses it.
        curl_mime_headers(part, hs, 0);
    };
    bool related = false;
    for (auto& a : m.attachments)
        if (!a.contentId.empty() && m.html && !hasLineBreak(a.contentId)) related = true;
    // An HTML body with a picture and a PDF becomes mixed[related[html, picture], PDF]. A
    // plain-text body has nothing to point at a picture, so there every attachment goes as an
    // ordinary one.
    if (related) {
        curl_mime* rel = curl_mime_init(e);
        fillBody(curl_mime_addpart(rel));
        for (auto& a : m.attachments)
            if (!a.contentId.empty()) fillFile(curl_mime_addpart(rel), a, true);
        curl_mimepart* part = curl_mime_addpart(mime);
        // The part now owns rel, which is freed along with mime; freeing it separately would free
        // it twice.
        curl_mime_subparts(part, rel);
        curl_mime_type(part, "multipart/related");
    } else {
        fillBody(curl_mime_addpart(mime));
    }
    for (auto& a : m.attachments)
        if (!related || a.contentId.empty()) fillFile(curl_mime_addpart(mime), a, false);
    curl_easy_setopt(e, CURLOPT_MIMEPOST, mime);

    bool ok = perform(true);
    // With goOn the message may go to some recipients only: one refused out of three is still a
    // success, three out of three is not.
    if (ok && !refused_.empty() && refused_.size() == m.to.size()) ok = false;

    // The easy handle lives on to the next message, so it must let go of these before they are
    // freed.
    curl_easy_setopt(e, CURLOPT_MIMEPOST, nullptr);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(e, CURLOPT_MAIL_RCPT, nullptr);
    curl_mime_free(mime);
    for (auto* hs : partHeaders) curl_slist_free_all(hs);
    curl_slist_free_all(headers);
    curl_slist_free_all(rcpt);
    if (!ok && cancelled_) {
        // The cut connection is dropped; the next message connects again
        // with the same login.
        reset();
        setup();
        // Nothing is connected yet at this point; the next send() makes libcurl dial and log in.
        open_ = true;
    }
    return ok;
}

bool popLogin(const SmtpServer& server, const std::string& user, const std::string& password,
              std::string* error, const Pump& pump) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (!isMailHost(server.host)) return fail("Nome de servidor POP3 inv\xe1lido: " + shown(server.host));
    std::string scheme = server.tls == TlsMode::Implicit ? "pop3s://" : "pop3://";
    std::string url = scheme + server.host + ":" + std::to_string(server.port) + "/";
    Easy easy;
    CURL* e = easy.get();
    std::string u = cp1252ToUtf8(user), p = cp1252ToUtf8(password);
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "pop3,pop3s");
    curl_easy_setopt(e, CURLOPT_USERNAME, u.c_str());
    curl_easy_setopt(e, CURLOPT_PASSWORD, p.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, server.timeoutSeconds);
    curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, server.timeoutSeconds);
    if (server.tls == TlsMode::StartTls) curl_easy_setopt(e, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    if (!server.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, server.caFile.c_str());
    Tick tick;
    // Holding pump by reference is enough, as runTransfer() returns before it goes out of scope.
    // The zeros say that no size is known.
    if (pump) tick = [&pump] { return pump(0, 0); };
    // No multi handle is passed, so the connection ends with this call. The URL names no message,
    // so libcurl asks for the list of mails, which discard() drops.
    TransferResult res = runTransfer(easy, tick);
    if (res.ok()) return true;
    std::string err = shown(res.error);
    if (!p.empty())
        for (auto q = err.find(p); q != std::string::npos; q = err.find(p)) err.replace(q, p.size(), "***");
    return fail(err);
}

}  // namespace rv::net
