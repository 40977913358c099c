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

}  // namespace rv
