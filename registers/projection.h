#pragma once
// The projection of automatic monthly entries (DXO160L, menu "Especiais"
// item 1): the payables and receivables marked LAN in one month are copied
// into another month as new open entries, the partial instalments of an
// automatic receivable (TTT "*", same COD) follow its copy a month on, and
// the open receivables that carry a readjustment index type (JUR) are
// readjusted by the source month's rate (DXOREA). The parameter record's
// AUT keeps "01/" + the last month projected into.
//
// The work is split so the rules run without a window:
// - the months and the amounts (projectedDate, projectedCode, partialDate,
//   readjusted) are plain functions;
// - planProjection reads the open tables (DXO, REC, REAJ) and says what a
//   run would write;
// - writeProjection writes a plan under the record locks;
// - DXO160L asks, calls them and shows the summary.
//
// Two workstations never project at once: a run holds the lock of the
// parameter record whose AUT it writes, from before it reads AUT until it
// has written it; the second one is told and ends.
//
// Choices made here:
// - A source day the target month lacks is clamped to its last day
//   (31/01 -> 28/02), for copies and partial instalments alike; the copy's
//   code begins with the clamped date. The next run only knows the copy's
//   day, so a clamped copy carries it on (28/02 -> 28/03).
// - Equal source and target months are refused in the dialog.
// - Only open receivables (SIT "A") are readjusted: a received one's VAL is
//   already in its bank's and its account's balances.
// - A receivable and its partial instalments are written all or nothing
//   (under the table's append lock); a refused copy, a refused lock or a
//   readjusted amount too wide for VAL leave that entry as it was, and the
//   run names it.
// - Writes reach the files as each record (or receivable) is released and
//   are flushed to disk once at the end of each pass. The readjustment
//   holds the receivables' table lock for its pass when it can have it at
//   once (else it locks record by record), and writes VAL, VAA and DTU,
//   which no order reads, through a handle without the index files.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text/money.h"

namespace rv {

// --- months and amounts ----------------------------------------------------------------

// "mm/yyyy" of a real month (01 to 12, year 1 to 9999).
bool isMonthText(const std::string& mmyyyy);
// The month after "mm/yyyy" ("12/2020" -> "01/2021"); "" when not a month.
std::string nextMonth(const std::string& mmyyyy);
// Whether month a comes after month b (both "mm/yyyy"; false when either is no month).
bool monthAfter(const std::string& a, const std::string& b);
// The due date of a copy: the source's day in the target month, clamped to
// the month's last day.
std::string projectedDate(const std::string& sourceDate, const std::string& targetMonth);
// The code of a copy: its due date (10) + characters 11 to 15 of the source's code.
std::string projectedCode(const std::string& newDate, const std::string& sourceCode);
// A partial instalment's date: one month on, on its own day (clamped).
std::string partialDate(const std::string& due);

// A rate in percent with five decimals, as an integer (1.5 % -> 150000).
using Rate5 = std::int64_t;
// amount + amount x rate / 100, exact, rounded half away from zero to the cent.
Money readjustedAmount(Money amount, Rate5 rate);
// The readjustment of a receivable for `month`: when `dtu` is that month
// (already readjusted for it) VAL is recomputed from VAA, which stays;
// otherwise VAA takes VAL and VAL is readjusted.
struct Readjusted {
    Money val, vaa;
};
Readjusted readjusted(Money val, Money vaa, const std::string& dtu, const std::string& month, Rate5 rate);

// --- the work of a run -----------------------------------------------------------------

struct ProjectionPlan {
    std::string source, target;  // "mm/yyyy"
    struct Partial {
        std::uint32_t recno = 0;  // the source's partial instalment
        std::string date;         // its new due date
    };
    struct Copy {
        std::uint32_t recno = 0;  // the source entry
        std::string date, code;   // the copy's due date and code
        std::vector<Partial> partials;  // receivables only
    };
    std::vector<Copy> payables;     // those already in the target month are not here
    std::vector<Copy> receivables;
    struct Readjustment {
        std::uint32_t recno = 0;
        Rate5 rate = 0;
        bool withRate = false;
        Readjusted amounts;
    };
    std::vector<Readjustment> readjustments;
    // Every type without a rate for the source month followed by a blank,
    // once for every receivable concerned.
    std::string withoutRate;
    // Receivables whose readjusted amount would not fit VAL (named as in
    // entryName); they are left as they are.
    std::vector<std::string> tooWide;
};

// What a run from `source` to `target` writes, read from the open tables
// DXO (payables), REC (receivables) and REAJ (rates). Positions and orders
// of those areas are changed.
ProjectionPlan planProjection(const std::string& source, const std::string& target);

// An entry named for the user: its description and due date.
std::string entryName(const std::string& des, const std::string& date);

struct ProjectionOutcome {
    int made = 0;           // copies written (partial instalments not counted)
    int partials = 0;       // partial instalments written
    int readjusted = 0;
    Money receivables, payables;  // totals written (receivables with their partials)
    std::vector<std::string> skipped;  // entries left unwritten, named
    bool committed = true;  // false: a pass could not be flushed (the user was told)
};

// Writes `plan` into the open tables (DXO, REC) record by record under
// their locks; a refused lock follows the usual wait and question.
ProjectionOutcome writeProjection(const ProjectionPlan& plan);

// The guard of a run: locks the parameter record (PARAM; made when the
// table is empty) after one wait; false when another workstation holds it.
bool takeProjectionGuard();
// The month of PARAM->AUT ("mm/yyyy", characters 4 to 10).
std::string projectedMonth();
// Writes AUT = "01/" + month and releases the guard.
bool finishProjection(const std::string& targetMonth);
// Releases the guard without writing.
void dropProjectionGuard();

// Opens the projection's tables (DXO, PARAM, REAJ, TIPO, REC); false after
// the message when one cannot be opened.
bool openProjectionTables();
// A whole run on the open tables without asking: guard, plan, writes, AUT.
// `guarded` false when the guard was refused (nothing written).
ProjectionOutcome runProjection(const std::string& source, const std::string& target, bool* guarded = nullptr);

// The messages of a run.
std::string withoutRateMessage(const std::string& source, const std::string& list);
std::string summaryMessage(const ProjectionOutcome& o);
std::string skippedMessage(const std::vector<std::string>& skipped);

// The screen. Mode " " (the menu): right "39", editable months, summary at
// the end. Any other mode: months from the parameter record, read-only, no
// rights check and no summary (entries left unwritten are still told).
void DXO160L(const std::string& mode = "");

void registerProjectionRoutines();

}  // namespace rv
