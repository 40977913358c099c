#pragma once
// libcurl transfers on the caller's thread that never freeze it: the
// transfer advances through a multi handle in short waits, and between them
// the caller's tick runs (a wait window paints; a tick that answers false
// cancels the transfer). HTTP, and later FTP and mail, prepare an easy
// handle and hand it to runTransfer.
#include <curl/curl.h>

#include <functional>
#include <string>

namespace rv::net {

// Called between waits (about every 50 ms); false cancels the transfer.
using Tick = std::function<bool()>;

struct TransferResult {
    CURLcode code = CURLE_OK;
    bool cancelled = false;
    std::string error;  // libcurl's explanation when code is not CURLE_OK
    bool ok() const { return code == CURLE_OK && !cancelled; }
};

// libcurl's global set-up, once per process.
void ensureCurl();

// An easy handle that frees itself; the common options already set: no
// signals, no redirects, certificates verified.
class Easy {
public:
    Easy();
    ~Easy();
    Easy(const Easy&) = delete;
    Easy& operator=(const Easy&) = delete;
    CURL* get() const { return h_; }
    // The explanation libcurl wrote for the last failure.
    const char* errorText() const { return err_; }

private:
    CURL* h_;
    char err_[CURL_ERROR_SIZE] = {};
};

// A multi handle kept between transfers: its connection cache holds the
// connections they leave open (a mail client's login lives on from one
// message to the next). Freeing it closes them (an SMTP server gets QUIT).
class Multi {
public:
    Multi();
    ~Multi();
    Multi(const Multi&) = delete;
    Multi& operator=(const Multi&) = delete;
    CURLM* get() const { return h_; }

private:
    CURLM* h_;
};

// Runs the prepared transfer to its end (or to the tick's cancel), through
// `multi` when given (its connections stay for the next transfer), else
// through a multi handle of its own.
TransferResult runTransfer(Easy& easy, const Tick& tick = {}, Multi* multi = nullptr);

}  // namespace rv::net
