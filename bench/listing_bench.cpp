// The listing of payables by payment date over a year of 200,000 entries,
// no filter: ours reads the period in date and description order (the
// order built in memory at each run), draws every page into its page file
// and writes the CSV file; SQLite runs
//   SELECT ... FROM e WHERE dtp BETWEEN ? AND ? ORDER BY dtp, des
// over the same rows (with an index on (dtp, des)), formats the same CSV
// lines with the same amount texts and writes the same file.
// Prints: name ours_s other_s ratio, and name_calls: the calls into the
// table engine's file layer against one read per 256 rows.
// Usage: bench_listing_bench [entries] [folder]
#include <sqlite3.h>

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "bench/bench_clock.h"
#include "bench/bench_sqlite.h"
#include "bench/bench_tables.h"
#include "framework/numbers.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "output/printer.h"
#include "platform/dbf/osfile.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "reports/by_date.h"
#include "reports/csv.h"
#include "reports/page.h"
#include "schema/build.h"
#include "schema/registry.h"

using namespace rv;
namespace fs = std::filesystem;

using rv::bench::now;
using rv::bench::check;

namespace {

// The loading loop picks with rng() % 8, so the number of words and that divisor must change
// together.
const char* kWords[] = {"ALUGUEL", "ENERGIA", "AGUA", "TELEFONE", "MATERIAL", "SERVICOS", "FRETE", "IMPOSTOS"};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int n = argc > 1 ? std::stoi(argv[1]) : 200000;
    fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "rv-listing-bench";
    const std::string folder = bench::freshDataFolder(
        dir, {"COMDXO", "DXOFOR", "DXOCCC", "DXOLOC", "DXOBAN", "DXOCTA", "DXOSET", "DXOSCT"});
    Runtime& r = rt();

    // ------------------------------------------------------------ the rows
    sqlite3* db = bench::openDb(folder + "bench.sqlite");
    // dtp holds the sortable key of the payment date and dtpshown the text printed in the CSV.
    // Amounts are whole cents.
    check(sqlite3_exec(db,
                       "CREATE TABLE e(dtp TEXT, dtpshown TEXT, des TEXT, val INTEGER, vaa INTEGER, sit TEXT, "
                       "forn TEXT, ped TEXT, noc TEXT, doc TEXT, dfi TEXT, ban TEXT);"
                       "CREATE TABLE f(cod TEXT PRIMARY KEY, gue TEXT);"
                       "CREATE TABLE b(cod TEXT PRIMARY KEY, des TEXT);",
                       nullptr, nullptr, nullptr),
          db, "create");
    {
        // Opens the same set of tables as the timed run. They are closed after loading, so the
        // measured part pays for its own opening.
        if (!QVABRIR(reports::byDateTables('P'))) return 1;
        dbf::Table& b = *r.areas.byAlias("BANCOS");
        dbf::Table& f = *r.areas.byAlias("FORNEC");
        dbf::Table& e = *r.areas.byAlias("DXO");
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
        {
            bench::Inserter in(db);
            // The entries below draw banks 01 to 09 and suppliers 1 to 300, which stay within the
            // counts asked for here.
            bench::fillBanks(b, in, 15);
            bench::fillSuppliers(f, in, 300);
        }
        sqlite3_stmt* ins = nullptr;
        check(sqlite3_prepare_v2(db, "INSERT INTO e VALUES(?,?,?,?,?,?,?,?,?,?,?,?)", -1, &ins, nullptr), db,
              "prepare");
        // The fixed seed gives the same build the same rows on every run, so timings can be
        // compared between runs.
        std::mt19937 rng(7);
        // One file lock covers all the appends and is released only after the commit further down.
        e.lockFile();
        for (int i = 0; i < n; ++i) {
            // The offset runs from 0 to 364, and 2025 has 365 days, so no entry falls outside the
            // period that both sides ask for.
            const std::string date = formatDate(addDays(Ymd{2025, 1, 1}, long(rng() % 365)));
            // The padding to 40 goes to SQLite as well, so both sides sort and print the same
            // text. Eight words with 1000 numbers give at most 8000 descriptions, so equal ones
            // are common in a large run.
            const std::string des = padr(std::string(kWords[rng() % 8]) + " " + std::to_string(rng() % 1000), 40);
            // In cents, from 10.00 to 50,009.99.
            const std::int64_t val = 1000 + std::int64_t(rng() % 5000000);
            const bool paid = rng() % 3 == 0;
            // The supplier code is text of width 6 and the bank code has two digits. The joins
            // compare these texts as they are, so the width and fill must equal those of the codes
            // in f and b.
            const std::string forn = str(std::int64_t(1 + rng() % 300), 6), ban = strzero(int(1 + rng() % 9), 2);
            const std::string ped = padr(std::to_string(rng() % 100000), 8), doc = padr("NF " + std::to_string(i), 10);
            e.appendBlank();
            e.setText("DTP", date);
            e.setText("DES", des);
            e.setMoney("VAL", Money::fromCents(val));
            // About a third of the entries are paid, and only these get a VAA. The SQLite row
            // holds 0 for the others, which the CASE in the query tests for.
            if (paid) e.setMoney("VAA", Money::fromCents(val));
            e.setText("SIT", paid ? "P" : "A");
            e.setNumber("FOR", forn);
            e.setText("BAN", ban);
            e.setText("LOC", "1");
            e.setText("PED", ped);
            e.setText("DOC", doc);
            sqlite3_bind_text(ins, 1, dateToKey(date).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 2, date.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 3, des.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(ins, 4, val);
            sqlite3_bind_int64(ins, 5, paid ? val : 0);
            sqlite3_bind_text(ins, 6, paid ? "P" : "A", -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 7, forn.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 8, ped.c_str(), -1, SQLITE_TRANSIENT);
            // The loop sets no order number or fiscal document in the table, so SQLite gets blanks
            // of fixed width in their place.
            sqlite3_bind_text(ins, 9, space(8).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 10, doc.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 11, space(20).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 12, ban.c_str(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(ins), db, "insert e");
            sqlite3_reset(ins);
        }
        e.commit();
        e.unlock();
        sqlite3_finalize(ins);
        // The index is made after the rows, inside the same transaction, and so is written once
        // from complete data.
        check(sqlite3_exec(db, "CREATE INDEX edtp ON e(dtp, des); COMMIT", nullptr, nullptr, nullptr), db, "index");
        QVFECHAR();
    }

    // ------------------------------------------------------------ ours
    reports::ByDateQuery q;
    q.side = 'P';
    q.from = "01/01/2025";
    q.to = "31/12/2025";
    q.status = 'A';
    // Set to zero after the loading, so that only the calls of the measured run are counted.
    dbf::os::resetCallCounts();
    double t0 = now();
    if (!QVABRIR(reports::byDateTables('P'))) return 1;
    const double opened = now();
    // Looked up again because the tables were closed and reopened since the loading; the earlier
    // references must not be used here.
    dbf::Table& entries = *r.areas.byAlias("DXO");
    reports::EntrySelection sel = reports::selectEntries(entries, reports::byDateDef(q));
    const double selected = now();
    // A snapshot between choosing and drawing. Subtracting it from the final counts gives the
    // calls made by drawing and closing.
    const dbf::os::CallCounts afterChoice = dbf::os::callCounts();
    std::size_t rows = 0;
    for (const auto& g : sel.groups) rows += g.rows.size();
    int pages = 0;
    double drawn = 0;
    {
        TPrinter o("Ctas a Pagar", false, true);
        // The heading is passed as a function that the page object can call. It captures q by
        // reference, so q has to outlive the page.
        reports::ReportPage page(o, [&](reports::ReportPage& p) {
            return reports::DXO620A(p, 'P', q.status, "", q.from, q.to);
        });
        reports::RegisterNames names;
        reports::CsvText csv;
        // One pass over the chosen rows fills both outputs: the pages through page and the CSV
        // text in memory through csv. The tables are still needed here and are closed just after.
        reports::renderEntries(page, csv, entries, sel, reports::byDateLayout('P', names));
        drawn = now();
        QVFECHAR();
        const double closed = now();
        atomicReplace(r.DIR_TEMP + "CTGERALPGT.CSV", csv.text());
        const double written = now();
        // The page count is read before End finishes the printer object.
        pages = o.nPage;
        o.End();
        std::fprintf(stderr, "the rest: %.3f s closing, %.3f s the CSV, %.3f s the page files\n", closed - drawn,
                     written - closed, now() - written);
    }
    // Covers opening, choosing, drawing, closing, the CSV and the page files. The SQLite side
    // starts with its database already open and draws no pages.
    const double ours = now() - t0;
    const dbf::os::CallCounts all = dbf::os::callCounts();
    const double oursCalls = double(all.total());
    std::fprintf(stderr, "calls: %llu choosing; then %llu reads, %llu locks, %llu sizes, %llu other\n",
                 (unsigned long long)afterChoice.total(), (unsigned long long)(all.reads - afterChoice.reads),
                 (unsigned long long)(all.locks - afterChoice.locks), (unsigned long long)(all.sizes - afterChoice.sizes),
                 (unsigned long long)(all.total() - afterChoice.total() - (all.reads - afterChoice.reads) -
                                      (all.locks - afterChoice.locks) - (all.sizes - afterChoice.sizes)));
    // t0 + ours is the moment the run ended, so taking drawn from it leaves everything after the
    // drawing.
    std::fprintf(stderr, "ours: %.3f s opening, %.3f s choosing %zu rows, %.3f s drawing %d pages, %.3f s the rest\n",
                 opened - t0, selected - opened, rows, drawn - selected, pages, t0 + ours - drawn);

    // ------------------------------------------------------------ SQLite
    t0 = now();
    {
        sqlite3_stmt* s = nullptr;
        // The left joins keep an entry whose supplier or bank is not found, and coalesce then
        // supplies blanks. A paid entry shows the paid amount unless that is zero; any other shows
        // the original value.
        check(sqlite3_prepare_v2(db,
                                 "SELECT e.dtpshown, e.des, CASE WHEN e.sit = 'P' AND e.vaa <> 0 THEN e.vaa ELSE e.val END, "
                                 "coalesce(f.gue, '                    '), e.ped, e.noc, e.doc, e.dfi, "
                                 "coalesce(b.des, '               '), e.sit FROM e LEFT JOIN f ON f.cod = e.forn "
                                 "LEFT JOIN b ON b.cod = e.ban WHERE e.dtp BETWEEN ? AND ? ORDER BY e.dtp, e.des",
                                 -1, &s, nullptr),
              db, "prepare select");
        // Keys in year, month, day order compare as text just as the dates do, and BETWEEN
        // includes both ends.
        sqlite3_bind_text(s, 1, "20250101", -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 2, "20251231", -1, SQLITE_STATIC);
        // The two accented letters are written as single bytes. A hex escape takes in every hex
        // digit that follows, and the "o" after the second one is not a hex digit, so it ends
        // there.
        std::string csv = "Data;Descri\xe7\xe3o;Valor;Fornecedor;Pedido;O.C.;Doc;Doc.Fiscal;Banco;Situacao;C.Custo;Conta;Sub-Conta\r\n";
        std::string day;
        Money dayTotal, total;
        const std::string c30 = space(30);
        // Copies the text at once, because SQLite's pointer is good only until the next step. A
        // null column would give a null pointer, which std::string cannot take, hence the coalesce
        // on the joined columns.
        auto text = [s](int i) { return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, i))); };
        while (sqlite3_step(s) == SQLITE_ROW) {
            const std::string date = text(0);
            // A change of date starts a new group. day is empty at first, so the first row opens a
            // group without writing a total; later changes write the finished day's total before
            // resetting it.
            const bool first = date != day;
            if (first) {
                if (!day.empty()) csv += "TOTAL DO DIA;" + day + ";" + QVE(dayTotal, 12, 2) + "\r\n";
                day = date;
                dayTotal = Money();
            }
            const Money amount = Money::fromCents(sqlite3_column_int64(s, 2));
            dayTotal += amount;
            total += amount;
            // The date appears only on the first row of its day; the following rows have ten
            // blanks, the width of a shown date.
            csv += (first ? date : space(10)) + ";" + reports::csvField(text(1)) + ";" + QVE(amount, 10, 2) + ";" + text(3) + ";" + text(4) +
                   ";" + text(5) + ";" + text(6) + ";" + text(7) + ";" + text(8) + ";" +
                   (text(9) == "P" ? "Pago" : "A Pagar") + ";" + c30 + ";" + c30 + ";" + c30 + "\r\n";
        }
        // No later row closes the last day, so its total is written here. With no rows at all, day
        // is still empty and only the grand total follows.
        if (!day.empty()) csv += "TOTAL DO DIA;" + day + ";" + QVE(dayTotal, 12, 2) + "\r\n";
        csv += "TOTAL GERAL;;" + str(total, 12, 2) + "\r\n";
        sqlite3_finalize(s);
        // Written by the same function as our CSV, so both sides carry the same cost for replacing
        // the file.
        atomicReplace(r.DIR_TEMP + "SQLITE.CSV", csv);
    }
    const double other = now() - t0;
    sqlite3_close(db);
    std::printf("listing_by_date_%d_entries_%d_pages %.3f %.3f %.2f\n", n, pages, ours, other, ours / other);
    // Calls into the engine's file layer against the floor: the records
    // read in stretches of 256 rows.
    const double floorCalls = double((rows + 255) / 256);
    // The row count is rounded up to whole stretches: 200,000 rows give 782. With no rows the
    // floor is 0, and 0.0 is printed instead of dividing by it.
    std::printf("listing_by_date_%d_entries_%d_pages_calls %.0f %.0f %.2f\n", n, pages, oursCalls, floorCalls,
                floorCalls > 0 ? oursCalls / floorCalls : 0.0);
    bench::removeFolder(dir);
    return 0;
}
