#pragma once
// The entry of payables and receivables as a form model: the working values
// of the entry dialog, its enable rules, its checks and its saves, apart
// from the widgets, so the money rules run without a window. One model for
// both sides; `side` says which table (DXO or REC), which status means
// settled ("P" paid, "R" received) and which sign the money has.
//
// Saves that move money go through the posting service (ledger/core), all
// or nothing: an alteration or settlement locks the entry, the accounts and
// the banks first and writes the entry's fields under the same locks; a
// refused lock leaves everything as it was. A new settled entry is appended
// open and then settled by one posting (left open, and the user told, when
// the posting is refused).
//
// A partial settlement (amount settled minus difference below the opening
// value) can leave its shortfall as an open difference entry: the settled
// entry's VAL then becomes what was settled in the same posting, so the
// shortfall reaches the bank only when the difference entry is settled. On
// the receivables side the ISS borne by the client ("Tomador") counts as
// received: it was withheld, not left unpaid.
//
// Withholdings of the receivables: an open "Tomador" entry always holds
// amount received + ISS = value (the saves keep it so).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/locks.h"
#include "framework/records.h"
#include "ledger/core/amounts.h"
#include "ledger/core/posting.h"
#include "platform/text/money.h"

namespace rv {

namespace dbf {
class Table;
}

using ledger::EntrySide;

// The entries' alias ("DXO", "REC") and the status of a settled entry ("P", "R").
const char* entriesAlias(EntrySide side);
const char* settledMark(EntrySide side);

struct EntryForm {
    EntrySide side = EntrySide::Payable;
    std::string mode;  // "I" new, "A" alter, "B" settle
    std::string MDAT, MDES, MDTP, MDTE, MEFE, MAPR, MDOC, MDFI, MNOC, MMM;
    std::string MFORM;  // " ", "Cheque", "Dinheiro", "Deposito", "Boleto", "Cartao" (, "Permuta")
    Money MVAL, MVAA, MDIF;
    std::int64_t MPED = 0;
    bool MSIT = false, MLAN = false, MVAI = false, MREC = false;
    int MQTD = 1;
    std::string MCCC, MCC1, MCUSTO;  // account, its cost-centre code and name
    std::string XSUB, MSUB;          // sub-account code and name
    std::string MBAN, XBAN;          // bank code and name
    std::int64_t YFOR = 0;           // partner code: supplier (FOR) or client (CLI)
    std::string XFOR;                // partner name
    std::string XSET, MSTO;          // sector code and name
    std::string XCRT, MCRT;          // card code and name (payables)
    std::string TTLOC;               // location name (20) + code (1)
    // The location code of TTLOC (" " when it has none).
    std::string locationCode() const { return TTLOC.size() > 20 ? TTLOC.substr(20, 1) : " "; }
    // Receivables: the document to issue (1 invoice, 2 receipt, 3 none), its
    // number, the boleto, the withholdings and who bears the ISS (1
    // "Tomador", 2 "Prestador"), the BV, and whether the events product made it.
    int MNFR = 3;
    std::int64_t MNUM = 0, MNBOL = 0;
    bool MBOL = false, MFES = false;
    Money MISS, MBV;
    int MTIS = 1;
    // As the dialog opened.
    std::string openDes, openDat, openCcc, openCc1;
    std::string openNoc, openLoc;  // purchase order and location code
    std::int64_t openFor = 0;      // partner code
    Money openVal;
    bool openPaid = false;
    bool openAprov = false;  // opened on a location whose name begins with "APROV"
    LoadedRecord loaded;     // the entry (recno 0: new)
};

// Payment form text <-> code: "Cheque" C, "Dinheiro" D, "Deposito" P,
// "Boleto" B, "Permuta" X, the blank item blank, anything else T; and back:
// blank is the blank item, anything unknown is "Deposito" for payables,
// "Boleto" for receivables ("X" is "Permuta" there).
std::string paymentFormCode(const std::string& text);
std::string paymentFormText(const std::string& code, EntrySide side = EntrySide::Payable);

// DXO040IS: with a value and not received, the amount received follows the
// ISS (ledger::receivedAmount: value - ISS for "Tomador", the value for
// "Prestador").
void applyIss(EntryForm& f);
// The amount settled that goes with `value`: the value plus the difference
// for payables; for receivables the value less a "Tomador" ISS.
Money followingPaid(const EntryForm& f, Money value);
// The value was changed from `previous`: an amount settled still showing
// what went with the previous value (or nothing) follows the new one; one
// the user typed stays.
void followValue(EntryForm& f, Money previous);
// What a settled entry stores as settled (VAA): what its posting moved
// (`moved`, its value) with the difference and, for a "Tomador" receivable,
// less the ISS withheld, so that VAA - DIF (+ ISS) is always what reached
// the bank.
Money settledPaid(const EntryForm& f, Money moved);
// Whether the company is the one whose event entries bear 5 % ISS.
bool tarvinoCompany();

// The working values of a new entry on location `ttloc`; the bank when the
// installation has exactly one (BANCOS open).
EntryForm newEntryForm(EntrySide side, const std::string& ttloc);
// The working values of the current record of `t` (mode "A" or "B"),
// names looked up in the open registers (CONTA, SUB, BANCOS, SETOR,
// CARTAO, FORNEC or CLIEN, LOCAIS).
EntryForm loadEntryForm(EntrySide side, const dbf::Table& t, const std::string& mode);

// The sub-account picked (the current record of SUB): its code and name;
// its account, found by the sub-account's cost-centre code + account code
// (CONTA, CC1 + COC), or else by the account code alone (the sub-account
// then takes that account's cost-centre code, written under its lock),
// gives the account, its cost-centre code and name. Without such an
// account the form's account stays as it was.
void takeSubAccount(EntryForm& f, dbf::Table& sub);

// Enable rules.
// Due date and value: read-only for anyone but the manager when altering a
// settled entry or settling.
bool amountsLocked(const EntryForm& f);
// Description, value, pickers (but the location's), check boxes: new and
// alter only; the bank picker also while settling.
bool editableInMode(const EntryForm& f);
bool bankPickerEnabled(const EntryForm& f);

// An amount typed wider than its field (VAL, VAA, DIF; ISS and BV of a
// receivable): the message that refuses it, with the amount as typed; ""
// when every amount fits. The saves refuse such a form before writing.
std::string entryValueProblem(const EntryForm& f);

// The check of "&Ok": a message that keeps the dialog open ("" when the
// data pass), an amount too wide for its field first; `askRetro` set when
// the dates are more than 40 days back and the user must confirm.
std::string checkEntry(const EntryForm& f, const std::string& today, bool& askRetro);

// The shortfall a settled entry may leave as a difference entry: opening
// value minus what was settled (amount minus difference, plus a "Tomador"
// ISS); 0 when none is offered.
Money entryShortfall(const EntryForm& f);

// The due date of instalment k (1-based) of a series from `first`: the
// same day each month, clamped to the month's last day.
std::string instalmentDate(const std::string& first, int k);
// The entry code of a new entry or instalment: yyyymmdd + hhmm + the tens
// digit of the seconds, from the run-time clock.
std::string newEntryCode();

// The fields every save writes from the form on the current record of `t`
// (classification, partner, bank, location, documents, amounts settled and
// the receivables' withholdings); each save then writes its own.
void writeEntryFields(dbf::Table& t, const EntryForm& f);

struct SaveOutcome {
    bool ok = false;
    std::string message;  // why nothing (or not everything) was written
    int written = 0;      // instalments written
    std::uint32_t first = 0;  // record of the first instalment
    std::uint32_t last = 0;   // record of the last instalment, or of the saved entry
    bool gaveUp = false;      // the user gave up a refused append
};

// A new entry or series (the side's table open with its orders). The first
// instalment is settled when MSIT; the others are open. Payables take a
// code per instalment and skip a refused append; receivables share one code
// and try a refused append again while `retryAppend` (the screen's question)
// says so; given up, nothing more is written.
SaveOutcome saveNewEntries(EntryForm& f, const std::function<bool()>& retryAppend = {});
// An alteration or settlement of f.loaded.recno with the postings of the
// Balance rule; with `withDifference` the shortfall becomes an open
// difference entry and the entry's VAL what was settled.
SaveOutcome saveChangedEntry(EntryForm& f, bool withDifference);

// The walks of the payables after an alteration or settlement is saved
// (`f` as saved). The series an entry belongs to is found by the purchase
// order, supplier and description it had when the dialog opened. Each walk
// locks entry after entry (LOCK_REG's waits), leaves a refused one as it
// was and goes on, and releases every lock at the end; the balances never
// move (no paid entry's bank or account is touched).
//
// The following automatic monthly entries of the series (due today or
// later) take the new description, sector and card; each keeps its due date.
reg::Rewrites followAutomaticEntries(const EntryForm& f);
// The same entries deleted with the entry (loaded before its deletion).
reg::Rewrites deleteFollowingEntries(const EntryForm& f);
// "NF Pendente" off: month after month from the saved due date (the same
// day, clamped), the entries of the entry's location with the opening
// description get VAI off, while a month has one.
reg::Rewrites clearPendingInvoices(const EntryForm& f);
// Whether an alteration takes the entry out of the approval location it
// was opened on ("APROV...").
bool leavesApproval(const EntryForm& f);
// Then the other entries of its purchase order and supplier follow it:
// description, classification, location, payment form and dates; a paid
// one keeps the bank and account that hold its money (BAN, CCC, CC1).
// Nothing is walked without a purchase order.
reg::Rewrites followApproval(const EntryForm& f);

// Deleting the entry `recno`: its description keeps its first twelve
// characters and gets the user's code, and it is marked deleted.
// Reactivating it: open again. Both leave the bank and account balances as
// they are (what a settled entry put there stays); a record deleted
// meanwhile by another workstation is not written (the outcome says so).
SaveOutcome deleteEntry(EntrySide side, std::uint32_t recno);
SaveOutcome reactivateEntry(EntrySide side, std::uint32_t recno);

// Receivables: after a save, the other entries of the same event order and
// client follow the entry's location (and get today as issue date when it
// left an "APROV" location). Returns the entries that could not be locked
// (left unchanged; no waiting, no question).
int followEventOrder(const EntryForm& f);

}  // namespace rv
