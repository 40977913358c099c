/*
 * Runs the mail script as a child process and learns from it in two ways: the ports from the first
 * line of its output, messages and events from files in a temporary folder. The write end of the
 * child's standard input stays open for the object's life, and closing it is the signal to end.
 * The constructor waits for that first line, a failure or the deadline, so a test asks ready()
 * before it uses a port.
 */
#include "tests/support/mailpeer.h"

#include <openssl/evp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonDocument>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

namespace rv::test {

namespace {

std::string peerScript() { return std::string(RV_SOURCE_DIR) + "/tests/support/mailpeer.py"; }

}  // namespace

MailPeer::MailPeer(const std::vector<std::string>& options) {
    int inPipe[2], outPipe[2];
    if (pipe(inPipe) != 0) return;
    if (pipe(outPipe) != 0) {
        close(inPipe[0]);
        close(inPipe[1]);
        return;
    }
    std::vector<std::string> argv{"/usr/bin/python3", peerScript(), "--out", dir_.str()};
    argv.insert(argv.end(), options.begin(), options.end());
    pid_ = fork();
    if (pid_ == 0) {
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        close(inPipe[0]);
        // The child must drop its copy of the write end: while it held one, its own standard input
        // would never reach end of file.
        close(inPipe[1]);
        close(outPipe[0]);
        close(outPipe[1]);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only when execv fails. _exit skips the exit handlers and static destructors that
        // the fork copied from the test program.
        _exit(127);
    }
    close(inPipe[0]);
    // With this end still open here, a child that died early would not show up as end of file in
    // the loop below.
    close(outPipe[1]);
    toPeer_ = inPipe[1];
    if (pid_ < 0) {
        close(outPipe[0]);
        return;
    }
    // The first line: "READY <smtp> <pop3>". A loaded machine may take a while.
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        // The wait is cut into 200 ms pieces so the deadline is looked at again even when nothing
        // arrives. The line may come in several reads and is gathered until its newline.
        pollfd p{outPipe[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        char c[256];
        ssize_t n = read(outPipe[0], c, sizeof c);
        if (n <= 0) break;
        line.append(c, std::size_t(n));
    }
    close(outPipe[0]);
    std::istringstream in(line);
    std::string word;
    int smtp = 0, pop3 = 0;
    // "READY 2525 1100" sets the ports to 2525 and 1100; if the word or a number is missing, both
    // stay 0 and ready() is false.
    if (in >> word >> smtp >> pop3 && word == "READY") {
        smtpPort_ = smtp;
        pop3Port_ = pop3;
    }
}

MailPeer::~MailPeer() {
    // Closing comes before waiting: the child would otherwise get no signal to end, and the loop
    // would run its 30 seconds and kill it.
    if (toPeer_ >= 0) close(toPeer_);
    // Without a child pid_ is -1, which waitpid would take to mean any child of the test program.
    if (pid_ <= 0) return;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            // After the kill a blocking wait collects the child, so no zombie is left.
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::vector<QJsonObject> MailPeer::messages() const {
    std::vector<std::filesystem::path> files;
    for (auto& e : std::filesystem::directory_iterator(dir_.path())) {
        auto name = e.path().filename().string();
        if (name.starts_with("msg-") && name.ends_with(".json")) files.push_back(e.path());
    }
    // A directory is listed in no particular order, so the file names, compared as text, decide
    // the order of the messages.
    std::sort(files.begin(), files.end());
    std::vector<QJsonObject> out;
    for (auto& f : files) {
        std::string text = readFile(f);
        out.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(text)).object());
    }
    return out;
}

std::vector<std::string> MailPeer::events() const {
    std::vector<std::string> out;
    std::istringstream in(readFile(dir_ / "events.log"));
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) out.push_back(line);
    return out;
}

bool MailPeer::waitEvents(std::size_t n) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The log is read anew every 20 ms, and more than n events satisfy the wait as well.
    while (events().size() < n) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string sha256Hex(const std::string& bytes) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    // Each byte gives two digits, the high half first: 175 is 10 * 16 + 15 and becomes "af". The
    // 32 bytes of a SHA-256 make 64 characters.
    for (unsigned i = 0; i < len; ++i) {
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

}  // namespace rv::test
