// The money harness's throughput in several processes at once: each process
// settles, unsettles and alters its own entries (randomEntryAction of the
// money harness, the screens' lock-then-compare) on the same three banks
// and four accounts; every action that moves money is one posting (the
// entry's lock, the accounts', the banks' guards, the balance table, the
// walk of the later days' rows, one engine transaction).
//
// Against SQLite doing the same updates, one transaction (BEGIN IMMEDIATE,
// a busy timeout as the lock wait, the WAL journal) per action, in as many
// processes on one database: the entry read and compared, its status written, the day's
// row added when missing (carrying the balance before it), every row of
// the bank from that day on moved, the account's balance moved.
//
// Both sides are checked afterwards: ours by the harness's own check (the
// rows and SAL equal the settled entries), SQLite's by the same sums.
// Prints: name ours_seconds_per_action other_seconds_per_action ratio,
// and the actions per second of each on the standard error.
// Usage: bench_harness_bench [processes] [actions per process] [entries]
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/bench_sqlite.h"
#include "framework/locks.h"
#include "framework/runtime.h"
#include "ledger/core/posting.h"
#include "platform/dbf/table.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "schema/build.h"
#include "tests/ledger/money_harness.h"
#include "tests/support/child.h"

using namespace rv;
using rv::bench::check;
using rv::bench::now;

namespace {

// Runs `body(i)` in `n` processes at once; the seconds until all are done,
// or a negative number when one failed.
double inProcesses(int n, const std::function<int(int)>& body) {
    std::vector<pid_t> pids;
    const double t0 = now();
    for (int i = 0; i < n; ++i) pids.push_back(test::forkChild([&body, i] { return body(i); }, "process"));
    bool ok = true;
    for (pid_t p : pids) ok = test::waitChild(p) == 0 && ok;
    const double t = now() - t0;
    return ok ? t : -1;
}

int countIn(const std::string& file) {
    std::ifstream in(file);
    int n = 0;
    in >> n;
    return n;
}

// --- SQLite doing the same --------------------------------------------------------------

struct Entry {
    int id;
    bool payable;
    std::string bank, day, account;
    long long value;
    int owner;
};

void exec(sqlite3* db, const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); }

sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), db, sql);
    return s;
}

// One process of the SQLite side: `steps` random actions on its own entries.
int sqliteProcess(const std::string& file, int owner, int steps, const std::string& countFile) {
    sqlite3* db = nullptr;
    check(sqlite3_open(file.c_str(), &db), db, "open");
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt* pick = prepare(db, "SELECT id FROM entries WHERE owner = ? AND settled = ? ORDER BY id");
    sqlite3_stmt* read = prepare(db, "SELECT settled, payable, bank, day, account, value FROM entries WHERE id = ?");
    sqlite3_stmt* mark = prepare(db, "UPDATE entries SET settled = ?, bank = ?, day = ?, value = ? WHERE id = ?");
    sqlite3_stmt* before =
        prepare(db, "SELECT val FROM saldos WHERE ban = ? AND day < ? ORDER BY day DESC LIMIT 1");
    sqlite3_stmt* has = prepare(db, "SELECT 1 FROM saldos WHERE ban = ? AND day = ?");
    sqlite3_stmt* add = prepare(db, "INSERT INTO saldos VALUES (?, ?, ?)");
    sqlite3_stmt* walk = prepare(db, "UPDATE saldos SET val = val + ? WHERE ban = ? AND day >= ?");
    sqlite3_stmt* sal = prepare(db, "UPDATE conta SET sal = sal + ? WHERE key = ?");
    auto move = [&](const std::string& bank, const std::string& day, const std::string& account, long long amount) {
        sqlite3_bind_text(has, 1, bank.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(has, 2, day.c_str(), -1, SQLITE_TRANSIENT);
        const bool row = sqlite3_step(has) == SQLITE_ROW;
        sqlite3_reset(has);
        if (!row) {
            sqlite3_bind_text(before, 1, bank.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(before, 2, day.c_str(), -1, SQLITE_TRANSIENT);
            const long long carried = sqlite3_step(before) == SQLITE_ROW ? sqlite3_column_int64(before, 0) : 0;
            sqlite3_reset(before);
            sqlite3_bind_text(add, 1, bank.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(add, 2, day.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(add, 3, carried);
            check(sqlite3_step(add), db, "insert");
            sqlite3_reset(add);
        }
        sqlite3_bind_int64(walk, 1, amount);
        sqlite3_bind_text(walk, 2, bank.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(walk, 3, day.c_str(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(walk), db, "walk");
        sqlite3_reset(walk);
        if (account.empty()) return;
        sqlite3_bind_int64(sal, 1, amount);
        sqlite3_bind_text(sal, 2, account.c_str(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(sal), db, "sal");
        sqlite3_reset(sal);
    };
    std::mt19937 rng(2000 + unsigned(owner));
    int done = 0;
    for (int k = 0; k < steps; ++k) {
        const unsigned what = rng() % 3;  // settle, unsettle, alter
        std::vector<int> ids;
        sqlite3_bind_int(pick, 1, owner);
        sqlite3_bind_int(pick, 2, what == 0 ? 0 : 1);
        while (sqlite3_step(pick) == SQLITE_ROW) ids.push_back(sqlite3_column_int(pick, 0));
        sqlite3_reset(pick);
        if (ids.empty()) continue;
        const int id = ids[rng() % ids.size()];
        const std::string newBank = "0" + std::to_string(1 + rng() % 3);
        const std::string newDay = ymdToKey(addDays(Ymd{2026, 3, 1}, int(rng() % 70) - 5));
        const long long newValue = 1 + (long long)(rng() % 500000);
        exec(db, "BEGIN IMMEDIATE");
        sqlite3_bind_int(read, 1, id);
        check(sqlite3_step(read), db, "read");
        const int settled = sqlite3_column_int(read, 0);
        const bool payable = sqlite3_column_int(read, 1) != 0;
        const std::string bank = reinterpret_cast<const char*>(sqlite3_column_text(read, 2));
        const std::string day = reinterpret_cast<const char*>(sqlite3_column_text(read, 3));
        const std::string account = reinterpret_cast<const char*>(sqlite3_column_text(read, 4));
        const long long value = sqlite3_column_int64(read, 5);
        sqlite3_reset(read);
        const long long sign = payable ? -1 : 1;
        if (settled != (what == 0 ? 0 : 1)) {  // changed meanwhile: left alone
            exec(db, "ROLLBACK");
            continue;
        }
        std::string b = bank, d = day;
        long long v = value;
        if (what == 0) move(bank, day, account, sign * value);
        if (what == 1) move(bank, day, account, -sign * value);
        if (what == 2) {
            move(bank, day, account, -sign * value);
            b = newBank;
            d = newDay;
            v = newValue;
            move(b, d, account, sign * v);
        }
        sqlite3_bind_int(mark, 1, what == 1 ? 0 : 1);
        sqlite3_bind_text(mark, 2, b.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(mark, 3, d.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(mark, 4, v);
        sqlite3_bind_int(mark, 5, id);
        check(sqlite3_step(mark), db, "mark");
        sqlite3_reset(mark);
        exec(db, "COMMIT");
        ++done;
    }
    for (sqlite3_stmt* s : {pick, read, mark, before, has, add, walk, sal}) sqlite3_finalize(s);
    sqlite3_close(db);
    std::ofstream(countFile) << done;
    return 0;
}

// Every bank row equals the settled entries' movements up to its day; every
// account's balance their sum. "" when so.
std::string sqliteSound(const std::string& file) {
    sqlite3* db = nullptr;
    check(sqlite3_open(file.c_str(), &db), db, "open");
    std::map<std::string, std::map<std::string, long long>> moves;
    std::map<std::string, long long> accounts;
    sqlite3_stmt* e = prepare(db, "SELECT payable, bank, day, account, value FROM entries WHERE settled = 1");
    while (sqlite3_step(e) == SQLITE_ROW) {
        const long long v = (sqlite3_column_int(e, 0) ? -1 : 1) * sqlite3_column_int64(e, 4);
        moves[reinterpret_cast<const char*>(sqlite3_column_text(e, 1))]
             [reinterpret_cast<const char*>(sqlite3_column_text(e, 2))] += v;
        const std::string acc = reinterpret_cast<const char*>(sqlite3_column_text(e, 3));
        if (!acc.empty()) accounts[acc] += v;
    }
    sqlite3_finalize(e);
    std::string bad;
    sqlite3_stmt* r = prepare(db, "SELECT ban, day, val FROM saldos");
    while (bad.empty() && sqlite3_step(r) == SQLITE_ROW) {
        const std::string bank = reinterpret_cast<const char*>(sqlite3_column_text(r, 0));
        const std::string day = reinterpret_cast<const char*>(sqlite3_column_text(r, 1));
        long long sum = 0;
        for (const auto& [d, v] : moves[bank])
            if (d <= day) sum += v;
        if (sum != sqlite3_column_int64(r, 2)) bad = "sqlite: bank " + bank + " on " + day;
    }
    sqlite3_finalize(r);
    sqlite3_stmt* c = prepare(db, "SELECT key, sal FROM conta");
    while (bad.empty() && sqlite3_step(c) == SQLITE_ROW)
        if (accounts[reinterpret_cast<const char*>(sqlite3_column_text(c, 0))] != sqlite3_column_int64(c, 1))
            bad = "sqlite: account";
    sqlite3_finalize(c);
    sqlite3_close(db);
    return bad;
}

}  // namespace

int main(int argc, char** argv) {
    const int processes = argc > 1 ? std::stoi(argv[1]) : 4;
    const int steps = argc > 2 ? std::stoi(argv[2]) : 200;
    const int entries = argc > 3 ? std::stoi(argv[3]) : 40 * processes;

    test::MoneyFolder f("harness-bench");
    f.seed(entries, processes);
    f.close();
    ledger::postingTiming().spinMilliseconds = 250;

    // ---------------------------------------------------------------- ours
    const double ours = inProcesses(processes, [&](int i) {
        f.open();
        test::MoneyHarness h(f);
        h.owner = i;
        std::mt19937 rng(1000 + unsigned(i));
        int posted = 0;
        for (int k = 0; k < steps; ++k)
            if (test::randomEntryAction(h, rng).ok()) ++posted;  // (also one that found no entry)
        f.close();
        std::ofstream(f.data + "DONE" + std::to_string(i)) << posted;
        return 0;
    });
    if (ours < 0) return 1;
    int oursDone = 0;
    for (int i = 0; i < processes; ++i) oursDone += countIn(f.data + "DONE" + std::to_string(i));
    if (const std::string bad = test::checkBalances(f.data, test::fromEntries(f.data)); !bad.empty()) {
        std::fprintf(stderr, "ours: %s\n", bad.c_str());
        return 1;
    }

    // ---------------------------------------------------------------- SQLite
    // The same entries, banks and accounts, as seeded (nothing settled yet).
    test::MoneyFolder g("harness-bench-sqlite");
    g.seed(entries, processes);
    g.close();
    const std::string db = g.data + "money.db";
    {
        sqlite3* s = nullptr;
        check(sqlite3_open(db.c_str(), &s), s, "open");
        // Its best mode for several writers' short transactions.
        exec(s, "PRAGMA journal_mode=WAL");
        exec(s, "CREATE TABLE entries (id INTEGER PRIMARY KEY, owner INTEGER, payable INTEGER, settled INTEGER, "
                "bank TEXT, day TEXT, account TEXT, value INTEGER)");
        exec(s, "CREATE INDEX entries_owner ON entries (owner, settled)");
        exec(s, "CREATE TABLE saldos (ban TEXT, day TEXT, val INTEGER)");
        exec(s, "CREATE UNIQUE INDEX saldos_ban_day ON saldos (ban, day)");
        exec(s, "CREATE TABLE conta (key TEXT PRIMARY KEY, sal INTEGER)");
        exec(s, "BEGIN");
        sqlite3_stmt* ins = prepare(s, "INSERT INTO entries VALUES (NULL, ?, ?, 0, ?, ?, ?, ?)");
        for (const char* file : {"COMDXO", "COMREC"}) {
            auto t = dbf::Table::open(schema::fileIn(g.data, file, ".DBF"), dbf::OpenMode::ReadOnly);
            for (t->goTop(); !t->eof(); t->skip()) {
                const std::string account = trim(t->getText("CCC")).empty() ? "" : t->getText("CCC") + t->getText("CC1");
                sqlite3_bind_int(ins, 1, int(val(t->getText("LOC"))));
                sqlite3_bind_int(ins, 2, std::string(file) == "COMDXO");
                sqlite3_bind_text(ins, 3, t->getText("BAN").c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(ins, 4, dateToKey(t->getText("DAT")).c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(ins, 5, account.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(ins, 6, t->getMoney("VAL").cents());
                check(sqlite3_step(ins), s, "insert");
                sqlite3_reset(ins);
            }
        }
        sqlite3_finalize(ins);
        for (const auto& [des, cc1] : test::MoneyFolder::accounts()) {
            const std::string sql = "INSERT INTO conta VALUES ('" + test::MoneyFolder::accountKey(des, cc1) + "', 0)";
            exec(s, sql.c_str());
        }
        exec(s, "COMMIT");
        sqlite3_close(s);
    }
    const double other = inProcesses(processes, [&](int i) {
        return sqliteProcess(db, i, steps, g.data + "DONE" + std::to_string(i));
    });
    if (other < 0) return 1;
    int otherDone = 0;
    for (int i = 0; i < processes; ++i) otherDone += countIn(g.data + "DONE" + std::to_string(i));
    if (const std::string bad = sqliteSound(db); !bad.empty()) {
        std::fprintf(stderr, "%s\n", bad.c_str());
        return 1;
    }

    // Per action tried (an action finding no entry of its kind is as cheap
    // on both sides).
    const int actions = processes * steps;
    const double oursPer = ours / actions, otherPer = other / actions;
    std::fprintf(stderr, "%d processes x %d actions: ours %.1f actions/s (%d not refused), SQLite %.1f/s (%d committed)\n",
                 processes, steps, actions / ours, oursDone, actions / other, otherDone);
    std::fflush(stderr);
    std::printf("harness_%dprocesses %.5f %.5f %.2f\n", processes, oursPer, otherPer,
                otherPer > 0 ? oursPer / otherPer : 0.0);
    return 0;
}
