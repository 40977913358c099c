/*
 * Runs the look-ups' web requests and host test with settings read afresh at each call, repainting
 * the wait window from a callback while a transfer goes on.
 */
#include "registers/web.h"

#include <QString>
#include <stdexcept>

#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"

namespace rv {

std::string setting(const WebSetting& s) { return rt().settings.get(s.key, s.def); }

bool ISINTERNETW() {
    return net::hostResolves(setting(kNetTestHost), 5000, [] {
        if (rt().FOL5 && rt().ui) rt().ui->waitStep(*rt().FOL5);
        return true;
    });
}

net::HttpReply webRequest(net::HttpRequest req) {
    req.caFile = setting(kNetCaFile);
    // atol gives 0 for blank or non-numeric text, so such a setting, like a negative one, falls
    // back to 30 seconds, while "45" gives 45.
    long seconds = std::atol(setting(kNetTimeout).c_str());
    req.timeoutSeconds = seconds > 0 ? seconds : 30;
    return net::httpRequest(req, [] {
        if (rt().FOL5 && rt().ui) rt().ui->waitStep(*rt().FOL5);
        return true;
    });
}

WaitWindow::WaitWindow(const std::string& text) { QV_AGUARDE(text); }
// The destructor also runs when an exception leaves the look-up.
WaitWindow::~WaitWindow() { QV_AGUARDE("", 0); }

std::string serviceUrl(const WebSetting& host, const std::string& path, const net::Query& q) {
    try {
        return net::makeUrl("https", alltrim(setting(host)), path, q);
    } catch (const std::invalid_argument&) {
        return {};
    }
}

std::string replyText(const std::string& utf8) {
    return fromQ(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

}  // namespace rv
