// A payables settlement loop: one payable after another settled in full
// through the posting service (the entry marked paid, its bank's rows from
// its date on and its account's SAL moved, all in one transaction), on
// 4,000 payables with every index of the payables table, a year of daily
// rows of two banks and 20 accounts. Against SQLite in the same process on
// the same rows, each settlement one transaction:
//   UPDATE entries SET sit = 'P' WHERE id = ?
//   UPDATE saldos SET val = val + ? WHERE ban = ? AND day >= ?
//   UPDATE conta SET sal = sal + ? WHERE des = ? AND cc1 = ?
// with indexes on (ban, day) and (des, cc1). The same durability on both
// sides: SQLite with journal_mode=DELETE and synchronous=FULL (its rollback
// journal flushed before the database is written, the database flushed);
// ours with its rollback journal (before-images flushed, the writes applied
// and flushed, the journal voided and flushed).
// Prints: name ours_s other_s ratio, per settlement; and the cost of the
// journal: the same loop without it against with it.
// Usage: bench_settlement_bench [entries] [settlements] [folder]
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "bench/bench_clock.h"
#include "bench/bench_sqlite.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "ledger/core/posting.h"
#include "platform/dbf/osfile.h"
#include "platform/dbf/table.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "schema/build.h"
#include "schema/registry.h"

using namespace rv;
namespace fs = std::filesystem;

using rv::bench::check;
using rv::bench::now;

namespace {

struct Entry {
    std::string bank, date, account, cc1;
    long long cents;
};

const Ymd kFirst{2025, 3, 1};
constexpr int kDays = 365;
constexpr int kAccounts = 20;

std::string accountName(int i) { return "CONTA " + std::to_string(i); }

// Settles the payables `from`..`from + count - 1` (record numbers from 1).
bool settleLoop(int from, int count) {
    dbf::Table& e = *rt().areas.byAlias("DXO");
    for (int k = 0; k < count; ++k) {
        const std::uint32_t rec = std::uint32_t(from + k);
        e.goTo(rec);
        ledger::Posting p = ledger::settlePosting(ledger::entryMoney(e, ledger::EntrySide::Payable));
        p.entryAlias = "DXO";
        p.entryRecno = rec;
        const Money vaa = e.getMoney("VAL");
        p.writeEntry = [vaa](dbf::Table& t) {
            t.setText("SIT", "P");
            t.setMoney("VAA", vaa);
        };
        const ledger::PostResult r = ledger::post(p);
        if (!r) {
            std::fprintf(stderr, "settlement refused: %s\n", r.message().c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::stoi(argv[1]) : 4000;
    const int settlements = argc > 2 ? std::stoi(argv[2]) : 200;
    fs::path dir = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path() / "rv-settlement-bench";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string folder = dir.string() + "/";

    // ---------------------------------------------------------------- the rows
    std::mt19937 rng(5);
    std::vector<Entry> entries;
    for (int i = 0; i < n; ++i) {
        const int a = int(rng() % kAccounts);
        entries.push_back({rng() % 2 ? "01" : "02", formatDate(addDays(kFirst, long(rng() % kDays))), accountName(a),
                           "001", 100 + long(rng() % 500000)});
    }

    // ---------------------------------------------------------------- ours
    const char* files[] = {"DXOSAL", "DXOBAN", "DXOCTA", "COMDXO"};
    for (const char* file : files) schema::createTable(*schema::findTable(file), dir.string());
    Runtime& r = Runtime::reset();
    r.DIRE_REDE = folder;
    r.DIR_FILL = folder;
    std::vector<std::string> set;
    for (const char* file : files) set.push_back(schema::descriptor(*schema::findTable(file)));
    if (!QVABRIR(set)) return 1;
    {
        auto fill = [](const char* alias, const std::function<void(dbf::Table&)>& each, int count) {
            dbf::Table& t = *rt().areas.byAlias(alias);
            t.lockFile();
            for (int i = 0; i < count; ++i) {
                t.appendBlank();
                each(t);
            }
            t.commit();
            t.unlock();
        };
        int i = 0;
        fill("BANCOS", [&](dbf::Table& t) {
            t.setText("COD", strzero(++i, 2));
            t.setText("DES", "BANCO");
        }, 2);
        i = 0;
        fill("CONTA", [&](dbf::Table& t) {
            t.setText("DES", accountName(i++));
            t.setText("CC1", "001");
        }, kAccounts);
        i = 0;
        fill("SALDOS", [&](dbf::Table& t) {
            t.setText("BAN", i % 2 ? "02" : "01");
            t.setText("DAT", formatDate(addDays(kFirst, i / 2)));
            t.setMoney("VAL", Money::fromCents(1000000));
            ++i;
        }, 2 * kDays);
        i = 0;
        fill("DXO", [&](dbf::Table& t) {
            const Entry& e = entries[std::size_t(i)];
            t.setText("COD", "E" + std::to_string(i));
            t.setText("DES", "LANCAMENTO " + std::to_string(i));
            t.setText("DAT", e.date);
            t.setText("DTP", e.date);
            t.setText("BAN", e.bank);
            t.setText("CCC", e.account);
            t.setText("CC1", e.cc1);
            t.setMoney("VAL", Money::fromCents(e.cents));
            t.setText("SIT", "A");
            ++i;
        }, n);
    }
    std::fprintf(stderr, "%d payables, %d settlements timed per side, folder %s\n", n, settlements, dir.c_str());
    // A first settlement opens the journal; then the timed loop, and the
    // same loop on the next payables without the journal.
    if (!settleLoop(1, 1)) return 1;
    double t0 = now();
    if (!settleLoop(2, settlements)) return 1;
    const double ours = (now() - t0) / settlements;
    dbf::os::setJournalEnabled(false);
    t0 = now();
    if (!settleLoop(2 + settlements, settlements)) return 1;
    const double bare = (now() - t0) / settlements;
    dbf::os::setJournalEnabled(true);
    rt().areas.closeAll();

    // ---------------------------------------------------------------- SQLite
    double other;
    {
        sqlite3* db = nullptr;
        check(sqlite3_open((dir / "money.db").c_str(), &db), db, "open");
        auto exec = [db](const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); };
        exec("PRAGMA journal_mode=DELETE");
        exec("PRAGMA synchronous=FULL");
        exec("CREATE TABLE saldos (ban TEXT, day TEXT, val INTEGER)");
        exec("CREATE INDEX saldos_ban_day ON saldos (ban, day)");
        exec("CREATE TABLE conta (des TEXT, cc1 TEXT, sal INTEGER)");
        exec("CREATE UNIQUE INDEX conta_des ON conta (des, cc1)");
        exec("CREATE TABLE entries (id INTEGER PRIMARY KEY, ban TEXT, day TEXT, val INTEGER, des TEXT, cc1 TEXT, "
             "sit TEXT)");
        exec("BEGIN");
        sqlite3_stmt* ins = nullptr;
        check(sqlite3_prepare_v2(db, "INSERT INTO saldos VALUES (?, ?, ?)", -1, &ins, nullptr), db, "prepare");
        for (int i = 0; i < 2 * kDays; ++i) {
            const std::string day = ymdToKey(addDays(kFirst, i / 2));
            sqlite3_bind_text(ins, 1, i % 2 ? "02" : "01", -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 2, day.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(ins, 3, 1000000);
            check(sqlite3_step(ins), db, "insert");
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        check(sqlite3_prepare_v2(db, "INSERT INTO conta VALUES (?, '001', 0)", -1, &ins, nullptr), db, "prepare");
        for (int i = 0; i < kAccounts; ++i) {
            const std::string a = accountName(i);
            sqlite3_bind_text(ins, 1, a.c_str(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(ins), db, "insert");
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        check(sqlite3_prepare_v2(db, "INSERT INTO entries VALUES (?, ?, ?, ?, ?, ?, 'A')", -1, &ins, nullptr), db,
              "prepare");
        for (int i = 0; i < n; ++i) {
            const Entry& e = entries[std::size_t(i)];
            const std::string day = dateToKey(e.date);
            sqlite3_bind_int(ins, 1, i + 1);
            sqlite3_bind_text(ins, 2, e.bank.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 3, day.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(ins, 4, e.cents);
            sqlite3_bind_text(ins, 5, e.account.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 6, e.cc1.c_str(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(ins), db, "insert");
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        exec("COMMIT");
        sqlite3_stmt *paid = nullptr, *bank = nullptr, *account = nullptr;
        check(sqlite3_prepare_v2(db, "UPDATE entries SET sit = 'P' WHERE id = ?", -1, &paid, nullptr), db, "prepare");
        check(sqlite3_prepare_v2(db, "UPDATE saldos SET val = val + ? WHERE ban = ? AND day >= ?", -1, &bank, nullptr),
              db, "prepare");
        check(sqlite3_prepare_v2(db, "UPDATE conta SET sal = sal + ? WHERE des = ? AND cc1 = ?", -1, &account, nullptr),
              db, "prepare");
        t0 = now();
        for (int k = 0; k < settlements; ++k) {
            const Entry& e = entries[std::size_t(k + 1)];
            const std::string day = dateToKey(e.date);
            exec("BEGIN");
            sqlite3_bind_int(paid, 1, k + 2);
            check(sqlite3_step(paid), db, "paid");
            sqlite3_reset(paid);
            sqlite3_bind_int64(bank, 1, -e.cents);
            sqlite3_bind_text(bank, 2, e.bank.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(bank, 3, day.c_str(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(bank), db, "bank");
            sqlite3_reset(bank);
            sqlite3_bind_int64(account, 1, -e.cents);
            sqlite3_bind_text(account, 2, e.account.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(account, 3, e.cc1.c_str(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(account), db, "account");
            sqlite3_reset(account);
            exec("COMMIT");
        }
        other = (now() - t0) / settlements;
        sqlite3_finalize(paid);
        sqlite3_finalize(bank);
        sqlite3_finalize(account);
        sqlite3_close(db);
    }
    std::printf("settlement_loop_%d %.5f %.5f %.2f\n", n, ours, other, other > 0 ? ours / other : 0.0);
    std::printf("settlement_loop_%d_without_journal %.5f %.5f %.2f\n", n, bare, ours, ours > 0 ? bare / ours : 0.0);
    fs::remove_all(dir);
    return 0;
}
