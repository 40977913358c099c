#pragma once
// The SMTP client on libcurl. One object keeps its connection between sends
// (the connection of the mail sender's modes "I", "S", "F"):
//
//   SmtpClient c;
//   c.connect({"smtp.example.com", 587, TlsMode::StartTls});   // greeting, EHLO (else HELO)
//   c.login("ana", "secret", AuthMech::Login);                // AUTH LOGIN
//   c.send(message);  c.send(other);                          // on the same login
//   c.close();                                                // QUIT
//
// TLS (STARTTLS or implicit) always verifies the server's certificate and
// name against the system's CAs, or the CA file given. Every call returns
// false on failure with the reason in lastError(): the server's last reply or
// the transfer error, never the password. A pump set with setPump() is
// called while a transfer runs (the screens keep painting, the user may
// cancel).
#include <memory>
#include <string>
#include <vector>

#include <cstdint>
#include <functional>

#include "platform/net/mime.h"
#include "platform/net/transfer.h"

namespace rv::net {

// Called between waits while a message goes, with the bytes sent and the
// total (0 while unknown); false cancels.
using Pump = std::function<bool(std::int64_t done, std::int64_t total)>;

// A server name or address fit for the URL (no port, no path).
bool isMailHost(const std::string& host);

enum class TlsMode { None, StartTls, Implicit };
// Login: AUTH LOGIN; CramMd5: AUTH CRAM-MD5; Any: the strongest the server
// offers, and none when it offers none.
enum class AuthMech { Login, CramMd5, Any };

struct SmtpServer {
    std::string host;          // name or address (checked before use)
    int port = 25;
    TlsMode tls = TlsMode::None;
    std::string caFile;        // PEM file of CAs to trust; empty: the system's
    std::string heloName;      // name given in EHLO/HELO; empty: libcurl's default
    long timeoutSeconds = 60;  // connecting, and each wait for a reply
};

class SmtpClient {
public:
    SmtpClient();
    ~SmtpClient();  // closes an open connection (QUIT)
    SmtpClient(const SmtpClient&) = delete;
    SmtpClient& operator=(const SmtpClient&) = delete;

    void setPump(Pump pump) { pump_ = std::move(pump); }

    // Opens a connection: the server's greeting, EHLO (HELO when EHLO is
    // refused and no TLS is asked), STARTTLS when asked, then a NOOP.
    bool connect(const SmtpServer& server);
    // Logs in on a new connection to the same server (the unauthenticated
    // one is closed). Texts in 1252.
    bool login(const std::string& user, const std::string& password, AuthMech mech);
    // One message on the open connection (reopened with the same login when
    // the server dropped it). With goOn, a recipient the server refuses is
    // left out and the message goes to the others; without it, or when
    // every recipient is refused, nothing is sent.
    bool send(const MailMessage& message, bool goOn = true);
    // QUIT and close; true when a connection was open.
    bool close();

    bool isOpen() const { return open_; }
    const std::string& lastError() const { return lastError_; }
    // Recipients the server refused in the last send.
    const std::vector<std::string>& refused() const { return refused_; }
    // The last transfer ended because the pump asked for it.
    bool cancelled() const { return cancelled_; }

    struct Handles;

private:
    bool perform(bool sending);
    void reset();
    void setup();

    std::unique_ptr<Handles> h_;
    SmtpServer server_;
    std::string user_, password_;  // UTF-8
    AuthMech mech_ = AuthMech::Login;
    bool open_ = false;
    bool cancelled_ = false;
    std::string lastError_;
    std::vector<std::string> refused_;
    Pump pump_;
};

// POP before SMTP: logs in to a POP3 server (pop3s:// with TlsMode::Implicit,
// STLS with StartTls) and out again. False with the reason in *error.
bool popLogin(const SmtpServer& server, const std::string& user, const std::string& password,
              std::string* error, const Pump& pump = {});

}  // namespace rv::net
