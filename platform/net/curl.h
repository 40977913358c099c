#pragma once
// What every libcurl transfer of the program shares: the one global set-up,
// the error text of a result code, and running one transfer to its end while
// the caller's pump keeps the windows painting and may cancel it.
#include <curl/curl.h>

#include <cstdint>
#include <functional>
#include <string>

namespace rv::net {

// Progress of a running transfer: bytes done and the total when known (0
// when not); called at least every tenth of a second. Returning false
// cancels the transfer.
using Pump = std::function<bool(std::int64_t done, std::int64_t total)>;

// curl_global_init, once per process.
void curlReady();

// Runs the transfer set up on `easy` through `multi` (whose connection cache
// keeps connections between transfers) until it ends, calling `pump` between
// waits. Returns the transfer's result; CURLE_ABORTED_BY_CALLBACK when the
// pump cancelled it.
CURLcode runTransfer(CURLM* multi, CURL* easy, const Pump& pump);

// A host name or address fit for a URL: letters, digits, '.', '-' and '_',
// or an IPv6 address in brackets; 1..253 characters.
bool isSafeHost(const std::string& host);

}  // namespace rv::net
