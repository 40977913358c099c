#pragma once
// A loopback listener standing in for a network printer (host:9100): takes
// one connection and keeps what it receives.
#include <string>
#include <thread>

namespace rv::test {

class RawListener {
public:
    RawListener();
    ~RawListener();
    RawListener(const RawListener&) = delete;
    RawListener& operator=(const RawListener&) = delete;
    int port() const { return port_; }
    // Everything received, once the sender has closed the connection.
    std::string received();

private:
    int fd_ = -1, port_ = 0;
    std::thread thread_;
    std::string got_;
};

}  // namespace rv::test
