// The income and expense report by cost centre and account (member F) and
// the daily summary with a bank, against SQLite, in one run on the same
// machine and the same data: half receivables, half payables of one year,
// 200 accounts in 30 cost centres, five banks, three locations. SQLite
// computes the same groups with GROUP BY ... ORDER BY over the same rows,
// each table indexed on the date the report reads it by.
//   report_f      the year's entries by payment date, grouped by cost centre
//                 and account (ours also keeps every line, ordered)
//   daily_bank    the year's entries of one bank by due date, day by day
// Prints one line per comparison: name ours_s other_s ratio (processor
// seconds of this process).
// Usage: bench_income_expense_bench [entries] [folder]
#include <sqlite3.h>

#include <cstdio>
#include <ctime>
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
#include "statements/income_expense.h"

using namespace rv;
using namespace rv::dbf;
namespace fs = std::filesystem;

using rv::bench::check;
using rv::bench::cpuNow;
using rv::bench::keyOf;
using rv::bench::line;
using rv::bench::createTable;

namespace {

// Generates a year of receivables and payables in memory, writes the same entries to the DBF
// tables and to SQLite, then runs the report and the daily summary on each side, measured in
// processor time. The chart of accounts comes first because the entries draw their accounts from
// it. The entry vectors must live until the SQLite rows are inserted, since their texts are bound
// without copying. Each timed pair ends with a comparison of totals, which warns on the standard
// error but still lets the result line print.
struct Entry {
    std::string dat, dtp, ymdDat, ymdDtp, cc1, ccc, des, sit, loc, ban;
    long long cents;
};

// Builds the index file from the rows already in the table and attaches it as an order, so the
// calls come after the rows are appended and committed.
void buildOrder(Table& t, const fs::path& dir, const std::string& file, const std::string& tag) {
    t.addOrder(indexOn(t, keyOf(file, tag), (dir / (tag + ".NTX")).string()));
}

}  // namespace

int main(int argc, char** argv) {
    const size_t n = argc > 1 ? size_t(std::stoul(argv[1])) : 1000000;
    const fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "rv-ie-bench";
    // Whatever the folder held is deleted, also when it was named on the command line, and the
    // folder is removed again at the end.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::fprintf(stderr, "%zu entries, folder %s\n", n, dir.c_str());

    // The chart: 30 cost centres, 200 accounts; banks and locations.
    auto ccc = createTable(dir, "DXOCCC");
    auto cta = createTable(dir, "DXOCTA");
    auto sct = createTable(dir, "DXOSCT");
    auto loc = createTable(dir, "DXOLOC");
    auto ban = createTable(dir, "DXOBAN");
    auto sal = createTable(dir, "DXOSAL");
    std::vector<std::pair<std::string, std::string>> accounts;  // CC1, DES
    // One scratch buffer for all of main, which makeEntries also writes through its capture. Each
    // text must be copied into a string or a table before the next snprintf overwrites it.
    char b[96];
    for (int c = 1; c <= 30; ++c) {
        std::snprintf(b, sizeof b, "%03d", c);
        ccc->appendBlank();
        ccc->setText("COD", b);
        std::snprintf(b, sizeof b, "CENTRO DE CUSTO %02d", c);
        ccc->setText("DES", b);
    }
    for (int a = 1; a <= 200; ++a) {
        // Deals the accounts round the centres: account 31 returns to centre 1. As 200 = 6 * 30 +
        // 20, centres 1 to 20 get seven accounts and 21 to 30 get six.
        const int c = 1 + (a - 1) % 30;
        std::snprintf(b, sizeof b, "%03d", c);
        const std::string cc1 = b;
        std::snprintf(b, sizeof b, "CONTA DE DESPESAS E RECEITAS %03d", a);
        cta->appendBlank();
        cta->setText("DES", b);
        cta->setText("CC1", cc1);
        accounts.push_back({cc1, b});
    }
    for (const char* l : {"1", "2", "3"}) {
        loc->appendBlank();
        loc->setText("LOC", l);
        loc->setText("DES", std::string("LOJA ") + l);
    }
    for (int k = 1; k <= 5; ++k) {
        std::snprintf(b, sizeof b, "%02d", k);
        ban->appendBlank();
        ban->setText("COD", b);
        ban->setText("DES", std::string("BANCO ") + b);
        sal->appendBlank();
        sal->setText("BAN", b);
        // Dated the day before the year the queries cover, so each bank enters it with 100000000
        // at two decimals, that is 1,000,000.00.
        sal->setText("DAT", "31/12/2024");
        sal->setScaled(sal->fieldIndex("VAL"), 100000000, 2);
    }
    // sct is not in the list: it received no rows, and its order below is built over an empty
    // table.
    for (Table* t : {ccc.get(), cta.get(), loc.get(), ban.get(), sal.get()}) t->commit();
    buildOrder(*ccc, dir, "DXOCCC", "DXOCCCC");
    buildOrder(*cta, dir, "DXOCTA", "DXOCTA");
    buildOrder(*sct, dir, "DXOSCT", "DXOSCTC");
    buildOrder(*loc, dir, "DXOLOC", "DXOLOC");
    buildOrder(*ban, dir, "DXOBAN", "DXOBAN");
    buildOrder(*sal, dir, "DXOSAL", "DXOSAL");

    // The entries of 2025: due and paid in the year (a paid entry a few
    // days after its due date).
    std::mt19937 rng(58);
    auto makeEntries = [&](size_t count, const char* paid) {
        std::vector<Entry> out(count);
        for (Entry& e : out) {
            const unsigned m = 1 + unsigned(rng() % 12), d = 1 + unsigned(rng() % 28);
            std::snprintf(b, sizeof b, "%02u/%02u/2025", d, m);
            e.dat = b;
            std::snprintf(b, sizeof b, "2025%02u%02u", m, d);
            e.ymdDat = b;
            e.sit = rng() % 3 ? paid : "A";
            // A paid entry is dated up to four days after its due date but not past the 28th, a
            // day every month has, so it stays in the year: due on the 26th, plus 4, gives 28. An
            // open one repeats its due date.
            const unsigned pd = e.sit == "A" ? d : std::min(28u, d + unsigned(rng() % 5));
            std::snprintf(b, sizeof b, "%02u/%02u/2025", pd, m);
            // Dates are kept in two forms: day first for the tables, year first for SQLite, where
            // comparing the texts must follow the calendar.
            e.dtp = b;
            std::snprintf(b, sizeof b, "2025%02u%02u", m, pd);
            e.ymdDtp = b;
            const auto& acc = accounts[rng() % accounts.size()];
            e.cc1 = acc.first;
            e.ccc = acc.second;
            std::snprintf(b, sizeof b, "LANCAMENTO %06u", unsigned(rng() % 1000000));
            e.des = b;
            e.loc = std::string(1, char('1' + rng() % 3));
            std::snprintf(b, sizeof b, "%02u", 1 + unsigned(rng() % 5));
            e.ban = b;
            e.cents = 1 + (long long)(rng() % 500000);
        }
        return out;
    };
    // An odd n gives its extra entry to the payables, so the two still add up to n.
    const std::vector<Entry> rec = makeEntries(n / 2, "R"), dxo = makeEntries(n - n / 2, "P");
    auto fill = [&](const std::string& file, const std::vector<Entry>& entries) {
        auto t = createTable(dir, file);
        const int iCod = t->fieldIndex("COD"), iDat = t->fieldIndex("DAT"), iDtp = t->fieldIndex("DTP"),
                  iVal = t->fieldIndex("VAL"), iCc1 = t->fieldIndex("CC1"), iCcc = t->fieldIndex("CCC"),
                  iSit = t->fieldIndex("SIT"), iLoc = t->fieldIndex("LOC"), iBan = t->fieldIndex("BAN"),
                  iDes = t->fieldIndex("DES");
        for (const Entry& e : entries) {
            t->appendBlank();
            t->setText(iCod, "2025010112000");
            t->setText(iDat, e.dat);
            t->setText(iDtp, e.dtp);
            // Amounts stay whole cents on both sides: 12345 is 123.45 here and the integer 12345
            // in SQLite, so the totals can be compared exactly.
            t->setScaled(iVal, e.cents, 2);
            t->setText(iCc1, e.cc1);
            t->setText(iCcc, e.ccc);
            t->setText(iSit, e.sit);
            t->setText(iLoc, e.loc);
            t->setText(iBan, e.ban);
            t->setText(iDes, e.des);
        }
        t->commit();
        return t;
    };
    auto trec = fill("COMREC", rec);
    auto tdxo = fill("COMDXO", dxo);

    sqlite3* db = nullptr;
    check(sqlite3_open((dir / "ie.sqlite").string().c_str(), &db), db, "open");
    // Speeds up the load by giving up rollback and crash protection, which a database made afresh
    // on each run can do without.
    check(sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr), db, "pragma");
    check(sqlite3_exec(db, "CREATE TABLE centre(cod TEXT PRIMARY KEY, des TEXT)", nullptr, nullptr, nullptr), db,
          "centre");
    for (int c = 1; c <= 30; ++c) {
        std::snprintf(b, sizeof b, "INSERT INTO centre VALUES('%03d','CENTRO DE CUSTO %02d')", c, c);
        check(sqlite3_exec(db, b, nullptr, nullptr, nullptr), db, "centre row");
    }
    for (const char* table : {"rec", "dxo"}) {
        const std::string t = table;
        check(sqlite3_exec(db, ("CREATE TABLE " + t + "(ymd TEXT, dtp TEXT, val INTEGER, cc1 TEXT, ccc TEXT, des TEXT, "
                                "sit TEXT, loc TEXT, ban TEXT)").c_str(), nullptr, nullptr, nullptr), db, "create");
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
        sqlite3_stmt* ins = nullptr;
        check(sqlite3_prepare_v2(db, ("INSERT INTO " + t + " VALUES(?,?,?,?,?,?,?,?,?)").c_str(), -1, &ins, nullptr),
              db, "prepare");
        // Both branches are const vectors, so the loop refers to one of them without a copy.
        // SQLITE_STATIC depends on this: the texts must stay in place until the step has run.
        for (const Entry& e : t == "rec" ? rec : dxo) {
            sqlite3_bind_text(ins, 1, e.ymdDat.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 2, e.ymdDtp.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int64(ins, 3, e.cents);
            sqlite3_bind_text(ins, 4, e.cc1.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 5, e.ccc.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 6, e.des.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 7, e.sit.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 8, e.loc.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 9, e.ban.c_str(), -1, SQLITE_STATIC);
            check(sqlite3_step(ins), db, "insert");
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
        // Member F filters on dtp and the daily summary on ymd, hence an index for each.
        check(sqlite3_exec(db, ("CREATE INDEX " + t + "_dtp ON " + t + "(dtp); CREATE INDEX " + t + "_ymd ON " + t +
                                "(ymd)").c_str(), nullptr, nullptr, nullptr), db, "index");
    }
    check(sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr), db, "analyze");
    // Runs the query once per table, with $T replaced by the table's name, and adds the given
    // column over the rows of both. Fetching all the rows makes SQLite deliver each group, and the
    // sum is checked against our totals.
    auto runSql = [&](const std::string& sql, int sumColumn) {
        long long sum = 0;
        for (const char* table : {"rec", "dxo"}) {
            std::string q = sql;
            for (std::size_t at; (at = q.find("$T")) != std::string::npos;) q.replace(at, 2, table);
            sqlite3_stmt* st = nullptr;
            check(sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr), db, "prepare");
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) sum += sqlite3_column_int64(st, sumColumn);
            // rc holds the code that ended the loop, so a failure while reading does not pass for
            // the end of the rows.
            check(rc, db, "step");
            sqlite3_finalize(st);
        }
        return sum;
    };
    auto cents = [](Money m) { return (long long)m.cents(); };

    // ------------------------------------------------------------ member F
    statements::IeTables tables{*trec, *tdxo, *ccc, *cta, sct.get(), *loc};
    statements::IeQuery q;
    q.member = statements::IeMember::CostCentreAccount;
    q.from = "01/01/2025";
    q.to = "31/12/2025";
    double t0 = cpuNow();
    const statements::IeReport r = statements::computeIncomeExpense(tables, q);
    const double oursF = cpuNow() - t0;
    t0 = cpuNow();
    // The generated payment dates all lie in 2025 and no location is L, so the conditions drop
    // nothing and the sum covers all n entries. The argument 2 is that sum's column, counted from
    // 0.
    const long long sqlF = runSql(
        "SELECT centre.des, $T.ccc, sum(val) FROM $T LEFT JOIN centre ON centre.cod = $T.cc1 "
        "WHERE dtp >= '20250101' AND dtp <= '20251231' AND loc <> 'L' "
        "GROUP BY $T.cc1, $T.ccc ORDER BY substr(centre.des, 1, 20), $T.cc1, $T.ccc",
        2);
    const double sqliteF = cpuNow() - t0;
    // Expenses are added, not subtracted, because runSql adds the positive cents of both tables.
    if (cents(r.receipts.total) + cents(r.expenses.total) != sqlF)
        std::fprintf(stderr, "report totals differ: %lld %lld\n", cents(r.receipts.total) + cents(r.expenses.total), sqlF);
    line("report_f", oursF, sqliteF);

    // ------------------------------------------------------- daily summary
    statements::DailyQuery d;
    d.from = "01/01/2025";
    d.to = "31/12/2025";
    d.bank = "01";
    t0 = cpuNow();
    const statements::DailySummary s = statements::computeDailySummary({*trec, *tdxo, *ban, *sal}, d);
    const double oursDaily = cpuNow() - t0;
    t0 = cpuNow();
    // About one entry in five has bank 01, and days stop at 28, so each table gives at most 12 *
    // 28 = 336 groups.
    const long long sqlDaily = runSql(
        "SELECT ymd, count(*), sum(val) FROM $T WHERE ymd >= '20250101' AND ymd <= '20251231' AND ban = '01' "
        "GROUP BY ymd ORDER BY ymd",
        2);
    const double sqliteDaily = cpuNow() - t0;
    if (cents(s.receipts) + cents(s.expenses) != sqlDaily)
        std::fprintf(stderr, "daily totals differ: %lld %lld\n", cents(s.receipts) + cents(s.expenses), sqlDaily);
    line("daily_bank", oursDaily, sqliteDaily);

    // Closed before the folder that holds its file is removed.
    sqlite3_close(db);
    bench::removeFolder(dir);
    return 0;
}
