#pragma once
// HTTP(S) requests through libcurl (platform/net/transfer.h): certificates
// verified, no redirects followed, a time-out, a cap on the reply's size,
// and only http and https. URLs are built here from a host, a path and
// query pairs, every query value percent-encoded, so typed text never
// changes a request's shape. Texts are UTF-8 (convert 1252 before).
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/net/transfer.h"

namespace rv::net {

struct HttpRequest {
    std::string method = "GET";         // "GET" or "POST"
    std::string url;
    std::vector<std::string> headers;   // "Name: value"
    std::string body;                   // sent with POST
    long timeoutSeconds = 30;           // the whole transfer
    std::string caFile;                 // certificates trusted instead of the system's (PEM); "" the system's
    std::size_t maxReplyBytes = 8u << 20;
};

struct HttpReply {
    bool ok = false;        // a complete reply arrived (any status)
    bool answered = false;  // the server's status line arrived (the reply may still be cut)
    long status = 0;
    std::string body;
    std::string error;      // why it failed (libcurl's text)
    bool timedOut = false;
    bool cancelled = false;
};

HttpReply httpRequest(const HttpRequest& req, const Tick& tick = {});

// RFC 3986: every byte but the unreserved letters, digits and "-._~" (and
// the characters of `alsoKeep`) as %XX.
std::string percentEncode(std::string_view text, std::string_view alsoKeep = {});
// "a=1&b=x%20y" from pairs, names and values encoded.
using Query = std::vector<std::pair<std::string, std::string>>;
std::string queryString(const Query& q);

// A host as a setting may name it: a DNS name or IPv4 address, or an IPv6
// address in brackets, with an optional ":port".
bool isValidHost(std::string_view hostPort);
// scheme://host/path?query; std::invalid_argument for a host that is not
// valid or a path that does not start with "/".
std::string makeUrl(const std::string& scheme, const std::string& host, const std::string& path,
                    const Query& q = {});

// Whether the host name resolves to an address other than 0.0.0.0 within
// `timeoutMs`; the tick runs while it waits.
bool hostResolves(const std::string& host, long timeoutMs = 5000, const Tick& tick = {});

}  // namespace rv::net
