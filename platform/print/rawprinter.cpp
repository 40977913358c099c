/*
 * Turns a destination string into an open RawPrinter and moves raw bytes to it. openRawPrinter
 * picks the kind by prefix: a leading slash or a host and port end in an FdPrinter, whose writes
 * go out at once, while "lp:" ends in a QueuePrinter, which only fills a temporary file until
 * close() hands it to lp. For a queue, then, a successful write says nothing yet about printing;
 * the result of close() does.
 */
#include "platform/print/rawprinter.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace rv::print {

namespace {

bool writeAll(int fd, std::string_view bytes, bool socket) {
    while (!bytes.empty()) {
        // send and write may take only part of the bytes, so the loop drops what went out and
        // continues with the rest. MSG_NOSIGNAL makes a connection closed by the other end return
        // an error here instead of raising SIGPIPE, which would by default end the program.
        ssize_t n = socket ? ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                           : ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

// A device, a file or a connected socket: one descriptor written through.
class FdPrinter : public RawPrinter {
public:
    FdPrinter(int fd, bool socket) : fd_(fd), socket_(socket) {}
    ~FdPrinter() override {
        if (fd_ >= 0) ::close(fd_);
    }
    bool write(std::string_view bytes) override { return fd_ >= 0 && writeAll(fd_, bytes, socket_); }
    bool close() override {
        if (fd_ < 0) return false;
        int rc = ::close(fd_);
        // Marking the descriptor as gone keeps the destructor from closing it again, when the
        // number might already belong to another file. Later calls to write or close return false.
        fd_ = -1;
        return rc == 0;
    }

private:
    int fd_;
    bool socket_;
};

// A CUPS queue: the job is gathered in a private file and given to lp.
class QueuePrinter : public RawPrinter {
public:
    explicit QueuePrinter(std::string queue) : queue_(std::move(queue)) {}
    bool open() { return file_.open(); }
    bool write(std::string_view bytes) override {
        return file_.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
    }
    bool close() override {
        // lp reads the file by name from another process, so bytes still in Qt's buffer must reach
        // the file first.
        if (!file_.flush()) return false;
        QString lp = QStandardPaths::findExecutable("lp");
        if (lp.isEmpty()) return false;
        QProcess p;
        p.start(lp, {"-d", QString::fromStdString(queue_), "-o", "raw", file_.fileName()});
        // The wait also keeps the temporary file in place while lp reads it, since file_ removes
        // it on destruction. Past 60 seconds the job counts as failed.
        if (!p.waitForFinished(60000)) return false;
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

private:
    std::string queue_;
    QTemporaryFile file_;
};

int connectTo(const std::string& host, const std::string& port, std::string* error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
    if (rc != 0) {
        if (error) *error = gai_strerror(rc);
        return -1;
    }
    int fd = -1;
    // A name can have several addresses, for instance IPv6 and IPv4; they are tried in the order
    // given and the first that connects is kept.
    for (addrinfo* a = found; a; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) break;
        if (error) *error = std::strerror(errno);
        ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(found);
    return fd;
}

}  // namespace

bool plainPrinterName(std::string_view name) {
    // A leading '-' is refused because a command such as lp could take the name for an option.
    if (name.empty() || name.size() > 128 || name[0] == '-') return false;
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

std::unique_ptr<RawPrinter> openRawPrinter(const std::string& destination, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<RawPrinter> {
        if (error) *error = why;
        return nullptr;
    };
    if (destination.empty()) return fail("no destination");
    if (destination[0] == '/') {
        // A device is opened for writing as it is; a file is created or
        // replaced. No blocking on a printer that does not answer.
        // A missing device is never created as a file.
        int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY;
        if (destination.rfind("/dev/", 0) != 0) flags |= O_CREAT | O_TRUNC;
        int fd = ::open(destination.c_str(), flags, 0600);
        if (fd < 0) return fail(std::strerror(errno));
        return std::make_unique<FdPrinter>(fd, false);
    }
    if (destination.rfind("lp:", 0) == 0) {
        std::string queue = destination.substr(3);
        if (!plainPrinterName(queue)) return fail("invalid queue name");
        auto p = std::make_unique<QueuePrinter>(queue);
        if (!p->open()) return fail("cannot create the job file");
        return p;
    }
    // The last colon splits host from port: "printer1:9100" gives "printer1" and "9100". An IPv6
    // literal is refused, as its colons fail the name check.
    size_t colon = destination.rfind(':');
    if (colon == std::string::npos) return fail("unknown destination");
    std::string host = destination.substr(0, colon), port = destination.substr(colon + 1);
    if (!plainPrinterName(host) || port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos)
        return fail("invalid network printer");
    int fd = connectTo(host, port, error);
    if (fd < 0) return nullptr;
    return std::make_unique<FdPrinter>(fd, true);
}

}  // namespace rv::print
