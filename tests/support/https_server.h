#pragma once
// A loopback HTTPS server for tests of the web look-ups: a test CA and a
// server certificate for "localhost" made at start with the openssl
// command, and Python's http.server answering as the test says.
//
//   rv::test::LoopbackHttps web;
//   web.reply(200, "<xml/>");
//   ... request https://<web.host()>/... trusting web.caFile() ...
//   EXPECT_EQ(web.requests().at(0).method, "POST");
#include <QProcess>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/tempdir.h"

namespace rv::test {

class LoopbackHttps {
public:
    LoopbackHttps();
    ~LoopbackHttps();
    LoopbackHttps(const LoopbackHttps&) = delete;
    LoopbackHttps& operator=(const LoopbackHttps&) = delete;

    bool running() const { return port_ != 0; }
    int port() const { return port_; }
    // "localhost:<port>"
    std::string host() const;
    // The CA that signed the server's certificate (PEM file).
    std::string caFile() const;
    // Another CA, which did not sign it.
    std::string otherCaFile() const;

    // How the next requests are answered (the body is sent as UTF-8 unless
    // `encoding` names another Python codec).
    void reply(int status, const std::string& body, double delaySeconds = 0, bool truncate = false,
               const std::string& encoding = "utf-8");

    struct Request {
        std::string method, path, body;
        std::map<std::string, std::string> headers;  // names in lower case
    };
    std::vector<Request> requests() const;
    void clearRequests();

private:
    TempDir dir_{"https"};
    QProcess proc_;
    int port_ = 0;
};

// Makes in `dir` a test CA (ca.pem, ca.key), another CA that signed
// nothing (other.pem) and a certificate for "localhost" and 127.0.0.1
// signed by the first (server.pem, server.key).
bool makeTestCertificates(const std::string& dir);

// A local port on which nothing listens (a refused connection).
int closedPort();

}  // namespace rv::test
