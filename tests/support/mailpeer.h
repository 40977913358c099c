#pragma once
// A loopback mail peer for tests (tests/support/mailpeer.py under
// /usr/bin/python3 with python3-aiosmtpd): an SMTP server, and a POP3
// responder on request, on ports the system chooses. The peer runs while the
// object lives; its end closes the peer's standard input and waits for it.
//
//   rv::test::MailPeer peer({"--auth", "login", "--user", "ana", "--password", "x"});
//   ... send to 127.0.0.1:peer.smtpPort() ...
//   auto msgs = peer.messages();   // parsed with Python's email package
#include <QJsonArray>
#include <QJsonObject>
#include <string>
#include <vector>

#include <sys/types.h>

#include "tests/support/tempdir.h"

namespace rv::test {

class MailPeer {
public:
    explicit MailPeer(const std::vector<std::string>& options = {});
    ~MailPeer();
    MailPeer(const MailPeer&) = delete;
    MailPeer& operator=(const MailPeer&) = delete;

    bool ready() const { return smtpPort_ > 0; }
    int smtpPort() const { return smtpPort_; }
    int pop3Port() const { return pop3Port_; }
    // The CA that signed the server's certificate, and an unrelated one
    // (with --tls starttls|implicit).
    std::string caFile() const { return (dir_ / "ca.pem").string(); }
    std::string otherCaFile() const { return (dir_ / "otherca.pem").string(); }

    // Messages received so far, in order: subject, from, to, body, body_type,
    // content_type, parts [{content_type, filename, disposition, content_id,
    // sha256, size} or {multipart}], session, login, mail_from, rcpt_tos.
    std::vector<QJsonObject> messages() const;
    // Lines of the peer's event log ("1 connect", "1 auth LOGIN ana", ...).
    std::vector<std::string> events() const;
    // Waits (a while) until `n` events are logged; false when they never come.
    bool waitEvents(std::size_t n) const;

private:
    TempDir dir_{"mailpeer"};
    pid_t pid_ = -1;
    int toPeer_ = -1;
    int smtpPort_ = 0;
    int pop3Port_ = 0;
};

// SHA-256 of bytes, in lower-case hex (to compare with the parts' sha256).
std::string sha256Hex(const std::string& bytes);

}  // namespace rv::test
