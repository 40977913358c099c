/*
 * Stores sent messages in two tables and reads them back. recordSentMail writes the header row
 * first and then the text and attachment list as memo lines under that row's key; readSentMail
 * joins them again by the same key. Both find the tables by alias, so a MailHistoryTables object
 * or other code must have opened them before. Code here that selects another work area goes back
 * to the caller's afterwards.
 */
#include "comms/mail_history.h"

#include <cstdlib>

#include "framework/areas.h"
#include "framework/codes.h"
#include "framework/locks.h"
#include "framework/memo.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"

namespace rv {

namespace {

constexpr int kHistoryArea = 63;
constexpr int kLinesArea = 64;
constexpr int kLineWidth = 61;

// The key is not written here: a new row gets it from setCode, and an existing row keeps the one
// it was found by.
void writeRow(dbf::Table& t, const SentMail& m) {
    t.setText("DAT", m.date);
    t.setText("HOR", m.hour);
    t.setText("USU", m.user);
    t.setText("PA", m.to);
    t.setText("AS", m.subject);
    t.setText("DE", m.from);
    t.setLogical("FOI", m.sent);
}

}  // namespace

bool mailHistoryExists() { return fileExists(rt().DIRE_REDE + "SEGMAI.DBF"); }

bool mailHistoryOpen() { return areas::byAlias(kMailHistoryAlias) > 0 && areas::byAlias(kMailLinesAlias) > 0; }

MailHistoryTables::MailHistoryTables() : before_(areas::current()) {
    // With both tables already open, opened_ stays empty, so the destructor leaves them to whoever
    // opened them.
    if (mailHistoryOpen()) {
        open_ = true;
        return;
    }
    if (!mailHistoryExists()) return;
    const std::pair<const char*, int> tables[] = {{"SEGMAI", kHistoryArea}, {"SEGMAIM", kLinesArea}};
    for (const auto& [file, area] : tables) {
        const TableUse table(file);
        if (areas::byAlias(table.alias()) > 0) continue;
        if (!QVABRIR({table.descriptor()}, area)) {
            areas::select(before_);
            // If the second table fails, the first is already in opened_ and the destructor closes
            // it; open_ stays false.
            return;
        }
        opened_.push_back(area);
    }
    areas::select(before_);
    open_ = mailHistoryOpen();
}

MailHistoryTables::~MailHistoryTables() {
    for (int a : opened_) areas::close(a);
    // The earlier area is selected again only if it still holds a table.
    if (areas::table(before_)) areas::select(before_);
}

// "    12" gives "    13". Blank text counts as 0 and gives "     1", as does a negative number.
std::string nextMailKey(const std::string& last) {
    const long n = std::atol(alltrim(last).c_str());
    return str(std::int64_t(n < 0 ? 1 : n + 1), 6);
}

std::string recordSentMail(SentMail& m) {
    const int before = areas::current();
    auto back = [&](const std::string& key) {
        if (areas::table(before)) areas::select(before);
        return key;
    };
    dbf::Table* tp = rt().areas.byAlias(kMailHistoryAlias);
    dbf::Table* lines = rt().areas.byAlias(kMailLinesAlias);
    if (!tp || !lines) return back("");
    dbf::Table& t = *tp;
    if (isBlank(m.key)) {
        auto draw = [](dbf::Table& h) -> std::optional<std::string> {
            h.goBottom();
            const std::string last = h.eof() ? "" : h.getText("CHA");
            // The next number would need seven digits and no longer fit the key, so no code is
            // drawn.
            if (std::atol(alltrim(last).c_str()) >= 999999) return std::nullopt;
            return nextMailKey(last);
        };
        auto setCode = [](dbf::Table& h, const std::string& key) { h.setText("CHA", key); };
        m.key = appendWithDrawnCode(
            kMailHistoryAlias, "SEGMAI", draw, setCode, [&](dbf::Table& h) { writeRow(h, m); },
            "Não há mais números livres no histórico de EMails."_cp, "");
        if (m.key.empty()) return back("");
    } else {
        // Keys are right-aligned, so "12" must become "    12" before the seek can match.
        m.key = padl(alltrim(m.key), 6);
        rt().areas.select(kMailHistoryAlias);
        t.setOrder("SEGMAI");
        if (!t.seek(m.key, false)) {
            QV_ENTER(2, "EMail " + alltrim(m.key) + " não encontrado no histórico."_cp);
            return back("");
        }
        // The row is locked before it is written and released before the memo lines are touched. A
        // failure at either step returns "" and leaves the old memo lines in place.
        if (!LOCK_REG()) return back("");
        writeRow(t, m);
        if (!LIB_REG()) return back("");
    }
    const int linesArea = areas::byAlias(kMailLinesAlias);
    areas::select(linesArea);
    // A refusal is told by SAVE_MEMO; the row stays, as the mail went.
    if (SAVE_MEMO(m.text, m.key + "T", kLineWidth, linesArea))
        SAVE_MEMO(joinLines(m.attachments), m.key + "A", kLineWidth, linesArea);
    // The key is returned even when a memo save was refused, so the caller still knows its row.
    return back(m.key);
}

std::vector<std::string> nonBlankParts(const std::string& text, std::string_view separators) {
    std::vector<std::string> out;
    std::string part;
    // Runs one step past the end so that the last part is stored too. "a; ;b" split at ";" gives
    // "a" and "b", and the empty part between CR and LF is dropped the same way.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || separators.find(text[i]) != std::string_view::npos) {
            if (!isBlank(part)) out.push_back(alltrim(part));
            part.clear();
        } else {
            part += text[i];
        }
    }
    return out;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

SentMail readSentMail(dbf::Table& t) {
    SentMail m;
    // Past the last row there is nothing to read, and the caller gets an empty message with a
    // blank key.
    if (t.eof()) return m;
    m.key = t.getText("CHA");
    m.date = t.getText("DAT");
    m.hour = t.getText("HOR");
    m.user = t.getText("USU");
    m.to = t.getText("PA");
    m.subject = t.getText("AS");
    m.from = t.getText("DE");
    m.sent = t.getLogical("FOI");
    // Without the lines table the header fields are still returned, with no text or attachments.
    if (dbf::Table* lines = rt().areas.byAlias(kMailLinesAlias)) {
        const std::string text = loadMemo(*lines, m.key + "T");
        m.text = isBlank(text) ? std::string() : text;
        m.attachments = nonBlankLines(loadMemo(*lines, m.key + "A"));
    }
    return m;
}

}  // namespace rv
