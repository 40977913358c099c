// The monthly closing over 1,000,000 entries (half payables, half
// receivables, ten orders each, 40 % settled before the cut-off, one in
// twenty with a memo), against SQLite doing the same on tables with the same
// ten indexes each: DELETE the settled entries before the cut-off, then
// VACUUM (the file rewritten with every index rebuilt). Ours runs the whole
// closing as the screen does: exclusive use of both tables, the kept records
// written with their memos under new names, every order built, the crash-safe
// swap. Both flush to disk (SQLite's default journal and synchronous mode).
// Prints: name ours_s other_s ratio.
// Usage: bench_closing_bench [entries] [folder]
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/bench_sqlite.h"
#include "framework/runtime.h"
#include "platform/dbf/table.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "shell/closing.h"

using namespace rv;
namespace fs = std::filesystem;

using rv::bench::check;
using rv::bench::createEntryIndexes;
using rv::bench::exec;
using rv::bench::now;

namespace {

constexpr const char* kCutoff = "01/01/2026";

struct Entry {
    bool payable;
    std::string cod, des, dat, dtp, efe, sit, loc, ccc, ped, noc, doc, memo;
    long long cents;
    int partner;
};

// Entry i: due over 2024 to 2026; two in five settled before the cut-off
// (so purged), the others open, or settled on or after the cut-off.
std::vector<Entry> makeEntries(int count) {
    std::vector<Entry> e;
    e.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const bool payable = i % 2 == 0;
        const int k = (i / 2) % 5;
        const bool purged = k < 2;
        const Ymd due = purged ? Ymd{2024 + i % 2, 1 + i % 12, 1 + i % 28}
                               : (k == 2 ? Ymd{2026, 1 + i % 12, 1 + i % 28} : Ymd{2024 + i % 3, 1 + i % 12, 1 + i % 28});
        const std::string sit = purged || k == 2 ? (payable ? "P" : "R") : "A";
        const std::string dat = formatDate(due);
        e.push_back({payable, strzero(i, 15), "LANCAMENTO " + std::to_string(i % 40000), dat, dat,
                     payable ? dat : std::string(), sit, std::to_string(i % 3), "CONTA " + std::to_string(i % 60),
                     strzero(i % 5000, 8), strzero(i % 700, 8), strzero(i % 100000, 10),
                     i % 20 == 0 ? "observacao do lancamento " + std::to_string(i) : std::string(),
                     1000 + i % 900000, 1 + i % 900});
    }
    return e;
}

void makeTables(const std::string& folder, const std::vector<Entry>& entries) {
    for (const char* file : {"COMDXO", "COMREC", "DXOCLI"}) schema::createTable(*schema::findTable(file), folder);
    for (const char* file : {"COMDXO", "COMREC"}) {
        const bool payables = file[3] == 'D';
        auto t = dbf::Table::open(schema::fileIn(folder, file, ".DBF"), dbf::OpenMode::Exclusive);
        for (const Entry& x : entries) {
            if (x.payable != payables) continue;
            t->appendBlank();
            t->setText("COD", x.cod);
            t->setText("DES", x.des);
            t->setText("DAT", x.dat);
            t->setText("DTP", x.dtp);
            t->setText(payables ? "EFE" : "DTE", x.efe);
            t->setMoney("VAL", Money::fromCents(x.cents));
            t->setText("SIT", x.sit);
            t->setText("LOC", x.loc);
            t->setText("CCC", x.ccc);
            t->setText("PED", x.ped);
            t->setText("NOC", x.noc);
            t->setText("DOC", x.doc);
            t->setInt(payables ? "FOR" : "CLI", x.partner);
            if (!x.memo.empty()) t->setMemo("TEXTO", x.memo);
        }
        for (const schema::IndexDef& i : schema::findTable(file)->indexes)
            schema::buildIndexFile(*t, schema::fileIn(folder, i.tag, ".NTX"), i.key);
        t->close();
    }
}

// SQLite: the same rows (dates also as yyyymmdd keys) and the same ten orders per table.
void makeSqlite(sqlite3* db, const std::vector<Entry>& entries) {
    const char* columns =
        "(cod TEXT, des TEXT, dat TEXT, datk TEXT, dtpk TEXT, dtek TEXT, val INTEGER, partner INTEGER, loc TEXT, "
        "ccc TEXT, ped TEXT, noc TEXT, doc TEXT, sit TEXT, texto TEXT)";
    for (const char* t : {"comdxo", "comrec"}) exec(db, ("CREATE TABLE " + std::string(t) + columns).c_str());
    createEntryIndexes(db, true);
    createEntryIndexes(db, false);
    exec(db, "BEGIN");
    sqlite3_stmt* ins[2] = {};
    for (int k = 0; k < 2; ++k)
        check(sqlite3_prepare_v2(db, k ? "INSERT INTO comrec VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"
                                       : "INSERT INTO comdxo VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                                 -1, &ins[k], nullptr),
              db, "prepare");
    for (const Entry& x : entries) {
        sqlite3_stmt* s = ins[x.payable ? 0 : 1];
        const std::string datk = dateToKey(x.dat), dtpk = dateToKey(x.dtp), dtek = x.efe.empty() ? "" : dateToKey(x.efe);
        int n = 1;
        for (const std::string* v : {&x.cod, &x.des, &x.dat, &datk, &dtpk, &dtek})
            sqlite3_bind_text(s, n++, v->c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, n++, x.cents);
        sqlite3_bind_int(s, n++, x.partner);
        for (const std::string* v : {&x.loc, &x.ccc, &x.ped, &x.noc, &x.doc, &x.sit, &x.memo})
            sqlite3_bind_text(s, n++, v->c_str(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(s), db, "insert");
        sqlite3_reset(s);
    }
    for (sqlite3_stmt* s : ins) sqlite3_finalize(s);
    exec(db, "COMMIT");
}

// The purge and the rewrite; the rows left.
long long closeSqlite(sqlite3* db) {
    const std::string cutoff = dateToKey(kCutoff);
    exec(db, "BEGIN");
    exec(db, ("DELETE FROM comdxo WHERE sit = 'P' AND datk < '" + cutoff + "'").c_str());
    exec(db, ("DELETE FROM comrec WHERE sit = 'R' AND datk < '" + cutoff + "'").c_str());
    exec(db, "COMMIT");
    exec(db, "VACUUM");
    long long left = 0;
    for (const char* sql : {"SELECT count(*) FROM comdxo", "SELECT count(*) FROM comrec"}) {
        sqlite3_stmt* s = nullptr;
        check(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), db, "prepare");
        check(sqlite3_step(s), db, "count");
        left += sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
    }
    return left;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::stoi(argv[1]) : 1000000;
    fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "rv-closing-bench";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string folder = dir.string() + "/";

    const std::vector<Entry> entries = makeEntries(count);
    makeTables(dir.string(), entries);
    std::fprintf(stderr, "%zu entries, cut-off %s, folder %s\n", entries.size(), kCutoff, dir.c_str());

    // ---------------------------------------------------------------- ours
    double ours;
    long long oursLeft = 0;
    {
        Runtime& r = Runtime::reset();
        r.DIRE_REDE = folder;
        r.DIR_FILL = folder;
        const double t0 = now();
        const ClosingResult res = closeMonth(folder, kCutoff, false);
        ours = now() - t0;
        if (res.status != ClosingStatus::Done) {
            std::fprintf(stderr, "closing: %s\n", res.message.c_str());
            return 1;
        }
        for (const ClosedTable& t : res.tables) {
            oursLeft += t.kept;
            std::fprintf(stderr, "ours: %s kept %u, purged %u\n", t.file.c_str(), t.kept, t.purged);
        }
    }

    // ---------------------------------------------------------------- SQLite
    double other;
    long long otherLeft;
    {
        sqlite3* db = nullptr;
        check(sqlite3_open((dir / "closing.db").c_str(), &db), db, "open");
        makeSqlite(db, entries);
        const double t0 = now();
        otherLeft = closeSqlite(db);
        other = now() - t0;
        sqlite3_close(db);
    }
    if (oursLeft != otherLeft) {
        std::fprintf(stderr, "rows left differ: ours %lld, sqlite %lld\n", oursLeft, otherLeft);
        return 1;
    }
    std::printf("closing_%d_entries %.4f %.4f %.2f\n", count, ours, other, other > 0 ? ours / other : 0.0);
    fs::remove_all(dir);
    return 0;
}
