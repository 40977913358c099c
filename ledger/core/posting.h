#pragma once
// The posting of money: the one way an amount reaches the daily bank
// balances (DXOSAL, alias SALDOS) and the account balances (SAL of DXOCTA,
// alias CONTA). Every screen that pays, unpays, alters a paid entry,
// transfers or settles builds a Posting and calls post(); the bank-balance
// screen's hand edits go through the routines at the end of this header.
//
// All or nothing. post() first takes every lock it needs, each with the
// waiting policy of LOCK_REG (a silent wait, then the question "Tenta
// atualizar novamente?"), in this order:
//   1. the entry's record (the caller's work area), when the posting names one,
//      then the record of every further entry (a transfer's pair), each in
//      its own work area;
//   2. the record of every account whose SAL moves (a private handle each);
//   3. the guard of every bank that moves: its DXOBAN record (a private
//      handle each), which serialises the postings to one bank between
//      workstations;
//   4. the balance table SALDOS as a whole, so no row can be changed by
//      anyone while the walk runs;
//   5. the append lock of every table that gets a new entry (appends), so
//      the new records cannot be refused once the writing begins; an
//      entry already locked in that table keeps its lock beside the new
//      record's.
// Then it computes every new value and checks that each fits its field; only
// then does it write: the days' new rows, the changed rows, SAL, the
// entry's own fields (writeEntry) and the appended entries, in one engine
// transaction (platform/dbf/transaction.h; joined to the caller's when one
// is open, whose commit then writes it all).
// A refused lock, an amount too wide, a day that cannot be appended, a bad
// bank or date, a bank that the register DXOBAN does not hold: nothing is
// written and the result says why. A write the files refuse (a full disk)
// or the death of the process midway leaves every file as before; the
// result then carries writeFailure()'s message. Nothing raises from the
// release of the locks.
//
// No dialog is opened here other than LOCK_REG's question; the screen shows
// PostResult::message() when the result is not ok(), and never marks an
// entry paid (or unpaid) when the posting failed: the entry's fields are
// written by post() itself, under the same locks, through writeEntry.
//
// Reversal: reversed(p) negates every amount; posting p and then
// reversed(p) gives every row and every SAL back byte for byte. A day's row
// that p appended stays, holding the balance carried from the day before.
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "ledger/core/amounts.h"
#include "platform/text/money.h"

namespace rv::dbf {
class Table;
}

namespace rv::ledger {

// `amount` on the bank's row of `date` ("dd/mm/yyyy") and every later row.
struct BankMove {
    std::string bank;  // DXOBAN.COD, 2 characters
    std::string date;
    Money amount;      // negative: money out (a payment)
};

// `amount` added to SAL of the account DES + CC1.
struct AccountMove {
    std::string account;  // DES (the entry's CCC)
    std::string cc1;      // cost-centre code
    Money amount;
};

struct Posting {
    std::vector<BankMove> banks;
    std::vector<AccountMove> accounts;
    // The entry whose state goes with the money (none: entryAlias empty):
    // its record is locked first, and writeEntry writes its fields (the
    // record current and locked) once the balances are written.
    std::string entryAlias;
    std::uint32_t entryRecno = 0;
    std::function<void(dbf::Table&)> writeEntry;
    // Further entries whose state goes with the same money (the second entry
    // of a transfer), each in a work area of its own (no two entries of one
    // alias): locked after the first entry, written after it.
    struct EntryWrite {
        std::string alias;
        std::uint32_t recno = 0;
        std::function<void(dbf::Table&)> write;
    };
    std::vector<EntryWrite> moreEntries;
    // New entries that go with the same money (a transfer's pair, the
    // difference entry of a partial settlement): each appended to the
    // table of `alias` and given `write` once every lock is held, so no
    // other workstation ever sees them half written or unlocked; their
    // records are in PostResult::appended, in this order.
    struct EntryAppend {
        std::string alias;
        std::function<void(dbf::Table&)> write;
    };
    std::vector<EntryAppend> appends;
};

// Every amount negated; the entry part is not carried over.
Posting reversed(const Posting& p);

enum class PostStatus {
    Posted,
    LockRefused,    // a lock was refused and the user gave up (detail: the alias)
    BlankBank,      // a bank move without a bank
    UnknownBank,    // a bank the register DXOBAN does not hold (detail: the code)
    BadDate,        // a date that is not a calendar date (detail: the date)
    TooWide,        // a balance would not fit its field (detail: the value)
    AppendRefused,  // the day's new row could not be appended
    TableMissing,   // a table the posting needs is not open (detail: the alias)
    NotFound,       // the row or entry to change is gone
    WriteFailed,    // the files refused a write (detail: the message); nothing was written
    Changed,        // the rows changed since they were read: nothing written
};

struct [[nodiscard]] PostResult {
    PostStatus status = PostStatus::Posted;
    std::string detail;
    // Account moves whose account is not in the chart (their SAL could not
    // move; the rest was posted).
    int accountsMissing = 0;
    // The records of Posting::appends, when posted.
    std::vector<std::uint32_t> appended;

    bool ok() const { return status == PostStatus::Posted; }
    explicit operator bool() const { return ok(); }
    // The Portuguese message for the user; "" when posted.
    std::string message() const;
};

PostResult post(const Posting& p);

// The message of a money action whose write the files refused, which
// therefore changed nothing: "Erro de gravação em COMDXO.DBF: disco cheio.
// Nada foi lançado." on a full disk, the system's words otherwise.
std::string writeFailure(const std::exception& e);

// A typed amount for the numeric field `field` of `t`: "" when it fits,
// else the message that refuses it before anything is written, with the
// amount as the user typed it ("O valor 12345678901,00 não cabe no campo
// (até 9999999,99).").
std::string valueTooWide(const dbf::Table& t, const std::string& field, Money typed);

// The running bank balance: `amount` on the row of `bank` for `date` and on
// every later row of the bank. A day without a row gets one, holding the
// balance of the bank's latest earlier row (0 when none) plus the amount.
// A blank bank and a date that is not a calendar date are refused. One
// movement posted under the guard of its bank and the lock of SALDOS;
// SALDOS is left the current work area.
PostResult DXO010S(const std::string& bank, const std::string& date, Money amount);

// --- hand edits of the balance rows ----------------------------------------------------
// Under the same locks as a posting (the bank's guard and SALDOS); each all
// or nothing. Dates must be calendar dates; values must fit VAL. A new row
// needs a bank of the register; an existing row of a bank the register
// lacks may still be mended or removed.

// Appends a row typed by hand: `value` is that day's closing balance; no
// other row changes.
PostResult addBalanceRow(const std::string& bank, const std::string& date, Money value);
// The row `recno` gets `date` and `value`; every following row of its bank
// in key order (after the row's new place) moves by value minus the row's
// stored value.
PostResult alterBalanceRow(std::uint32_t recno, const std::string& date, Money value);
// Deletes the row `recno`; the later rows stay as they are.
PostResult deleteBalanceRow(std::uint32_t recno);
// How many rows `bank` has for `date` (a second row of one day is asked
// about before it is typed).
int rowsOfDay(const std::string& bank, const std::string& date);

// The balance of `bank` at the end of the day before `day` (yyyymmdd): the
// value of its last row keyed before that day in `sal` (order DXOSAL set by
// the caller), 0 when it has none. The table's position moves.
Money balanceBefore(dbf::Table& sal, const std::string& bank, const std::string& day);

// --- the revision of a bank's rows ------------------------------------------------------

// New values for the rows of one bank from the day `fromDay` on, as they
// were read: every row of the bank keyed from that day on, in key order,
// with the value read (`before`) and its new value (`after`), and the days
// to append (recno 0, `before` the balance the day had without a row).
struct BankRowRevision {
    std::string bank;
    std::string fromDay;  // yyyymmdd
    Money carried;        // the balance before fromDay, as read
    struct Row {
        std::string day;  // yyyymmdd
        std::uint32_t recno = 0;
        Money before, after;
    };
    std::vector<Row> rows;
};

// Writes a revision under the bank's guard and the lock of SALDOS. The rows
// are read again first: when anything differs from what the plan read (a
// value, a row added or removed, the balance before the first day), nothing
// is written (Changed). The rows are written in one engine transaction: all
// or nothing, also when a write is refused midway. The pause point
// "revision row written" follows each row written.
PostResult reviseBankRows(const BankRowRevision& r);

// --- the entry's money in the balances ------------------------------------------------
// (The amount rules themselves are in ledger/core/amounts.h.)

// The money of the current record of `entry` (its COD, BAN, DAT, CCC, CC1
// and VAL) by entryMoneyOf; with `withAccount` false its bank only.
EntryMoney entryMoney(const dbf::Table& entry, EntrySide side, bool withAccount = true);

// The current record of `entry`, open, holds the amount to settle of an
// open entry (VAA = openPaidAmount of its stored VAL, DIF, ISS and TIS):
// a receivable's withholding holds whatever changed its value or its ISS.
void keepOpenPaid(dbf::Table& entry, EntrySide side);
// An entry given back to open (unticked, reactivated): status "A" and
// keepOpenPaid. Whatever a settlement stored as settled does not stay as
// the amount still to settle.
void reopenEntry(dbf::Table& entry, EntrySide side);

// Settling: the entry's money enters its bank and its account.
Posting settlePosting(const EntryMoney& m);
// Giving back: exactly what settlePosting put in, taken out.
Posting unsettlePosting(const EntryMoney& m);
// A settled entry changed: the old money given back and the new put in; one
// posting, all or nothing. Nothing moves when bank, date, amount and account
// are the same.
Posting alterPosting(const EntryMoney& before, const EntryMoney& after);

// Timing of the lock attempts of a posting: each attempt keeps trying this
// long (the holders are other postings, done in moments) before the waiting
// policy of LOCK_REG takes over. Tests shorten it.
struct PostingTiming {
    int spinMilliseconds = 250;
};
PostingTiming& postingTiming();

// Pause points: named moments of a money operation at which a test may
// hold one workstation while another acts ("posting locked": every lock
// of a posting held, nothing written yet; "posting written": everything
// written, nothing released yet; the callers name their own). Nothing
// happens unless a test set the hook.
using PauseHook = std::function<void(const std::string& point)>;
PauseHook& pauseHook();
void pausePoint(const std::string& point);

}  // namespace rv::ledger
