/*
 * Listens on a loopback port picked by the system and lets a background thread gather the bytes of
 * one connection until the peer closes it. The thread alone writes got_, and received() joins it
 * before reading, which is why no lock is needed.
 */
#include "tests/support/raw_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace rv::test {

RawListener::RawListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // The bind asked for port 0, so the real number is known only from getsockname.
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    ::listen(fd_, 1);
    thread_ = std::thread([this] {
        int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(c, buf, sizeof buf)) > 0) got_.append(buf, size_t(n));
        ::close(c);
    });
}

RawListener::~RawListener() {
    // Still joinable means received() was never called; on Linux the shutdown wakes a thread
    // blocked in accept.
    if (thread_.joinable()) {
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
    }
    ::close(fd_);
}

std::string RawListener::received() {
    if (thread_.joinable()) thread_.join();
    return got_;
}

}  // namespace rv::test
