// Table engine speed against SQLite and against the floor of the work, in one
// run on the same machine and the same data:
//   append   200,000 payable records with the seven orders of the payables
//            table maintained (SQLite: same columns and indexes, a
//            transaction per 1,000 rows; here a commit per 1,000 rows)
//   seek     100,000 random seeks, half exact (prefix), half soft, on the
//            str(FOR,6)+date order
//   rebuild  all seven orders (SQLite: REINDEX; floor: sorting the same keys
//            in memory)
//   scan     the whole table in key order (floor: reading the file once),
//            and the calls into the operating system it makes per record
// Prints one line per workload and reference: name ours_s other_s ratio.
// Usage: bench_ntx_bench [records] [folder] [workloads]
// workloads: a comma-separated choice of append, seek, rebuild, scan (all by
// default); without append the data is loaded untimed, the quickest way.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/bench_sqlite.h"
#include "platform/dbf/index_build.h"
#include "platform/dbf/ntx_order.h"
#include "platform/dbf/osfile.h"
#include "platform/dbf/table.h"
#include "schema/registry.h"

using namespace rv;
using namespace rv::dbf;
namespace fs = std::filesystem;

using rv::bench::now;
using rv::bench::check;

namespace {

// Prints one result line. A ratio under 1 means ours took less time than the reference. A
// reference of zero gives the ratio 0.00 instead of a division by zero. The flush lets a reader at
// the other end of a pipe see each workload as soon as it is done.
void line(const char* name, double ours, double other) {
    std::printf("%s %.3f %.3f %.2f\n", name, ours, other, other > 0 ? ours / other : 0.0);
    std::fflush(stdout);
}

// One generated record. The texts already have the width they are stored with, so both engines
// receive the same bytes. The date is dd/mm/yyyy, and the amount stays in whole cents until it is
// stored.
struct Row {
    std::string cod, des, dat, doc, nom, ccc, loc, ped, noc, sit;
    long long forn;
    long long valCents;
};

std::string padTo(std::string s, size_t n) {
    // Cuts as well as pads: a text longer than n loses its tail.
    s.resize(n, ' ');
    return s;
}

std::vector<Row> makeRows(size_t n) {
    // The fixed seed gives the same rows on each run of the same build, so that runs can be
    // compared. Adding or removing a draw changes the data from that point on.
    std::mt19937 rng(42);
    static const char* words[] = {"ALUGUEL", "ENERGIA", "AGUA", "TELEFONE", "FORNECEDOR", "MATERIAL",
                                  "SERVICO", "IMPOSTO", "SALARIO", "FRETE", "MANUTENCAO", "SEGURO"};
    std::vector<Row> rows(n);
    char b[64];
    for (size_t i = 0; i < n; ++i) {
        Row& r = rows[i];
        // Thirteen digits, then two blanks from padTo: month 3, day 7, 14:05 and a last digit of 3
        // give "2024030714053". Days stop at 28 so that each month has them.
        std::snprintf(b, sizeof b, "2024%02u%02u%02u%02u%u", 1 + unsigned(rng() % 12), 1 + unsigned(rng() % 28),
                      unsigned(rng() % 24), unsigned(rng() % 60), unsigned(rng() % 6));
        r.cod = padTo(b, 15);
        std::snprintf(b, sizeof b, "%s %s %u", words[rng() % 12], words[rng() % 12], unsigned(rng() % 1000));
        r.des = padTo(b, 40);
        std::snprintf(b, sizeof b, "%02u/%02u/%04u", 1 + unsigned(rng() % 28), 1 + unsigned(rng() % 12),
                      2018 + unsigned(rng() % 8));
        r.dat = b;
        std::snprintf(b, sizeof b, "NF%u", unsigned(rng() % 100000));
        r.doc = padTo(b, 10);
        r.nom = padTo(words[rng() % 12], 30);
        std::snprintf(b, sizeof b, "%u.%u", 1 + unsigned(rng() % 20), 1 + unsigned(rng() % 30));
        r.ccc = padTo(b, 50);
        r.loc = std::string(1, char('1' + rng() % 5));
        std::snprintf(b, sizeof b, "%u", unsigned(rng() % 5000));
        r.ped = padTo(b, 8);
        std::snprintf(b, sizeof b, "%u", unsigned(rng() % 3000));
        r.noc = padTo(b, 8);
        // A nonzero remainder of 3 gives "A", so about two thirds of the rows are "A" and one
        // third "P".
        r.sit = rng() % 3 ? "A" : "P";
        // Between 1 and 5000, which fits the six places of str(FOR,6); a wider number would push
        // the date out of its place in the seek key.
        r.forn = 1 + long(rng() % 5000);
        r.valCents = long(rng() % 10000000);
    }
    return rows;
}

// str(FOR,6)+yyyymmdd of a row, the key of the seek order.
std::string seekKeyOf(const Row& r) {
    // The number is right-aligned with blanks and the date turned round, so that comparing bytes
    // sorts by number and then by day. For 42 and "05/03/2021" the key is four blanks, "42" and
    // "20210305", 14 characters in all.
    char b[16];
    std::snprintf(b, sizeof b, "%6lld", r.forn);
    return std::string(b) + r.dat.substr(6, 4) + r.dat.substr(3, 2) + r.dat.substr(0, 2);
}

// The key expressions in SQL: subs -> substr, str(FOR,6) -> printf, + -> ||.
std::string toSql(std::string k) {
    // A plain replacement from left to right, not a parser: what it does not recognise is copied
    // character by character. For example str(FOR,6)+subs(DAT,7,4) becomes
    // printf('%6d',FOR_)||substr(DAT,7,4). A key using another function, or another spelling of
    // these, would reach SQLite unchanged.
    std::string out;
    for (size_t i = 0; i < k.size();) {
        if (k.compare(i, 5, "subs(") == 0 || k.compare(i, 5, "SUBS(") == 0) {
            out += "substr(";
            i += 5;
        } else if (k.compare(i, 10, "str(FOR,6)") == 0) {
            // FOR_ has to match the column name given in the CREATE TABLE in main.
            out += "printf('%6d',FOR_)";
            i += 10;
        } else if (k[i] == '+') {
            out += "||";
            ++i;
        } else {
            out += k[i++];
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    size_t n = argc > 1 ? size_t(std::stoul(argv[1])) : 200000;
    fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "rv-ntx-bench";
    // The commas put round the list and round the name sought make whole names match. Blanks are
    // not skipped: with "seek, scan" the second name is not recognised.
    const std::string chosen = argc > 3 ? "," + std::string(argv[3]) + "," : ",append,seek,rebuild,scan,";
    auto wanted = [&](const char* w) { return chosen.find("," + std::string(w) + ",") != std::string::npos; };
    // Whatever the folder holds is deleted here and again at the end, so the folder argument must
    // name one that belongs to this run alone.
    fs::remove_all(dir);
    fs::create_directories(dir);

    const schema::TableDef* def = schema::findTable("COMDXO");
    // The first seven entries of the dictionary for the table, in dictionary order. That order
    // matters: the scans below use orders[0].
    std::vector<schema::DictionaryRow> orders;
    for (auto& r : schema::indexDictionary())
        if (r.file == "COMDXO" && orders.size() < 7) orders.push_back(r);
    std::vector<Row> rows = makeRows(n);
    std::fprintf(stderr, "%zu records, %zu orders, folder %s\n", n, orders.size(), dir.c_str());

    // ---------------------------------------------------------------- ours: append
    std::string path = Table::create((dir / "COMDXO").string(), def->fields);
    // Runs parallel to orders: ntxPaths[i] is the file for orders[i].
    std::vector<std::string> ntxPaths;
    for (auto& o : orders) ntxPaths.push_back((dir / (o.tag + ".NTX")).string());
    // Loads the rows into an open table. It keeps up whatever orders are attached to t at the
    // time, so the caller decides by attaching them or not whether the load pays for the indexes.
    auto fill = [&](Table& t, bool commitEach) {
        // The field positions are looked up once here, so that the name lookups are not repeated
        // for each record.
        int iCod = t.fieldIndex("COD"), iDes = t.fieldIndex("DES"), iDat = t.fieldIndex("DAT"),
            iDoc = t.fieldIndex("DOC"), iNom = t.fieldIndex("NOM"), iCcc = t.fieldIndex("CCC"),
            iLoc = t.fieldIndex("LOC"), iPed = t.fieldIndex("PED"), iNoc = t.fieldIndex("NOC"),
            iSit = t.fieldIndex("SIT"), iFor = t.fieldIndex("FOR"), iVal = t.fieldIndex("VAL");
        for (size_t i = 0; i < n; ++i) {
            const Row& r = rows[i];
            if (!t.appendBlank()) {
                std::fprintf(stderr, "append refused\n");
                // std::exit does not run the rest of main, so the folder stays on disk after this
                // failure.
                std::exit(1);
            }
            t.setText(iCod, r.cod);
            t.setText(iDes, r.des);
            t.setText(iDat, r.dat);
            t.setText(iDoc, r.doc);
            t.setText(iNom, r.nom);
            t.setText(iCcc, r.ccc);
            t.setText(iLoc, r.loc);
            t.setText(iPed, r.ped);
            t.setText(iNoc, r.noc);
            t.setText(iSit, r.sit);
            t.setInt(iFor, r.forn);
            t.setScaled(iVal, r.valCents, 2);
            // True after rows 1000, 2000 and so on, the same points at which the timed SQLite load
            // commits. The commit after the loop takes the rows left over when n is not a multiple
            // of 1000.
            if (commitEach && i % 1000 == 999) t.commit();
        }
        t.commit();
        t.unlock();
    };
    double oursAppend = 0;
    if (wanted("append")) {
        {
            // The orders are created over the still empty table with exclusive use. The table is
            // then closed and opened again as shared, so that the timed load runs in shared mode
            // with its orders in place.
            auto t = Table::open(path, OpenMode::Exclusive);
            for (size_t i = 0; i < orders.size(); ++i) indexOn(*t, orders[i].key, ntxPaths[i]);
            t->close();
        }
        auto t = Table::open(path, OpenMode::Shared);
        // Attached before the clock starts: opening the orders is not part of the append time, but
        // keeping them up is.
        for (auto& p : ntxPaths) t->addOrder(NtxOrder::open(p, *t));
        double t0 = now();
        fill(*t, true);
        oursAppend = now() - t0;
        t->close();
    } else {
        // Untimed: the records first, then the orders built over them.
        auto t = Table::open(path, OpenMode::Exclusive);
        fill(*t, false);
        for (size_t i = 0; i < orders.size(); ++i) indexOn(*t, orders[i].key, ntxPaths[i]);
        t->close();
    }

    // ---------------------------------------------------------------- SQLite: append
    sqlite3* db = nullptr;
    std::string dbPath = (dir / "comdxo.sqlite").string();
    check(sqlite3_open(dbPath.c_str(), &db), db, "open");
    {
        std::string cols;
        for (auto& f : def->fields) {
            if (!cols.empty()) cols += ", ";
            // The column FOR becomes FOR_ here, in toSql and in the INSERT; the three have to
            // agree. Fields of type N get numeric affinity, which lets printf('%6d',FOR_) format
            // them as numbers.
            cols += "\"" + (f.name == "FOR" ? std::string("FOR_") : f.name) + "\"" + (f.type == 'N' ? " NUMERIC" : " TEXT");
        }
        check(sqlite3_exec(db, ("CREATE TABLE comdxo (" + cols + ")").c_str(), nullptr, nullptr, nullptr), db, "create");
        // These are indexes on expressions. They exist before the first row goes in, so the SQLite
        // load maintains them even when append was not chosen and nothing is timed.
        for (auto& o : orders)
            check(sqlite3_exec(db, ("CREATE INDEX ix_" + o.tag + " ON comdxo (" + toSql(o.key) + ")").c_str(), nullptr,
                               nullptr, nullptr),
                  db, "index");
    }
    double sqlAppend;
    const bool timed = wanted("append");
    {
        // The prepare is done before the clock starts, so the time covers the binding, the steps
        // and the transactions.
        sqlite3_stmt* ins = nullptr;
        check(sqlite3_prepare_v2(db,
                                 "INSERT INTO comdxo (COD, DES, DAT, DOC, NOM, CCC, LOC, PED, NOC, SIT, FOR_, VAL) "
                                 "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
                                 -1, &ins, nullptr),
              db, "prepare insert");
        double t0 = now();
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
        for (size_t i = 0; i < n; ++i) {
            const Row& r = rows[i];
            const std::string* txt[] = {&r.cod, &r.des, &r.dat, &r.doc, &r.nom, &r.ccc, &r.loc, &r.ped, &r.noc, &r.sit};
            // Parameters count from 1, so texts 0 to 9 go to 1 to 10 in the column order of the
            // INSERT. SQLITE_STATIC makes no copy: the strings belong to rows, which stays
            // unchanged until the step has run.
            for (int c = 0; c < 10; ++c) sqlite3_bind_text(ins, c + 1, txt[c]->data(), int(txt[c]->size()), SQLITE_STATIC);
            sqlite3_bind_int64(ins, 11, r.forn);
            sqlite3_bind_double(ins, 12, double(r.valCents) / 100.0);
            // A finished insert returns SQLITE_DONE and not SQLITE_OK, so check has to accept that
            // too.
            check(sqlite3_step(ins), db, "insert");
            sqlite3_reset(ins);
            // Without timing the whole load is one transaction. With timing, a record count that
            // is a multiple of 1000 ends in one empty transaction, closed by the COMMIT after the
            // loop.
            if (timed && i % 1000 == 999) {
                check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
                check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
            }
        }
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
        sqlAppend = now() - t0;
        sqlite3_finalize(ins);
    }
    if (timed) line("append", oursAppend, sqlAppend);

    if (wanted("seek")) {
        // ---------------------------------------------------------------- seeks
        const int kSeeks = 100000;
        // A generator of its own, so that the probes do not depend on how many draws makeRows
        // took.
        std::mt19937 rng(7);
        std::vector<std::pair<std::string, bool>> probes;  // value, soft
        for (int i = 0; i < kSeeks; ++i) {
            // Needs at least one record, since n is the divisor.
            const Row& r = rows[rng() % n];
            std::string k = seekKeyOf(r);
            if (i % 2 == 0) {
                // Cut from the key of an existing row: six places of number, four of year, two of
                // month. The probe therefore has a match in the table.
                probes.push_back({k.substr(0, 6 + 6), false});  // supplier + year + month
            } else {
                char b[16];
                // Numbers run to 5200 while the rows stop at 5000, so some soft probes lie beyond
                // the last key and end with no row at all.
                std::snprintf(b, sizeof b, "%6u", 1 + unsigned(rng() % 5200));
                probes.push_back({std::string(b) + k.substr(6, 4), true});
            }
        }
        // Points into orders, which must not change from here on. The workload needs one key that
        // begins with str(FOR,6); if several do, the last one is used.
        const schema::DictionaryRow* seekOrder = nullptr;
        for (auto& o : orders)
            if (o.key.rfind("str(FOR,6)", 0) == 0) seekOrder = &o;
        double oursSeek;
        size_t oursFound = 0;
        {
            auto t = Table::open(path, OpenMode::Shared);
            for (auto& p : ntxPaths) t->addOrder(NtxOrder::open(p, *t));
            t->setOrder(seekOrder->tag);
            double t0 = now();
            for (auto& [v, soft] : probes) {
                if (t->seek(v, soft)) ++oursFound;
                benchmark::DoNotOptimize(t->recNo());
            }
            oursSeek = now() - t0;
            t->close();
        }
        double sqlSeek;
        size_t sqlFound = 0;
        {
            std::string k = toSql(seekOrder->key);
            sqlite3_stmt* q = nullptr;
            // The key expression is repeated word for word, since SQLite uses an index on an
            // expression only where the query has the same expression. The first key not below the
            // probe is what a soft seek lands on. The star makes SQLite fetch the record too, not
            // just the index entry.
            check(sqlite3_prepare_v2(db, ("SELECT " + k + ", rowid, * FROM comdxo WHERE " + k + " >= ?1 ORDER BY " + k + " LIMIT 1").c_str(),
                                     -1, &q, nullptr),
                  db, "prepare seek");
            double t0 = now();
            for (auto& [v, soft] : probes) {
                sqlite3_bind_text(q, 1, v.data(), int(v.size()), SQLITE_STATIC);
                if (sqlite3_step(q) == SQLITE_ROW) {
                    const char* got = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
                    // A hit means that the key found begins with the probe, as with a prefix seek.
                    // The row SQLite lands on after a miss is fetched but not counted.
                    if (got && std::strncmp(got, v.data(), v.size()) == 0) ++sqlFound;
                    benchmark::DoNotOptimize(sqlite3_column_int64(q, 1));
                }
                sqlite3_reset(q);
            }
            sqlSeek = now() - t0;
            sqlite3_finalize(q);
        }
        // Differing counts would mean that the two did different work. They are reported on
        // stderr, which leaves stdout to the result lines, and the run goes on.
        if (oursFound != sqlFound) std::fprintf(stderr, "seek: found %zu here, %zu in SQLite\n", oursFound, sqlFound);
        line("seek", oursSeek, sqlSeek);
    }

    if (wanted("rebuild")) {
        // ---------------------------------------------------------------- rebuild
        double oursRebuild, sortFloor, sqlRebuild;
        {
            auto t = Table::open(path, OpenMode::Exclusive);
            // Copies of the key expressions, because the orders themselves are handed over to the
            // table below. Holding them by pointer keeps the addresses in keys valid while this
            // vector grows.
            std::vector<std::unique_ptr<KeyExpr>> exprs;
            std::vector<KeyExpr*> keys;
            for (auto& p : ntxPaths) {
                auto o = NtxOrder::open(p, *t);
                exprs.push_back(std::make_unique<KeyExpr>(*o->keyExpr()));
                keys.push_back(exprs.back().get());
                t->addOrder(std::move(o));
            }
            std::vector<std::vector<OrderEntry>> all;
            // Outside the clock: the floor is the sorting alone, without reading the records or
            // forming the keys.
            collectKeys(*t, keys, all);
            double t0 = now();
            for (auto& v : all)
                std::sort(v.begin(), v.end(), [](const OrderEntry& a, const OrderEntry& b) {
                    // Takes the length from a alone, so the keys of one order must all be equally
                    // long. Equal keys are put in record order, which makes the result the same on
                    // each run although std::sort is not stable.
                    int c = std::memcmp(a.key.data(), b.key.data(), a.key.size());
                    return c != 0 ? c < 0 : a.recno < b.recno;
                });
            sortFloor = now() - t0;
            all.clear();
            // The floor's garbage is put away now, so that the allocator's
            // deferred tidying of it is not billed to the rebuild.
            malloc_trim(0);
            t0 = now();
            reindex(*t);
            oursRebuild = now() - t0;
            for (auto& p : ntxPaths) {
                // Checked after the clock has stopped. Each order must hold exactly one entry per
                // record; a failure is reported but does not end the run.
                auto chk = checkNtx(p);
                if (!chk.ok() || chk.entries != n) std::fprintf(stderr, "rebuild: %s is not sound\n", p.c_str());
            }
            t->close();
        }
        {
            double t0 = now();
            check(sqlite3_exec(db, "REINDEX comdxo", nullptr, nullptr, nullptr), db, "reindex");
            sqlRebuild = now() - t0;
        }
        line("rebuild", oursRebuild, sqlRebuild);
        line("rebuild_vs_sort", oursRebuild, sortFloor);
    }

    if (wanted("scan")) {
        // ---------------------------------------------------------------- ordered scan
        double oursScan, sqlScan, readFloor;
        size_t oursRows = 0, sqlRows = 0;
        {
            auto t = Table::open(path, OpenMode::Shared);
            for (auto& p : ntxPaths) t->addOrder(NtxOrder::open(p, *t));
            // The same order as the ORDER BY in the SQLite scan below, which is built from
            // orders[0].key.
            t->setOrder(orders[0].tag);
            int iDes = t->fieldIndex("DES");
            double t0 = now();
            for (t->goTop(); !t->eof(); t->skip()) {
                // Keeps the compiler from dropping the field access, whose result is otherwise
                // unused.
                benchmark::DoNotOptimize(t->raw(iDes));
                ++oursRows;
            }
            oursScan = now() - t0;
            t->close();
        }
        {
            std::string k = toSql(orders[0].key);
            sqlite3_stmt* q = nullptr;
            check(sqlite3_prepare_v2(db, ("SELECT DES FROM comdxo ORDER BY " + k).c_str(), -1, &q, nullptr), db, "scan");
            double t0 = now();
            while (sqlite3_step(q) == SQLITE_ROW) {
                benchmark::DoNotOptimize(sqlite3_column_text(q, 0));
                ++sqlRows;
            }
            sqlScan = now() - t0;
            sqlite3_finalize(q);
        }
        {
            double t0 = now();
            std::ifstream in(path, std::ios::binary);
            std::vector<char> buf(1 << 20);
            // The last read usually comes up short and fails the stream, yet gcount still tells
            // how many bytes it brought. Testing gcount as well counts that tail; the read after
            // it brings none and ends the loop.
            size_t total = 0;
            while (in.read(buf.data(), std::streamsize(buf.size())) || in.gcount() > 0) total += size_t(in.gcount());
            benchmark::DoNotOptimize(total);
            readFloor = now() - t0;
        }
        if (oursRows != sqlRows) std::fprintf(stderr, "scan: %zu rows here, %zu in SQLite\n", oursRows, sqlRows);
        line("scan", oursScan, sqlScan);
        line("scan_vs_read", oursScan, readFloor);

        // ---------------------------------------------------------------- system calls of the scan
        // Counted, not timed: calls into the operating system per record of the
        // ordered scan of a shared table, against one read of the record each.
        {
            auto t = Table::open(path, OpenMode::Shared);
            for (auto& p : ntxPaths) t->addOrder(NtxOrder::open(p, *t));
            t->setOrder(orders[0].tag);
            int iDes = t->fieldIndex("DES");
            size_t rows = 0;
            // Reset after the table and its orders are open, and read before the table is closed,
            // so that the counts belong to the walk alone.
            os::resetCallCounts();
            for (t->goTop(); !t->eof(); t->skip()) {
                benchmark::DoNotOptimize(t->raw(iDes));
                ++rows;
            }
            os::CallCounts c = os::callCounts();
            double per = rows ? double(c.total()) / double(rows) : 0.0;
            // Uses the layout of the other result lines, but with calls per record in place of
            // seconds. The reference is 1, so the ratio repeats the first number.
            std::printf("scan_calls %.3f %.3f %.2f\n", per, 1.0, per);
            std::fprintf(stderr, "scan calls: %llu reads, %llu locks, %llu sizes, %llu other for %zu records\n",
                         (unsigned long long)c.reads, (unsigned long long)c.locks, (unsigned long long)c.sizes,
                         (unsigned long long)(c.writes + c.syncs + c.opens + c.other), rows);
            t->close();
        }
    }

    // Closed first, because the database file lies in the folder that is removed next.
    sqlite3_close(db);
    fs::remove_all(dir);
    return 0;
}
