/*
 * Sends single HTTP requests and holds the text rules that keep their URLs well formed.
 * httpRequest sets up a fresh handle, gathers the body and the sign of an answer in a Sink on its
 * stack, and sums up the outcome in an HttpReply. The URL helpers build on each other: makeUrl
 * checks the host with isValidHost and passes its pairs to queryString, which encodes them with
 * percentEncode. hostResolves stands apart and asks the system resolver on a separate thread, so
 * that a slow lookup can be given up.
 */
#include "platform/net/http.h"

#include "platform/text/cp1252.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>

namespace rv::net {

namespace {

struct Sink {
    std::string* body;
    std::size_t max;
    bool tooBig = false;
    bool answered = false;
};

size_t onBody(char* p, size_t size, size_t n, void* user) {
    auto* s = static_cast<Sink*>(user);
    size_t len = size * n;
    // Checked before appending, so the body never grows past the limit; the block that would cross
    // it is dropped whole.
    if (s->body->size() + len > s->max) {
        s->tooBig = true;
        return 0;  // stops the transfer
    }
    s->body->append(p, len);
    return len;
}

// The status line comes through here like a header, so a single call is enough to show that the
// server answered. The text itself is not kept.
size_t onHeader(char*, size_t size, size_t n, void* user) {
    static_cast<Sink*>(user)->answered = true;
    return size * n;
}

bool hostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

}  // namespace

HttpReply httpRequest(const HttpRequest& req, const Tick& tick) {
    HttpReply out;
    Easy easy;
    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_TIMEOUT, req.timeoutSeconds);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, req.timeoutSeconds);
    if (!req.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, req.caFile.c_str());
    if (req.method == "POST") {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        // libcurl does not copy the body, so the request must stay unchanged until the transfer
        // ends. The explicit size lets zero bytes through.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, req.body.data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(req.body.size()));
    } else if (req.method != "GET") {
        throw std::invalid_argument("HTTP: method " + req.method);
    }
    curl_slist* headers = nullptr;
    for (const auto& line : req.headers) headers = curl_slist_append(headers, line.c_str());
    // No "Expect: 100-continue" pause before a body.
    if (req.method == "POST") headers = curl_slist_append(headers, "Expect:");
    // The list is only borrowed by libcurl and must outlive the transfer.
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> keep(headers, curl_slist_free_all);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    Sink sink{&out.body, req.maxReplyBytes};
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &sink);

    TransferResult r = runTransfer(easy, tick);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &out.status);
    // A complete 404 reply has ok and answered both true; one cut off in the middle of its body
    // has answered true and ok false.
    out.answered = sink.answered && out.status != 0;
    out.ok = r.ok();
    out.cancelled = r.cancelled;
    out.timedOut = r.code == CURLE_OPERATION_TIMEDOUT;
    // libcurl would report only a failed write when onBody stops it, so the real cause is named
    // here.
    if (!out.ok) out.error = sink.tooBig ? "resposta grande demais" : r.error;
    return out;
}

std::string percentEncode(std::string_view text, std::string_view alsoKeep) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~' || (c && alsoKeep.find(char(c)) != std::string_view::npos)) {
            out += char(c);
        } else {
            out += '%';
            // The high half of the byte comes first: 0xE9 gives 14 and 9, so "%E9".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string queryString(const Query& q) {
    std::string out;
    for (const auto& [name, value] : q) {
        if (!out.empty()) out += '&';
        // Encoding each side leaves only the separators bare: the pair "q" and "a&b" becomes
        // "q=a%26b".
        out += percentEncode(name) + "=" + percentEncode(value);
    }
    return out;
}

bool isValidHost(std::string_view hp) {
    if (hp.empty()) return false;
    std::string_view host, port;
    bool hasPort = false;
    if (hp.front() == '[') {
        size_t close = hp.find(']');
        // The closing bracket must stand at index 3 or later, so "[::]" is the shortest form that
        // passes.
        if (close == std::string_view::npos || close < 3) return false;
        host = hp.substr(1, close - 1);
        for (char c : host)
            if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.')) return false;
        std::string_view rest = hp.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return false;
            hasPort = true;
            port = rest.substr(1);
        }
    } else {
        size_t colon = hp.find(':');
        // Without a colon the position is npos, and substr then takes the whole text.
        host = hp.substr(0, colon);
        if (colon != std::string_view::npos) {
            hasPort = true;
            port = hp.substr(colon + 1);
        }
        if (host.empty() || host.size() > 253 || host.front() == '.' || host.front() == '-') return false;
        if (host.find("..") != std::string_view::npos) return false;
        for (char c : host)
            if (!hostChar(c)) return false;
    }
    if (hasPort) {
        // Five digits at most keep the value below 100000, so the sum cannot overflow. Leading
        // zeros are accepted: "00080" counts as 80.
        if (port.empty() || port.size() > 5) return false;
        long v = 0;
        for (char c : port) {
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        if (v < 1 || v > 65535) return false;
    }
    return true;
}

std::string makeUrl(const std::string& scheme, const std::string& host, const std::string& path, const Query& q) {
    if (scheme != "http" && scheme != "https") throw std::invalid_argument("URL: esquema " + scheme);
    if (!isValidHost(host)) throw std::invalid_argument("Servidor inválido: "_cp + host);
    if (path.empty() || path.front() != '/') throw std::invalid_argument("URL: caminho " + path);
    for (unsigned char c : path)
        if (c <= ' ' || c >= 0x7f || c == '?' || c == '#' || c == '%') throw std::invalid_argument("URL: caminho " + path);
    std::string url = scheme + "://" + host + path;
    if (!q.empty()) url += "?" + queryString(q);
    return url;
}

bool hostResolves(const std::string& host, long timeoutMs, const Tick& tick) {
    if (host.empty() || !isValidHost(host) || host.front() == '[' || host.find(':') != std::string::npos)
        return false;
    // getaddrinfo cannot be interrupted: it runs on its own thread, which
    // owns what it touches, and is left to finish alone after a time-out.
    struct State {
        std::string host;
        std::atomic<int> result{-1};  // -1 running, 0 no, 1 yes
    };
    auto st = std::make_shared<State>();
    st->host = host;
    std::thread([st] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* res = nullptr;
        int yes = 0;
        if (getaddrinfo(st->host.c_str(), nullptr, &hints, &res) == 0) {
            for (addrinfo* a = res; a; a = a->ai_next) {
                if (a->ai_family == AF_INET) {
                    auto* in = reinterpret_cast<sockaddr_in*>(a->ai_addr);
                    if (in->sin_addr.s_addr != 0) yes = 1;
                } else if (a->ai_family == AF_INET6) {
                    yes = 1;
                }
            }
            freeaddrinfo(res);
        }
        st->result = yes;
    }).detach();
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Looks every 20 ms. A tick that returns false gives the same answer as a name that does not
    // resolve.
    while (st->result < 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (tick && !tick()) return false;
    }
    // After a time-out the result is normally still -1, which also reads as no.
    return st->result == 1;
}

}  // namespace rv::net
