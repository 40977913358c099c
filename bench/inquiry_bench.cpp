// The inquiry screens' work on large tables against SQLite on the same data:
// - a bank with 100,000 balance rows (among two other banks): the rows the
//   balance look-up shows first (the list's start found and its ten rows
//   read) against SELECT ... WHERE ban = ? ORDER BY dat DESC LIMIT 11 with an
//   index on (ban, dat);
// - a readjustment index with 5,000 monthly rates: its printed list (the
//   lines read and drawn into page files) against SQLite selecting the rates
//   in order and writing the same lines to a file;
// - the same type renamed, every rate with it, all or nothing under the
//   locks, against UPDATE ... WHERE cod = ? with an index on cod in one
//   transaction.
// Prints: name ours_s other_s ratio.
// Usage: bench_inquiry_bench [balance_rows] [rates] [folder]
#include <sqlite3.h>

#include <QGuiApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/bench_sqlite.h"
#include "bench/bench_tables.h"
#include "framework/records.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "output/printer.h"
#include "platform/dbf/table.h"
#include "platform/text/xbase.h"
#include "reports/index_rules.h"
#include "reports/indices.h"
#include "reports/inquiries.h"
#include "schema/build.h"
#include "schema/registry.h"

using namespace rv;
namespace fs = std::filesystem;

using rv::bench::check;
using rv::bench::now;

namespace {

// Counts days forward from 1 January 2000, so 0 gives that day and 8999 gives 21 August 2024. The
// text is the shown form of the date; dateToKey makes the sortable form.
std::string day(int n) {
    const Ymd d = addDays(Ymd{2000, 1, 1}, n);
    return formatDate(d);
}

// Month 0 is "01/1900", 13 is "02/1901" and 4999 is "08/2316". With the month first, these texts
// do not sort by time, which is why the loading loop also derives a year-first key.
std::string month(int n) { return strzero(1 + n % 12, 2) + "/" + strzero(1900 + n / 12, 4); }

using rv::bench::exec;

// A ratio below 1 means ours took less time than SQLite.
void line(const char* name, double ours, double other) {
    std::printf("%s %.4f %.4f %.2f\n", name, ours, other, ours / other);
}

}  // namespace

int main(int argc, char** argv) {
    // Qt chooses its platform plugin while QGuiApplication is constructed, so the variable has to
    // be set before that. With "offscreen" the run needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int balances = argc > 1 ? std::stoi(argv[1]) : 100000;
    const int rateCount = argc > 2 ? std::stoi(argv[2]) : 5000;
    fs::path dir = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path() / "rv-inquiry-bench";
    const std::string folder = bench::freshDataFolder(dir, {"DXOSAL", "DXOBAN", "DXOREA", "DXOTIP", "COMREC"});

    // ---------------------------------------------------------------- data
    sqlite3* db = bench::openDb(folder + "bench.sqlite");
    // The BEGIN stays open across both loading loops and is closed by the COMMIT before the
    // indexes are made; otherwise SQLite would commit each inserted row on its own. In sal, dat
    // keeps the shown date and datk the key to sort by.
    exec(db, "CREATE TABLE sal(ban TEXT, dat TEXT, datk TEXT, val INTEGER); CREATE TABLE rea(cod TEXT, dat TEXT, "
             "ym TEXT, ind INTEGER); BEGIN");
    {
        // The tables are filled through direct exclusive handles, each closed again before QVABRIR
        // opens the same files for the measured part.
        auto sal = dbf::Table::open(schema::fileIn(dir.string(), "DXOSAL", ".DBF"), dbf::OpenMode::Exclusive);
        sqlite3_stmt* ins = nullptr;
        check(sqlite3_prepare_v2(db, "INSERT INTO sal VALUES (?,?,?,?)", -1, &ins, nullptr), db, "prepare");
        // Bank 02 lies between two others in key order, so its newest row is not the last entry of
        // the index and the look-up has to find where the bank ends.
        for (const auto& [bank, rows] : std::vector<std::pair<std::string, int>>{{"01", 1000}, {"02", balances}, {"03", 1000}})
            for (int i = 0; i < rows; ++i) {
                // Dates repeat every 9000 rows. With 100,000 rows the newest date, from i = 8999,
                // 17999 and so on to 98999, occurs 11 times, so the ten rows shown all share it.
                // Only the dates are compared later, so the order within a date does not matter.
                const std::string d = day(i % 9000), k = dateToKey(d);
                sal->appendBlank();
                sal->setText("BAN", bank);
                sal->setText("DAT", d);
                sal->setMoney("VAL", Money::fromCents(100000 + i));
                // SQLITE_TRANSIENT makes SQLite take its own copy of the text, so the binding does
                // not depend on how long these strings live.
                sqlite3_bind_text(ins, 1, bank.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(ins, 2, d.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(ins, 3, k.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(ins, 4, 100000 + i);
                check(sqlite3_step(ins), db, "insert");
                sqlite3_reset(ins);
            }
        sqlite3_finalize(ins);
        // The indexes are built once from the finished table, after the last append and while the
        // handle is still open.
        for (const schema::IndexDef& i : schema::findTable("DXOSAL")->indexes)
            schema::buildIndexFile(*sal, schema::fileIn(dir.string(), i.tag, ".NTX"), i.key);
        sal->close();

        auto rea = dbf::Table::open(schema::fileIn(dir.string(), "DXOREA", ".DBF"), dbf::OpenMode::Exclusive);
        check(sqlite3_prepare_v2(db, "INSERT INTO rea VALUES (?,?,?,?)", -1, &ins, nullptr), db, "prepare");
        for (const auto& [type, rows] : std::vector<std::pair<std::string, int>>{{"IGPM", rateCount}, {"INPC", 500}})
            for (int i = 0; i < rows; ++i) {
                const std::string m = month(i);
                // Turns "08/2316" into "231608", a text that sorts by year and then month. The
                // fixed positions rely on a four-digit year.
                const std::string ym = m.substr(3, 4) + m.substr(0, 2);
                rea->appendBlank();
                rea->setText("COD", type);
                rea->setText("DAT", m);
                // The rate is a whole number with five decimals implied: i = 3 stores 100021,
                // which is 1.00021. SQLite gets the same whole number, so no rounding can separate
                // the two lists.
                rea->setScaled(rea->fieldIndex("IND"), 100000 + i * 7, 5);
                sqlite3_bind_text(ins, 1, type.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(ins, 2, m.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(ins, 3, ym.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(ins, 4, 100000 + i * 7);
                check(sqlite3_step(ins), db, "insert");
                sqlite3_reset(ins);
            }
        sqlite3_finalize(ins);
        for (const schema::IndexDef& i : schema::findTable("DXOREA")->indexes)
            schema::buildIndexFile(*rea, schema::fileIn(dir.string(), i.tag, ".NTX"), i.key);
        rea->close();
        auto tip = dbf::Table::open(schema::fileIn(dir.string(), "DXOTIP", ".DBF"), dbf::OpenMode::Exclusive);
        // Both names need a record here because the rename starts from the type's record, not from
        // its rates.
        for (const char* t : {"IGPM", "INPC"}) {
            tip->appendBlank();
            tip->setText("DES", t);
        }
        for (const schema::IndexDef& i : schema::findTable("DXOTIP")->indexes)
            schema::buildIndexFile(*tip, schema::fileIn(dir.string(), i.tag, ".NTX"), i.key);
        tip->close();
    }
    // The second column of each index supplies the order the queries ask for, so SQLite can read
    // the rows of one bank or type without sorting them.
    exec(db, "COMMIT; CREATE INDEX sal_ban_dat ON sal(ban, datk); CREATE INDEX rea_cod ON rea(cod, ym)");

    if (!QVABRIR(descriptors({"DXOSAL", "DXOREA", "DXOTIP", "COMREC"}))) return 1;

    // ------------------------------------------------- the balance look-up
    {
        // One look-up is too short to time well. The printed figure is the total for all 2000, as
        // the x2000 in its name says, not the time of one.
        constexpr int kRuns = 2000;
        dbf::Table& s = reg::use("SALDOS", "DXOSAL");
        std::string ours10, other10;
        double t0 = now();
        for (int n = 0; n < kRuns; ++n) {
            ours10.clear();
            // The result is used without a test because bank 02 was loaded above. The text is
            // cleared in each run, so the last run's dates are left for the comparison.
            const auto start = reports::balanceStart(s, "02");
            s.goTo(start->recno);
            for (int i = 0; i < 10 && !s.eof(); ++i, s.skip()) ours10 += s.getText("DAT");
        }
        const double ours = now() - t0;
        sqlite3_stmt* q = nullptr;
        check(sqlite3_prepare_v2(db, "SELECT dat FROM sal WHERE ban = ? ORDER BY datk DESC LIMIT 11", -1, &q, nullptr), db,
              "prepare");
        t0 = now();
        for (int n = 0; n < kRuns; ++n) {
            std::vector<std::string> rows;
            sqlite3_bind_text(q, 1, "02", -1, SQLITE_STATIC);
            while (sqlite3_step(q) == SQLITE_ROW) rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
            sqlite3_reset(q);
            other10.clear();
            // SQLite returns the newest row first. Reading places 9 down to 0 drops the eleventh
            // row and puts the other ten oldest first, the order in which our loop collected them.
            for (int i = 9; i >= 0; --i) other10 += rows[std::size_t(i)];
        }
        const double other = now() - t0;
        sqlite3_finalize(q);
        // A difference is only reported on stderr; the timing is still printed and the run goes
        // on.
        if (ours10 != other10) std::fprintf(stderr, "balance rows differ: %s vs %s\n", ours10.c_str(), other10.c_str());
        line(("balance_lookup_" + std::to_string(balances) + "_rows_x2000").c_str(), ours, other);
    }

    // ------------------------------------------------- the printed list
    {
        double t0 = now();
        // "01/1900" is month(0), the earliest month loaded, so no rate of the type lies before it.
        const std::vector<std::string> lines = reports::rateLines(reg::use("REAJ", "DXOREA"), "IGPM", "01/1900");
        TPrinter o("Reajuste: IGPM", false, true);
        const int pages = reports::drawRateList(o, "IGPM", lines);
        // The clock stops before End, so closing the printer object is not part of our time.
        const double ours = now() - t0;
        o.End();
        sqlite3_stmt* q = nullptr;
        check(sqlite3_prepare_v2(db, "SELECT ind, dat FROM rea WHERE cod = 'IGPM' ORDER BY ym", -1, &q, nullptr), db,
              "prepare");
        t0 = now();
        std::vector<std::string> other;
        int column = 0;
        // Three rates share a line, starting at columns 2, 26 and 50. A rate takes 13 characters,
        // a space and 7 for the month, 21 in all, so the first ends before column 23 and padr
        // fills up to 26.
        static constexpr int kOffsets[3] = {2, 26, 50};
        while (sqlite3_step(q) == SQLITE_ROW) {
            if (column == 0) other.emplace_back();
            const long long v = sqlite3_column_int64(q, 0);
            char rate[40];
            // Splits the scaled number into whole part and decimals: 100007 gives 1 and 00007,
            // printed as "1.00007" behind leading blanks. This works for rates that are not
            // negative.
            std::snprintf(rate, sizeof rate, "%7lld.%05lld", v / 100000, v % 100000);
            other.back() = padr(other.back(), std::size_t(kOffsets[column])) + rate + " " +
                           reinterpret_cast<const char*>(sqlite3_column_text(q, 1));
            column = (column + 1) % 3;
        }
        sqlite3_finalize(q);
        {
            // The inner block closes the stream, so its buffered text is handed over before the
            // clock is read.
            std::ofstream out(folder + "TEMP/rates.txt");
            for (const std::string& l : other) out << l << '\n';
        }
        const double sqliteTime = now() - t0;
        if (other != lines) std::fprintf(stderr, "rate lines differ\n");
        std::fprintf(stderr, "%zu lines on %d pages\n", lines.size(), pages);
        line(("rate_list_" + std::to_string(rateCount) + "_rates").c_str(), ours, sqliteTime);
    }

    // ------------------------------------------------- the rename
    {
        constexpr int kRuns = 10;
        dbf::Table& types = reg::use("TIPO", "DXOTIP");
        dbf::Table& rates = reg::use("REAJ", "DXOREA");
        dbf::Table* rec = &reg::table("REC");
        // The key is padded to 10 characters for the seek. The record number found is kept because
        // it still points to the type after its name, and so its place in the index, has changed.
        types.seek(padr("IGPM", 10), false);
        const std::uint32_t recno = types.recNo();
        double t0 = now();
        for (int n = 0; n < kRuns; ++n) {
            // Even runs change IGPM to IGP-M and odd runs change it back, so each run has all the
            // rates to rewrite. Ten being even, the type ends with its first name.
            const reports::IndexResult x = reports::renameIndexType(types, rates, rec, recno, n % 2 ? "IGPM" : "IGP-M");
            if (!x.ok()) {
                std::fprintf(stderr, "rename refused: %s\n", reports::indexMessage(x).c_str());
                return 1;
            }
        }
        const double ours = (now() - t0) / kRuns;
        sqlite3_stmt* u = nullptr;
        check(sqlite3_prepare_v2(db, "UPDATE rea SET cod = ? WHERE cod = ?", -1, &u, nullptr), db, "prepare");
        t0 = now();
        for (int n = 0; n < kRuns; ++n) {
            // Each update has a transaction of its own, so the cost of the commit is counted in
            // every run, as it would be for a single rename.
            exec(db, "BEGIN");
            sqlite3_bind_text(u, 1, n % 2 ? "IGPM" : "IGP-M", -1, SQLITE_STATIC);
            sqlite3_bind_text(u, 2, n % 2 ? "IGP-M" : "IGPM", -1, SQLITE_STATIC);
            check(sqlite3_step(u), db, "update");
            // The count shows that the old name was really found: the 500 INPC rates must stay out
            // of it, and a run that matched nothing would look very fast.
            if (sqlite3_changes(db) != rateCount) std::fprintf(stderr, "sqlite renamed %d\n", sqlite3_changes(db));
            sqlite3_reset(u);
            exec(db, "COMMIT");
        }
        const double other = (now() - t0) / kRuns;
        sqlite3_finalize(u);
        line(("rename_type_" + std::to_string(rateCount) + "_rates").c_str(), ours, other);
    }
    // Both sides let go of their files before the folder is removed, since some systems refuse to
    // delete an open file. sqlite3_close also needs every statement finalized first.
    QVFECHAR();
    sqlite3_close(db);
    bench::removeFolder(dir);
    return 0;
}
