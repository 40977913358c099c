/*
 * Runs a Python FTP server as a child process over a temporary folder and shares files with it:
 * root/ holds the served files, and the command and connection logs are read back from beside it.
 * The options go over once, as JSON on the command line, so they are fixed for the object's life.
 * If the certificates cannot be made, the script is not started and port_ stays 0, which running()
 * reports.
 */
#include "tests/support/ftp_server.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "tests/support/https_server.h"
#include "tests/support/server_process.h"

namespace rv::test {

LoopbackFtp::LoopbackFtp(FtpServerOptions options) : options_(options) {
    if (options_.tls && !makeTestCertificates(dir_.str())) {
        ADD_FAILURE() << "openssl could not make the test certificates";
        return;
    }
    std::filesystem::create_directories(dir_ / "root");
    QJsonObject o;
    o["password"] = kPassword;
    o["tls"] = options_.tls;
    o["throttle"] = double(options_.throttle);
    o["lie"] = double(options_.lie);
    o["refuse_sessions"] = options_.refuseSessions;
    port_ = startServerScript(proc_, "ftp_server.py",
                              {QString::fromStdString(dir_.str()), QJsonDocument(o).toJson(QJsonDocument::Compact)},
                              "FTP");
}

LoopbackFtp::~LoopbackFtp() { stopServerScript(proc_); }

net::FtpAccount LoopbackFtp::account(const std::string& user) const {
    net::FtpAccount a;
    a.host = "localhost";
    a.port = port_;
    a.user = user;
    a.password = kPassword;
    a.allowPlain = !options_.tls;
    a.caFile = options_.tls ? caFile() : std::string();
    a.connectTimeoutSeconds = 30;
    a.timeoutSeconds = 120;
    return a;
}

std::string LoopbackFtp::caFile() const { return (dir_ / "ca.pem").string(); }
std::string LoopbackFtp::otherCaFile() const { return (dir_ / "other.pem").string(); }
std::filesystem::path LoopbackFtp::file(const std::string& name) const { return dir_ / "root" / name; }

std::string LoopbackFtp::commands() const { return readFile(dir_ / "commands"); }

int LoopbackFtp::connections() const {
    const std::string s = readFile(dir_ / "connections");
    // Counts finished lines, one for each connection: "a\nb\n" gives 2, and a last line still
    // without its newline is not counted yet.
    return int(std::count(s.begin(), s.end(), '\n'));
}

}  // namespace rv::test
