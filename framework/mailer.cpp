/*
 * Holds one sender function for the whole program and builds a MailRequest from a list of texts.
 * sendMail calls whatever setMailSender stored last. Arguments missing at the end of the list
 * leave the request's defaults in place.
 */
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
        // Blanks and dots are skipped and the next character decides: ".T." is true, ".F." and an
        // empty text are false.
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
    auto split = [](const std::string& s) {
        std::vector<std::string> out;
        std::size_t start = 0;
        // The <= keeps an empty last piece: "a;" gives "a" and "".
        while (start <= s.size()) {
            std::size_t end = s.find(';', start);
            if (end == std::string::npos) end = s.size();
            out.push_back(s.substr(start, end - start));
            start = end + 1;
        }
        return out;
    };
    if (auto* s = arg(3)) {
        auto names = arg(4) ? split(*arg(4)) : std::vector<std::string>{};
        auto files = split(*s);
        for (std::size_t i = 0; i < files.size(); ++i) {
            // A blank path is dropped together with its name, so the pairs stay matched: "a;;b"
            // with "x;y;z" gives a/x and b/z.
            if (files[i].find_first_not_of(' ') == std::string::npos) continue;
            r.files.push_back(files[i]);
            r.names.push_back(i < names.size() ? names[i] : std::string());
        }
    }
    if (auto* s = arg(5); s && !s->empty()) r.via = std::atoi(s->c_str());
    if (auto* s = arg(6); s && !s->empty()) r.mode = s->substr(0, 1);
    if (auto* s = arg(7); s && !s->empty()) r.keepWait = *s;
    if (auto* s = arg(8)) r.html = logical(*s);
    if (auto* s = arg(9); s && !s->empty()) r.bodyFile = *s;
    if (auto* s = arg(10)) r.doneMsg = *s;
    if (auto* s = arg(11)) r.delFiles = logical(*s);
    if (auto* s = arg(12)) r.from = *s;
    return r;
}

}  // namespace rv
