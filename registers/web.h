#pragma once
// What the registers' web look-ups share: the installation's settings for
// the services, the internet test, and one request routine that runs a
// transfer while the open wait window keeps painting.
#include <string>

#include "platform/net/http.h"

namespace rv {

// Settings (key and default value).
struct WebSetting {
    const char* key;
    const char* def;
};
// The postal operator's SOAP service: host and namespace.
inline constexpr WebSetting kCepHost{"cep.host", "apps.correios.com.br"};
inline constexpr WebSetting kCepNamespace{"cep.namespace", "http://cliente.bean.master.sigep.bsb.correios.com.br/"};
// The maker's own postal-code service (none by default).
inline constexpr WebSetting kCepWebHost{"cep.webHost", ""};
// The map service: its API host (distance matrix), the host of its route
// pages, and its key (a secret: never shown, logged or saved).
inline constexpr WebSetting kMapsHost{"maps.host", "maps.googleapis.com"};
inline constexpr WebSetting kMapsRouteHost{"maps.routeHost", "www.google.com"};
inline constexpr WebSetting kMapsKey{"maps.key", ""};
// The public host name the internet test resolves.
inline constexpr WebSetting kNetTestHost{"net.testHost", "www.google.com"};
// Certificates trusted instead of the system's (a PEM file; "" the system's).
inline constexpr WebSetting kNetCaFile{"net.caFile", ""};
// Seconds a web call may take.
inline constexpr WebSetting kNetTimeout{"net.timeout", "30"};
// The installation's default city (map dialog).
inline constexpr WebSetting kDefaultCity{"city.default", "SAO PAULO"};

std::string setting(const WebSetting& s);

// ISINTERNETW: whether the workstation can resolve the test host name.
bool ISINTERNETW();

// Runs the request with the installation's certificates and time-out; the
// wait window open (QV_AGUARDE) keeps painting meanwhile.
net::HttpReply webRequest(net::HttpRequest req);

// The wait window (QV_AGUARDE) open while it lives, closed however the
// look-up ends.
class WaitWindow {
public:
    explicit WaitWindow(const std::string& text);
    ~WaitWindow();
    WaitWindow(const WaitWindow&) = delete;
    WaitWindow& operator=(const WaitWindow&) = delete;
};

// https URL on the host of setting `host`; "" when the setting does not
// hold a valid host.
std::string serviceUrl(const WebSetting& host, const std::string& path, const net::Query& q = {});

// UTF-8 from a reply to the program's 1252 ("?" for what 1252 lacks).
std::string replyText(const std::string& utf8);

}  // namespace rv
