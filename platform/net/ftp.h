#pragma once
// FTP and FTPS through libcurl (platform/net/transfer.h), on the caller's
// thread, with progress and cancel.
//
// - The login and password go only through libcurl's user and password
//   options: never in a URL, a command line, a file or a log.
// - TLS (explicit, "AUTH TLS") is required unless the account says plain
//   FTP is allowed; certificates are verified.
// - A download is written under a temporary name beside the target and
//   renamed only when it arrived whole (libcurl's result and the size the
//   server announced both agree); any failure, time-out or cancel removes
//   the partial file.
// - Remote paths: "dir/file" is relative to the login folder, "/dir/file"
//   is absolute; every byte but letters, digits and "-._~/" is
//   percent-encoded into the URL, and a path holding a control character
//   is refused.
// - One session keeps its connection between operations (open, work,
//   close), as a caller that sends a queue of files expects.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/transfer.h"

namespace rv::net {

struct FtpAccount {
    std::string host;   // DNS name or address; no scheme, no port
    int port = 21;
    std::string user;
    std::string password;
    bool allowPlain = false;    // plain FTP only by this explicit setting
    bool passive = true;        // false: active mode (the server connects back)
    std::string caFile;         // certificates trusted instead of the system's (PEM)
    long connectTimeoutSeconds = 20;
    long timeoutSeconds = 600;  // a whole transfer
};

struct FtpResult {
    bool ok = false;
    bool cancelled = false;
    bool timedOut = false;
    long reply = 0;           // the server's last reply code
    std::int64_t bytes = 0;   // bytes moved
    std::string error;        // why it failed
};

// Called while data moves: bytes done and expected (0 when unknown); false cancels.
using FtpProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

class FtpSession {
public:
    explicit FtpSession(FtpAccount account);
    ~FtpSession();
    FtpSession(const FtpSession&) = delete;
    FtpSession& operator=(const FtpSession&) = delete;

    const FtpAccount& account() const { return account_; }
    // Changes the mode of the next connections (drops the open one).
    void setPassive(bool passive);

    // Connects and logs in (nothing is transferred).
    FtpResult open();
    FtpResult upload(const std::string& localPath, const std::string& remotePath, const FtpProgress& progress = {});
    FtpResult download(const std::string& remotePath, const std::string& localPath,
                       const FtpProgress& progress = {});
    FtpResult remove(const std::string& remotePath);
    // The listing of a folder ("" the login folder): the server's LIST
    // lines, or the plain names (NLST) with namesOnly.
    FtpResult list(const std::string& remoteDir, std::vector<std::string>& lines, bool namesOnly = false);
    // The size of a remote file; -1 when the server does not tell it.
    FtpResult size(const std::string& remotePath, std::int64_t& bytes);
    // Drops the connection.
    void close();

private:
    struct Impl;
    FtpAccount account_;
    std::unique_ptr<Impl> impl_;
};

// ftp://host:port/ + the encoded path ("%2F" first for an absolute path).
// std::invalid_argument for a bad host or a path with a control character.
std::string ftpUrl(const FtpAccount& account, const std::string& remotePath);

}  // namespace rv::net
