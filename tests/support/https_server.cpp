/*
 * Runs a Python HTTPS server as a child process and exchanges files with it in a temporary folder:
 * reply.json says how to answer, requests.jsonl holds what came in. The constructor makes the
 * certificates and a default 404 reply before it starts the script, so both are there for the
 * first request. reply() may be called again while the server runs, and requests() parses the
 * whole log anew each time. The FTP server of the tests uses makeTestCertificates too.
 */
#include "tests/support/https_server.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/server_process.h"

namespace rv::test {

namespace {

bool openssl(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"openssl"};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv) == 0;
}

// Makes a self-signed certificate (-x509) with an unencrypted key (-nodes), so openssl asks for no
// passphrase. CA:TRUE and keyCertSign are what allow it to sign others.
bool makeCa(const std::string& dir, const std::string& name) {
    return openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", dir + "/" + name + ".key", "-out", dir + "/" + name + ".pem", "-days", "2", "-subj",
                    "/CN=" + name + " test CA", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                    "keyUsage=critical,keyCertSign,cRLSign"});
}

}  // namespace

bool makeTestCertificates(const std::string& d) {
    touch(std::filesystem::path(d) / "server.ext",
          "subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
          "extendedKeyUsage=serverAuth\n");
    // The order counts: the CA and the server's signing request must exist before the last step
    // signs, and the chain stops at the first failure. The names come from server.ext, because
    // clients match the host against subjectAltName; listing both lets a test connect by localhost
    // or by 127.0.0.1.
    return makeCa(d, "ca") && makeCa(d, "other") &&
           openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                    d + "/server.key", "-out", d + "/server.csr", "-subj", "/CN=localhost"}) &&
           openssl({"x509", "-req", "-in", d + "/server.csr", "-CA", d + "/ca.pem", "-CAkey", d + "/ca.key",
                    "-CAcreateserial", "-out", d + "/server.pem", "-days", "2", "-extfile", d + "/server.ext"});
}

LoopbackHttps::LoopbackHttps() {
    if (!makeTestCertificates(dir_.str())) {
        ADD_FAILURE() << "openssl could not make the test certificates";
        return;
    }
    reply(404, "");
    port_ = startServerScript(proc_, "https_server.py", {QString::fromStdString(dir_.str())}, "HTTPS");
}

LoopbackHttps::~LoopbackHttps() { stopServerScript(proc_); }

std::string LoopbackHttps::host() const { return "localhost:" + std::to_string(port_); }
std::string LoopbackHttps::caFile() const { return (dir_ / "ca.pem").string(); }
std::string LoopbackHttps::otherCaFile() const { return (dir_ / "other.pem").string(); }

void LoopbackHttps::reply(int status, const std::string& body, double delaySeconds, bool truncate,
                          const std::string& encoding) {
    QJsonObject o;
    o["status"] = status;
    // The body is taken as UTF-8 text: bytes that are not valid UTF-8 turn into replacement
    // characters, so it cannot carry arbitrary binary data. The explicit size keeps zero bytes
    // inside it.
    o["body"] = QString::fromUtf8(body.data(), qsizetype(body.size()));
    o["delay"] = delaySeconds;
    o["truncate"] = truncate;
    o["encoding"] = QString::fromStdString(encoding);
    // Replaced whole, so the server never reads half a file.
    const auto tmp = dir_ / "reply.tmp";
    touch(tmp, QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString());
    // The temporary file lies in the same folder, hence on the same file system, where rename
    // swaps the file in one step.
    std::filesystem::rename(tmp, dir_ / "reply.json");
}

std::vector<LoopbackHttps::Request> LoopbackHttps::requests() const {
    std::vector<Request> out;
    std::istringstream in(readFile(dir_ / "requests.jsonl"));
    std::string line;
    while (std::getline(in, line)) {
        // A line that does not parse gives an empty object, so it still counts as a request, with
        // empty fields.
        QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        Request r;
        r.method = o["method"].toString().toStdString();
        r.path = o["path"].toString().toStdString();
        r.body = o["body"].toString().toStdString();
        const QJsonObject h = o["headers"].toObject();
        for (auto it = h.begin(); it != h.end(); ++it)
            r.headers[it.key().toLower().toStdString()] = it.value().toString().toStdString();
        out.push_back(std::move(r));
    }
    return out;
}

// Removing a file that does not exist is no error, so this may be called before the first request.
void LoopbackHttps::clearRequests() { std::filesystem::remove(dir_ / "requests.jsonl"); }

int closedPort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname then tells which one, in network byte
    // order.
    a.sin_port = 0;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    int port = ntohs(a.sin_port);
    ::close(s);  // bound, never listened: connections are refused
    return port;
}

}  // namespace rv::test
