#pragma once
// The money harness: seeded random sequences of actions that move money
// through the real tables, checked after every step against what the
// movements must have produced.
//
//   MoneyFolder f;                       // data folder: banks 01..03, accounts, entries
//   MoneyHarness h(f);
//   h.addAction("settle", 3, [](MoneyHarness& h, std::mt19937& rng) { ... h.expect... });
//   h.run(seed, steps);                  // EXPECTs the balances after every step
//
// What is checked (checkBalances): the rows of DXOSAL, read from the file in
// record order (not through an index), form each bank's history: no blank
// bank, no date that is not a calendar date, no two rows of one bank and
// day, every day with a movement has a row, and the row of day d holds the
// sum of the bank's movements up to d; SAL of every account equals its
// expected value. The expected movements are those of the settled entries
// (the Balance rule: a paid payable's VAL out of its bank at DAT and its
// account CCC + CC1, a received receivable's in; a transfer's entries move
// their bank only, and an account transfer's nothing) plus the movements the
// actions posted without an entry (MoneyModel::extra).
//
// Later money screens add their actions (a payables settlement through the
// scripted driver, a transfer, ...) with addAction and keep the checks.
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ledger/core/posting.h"
#include "platform/text/money.h"
#include "tests/support/installation.h"
#include "tests/support/tempdir.h"

namespace rv::test {

// Movements per bank and day (yyyymmdd), SAL per account (DES + CC1 at full width).
struct Balances {
    std::map<std::string, std::map<std::string, Money>> bankDays;
    std::map<std::string, Money> sal;
};

struct MoneyFolder : Installation {
    explicit MoneyFolder(const std::string& tag = "money");
    ~MoneyFolder();

    // Opens the money tables (SALDOS, BANCOS, CONTA, DXO, REC) in the
    // run-time work areas, every index attached.
    void open();
    void close();
    // The same without failing: false when a table would not open (another
    // workstation holds it exclusively); then nothing stays open.
    bool tryOpen();
    // Tries again for up to about 15 s.
    bool openWhenFree();

    // Seeds: banks 01..03, the accounts below, `entries` open entries (half
    // payables, half receivables) spread over the banks, accounts and 60 days
    // from 01/03/2026, LOC = the owner number (entry i belongs to i % owners).
    // Every other receivable bears a 5 % ISS: "Tomador" (amount received =
    // value - ISS) and "Prestador" in turn.
    void seed(int entries, int owners = 1);

    // Whole files of the data folder (tables and indexes), by name; the
    // engine's rollback journals aside.
    std::map<std::string, std::string> snapshot() const;
    // Whether every index of the money tables holds exactly its table's keys
    // (failures added).
    bool indexesSound() const;

    static const std::vector<std::pair<std::string, std::string>>& accounts();  // DES, CC1
    static std::string accountKey(const std::string& des, const std::string& cc1);

};

// Expected movements of the entries: every settled entry's money (the Balance rule).
Balances fromEntries(const std::string& data);
// The moves without an entry that a process saved (MoneyHarness::saveExtras).
void addExtras(Balances& b, const std::string& file);
// "" when the tables hold `expected`, else the first difference.
std::string checkBalances(const std::string& data, const Balances& expected);

class MoneyHarness {
public:
    using Action = std::function<void(MoneyHarness&, std::mt19937&)>;

    explicit MoneyHarness(MoneyFolder& f);

    void addAction(const std::string& name, int weight, Action a);
    // A further check after every step: "" when it holds, else what failed.
    void addCheck(std::function<std::string(const std::string& data)> check);
    // The actions built in: settle, unsettle and alter entries, post and
    // reverse movements without an entry, and the refusals (a lock held by a
    // second handle, an amount too wide): nothing changes, byte for byte.
    void addStandardActions();
    // The transfers (DXO004 and DXO004X through writeTransfer: two banks
    // moved by opposite amounts and no account; no balance for accounts;
    // a lock held on the destination bank: every file as it was) and the
    // continuous settlement of payables and receivables (settleContinuous,
    // another payment date, value and bank than the entry's).
    void addTransferActions();
    void addContinuousSettleActions();
    // Every action of the entry dialog on one side, through its form model
    // (ledger/entry_form.h): settle (in full, or partly with or without a
    // difference entry), untick, alter (settled or open: value, bank, date,
    // and the receivables' ISS), new entries and series (some settled),
    // settle the open difference entries, settle and untick at once (SAL
    // byte for byte, every earlier day's row as it was), delete and
    // reactivate (the balance files byte for byte).
    void addEntryFormActions(ledger::EntrySide side);
    // A receivable invoiced, then settled or altered with another document:
    // an open receivable without a number is made to ask for an invoice at
    // a gross value of 1.000,00 or more (its IR taken on it), the invoice
    // numbers it with IR charged (ledger/invoicing.h: the value stored net
    // of the IR), then the dialog switches it to "Recibo" or "Nada" (or
    // keeps "Nota Fiscal") and settles it in full, partly (with or without
    // its difference entry) or not at all. The entry keeps the invoice's
    // IR, and its value, the difference entry's and that IR add up to the
    // gross value; the checks after the step cover the money and the
    // withholding.
    void addInvoiceSwitchAction();
    // An instalment plan (ledger/plans.h) of one to three groups on one
    // side, the entry ticked settled or not: every instalment open, the
    // balance files byte for byte as they were. The instalments are then
    // settled, unticked and altered by the entry dialog's actions
    // (addEntryFormActions) like any other entry.
    void addPlanAction(ledger::EntrySide side);
    // The projection of automatic monthly entries (registers/projection.h):
    // a quarter of the entries marked LAN, every third receivable given an
    // index type (IGPM with a rate for March to May 2026, or INPC without
    // one); the action projects March or April into the next month and
    // expects the balance files byte for byte as they were and every
    // received receivable's VAL untouched.
    void addProjectionAction();
    // The revision of a bank's balances over a random period (ledger/
    // balance_revision.h), now and then after a planted drift (a row
    // altered by hand, a day's posting lost with its row): on balances the
    // postings alone made, nothing asked and no byte changed; otherwise
    // "Não", the bank's guard held by a second handle, or the disk full
    // midway leave every file as it was, then "Sim" makes the rows the
    // model's. The movements posted without an entry in the period leave
    // the model (extra); the deleted entries' money stays.
    void addRevisionAction();
    // The monthly closing (shell/closing.h) at a random cut-off from
    // March to May 2026, the clients reorganised or not: every settled
    // entry it purges keeps its money in the balances (keep), so the checks
    // hold over the actions that follow; DXOSAL and DXOCTA stay byte for
    // byte, every index stays sound. Now and then (one process) a second
    // handle holds an entry table: the closing is refused and every file
    // stays as it was. With `concurrent` the closing runs when the other
    // processes hold the tables too, and is refused (changing nothing) or,
    // when they are out of the system, goes through.
    void addClosingAction();
    // Closes the tables, runs the closing, opens them again; true when it
    // went through (the purged entries' money then kept).
    bool closing(const std::string& cutoff, bool clients);
    int closings = 0;      // closings that went through
    int purgedKept = 0;    // settled entries they purged (their money kept)
    // A random entry of `alias` with the status `sit`, current; null when none.
    dbf::Table* pick(const std::string& alias, const std::string& sit, std::mt19937& rng);
    // Runs `steps` actions chosen by weight from `seed`, checking after each.
    // Returns how many postings went through.
    int run(unsigned seed, int steps);

    // What the balances must hold now.
    Balances expected() const;
    // Movements posted without an entry (kept for reversal).
    std::vector<ledger::BankMove> extra;
    // SAL moves without an entry, by account key.
    std::map<std::string, Money> extraSal;
    // A settled entry deleted or reactivated: its money stays in the
    // balances without it (kept as moves without an entry).
    void keep(const ledger::EntryMoney& money);

    // Several processes on the same folder and the same entries: a refusal
    // (another workstation holding or having changed what an action
    // wanted) is part of the game, no action compares files byte for byte,
    // and the balances are checked once every process is done, against the
    // entries and every process's moves without an entry (saveExtras,
    // addExtras). Anything else an action meets goes to `errors`.
    bool concurrent = false;
    std::vector<std::string> errors;
    // The outcome of an action: it went through (counted in `posted`) or,
    // with `concurrent`, was refused; otherwise a failure.
    void outcome(bool ok, const std::string& message);
    void outcome(const ledger::PostResult& r);
    void saveExtras(const std::string& file) const;

    // Record numbers of entries (area DXO or REC) with the status `sit`
    // owned by `owner` (-1: any).
    std::vector<std::uint32_t> entries(const std::string& alias, const std::string& sit, int owner = -1) const;

    MoneyFolder& folder;
    int owner = -1;  // the entries this harness acts on (LOC), -1: all
    int posted = 0;
    std::string lastAction;

private:
    struct Named {
        std::string name;
        int weight;
        Action act;
    };
    std::vector<Named> actions_;
    std::vector<std::function<std::string(const std::string&)>> checks_;
};

// The withholding of the receivables: every open entry holds as amount
// received what the rule gives for its value, ISS and bearer (value - ISS
// for "Tomador", also TIS 0 of old records; the value for "Prestador").
// "" when so, else the first entry that does not.
std::string checkWithholding(const std::string& data);

// One random entry action (settle, unsettle or alter) on the entries of
// `owner`; the posting's result (refusals are part of the game when other
// processes post at once).
ledger::PostResult randomEntryAction(MoneyHarness& h, std::mt19937& rng);

}  // namespace rv::test
