// The result statement and the cash flow (full forms) against SQLite, in one
// run on the same machine and the same data: half receivables, half
// payables over three years, 200 accounts in 20 cost centres. SQLite
// computes the same month totals by account with GROUP BY over the same
// rows, each table indexed on the column it is read by.
//   dre   the year's entries by the month they were recorded (code order)
//   flow  the year's entries by due month, settled or still to fall due
// Prints one line per comparison: name ours_s other_s ratio (processor
// seconds of this process).
// Usage: bench_dre_bench [entries] [folder]
#include <sqlite3.h>

#include <ctime>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_sqlite.h"
#include "bench/bench_tables.h"
#include "platform/dbf/index_build.h"
#include "platform/dbf/ntx_order.h"
#include "platform/dbf/table.h"
#include "schema/registry.h"
#include "statements/dre.h"

using namespace rv;
using namespace rv::dbf;
namespace fs = std::filesystem;

using rv::bench::check;
using rv::bench::cpuNow;
using rv::bench::keyOf;
using rv::bench::line;
using rv::bench::createTable;

namespace {

// One generated row for both engines. cod starts with the moment of recording, and dat and ymd
// hold the due date, as dd/mm/yyyy and yyyymmdd; cc1 is the code of a cost centre, while ccc is
// the name of an account, not of a centre.
struct Entry {
    std::string cod, dat, ymd, cc1, ccc, sit, loc, ban;
    long long cents;
};

// Takes pairs of tag and key expression, writes one index file per tag and attaches the orders in
// the sequence given. Called after the commit, so that the rows are in place.
void buildOrders(Table& t, const fs::path& dir, const std::vector<std::pair<std::string, std::string>>& orders) {
    for (const auto& [tag, key] : orders) t.addOrder(indexOn(t, key, (dir / (tag + ".NTX")).string()));
}

}  // namespace

int main(int argc, char** argv) {
    const size_t n = argc > 1 ? size_t(std::stoul(argv[1])) : 1000000;
    const fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "rv-dre-bench";
    // The folder is emptied first; one given on the command line loses whatever it held.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::fprintf(stderr, "%zu entries, folder %s\n", n, dir.c_str());

    // The chart: 20 cost centres of 10 accounts each.
    auto ccc = createTable(dir, "DXOCCC");
    auto cta = createTable(dir, "DXOCTA");
    auto sct = createTable(dir, "DXOSCT");
    std::vector<std::pair<std::string, std::string>> accounts;  // CC1, DES
    char b[64];
    for (int c = 1; c <= 20; ++c) {
        std::snprintf(b, sizeof b, "%03d", c);
        const std::string cc1 = b;
        ccc->appendBlank();
        ccc->setText("COD", cc1);
        std::snprintf(b, sizeof b, "CENTRO %02d", c);
        ccc->setText("DES", b);
        std::snprintf(b, sizeof b, "%02d", c);
        ccc->setText("COC", b);
        for (int a = 1; a <= 10; ++a) {
            cta->appendBlank();
            std::snprintf(b, sizeof b, "CONTA %02d-%02d", c, a);
            cta->setText("DES", b);
            // Kept so that the entries can draw an account together with its centre. The pair
            // copies b, which the next lines overwrite.
            accounts.push_back({cc1, b});
            cta->setText("CC1", cc1);
            // Accounts are numbered through all the centres: centre 3, account 4 gives (3 - 1) *
            // 10 + 4 = 24, written as 00024.
            std::snprintf(b, sizeof b, "%05d", (c - 1) * 10 + a);
            cta->setText("COC", b);
        }
    }
    ccc->commit();
    cta->commit();
    buildOrders(*ccc, dir, {{"DXOCCCC", keyOf("DXOCCC", "DXOCCCC")}, {"DXOCCCX", keyOf("DXOCCC", "DXOCCCX")}});
    buildOrders(*cta, dir, {{"DXOCTA", keyOf("DXOCTA", "DXOCTA")}, {"DXOCTAC", keyOf("DXOCTA", "DXOCTAC")},
                            {"DXOCTAX", keyOf("DXOCTA", "DXOCTAX")}});
    // No rows are added to DXOSCT; it still gets its order, since it is passed to computeDre with
    // the rest.
    buildOrders(*sct, dir, {{"DXOSCTC", keyOf("DXOSCT", "DXOSCTC")}});

    // The entries: recorded and due over 2024-2026.
    std::mt19937 rng(31);
    auto makeEntries = [&](size_t count) {
        std::vector<Entry> out(count);
        for (Entry& e : out) {
            const unsigned y = 2024 + unsigned(rng() % 3), m = 1 + unsigned(rng() % 12), d = 1 + unsigned(rng() % 28);
            // The code is the recording time to the minute plus one digit: 9 March 2025, 14:05,
            // digit 7 gives 2025030914057. Codes therefore sort by date, and characters 5 and 6
            // are the month, which the dre query relies on.
            std::snprintf(b, sizeof b, "%04u%02u%02u%02u%02u%u", y, m, d, unsigned(rng() % 24), unsigned(rng() % 60),
                          unsigned(rng() % 10));
            e.cod = b;
            // One entry in four is due in the year after it was recorded, so due years reach 2027.
            // The month is drawn afresh and the day, at most 28, is kept, so the date is valid in
            // each month.
            const unsigned dy = y + (rng() % 4 == 0 ? 1 : 0), dm = 1 + unsigned(rng() % 12);
            std::snprintf(b, sizeof b, "%02u/%02u/%04u", d, dm, dy);
            e.dat = b;
            std::snprintf(b, sizeof b, "%04u%02u%02u", dy, dm, d);
            e.ymd = b;
            const auto& acc = accounts[rng() % accounts.size()];
            e.cc1 = acc.first;
            e.ccc = acc.second;
            // Two in three are settled. They all start as P; the receivables among them are
            // changed to R after both lists are made.
            e.sit = rng() % 3 ? "P" : "A";
            e.loc = std::string(1, char('1' + rng() % 3));
            std::snprintf(b, sizeof b, "%02u", 1 + unsigned(rng() % 5));
            e.ban = b;
            e.cents = 1 + (long long)(rng() % 500000);
        }
        return out;
    };
    std::vector<Entry> rec = makeEntries(n / 2), dxo = makeEntries(n - n / 2);
    for (Entry& e : rec)
        if (e.sit == "P") e.sit = "R";
    // due and code are the tags of the two orders to build: for the receivables, COMREC and
    // COMRECC.
    auto fill = [&](const std::string& file, const std::vector<Entry>& entries, const std::string& due,
                    const std::string& code) {
        auto t = createTable(dir, file);
        const int iCod = t->fieldIndex("COD"), iDat = t->fieldIndex("DAT"), iVal = t->fieldIndex("VAL"),
                  iCc1 = t->fieldIndex("CC1"), iCcc = t->fieldIndex("CCC"), iSit = t->fieldIndex("SIT"),
                  iLoc = t->fieldIndex("LOC"), iBan = t->fieldIndex("BAN"), iDes = t->fieldIndex("DES");
        for (const Entry& e : entries) {
            t->appendBlank();
            t->setText(iCod, e.cod);
            t->setText(iDat, e.dat);
            t->setScaled(iVal, e.cents, 2);
            t->setText(iCc1, e.cc1);
            t->setText(iCcc, e.ccc);
            t->setText(iSit, e.sit);
            t->setText(iLoc, e.loc);
            t->setText(iBan, e.ban);
            t->setText(iDes, "LANCAMENTO");
        }
        t->commit();
        buildOrders(*t, dir, {{due, keyOf(file, due)}, {code, keyOf(file, code)}});
        return t;
    };
    auto trec = fill("COMREC", rec, "COMREC", "COMRECC");
    auto tdxo = fill("COMDXO", dxo, "COMDXO", "COMDXOC");

    // SQLite: the same rows, indexed on the code and on the due date.
    sqlite3* db = nullptr;
    check(sqlite3_open((dir / "dre.sqlite").string().c_str(), &db), db, "open");
    // Trades crash protection for a quicker load; the timed queries only read, and the file is
    // rebuilt on each run.
    check(sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr), db, "pragma");
    for (const char* table : {"rec", "dxo"}) {
        const std::string t = table;
        check(sqlite3_exec(db, ("CREATE TABLE " + t + "(cod TEXT, ymd TEXT, val INTEGER, cc1 TEXT, ccc TEXT, sit TEXT, "
                                "loc TEXT, ban TEXT)").c_str(), nullptr, nullptr, nullptr), db, "create");
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
        sqlite3_stmt* ins = nullptr;
        check(sqlite3_prepare_v2(db, ("INSERT INTO " + t + " VALUES(?,?,?,?,?,?,?,?)").c_str(), -1, &ins, nullptr), db,
              "prepare");
        for (const Entry& e : t == "rec" ? rec : dxo) {
            sqlite3_bind_text(ins, 1, e.cod.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 2, e.ymd.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int64(ins, 3, e.cents);
            sqlite3_bind_text(ins, 4, e.cc1.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 5, e.ccc.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 6, e.sit.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 7, e.loc.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 8, e.ban.c_str(), -1, SQLITE_STATIC);
            check(sqlite3_step(ins), db, "insert");
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
        // The dre query selects by a range of codes and the flow query by a range of due dates, so
        // each has an index that fits.
        check(sqlite3_exec(db, ("CREATE INDEX " + t + "_cod ON " + t + "(cod); CREATE INDEX " + t + "_ymd ON " + t +
                                "(ymd)").c_str(), nullptr, nullptr, nullptr), db, "index");
    }
    check(sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr), db, "analyze");
    // Runs the query once for each table, with $T replaced by its name, and adds up the third
    // column of all the rows. The result is one sum over receivables and payables, to set against
    // the two gross totals of the statement.
    auto runSql = [&](const std::string& sql) {
        long long sum = 0;
        for (const char* table : {"rec", "dxo"}) {
            std::string q = sql;
            // Ends because neither table name contains $T.
            for (std::size_t at; (at = q.find("$T")) != std::string::npos;) q.replace(at, 2, table);
            sqlite3_stmt* st = nullptr;
            check(sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr), db, "prepare");
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) sum += sqlite3_column_int64(st, 2);
            check(rc, db, "step");
            sqlite3_finalize(st);
        }
        return sum;
    };

    statements::DreTables tables{*trec, *tdxo, *ccc, *cta, sct.get()};
    statements::DreQuery q;
    q.year = "2025";
    q.currentYear = 2026;
    q.currentMonth = 6;
    // The flow query repeats this date as a literal; change both together. It falls inside the
    // year computed, so the flow has entries on both sides of it.
    q.today = "20250701";
    // Value of the first Total row with this name, or 0 if there is none or it has no value, so a
    // missing row shows up as a difference in the totals.
    auto total = [](const std::vector<statements::DreRow>& rows, const char* name) -> long long {
        for (const auto& r : rows)
            if (r.kind == statements::DreKind::Total && r.nom == name) return r.tot.value_or(0);
        return 0;
    };

    // ---------------------------------------------------------------- dre
    double t0 = cpuNow();
    std::vector<statements::DreRow> rows = statements::computeDre(tables, q);
    const double oursDre = cpuNow() - t0;
    t0 = cpuNow();
    // Text bounds pick the year: 2025010100000 sorts after 2025, and each code of 2025 before
    // 2026.
    const long long sqlDre = runSql(
        "SELECT ccc, substr(cod,5,2) m, sum(val) FROM $T WHERE cod >= '2025' AND cod < '2026' GROUP BY ccc, m");
    const double sqliteDre = cpuNow() - t0;
    const long long oursSum = total(rows, "RECEITA BRUTA") + total(rows, "DESPESA BRUTA");
    // A difference only goes to stderr; the run carries on and its timing is printed.
    if (oursSum != sqlDre) std::fprintf(stderr, "dre totals differ: %lld %lld\n", oursSum, sqlDre);
    line("dre_full", oursDre, sqliteDre);

    // ---------------------------------------------------------------- flow
    q.form = statements::DreForm::FlowFull;
    t0 = cpuNow();
    // Replaces the rows of the dre, whose totals were already read.
    rows = statements::computeDre(tables, q);
    const double oursFlow = cpuNow() - t0;
    t0 = cpuNow();
    // Receivables count when received, payables when paid: "R" only occurs
    // in rec and "P" only in dxo, so one condition serves both.
    const long long sqlFlow = runSql(
        "SELECT ccc, substr(ymd,5,2) m, sum(val) FROM $T WHERE ymd >= '20250101' AND ymd <= '20251231' "
        "AND (ymd > '20250701' OR sit IN ('R','P')) GROUP BY ccc, m");
    const double sqliteFlow = cpuNow() - t0;
    const long long oursFlowSum = total(rows, "RECEITA BRUTA") + total(rows, "DESPESA BRUTA");
    if (oursFlowSum != sqlFlow) std::fprintf(stderr, "flow totals differ: %lld %lld\n", oursFlowSum, sqlFlow);
    line("flow_full", oursFlow, sqliteFlow);

    sqlite3_close(db);
    bench::removeFolder(dir);
    return 0;
}
