#pragma once
// A loopback FTP server for tests of the transfers (pyftpdlib under
// /usr/bin/python3), on a free port, serving a fresh folder.
//
//   rv::test::LoopbackFtp ftp;              // plain FTP
//   rv::test::LoopbackFtp ftps({.tls = true});  // FTPS, its CA in caFile()
//   net::FtpAccount a = ftp.account();      // user "ana"
//   ... transfer ...; ftp.file("x.txt") is the served file's path
#include <QProcess>
#include <filesystem>
#include <string>

#include "platform/net/ftp.h"
#include "tests/support/tempdir.h"

namespace rv::test {

struct FtpServerOptions {
    bool tls = false;
    long throttle = 0;  // bytes per second of the data connections (0: as fast as it goes)
    long lie = 0;       // SIZE answers this many bytes more than the file holds
    int refuseSessions = 0;  // uploads of the first this many connections are refused (550)
};

class LoopbackFtp {
public:
    explicit LoopbackFtp(FtpServerOptions options = {});
    ~LoopbackFtp();
    LoopbackFtp(const LoopbackFtp&) = delete;
    LoopbackFtp& operator=(const LoopbackFtp&) = delete;

    bool running() const { return port_ != 0; }
    int port() const { return port_; }
    // An account of the user "ana" (all rights) or "leitor" (no writing).
    net::FtpAccount account(const std::string& user = "ana") const;
    // The test CA (FTPS) and a CA that signed nothing.
    std::string caFile() const;
    std::string otherCaFile() const;
    // Path of a served file ("dir/name" relative to the served folder).
    std::filesystem::path file(const std::string& name) const;
    // Connections accepted so far.
    int connections() const;
    // Every command line received so far (a password sent with PASS too).
    std::string commands() const;
    static constexpr const char* kPassword = "s3nh@:/ x%";

private:
    FtpServerOptions options_;
    TempDir dir_{"ftp"};
    QProcess proc_;
    int port_ = 0;
};

}  // namespace rv::test
