#include "comms/mailaccount.h"

#include "framework/settings.h"

#include <cstdint>
#include <cstdio>

#include "framework/runtime.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/text/xbase.h"
#include "shell/login_password.h"

namespace rv {

namespace {

std::string noBlanks(std::string s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\r' && c != '\n' && c != '\t') out += c;
    return out;
}

// CR LF, a lone CR and a lone LF each end one line. Text after the last line end counts as a line,
// but a closing line end adds no empty one: "a\r\nb" and "a\r\nb\r\n" both give two lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            out.push_back(cur);
            cur.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// The result is exactly n characters: longer text is cut, shorter text is filled with blanks on
// the right.
std::string pad(std::string s, std::size_t n) {
    if (s.size() > n) s.resize(n);
    return s + std::string(n - s.size(), ' ');
}

std::string userName(const std::string& user) {
    std::string u = upperName(alltrim(user));
    checkSafeName(u);
    return u;
}


void storePassword(const std::string& user, const std::string& password) {
    std::string path = mailPasswordPath(user);
    // A blank password removes the file, so a later storedPassword gives an empty string and not
    // an old password.
    if (alltrim(password).empty()) {
        removeHostFile(path);
        return;
    }
    writePrivateFile(path, password);
}

std::string storedPassword(const std::string& user) {
    auto text = readFile(mailPasswordPath(user));
    return text ? *text : std::string();
}

std::string accountText(const MailAccount& a) {
    std::string port = std::to_string(a.port);
    // The port is right-aligned to at least three characters: 25 becomes " 25", while 2525 keeps
    // its four digits.
    port = std::string(port.size() < 3 ? 3 - port.size() : 0, ' ') + port;
    return pad(a.sender, 50) + "\r\n" + pad(a.server, 50) + "\r\n" + pad(a.login, 50) + "\r\n" +
           std::string(30, ' ') + "\r\n" + port + "\r\n" + (a.ssl.empty() ? std::string("F") : a.ssl.substr(0, 1)) +
           "\r\n";
}

}  // namespace

std::string mailScrambleKey() { return rt().settings.get(kSettingOlderKey, "VJ"); }

std::string mailAccountPath(const std::string& user) { return rt().DIRE_REDE + userName(user) + ".MAI"; }

std::string mailPasswordPath(const std::string& user) {
    return privateFolder("MAIL") + "/" + userName(user) + "-" + dataFolderTag() + ".PWD";
}

std::optional<MailAccount> readMailAccount(const std::string& user) {
    Runtime& r = rt();
    std::string path = mailAccountPath(user);
    if (!fileExists(path)) {
        std::string from;
        if (fileExists(r.DIR_TEMP + "QVSMAIL")) from = r.DIR_TEMP + "QVSMAIL";
        else if (fileExists(r.DIRE_REDE + "QVSMAIL")) from = r.DIRE_REDE + "QVSMAIL";
        if (from.empty()) return std::nullopt;
        auto text = readFile(from);
        if (!text) return std::nullopt;
        atomicReplace(path, *text);
    }
    auto text = readFile(path);
    if (!text) return std::nullopt;
    // Line 4 is 30 characters; a scrambled password may hold the bytes of
    // CR or LF, so when 30 characters followed by CR LF stand there they are
    // taken as the line whatever they hold.
    std::string raw = *text;
    std::string rawLine4;
    std::size_t pos = 0;
    for (int n = 0; n < 3 && pos != std::string::npos; ++n) {
        pos = raw.find_first_of("\r\n", pos);
        if (pos == std::string::npos) break;
        pos += (raw.compare(pos, 2, "\r\n") == 0) ? 2 : 1;
    }
    bool fixed4 = pos != std::string::npos && pos + 32 <= raw.size() && raw.compare(pos + 30, 2, "\r\n") == 0;
    if (fixed4) {
        rawLine4 = raw.substr(pos, 30);
        // The 30 bytes are blanked before the split, because a CR or LF among them would shift the
        // port and SSL lines. The saved bytes go back into ls[3] afterwards.
        raw.replace(pos, 30, std::string(30, ' '));
    }
    auto ls = lines(raw);
    // A short file gets empty lines up to six, so the indexes 0 to 5 below are valid.
    ls.resize(std::max<std::size_t>(ls.size(), 6));
    if (fixed4) ls[3] = rawLine4;
    MailAccount a;
    a.sender = noBlanks(ls[0]);
    a.server = noBlanks(ls[1]);
    a.login = noBlanks(ls[2]);
    std::string line4 = ls[3].substr(0, std::min<std::size_t>(30, ls[3].size()));
    std::string port = noBlanks(ls[4]);
    // STR(n,3) in the files written so far; a wider port (2525, or a test
    // server's) is read whole.
    a.port = std::atoi(port.substr(0, 5).c_str());
    if (a.port == 0) a.port = 25;
    a.ssl = ls[5].empty() ? std::string(" ") : ls[5].substr(0, 1);
    if (!alltrim(line4).empty()) {
        // An older installation's password: moved to the private file once.
        std::string pw = line4.substr(0, std::min<std::size_t>(4, line4.size())).find_first_not_of(' ') == std::string::npos
                             ? line4
                             : unscrambleText(line4, mailScrambleKey());
        a.password = alltrim(pad(pw, 30));
        storePassword(user, a.password);
        try {
            atomicReplace(path, accountText(a));
        } catch (const FileError&) {
            // A read-only shared file keeps its line; the private copy is used.
        }
    } else {
        a.password = storedPassword(user);
    }
    return a;
}

void writeMailAccount(const std::string& user, const MailAccount& a) {
    storePassword(user, a.password);
    atomicReplace(mailAccountPath(user), accountText(a));
}

}  // namespace rv
