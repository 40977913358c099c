// The search by value over 200,000 entries of one location: ours walks the
// payables table, copies the location's entries (deleted ones too) into the
// user's work table and orders it in memory by STR(VAL,10,2), then seeks
// a value. SQLite, in the same process on the same data: the same walk of
// the payables table inserts the rows into a table of a file in one
// transaction, an index on the value is made, and the same query is
// answered (the first row from the value on, by value). Both keep their
// copy in a file of the same temporary folder.
// Prints: name ours_s other_s ratio.
// Usage: bench_searches_bench [entries] [folder]
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_clock.h"
#include "bench/bench_sqlite.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "ledger/searches.h"
#include "platform/dbf/table.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "schema/build.h"
#include "schema/registry.h"

using namespace rv;
namespace fs = std::filesystem;

using rv::bench::now;
using rv::bench::check;

namespace {

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::stoi(argv[1]) : 200000;
    fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "rv-searches-bench";
    fs::remove_all(dir);
    fs::create_directories(dir / "temp");
    const std::string folder = dir.string() + "/";
    const Money wanted = Money::parse("1500.00");

    // ---------------------------------------------------------------- the entries
    const std::string path = schema::createTable(*schema::findTable("COMDXO"), dir.string());
    {
        auto t = dbf::Table::open(path, dbf::OpenMode::Exclusive);
        const Ymd first{2020, 1, 1};
        for (int i = 0; i < n; ++i) {
            t->appendBlank();
            t->setText("LOC", "1");
            t->setText("DES", "LANCAMENTO " + std::to_string(i));
            t->setText("DAT", formatDate(addDays(first, i % 2000)));
            t->setText("DTP", formatDate(addDays(first, i % 2000)));
            t->setText("DOC", std::to_string(i % 100000));
            t->setText("CCC", "ALUGUEL");
            t->setText("SIT", i % 3 ? "A" : "P");
            t->setMoney("VAL", Money::fromCents(100 + std::int64_t(i) * 7919 % 500000));
            if (i % 50 == 0) t->deleteRecord();
        }
        t->commit();
        t->close();
    }
    std::fprintf(stderr, "%d entries of one location, folder %s\n", n, dir.c_str());

    // ---------------------------------------------------------------- ours
    double ours;
    std::string oursFound;
    {
        auto entries = dbf::Table::open(path, dbf::OpenMode::Shared);
        double t0 = now();
        auto copy = buildValueCopy(*entries, "1", true, (dir / "temp" / "FMANAGER.DBF").string());
        seekValue(*copy, wanted);
        ours = now() - t0;
        oursFound = copy->eof() ? "" : alltrim(str(copy->getMoney("VAL"), 10, 2));
        copy->close();
    }

    // ---------------------------------------------------------------- SQLite
    double other;
    std::string otherFound;
    {
        auto entries = dbf::Table::open(path, dbf::OpenMode::Shared);
        const std::string dbPath = (dir / "temp" / "work.db").string();
        double t0 = now();
        sqlite3* db = nullptr;
        check(sqlite3_open(dbPath.c_str(), &db), db, "open");
        check(sqlite3_exec(db,
                           "CREATE TABLE wor1 (sit TEXT, ccc TEXT, des TEXT, dat TEXT, doc TEXT, loc TEXT, val INTEGER,"
                           " dtp TEXT, pos INTEGER, del INTEGER)",
                           nullptr, nullptr, nullptr),
              db, "create");
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
        sqlite3_stmt* ins = nullptr;
        check(sqlite3_prepare_v2(db, "INSERT INTO wor1 VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", -1, &ins, nullptr), db,
              "prepare");
        const std::uint32_t count = entries->recCount();
        for (std::uint32_t i = 1; i <= count; ++i) {
            entries->goTo(i);
            if (entries->getText("LOC") != "1") continue;
            const std::string texts[] = {entries->getText("SIT"), left(entries->getText("CCC"), 20),
                                         entries->getText("DES"), entries->getText("DAT"),
                                         entries->getText("DOC"), entries->getText("LOC")};
            for (int k = 0; k < 6; ++k) sqlite3_bind_text(ins, k + 1, texts[k].c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(ins, 7, entries->getMoney("VAL").cents());
            const std::string dtp = entries->getText("DTP");
            sqlite3_bind_text(ins, 8, dtp.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(ins, 9, i);
            sqlite3_bind_int(ins, 10, entries->deleted() ? 1 : 0);
            check(sqlite3_step(ins), db, "insert");
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        check(sqlite3_exec(db, "CREATE INDEX wor1_val ON wor1 (val, pos)", nullptr, nullptr, nullptr), db, "index");
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
        sqlite3_stmt* q = nullptr;
        check(sqlite3_prepare_v2(db, "SELECT val FROM wor1 WHERE val >= ? ORDER BY val, pos LIMIT 1", -1, &q, nullptr),
              db, "prepare");
        sqlite3_bind_int64(q, 1, wanted.cents());
        if (sqlite3_step(q) == SQLITE_ROW)
            otherFound = alltrim(str(Money::fromCents(sqlite3_column_int64(q, 0)), 10, 2));
        sqlite3_finalize(q);
        other = now() - t0;
        sqlite3_close(db);
    }
    if (oursFound != otherFound) {
        std::fprintf(stderr, "different answers: %s, %s\n", oursFound.c_str(), otherFound.c_str());
        return 1;
    }
    std::printf("value_search_%d %.5f %.5f %.2f\n", n, ours, other, other > 0 ? ours / other : 0.0);
    fs::remove_all(dir);
    return 0;
}
