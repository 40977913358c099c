// The projection of automatic monthly entries over a month of 20,000
// automatic entries (15,000 payables, 5,000 receivables with three partial
// instalments each) and the readjustment of 500,000 later receivables that
// carry an index type, against SQLite doing the same in one transaction on
// tables with the same ten indexes each:
//   INSERT ... SELECT the payables of the month not yet copied,
//   INSERT ... SELECT the receivables and their partial instalments,
//   UPDATE the open receivables with an index type from the month on.
// Both flush to disk at the end (SQLite's default journal and synchronous
// mode; our passes' commits). Ours runs the whole projection as the screen
// does: the parameter record's guard, the plan read through the date
// orders, the writes under the locks, AUT.
// Prints: name ours_s other_s ratio.
// Usage: bench_projection_bench [later_receivables] [folder]
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/bench_sqlite.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "platform/dbf/table.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "registers/projection.h"
#include "schema/build.h"
#include "schema/registry.h"

using namespace rv;
namespace fs = std::filesystem;

using rv::bench::check;
using rv::bench::createEntryIndexes;
using rv::bench::exec;
using rv::bench::now;

namespace {

constexpr int kPayables = 15000;
constexpr int kReceivables = 5000;
// With its first instalment, a receivable has four: the partial ones are described as 2/4, 3/4 and
// 4/4.
constexpr int kPartials = 3;
constexpr int kNoise = 5000;  // entries of the month that are not automatic

// One row for either table. lan marks an automatic entry, jur holds the index type, and ttt is "*"
// on a partial instalment, which shares the cod of the receivable it belongs to. partner is stored
// in FOR for payables and in CLI for receivables.
struct Entry {
    bool payable;
    std::string cod, des, dat;
    long long cents;
    bool lan;
    std::string ttt, jur, sit, loc, ccc, cc1, ban, doc;
    int partner;
};

// The parts are passed on as they are, so callers keep the month within 1 to 12 and the day within
// 28.
std::string dayIn(int year, int month, int day) { return formatDate(Ymd{year, month, day}); }

// Builds the rows that both sides load: first the payables of March 2026, then its receivables,
// each automatic one followed by its partial instalments, then the later receivables. With the
// default of 500,000 later ones this makes 20,000 + 25,000 + 500,000 = 545,000 entries.
std::vector<Entry> makeEntries(int later) {
    std::vector<Entry> e;
    // Takes what differs between the kinds of entry and derives the local, account, bank, document
    // and partner from i, so the other columns vary in the same way for all of them.
    auto add = [&](bool payable, std::string cod, std::string des, std::string dat, long long cents, bool lan,
                   std::string ttt, std::string jur, const std::string& sit, int i) {
        e.push_back({payable, std::move(cod), std::move(des), std::move(dat), cents, lan, std::move(ttt),
                     std::move(jur), sit, std::to_string(i % 3), "CONTA " + std::to_string(i % 50), "001",
                     strzero(1 + i % 5, 2), strzero(i % 100000, 10), 1 + i % 900});
    };
    // The first 15,000 are automatic and the last 5,000 are not; the projection has to read past
    // those without copying them.
    for (int i = 0; i < kPayables + kNoise; ++i)
        add(true, "2026030109" + strzero(i, 5), "DESPESA " + std::to_string(i), dayIn(2026, 3, 1 + i % 28),
            10000 + i, i < kPayables, "", "", "A", i);
    for (int i = 0; i < kReceivables + kNoise; ++i) {
        const std::string cod = "2026030110" + strzero(i, 5);
        const int day = 1 + i % 28;
        add(false, cod, "RECEITA " + std::to_string(i), dayIn(2026, 3, day), 50000 + i, i < kReceivables, "", "", "A", i);
        // Partial instalments fall on the same day in April, May and June and are not automatic
        // themselves. They are projected only through the receivable whose code they share.
        if (i < kReceivables)
            for (int k = 1; k <= kPartials; ++k)
                add(false, cod, "RECEITA " + std::to_string(i) + " " + std::to_string(k + 1) + "/4",
                    dayIn(2026, 3 + k, day), 20000 + i, false, "*", "", "A", i);
    }
    for (int i = 0; i < later; ++i) {
        // Spreads the rows over 120 months counted from January 2026. Month 4 is April 2026, and
        // month 123 gives year 2026 + 122 / 12 = 2036 and month 1 + 122 % 12 = 3, March 2036.
        const int month = 4 + i % 120;
        // The code is L and 14 digits, 15 characters like the other codes. Every tenth row has
        // situation R and must not be readjusted, which leaves 450,000 of 500,000 to change.
        add(false, "L" + strzero(i, 14), "ALUGUEL " + std::to_string(i % 1000),
            dayIn(2026 + (month - 1) / 12, 1 + (month - 1) % 12, 1 + i % 28), 100000 + i % 77777, false, "", "IGPM",
            i % 10 == 0 ? "R" : "A", i);
    }
    return e;
}

// The tables with every index file, filled with the entries.
void makeTables(const std::string& folder, const std::vector<Entry>& entries) {
    for (const char* file : {"COMDXO", "COMREC", "DXOPAR", "DXOREA", "DXOTIP"})
        schema::createTable(*schema::findTable(file), folder);
    for (const char* file : {"COMDXO", "COMREC"}) {
        // The fourth letter tells the files apart: D in COMDXO, R in COMREC. The flag then selects
        // the entries, the partner field and whether TTT and JUR are written.
        const bool payables = file[3] == 'D';
        auto t = dbf::Table::open(schema::fileIn(folder, file, ".DBF"), dbf::OpenMode::Exclusive);
        for (const Entry& x : entries) {
            if (x.payable != payables) continue;
            t->appendBlank();
            t->setText("COD", x.cod);
            t->setText("DES", x.des);
            t->setText("DAT", x.dat);
            t->setText("DTP", x.dat);
            t->setMoney("VAL", Money::fromCents(x.cents));
            t->setMoney("VAA", Money());
            t->setLogical("LAN", x.lan);
            t->setText("SIT", x.sit);
            t->setText("LOC", x.loc);
            t->setText("CCC", x.ccc);
            t->setText("CC1", x.cc1);
            t->setText("BAN", x.ban);
            t->setText("DOC", x.doc);
            t->setInt(payables ? "FOR" : "CLI", x.partner);
            if (!payables) {
                t->setText("TTT", x.ttt);
                t->setText("JUR", x.jur);
            }
        }
        // Built from the finished table, so the appends above do not have to maintain any index.
        for (const schema::IndexDef& i : schema::findTable(file)->indexes)
            schema::buildIndexFile(*t, schema::fileIn(folder, i.tag, ".NTX"), i.key);
        t->close();
    }
    auto par = dbf::Table::open(schema::fileIn(folder, "DXOPAR", ".DBF"), dbf::OpenMode::Exclusive);
    // The projection takes its guard on the parameter record, so one must exist before it runs.
    par->appendBlank();
    par->setText("AUT", "01/02/2026");
    par->close();
    auto reaj = dbf::Table::open(schema::fileIn(folder, "DXOREA", ".DBF"), dbf::OpenMode::Exclusive);
    reaj->appendBlank();
    reaj->setText("COD", "IGPM");
    reaj->setText("DAT", "03/2026");
    // This rate must agree with SQLite's UPDATE, which adds val * 150000 / 10000000, or 1.5 %. The
    // 5000000 added there is half the divisor and rounds to the nearest cent: 100,034 cents gain
    // 1,501 and become 101,535.
    reaj->setNumber("IND", "1.5");
    for (const schema::IndexDef& i : schema::findTable("DXOREA")->indexes)
        schema::buildIndexFile(*reaj, schema::fileIn(folder, i.tag, ".NTX"), i.key);
    reaj->close();
}

// SQLite: the same rows and the same ten orders per table.
void makeSqlite(sqlite3* db, const std::vector<Entry>& entries) {
    // The inserts below name no columns, so their values must follow this order exactly. dat and
    // dtp have a key column beside them because the shown form, with the day first, does not sort
    // by date.
    const char* columns =
        "(cod TEXT, des TEXT, dat TEXT, datk TEXT, dtp TEXT, dtpk TEXT, dtek TEXT, val INTEGER, vaa INTEGER, "
        "partner INTEGER, loc TEXT, urv INTEGER, ccc TEXT, cc1 TEXT, ban TEXT, ped TEXT, noc TEXT, doc TEXT, "
        "sit TEXT, lan INTEGER, res TEXT, vnf INTEGER, ttt TEXT, jur TEXT, dtu TEXT)";
    for (const char* t : {"comdxo", "comrec"}) exec(db, ("CREATE TABLE " + std::string(t) + columns).c_str());
    // The indexes are created before the load, and the projection's own inserts and updates have
    // to maintain them while the clock runs.
    createEntryIndexes(db, true);
    createEntryIndexes(db, false);
    exec(db, "BEGIN");
    // Element 0 inserts payables and element 1 receivables, the same order the loop below uses to
    // pick one for each entry.
    sqlite3_stmt* ins[2] = {};
    for (int k = 0; k < 2; ++k)
        check(sqlite3_prepare_v2(db,
                                 k ? "INSERT INTO comrec VALUES (?,?,?,?,?,?,'',?,0,?,?,0,?,?,?,'','',?,?,?,'',0,?,?,'')"
                                   : "INSERT INTO comdxo VALUES (?,?,?,?,?,?,'',?,0,?,?,0,?,?,?,'','',?,?,?,'',0,?,?,'')",
                                 -1, &ins[k], nullptr),
              db, "prepare");
    for (const Entry& x : entries) {
        sqlite3_stmt* s = ins[x.payable ? 0 : 1];
        const std::string key = dateToKey(x.dat);
        int n = 1;
        // The same date goes into dat and dtp, each with its key. The binds run in placeholder
        // order, 17 in all, and skip the columns fixed in the SQL.
        for (const std::string* v : {&x.cod, &x.des, &x.dat, &key, &x.dat, &key})
            sqlite3_bind_text(s, n++, v->c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, n++, x.cents);
        sqlite3_bind_int(s, n++, x.partner);
        for (const std::string* v : {&x.loc, &x.ccc, &x.cc1, &x.ban, &x.doc, &x.sit})
            sqlite3_bind_text(s, n++, v->c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(s, n++, x.lan ? 1 : 0);
        for (const std::string* v : {&x.ttt, &x.jur}) sqlite3_bind_text(s, n++, v->c_str(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(s), db, "insert");
        sqlite3_reset(s);
    }
    for (sqlite3_stmt* s : ins) sqlite3_finalize(s);
    exec(db, "COMMIT");
}

// The projection of 03/2026 into 04/2026 in one transaction; the rows changed.
long long projectSqlite(sqlite3* db) {
    // Sums the rows of the four statements. With the defaults these are 15,000 payables, 15,000
    // partial instalments, 5,000 receivables and 450,000 readjusted, 485,000 in all.
    long long changed = 0;
    auto run = [&](const char* sql) {
        exec(db, sql);
        // sqlite3_changes reports the latest statement only, so it has to be read straight after
        // each one.
        changed += sqlite3_changes(db);
    };
    exec(db, "BEGIN");
    // Payables: the copy's date is the source's day in April; no copy where
    // one of that date and description exists.
    run("INSERT INTO comdxo (cod, des, dat, datk, dtp, dtpk, dtek, val, vaa, partner, loc, urv, ccc, cc1, ban, ped, "
        "noc, doc, sit, lan, res, vnf, ttt, jur, dtu) "
        "SELECT substr(dat,1,3) || '04/2026' || substr(cod,11,5), des, substr(dat,1,3) || '04/2026', "
        "'202604' || substr(datk,7,2), substr(dat,1,3) || '04/2026', '202604' || substr(datk,7,2), '', val, val, "
        "partner, loc, urv, ccc, cc1, ban, '', '', '', 'A', lan, '', 0, '', '', '' FROM comdxo s "
        "WHERE datk >= '20260301' AND datk < '20260332' AND lan = 1 AND NOT EXISTS "
        "(SELECT 1 FROM comdxo e WHERE e.datk = '202604' || substr(s.datk,7,2) AND e.des = s.des)");
    // Receivables: their partial instalments first (by the source's code),
    // then the copies.
    run("INSERT INTO comrec (cod, des, dat, datk, dtp, dtpk, dtek, val, vaa, partner, loc, urv, ccc, cc1, ban, ped, "
        "noc, doc, sit, lan, res, vnf, ttt, jur, dtu) "
        "SELECT substr(s.dat,1,3) || '04/2026' || substr(s.cod,11,5), p.des, "
        "strftime('%d/%m/%Y', date(substr(p.datk,1,4) || '-' || substr(p.datk,5,2) || '-' || substr(p.datk,7,2), "
        "'+1 month')), strftime('%Y%m%d', date(substr(p.datk,1,4) || '-' || substr(p.datk,5,2) || '-' || "
        "substr(p.datk,7,2), '+1 month')), '', '', '', p.val, s.val, s.partner, s.loc, s.urv, s.ccc, s.cc1, s.ban, '', "
        "'', p.doc, 'A', s.lan, s.res, s.vnf, '*', '', '' FROM comrec s JOIN comrec p ON p.cod = s.cod AND p.ttt = '*' "
        "WHERE s.datk >= '20260301' AND s.datk < '20260332' AND s.lan = 1 AND s.ttt <> '*'");
    // The new code is the new date followed by the last five digits of the old one:
    // 202603011000007, due on the 8th, becomes 08/04/202600007. The statement above builds its
    // codes the same way, so the projected partial instalments still share the code of their
    // receivable. Unlike the payables, these copies keep doc, res and vnf and are made without
    // looking for an existing entry.
    run("INSERT INTO comrec (cod, des, dat, datk, dtp, dtpk, dtek, val, vaa, partner, loc, urv, ccc, cc1, ban, ped, "
        "noc, doc, sit, lan, res, vnf, ttt, jur, dtu) "
        "SELECT substr(dat,1,3) || '04/2026' || substr(cod,11,5), des, substr(dat,1,3) || '04/2026', "
        "'202604' || substr(datk,7,2), substr(dat,1,3) || '04/2026', '202604' || substr(datk,7,2), '', val, val, "
        "partner, loc, urv, ccc, cc1, ban, '', '', doc, 'A', lan, res, vnf, '', '', '' FROM comrec "
        "WHERE datk >= '20260301' AND datk < '20260332' AND lan = 1 AND ttt <> '*'");
    // The open receivables with an index type, from the month on, by 1.5 %.
    run("UPDATE comrec SET vaa = val, val = val + (val * 150000 + 5000000) / 10000000, dtu = '03/2026' "
        "WHERE datk >= '20260301' AND jur <> '' AND sit = 'A'");
    exec(db, "COMMIT");
    return changed;
}

}  // namespace

int main(int argc, char** argv) {
    const int later = argc > 1 ? std::stoi(argv[1]) : 500000;
    fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "rv-projection-bench";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string folder = dir.string() + "/";

    // The same list feeds the table files and SQLite, so a difference in the result comes from the
    // projections and not from the data.
    const std::vector<Entry> entries = makeEntries(later);
    makeTables(dir.string(), entries);
    std::fprintf(stderr, "%zu entries (%d payables and %d receivables of 03/2026 automatic, %d later receivables), folder %s\n",
                 entries.size(), kPayables, kReceivables, later, dir.c_str());

    // ---------------------------------------------------------------- ours
    double ours;
    long long oursChanged;
    {
        Runtime& r = Runtime::reset();
        r.DIRE_REDE = folder;
        r.DIR_FILL = folder;
        if (!openProjectionTables()) return 1;
        const double t0 = now();
        // The guard is taken before the plan is read and stays inside the timed span, as does
        // finishProjection at the end.
        if (!takeProjectionGuard()) return 1;
        const ProjectionPlan plan = planProjection("03/2026", "04/2026");
        const double t1 = now();
        const ProjectionOutcome o = writeProjection(plan);
        // The finishing step is evaluated first, so it runs before the outcome is examined. A
        // projection that did not commit, or that skipped any entry, ends the run without a
        // result.
        if (!finishProjection("04/2026") || !o.committed || !o.skipped.empty()) return 1;
        ours = now() - t0;
        QVFECHAR();
        // Adds the same kinds of change that projectSqlite counts, so the two totals can be
        // compared directly.
        oursChanged = o.made + o.partials + o.readjusted;
        std::fprintf(stderr, "ours: plan %.3f s, writes %.3f s; %d copies, %d partial instalments, %d readjusted\n",
                     t1 - t0, ours - (t1 - t0), o.made, o.partials, o.readjusted);
    }

    // ---------------------------------------------------------------- SQLite
    double other;
    long long otherChanged;
    {
        sqlite3* db = nullptr;
        check(sqlite3_open((dir / "projection.db").c_str(), &db), db, "open");
        // Loading SQLite stays outside the clock, as makeTables does for our side.
        makeSqlite(db, entries);
        const double t0 = now();
        otherChanged = projectSqlite(db);
        other = now() - t0;
        sqlite3_close(db);
    }
    // A different number of changed rows means the two sides did different work, so the run fails
    // before it prints a ratio. The working folder is then left in place.
    if (oursChanged != otherChanged) {
        std::fprintf(stderr, "rows written differ: ours %lld, sqlite %lld\n", oursChanged, otherChanged);
        return 1;
    }
    std::printf("projection_%d_entries_%d_readjusted %.4f %.4f %.2f\n", kPayables + kReceivables, later, ours, other,
                other > 0 ? ours / other : 0.0);
    // The table files are let go before their folder is deleted.
    rt().areas.closeAll();
    fs::remove_all(dir);
    return 0;
}
