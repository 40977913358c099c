#pragma once
// The monthly closing (DXO350): settled payables and receivables older than a
// cut-off leave the entry tables for good, and the system's own client table
// can be reorganised (its live records in name order, the previous table kept
// as DXOCLIV). Every question is asked and the cut-off taken before anything
// changes; then every table the closing changes is held exclusively to the
// end, the kept records are written to new files under unique names with
// their memos and every index file built, and all of it is put in place in
// one crash-safe step (shell/upgrade.h, the table swap).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rv {

namespace dbf {
class Table;
}

// The latest cut-off of a closing run on `today` ("dd/mm/yyyy"): the first
// day of the month of the date 60 days before it.
std::string closingCutoff(const std::string& today);

// The cut-off a typed date gives: a calendar date later than the latest
// cut-off is replaced by it, an earlier one stays; nullopt when `typed` is
// not a calendar date.
std::optional<std::string> closingDate(const std::string& typed, const std::string& today);

// One entry table of the closing.
struct ClosingBook {
    std::string file;     // "COMREC"
    std::string settled;  // the status of its settled entries: "R"
    std::string tag;      // the wait window's "(REC)"
};
const ClosingBook& receivablesBook();
const ClosingBook& payablesBook();

// What the closing does with one entry of `book`: a settled entry of its own
// side whose DAT is a calendar date before the cut-off (key yyyymmdd) goes;
// a settled one whose DAT is no calendar date (blank, "31/02/2021") stays and
// is counted; everything else stays.
enum class PurgeVerdict { Keep, Purge, KeepUnreadable };
PurgeVerdict purgeVerdict(const ClosingBook& book, const std::string& sit, const std::string& dat,
                          const std::string& cutoffKey);

// What the closing did to one table.
struct ClosedTable {
    std::string file;
    std::uint32_t kept = 0;        // records of the new table
    std::uint32_t purged = 0;      // settled entries removed
    std::uint32_t deleted = 0;     // deleted records dropped
    std::uint32_t unreadable = 0;  // settled entries kept for a DAT that is no date
};

enum class ClosingStatus {
    Done,      // every table swapped in
    InUse,     // a table is held by another workstation: nothing changed
    Failed,    // a read or write failed: nothing changed (or the next start completes it)
};

struct ClosingResult {
    ClosingStatus status = ClosingStatus::Failed;
    std::vector<ClosedTable> tables;
    std::string busyTable;  // InUse: the table another workstation holds
    std::string message;    // InUse / Failed: what to tell the user
};

// Progress of a whole-table pass: a wait-window text when a pass begins
// (its counter starts again), then a call per record; and each entry the
// closing leaves out as purged, its record current in `entry` (the closing
// may still fail after it: what was purged counts only with Done).
struct ClosingProgress {
    virtual ~ClosingProgress() = default;
    virtual void begin(const std::string& text) = 0;
    virtual void step() = 0;
    virtual void purged(const ClosingBook& /*book*/, const dbf::Table& /*entry*/) {}
};

// The closing itself, without a window: the host folder `folder` (the data
// folder), the cut-off "dd/mm/yyyy", whether the client table is
// reorganised. Exclusive use of COMREC, COMDXO (and DXOCLI when reorganising)
// is taken before the first write and held to the end; a refused one changes
// nothing.
ClosingResult closeMonth(const std::string& folder, const std::string& cutoff, bool reorganiseClients,
                         ClosingProgress* progress = nullptr);

// The screen: right "28", the questions, the dialog "Fechamento Mensal",
// the closing under its wait windows, the summary, then the index rebuild
// of the menu (DXO320). Registered by name for the top bar.
void DXO350();
void registerClosing();

}  // namespace rv
