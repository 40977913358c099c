// A back-dated posting on a bank with 10,000 later daily rows, against
// SQLite doing the same in one transaction:
//   UPDATE saldos SET val = val + ? WHERE ban = ? AND day >= ?
// with an index on (ban, day). Both are as durable: SQLite with
// journal_mode=DELETE and synchronous=FULL (its rollback journal, flushed),
// ours with its rollback journal (before-images flushed, the writes
// applied and flushed, the journal voided and flushed). Ours takes the
// posting's locks (the bank's guard, the balance table), walks the rows in
// key order, checks every new value fits, then writes. Another bank's rows
// lie after and between, as in a real table.
// Prints: name ours_s other_s ratio; and the cost of the journal: the same
// postings without it against with it.
// Usage: bench_posting_bench [rows] [postings] [folder]
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_clock.h"
#include "bench/bench_sqlite.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "ledger/core/posting.h"
#include "platform/dbf/osfile.h"
#include "platform/dbf/table.h"
#include "platform/text/date.h"
#include "schema/build.h"
#include "schema/registry.h"

using namespace rv;
namespace fs = std::filesystem;

using rv::bench::now;
using rv::bench::check;

namespace {

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::stoi(argv[1]) : 10000;
    const int postings = argc > 2 ? std::stoi(argv[2]) : 20;
    fs::path dir = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path() / "rv-posting-bench";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string folder = dir.string() + "/";
    const Ymd first{1995, 1, 1};

    // ---------------------------------------------------------------- the tables
    for (const char* file : {"DXOSAL", "DXOBAN"}) schema::createTable(*schema::findTable(file), dir.string());
    Runtime& r = Runtime::reset();
    r.DIRE_REDE = folder;
    r.DIR_FILL = folder;
    std::vector<std::string> set;
    for (const char* file : {"DXOSAL", "DXOBAN"}) set.push_back(schema::descriptor(*schema::findTable(file)));
    if (!QVABRIR(set)) return 1;
    {
        dbf::Table& b = *r.areas.byAlias("BANCOS");
        for (const char* code : {"01", "02"}) {
            b.appendBlank();
            b.setText("COD", code);
            b.setText("DES", std::string("BANCO ") + code);
        }
        b.commit();
        b.unlock();
        dbf::Table& s = *r.areas.byAlias("SALDOS");
        s.lockFile();
        for (int i = 0; i < n; ++i) {
            for (const char* bank : {"01", "02"}) {
                if (bank[1] == '2' && i % 10 != 0) continue;
                s.appendBlank();
                s.setText("BAN", bank);
                s.setText("DAT", formatDate(addDays(first, i)));
                s.setMoney("VAL", Money::fromCents(100000 + i));
            }
        }
        s.commit();
        s.unlock();
    }
    std::fprintf(stderr, "%d later rows of bank 01 (and %d of bank 02), %d postings, folder %s\n", n, n / 10,
                 postings, dir.c_str());

    // ---------------------------------------------------------------- ours
    const std::string backDated = formatDate(addDays(first, -1));
    double ours;
    {
        // The first posting appends the day's row; the timed ones walk the same rows.
        if (!ledger::DXO010S("01", backDated, Money::fromCents(-1))) return 1;
        double t0 = now();
        for (int k = 0; k < postings; ++k) {
            const ledger::PostResult res = ledger::DXO010S("01", backDated, Money::fromCents(k % 2 ? 2550 : -2550));
            if (!res) {
                std::fprintf(stderr, "posting refused: %s\n", res.message().c_str());
                return 1;
            }
        }
        ours = (now() - t0) / postings;
    }
    double bare;
    {
        dbf::os::setJournalEnabled(false);
        double t0 = now();
        for (int k = 0; k < postings; ++k)
            if (!ledger::DXO010S("01", backDated, Money::fromCents(k % 2 ? 2550 : -2550))) return 1;
        bare = (now() - t0) / postings;
        dbf::os::setJournalEnabled(true);
    }

    // ---------------------------------------------------------------- SQLite
    double other;
    {
        sqlite3* db = nullptr;
        check(sqlite3_open((dir / "saldos.db").c_str(), &db), db, "open");
        check(sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr), db, "journal");
        check(sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr), db, "synchronous");
        check(sqlite3_exec(db, "CREATE TABLE saldos (ban TEXT, day TEXT, val INTEGER)", nullptr, nullptr, nullptr), db,
              "create");
        check(sqlite3_exec(db, "CREATE INDEX saldos_ban_day ON saldos (ban, day)", nullptr, nullptr, nullptr), db, "index");
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
        sqlite3_stmt* ins = nullptr;
        check(sqlite3_prepare_v2(db, "INSERT INTO saldos VALUES (?, ?, ?)", -1, &ins, nullptr), db, "prepare");
        auto insert = [&](const char* bank, const std::string& day, long long val) {
            sqlite3_bind_text(ins, 1, bank, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 2, day.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(ins, 3, val);
            check(sqlite3_step(ins), db, "insert");
            sqlite3_reset(ins);
        };
        insert("01", ymdToKey(addDays(first, -1)), -1);
        for (int i = 0; i < n; ++i) {
            insert("01", ymdToKey(addDays(first, i)), 100000 + i);
            if (i % 10 == 0) insert("02", ymdToKey(addDays(first, i)), 100000 + i);
        }
        sqlite3_finalize(ins);
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
        sqlite3_stmt* up = nullptr;
        check(sqlite3_prepare_v2(db, "UPDATE saldos SET val = val + ? WHERE ban = ? AND day >= ?", -1, &up, nullptr), db,
              "prepare");
        const std::string day = ymdToKey(addDays(first, -1));
        double t0 = now();
        for (int k = 0; k < postings; ++k) {
            check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
            sqlite3_bind_int64(up, 1, k % 2 ? 2550 : -2550);
            sqlite3_bind_text(up, 2, "01", -1, SQLITE_STATIC);
            sqlite3_bind_text(up, 3, day.c_str(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(up), db, "update");
            if (sqlite3_changes(db) != n + 1) {
                std::fprintf(stderr, "sqlite changed %d rows\n", sqlite3_changes(db));
                return 1;
            }
            sqlite3_reset(up);
            check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
        }
        other = (now() - t0) / postings;
        sqlite3_finalize(up);
        sqlite3_close(db);
    }
    std::printf("posting_backdated_%d %.5f %.5f %.2f\n", n, ours, other, other > 0 ? ours / other : 0.0);
    std::printf("posting_backdated_%d_without_journal %.5f %.5f %.2f\n", n, bare, ours, ours > 0 ? bare / ours : 0.0);
    rt().areas.closeAll();
    fs::remove_all(dir);
    return 0;
}
