/*
 * Asks the system for this machine's name and the resolver for the IPv4 addresses of others.
 */
#include "platform/sys/host.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace rv::sys {

std::string hostName() {
    char buf[256] = {};
    // The last byte is held back and stays zero, so the name is terminated even if it was cut.
    if (::gethostname(buf, sizeof buf - 1) != 0) return {};
    return buf;
}

bool nameResolves(const std::string& host) {
    if (host.empty()) return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res) return false;
    bool ok = false;
    for (addrinfo* p = res; p; p = p->ai_next) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(p->ai_addr);
        // One non-zero address among the results is enough.
        if (in->sin_addr.s_addr != 0) ok = true;
    }
    ::freeaddrinfo(res);
    return ok;
}

}  // namespace rv::sys
