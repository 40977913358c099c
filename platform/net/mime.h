#pragma once
// An e-mail message as the program hands it to the SMTP client, and the
// pieces of its MIME form that libcurl's MIME builder does not make: the
// check of addresses, header words encoded per RFC 2047, attachment names per
// RFC 2231, content types by file name.
//
// Texts of a MailMessage are Windows-1252, as everywhere inside the program;
// they become UTF-8 here, at the edge. Paths of attachments are host paths.
#include <string>
#include <string_view>
#include <vector>

namespace rv::net {

struct MailAttachment {
    std::string path;       // host path of the file (read when the message goes)
    std::string name;       // file name shown to the recipient (1252)
    std::string contentId;  // non-empty: an inline part of the HTML body ("cid:<id>")
};

struct MailMessage {
    std::string fromName;            // may be empty
    std::string from;                // sender address
    std::vector<std::string> to;     // recipient addresses
    std::string subject;
    std::string body;                // plain text, or HTML when `html`
    bool html = false;
    std::vector<MailAttachment> attachments;
    std::string date;                // the Date header (RFC 5322), from the caller's clock
};

// CR or LF anywhere in the text.
bool hasLineBreak(std::string_view text);
// A plain address "local@domain": printable ASCII with no blank, quote,
// angle bracket, comma, semicolon or parenthesis; one '@'; a domain of
// letters, digits, '-' and '.' labels (no empty label).
bool isValidAddress(std::string_view address);
// Why a message cannot go, in Portuguese (1252), or "" when it can: a line
// break in the subject, the sender's name or an address; a malformed address;
// no recipient.
std::string checkMessage(const MailMessage& m);

// A header value: the text itself when it is printable ASCII, else RFC 2047
// "=?UTF-8?B?...?=" words of at most 75 characters, folded with CRLF SP.
// Input UTF-8.
std::string encodeHeaderText(std::string_view utf8);
// "addr", or a display name (encoded or quoted) followed by "<addr>". UTF-8.
std::string formatMailbox(std::string_view nameUtf8, std::string_view address);
// The Content-Disposition header of a part: "attachment" or "inline" with
// its file name (quoted when ASCII, RFC 2231 "filename*=UTF-8''..." when not).
std::string dispositionHeader(bool inlinePart, std::string_view fileNameUtf8);
// A MIME type from the file name's extension; application/octet-stream when
// unknown.
std::string contentTypeFor(std::string_view fileName);
// "<random@domain>".
std::string makeMessageId(std::string_view domain);

}  // namespace rv::net
