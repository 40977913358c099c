// The figures of the charts against SQLite, in one run on the same machine
// and the same data: 1,000,000 entries, half payables and half receivables,
// due over three years in 20 locations and 30 cost centres, a third of them
// open. SQLite computes the same sums with GROUP BY over the same rows, each
// table indexed on the date the chart reads it by.
//   chart_490g_kind4  payables and receivables of three months by due month
//                     (SQLite: GROUP BY month over an index on the due date)
//   chart_510g        the settled entries of one location in a year by cost
//                     centre, named and ordered by name (SQLite: GROUP BY
//                     cost centre over an index on location and due date)
// Prints one line per comparison: name ours_s other_s ratio (processor
// seconds of this process).
// Usage: bench_charts_bench [entries] [folder]
#include <sqlite3.h>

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
#include "reports/charts.h"

using namespace rv;
using namespace rv::dbf;
namespace fs = std::filesystem;

using rv::bench::check;
using rv::bench::cpuNow;
using rv::bench::createTable;
using rv::bench::keyOf;
using rv::bench::line;

namespace {

// One generated row, kept in memory so that our tables and SQLite load the same data. The due date
// is held twice: dat as dd/mm/yyyy for our tables, ymd as yyyymmdd for SQLite, where text order is
// then date order.
struct Entry {
    std::string dat, ymd, cc1, des, sit, loc;
    long long val, vaa;
};

// Writes the index to a file named after the tag and attaches it to the table. The callers commit
// their rows first, so the index is built over the full set.
void buildOrder(Table& t, const fs::path& dir, const std::string& file, const std::string& tag) {
    t.addOrder(indexOn(t, keyOf(file, tag), (dir / (tag + ".NTX")).string()));
}

}  // namespace

int main(int argc, char** argv) {
    const size_t n = argc > 1 ? size_t(std::stoul(argv[1])) : 1000000;
    const fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "rv-charts-bench";
    // Everything in the folder is deleted before the run, so a folder passed as argument must hold
    // nothing worth keeping.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::fprintf(stderr, "%zu entries, folder %s\n", n, dir.c_str());

    // Scratch buffer shared by the whole of main, makeEntries included; each text must be copied
    // out before the next snprintf overwrites it.
    char b[96];
    auto ccc = createTable(dir, "DXOCCC");
    for (int c = 1; c <= 30; ++c) {
        std::snprintf(b, sizeof b, "%03d", c);
        ccc->appendBlank();
        ccc->setText("COD", b);
        // Names run against the codes: 001 gets 30 and 030 gets 01, so sorting by name gives a
        // different order from sorting by code.
        std::snprintf(b, sizeof b, "CENTRO DE CUSTO %02d", 31 - c);
        ccc->setText("DES", b);
    }
    ccc->commit();
    buildOrder(*ccc, dir, "DXOCCC", "DXOCCCC");

    // With a fixed seed the data is the same on each run. The draws come from this one sequence,
    // so adding or moving a draw changes the rows after it.
    std::mt19937 rng(61);
    const std::string locations = "123456789ABCDEFGHIJK";
    auto makeEntries = [&](size_t count, const char* settled) {
        std::vector<Entry> out(count);
        for (Entry& e : out) {
            // Days stop at 28, so that the date exists in February too.
            const unsigned y = 2024 + unsigned(rng() % 3), m = 1 + unsigned(rng() % 12), d = 1 + unsigned(rng() % 28);
            std::snprintf(b, sizeof b, "%02u/%02u/%04u", d, m, y);
            e.dat = b;
            std::snprintf(b, sizeof b, "%04u%02u%02u", y, m, d);
            e.ymd = b;
            e.sit = rng() % 3 ? settled : "A";
            std::snprintf(b, sizeof b, "%03u", 1 + unsigned(rng() % 30));
            // One entry in ten gets a blank centre; the cost centre query leaves these rows out by
            // comparing with the same three spaces.
            e.cc1 = rng() % 10 ? b : "   ";
            std::snprintf(b, sizeof b, "LANCAMENTO %06u", unsigned(rng() % 1000000));
            e.des = b;
            e.loc = std::string(1, locations[rng() % locations.size()]);
            e.val = 1 + (long long)(rng() % 500000);
            // Open entries have nothing paid, and neither do a quarter of the settled ones, for
            // which val counts instead. The rest were paid up to 99 cents less than val, which can
            // go below zero: 50 less 80 gives -30.
            e.vaa = e.sit == "A" || rng() % 4 == 0 ? 0 : e.val - (long long)(rng() % 100);
        }
        return out;
    };
    const std::vector<Entry> rec = makeEntries(n / 2, "R"), dxo = makeEntries(n - n / 2, "P");
    auto fill = [&](const std::string& file, const std::vector<Entry>& entries) {
        auto t = createTable(dir, file);
        const int iCod = t->fieldIndex("COD"), iDat = t->fieldIndex("DAT"), iVal = t->fieldIndex("VAL"),
                  iVaa = t->fieldIndex("VAA"), iCc1 = t->fieldIndex("CC1"), iSit = t->fieldIndex("SIT"),
                  iLoc = t->fieldIndex("LOC"), iDes = t->fieldIndex("DES");
        for (const Entry& e : entries) {
            t->appendBlank();
            t->setText(iCod, "2025010112000");
            t->setText(iDat, e.dat);
            t->setScaled(iVal, e.val, 2);
            t->setScaled(iVaa, e.vaa, 2);
            t->setText(iCc1, e.cc1);
            t->setText(iSit, e.sit);
            t->setText(iLoc, e.loc);
            t->setText(iDes, e.des);
        }
        t->commit();
        buildOrder(*t, dir, file, file);
        buildOrder(*t, dir, file, file + "L");
        return t;
    };
    auto trec = fill("COMREC", rec);
    auto tdxo = fill("COMDXO", dxo);

    sqlite3* db = nullptr;
    check(sqlite3_open((dir / "charts.sqlite").string().c_str(), &db), db, "open");
    // Without journal or syncing the load is faster; nothing is lost by it, because the database
    // is built afresh on each run and the timed part only reads.
    check(sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr), db, "pragma");
    check(sqlite3_exec(db, "CREATE TABLE centre(cod TEXT PRIMARY KEY, des TEXT)", nullptr, nullptr, nullptr), db,
          "centre");
    for (int c = 1; c <= 30; ++c) {
        std::snprintf(b, sizeof b, "INSERT INTO centre VALUES('%03d','CENTRO DE CUSTO %02d')", c, 31 - c);
        check(sqlite3_exec(db, b, nullptr, nullptr, nullptr), db, "centre row");
    }
    for (const char* table : {"rec", "dxo"}) {
        const std::string t = table;
        check(sqlite3_exec(db, ("CREATE TABLE " + t + "(ymd TEXT, val INTEGER, vaa INTEGER, cc1 TEXT, des TEXT, "
                                "sit TEXT, loc TEXT)").c_str(), nullptr, nullptr, nullptr), db, "create");
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
        sqlite3_stmt* ins = nullptr;
        check(sqlite3_prepare_v2(db, ("INSERT INTO " + t + " VALUES(?,?,?,?,?,?,?)").c_str(), -1, &ins, nullptr), db,
              "prepare");
        for (const Entry& e : t == "rec" ? rec : dxo) {
            // SQLITE_STATIC makes SQLite use the string's own memory without a copy. That holds
            // because rec and dxo do not change before the row has been stepped.
            sqlite3_bind_text(ins, 1, e.ymd.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int64(ins, 2, e.val);
            sqlite3_bind_int64(ins, 3, e.vaa);
            sqlite3_bind_text(ins, 4, e.cc1.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 5, e.des.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 6, e.sit.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 7, e.loc.c_str(), -1, SQLITE_STATIC);
            check(sqlite3_step(ins), db, "insert");
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
        // Created after the rows, so they are built once instead of updated per insert. The first
        // serves the month range, the second a fixed location followed by a date range.
        check(sqlite3_exec(db, ("CREATE INDEX " + t + "_ymd ON " + t + "(ymd); CREATE INDEX " + t + "_loc ON " + t +
                                "(loc, ymd)").c_str(), nullptr, nullptr, nullptr), db, "index");
    }
    check(sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr), db, "analyze");
    // The listings' amount: a settled row what was paid (the amount due when
    // that is 0), an open row its amount due.
    auto amount = [](const char* side) {
        return std::string("CASE WHEN sit = '") + side + "' AND vaa <> 0 THEN vaa ELSE val END";
    };
    // The second column of every row.
    auto runSql = [&](const std::string& sql) {
        std::vector<long long> sums;
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), db, "prepare");
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) sums.push_back(sqlite3_column_int64(st, 1));
        // The loop ends on any result but a row, so rc is SQLITE_DONE at the normal end or an
        // error code.
        check(rc, db, "step");
        sqlite3_finalize(st);
        return sums;
    };
    auto total = [](const reports::ChartFigures& f) {
        long long s = 0;
        for (Money m : f.values) s += m.cents();
        return s;
    };

    // ------------------------------------------------------------ kind 4
    double t0 = cpuNow();
    // For 15/06/2026 the chart spans May to July, which the SQL below writes as from 20260501 up
    // to but not including 20260801.
    const reports::ChartFigures k4 = reports::monthlyChartFigures(*tdxo, *trec, '4', "15/06/2026", "");
    const double ours4 = cpuNow() - t0;
    t0 = cpuNow();
    std::vector<long long> sql4;
    // Payables first, then receivables, each by month: the comparison below is by position, so
    // this must follow the order of k4.values.
    for (const char* side : {"P", "R"})
        for (long long v : runSql("SELECT substr(ymd, 1, 6), sum(" + amount(side) + ") FROM " + (side[0] == 'P' ? "dxo" : "rec") +
                       " WHERE ymd >= '20260501' AND ymd < '20260801' GROUP BY substr(ymd, 1, 6) ORDER BY 1"))
            sql4.push_back(v);
    const double sqlite4 = cpuNow() - t0;
    // The chart's months in thousands when they pass 99 999,99.
    const bool thousands = k4.valueTitle.find("mil") != std::string::npos;
    bool same = sql4.size() == k4.values.size();
    for (std::size_t i = 0; same && i < sql4.size(); ++i) {
        const Money m = Money::fromCents(sql4[i]);
        // The month's sum is divided, not each entry, so rounding happens once: 12,345,000 cents
        // become 12,345.
        same = (thousands ? m.mulDiv(1, 1000) : m) == k4.values[i];
    }
    // A difference is reported but does not stop the run; the timing is printed and the exit code
    // stays 0.
    if (!same) std::fprintf(stderr, "kind 4 months differ\n");
    line("chart_490g_kind4", ours4, sqlite4);

    // ---------------------------------------------------- by cost centre
    t0 = cpuNow();
    const reports::ChartFigures c = reports::centreChartFigures(*tdxo, *trec, *ccc, "1", "01/01/2025", "31/12/2025", "");
    const double ours510 = cpuNow() - t0;
    t0 = cpuNow();
    long long sql510 = 0;
    // Payables are summed by absolute value, which matters for the rows whose vaa is negative;
    // receivables keep their sign.
    for (const char* side : {"R", "P"})
        for (long long v : runSql("SELECT centre.des, sum(" + (side[0] == 'P' ? "abs(" + amount(side) + ")" : amount(side)) + ") FROM " +
                         (side[0] == 'P' ? "dxo" : "rec") + " t LEFT JOIN centre ON centre.cod = t.cc1" +
                         " WHERE loc = '1' AND ymd >= '20250101' AND ymd <= '20251231' AND sit = '" + side +
                         "' AND cc1 <> '   ' GROUP BY t.cc1 ORDER BY centre.des, t.cc1"))
            sql510 += v;
    const double sqlite510 = cpuNow() - t0;
    // Only the grand totals are compared, so the order of the sums from the two queries does not
    // matter.
    if (total(c) != sql510) std::fprintf(stderr, "cost centre totals differ: %lld %lld\n", total(c), sql510);
    line("chart_510g", ours510, sqlite510);

    sqlite3_close(db);
    bench::removeFolder(dir);
    return 0;
}
