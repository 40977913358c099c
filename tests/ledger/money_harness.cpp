/*
 * Runs random money operations against a ledger folder and checks the stored balances against a
 * model rebuilt from the entries. The run loop draws actions by weight; they post through the
 * ledger's own routines and report through outcome(). Money that no live settled entry explains is
 * kept in extra and extraSal, which expected() adds to what fromEntries() finds, and
 * checkBalances() compares the sum with the files. The actions share the open work areas, so the
 * folder must be open before they run, and those that need the tables closed reopen them
 * afterwards. With several workstations the comparison is left until they are done, and the extras
 * travel through a file.
 */
#include "tests/ledger/money_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <filesystem>
#include <memory>
#include <set>

#include "framework/locks.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "ledger/balance_revision.h"
#include "ledger/entry_form.h"
#include "ledger/invoicing.h"
#include "ledger/plans.h"
#include "ledger/settlement.h"
#include "ledger/transfers.h"
#include "registers/projection.h"
#include "platform/dbf/osfile.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "shell/closing.h"
#include "shell/setup.h"
#include "tests/support/indexes.h"
#include "tests/support/records.h"

namespace rv::test {

namespace {

// The set tryOpen() opens and indexesSound() goes through. These are file names; the actions reach
// the same tables by alias, such as DXO for COMDXO, REC for COMREC and SALDOS for DXOSAL.
const char* const kMoneyTables[] = {"DXOSAL", "DXOBAN", "DXOCTA", "COMDXO", "COMREC"};

// A handle of its own, apart from the work areas, so a check can walk a table without moving the
// record an action stands on.
std::unique_ptr<dbf::Table> readOnly(const std::string& data, const std::string& file) {
    return dbf::Table::open(schema::fileIn(data, file, ".DBF"), dbf::OpenMode::ReadOnly);
}

// Days counted from 01/03/2026, negative ones included: day(-5) is 24/02/2026 and day(64) is
// 04/05/2026, the two ends of the range most actions draw from.
std::string day(int offset) { return formatDate(addDays(Ymd{2026, 3, 1}, offset)); }

// From 0.01 to 5000.00. Zero is left out, so a posting built on it moves something.
Money randomAmount(std::mt19937& rng) { return Money::fromCents(1 + std::int64_t(rng() % 500000)); }

// "01" to "03", the bank codes seed() creates.
std::string randomBank(std::mt19937& rng) { return strzero(int(1 + rng() % 3), 2); }

}  // namespace

// --- the folder -------------------------------------------------------------------------

MoneyFolder::MoneyFolder(const std::string& tag) : Installation(tag) {
    // The runtime is shared by the whole process, so it is reset before this folder is entered.
    // The posting wait is process-wide too: 5 ms lets the refused locks come back quickly, and the
    // destructor puts the default back.
    Runtime::reset();
    enter();
    ledger::postingTiming().spinMilliseconds = 5;
}

// This body runs before the base class is destroyed, so the tables are closed while the
// installation still exists.
MoneyFolder::~MoneyFolder() {
    close();
    ledger::postingTiming() = ledger::PostingTiming{};
}

// Opens the five tables as one set. After a refusal whatever did open is closed again, so a failed
// try holds nothing that another workstation may be waiting for and can simply be repeated.
bool MoneyFolder::tryOpen() {
    std::vector<std::string> set;
    for (const char* f : kMoneyTables) set.push_back(schema::descriptor(*schema::findTable(f)));
    if (QVABRIR(set)) return true;
    close();
    return false;
}

// The assertion leaves this function alone: after a failure the caller goes on with no tables
// open, the failure being recorded.
void MoneyFolder::open() { ASSERT_TRUE(tryOpen()); }

bool MoneyFolder::openWhenFree() {
    // Another workstation's closing holds the tables for a while.
    for (int i = 0; i < 3000; ++i) {
        // Up to 3000 tries with a 5 ms pause after each failed one, so at least 15 seconds pass
        // before it gives up.
        if (tryOpen()) return true;
        dbf::os::pause(5);
    }
    return false;
}

void MoneyFolder::close() { rt().areas.closeAll(); }

// ALUGUEL stands under two CC1 values, so a posting that matched an account by its description
// alone would show up as a wrong balance. The list is static because callers keep references into
// it.
const std::vector<std::pair<std::string, std::string>>& MoneyFolder::accounts() {
    static const std::vector<std::pair<std::string, std::string>> a = {
        {"ALUGUEL", "001"}, {"ENERGIA", "001"}, {"VENDAS", "002"}, {"ALUGUEL", "002"}};
    return a;
}

// The same shape as DES and CC1 read from a record and joined, blanks included: "ALUGUEL" filled
// to 50 characters, then "001". A key without the padding would miss its account in the model.
std::string MoneyFolder::accountKey(const std::string& des, const std::string& cc1) {
    return padr(des, 50) + padr(cc1, 3);
}

// Fills the folder with three banks, the accounts at zero and `count` open entries, payables on
// even numbers and receivables on odd ones. The generator has a fixed seed, so the same arguments
// give the same entries. LOC carries the owner, i % owners, which is what entries() filters on;
// `owners` must be at least 1.
void MoneyFolder::seed(int count, int owners) {
    open();
    // Append, fill, commit and unlock in that order, so the record is written before its lock is
    // let go. A failed assertion leaves this lambda only, and seed() goes on with the next record.
    auto add = [](const std::string& alias, const std::function<void(dbf::Table&)>& fill) {
        dbf::Table& t = *rt().areas.byAlias(alias);
        ASSERT_TRUE(t.appendBlank());
        fill(t);
        t.commit();
        t.unlock();
    };
    const char* names[] = {"BANCO UM", "BANCO DOIS", "BANCO TRES"};
    for (int i = 0; i < 3; ++i)
        add("BANCOS", [&](dbf::Table& t) {
            t.setText("COD", strzero(i + 1, 2));
            t.setText("DES", names[i]);
        });
    for (const auto& [des, cc1] : accounts())
        add("CONTA", [&](dbf::Table& t) {
            t.setText("DES", des);
            t.setText("CC1", cc1);
            t.setMoney("SAL", Money());
        });
    std::mt19937 rng(99);
    for (int i = 0; i < count; ++i) {
        const bool payable = i % 2 == 0;
        add(payable ? "DXO" : "REC", [&](dbf::Table& t) {
            t.setText("COD", "E" + std::to_string(i));
            t.setText("DES", "LANCAMENTO " + std::to_string(i));
            t.setText("LOC", std::to_string(i % owners));
            // Drawn once and stored in both DAT and DTP, so the two agree: 01/03/2026 to
            // 29/04/2026.
            const std::string d = day(int(rng() % 60));
            t.setText("DAT", d);
            t.setText("DTP", d);
            t.setMoney("VAL", randomAmount(rng));
            t.setText("BAN", randomBank(rng));
            // About one entry in ten stays without an account, so postings that move a bank and no
            // account are tried as well.
            if (rng() % 10 != 0) {
                const auto& a = accounts()[rng() % accounts().size()];
                t.setText("CCC", a.first);
                t.setText("CC1", a.second);
            }
            t.setText("SIT", "A");
            if (!payable) {
                // Receivables: a 5 % ISS on every other one, borne in turn.
                const Money value = t.getMoney("VAL");
                // Rounded to the nearest cent, halves up: a value of 1.10 gives (110 * 5 + 50) /
                // 100 = 6 cents. Receivables have odd numbers, so 1, 5, 9 carry an ISS and 3, 7,
                // 11 have none.
                const Money iss = i % 4 == 1 ? Money::fromCents((value.cents() * 5 + 50) / 100) : Money();
                // Among those with an ISS, entry 1 gets bearer 2 and entry 5 bearer 1. Bearer 1
                // takes the ISS off the amount to receive, 1.10 becoming 1.04; bearer 2 leaves it
                // whole. checkWithholding() holds open receivables to the same rule.
                const int bearer = i % 8 == 1 ? 2 : 1;
                t.setMoney("ISS", iss);
                t.setInt("TIS", bearer);
                t.setMoney("VAA", bearer == 1 ? value - iss : value);
            }
        });
    }
}

// The bytes of every regular file directly in the folder, by bare file name, index files included.
// Comparing two snapshots proves that an operation changed nothing; callers also look up single
// files, as in at("DXOCTA.DBF").
std::map<std::string, std::string> MoneyFolder::snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        // The engine's rollback journals (RVJ_*.JNL) are no data.
        if (e.is_regular_file() && e.path().filename().string().rfind("RVJ_", 0) != 0)
            files[e.path().filename().string()] = readFile(e.path());
    return files;
}

bool MoneyFolder::indexesSound() const {
    bool sound = true;
    // The check stands before "&& sound", so the remaining tables are still gone through after one
    // has failed.
    for (const char* file : kMoneyTables) sound = test::indexesSound(data, file) && sound;
    return sound;
}

// --- the checks ----------------------------------------------------------------------------

Balances fromEntries(const std::string& data) {
    // Rebuilds the balances from the records alone, without reading a stored balance: totals by
    // bank and day in bankDays, totals by account in sal.
    Balances b;
    std::set<std::string> chart;
    {
        auto t = readOnly(data, "DXOCTA");
        for (t->goTop(); !t->eof(); t->skip()) {
            const std::string k = t->getText("DES") + t->getText("CC1");
            chart.insert(k);
            // Creates the account at zero, so one without movements is still in the model.
            // expected() and addExtras() use the presence of the key to tell whether an account is
            // in the chart.
            b.sal[k];
        }
    }
    // Money paid leaves, money received comes in: a payable of 100.00 with status "P" counts
    // -100.00 for its bank day and its account, a receivable with status "R" +100.00. Open entries
    // count for nothing.
    for (const auto& [file, paid, sign] : {std::tuple{"COMDXO", "P", -1}, std::tuple{"COMREC", "R", 1}}) {
        auto t = readOnly(data, file);
        for (t->goTop(); !t->eof(); t->skip()) {
            if (t->deleted() || t->getText("SIT") != paid) continue;  // a deleted one: see keep()
            const Money v = t->getMoney("VAL") * sign;
            // A transfer's entries move their bank only (an account transfer none).
            const bool transfer = ledger::isTransferCode(t->getText("COD"));
            // An ordinary settled entry counts even with a blank bank. No balance row may have a
            // blank bank, so such an entry, unless its day adds up to zero, comes out as a
            // difference in checkBalances().
            if (!transfer || !isBlank(t->getText("BAN")))
                b.bankDays[t->getText("BAN")][dateToKey(t->getText("DAT"))] += v;
            // An account that is not in the chart has no balance to move, so the entry then counts
            // for its bank alone.
            const std::string k = t->getText("CCC") + t->getText("CC1");
            if (!transfer && chart.count(k)) b.sal[k] += v;
        }
    }
    return b;
}

// Returns an empty text when the files agree with the model, otherwise the first difference found.
// A DXOSAL row holds the running balance at the end of its day, not the day's movement: -100.00 on
// 01/03 and +30.00 on 05/03 need rows of -100.00 and -70.00.
std::string checkBalances(const std::string& data, const Balances& expected) {
    struct R {
        // As yyyymmdd, so comparing the texts puts the days in calendar order.
        std::string day;
        std::uint32_t recno;
        Money value;
    };
    std::map<std::string, std::vector<R>> rows;
    {
        auto t = readOnly(data, "DXOSAL");
        const std::uint32_t n = t->recCount();
        for (std::uint32_t i = 1; i <= n; ++i) {
            t->goTo(i);
            if (t->deleted()) continue;
            const std::string bank = t->getText("BAN"), date = t->getText("DAT");
            // A blank bank or a date that is no date is told at once: such a row could not be
            // grouped or sorted below.
            if (isBlank(bank)) return "row " + std::to_string(i) + " without a bank";
            if (!isValidDate(date)) return "row " + std::to_string(i) + " dated '" + date + "'";
            rows[bank].push_back({dateToKey(date), i, t->getMoney("VAL")});
        }
    }
    // The banks of both sides. One with rows and no movements must show zero in its rows, and one
    // with movements and no rows must be reported.
    std::set<std::string> banks;
    for (const auto& kv : rows) banks.insert(kv.first);
    for (const auto& kv : expected.bankDays) banks.insert(kv.first);
    for (const std::string& bank : banks) {
        auto& rs = rows[bank];
        std::sort(rs.begin(), rs.end(), [](const R& a, const R& b) { return a.day < b.day; });
        // Static, because `days` below is a reference that may stand for this empty map after the
        // statement that chose it.
        static const std::map<std::string, Money> none;
        auto it = expected.bankDays.find(bank);
        const auto& days = it == expected.bankDays.end() ? none : it->second;
        for (const auto& [d, m] : days) {
            // Movements that cancel out within a day leave the balance as it was, so a row for
            // that day is not demanded.
            if (m.isZero()) continue;
            if (!std::any_of(rs.begin(), rs.end(), [&](const R& r) { return r.day == d; }))
                return "bank " + bank + ": no row for " + keyToDate(d) + " (movement " + m.toString() + ")";
        }
        for (std::size_t k = 0; k < rs.size(); ++k) {
            // The rows are sorted by day, so two for the same day are neighbours.
            if (k > 0 && rs[k].day == rs[k - 1].day)
                return "bank " + bank + ": two rows for " + keyToDate(rs[k].day);
            Money sum;
            // Adds the movements of that day and of the days before it. A row on a day without
            // movements is allowed, but must then repeat the balance before it.
            for (const auto& [d, m] : days)
                if (d <= rs[k].day) sum += m;
            if (rs[k].value != sum)
                return "bank " + bank + " on " + keyToDate(rs[k].day) + ": row " + rs[k].value.toString() +
                       ", movements " + sum.toString();
        }
    }
    auto t = readOnly(data, "DXOCTA");
    for (t->goTop(); !t->eof(); t->skip()) {
        const std::string k = t->getText("DES") + t->getText("CC1");
        // An account the model does not know is expected at zero.
        auto it = expected.sal.find(k);
        const Money want = it == expected.sal.end() ? Money() : it->second;
        if (t->getMoney("SAL") != want)
            return "account " + trim(t->getText("DES")) + "/" + t->getText("CC1") + ": SAL " +
                   t->getMoney("SAL").toString() + ", expected " + want.toString();
    }
    return {};
}

// --- the harness ---------------------------------------------------------------------------

MoneyHarness::MoneyHarness(MoneyFolder& f) : folder(f) {}

// The weight is the action's share of the draw in run(): with weights 4, 2 and 2 the first is
// chosen half of the time.
void MoneyHarness::addAction(const std::string& name, int weight, Action a) {
    actions_.push_back({name, weight, std::move(a)});
}

// The entries as they stand plus the money no entry shows. The bank is padded to two characters to
// meet the key read from the table, and extra money of an account missing from the chart is left
// out, as fromEntries() does for entries.
Balances MoneyHarness::expected() const {
    Balances b = fromEntries(folder.data);
    for (const auto& m : extra) b.bankDays[padr(m.bank, 2)][dateToKey(m.date)] += m.amount;
    for (const auto& [k, v] : extraSal)
        if (b.sal.count(k)) b.sal[k] += v;
    return b;
}

// Record numbers of the live entries with exactly that status. A negative `who` takes any owner,
// otherwise LOC must be that number. The scan moves the alias's current record, so callers have to
// go to the one they want afterwards.
std::vector<std::uint32_t> MoneyHarness::entries(const std::string& alias, const std::string& sit, int who) const {
    std::vector<std::uint32_t> out;
    dbf::Table& t = *rt().areas.byAlias(alias);
    const std::uint32_t n = t.recCount();
    for (std::uint32_t i = 1; i <= n; ++i) {
        t.goTo(i);
        if (t.deleted() || t.getText("SIT") != sit) continue;
        if (who >= 0 && t.getText("LOC") != std::to_string(who)) continue;
        out.push_back(i);
    }
    return out;
}

namespace {

// Where an entry was when it was picked. Its contents are not kept, because they may change before
// it is locked; onLocked() reads them again.
struct Picked {
    std::string alias;
    std::uint32_t recno = 0;
    ledger::EntrySide side = ledger::EntrySide::Payable;
};

// A random entry of the harness's owner with status open ("A") or settled,
// one with a bank (an account transfer's entries move nothing).
std::optional<Picked> pickEntry(MoneyHarness& h, std::mt19937& rng, bool settled) {
    // The side is drawn first, and nothing is tried on the other one if it has no entry that fits:
    // the caller then gets no entry and its step does nothing.
    const bool payable = rng() % 2 == 0;
    Picked p;
    p.alias = payable ? "DXO" : "REC";
    p.side = payable ? ledger::EntrySide::Payable : ledger::EntrySide::Receivable;
    // The settled status differs by side, "P" for payables and "R" for receivables, while open is
    // "A" for both.
    auto recs = h.entries(p.alias, settled ? (payable ? "P" : "R") : "A", h.owner);
    dbf::Table& t = *rt().areas.byAlias(p.alias);
    std::erase_if(recs, [&t](std::uint32_t r) {
        t.goTo(r);
        return isBlank(t.getText("BAN"));
    });
    if (recs.empty()) return std::nullopt;
    p.recno = recs[rng() % recs.size()];
    return p;
}

// As the screens do: the entry locked first (no waiting: another
// workstation holding it is a refusal), then read as it stands and
// compared with what was picked (its status); the money from that state
// alone. A picked entry that changed meanwhile is left alone (NotFound).
ledger::PostResult onLocked(const Picked& p, const std::string& sit,
                            const std::function<ledger::Posting(dbf::Table&, const ledger::EntryMoney&)>& build) {
    dbf::Table& t = *rt().areas.byAlias(p.alias);
    // The number may lie past the end by now, for instance after another workstation's closing has
    // purged entries. That counts as a refusal, like a lock that is not granted.
    if (p.recno > t.recCount() || !t.lockRecord(p.recno)) {
        ledger::PostResult r;
        r.status = ledger::PostStatus::LockRefused;
        r.detail = p.alias;
        return r;
    }
    // Moves to the record after the lock is held, so the status test and the money below rest on a
    // state nobody else can change.
    t.goTo(p.recno);
    ledger::PostResult r;
    // (An account transfer's entries have no bank: nothing to move.)
    if (t.deleted() || t.getText("SIT") != sit || isBlank(t.getText("BAN"))) {
        r.status = ledger::PostStatus::NotFound;
    } else {
        // `build` makes the posting from the money just read. The alias and record number are
        // filled in here, so post() can write the entry, through writeEntry, together with the
        // balances.
        ledger::Posting post = build(t, ledger::entryMoney(t, p.side));
        post.entryAlias = p.alias;
        post.entryRecno = p.recno;
        r = ledger::post(post);
    }
    t.unlock();
    return r;
}

const char* settledOf(const Picked& p) { return p.side == ledger::EntrySide::Payable ? "P" : "R"; }

// What the screens store as settled: the value moved with the difference,
// less a "Tomador" ISS.
void storeSettledPaid(dbf::Table& t, ledger::EntrySide side) {
    // Works from VAL and DIF as they stand in the record, so a writer that changes the value must
    // store VAL before calling this. Payables pass a zero ISS and no bearer.
    const bool receivable = side == ledger::EntrySide::Receivable;
    t.setMoney("VAA", ledger::settledPaidAmount(side, t.getMoney("VAL"), t.getMoney("DIF"),
                                                receivable ? t.getMoney("ISS") : Money(),
                                                receivable ? int(t.getInt("TIS")) : 0));
}

// The entry must still be open when the lock is held. The status and the paid amount are written
// from inside post(), after the building lambda has returned, which is why writeEntry captures by
// value.
ledger::PostResult settle(const Picked& p) {
    const std::string sit = settledOf(p);
    return onLocked(p, "A", [sit, side = p.side](dbf::Table&, const ledger::EntryMoney& m) {
        ledger::Posting post = ledger::settlePosting(m);
        post.writeEntry = [sit, side](dbf::Table& t) {
            t.setText("SIT", sit);
            storeSettledPaid(t, side);
        };
        return post;
    });
}

// Given back to open as the screens do: the amount to settle follows the
// rule again (a receivable's withholding), not what was received.
ledger::PostResult unsettle(const Picked& p) {
    // The mirror of settle(): the entry must still have its side's settled status, and its money
    // is taken back from the bank and account it stands in now.
    return onLocked(p, settledOf(p), [side = p.side](dbf::Table&, const ledger::EntryMoney& m) {
        ledger::Posting post = ledger::unsettlePosting(m);
        post.writeEntry = [side](dbf::Table& t) { ledger::reopenEntry(t, side); };
        return post;
    });
}

ledger::PostResult alter(const Picked& p, std::mt19937& rng) {
    // The draws come before the lock, so a refused lock does not shift the random sequence. 0
    // changes the bank, 1 the date, 2 the account and 3 none of them; the value changes in every
    // case.
    const unsigned what = rng() % 4;
    const std::string bank = randomBank(rng), date = day(int(rng() % 70) - 5);
    const auto& a = MoneyFolder::accounts()[rng() % MoneyFolder::accounts().size()];
    const Money value = randomAmount(rng);
    return onLocked(p, settledOf(p), [&](dbf::Table& t, const ledger::EntryMoney& before) {
        ledger::EntryMoney after = before;
        switch (what) {
            case 0: after.bank = bank; break;
            case 1: after.date = date; break;
            case 2:
                after.account = padr(a.first, 50);
                after.cc1 = a.second;
                // A transfer's entry moves its bank alone, even when it is given an account here.
                // Without this the account would get money that fromEntries() does not count.
                after.withAccount = !ledger::isTransferCode(t.getText("COD"));
                break;
            default: break;
        }
        // EntryMoney is signed while VAL is stored positive: a payable altered to 250.00 has an
        // amount of -250.00.
        after.amount = p.side == ledger::EntrySide::Payable ? -value : value;
        ledger::Posting post = ledger::alterPosting(before, after);
        // Writes the altered fields together with the untouched ones, all taken from `after`, so
        // the entry matches what was posted. VAL goes before storeSettledPaid(), which reads it.
        post.writeEntry = [after, value, side = p.side](dbf::Table& t) {
            t.setText("BAN", after.bank);
            t.setText("DAT", after.date);
            t.setText("CCC", after.account);
            t.setText("CC1", after.cc1);
            t.setMoney("VAL", value);
            storeSettledPaid(t, side);
        };
        return post;
    });
}

// Expects `attempt` to be refused with `status` and to leave every file as it was.
void expectNothingChanged(MoneyHarness& h, ledger::PostStatus status, const std::function<ledger::PostResult()>& attempt) {
    if (h.concurrent) {
        // Others write meanwhile: only the refusal itself can be checked.
        const ledger::PostResult r = attempt();
        // The entry may have been taken or changed between the pick and the attempt, so
        // LockRefused and NotFound pass as well. Any other result, success included, is an error.
        if (r.status != status && r.status != ledger::PostStatus::LockRefused && r.status != ledger::PostStatus::NotFound)
            h.errors.push_back(h.lastAction + ": " + r.message());
        return;
    }
    // Taken right before the attempt, with the other handle's lock already in place, so a
    // difference can come from the attempt alone.
    const auto before = h.folder.snapshot();
    const ledger::PostResult r = attempt();
    EXPECT_EQ(int(r.status), int(status)) << h.lastAction << ": " << r.message();
    EXPECT_TRUE(h.folder.snapshot() == before) << h.lastAction << ": the files changed";
}

}  // namespace

// One random settlement, return to open or alteration, for callers that want the result
// themselves. When no entry fits, nothing is posted and a default result comes back; outcome() is
// not called here.
ledger::PostResult randomEntryAction(MoneyHarness& h, std::mt19937& rng) {
    switch (rng() % 3) {
        case 0:
            if (auto p = pickEntry(h, rng, false)) return settle(*p);
            break;
        case 1:
            if (auto p = pickEntry(h, rng, true)) return unsettle(*p);
            break;
        default:
            if (auto p = pickEntry(h, rng, true)) return alter(*p, rng);
            break;
    }
    return {};
}

// The basic set: entries settled, unsettled and altered, bank money moved without an entry and
// moved back, and two attempts that must leave the files alone.
void MoneyHarness::addStandardActions() {
    auto mustPost = [](MoneyHarness& h, const ledger::PostResult& r) { h.outcome(r); };
    addAction("settle", 4, [mustPost](MoneyHarness& h, std::mt19937& rng) {
        if (auto p = pickEntry(h, rng, false)) mustPost(h, settle(*p));
    });
    addAction("unsettle", 2, [mustPost](MoneyHarness& h, std::mt19937& rng) {
        if (auto p = pickEntry(h, rng, true)) mustPost(h, unsettle(*p));
    });
    addAction("alter", 2, [mustPost](MoneyHarness& h, std::mt19937& rng) {
        if (auto p = pickEntry(h, rng, true)) mustPost(h, alter(*p, rng));
    });
    // Money posted to a bank with no entry behind it. It goes into extra only after success,
    // otherwise the model would expect money that did not move.
    addAction("move", 2, [mustPost](MoneyHarness& h, std::mt19937& rng) {
        ledger::BankMove m{randomBank(rng), day(int(rng() % 70) - 5), randomAmount(rng) * (rng() % 2 ? 1 : -1)};
        const ledger::PostResult r = ledger::DXO010S(m.bank, m.date, m.amount);
        mustPost(h, r);
        if (r.ok()) h.extra.push_back(m);
    });
    // Posts the opposite of an earlier entry-less movement on the same day: +80.00 on bank 02 is
    // undone by -80.00. The movement leaves extra only if that went through.
    addAction("reverse", 1, [mustPost](MoneyHarness& h, std::mt19937& rng) {
        if (h.extra.empty()) return;
        const std::size_t k = rng() % h.extra.size();
        const ledger::BankMove m = h.extra[k];
        const ledger::PostResult r = ledger::DXO010S(m.bank, m.date, -m.amount);
        mustPost(h, r);
        if (r.ok()) h.extra.erase(h.extra.begin() + long(k));
    });
    // A lock held by another workstation (a second handle): nothing moves.
    addAction("refused", 1, [](MoneyHarness& h, std::mt19937& rng) {
        auto p = pickEntry(h, rng, false);
        if (!p) return;
        dbf::Table& e = *rt().areas.byAlias(p->alias);
        e.goTo(p->recno);
        const std::string bank = e.getText("BAN"), account = e.getText("CCC") + e.getText("CC1");
        std::unique_ptr<dbf::Table> holder;
        // Locks the first live row that `which` accepts, through a second handle on the same file.
        // Returns false if there is none or its lock is refused.
        auto hold = [&](const std::string& file, const std::function<bool(dbf::Table&)>& which) {
            holder = dbf::Table::open(schema::fileIn(h.folder.data, file, ".DBF"), dbf::OpenMode::Shared);
            const std::uint32_t n = holder->recCount();
            for (std::uint32_t i = 1; i <= n; ++i) {
                holder->goTo(i);
                if (!holder->deleted() && which(*holder)) return holder->lockRecord(i);
            }
            return false;
        };
        // Which lock is held: 1 the entry's account, 2 its bank, 3 the first live balance row, 0
        // the entry itself. A settlement has to give up whichever of them is missing.
        const int what = int(rng() % 4);
        bool held = false;
        if (what == 1 && !isBlank(account))
            held = hold("DXOCTA", [&](dbf::Table& t) { return t.getText("DES") + t.getText("CC1") == account; });
        else if (what == 2) held = hold("DXOBAN", [&](dbf::Table& t) { return t.getText("COD") == bank; });
        else if (what == 3) held = hold("DXOSAL", [](dbf::Table&) { return true; });
        // Falls back to the entry when 0 was drawn, the entry has no account, or the row was not
        // found or not free. The label below still carries the number drawn. Alone, this lock has
        // to succeed; with others about, a refusal just ends the step.
        if (!held) {
            holder = dbf::Table::open(schema::fileIn(h.folder.data, p->alias == "DXO" ? "COMDXO" : "COMREC", ".DBF"),
                                      dbf::OpenMode::Shared);
            if (!holder->lockRecord(p->recno)) {
                ASSERT_TRUE(h.concurrent) << h.lastAction;
                return;  // another workstation holds the entry already
            }
        }
        h.lastAction += " holding " + std::to_string(what);
        expectNothingChanged(h, ledger::PostStatus::LockRefused, [&] { return settle(*p); });
        holder->close();
    });
    // A balance that would not fit VAL: nothing moves.
    addAction("too wide", 1, [](MoneyHarness& h, std::mt19937& rng) {
        // A single posting of 20000000.00, refused for its width and not for a lock. Nothing is
        // added to extra, since nothing may be posted.
        expectNothingChanged(h, ledger::PostStatus::TooWide, [&] {
            return ledger::DXO010S(randomBank(rng), day(int(rng() % 60)), Money::fromUnits(20000000));
        });
    });
}

namespace {

// The money of the deleted settled entries of `bank` between two days
// (yyyymmdd): it stays in the balances, and the revision counts it.
std::vector<ledger::BankMove> deletedMoney(const std::string& bank, const std::string& fromDay, const std::string& toDay) {
    std::vector<ledger::BankMove> out;
    for (const auto& [alias, side, paid] : {std::tuple{"DXO", ledger::EntrySide::Payable, "P"},
                                            std::tuple{"REC", ledger::EntrySide::Receivable, "R"}}) {
        dbf::Table& t = *rt().areas.byAlias(alias);
        const std::uint32_t n = t.recCount();
        for (std::uint32_t i = 1; i <= n; ++i) {
            t.goTo(i);
            // Deleted records are the ones wanted here, unlike in fromEntries() and entries().
            // Both ends of the period count, and the days compare as yyyymmdd texts.
            if (!t.deleted() || t.getText("SIT") != paid || padr(t.getText("BAN"), 2) != bank) continue;
            const ledger::EntryMoney m = ledger::entryMoney(t, side);
            const std::string d = dateToKey(m.date);
            if (d >= fromDay && d <= toDay) out.push_back({m.bank, m.date, m.amount});
        }
    }
    return out;
}

// The files of a snapshot but the engine's journals (a commit rewrites them).
std::map<std::string, std::string> tablesOf(std::map<std::string, std::string> files) {
    std::erase_if(files, [](const auto& kv) { return kv.first.rfind("RVJ_", 0) == 0; });
    return files;
}

// Drops the days that add up to zero, so a day whose movements cancel compares equal to a day
// without movements.
std::map<std::string, Money> nonZero(std::map<std::string, Money> days) {
    std::erase_if(days, [](const auto& kv) { return kv.second.isZero(); });
    return days;
}

}  // namespace

// Checks the bank balance revision in four stages: work out the model as it should be afterwards,
// perhaps plant a drift in the rows, let the revision be declined or fail and see that nothing
// changed, then let it through. Rows that already match that model take a shorter way, on which
// nothing may be asked or written.
void MoneyHarness::addRevisionAction() {
    addAction("revise", 2, [](MoneyHarness& h, std::mt19937& rng) {
        const std::string bank = randomBank(rng);
        const int start = int(rng() % 70) - 5;
        const std::string from = day(start), to = day(start + int(rng() % 40));
        const std::string fromDay = dateToKey(from), toDay = dateToKey(to);
        // The model once revised: the movements without an entry of this
        // bank in the period leave it; the deleted entries' money stays.
        std::vector<ledger::BankMove> after;
        for (const auto& m : h.extra) {
            const std::string d = dateToKey(m.date);
            if (padr(m.bank, 2) != bank || d < fromDay || d > toDay) after.push_back(m);
        }
        for (const auto& m : deletedMoney(bank, fromDay, toDay)) after.push_back(m);
        // expected() reads extra, so the revised list is swapped in for one call and then out
        // again. The model must stay as it is until the revision has gone through.
        std::swap(h.extra, after);
        Balances want = h.expected();
        std::swap(h.extra, after);
        const Balances now = h.expected();
        const auto nowDays = nonZero(now.bankDays.count(bank) ? now.bankDays.at(bank) : std::map<std::string, Money>{});
        const auto wantDays = nonZero(want.bankDays.count(bank) ? want.bankDays.at(bank) : std::map<std::string, Money>{});
        // The first day whose movements the revision changes.
        std::string firstUnexplained;
        // Both maps run in day order. The first loop stops at the first day whose money changes or
        // vanishes; the second looks for an earlier day that exists only in the revised model.
        for (const auto& [d, v] : nowDays)
            if (d >= fromDay && d <= toDay && (!wantDays.count(d) || wantDays.at(d) != v)) {
                firstUnexplained = d;
                break;
            }
        for (const auto& [d, v] : wantDays)
            if (d >= fromDay && d <= toDay && !nowDays.count(d) && (firstUnexplained.empty() || d < firstUnexplained))
                firstUnexplained = d;

        // A drift planted through the balance routines: a row altered by hand
        // (the later rows follow it), or a day's posting lost with its row.
        dbf::Table& sal = *rt().areas.byAlias("SALDOS");
        std::vector<std::uint32_t> rows;
        for (std::uint32_t i = 1; i <= sal.recCount(); ++i) {
            sal.goTo(i);
            const std::string d = dateToKey(sal.getText("DAT"));
            if (!sal.deleted() && sal.getText("BAN") == bank && d >= fromDay && d <= toDay) rows.push_back(i);
        }
        bool planted = false;
        // 0 plants nothing. 1 adds a random amount to one row. 2 takes a day's posting away and
        // deletes its row. With 1 and no row in the period, nothing is planted either.
        const int drift = int(rng() % 3);
        if (drift == 1 && !rows.empty()) {
            const std::uint32_t n = rows[rng() % rows.size()];
            sal.goTo(n);
            const ledger::PostResult r = ledger::alterBalanceRow(n, sal.getText("DAT"), sal.getMoney("VAL") + randomAmount(rng));
            ASSERT_TRUE(r.ok()) << r.message();
            planted = true;
            h.lastAction += " altered row " + std::to_string(n);
        } else if (drift == 2) {
            for (std::uint32_t n : rows) {
                sal.goTo(n);
                const std::string date = sal.getText("DAT");
                const auto it = nowDays.find(dateToKey(date));
                if (it == nowDays.end()) continue;
                // The day's money is posted back first, so the later rows lose it too; then the
                // row goes. If the day had +40.00, the balances after it end 40.00 short. Rows on
                // days without money are passed over, and one lost day is enough.
                ASSERT_TRUE(ledger::DXO010S(bank, date, -it->second).ok());
                ASSERT_TRUE(ledger::deleteBalanceRow(n).ok());
                planted = true;
                h.lastAction += " lost " + date;
                break;
            }
        }

        std::string asked;
        // Makes a reply that also records the question, so a test can tell "asked and refused"
        // from "not asked at all".
        auto answer = [&asked](bool yes) {
            return [&asked, yes](const std::string& q) {
                asked = q;
                return yes;
            };
        };
        // Taken after the drift was planted: a refused revision must leave the drift in place too.
        const auto before = tablesOf(h.folder.snapshot());
        if (checkBalances(h.folder.data, want).empty()) {
            // Rows the entries explain (balances that only postings made, or
            // a drift that took away just what the entries do not explain):
            // nothing asked, nothing written.
            EXPECT_EQ(int(ledger::reviseBankBalances(bank, "BANCO", from, to, answer(true))),
                      int(ledger::RevisionOutcome::Unchanged))
                << h.lastAction;
            EXPECT_EQ(asked, "") << h.lastAction;
            EXPECT_TRUE(tablesOf(h.folder.snapshot()) == before) << h.lastAction << ": the files changed";
            // The money may have changed hands without the rows changing, for instance when the
            // dropped extras cancel out within their day, so the model still takes the revised
            // list.
            h.extra = after;
            return;
        }
        // First "Não", a second workstation holding the bank's guard, or a
        // write that fails midway: every file as it was.
        const int refusal = int(rng() % 3);
        h.lastAction += " refusal " + std::to_string(refusal);
        std::unique_ptr<dbf::Table> holder;
        if (refusal == 1) {
            holder = dbf::Table::open(schema::fileIn(h.folder.data, "DXOBAN", ".DBF"), dbf::OpenMode::Shared);
            for (std::uint32_t i = 1; i <= holder->recCount(); ++i) {
                holder->goTo(i);
                if (!holder->deleted() && holder->getText("COD") == bank) ASSERT_TRUE(holder->lockRecord(i));
            }
        } else if (refusal == 2) {
            // A write refused after the first row.
            ledger::pauseHook() = [](const std::string& point) {
                if (point == "revision row written") throw std::runtime_error("disco cheio");
            };
        }
        const ledger::RevisionOutcome first = ledger::reviseBankBalances(bank, "BANCO", from, to, answer(refusal != 0));
        // The hook is shared by the process. It has to be cleared, and the other handle closed,
        // before the second attempt, which would otherwise fail as well.
        ledger::pauseHook() = nullptr;
        if (holder) holder->close();
        EXPECT_EQ(int(first), int(refusal == 0 ? ledger::RevisionOutcome::Declined : ledger::RevisionOutcome::Failed))
            << h.lastAction;
        EXPECT_TRUE(tablesOf(h.folder.snapshot()) == before) << h.lastAction << ": the files changed";
        // The question names the bank and shows the first day that changes.
        EXPECT_NE(asked.find("banco " + trim(bank)), std::string::npos) << asked;
        // A planted drift can change rows on days the model does not list, so the day in the
        // question is checked only when nothing was planted.
        if (!planted && !firstUnexplained.empty())
            EXPECT_NE(asked.find(keyToDate(firstUnexplained)), std::string::npos) << h.lastAction << "\n" << asked;
        // Then "Sim": the rows are the model's.
        asked.clear();
        // The same revision with nothing in its way. The rows are compared with the new model by
        // run() once the step is over, as extra now holds the revised list.
        EXPECT_EQ(int(ledger::reviseBankBalances(bank, "BANCO", from, to, answer(true))),
                  int(ledger::RevisionOutcome::Revised))
            << h.lastAction;
        EXPECT_FALSE(asked.empty());
        h.extra = after;
        ++h.posted;
    });
}

namespace {

// A filled transfer form between two banks or two accounts. Date, value and document are random;
// the two ends are drawn so that they differ.
rv::TransferForm randomTransfer(std::mt19937& rng, bool accounts) {
    rv::TransferForm f = rv::newTransfer(accounts, "0", "MATRIZ");
    f.MDAT = day(int(rng() % 70) - 5);
    f.MVAL = randomAmount(rng);
    f.MDOC = "DOC" + std::to_string(rng() % 1000);
    if (accounts) {
        const auto& all = MoneyFolder::accounts();
        // The second index is the first plus an offset of 1 to size - 1, wrapped round: with 4
        // accounts, a = 2 and an offset of 3, b = 5 % 4 = 1. It cannot come back to a.
        const std::size_t a = rng() % all.size(), b = (a + 1 + rng() % (all.size() - 1)) % all.size();
        f.origin = {all[a].first, all[a].second};
        f.destination = {all[b].first, all[b].second};
    } else {
        const int a = int(rng() % 3), b = (a + 1 + int(rng() % 2)) % 3;
        f.origin = {"BANCO", strzero(a + 1, 2)};
        f.destination = {"BANCO", strzero(b + 1, 2)};
    }
    return f;
}

}  // namespace

// One action for bank transfers, one for account transfers and one that must be refused.
// Successful transfers need no extras: fromEntries() finds their bank money in the two entries
// they write.
void MoneyHarness::addTransferActions() {
    for (bool accounts : {false, true})
        addAction(accounts ? "account transfer" : "bank transfer", 3, [accounts](MoneyHarness& h, std::mt19937& rng) {
            const auto before = h.concurrent ? std::map<std::string, std::string>{} : h.folder.snapshot();
            const rv::TransferForm f = randomTransfer(rng, accounts);
            const rv::TransferOutcome o = rv::writeTransfer(f);
            h.outcome(o.ok, o.message);
            if (!o.ok || h.concurrent) return;
            // No account moves; for accounts no bank either.
            const auto after = h.folder.snapshot();
            // A bank transfer may change the daily balances but no account. For an account
            // transfer both balance files stay byte for byte.
            EXPECT_TRUE(after.at("DXOCTA.DBF") == before.at("DXOCTA.DBF")) << h.lastAction;
            if (accounts) {
                EXPECT_TRUE(after.at("DXOSAL.DBF") == before.at("DXOSAL.DBF")) << h.lastAction;
            }
        });
    // The destination bank's guard held by another workstation: the user
    // gives up; every file stays as it was, byte for byte (no entry of the
    // pair is left behind, not even deleted).
    addAction("transfer refused", 1, [](MoneyHarness& h, std::mt19937& rng) {
        const rv::TransferForm f = randomTransfer(rng, false);
        auto holder = dbf::Table::open(schema::fileIn(h.folder.data, "DXOBAN", ".DBF"), dbf::OpenMode::Shared);
        // Stops on the destination bank's record, which lockRecord() then locks. The form has to
        // be drawn first, since it names the bank.
        for (holder->goTop(); !holder->eof(); holder->skip())
            if (holder->getText("COD") == f.destination.code) break;
        if (!holder->lockRecord()) return;  // held by another workstation already
        // Taken with the lock held and before the transfer, so it shows whether the transfer left
        // anything behind, its first entry included.
        const auto before = h.concurrent ? std::map<std::string, std::string>{} : h.folder.snapshot();
        const rv::TransferOutcome o = rv::writeTransfer(f);
        EXPECT_FALSE(o.ok) << h.lastAction;
        if (!h.concurrent) {
            EXPECT_TRUE(h.folder.snapshot() == before) << h.lastAction << ": the files changed";
        }
        holder->close();
    });
}

// Settles a random open entry through the continuous settlement, for payables and for receivables.
// Half of the time the value is changed on the way, so the posting must follow the new value and
// not the stored one.
void MoneyHarness::addContinuousSettleActions() {
    for (bool payable : {true, false})
        addAction(payable ? "continuous settle (payables)" : "continuous settle (receivables)", 3,
                  [payable](MoneyHarness& h, std::mt19937& rng) {
                      const std::string alias = payable ? "DXO" : "REC";
                      auto open = h.entries(alias, "A", h.owner);
                      if (open.empty()) return;
                      dbf::Table& t = *rt().areas.byAlias(alias);
                      t.goTo(open[rng() % open.size()]);
                      rv::ContinuousSettle s = rv::loadContinuousSettle(
                          payable ? ledger::EntrySide::Payable : ledger::EntrySide::Receivable, t);
                      s.paymentDate = day(int(rng() % 70) - 5);
                      if (rng() % 2) s.value = randomAmount(rng);
                      // A settlement needs a bank, so a blank one is filled in; otherwise one time
                      // in three the bank is changed.
                      if (rng() % 3 == 0 || isBlank(s.bank)) s.bank = randomBank(rng);
                      s.bankName = "BANCO";
                      s.document = "PG" + std::to_string(rng() % 100);
                      const rv::ContinuousOutcome o = rv::settleContinuous(s);
                      h.outcome(o.ok, o.message);
                  });
}

// Puts the alias's work area on a random matching entry of the owner and returns that area, or
// null if there is none. Nothing is locked, and unlike pickEntry() it may return an entry with a
// blank bank, so callers that settle have to give it one.
dbf::Table* MoneyHarness::pick(const std::string& alias, const std::string& sit, std::mt19937& rng) {
    const auto recs = entries(alias, sit, owner);
    if (recs.empty()) return nullptr;
    dbf::Table* t = rt().areas.byAlias(alias);
    t->goTo(recs[rng() % recs.size()]);
    return t;
}

namespace {

// The rows of the daily balances as stored, in record order.
std::vector<std::string> balanceRows(const std::string& data) {
    // Deleted rows are included, so position k in the result is record k + 1, and two calls can be
    // compared row by row.
    auto t = readOnly(data, "DXOSAL");
    std::vector<std::string> rows;
    for (std::uint32_t i = 1; i <= t->recCount(); ++i) {
        t->goTo(i);
        rows.emplace_back(t->record());
    }
    return rows;
}

// A new entry of `side` as the entry dialog fills it: the description
// `des`, due in January or March, a value of `minCents` plus up to
// `spanCents`, a receivable's ISS borne by either side, a random account and
// bank, ticked settled or not.
EntryForm randomNewEntry(ledger::EntrySide side, const char* des, long minCents, long spanCents, std::mt19937& rng) {
    EntryForm n = newEntryForm(side, padr("GERAL", 20) + "0");
    n.MDES = padr(des, 40);
    n.MDAT = rng() % 2 ? "31/01/2026" : "10/03/2026";
    // `spanCents` must be above zero, and the top is one cent short of the sum: 100 and 50000 give
    // 1.00 to 500.99.
    n.MVAL = Money::fromCents(minCents + long(rng() % unsigned(spanCents)));
    // The gross value, also when an ISS is set below. Callers that need the amount net of the ISS
    // work it out themselves.
    n.MVAA = n.MVAL;
    if (side == ledger::EntrySide::Receivable) {
        n.MISS = ledger::issOf(n.MVAL);
        n.MTIS = 1 + int(rng() % 2);
    }
    const auto& a = MoneyFolder::accounts()[rng() % MoneyFolder::accounts().size()];
    n.MCCC = padr(a.first, 50);
    n.MCC1 = a.second;
    n.MBAN = randomBank(rng);
    n.XBAN = "BANCO";
    n.MSIT = rng() % 2;
    return n;
}

}  // namespace

// The operations of the entry dialog for one side, done on the form it works with. The lambdas
// copy the alias, the settled mark and the helpers, because run() calls them after this method has
// returned.
void MoneyHarness::addEntryFormActions(ledger::EntrySide side) {
    const bool pay = side == ledger::EntrySide::Payable;
    const std::string alias = pay ? "DXO" : "REC";
    const std::string mark = pay ? "P" : "R";
    const std::string name = pay ? "payables " : "receivables ";
    // Loads an entry in mode "B", ticks it settled on its own date and saves it. `sit` chooses
    // which entries qualify, and `partial` pays part of the amount.
    auto settle = [=](MoneyHarness& h, std::mt19937& rng, const std::string& sit, bool partial) {
        dbf::Table* t = h.pick(alias, sit, rng);
        if (!t) return;
        EntryForm form = loadEntryForm(side, *t, "B");
        form.MSIT = true;
        form.MDTP = t->getText("DAT");
        if (isBlank(form.MBAN)) form.MBAN = randomBank(rng);  // a settlement needs its bank
        if (partial) {
            // Half the amount with the odd cent dropped: 10.01 becomes 5.00. Now and then a
            // difference below 5.00 is added, so MDIF takes part in the shortfall too.
            form.MVAA = Money::fromCents(form.MVAA.cents() / 2);
            if (rng() % 3 == 0) form.MDIF = Money::fromCents(long(rng() % 500));
        }
        // Asking for a difference entry makes sense only when something is left to pay, and then
        // it is done half of the time so that both answers are tried.
        const bool difference = entryShortfall(form).cents() > 0 && rng() % 2;
        const SaveOutcome o = saveChangedEntry(form, difference);
        h.outcome(o.ok, o.message);
    };
    addAction(name + "settle", 3, [=](MoneyHarness& h, std::mt19937& rng) { settle(h, rng, "A", false); });
    addAction(name + "settle partly", 2, [=](MoneyHarness& h, std::mt19937& rng) { settle(h, rng, "A", true); });
    // The payables' difference entries are open with a blank status.
    if (pay)
        addAction(name + "settle difference", 2, [=](MoneyHarness& h, std::mt19937& rng) { settle(h, rng, " ", false); });
    // Takes the tick off a settled entry, loaded in mode "A". Its money must then leave the bank
    // and the account again.
    addAction(name + "untick", 2, [=](MoneyHarness& h, std::mt19937& rng) {
        dbf::Table* t = h.pick(alias, mark, rng);
        if (!t) return;
        EntryForm form = loadEntryForm(side, *t, "A");
        form.MSIT = false;
        const SaveOutcome o = saveChangedEntry(form, false);
        h.outcome(o.ok, o.message);
    });
    // Alters an open or a settled entry: value, bank and a date up to four days later, and for
    // receivables the ISS and its bearer. A settled one also has its paid amount set to the new
    // value.
    addAction(name + "alter", 2, [=](MoneyHarness& h, std::mt19937& rng) {
        dbf::Table* t = h.pick(alias, rng() % 2 ? mark : "A", rng);
        if (!t) return;
        EntryForm form = loadEntryForm(side, *t, "A");
        form.MVAL = Money::fromCents(1000 + long(rng() % 90000));
        if (!pay) {
            form.MISS = rng() % 2 ? ledger::issOf(form.MVAL) : Money();
            form.MTIS = 1 + int(rng() % 2);
        }
        if (form.MSIT) form.MVAA = form.MVAL;
        form.MBAN = randomBank(rng);
        form.MDAT = addDays(form.MDAT, long(rng() % 5));
        const SaveOutcome o = saveChangedEntry(form, false);
        h.outcome(o.ok, o.message);
    });
    addAction(name + "new series", 2, [=](MoneyHarness& h, std::mt19937& rng) {
        EntryForm n = randomNewEntry(side, "NOVO", 100, 50000, rng);
        // With bearer 1 the amount to receive is net of the ISS, with bearer 2 it is the full
        // value: 100.00 with an ISS of 5.00 gives 95.00 or 100.00.
        if (!pay) n.MVAA = n.MTIS == 1 ? n.MVAL - n.MISS : n.MVAL;
        n.MQTD = 1 + int(rng() % 3);
        const SaveOutcome o = saveNewEntries(n);
        // An instalment whose append was refused is skipped (told as such).
        h.outcome(o.ok, o.ok || !o.message.empty() ? o.message : " ");
    });
    addAction(name + "settle and untick", 1, [=](MoneyHarness& h, std::mt19937& rng) {
        dbf::Table* t = h.pick(alias, "A", rng);
        if (!t) return;
        // Kept because saving moves or may move the work area; the number brings the same entry
        // back for the second half.
        const std::uint32_t n = t->recNo();
        // Others may change the balances or take the entry between the two halves, so neither the
        // files nor success can be demanded: each half just reports its own outcome.
        if (h.concurrent) {
            EntryForm form = loadEntryForm(side, *t, "B");
            form.MSIT = true;
            form.MDTP = t->getText("DAT");
            if (isBlank(form.MBAN)) form.MBAN = randomBank(rng);
            const SaveOutcome o = saveChangedEntry(form, false);
            h.outcome(o.ok, o.message);
            if (!o.ok) return;
            t->goTo(n);
            EntryForm back = loadEntryForm(side, *t, "A");
            back.MSIT = false;
            const SaveOutcome b = saveChangedEntry(back, false);
            h.outcome(b.ok, b.message);
            return;
        }
        const auto before = h.folder.snapshot();
        const auto rowsBefore = balanceRows(h.folder.data);
        EntryForm form = loadEntryForm(side, *t, "B");
        form.MSIT = true;
        form.MDTP = t->getText("DAT");
        if (isBlank(form.MBAN)) form.MBAN = randomBank(rng);
        ASSERT_TRUE(saveChangedEntry(form, false).ok) << h.lastAction;
        t->goTo(n);
        EntryForm back = loadEntryForm(side, *t, "A");
        back.MSIT = false;
        ASSERT_TRUE(saveChangedEntry(back, false).ok) << h.lastAction;
        // The two saves were asserted directly and did not go through outcome(), so they are
        // counted here.
        h.posted += 2;
        EXPECT_TRUE(h.folder.snapshot().at("DXOCTA.DBF") == before.at("DXOCTA.DBF")) << h.lastAction;
        const auto rowsAfter = balanceRows(h.folder.data);
        // Settling on a day without a row may append one, which stays after the untick, so the
        // table may grow. The rows that were there before must be back to the same bytes.
        ASSERT_GE(rowsAfter.size(), rowsBefore.size());
        for (std::size_t i = 0; i < rowsBefore.size(); ++i) EXPECT_EQ(rowsAfter[i], rowsBefore[i]) << h.lastAction;
    });
    // Delete and reactivate leave the balance files byte for byte; a
    // settled entry's money stays there without it.
    auto untouched = [=](MoneyHarness& h, std::mt19937& rng, const std::string& sit, auto act) {
        dbf::Table* t = h.pick(alias, sit, rng);
        if (!t) return;
        // The entry's state read under its lock, the one the action takes
        // again (as the screens hold it), so its money is kept exactly.
        const std::uint32_t n = t->recNo();
        // The status and the money are read between this lock and the action. Without it another
        // workstation could alter the entry first, and keep() would record an amount that is no
        // longer the one left in the balances.
        if (!t->lockRecord(n)) return;  // held by another workstation
        t->goTo(n);
        if (t->deleted()) {
            t->unlock();
            return;
        }
        auto before = h.concurrent ? std::map<std::string, std::string>{} : h.folder.snapshot();
        const bool settled = t->getText("SIT") == mark;
        const ledger::EntryMoney money = ledger::entryMoney(*t, side);
        const SaveOutcome o = act(n);
        t->unlock();
        h.outcome(o.ok, o.message);
        if (!o.ok) return;
        // The money stays in the balances while fromEntries() stops counting the entry, so it is
        // moved to the extras. An open entry had moved nothing, and keeping it would make the
        // model wrong.
        if (settled) h.keep(money);
        if (h.concurrent) return;
        auto after = h.folder.snapshot();
        for (const char* file : {"DXOSAL.DBF", "DXOCTA.DBF"})
            EXPECT_TRUE(before[file] == after[file]) << h.lastAction << ": " << file;
    };
    addAction(name + "delete", 1, [=](MoneyHarness& h, std::mt19937& rng) {
        untouched(h, rng, rng() % 2 ? mark : "A", [side](std::uint32_t r) { return deleteEntry(side, r); });
    });
    // Works on settled entries: one that goes back to open this way leaves its money in the
    // balances, unlike an untick, which takes it out.
    addAction(name + "reactivate", 1, [=](MoneyHarness& h, std::mt19937& rng) {
        untouched(h, rng, mark, [side](std::uint32_t r) { return reactivateEntry(side, r); });
    });
}

// Follows one receivable through an invoice with IR and then a change of document, checking that
// the value and the tax still add up to the gross at the end. It does several saves in one step
// and stops at the first that is refused.
void MoneyHarness::addInvoiceSwitchAction() {
    addAction("receivables invoice and switch", 2, [](MoneyHarness& h, std::mt19937& rng) {
        dbf::Table* t = h.pick("REC", "A", rng);
        // An entry that already has an invoice number is passed over, since the steps below start
        // from one without.
        if (!t || t->getInt("NUM") > 0) return;
        const std::uint32_t n = t->recNo();
        // Asks for an invoice of the gross value: IR taken on it.
        EntryForm form = loadEntryForm(ledger::EntrySide::Receivable, *t, "A");
        // From 1000.00 to 9999.99. This stays the reference for the sums below, whatever is stored
        // in VAL later.
        const Money gross = Money::fromCents(100000 + long(rng() % 900000));
        form.MVAL = gross;
        form.MNFR = 1;
        form.MVAA = ledger::receivedAmount(gross, form.MISS, form.MTIS);
        SaveOutcome o = saveChangedEntry(form, false);
        h.outcome(o.ok, o.message);
        if (!o.ok) return;
        t->goTo(n);
        EXPECT_EQ(t->getMoney("IR").toString(), ledger::irOf(gross, 1).toString()) << h.lastAction;
        // The invoice, IR charged: the value stored net of it.
        ledger::InvoiceTaxOptions options;
        options.noIncomeTax = false;
        const ledger::InvoiceTaxes taxes = ledger::invoiceTaxes(gross, options);
        const int number = 1 + int(rng() % 999999);
        ASSERT_TRUE(recordInvoice(*t, {n}, number, &taxes, gross)) << h.lastAction;
        t->goTo(n);
        ASSERT_EQ(t->getInt("NUM"), number) << h.lastAction;
        // VAL is stored net of the tax once the invoice is recorded: with a gross of 1000.00 and a
        // tax of 15.00 it would be 985.00, and the two must give the gross back.
        ASSERT_EQ((t->getMoney("VAL") + taxes.incomeTax).toString(), gross.toString()) << h.lastAction;
        // Another document chosen at the settlement or the alteration.
        const int document = 1 + int(rng() % 3);
        const int settle = int(rng() % 3);  // 0 not settled, 1 in full, 2 partly
        form = loadEntryForm(ledger::EntrySide::Receivable, *t, settle ? "B" : "A");
        form.MNFR = document;
        if (settle) {
            form.MSIT = true;
            form.MDTP = t->getText("DAT");
            if (isBlank(form.MBAN)) form.MBAN = randomBank(rng);
            if (settle == 2) form.MVAA = Money::fromCents(form.MVAA.cents() / 2);
        }
        const bool difference = entryShortfall(form).cents() > 0 && rng() % 2;
        h.lastAction += " (document " + std::to_string(document) + (settle == 0   ? ", open"
                                                                      : settle == 1 ? ", in full"
                                                                      : difference  ? ", partly with its difference"
                                                                                    : ", partly") +
                        ")";
        const std::uint32_t before = t->recCount();
        o = saveChangedEntry(form, difference);
        h.outcome(o.ok, o.message);
        if (!o.ok) return;
        t->goTo(n);
        EXPECT_EQ(t->getMoney("IR").toString(), taxes.incomeTax.toString()) << h.lastAction;
        EXPECT_EQ(t->getInt("NFR"), document) << h.lastAction;
        Money stored = t->getMoney("VAL");
        // A difference entry is one more record, appended at the end, which is where it is looked
        // for next. Without one the count must not change.
        ASSERT_EQ(t->recCount(), before + (difference ? 1 : 0)) << h.lastAction;
        if (difference) {
            t->goTo(t->recCount());
            // The tax stays on the original entry. If the difference carried it as well it would
            // be counted twice, so the final sum is both values plus the tax once.
            EXPECT_TRUE(t->getMoney("IR").isZero()) << h.lastAction;
            stored += t->getMoney("VAL");
        }
        EXPECT_EQ((stored + taxes.incomeTax).toString(), gross.toString()) << h.lastAction << ": the value no longer adds up";
    });
}

// Prepares data as well as adding the action, so it has to be called with the folder open and
// already seeded.
void MoneyHarness::addProjectionAction() {
    for (const char* alias : {"DXO", "REC"}) {
        dbf::Table& t = *rt().areas.byAlias(alias);
        for (std::uint32_t i = 1; i <= t.recCount(); ++i) {
            t.goTo(i);
            ASSERT_TRUE(t.lockRecord());
            // Records 1, 5, 9 get LAN. Among the receivables every third record gets a JUR: 3 has
            // INPC, 6 has IGPM. Rates are added below for IGPM alone, so both kinds of entry go
            // through the projection.
            if (i % 4 == 1) t.setLogical("LAN", true);
            if (std::string(alias) == "REC" && i % 3 == 0) t.setText("JUR", i % 2 ? "INPC" : "IGPM");
        }
        t.commit();
        t.unlock();
    }
    {
        auto reaj = openWithIndexes(folder.data, "DXOREA", dbf::OpenMode::Shared);
        for (const auto& [month, rate] : {std::pair{"03/2026", "1.5"}, {"04/2026", "0.75"}, {"05/2026", "-0.5"}}) {
            ASSERT_TRUE(reaj->appendBlank());
            reaj->setText("COD", "IGPM");
            reaj->setText("DAT", month);
            reaj->setNumber("IND", rate);
        }
        reaj->close();
    }
    addAction("projection", 1, [](MoneyHarness& h, std::mt19937& rng) {
        // From March to April or from April to May; the rates cover these months.
        const std::string source = rng() % 2 ? "03/2026" : "04/2026";
        // VAL of the settled receivables by record number, taken before and after: a projection
        // may adjust open ones but not what was received.
        auto received = [&h] {
            std::map<std::uint32_t, std::string> vals;
            dbf::Table& t = *rt().areas.byAlias("REC");
            for (std::uint32_t i = 1; i <= t.recCount(); ++i) {
                t.goTo(i);
                if (t.getText("SIT") == "R") vals[i] = t.getText("VAL");
            }
            return vals;
        };
        const auto before = h.folder.snapshot();
        const auto receivedBefore = received();
        // The projection opens a set of tables of its own, so the folder's set is closed first. It
        // is reopened before the results are checked, because the following steps and the balance
        // check in run() need it.
        h.folder.close();
        ASSERT_TRUE(openProjectionTables());
        bool guarded = false;
        const ProjectionOutcome o = runProjection(source, nextMonth(source), &guarded);
        QVFECHAR();
        h.folder.open();
        EXPECT_TRUE(guarded && o.committed && o.skipped.empty()) << h.lastAction;
        const auto after = h.folder.snapshot();
        for (const char* file : {"DXOSAL.DBF", "DXOSAL.NTX", "DXOCTA.DBF"})
            EXPECT_TRUE(after.at(file) == before.at(file)) << h.lastAction << ": " << file;
        EXPECT_EQ(received(), receivedBefore) << h.lastAction;
    });
}

// Saves an instalment plan and checks that the records follow each other at the end of the table,
// that they are open and that the balance files did not move.
void MoneyHarness::addPlanAction(ledger::EntrySide side) {
    const bool pay = side == ledger::EntrySide::Payable;
    const std::string alias = pay ? "DXO" : "REC";
    addAction(pay ? "payables plan" : "receivables plan", 2, [=](MoneyHarness& h, std::mt19937& rng) {
        // Ticked settled or not: the plan moves no money either way.
        EntryForm n = randomNewEntry(side, "PLANO", 1000, 90000, rng);
        if (!pay) n.MNFR = 1 + int(rng() % 3);
        InstalmentPlan p;
        int next = 1;
        // One to three groups of one to four instalments, each starting where the one before
        // ended: counts of 2 and 4 give 1-2 and 3-6. Each group has its own value.
        for (std::size_t g = 0, groups = 1 + rng() % 3; g < groups; ++g) {
            const int count = 1 + int(rng() % 4);
            p.groups[g] = {next, next + count - 1, Money::fromCents(100 + long(rng() % 50000))};
            next += count;
        }
        const auto made = planInstalments(n, p, [] { return rt().clock.now(); });
        const auto before = h.concurrent ? std::map<std::string, std::string>{} : h.folder.snapshot();
        // The number of records before the save; the plan's first one has to be the next after it.
        const std::uint32_t count = rt().areas.byAlias(alias)->recCount();
        const PlanOutcome o = savePlan(n, made);
        h.outcome(o.ok, o.message);
        if (!o.ok) return;
        EXPECT_EQ(o.written, int(made.size())) << h.lastAction;
        EXPECT_EQ(o.first, count + 1) << h.lastAction;
        dbf::Table& t = *rt().areas.byAlias(alias);
        for (std::uint32_t r = o.first; r <= o.last; ++r) {
            t.goTo(r);
            // Open even when the form was ticked settled, which is why no money may move.
            EXPECT_EQ(t.getText("SIT"), "A") << h.lastAction;
        }
        if (h.concurrent) return;
        const auto after = h.folder.snapshot();
        for (const char* file : {"DXOSAL.DBF", "DXOSAL.NTX", "DXOCTA.DBF"})
            EXPECT_TRUE(after.at(file) == before.at(file)) << h.lastAction << ": " << file;
    });
}

namespace {

// The money of the entries a closing purges, kept once it went through.
struct PurgedMoney : ClosingProgress {
    // Collected while the closing runs. It goes into the model only when the closing reports Done,
    // as entries may be announced before the closing fails.
    std::vector<ledger::EntryMoney> money;
    void begin(const std::string&) override {}
    void step() override {}
    void purged(const ClosingBook& book, const dbf::Table& entry) override {
        // The side is told by which book object was passed, compared by address: the payables'
        // book gives Payable, any other Receivable. The sign of the money depends on it.
        money.push_back(ledger::entryMoney(
            entry, &book == &payablesBook() ? ledger::EntrySide::Payable : ledger::EntrySide::Receivable));
    }
};

}  // namespace

// Returns true only if the month was closed. The folder's own tables are closed first, since an
// open entry table makes closeMonth() answer InUse, and they are reopened before the result is
// looked at, so later steps find them open whatever happened.
bool MoneyHarness::closing(const std::string& cutoff, bool clients) {
    folder.close();
    PurgedMoney seen;
    const ClosingResult r = closeMonth(folder.data, cutoff, clients, &seen);
    if (!folder.openWhenFree()) {
        errors.push_back(lastAction + ": the tables stayed in use");
        ADD_FAILURE() << lastAction << ": the tables stayed in use";
        return false;
    }
    if (r.status == ClosingStatus::Done) {
        // Purged entries are gone from the files but their money stays in the balances, so it
        // passes to the extras.
        for (const ledger::EntryMoney& m : seen.money) keep(m);
        ++posted;
        ++closings;
        purgedKept += int(seen.money.size());
        return true;
    }
    // Another workstation having a table open is normal with several of them; anything else that
    // stops a closing is an error.
    if (concurrent && r.status == ClosingStatus::InUse) return false;
    if (concurrent) errors.push_back(lastAction + ": " + r.message);
    else ADD_FAILURE() << lastAction << ": " << r.message;
    return false;
}

void MoneyHarness::addClosingAction() {
    addAction("closing", 1, [](MoneyHarness& h, std::mt19937& rng) {
        // Days stop at 28, so the date exists in whichever month is drawn, March to May 2026.
        const std::string cutoff = formatDate(Ymd{2026, 3 + int(rng() % 3), 1 + int(rng() % 28)});
        const bool clients = rng() % 2;
        h.lastAction += " " + cutoff + (clients ? " with the clients" : "");
        if (h.concurrent) {
            h.closing(cutoff, clients);
            return;
        }
        const auto before = h.folder.snapshot();
        if (rng() % 3 == 0) {
            // Another workstation has an entry table open: nothing changes.
            const char* held = rng() % 2 ? "COMDXO" : "COMREC";
            h.lastAction += std::string(" refused by ") + held;
            // This harness's own tables are closed, so the one handle left open on an entry table
            // is the reason for the refusal, and busyTable must name that table. It is released
            // before the folder is opened again.
            h.folder.close();
            auto holder = dbf::Table::open(schema::fileIn(h.folder.data, held, ".DBF"), dbf::OpenMode::Shared);
            const ClosingResult r = closeMonth(h.folder.data, cutoff, clients);
            holder.reset();
            h.folder.open();
            EXPECT_EQ(int(r.status), int(ClosingStatus::InUse)) << h.lastAction << ": " << r.message;
            EXPECT_EQ(r.busyTable, held) << h.lastAction;
            EXPECT_TRUE(h.folder.snapshot() == before) << h.lastAction << ": the files changed";
            return;
        }
        if (!h.closing(cutoff, clients)) return;
        const auto after = h.folder.snapshot();
        // A closing removes entries but not their money, so the balance files must be the same
        // bytes as before. The entry tables do change, so their indexes are checked as well.
        for (const char* file : {"DXOSAL.DBF", "DXOSAL.NTX", "DXOCTA.DBF"})
            EXPECT_TRUE(after.at(file) == before.at(file)) << h.lastAction << ": " << file;
        EXPECT_TRUE(h.folder.indexesSound()) << h.lastAction;
    });
}

// The check gets the data folder and returns an empty text when it is satisfied, as
// checkWithholding() does. It is run after a step whose balances agree, and not at all with
// several workstations.
void MoneyHarness::addCheck(std::function<std::string(const std::string&)> check) {
    checks_.push_back(std::move(check));
}

// Call it for a settled entry whose money stays in the balances while the entry stops being
// counted. A blank bank or an entry without an account adds nothing on that side; the amount is
// signed already.
void MoneyHarness::keep(const ledger::EntryMoney& m) {
    if (!isBlank(m.bank)) extra.push_back({m.bank, m.date, m.amount});
    if (m.withAccount) extraSal[MoneyFolder::accountKey(m.account, m.cc1)] += m.amount;
}

// Success is counted. A failure is an error unless several workstations are running and the
// message is one of the known refusals. Those errors are collected in `errors`; alone, the failure
// goes straight to the test.
void MoneyHarness::outcome(bool ok, const std::string& message) {
    if (ok) {
        ++posted;
        return;
    }
    // Several workstations: another one holding or having changed the
    // entry, the bank or the account is a refusal, told and harmless.
    const bool refusal = message == " " || message.find("em uso por outro") != std::string::npos ||
                         message.find("ja foi baixado") != std::string::npos ||
                         message.find("não encontrado"_cp) != std::string::npos;
    if (concurrent && refusal) return;
    if (concurrent) errors.push_back(lastAction + ": " + message);
    else ADD_FAILURE() << lastAction << ": " << message;
}

void MoneyHarness::outcome(const ledger::PostResult& r) {
    // Postings are judged by their status, which does not depend on the wording of a message;
    // whatever is left goes on to the text version.
    if (concurrent && !r.ok() &&
        (r.status == ledger::PostStatus::LockRefused || r.status == ledger::PostStatus::NotFound))
        return;
    outcome(r.ok(), r.message());
}

// One line per extra: "B 01 20260315 -12345" for bank 01, a day and cents, "S -12345 " followed by
// the key for an account. The key comes last because it contains blanks. addExtras() reads the
// same columns, so both change together.
void MoneyHarness::saveExtras(const std::string& file) const {
    std::ofstream out(file);
    for (const auto& m : extra) out << "B " << padr(m.bank, 2) << " " << dateToKey(m.date) << " " << m.amount.cents() << "\n";
    for (const auto& [k, v] : extraSal) out << "S " << v.cents() << " " << k << "\n";
}

// Adds the saved extras to `b`, so files from several workstations can be added one after another.
// Account lines count only for keys already in `b.sal`, so it has to be filled from the entries
// first.
void addExtras(Balances& b, const std::string& file) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 3) continue;
        std::istringstream l(line.substr(2));
        if (line[0] == 'B') {
            // Taken by position, characters 2 and 3, because a bank code may hold a blank that
            // reading by words would lose. The day starts at character 5.
            std::string bank = line.substr(2, 2), day;
            long long cents = 0;
            std::istringstream rest(line.substr(5));
            rest >> day >> cents;
            b.bankDays[bank][day] += Money::fromCents(cents);
        } else if (line[0] == 'S') {
            long long cents = 0;
            l >> cents;
            // The key is what follows the blank after the cents, its own blanks kept: cut or
            // trimmed, it would not be found in `b.sal`.
            const std::string key = line.substr(line.find(' ', 2) + 1);
            if (b.sal.count(key)) b.sal[key] += Money::fromCents(cents);
        }
    }
}

std::string checkWithholding(const std::string& data) {
    auto t = readOnly(data, "COMREC");
    for (std::uint32_t i = 1; i <= t->recCount(); ++i) {
        t->goTo(i);
        // Open receivables alone: once settled, VAA holds what was actually paid, which may be a
        // part.
        if (t->deleted() || t->getText("SIT") != "A") continue;
        const int bearer = int(t->getInt("TIS"));
        const Money want = ledger::receivedAmount(t->getMoney("VAL"), t->getMoney("ISS"), bearer);
        if (t->getMoney("VAA") != want)
            return "receivable " + std::to_string(i) + ": VAA " + t->getMoney("VAA").toString() + ", ISS " +
                   t->getMoney("ISS").toString() + " (TIS " + std::to_string(bearer) + "), VAL " +
                   t->getMoney("VAL").toString() + ": received should be " + want.toString();
    }
    return "";
}

// Does `steps` random actions and returns the running count of successful operations, which is not
// reset between calls. The same seed on the same starting data repeats a run alone. At least one
// action with a weight above zero must have been added, since the draw divides by the total.
int MoneyHarness::run(unsigned seed, int steps) {
    std::mt19937 rng(seed);
    int total = 0;
    for (const auto& a : actions_) total += a.weight;
    for (int i = 0; i < steps; ++i) {
        int pick = int(rng() % unsigned(total));
        const Named* chosen = &actions_.front();
        for (const auto& a : actions_) {
            // Walks the weights until the draw falls inside one: with settle 4, unsettle 2 and
            // alter 2, a draw of 5 passes settle, leaves 1 and lands on unsettle.
            if (pick < a.weight) {
                chosen = &a;
                break;
            }
            pick -= a.weight;
        }
        // Set before the action runs, because actions add details to it and their failure messages
        // begin with it. Seed and step tell how to reach the same point again.
        lastAction = "seed " + std::to_string(seed) + " step " + std::to_string(i) + " " + chosen->name;
        chosen->act(*this, rng);
        // Several workstations: the balances are checked once all are done.
        if (concurrent) continue;
        std::string diff = checkBalances(folder.data, expected());
        // The added checks run in turn until one finds something, and only if the balances agreed,
        // so the first difference is the one reported.
        for (const auto& check : checks_)
            if (diff.empty()) diff = check(folder.data);
        if (!diff.empty()) {
            ADD_FAILURE() << lastAction << ": " << diff;
            // Later steps would build on the wrong state and repeat the same difference, so the
            // run stops here, as it does below for a failure inside an action.
            break;
        }
        if (::testing::Test::HasFailure()) break;
    }
    return posted;
}

}  // namespace rv::test
