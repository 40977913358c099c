/*
 * Checks and encodes the header parts of an email: addresses, subject, display names, attachment
 * names, content types and message ids. checkMessage judges a message and returns an empty text
 * when it finds nothing wrong. The formatting functions do not repeat its checks and copy
 * addresses and domains as given, so it belongs before them. Display text and file names outside
 * printable ASCII become base64 words or percent escapes.
 */
#include "platform/net/mime.h"

#include <algorithm>
#include <cctype>

#include "platform/crypto/crypto.h"
#include "platform/net/http.h"
#include "platform/text/cp1252.h"

namespace rv::net {

bool hasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

bool isValidAddress(std::string_view a) {
    if (a.size() < 3 || a.size() > 254) return false;
    auto at = a.find('@');
    // Exactly one "@" is allowed, and not in first place.
    if (at == std::string_view::npos || at == 0 || a.find('@', at + 1) != std::string_view::npos) return false;
    std::string_view local = a.substr(0, at), domain = a.substr(at + 1);
    if (local.size() > 64 || domain.empty()) return false;
    for (unsigned char c : local) {
        if (c <= 32 || c >= 127) return false;
        if (std::string_view("\"<>(),;:[]\\").find(char(c)) != std::string_view::npos) return false;
    }
    if (local.front() == '.' || local.back() == '.' || local.find("..") != std::string_view::npos) return false;
    std::size_t label = 0;
    // Runs one step past the end, so the last label is closed by the same branch as those before a
    // dot. A domain without any dot, such as "localhost", passes.
    for (std::size_t i = 0; i <= domain.size(); ++i) {
        if (i == domain.size() || domain[i] == '.') {
            // An empty label means a leading, final or doubled dot. Refusing it first also keeps
            // the index i - 1 below from going under zero.
            if (label == 0 || label > 63) return false;
            // The label spans i - label to i - 1: in "a-.com" the dot is at 2 and the label is 2
            // long, so index 1 holds the hyphen and the domain is refused.
            if (domain[i - 1] == '-' || domain[i - label] == '-') return false;
            label = 0;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(domain[i]);
        if (!(std::isalnum(c) || c == '-')) return false;
        ++label;
    }
    return true;
}

// Stops at the first problem and returns its text in Windows-1252. Line breaks are tested before
// the address rules, so they get their own message.
std::string checkMessage(const MailMessage& m) {
    using namespace std::string_literals;
    if (hasLineBreak(m.subject)) return "O assunto do email cont\xe9m quebra de linha.";
    if (hasLineBreak(m.fromName)) return "O nome do remetente cont\xe9m quebra de linha.";
    if (hasLineBreak(m.from)) return "O endere\xe7o do remetente cont\xe9m quebra de linha.";
    if (!isValidAddress(m.from)) return "Endere\xe7o do remetente inv\xe1lido: "s + m.from;
    if (m.to.empty()) return "O email n\xe3o possui destinat\xe1rio.";
    for (auto& t : m.to) {
        if (hasLineBreak(t)) return "Um endere\xe7o de destinat\xe1rio cont\xe9m quebra de linha.";
        if (!isValidAddress(t)) return "Endere\xe7o de destinat\xe1rio inv\xe1lido: "s + t;
    }
    return {};
}

namespace {

bool plainAscii(std::string_view s) {
    // Bytes from 0x80 up fail whether char is signed or not, being negative or above 127.
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= 32 && c < 127; });
}

// Length of the UTF-8 sequence that starts with byte c.
std::size_t seqLength(unsigned char c) {
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) return 2;
    if ((c & 0xF0) == 0xE0) return 3;
    if ((c & 0xF8) == 0xF0) return 4;
    // A stray continuation byte counts as one, so the scan still moves on.
    return 1;
}

}  // namespace

std::string encodeHeaderText(std::string_view utf8) {
    if (plainAscii(utf8)) return std::string(utf8);
    // "=?UTF-8?B?" + base64 + "?=" within 75: 45 bytes make 60 characters.
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t j = i;
        while (j < utf8.size()) {
            std::size_t len = seqLength(static_cast<unsigned char>(utf8[j]));
            // A character is not split between two words, since each word must decode alone: with
            // 44 bytes taken, a two-byte character would make 46 and goes to the next word.
            if (j + len - i > 45) break;
            j += len;
        }
        if (j == i) j = std::min(utf8.size(), i + 1);
        // Line break and space fold the header; readers drop that gap between two encoded words,
        // so the text joins up again.
        if (!out.empty()) out += "\r\n ";
        // A sequence cut short at the end of the text can carry j past it; substr stops at the end
        // and the loop then finishes.
        out += "=?UTF-8?B?" + crypto::toBase64(utf8.substr(i, j - i)) + "?=";
        i = j;
    }
    return out;
}

std::string formatMailbox(std::string_view name, std::string_view address) {
    std::string addr = "<" + std::string(address) + ">";
    // Without a name the address stands bare, with no angle brackets.
    if (name.empty()) return std::string(address);
    if (!plainAscii(name)) return encodeHeaderText(name) + " " + addr;
    std::string quoted = "\"";
    for (char c : name) {
        // Quotes and backslashes would end or alter the quoted text, so Ana "B" becomes "Ana
        // \"B\"".
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\" " + addr;
}

std::string dispositionHeader(bool inlinePart, std::string_view name) {
    std::string out = std::string("Content-Disposition: ") + (inlinePart ? "inline" : "attachment");
    if (name.empty()) return out;
    if (plainAscii(name)) {
        out += "; filename=\"";
        for (char c : name) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out + "\"";
    }
    // RFC 5987: the attribute characters stay, every other byte is encoded.
    return out + "; filename*=UTF-8''" + percentEncode(name, "!#$&+^`|");
}

std::string contentTypeFor(std::string_view fileName) {
    auto dot = fileName.rfind('.');
    std::string ext;
    // Only the part after the last dot counts, in lower case: "a.PDF" gives "pdf". Without a dot
    // it stays empty and matches no entry.
    if (dot != std::string_view::npos)
        for (char c : fileName.substr(dot + 1)) ext += char(std::tolower(static_cast<unsigned char>(c)));
    static const std::pair<const char*, const char*> types[] = {
        {"pdf", "application/pdf"},   {"xls", "application/vnd.ms-excel"},
        {"csv", "text/csv"},          {"txt", "text/plain"},
        {"htm", "text/html"},         {"html", "text/html"},
        {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},
        {"png", "image/png"},         {"gif", "image/gif"},
        {"bmp", "image/bmp"},         {"zip", "application/zip"},
        {"xml", "application/xml"},   {"doc", "application/msword"},
        {"rtf", "application/rtf"},   {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    };
    for (auto& [e, t] : types)
        if (ext == e) return t;
    return "application/octet-stream";
}

std::string makeMessageId(std::string_view domain) {
    // Twelve random bytes make 24 hex digits, enough to keep ids apart without a counter.
    return "<" + crypto::toHex(crypto::randomBytes(12)) + "@" + std::string(domain.empty() ? "localhost" : domain) + ">";
}

}  // namespace rv::net
