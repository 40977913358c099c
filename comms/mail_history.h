#pragma once
// The history of sent e-mails: one row per message in SEGMAI (alias MAIL,
// the data folder), its text and attachment list in the memo line store
// SEGMAIM (alias MAILM) under the message key + "T" and + "A", 61
// characters a line (framework/memo.h).
//
// Keys are the message number as STR(n, 6), drawn as the last key plus one
// while SEGMAI is locked whole, so two workstations never draw the same key
// (framework/codes.h). Both tables belong to an installation and are never
// created here; MailHistoryTables opens them when SEGMAI.DBF is in the data
// folder.
#include <string>
#include <string_view>
#include <vector>

namespace rv {

namespace dbf {
class Table;
}

inline constexpr const char* kMailHistoryAlias = "MAIL";
inline constexpr const char* kMailLinesAlias = "MAILM";

// One message of the history.
struct SentMail {
    std::string key;   // CHA, STR(n, 6); blank for a new message
    std::string date;  // "dd/mm/yyyy"
    std::string hour;  // "hh:mm"
    std::string user;
    std::string to;
    std::string subject;
    std::string from;
    bool sent = false;
    std::string text;                      // lines ended by CR LF
    std::vector<std::string> attachments;  // paths
};

// Opens SEGMAI and SEGMAIM (shared, with their index files) when SEGMAI.DBF
// is in the data folder and they are not open yet; closes what it opened
// when it goes. open() tells whether both are open (a failure to open was
// told to the user).
class MailHistoryTables {
public:
    MailHistoryTables();
    ~MailHistoryTables();
    MailHistoryTables(const MailHistoryTables&) = delete;
    MailHistoryTables& operator=(const MailHistoryTables&) = delete;
    bool open() const { return open_; }

private:
    bool open_ = false;
    std::vector<int> opened_;
    int before_ = 0;
};

// Whether SEGMAI.DBF is in the data folder.
bool mailHistoryExists();
// Whether both history tables are open in the work areas.
bool mailHistoryOpen();

// STR(n, 6) of the key after `last` ("     1" after a blank or no key).
std::string nextMailKey(const std::string& last);

// Writes `mail` to the history (both tables open). A blank key draws a new
// one and appends the row; an existing key rewrites its row under the row's
// lock. The text and the attachment list replace the key's memo lines.
// Returns the key, or "" after telling the user (a refused lock, a full
// range, a key that is not in the history).
std::string recordSentMail(SentMail& mail);

// The non-blank parts of a text between any of `separators`, trimmed.
std::vector<std::string> nonBlankParts(const std::string& text, std::string_view separators);
// The non-blank lines of a text (CR LF, CR or LF end a line), trimmed.
inline std::vector<std::string> nonBlankLines(const std::string& text) { return nonBlankParts(text, "\r\n"); }
// The lines, each ended by CR LF.
std::string joinLines(const std::vector<std::string>& lines);

// The message of the current row of `history`, with its text and
// attachment list from the memo line store.
SentMail readSentMail(dbf::Table& history);

}  // namespace rv
