// The daily cash-flow statement and the revision of a bank's balances,
// against SQLite, in one run on the same machine and the same data.
//   cashflow_complete  the complete form, "R&eal", no filter, over a year of
//                      entries (half receivables, half payables; a third
//                      open, some paid by card): ours selects, orders, names
//                      the partners and runs the balance; SQLite the same
//                      selection with ORDER BY dtp, dcr, des, the partners
//                      joined and a window SUM for the balance (processor
//                      seconds of this process). cashflow_complete_shared:
//                      the same with the entry tables opened shared, as the
//                      screen opens them (one read per record).
//   revision_<n>       the revision of a bank with n day rows (one settled
//                      entry a day), every row drifted from the period's
//                      start: ours plans from the entries and the rows, then
//                      writes through the posting core under its locks;
//                      SQLite recomputes the same rows in one UPDATE ... FROM
//                      a window SUM over the day's movements, in one
//                      transaction (wall-clock seconds, both flushed).
// Prints one line per comparison: name ours_s other_s ratio.
// Usage: bench_cashflow_bench [entries] [rows] [folder]
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/bench_sqlite.h"
#include "bench/bench_tables.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "ledger/balance_revision.h"
#include "ledger/core/posting.h"
#include "platform/dbf/table.h"
#include "platform/text/date.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "statements/cashflow.h"

using namespace rv;
namespace fs = std::filesystem;

using rv::bench::check;
using rv::bench::cpuNow;
using rv::bench::line;
using rv::bench::now;

namespace {

struct Entry {
    // dtp is the dd/mm/yyyy text the tables take; ymd is the same day as yyyymmdd, whose text
    // order is date order, for SQLite. sit is "A" for an open entry, otherwise "R" or "P"; crt is
    // filled only for a payable paid by card.
    std::string dtp, ymd, des, sit, ban, crt;
    // Both in cents; vaa stays 0 while the entry is open.
    long long val, vaa;
    int partner;
};

// Takes SQL joined from pieces; a failure ends the run and prints the whole statement as its
// label.
void exec(sqlite3* db, const std::string& sql) { check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db, sql.c_str()); }

// QVABRIR takes schema descriptors, not file names, so each name here must be one the schema
// knows.
std::vector<std::string> setOf(std::initializer_list<const char*> files) {
    std::vector<std::string> set;
    for (const char* f : files) set.push_back(schema::descriptor(*schema::findTable(f)));
    return set;
}

}  // namespace

int main(int argc, char** argv) {
    const size_t n = argc > 1 ? size_t(std::stoul(argv[1])) : 1000000;
    const int days = argc > 2 ? std::stoi(argv[2]) : 10000;
    const fs::path dir = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path() / "rv-cashflow-bench";
    // Whatever the folder held is deleted here and again at the end, so the third argument must
    // name a folder that can be lost.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string folder = dir.string() + "/";
    std::fprintf(stderr, "%zu entries, %d day rows, folder %s\n", n, days, dir.c_str());
    // Scratch buffer for all of main, also used inside makeEntries; each text is copied out or
    // executed before the next one overwrites it.
    char b[96];

    // ------------------------------------------------------------ registers
    for (const char* file : {"DXOSAL", "DXOBAN", "DXOCLI", "DXOFOR", "COMREC", "COMDXO"})
        schema::createTable(*schema::findTable(file), dir.string());
    Runtime& r = Runtime::reset();
    r.DIRE_REDE = folder;
    r.DIR_FILL = folder;
    // The areas opened here are reached by alias from now on: DXOBAN as BANCOS, DXOSAL as SALDOS,
    // DXOCLI as CLIENTES and DXOFOR as FORNEC.
    if (!QVABRIR(setOf({"DXOBAN", "DXOSAL", "DXOCLI", "DXOFOR"}))) return 1;
    {
        dbf::Table& ban = *r.areas.byAlias("BANCOS");
        dbf::Table& sal = *r.areas.byAlias("SALDOS");
        for (int k = 1; k <= 5; ++k) {
            std::snprintf(b, sizeof b, "%02d", k);
            ban.appendBlank();
            ban.setText("COD", b);
            ban.setText("DES", std::string("BANCO ") + b);
            sal.appendBlank();
            sal.setText("BAN", b);
            sal.setText("DAT", "31/12/2024");
            // Each bank opens with 1,000,000.00 on the eve of the period. The five together make
            // the 500000000 cents written as a constant in the SQLite query, so a change in the
            // number of banks or in this amount must be made there too.
            sal.setMoney("VAL", Money::fromCents(100000000));
        }
        for (const char* alias : {"CLIENTES", "FORNEC"}) {
            dbf::Table& p = *r.areas.byAlias(alias == std::string("CLIENTES") ? "CLIENTES" : "FORNEC");
            // The codes 1 to 2000 cover the range makeEntries draws from, so every entry finds its
            // partner.
            for (int k = 1; k <= 2000; ++k) {
                p.appendBlank();
                p.setScaled(p.fieldIndex("COD"), k, 0);
                std::snprintf(b, sizeof b, "PARCEIRO %s %04d", alias, k);
                p.setText("GUE", b);
            }
        }
        // Written and unlocked but left open: the statement below reads BANCOS, SALDOS and its
        // partners' names from this data.
        for (const char* alias : {"BANCOS", "SALDOS", "CLIENTES", "FORNEC"}) {
            r.areas.byAlias(alias)->commit();
            r.areas.byAlias(alias)->unlock();
        }
    }

    // ------------------------------------------------------------ entries
    std::mt19937 rng(610);
    // Draws the entries from the one generator with its fixed seed, so the same count gives the
    // same data on each run. Adding, removing or moving a draw changes all the entries after it.
    auto makeEntries = [&](size_t count, const char* paid) {
        std::vector<Entry> out(count);
        for (Entry& e : out) {
            // Days stop at 28, so the date exists in every month.
            const unsigned m = 1 + unsigned(rng() % 12), d = 1 + unsigned(rng() % 28);
            std::snprintf(b, sizeof b, "%02u/%02u/2025", d, m);
            e.dtp = b;
            std::snprintf(b, sizeof b, "2025%02u%02u", m, d);
            e.ymd = b;
            e.sit = rng() % 3 ? paid : "A";
            std::snprintf(b, sizeof b, "LANCAMENTO %06u", unsigned(rng() % 1000000));
            e.des = b;
            std::snprintf(b, sizeof b, "%02u", 1 + unsigned(rng() % 5));
            e.ban = b;
            // The draw happens for payables alone, about one in twenty, and without regard to sit:
            // an open payable can carry a card too, but the selection already leaves it out as
            // open.
            e.crt = paid[0] == 'P' && rng() % 20 == 0 ? "01" : "";
            e.val = 1 + (long long)(rng() % 500000);
            // A settled entry usually has vaa equal to val; about one in four has 1.00 more. With
            // val 5000 and vaa 5100 the statement must count 5100, which shows whether both sides
            // pick the settled amount.
            e.vaa = e.sit == "A" ? 0 : rng() % 4 ? e.val : e.val + 100;
            e.partner = 1 + int(rng() % 2000);
        }
        return out;
    };
    // With an odd n the payables take the extra entry: 5 gives 2 receivables and 3 payables.
    const std::vector<Entry> rec = makeEntries(n / 2, "R"), dxo = makeEntries(n - n / 2, "P");
    // Loads one entry table from the same vectors that later feed SQLite, so both sides work on
    // equal data.
    auto fill = [&](const char* file, const std::vector<Entry>& entries, bool receivable) {
        auto t = dbf::Table::open(schema::fileIn(folder, file, ".DBF"), dbf::OpenMode::Exclusive);
        // Field positions are looked up once, before the loop over up to hundreds of thousands of
        // records; the partner's number lives in CLI for receivables and in FOR for payables.
        const int iCod = t->fieldIndex("COD"), iDat = t->fieldIndex("DAT"), iDtp = t->fieldIndex("DTP"),
                  iVal = t->fieldIndex("VAL"), iVaa = t->fieldIndex("VAA"), iSit = t->fieldIndex("SIT"),
                  iLoc = t->fieldIndex("LOC"), iBan = t->fieldIndex("BAN"), iDes = t->fieldIndex("DES"),
                  iCrt = t->fieldIndex("CRT"), iPar = t->fieldIndex(receivable ? "CLI" : "FOR"),
                  iCcc = t->fieldIndex("CCC");
        for (const Entry& e : entries) {
            t->appendBlank();
            t->setText(iCod, "2025010112000");
            t->setText(iDat, e.dtp);
            t->setText(iDtp, e.dtp);
            // The cents go in as a number scaled by two decimals: 12345 is stored as 123.45.
            t->setScaled(iVal, e.val, 2);
            t->setScaled(iVaa, e.vaa, 2);
            t->setText(iSit, e.sit);
            t->setText(iLoc, "1");
            t->setText(iBan, e.ban);
            t->setText(iDes, e.des);
            t->setText(iCrt, e.crt);
            t->setScaled(iPar, e.partner, 0);
            t->setText(iCcc, "CONTA DE DESPESAS");
        }
        t->commit();
        // Closing ends the exclusive hold, so that the statement can open the same file again in
        // its own mode.
        t->close();
    };
    fill("COMREC", rec, true);
    fill("COMDXO", dxo, false);

    // ------------------------------------------------------------ SQLite
    sqlite3* db = nullptr;
    check(sqlite3_open((dir / "cashflow.sqlite").string().c_str(), &db), db, "open");
    // Clients and suppliers both use the codes 1 to 2000, so the key needs the side: 'C' or 'F',
    // the first letter of the alias.
    exec(db, "CREATE TABLE partner(side TEXT, cod INTEGER, gue TEXT, PRIMARY KEY(side, cod))");
    exec(db, "CREATE TABLE bank(cod TEXT PRIMARY KEY, des TEXT)");
    exec(db, "BEGIN");
    for (int k = 1; k <= 2000; ++k)
        for (const char* side : {"CLIENTES", "FORNEC"}) {
            std::snprintf(b, sizeof b, "INSERT INTO partner VALUES('%c', %d, 'PARCEIRO %s %04d')", side[0], k, side, k);
            exec(db, b);
        }
    for (int k = 1; k <= 5; ++k) {
        std::snprintf(b, sizeof b, "INSERT INTO bank VALUES('%02d', 'BANCO %02d')", k, k);
        exec(db, b);
    }
    exec(db, "COMMIT");
    for (const char* table : {"rec", "dxo"}) {
        const std::string t = table;
        exec(db, "CREATE TABLE " + t + "(dtp TEXT, ymd TEXT, des TEXT, doc TEXT, val INTEGER, vaa INTEGER, sit TEXT, "
                 "ban TEXT, crt TEXT, par INTEGER, ccc TEXT)");
        exec(db, "BEGIN");
        sqlite3_stmt* ins = nullptr;
        // The document and the account are constants in the SQL, which leaves nine parameters for
        // the binds below.
        check(sqlite3_prepare_v2(db, ("INSERT INTO " + t + " VALUES(?,?,?,'',?,?,?,?,?,?,'CONTA DE DESPESAS')").c_str(),
                                 -1, &ins, nullptr),
              db, "prepare");
        for (const Entry& e : t == "rec" ? rec : dxo) {
            // SQLITE_STATIC makes SQLite keep the pointer instead of copying; this holds because
            // the strings belong to rec and dxo, which outlive the statement.
            sqlite3_bind_text(ins, 1, e.dtp.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 2, e.ymd.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 3, e.des.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int64(ins, 4, e.val);
            sqlite3_bind_int64(ins, 5, e.vaa);
            sqlite3_bind_text(ins, 6, e.sit.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 7, e.ban.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 8, e.crt.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int(ins, 9, e.partner);
            check(sqlite3_step(ins), db, "insert");
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        exec(db, "COMMIT");
        exec(db, "CREATE INDEX " + t + "_ymd ON " + t + "(ymd)");
    }
    // Gives SQLite's planner statistics on the loaded tables before its query is timed.
    exec(db, "ANALYZE");

    // ------------------------------------------------------------ the statement
    // Read as the other statements' benchmarks read (the entry tables held
    // alone, so records come in blocks), then as the screen reads them
    // (shared: a record a read).
    for (const bool shared : {false, true}) {
        const auto mode = shared ? dbf::OpenMode::Shared : dbf::OpenMode::Exclusive;
        auto trec = dbf::Table::open(schema::fileIn(folder, "COMREC", ".DBF"), mode);
        auto tdxo = dbf::Table::open(schema::fileIn(folder, "COMDXO", ".DBF"), mode);
        statements::CashflowQuery q;
        q.from = "01/01/2025";
        q.to = "31/12/2025";
        // The clock starts with the tables already open, so the two rounds compare the reading and
        // the computing, not the opening.
        double t0 = cpuNow();
        const statements::Cashflow c = statements::computeCashflow(
            {*trec, *tdxo, *r.areas.byAlias("BANCOS"), *r.areas.byAlias("SALDOS")}, q);
        const double ours = cpuNow() - t0;
        // Counted outside the timed part, only to compare with SQLite's number of rows.
        std::size_t lines = 0;
        for (const auto& d : c.days) lines += d.lines.size();

        // The inner SELECT picks the amount: vaa for a settled entry where it is not zero,
        // otherwise val. The window then adds receipts ('E') and subtracts payments ('S') from the
        // opening total: a receipt of 5100 followed by a payment of 2000 gives 500005100, then
        // 500003100. Entries equal in day, side and description may come in either order, which
        // changes balances between them but not the last one.
        const char* sql =
            "SELECT e.dtp, e.dcr, e.des, e.doc, gue, bank.des, e.ccc, e.amount, "
            "500000000 + SUM(CASE e.dcr WHEN 'E' THEN e.amount ELSE -e.amount END) "
            "  OVER (ORDER BY e.ymd, e.dcr, e.des ROWS UNBOUNDED PRECEDING) "
            "FROM (SELECT ymd, dtp, 'E' AS dcr, des, doc, ban, ccc, par, 'C' AS side, "
            "             CASE WHEN sit = 'R' AND vaa <> 0 THEN vaa ELSE val END AS amount FROM rec "
            "       WHERE ymd BETWEEN '20250101' AND '20251231' AND sit <> 'A' "
            "      UNION ALL "
            "      SELECT ymd, dtp, 'S', des, doc, ban, ccc, par, 'F', "
            "             CASE WHEN sit = 'P' AND vaa <> 0 THEN vaa ELSE val END FROM dxo "
            "       WHERE ymd BETWEEN '20250101' AND '20251231' AND sit <> 'A' AND crt = '') AS e "
            "LEFT JOIN partner ON partner.side = e.side AND partner.cod = e.par "
            "LEFT JOIN bank ON bank.cod = e.ban "
            "ORDER BY e.ymd, e.dcr, e.des";
        t0 = cpuNow();
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db, "prepare");
        std::size_t rows = 0;
        long long last = 0;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            ++rows;
            // Column 8, counted from zero, is the running balance, so after the loop `last` holds
            // the closing balance.
            last = sqlite3_column_int64(st, 8);
        }
        // The loop ends on SQLITE_DONE or on an error; check lets the first through and ends the
        // run on the second.
        check(rc, db, "step");
        sqlite3_finalize(st);
        const double other = cpuNow() - t0;
        // A difference is only reported on standard error; the timing line is printed all the
        // same, so a result counts only when this message is absent.
        if (rows != lines || last != c.closing.cents())
            std::fprintf(stderr, "statements differ: %zu/%zu lines, %lld/%lld\n", lines, rows, (long long)c.closing.cents(),
                         last);
        line(shared ? "cashflow_complete_shared" : "cashflow_complete", ours, other);
        trec->close();
        tdxo->close();
    }
    // The next part opens tables with the same aliases from another folder, so the areas of this
    // one are closed first.
    r.areas.closeAll();
    sqlite3_close(db);

    // ------------------------------------------------------------ the revision
    {
        const fs::path rdir = dir / "revision";
        fs::create_directories(rdir);
        const std::string rfolder = rdir.string() + "/";
        for (const char* file : {"DXOSAL", "DXOBAN", "COMREC", "COMDXO"})
            schema::createTable(*schema::findTable(file), rdir.string());
        // QVABRIR is pointed at the new folder through the runtime; without this it would be
        // working with the statement's tables.
        r.DIRE_REDE = rfolder;
        r.DIR_FILL = rfolder;
        if (!QVABRIR(setOf({"DXOSAL", "DXOBAN", "COMREC", "COMDXO"}))) return 1;
        const Ymd first{1995, 1, 1};
        dbf::Table& ban = *r.areas.byAlias("BANCOS");
        // Bank 02 is there so that the revision has to pick the rows of bank 01 out of a table
        // that holds others.
        for (const char* code : {"01", "02"}) {
            ban.appendBlank();
            ban.setText("COD", code);
            ban.setText("DES", std::string("BANCO ") + code);
        }
        ban.commit();
        ban.unlock();
        // One settled entry a day: the rows hold 1000.00 plus the day's
        // running sum, plus the drift of 1.00 on every row.
        dbf::Table& s = *r.areas.byAlias("SALDOS");
        dbf::Table& e = *r.areas.byAlias("REC");
        s.lockFile();
        e.lockFile();
        // The opening row, on 31/12/1994, carries no drift: it is the balance from which both
        // sides start their recomputation.
        s.appendBlank();
        s.setText("BAN", "01");
        s.setText("DAT", formatDate(addDays(first, -1)));
        s.setMoney("VAL", Money::fromCents(100000));
        long long running = 100000;
        std::vector<long long> truth;
        for (int i = 0; i < days; ++i) {
            const std::string date = formatDate(addDays(first, i));
            // Amounts run from 1.00 to 1.49 and repeat every 50 days. The first day adds 100, so
            // the true balance is 100100 and its row gets 100200; the second adds 101, giving
            // 100201 and a row of 100301.
            const long long amount = 100 + i % 50;
            running += amount;
            // Keeps the balances without the drift, from which the SQLite rows are built below.
            truth.push_back(running);
            e.appendBlank();
            e.setText("COD", "1995010112000");
            e.setText("DAT", date);
            e.setText("DTP", date);
            e.setText("BAN", "01");
            e.setText("SIT", "R");
            e.setMoney("VAL", Money::fromCents(amount));
            e.setMoney("VAA", Money::fromCents(amount));
            for (const char* bank : {"01", "02"}) {
                // Bank 02 gets a row only every tenth day, and no entries.
                if (bank[1] == '2' && i % 10 != 0) continue;
                s.appendBlank();
                s.setText("BAN", bank);
                s.setText("DAT", date);
                s.setMoney("VAL", Money::fromCents(running + 100));
            }
        }
        // The file locks taken for the bulk append are released here, before the posting core
        // takes its own.
        s.commit();
        s.unlock();
        e.commit();
        e.unlock();
        // Both ends are included, hence days - 1: the default 10000 rows run from 01/01/1995 to
        // 18/05/2022.
        const std::string from = formatDate(first), to = formatDate(addDays(first, days - 1));

        double t0 = now();
        // Planning reads the entries and rows, and reviseBankRows does the writing; both fall
        // inside the measured time.
        const ledger::BankRowRevision plan =
            ledger::planBankRevision(*r.areas.byAlias("REC"), *r.areas.byAlias("DXO"), s, "01", from, to);
        const ledger::PostResult done = ledger::reviseBankRows(plan);
        const double ours = now() - t0;
        if (!done) {
            std::fprintf(stderr, "revision refused: %s\n", done.message().c_str());
            return 1;
        }
        // Every row of bank 01 in the period is off by 1.00, so the plan must change exactly one
        // row a day.
        if (ledger::summarize(plan, to).changed != days) std::fprintf(stderr, "revision changed too few rows\n");

        sqlite3* db2 = nullptr;
        check(sqlite3_open((rdir / "saldos.db").c_str(), &db2), db2, "open");
        exec(db2, "CREATE TABLE saldos (ban TEXT, day TEXT, val INTEGER)");
        exec(db2, "CREATE INDEX saldos_ban_day ON saldos (ban, day)");
        exec(db2, "CREATE TABLE rec (ban TEXT, day TEXT, sit TEXT, val INTEGER)");
        exec(db2, "BEGIN");
        sqlite3_stmt* ins = nullptr;
        check(sqlite3_prepare_v2(db2, "INSERT INTO saldos VALUES (?, ?, ?)", -1, &ins, nullptr), db2, "prepare");
        sqlite3_stmt* insRec = nullptr;
        check(sqlite3_prepare_v2(db2, "INSERT INTO rec VALUES ('01', ?, 'R', ?)", -1, &insRec, nullptr), db2, "prepare");
        // SQLITE_TRANSIENT makes SQLite take its own copy of the texts, since callers pass
        // temporaries such as the key of the eve.
        auto insert = [&](const char* bank, const std::string& day, long long val) {
            sqlite3_bind_text(ins, 1, bank, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 2, day.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(ins, 3, val);
            check(sqlite3_step(ins), db2, "insert");
            sqlite3_reset(ins);
        };
        // The same undrifted opening row as in the tables; the loop below repeats the drifted
        // ones.
        insert("01", ymdToKey(addDays(first, -1)), 100000);
        for (int i = 0; i < days; ++i) {
            const std::string day = ymdToKey(addDays(first, i));
            insert("01", day, truth[size_t(i)] + 100);
            if (i % 10 == 0) insert("02", day, truth[size_t(i)] + 100);
            sqlite3_bind_text(insRec, 1, day.c_str(), -1, SQLITE_TRANSIENT);
            // Repeats the formula of the amounts written to the REC table; the two must change
            // together or the sides revise different data.
            sqlite3_bind_int64(insRec, 2, 100 + i % 50);
            check(sqlite3_step(insRec), db2, "insert");
            sqlite3_reset(insRec);
        }
        sqlite3_finalize(ins);
        sqlite3_finalize(insRec);
        exec(db2, "COMMIT");
        exec(db2, "CREATE INDEX rec_ban_day ON rec (ban, day)");
        const std::string fromKey = ymdToKey(first);
        t0 = now();
        exec(db2, "BEGIN");
        // carried is the last balance of bank 01 before the period, and run is the sum of the day
        // totals up to each day. For the first day that is 100000 + 100 = 100100, for the second
        // 100000 + 201 = 100201, the values held in truth. The row that carried reads lies before
        // the period, so the update never changes it, and the rows of bank 02 are left alone by
        // the last condition.
        exec(db2,
             "UPDATE saldos SET val = m.carried + m.run FROM ("
             "  SELECT day, (SELECT val FROM saldos WHERE ban = '01' AND day < '" + fromKey +
                 "' ORDER BY day DESC LIMIT 1) AS carried, "
                 "  SUM(total) OVER (ORDER BY day ROWS UNBOUNDED PRECEDING) AS run "
                 "  FROM (SELECT day, SUM(val) AS total FROM rec WHERE ban = '01' AND sit = 'R' AND day >= '" +
                 fromKey + "' GROUP BY day)) AS m "
                           "WHERE saldos.ban = '01' AND saldos.day = m.day");
        // Counts the rows the UPDATE touched, which should be one a day.
        const int changed = sqlite3_changes(db2);
        // Inside the measured time, because the commit is where SQLite flushes its changes to
        // disk.
        exec(db2, "COMMIT");
        const double other = now() - t0;
        if (changed != days) std::fprintf(stderr, "sqlite changed %d rows\n", changed);
        std::snprintf(b, sizeof b, "revision_%d", days);
        line(b, ours, other);
        sqlite3_close(db2);
        r.areas.closeAll();
    }
    bench::removeFolder(dir);
    return 0;
}
