#pragma once
// The continuous settlement: DXO030 (payables) and DXO060 (receivables)
// settle, one after the other, the open entries of one location that fall
// due on one day, each in a small dialog, without the entry dialog.
//
// The walk offers every open entry of the location due on the day once, in
// the location order, also when a settlement rewrites an entry's key (its
// payment date moves it to another day, its document within the day): the
// next entry is looked for from the day's beginning, leaving out the
// settled entries and those already offered.
//
// A settlement locks the entry first and holds it while the posting service
// (ledger/core) locks the account and the bank and moves the money: all or
// nothing. The settled entry gets its payment date in DAT (where its bank
// movement is), its former due date in DTP, the value paid in VAL, the
// document, its status and the bank the money went to.
#include <cstdint>
#include <string>
#include <vector>

#include "ledger/core/posting.h"
#include "platform/text/money.h"

namespace rv {

namespace dbf {
class Table;
}

// What the settle dialog shows and edits for one entry.
struct ContinuousSettle {
    ledger::EntrySide side = ledger::EntrySide::Payable;
    std::uint32_t recno = 0;
    // Shown.
    std::string due;          // DAT as stored
    std::string description;  // DES
    Money amount;             // VAA when above 0, else VAL
    std::string account;      // CCC
    std::string bank;         // BAN (the payables dialog's picker may change it)
    std::string bankName;     // DES of the bank in BANCOS
    std::string partner;      // GUE of the supplier (client) by its code
    // Edited.
    std::string paymentDate;  // DTP as stored; today when blank
    Money value;              // VAL
    std::string document;     // DOC
};

// The working values of the current record of `entry` (BANCOS and the
// partner register open in the run-time areas, or not: names stay blank).
ContinuousSettle loadContinuousSettle(ledger::EntrySide side, const dbf::Table& entry);

// The check of "&Baixar" (DXO030CH, and REC030CH for receivables): the
// message that keeps the dialog open, "" when it may settle. A blank
// payment date, a payment date that is not a date, no bank.
std::string DXO030CH(const ContinuousSettle& s);
std::string REC030CH(const ContinuousSettle& s);

struct ContinuousOutcome {
    bool ok = false;
    std::string message;  // why nothing was written
};

// Settles the entry `s.recno` of DXO (REC) with the dialog's values: the
// entry locked and checked as it stands now (still open), then one posting
// of the bank and the account with the entry's fields; a purchase order of a
// payable is marked paid afterwards. The entry's and the posting's tables
// (DXO or REC, CONTA, BANCOS, SALDOS; OC when present) are open.
ContinuousOutcome settleContinuous(const ContinuousSettle& s);

void DXO030();
void DXO060();

void registerSettlementRoutines();

}  // namespace rv
