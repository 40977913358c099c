#include "framework/mailer.h"

#include <cstdlib>

namespace rv {

namespace {
MailSender& installed() {
    static MailSender s;
    return s;
}

bool logical(const std::string& s) {
    for (char c : s) {
        if (c == ' ' || c == '.') continue;
        return c == 'T' || c == 't' || c == 'S' || c == 's' || c == 'Y' || c == 'y' || c == '1';
    }
    return false;
}
}  // namespace

void setMailSender(MailSender sender) { installed() = std::move(sender); }

bool sendMail(const MailRequest& request) { return installed() ? installed()(request) : false; }

MailRequest mailRequestFromArgs(const std::vector<std::string>& a) {
    MailRequest r;
    auto arg = [&](std::size_t i) -> const std::string* { return i < a.size() ? &a[i] : nullptr; };
    if (auto* s = arg(0)) r.to = *s;
    if (auto* s = arg(1)) r.subject = *s;
    if (auto* s = arg(2)) r.text = *s;
    if (auto* s = arg(3)) {
        std::size_t start = 0;
        while (start <= s->size()) {
            std::size_t end = s->find(';', start);
            if (end == std::string::npos) end = s->size();
            std::string part = s->substr(start, end - start);
            if (part.find_first_not_of(' ') != std::string::npos) r.files.push_back(part);
            start = end + 1;
        }
    }
    if (auto* s = arg(4); s && !s->empty()) r.mode = s->substr(0, 1);
    if (auto* s = arg(5); s && !s->empty()) r.keepWait = *s;
    if (auto* s = arg(6)) r.html = logical(*s);
    if (auto* s = arg(7); s && !s->empty()) r.via = std::atoi(s->c_str());
    if (auto* s = arg(8); s && !s->empty()) r.bodyFile = *s;
    if (auto* s = arg(9)) r.doneMsg = *s;
    if (auto* s = arg(10)) r.delFiles = logical(*s);
    if (auto* s = arg(11)) r.from = *s;
    return r;
}

}  // namespace rv
