// The overdue list and the chart of accounts by code, each against SQLite
// doing the same work on the same rows:
// - overdue entries over 200,000 receivables and 200,000 payables (5 %
//   overdue): ours reads both tables in due-date order up to the date and
//   builds the printed lines; SQLite runs
//     SELECT ... WHERE dat <= ? AND sit <> 'R' ORDER BY dat, des
//   and its payables twin (indexes on (dat, des)) and builds the same lines;
// - the chart of accounts by code over 300 cost centres, 6,000 accounts and
//   30,000 sub-accounts: ours builds its lines (accounts and sub-accounts on
//   orders built in memory) into the text buffer; SQLite runs the ordered
//   join and inserts the same lines into a table of its own.
// Prints: name ours_s other_s ratio.
// Usage: bench_pending_lists_bench [entries per side] [folder]
#include <sqlite3.h>

#include <QGuiApplication>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "bench/bench_clock.h"
#include "bench/bench_sqlite.h"
#include "bench/bench_tables.h"
#include "framework/areas.h"
#include "framework/descriptor.h"
#include "framework/numbers.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "output/textreport.h"
#include "platform/dbf/table.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "reports/chart_listing.h"
#include "reports/entry_listing.h"
#include "reports/pending_lists.h"
#include "schema/build.h"
#include "schema/registry.h"

using namespace rv;
namespace fs = std::filesystem;

using rv::bench::check;
using rv::bench::now;

using rv::bench::bindText;
using rv::bench::column;
using rv::bench::line;

// Loads identical random rows into the table files and into SQLite, then times the overdue list
// and the chart in turn, each against its SQLite twin. The two timed blocks reopen the tables
// themselves, so the loading block must close them first. A set of tables that fails to open ends
// the run with exit code 1.
int main(int argc, char** argv) {
    // Qt reads this variable when the application object is built, so it must be set before that;
    // with it the bench runs on a machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int n = argc > 1 ? std::stoi(argv[1]) : 200000;
    fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "rv-pending-lists-bench";
    const std::string folder =
        bench::freshDataFolder(dir, {"COMDXO", "COMREC", "DXOBAN", "DXOLOC", "DXOCCC", "DXOCTA", "DXOSCT"});
    Runtime& r = rt();
    sqlite3* db = bench::openDb(folder + "bench.sqlite");
    // Dates are stored twice: dat holds the sortable key that is filtered and ordered on, datshown
    // the text that goes into the printed line. Amounts are whole cents. The trailing BEGIN opens
    // one transaction for the whole load; it ends with the COMMIT in the index step.
    check(sqlite3_exec(db,
                       "CREATE TABLE r(dat TEXT, datshown TEXT, des TEXT, val INTEGER, sit TEXT, loc TEXT, ban TEXT, ccc TEXT);"
                       "CREATE TABLE d(dat TEXT, datshown TEXT, des TEXT, val INTEGER, sit TEXT, loc TEXT, ban TEXT, ccc TEXT);"
                       "CREATE TABLE b(cod TEXT PRIMARY KEY, des TEXT);"
                       "CREATE TABLE l(loc TEXT PRIMARY KEY, des TEXT);"
                       "CREATE TABLE cc(cod TEXT, des TEXT, coc TEXT);"
                       "CREATE TABLE ct(des TEXT, cc1 TEXT, coc TEXT);"
                       "CREATE TABLE sc(ccc TEXT, cod TEXT, sub TEXT, nom TEXT);"
                       "CREATE TABLE buf(n INTEGER PRIMARY KEY, des TEXT);"
                       "BEGIN",
                       nullptr, nullptr, nullptr),
          db, "create");
    // The fixed seed makes every run produce the same rows. Adding, removing or reordering a draw
    // changes all the values drawn after it.
    std::mt19937 rng(5);
    bench::Inserter in(db);
    // A reference, not a copy: the statement inside the inserter is replaced whenever another
    // INSERT is prepared, and the bind calls below must reach the current one.
    sqlite3_stmt*& ins = in.ins;
    auto prepare = [&](const char* sql) { in.prepare(sql); };
    auto step = [&] { in.step(); };
    {
        if (!QVABRIR({formatDescriptor("COMREC", "REC", {"COMREC"}), formatDescriptor("COMDXO", "DXO", {"COMDXO"}),
                      formatDescriptor("DXOBAN", "BANCOS", {"DXOBAN", "DXOBAND"}),
                      formatDescriptor("DXOLOC", "LOCAIS", {"DXOLOC", "DXOLOCD"}),
                      formatDescriptor("DXOCCC", "CCC", {"DXOCCC", "DXOCCCC", "DXOCCCX"}),
                      formatDescriptor("DXOCTA", "CONTA", {"DXOCTA", "DXOCTAN", "DXOCTAC", "DXOCTAT", "DXOCTAX"}),
                      formatDescriptor("DXOSCT", "SUB", {"DXOSCT", "DXOSCTC", "DXOSCTN", "DXOSCTX"})}))
            return 1;
        auto area = [&r](const char* alias) -> dbf::Table& { return *r.areas.byAlias(alias); };
        bench::fillBanks(area("BANCOS"), in, 12);
        prepare("INSERT INTO l VALUES(?,?)");
        dbf::Table& lo = area("LOCAIS");
        lo.lockFile();
        for (int i = 1; i <= 5; ++i) {
            const std::string code = std::to_string(i), des = padr("LOCAL NUMERO " + code, 20);
            lo.appendBlank();
            lo.setText("LOC", code);
            lo.setText("DES", des);
            bindText(ins, 1, code);
            // SQLite gets the name already cut to nine characters, the width of the blanks its
            // query uses for a missing local. "LOCAL NUMERO 1" becomes "LOCAL NUM", so the join
            // needs no trimming while it is timed.
            bindText(ins, 2, left(des, 9));
            step();
        }
        lo.commit();
        lo.unlock();
        // Entries: 5 % due up to 2025, the rest in 2026.
        for (const char* side : {"REC", "DXO"}) {
            prepare(side[0] == 'R' ? "INSERT INTO r VALUES(?,?,?,?,?,?,?,?)" : "INSERT INTO d VALUES(?,?,?,?,?,?,?,?)");
            dbf::Table& e = area(side);
            e.lockFile();
            for (int i = 0; i < n; ++i) {
                const bool overdue = rng() % 20 == 0;
                // The offset is 0 to 364 days. From 01/01/2025 it reaches 31/12/2025 at the
                // latest, and from 01/01/2026 it never goes back before that day, so the cut-off
                // of 31/12/2025 separates the two groups exactly.
                const std::string dat = formatDate(addDays(Ymd{overdue ? 2025 : 2026, 1, 1}, long(rng() % 365)));
                const std::string des = padr("LANCAMENTO " + std::to_string(rng() % 100000), 40);
                const std::int64_t val = 1000 + std::int64_t(rng() % 5000000);
                // About half the entries get the situation the query leaves out, R for receivables
                // and P for payables. With 200,000 a side, some 20,000 entries are overdue and
                // roughly 10,000 of them end up in the list.
                const std::string sit = rng() % 2 ? "A" : (side[0] == 'R' ? "R" : "P");
                // Locals 1 to 5 are the codes filled above, and the bank code is padded to two
                // digits, 01 to 09.
                const std::string loc = std::to_string(1 + rng() % 5), ban = strzero(int(1 + rng() % 9), 2);
                const std::string ccc = padr("CONTA " + std::to_string(rng() % 100), 50);
                e.appendBlank();
                e.setText("DAT", dat);
                e.setText("DES", des);
                e.setMoney("VAL", Money::fromCents(val));
                e.setText("SIT", sit);
                e.setText("LOC", loc);
                e.setText("BAN", ban);
                e.setText("CCC", ccc);
                // The key puts the year first, so comparing text compares dates: 31/12/2025
                // becomes 20251231. The shown form would sort by day.
                bindText(ins, 1, dateToKey(dat));
                bindText(ins, 2, dat);
                bindText(ins, 3, des);
                sqlite3_bind_int64(ins, 4, val);
                bindText(ins, 5, sit);
                bindText(ins, 6, loc);
                bindText(ins, 7, ban);
                bindText(ins, 8, ccc);
                step();
            }
            e.commit();
            e.unlock();
        }
        // The chart: 300 cost centres, 20 accounts each, 5 sub-accounts each.
        dbf::Table& cc = area("CCC");
        dbf::Table& ct = area("CONTA");
        dbf::Table& sc = area("SUB");
        cc.lockFile();
        ct.lockFile();
        sc.lockFile();
        // Centres, accounts and sub-accounts are inserted in nested loops, so three statements
        // must stay prepared at once. The shared inserter holds one, used for the centres; these
        // two serve the inner loops and are finalized by hand.
        sqlite3_stmt* insCt = nullptr;
        sqlite3_stmt* insSc = nullptr;
        check(sqlite3_prepare_v2(db, "INSERT INTO ct VALUES(?,?,?)", -1, &insCt, nullptr), db, "prepare");
        check(sqlite3_prepare_v2(db, "INSERT INTO sc VALUES(?,?,?,?)", -1, &insSc, nullptr), db, "prepare");
        prepare("INSERT INTO cc VALUES(?,?,?)");
        for (int i = 1; i <= 300; ++i) {
            const std::string code = strzero(i, 3), des = padr("CENTRO " + std::to_string(rng() % 1000), 50);
            // Centre codes run from 999 down to 700, the reverse of insertion order, so a listing
            // by code really has to sort. All have three digits, which keeps text order equal to
            // number order.
            const std::string coc = padr(std::to_string(1000 - i), 10);
            cc.appendBlank();
            cc.setText("COD", code);
            cc.setText("DES", des);
            cc.setText("COC", coc);
            bindText(ins, 1, code);
            bindText(ins, 2, des);
            bindText(ins, 3, coc);
            step();
            for (int a = 1; a <= 20; ++a) {
                // Accounts count down as well: centre 1 gets 1.99, 1.98 and so on to 1.80. The
                // sub-accounts below do the same, from S9 to S5.
                const std::string acoc = padr(std::to_string(i) + "." + std::to_string(100 - a), 10);
                const std::string ades = padr("CONTA " + std::to_string(rng() % 10000), 50);
                ct.appendBlank();
                ct.setText("DES", ades);
                ct.setText("CC1", code);
                ct.setText("COC", acoc);
                bindText(insCt, 1, ades);
                bindText(insCt, 2, code);
                bindText(insCt, 3, acoc);
                check(sqlite3_step(insCt), db, "insert ct");
                sqlite3_reset(insCt);
                for (int s = 1; s <= 5; ++s) {
                    const std::string sub = padr("S" + std::to_string(10 - s), 10), nom = padr("SUB " + std::to_string(rng() % 1000), 50);
                    sc.appendBlank();
                    sc.setText("CCC", code);
                    sc.setText("COD", acoc);
                    sc.setText("SUB", sub);
                    sc.setText("NOM", nom);
                    bindText(insSc, 1, code);
                    bindText(insSc, 2, acoc);
                    bindText(insSc, 3, sub);
                    bindText(insSc, 4, nom);
                    check(sqlite3_step(insSc), db, "insert sc");
                    sqlite3_reset(insSc);
                }
            }
        }
        cc.commit();
        ct.commit();
        sc.commit();
        cc.unlock();
        ct.unlock();
        sc.unlock();
        sqlite3_finalize(insCt);
        sqlite3_finalize(insSc);
        in.prepare(nullptr);
        // The indexes are built once the rows are in, which is cheaper than keeping them up to
        // date on each insert. They follow the joins and orderings of the queries timed below, and
        // ANALYZE runs after the COMMIT so that the planner has statistics on the complete tables.
        check(sqlite3_exec(db,
                           "CREATE INDEX rdat ON r(dat, des); CREATE INDEX ddat ON d(dat, des);"
                           "CREATE INDEX cccoc ON cc(coc, des); CREATE INDEX ctcoc ON ct(cc1, coc);"
                           "CREATE INDEX scsub ON sc(ccc, cod, sub); COMMIT; ANALYZE",
                           nullptr, nullptr, nullptr),
              db, "index");
        QVFECHAR();
    }

    // ============================================================ overdue
    {
        // The clock starts before the tables are opened and stops after they are closed, so both
        // costs count in our time.
        double t0 = now();
        if (!QVABRIR({formatDescriptor("COMREC", "REC", {"COMREC"}), formatDescriptor("COMDXO", "DXO", {"COMDXO"}),
                      formatDescriptor("DXOBAN", "BANCOS", {"DXOBAN", "DXOBAND"}),
                      formatDescriptor("DXOLOC", "LOCAIS", {"DXOLOC", "DXOLOCD"})}))
            return 1;
        reports::RegisterNames names;
        // The date must stay the same day as the 20251231 bound for SQLite below, or the two lists
        // will differ.
        const reports::OverdueQuery q{"31/12/2025", "", ""};
        const reports::OverdueSide rec = reports::overdueRows(*r.areas.byAlias("REC"), 'R', q, names);
        const reports::OverdueSide pay = reports::overdueRows(*r.areas.byAlias("DXO"), 'P', q, names);
        QVFECHAR();
        const double ours = now() - t0;

        t0 = now();
        std::size_t lines = 0;
        Money total;
        // The left joins keep an entry whose local or bank is not registered, and coalesce puts
        // blanks in place of the name so that the later columns stay aligned. Each query leaves
        // out the settled situation of its own side.
        for (const char* sql :
             {"SELECT r.datshown, r.des, coalesce(l.des, '         '), r.val, coalesce(b.des, '            '), r.ccc FROM r "
              "LEFT JOIN l ON l.loc = r.loc LEFT JOIN b ON b.cod = r.ban WHERE r.dat <= ? AND r.sit <> 'R' ORDER BY r.dat, r.des",
              "SELECT d.datshown, d.des, coalesce(l.des, '         '), d.val, coalesce(b.des, '            '), d.ccc FROM d "
              "LEFT JOIN l ON l.loc = d.loc LEFT JOIN b ON b.cod = d.ban WHERE d.dat <= ? AND d.sit <> 'P' ORDER BY d.dat, d.des"}) {
            sqlite3_stmt* s = nullptr;
            check(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), db, "prepare overdue");
            sqlite3_bind_text(s, 1, "20251231", -1, SQLITE_STATIC);
            std::vector<std::string> out;
            while (sqlite3_step(s) == SQLITE_ROW) {
                const Money val = Money::fromCents(sqlite3_column_int64(s, 3));
                total += val;
                // No separator comes before the amount: it is right-aligned in ten characters, so
                // 1000 cents prints as 10.00 with five blanks in front.
                out.push_back(column(s, 0) + " " + column(s, 1) + " " + column(s, 2) + str(val, 10, 2) + " " + column(s, 4) +
                              " " + column(s, 5));
            }
            lines += out.size();
            sqlite3_finalize(s);
        }
        const double other = now() - t0;
        // Counts and totals are compared, not the text of the lines. A difference is reported on
        // stderr and the timing is still printed.
        if (lines != rec.lines.size() + pay.lines.size() || total != rec.total + pay.total)
            std::fprintf(stderr, "overdue differs: %zu vs %zu lines\n", lines, rec.lines.size() + pay.lines.size());
        line("overdue_" + std::to_string(2 * n) + "_entries_" + std::to_string(lines) + "_overdue", ours, other);
    }

    // ============================================================ chart by code
    {
        double t0 = now();
        if (!QVABRIR({formatDescriptor("DXOCCC", "CCC", {"DXOCCC", "DXOCCCC", "DXOCCCX"}),
                      formatDescriptor("DXOCTA", "CONTA", {"DXOCTA", "DXOCTAN", "DXOCTAC", "DXOCTAT", "DXOCTAX"}),
                      formatDescriptor("DXOSCT", "SUB", {"DXOSCT", "DXOSCTC", "DXOSCTN", "DXOSCTX"})}))
            return 1;
        if (!openTextBuffer(textBufferSettings('N'))) return 1;
        // The lines are kept in memory after being written to the buffer, because they are counted
        // against SQLite's once the clock has stopped.
        const std::vector<reports::ChartLine> chart = reports::chartOfAccounts(true);
        reports::writeChart(chart);
        areas::close(98);
        QVFECHAR();
        const double ours = now() - t0;

        t0 = now();
        sqlite3_stmt* s = nullptr;
        // The left joins return a centre without accounts, or an account without sub-accounts, as
        // a row with nulls. The ordering keeps rows of one centre together, and within it those of
        // one account, which the change-of-group tests in the loop below depend on.
        check(sqlite3_prepare_v2(db,
                                 "SELECT cc.cod, cc.coc, cc.des, ct.coc, ct.des, sc.sub, sc.nom FROM cc "
                                 "LEFT JOIN ct ON ct.cc1 = cc.cod LEFT JOIN sc ON sc.ccc = ct.cc1 AND sc.cod = ct.coc "
                                 "ORDER BY cc.coc, cc.des, ct.coc, sc.sub",
                                 -1, &s, nullptr),
              db, "prepare chart");
        check(sqlite3_exec(db, "BEGIN; DELETE FROM buf", nullptr, nullptr, nullptr), db, "begin");
        // Prepared straight into the inserter's statement through the reference, so step() runs it
        // and the final prepare(nullptr) acts on it.
        check(sqlite3_prepare_v2(db, "INSERT INTO buf(des) VALUES(?)", -1, &ins, nullptr), db, "prepare buf");
        std::string centre, account;
        std::size_t lines = 0;
        // The parameter hides the line() function that prints results, so that function cannot be
        // called inside this lambda.
        auto put = [&](const std::string& line) {
            bindText(ins, 1, line);
            step();
            ++lines;
        };
        while (sqlite3_step(s) == SQLITE_ROW) {
            // On a new centre a blank line closes the previous one, except before the first. The
            // account is cleared so that the new centre's first account is printed even if its
            // code equals the last one seen.
            if (column(s, 0) != centre) {
                if (!centre.empty()) put(space(75));
                centre = column(s, 0);
                account.clear();
                if (sqlite3_column_type(s, 3) != SQLITE_NULL) put("!" + column(s, 1) + " " + column(s, 2));
            }
            // A centre without accounts yields a single row with nulls; it gets neither a heading
            // nor account lines.
            if (sqlite3_column_type(s, 3) == SQLITE_NULL) continue;
            // The join repeats the account on each of its five sub-account rows, so its line is
            // written only when the code changes.
            if (column(s, 3) != account) {
                account = column(s, 3);
                put("!" + space(11) + account + " " + column(s, 4));
            }
            // Each level is indented by eleven more characters, a ten-character code and a blank.
            // In all the loop and the two closing blanks write 299 separators, 300 centres, 6,000
            // accounts, 30,000 sub-accounts and 2 blanks: 36,601 lines.
            if (sqlite3_column_type(s, 5) != SQLITE_NULL) put("!" + space(22) + column(s, 5) + " " + column(s, 6));
        }
        put(space(75));
        put(space(75));
        sqlite3_finalize(s);
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
        const double other = now() - t0;
        std::size_t ourLines = 0;
        // Page breaks are entries in our list but have no counterpart among SQLite's lines, so
        // they are left out of the count.
        for (const reports::ChartLine& l : chart) ourLines += l.kind == reports::ChartLine::NewPage ? 0 : 1;
        if (lines != ourLines) std::fprintf(stderr, "chart differs: %zu vs %zu lines\n", lines, ourLines);
        line("chart_by_code_300_centres_6000_accounts_30000_subaccounts", ours, other);
    }
    // sqlite3_close refuses a connection that still has unfinalized statements, so the shared
    // insert is replaced by null first.
    in.prepare(nullptr);
    sqlite3_close(db);
    bench::removeFolder(dir);
    return 0;
}
