// The list window over 100,000 records: opening (only the visible rows are
// read), one incremental-search keystroke (one seek), and the anywhere search
// (a scan of the order's keys).
//
// "bench_qvedit_bench clients [n]" compares the client register's three
// lists (by name, CPF and phone) over n clients (100,000) with SQLite on the
// same rows and indexes, and prints one line per comparison:
// name ours_s other_s ratio. Opening: the table, its list orders and the
// first window of rows; a keystroke: the window of rows from the prefix
// typed so far (one seek, then the rows shown). Then the clients' free texts
// in the memo line store (KVRMMHP, lines of 51): n/100 texts of 12 lines
// saved, each saved again with one line changed and two added, and each
// loaded, against SQLite keeping the same lines (key, sequence, text) under
// an index on key and sequence, each save one transaction.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#include "bench/bench_clock.h"
#include "bench/bench_sqlite.h"
#include "framework/memo.h"
#include "framework/qvedit.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "platform/dbf/list_orders.h"
#include "platform/dbf/index_build.h"
#include "platform/dbf/ntx_order.h"
#include "platform/dbf/osfile.h"
#include "platform/dbf/table.h"
#include "platform/text/xbase.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using namespace rv::dbf;

using rv::bench::now;
using rv::bench::check;

namespace {

// Size of the shared table, and also the modulus in nameOf. 7919 has no common factor with
// 100,000, so the numbers from 0 to 99,999 each come up exactly once; another value needs the same
// property to keep the names distinct.
constexpr int kRecords = 100000;

// The first name cycles by i % 8 and the number jumps by 7919 modulo kRecords, so neighbouring
// records lie far apart in name order. For i = 13 the product is 102,947, the remainder 2,947, and
// the name "FERNANDA 1002947". For i below 100,000 the product stays under 792 million and fits an
// int.
std::string nameOf(int i) {
    static const char* first[] = {"ANA", "BRUNO", "CARLA", "DANIEL", "EDUARDO", "FERNANDA", "GUSTAVO", "HELENA"};
    return std::string(first[i % 8]) + " " + std::to_string(1000000 + i * 7919 % kRecords);
}

// Builds the table in an exclusive pass, indexes it once all rows are in, then reopens it shared,
// as the benchmarks use it. Members are destroyed in reverse order, so t is released before the
// folder that holds its files.
struct Fixture {
    rv::test::TempDir dir{"qvbench"};
    std::unique_ptr<Table> t;
    Fixture() {
        std::string p = Table::create((dir / "NOMES").string(), {{"COD", 'N', 6, 0}, {"DES", 'C', 40, 0}});
        {
            auto w = Table::open(p, OpenMode::Exclusive);
            for (int i = 0; i < kRecords; ++i) {
                w->appendBlank();
                w->setInt(0, i);
                w->setText(1, nameOf(i));
            }
            indexOn(*w, "DES", (dir / "NOMES.NTX").string());
            w->close();
        }
        t = Table::open(p, OpenMode::Shared);
        t->addOrder(NtxOrder::open((dir / "NOMES.NTX").string(), *t));
        // Makes the order just added the controlling one. The benchmarks dereference
        // controllingOrder() without a test, so this must stay after addOrder.
        t->setOrder(1);
    }
};

Fixture& fixture() {
    // Built on the first call and kept until the program ends. Benchmarks call it before their
    // timed loop, so filling 100,000 records is not measured, whichever benchmark a filter runs
    // first.
    static Fixture f;
    return f;
}

void ListOpen(benchmark::State& state) {
    // Qt needs its application object before any widget is constructed.
    rv::test::qtApp();
    Fixture& f = fixture();
    for (auto _ : state) {
        QWidget w;
        // The list is a child of w, which deletes it at the end of the iteration. Tearing the
        // window down is therefore part of the measured time.
        auto* l = new rv::QvBrowse(&w, *f.t, f.t->controllingOrder());
        l->setGeometry(0, 0, 500, 300);
        l->setColumns({{"DES", "Nome"}, {"str(COD,6)", "Cod"}});
        l->goTop();
        benchmark::DoNotOptimize(l->currentEntry());
    }
}
BENCHMARK(ListOpen)->Unit(benchmark::kMicrosecond);

void SearchKeystroke(benchmark::State& state) {
    rv::test::qtApp();
    Fixture& f = fixture();
    QWidget w;
    auto* l = new rv::QvBrowse(&w, *f.t, f.t->controllingOrder());
    l->setGeometry(0, 0, 500, 300);
    l->setColumns({{"DES", "Nome"}, {"str(COD,6)", "Cod"}});
    // The fixed seed gives the same sequence of keys on every run, so results can be compared.
    std::mt19937 rng(7);
    for (auto _ : state) {
        // Eight characters cut at different depths: "ANA 1002947" becomes "ANA 1002", which still
        // narrows the number, while "FERNANDA 1002947" becomes just "FERNANDA", shared by an
        // eighth of the records.
        std::string key = nameOf(int(rng() % kRecords)).substr(0, 8);
        l->seekNear(key);
        benchmark::DoNotOptimize(l->currentEntry());
    }
}
BENCHMARK(SearchKeystroke)->Unit(benchmark::kMicrosecond);

void QveditWindowOpenAndClose(benchmark::State& state) {
    rv::test::ScriptedRuntime s;
    Fixture& f = fixture();
    rv::QvEditArgs a;
    a.layout = 10;
    a.columns = {{"DES", "Nome"}, {"str(COD,6)", "Cod"}};
    for (auto _ : state) {
        // The script is registered anew for each pass and before QVEDIT is called, because the
        // handler is what types the prefix and then leaves the window with escape.
        s.ui.expectDialog("QVEDIT", [](rv::DialogDriver& d) {
            d.type("MMDES2", "HEL");
            d.escape();
        });
        rv::QVEDIT(*f.t, a);
    }
}
BENCHMARK(QveditWindowOpenAndClose)->Unit(benchmark::kMillisecond);

void AnywhereSearch(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        // The digits can stand in the middle of a key, as in 1077700, so the order cannot be used
        // to seek them and the cost grows with the number of keys.
        auto hits = rv::dbf::anywhereMatches(*f.t, *f.t->controllingOrder(), "777");
        benchmark::DoNotOptimize(hits.size());
    }
}
BENCHMARK(AnywhereSearch)->Unit(benchmark::kMillisecond);

// --- the client lists against SQLite ----------------------------------------------

void line(const char* name, double ours, double other) {
    // A ratio below 1 means ours took less; 0.2 s against 0.1 s prints 2.00. A zero on the other
    // side prints 0.00 instead of dividing by it.
    std::printf("%s %.3f %.3f %.2f\n", name, ours, other, other > 0 ? ours / other : 0.0);
    std::fflush(stdout);
}

struct Client {
    std::string raz, cgc, fon;
};

// Makes the same client for the same i on every run. Client 1 gets the name "BRUNO 1007919 DA
// SILVA", the CPF "00000007919" and the phone "1100104729". The phone stays below 2,000,000,000,
// so it fits the int cast and has ten digits, and both buffers leave room for the closing zero.
Client clientOf(int i, int n) {
    char cgc[16], fon[12];
    std::snprintf(cgc, sizeof cgc, "%011d", int((i * 7919LL) % 99999999999LL));
    std::snprintf(fon, sizeof fon, "%010d", int(1100000000LL + (i * 104729LL) % 899999999LL));
    return {nameOf(i % n) + " DA SILVA", cgc, fon};
}

// One list: its order tag, its key field and the SQLite column.
struct ListDef {
    const char* name;
    // Used twice: as the name of the index in the schema registry, which gives the key expression,
    // and as the file name before ".NTX".
    const char* tag;
    // Pasted into the SQL text as it is, since a column name cannot be bound as a parameter; it
    // must remain a plain identifier.
    const char* column;  // SQLite's
    const char* field;   // the table's
    // Pointer to the Client member that holds this list's key, so that one loop can draw search
    // prefixes for all three lists.
    std::string Client::*value;
};
const ListDef kLists[] = {{"client_list_name", "KVRCLIR", "raz", "RAZ", &Client::raz},
                          {"client_list_cpf", "KVRCLIC", "cgc", "CGC", &Client::cgc},
                          {"client_list_phone", "KVRCLIF", "fon", "FON", &Client::fon}};

// The free texts of `texts` clients: save, save changed, load.
void clientTexts(const std::string& folder, int texts) {
    rv::test::ScriptedRuntime s;
    rv::Runtime& r = rv::rt();
    r.DIRE_REDE = folder;
    const rv::schema::TableDef* def = rv::schema::findTable("KVRMMHP");
    rv::schema::createTable(*def, folder);
    // When the table cannot be opened the function leaves without printing the three client_text
    // lines; the list results are already out by then.
    if (!rv::QVABRIR({rv::schema::descriptor(*def)})) return;
    // The word goes into every line, so the second save differs from the first in all twelve old
    // lines as well as the two added. Each line is shorter than the wrap width of 51.
    auto textOf = [](int i, int lines, const char* word) {
        std::string text;
        for (int l = 0; l < lines; ++l)
            text += "Linha " + std::to_string(l + 1) + " do cliente " + std::to_string(i) + " " + word + " texto\r\n";
        return text;
    };
    // Zero-padded to six digits and counted from 1: i = 0 gives "000001". Both stores use the same
    // keys.
    auto keyOf = [](int i) { return rv::strzero(i + 1, 6); };
    rv::dbf::Table& t = *r.areas.byAlias("MMP");
    // Building the text and the key happens inside the timed loops on both sides, so it weighs
    // equally on both times.
    double t0 = now();
    for (int i = 0; i < texts; ++i) rv::SAVE_MEMO(textOf(i, 12, "primeiro"), keyOf(i), 51);
    const double oursSave = now() - t0;
    t0 = now();
    for (int i = 0; i < texts; ++i) rv::SAVE_MEMO(textOf(i, 14, "segundo"), keyOf(i), 51);
    const double oursResave = now() - t0;
    t0 = now();
    // The summed sizes are handed to DoNotOptimize so that the compiler cannot drop the loads.
    std::size_t loaded = 0;
    for (int i = 0; i < texts; ++i) loaded += rv::loadMemo(t, keyOf(i)).size();
    benchmark::DoNotOptimize(loaded);
    const double oursLoad = now() - t0;
    rv::QVFECHAR();

    // Opening, creating the table and preparing the statements come before the timer starts, just
    // as opening our table did.
    sqlite3* db = nullptr;
    const std::string dbPath = folder + "texts.db";
    check(sqlite3_open(dbPath.c_str(), &db), db, "open");
    check(sqlite3_exec(db, "CREATE TABLE txt (chave TEXT, seque INTEGER, texto TEXT);"
                           "CREATE INDEX txt_key ON txt (chave, seque)",
                       nullptr, nullptr, nullptr),
          db, "create");
    sqlite3_stmt* del = nullptr;
    sqlite3_stmt* ins = nullptr;
    sqlite3_stmt* sel = nullptr;
    check(sqlite3_prepare_v2(db, "DELETE FROM txt WHERE chave = ?1", -1, &del, nullptr), db, "prepare");
    check(sqlite3_prepare_v2(db, "INSERT INTO txt VALUES (?1, ?2, ?3)", -1, &ins, nullptr), db, "prepare");
    check(sqlite3_prepare_v2(db, "SELECT texto FROM txt WHERE chave = ?1 ORDER BY seque", -1, &sel, nullptr), db,
          "prepare");
    // Replaces a whole text: all lines of the key are deleted, then the new ones inserted with
    // sequence numbers from 1, in one transaction. On the first round the delete finds no rows.
    auto save = [&](const std::string& key, const std::string& text) {
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
        // SQLITE_STATIC means SQLite keeps the pointer without copying, so key must live until the
        // step is done; the same holds for each wrapped line below.
        sqlite3_bind_text(del, 1, key.data(), int(key.size()), SQLITE_STATIC);
        check(sqlite3_step(del), db, "delete");
        sqlite3_reset(del);
        int seq = 0;
        for (const std::string& line : rv::wrapLines(text, 51)) {
            sqlite3_bind_text(ins, 1, key.data(), int(key.size()), SQLITE_STATIC);
            sqlite3_bind_int(ins, 2, ++seq);
            sqlite3_bind_text(ins, 3, line.data(), int(line.size()), SQLITE_STATIC);
            check(sqlite3_step(ins), db, "insert");
            // A statement that has been stepped must be reset before new values can be bound to
            // it.
            sqlite3_reset(ins);
        }
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    };
    t0 = now();
    for (int i = 0; i < texts; ++i) save(keyOf(i), textOf(i, 12, "primeiro"));
    const double otherSave = now() - t0;
    t0 = now();
    for (int i = 0; i < texts; ++i) save(keyOf(i), textOf(i, 14, "segundo"));
    const double otherResave = now() - t0;
    t0 = now();
    loaded = 0;
    for (int i = 0; i < texts; ++i) {
        const std::string key = keyOf(i);
        sqlite3_bind_text(sel, 1, key.data(), int(key.size()), SQLITE_STATIC);
        std::string text;
        while (sqlite3_step(sel) == SQLITE_ROW) {
            // The pointer from sqlite3_column_text is valid only until the next step, so the text
            // is appended at once. The line end added after it restores the form textOf produced.
            text += reinterpret_cast<const char*>(sqlite3_column_text(sel, 0));
            text += "\r\n";
        }
        sqlite3_reset(sel);
        loaded += text.size();
    }
    benchmark::DoNotOptimize(loaded);
    const double otherLoad = now() - t0;
    // Statements must be finalized first, because sqlite3_close refuses a connection that still
    // has some open.
    for (sqlite3_stmt* st : {del, ins, sel}) sqlite3_finalize(st);
    sqlite3_close(db);
    line("client_text_save", oursSave, otherSave);
    line("client_text_resave", oursResave, otherResave);
    line("client_text_load", oursLoad, otherLoad);
}

int clientLists(int n) {
    rv::test::qtApp();
    rv::test::TempDir dir{"clibench"};
    // The trailing slash matters: file names are appended to this string directly, here and in
    // clientTexts.
    const std::string folder = dir.str() + "/";
    const rv::schema::TableDef* def = rv::schema::findTable("KVRCLI");
    const std::string path = rv::schema::createTable(*def, folder);
    // Kept in memory for the whole run: both databases are filled from it, the search prefixes are
    // drawn from it, and SQLite binds its strings without copying them.
    std::vector<Client> rows;
    rows.reserve(size_t(n));
    for (int i = 0; i < n; ++i) rows.push_back(clientOf(i, n));
    {
        auto w = Table::open(path, OpenMode::Exclusive);
        for (int i = 0; i < n; ++i) {
            w->appendBlank();
            w->setInt("COD", i + 1);
            w->setText("RAZ", rows[size_t(i)].raz);
            // The first 20 characters of the name, "BRUNO 1007919 DA SIL" for client 1. The SQLite
            // insert makes the same cut through the byte count it binds.
            w->setText("GUE", rows[size_t(i)].raz.substr(0, 20));
            w->setText("CGC", rows[size_t(i)].cgc);
            w->setText("FON", rows[size_t(i)].fon);
        }
        // Built after the rows are in and while the table is still held exclusively. Each tag must
        // exist in the registry, since the result of index() is dereferenced directly.
        for (const ListDef& l : kLists) rv::schema::buildIndexFile(*w, folder + l.tag + ".NTX", def->index(l.tag)->key);
        w->close();
    }
    sqlite3* db = nullptr;
    const std::string dbPath = folder + "clients.db";
    check(sqlite3_open(dbPath.c_str(), &db), db, "open");
    check(sqlite3_exec(db, "CREATE TABLE cli (cod INTEGER, raz TEXT, gue TEXT, cgc TEXT, fon TEXT)", nullptr, nullptr,
                       nullptr),
          db, "create");
    {
        sqlite3_stmt* ins = nullptr;
        check(sqlite3_prepare_v2(db, "INSERT INTO cli VALUES (?1, ?2, ?3, ?4, ?5)", -1, &ins, nullptr), db, "prepare");
        // Without one enclosing transaction each insert would be committed to disk on its own.
        // This loading is not timed.
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
        for (int i = 0; i < n; ++i) {
            const Client& c = rows[size_t(i)];
            sqlite3_bind_int64(ins, 1, i + 1);
            sqlite3_bind_text(ins, 2, c.raz.data(), int(c.raz.size()), SQLITE_STATIC);
            sqlite3_bind_text(ins, 3, c.raz.data(), int(std::min<size_t>(20, c.raz.size())), SQLITE_STATIC);
            sqlite3_bind_text(ins, 4, c.cgc.data(), int(c.cgc.size()), SQLITE_STATIC);
            sqlite3_bind_text(ins, 5, c.fon.data(), int(c.fon.size()), SQLITE_STATIC);
            check(sqlite3_step(ins), db, "insert");
            sqlite3_reset(ins);
        }
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
        sqlite3_finalize(ins);
        for (const ListDef& l : kLists)
            check(sqlite3_exec(db, (std::string("CREATE INDEX ix_") + l.column + " ON cli (" + l.column + ")").c_str(),
                               nullptr, nullptr, nullptr),
                  db, "index");
    }
    sqlite3_close(db);

    // The list as the register opens it: the table, its order, the window.
    struct OpenList {
        // The order of members matters: w is destroyed before t and takes the list b, its child,
        // with it, so the list never outlives the table it refers to.
        std::unique_ptr<Table> t;
        QWidget w;
        rv::QvBrowse* b = nullptr;
    };
    // Fills an OpenList supplied by the caller, because a QWidget can be neither copied nor moved.
    // The order has to be added and selected before the list is built on controllingOrder().
    auto openList = [&](const ListDef& l, OpenList& o) {
        o.t = Table::open(path, OpenMode::Shared);
        o.t->addOrder(NtxOrder::open(folder + l.tag + ".NTX", *o.t));
        o.t->setOrder(1);
        o.b = new rv::QvBrowse(&o.w, *o.t, o.t->controllingOrder());
        o.b->setGeometry(0, 0, 500, 300);
        o.b->setColumns({{l.field, "Chave"}, {"RAZ", "Nome"}});
    };
    // Declared outside the loop, so each list draws other clients, while a repeated run draws the
    // same ones.
    std::mt19937 rng(11);
    for (const ListDef& l : kLists) {
        // Opening: the table with its order and the first window of rows.
        const int opens = 200;
        int shown = 0;
        double t0 = now();
        for (int k = 0; k < opens; ++k) {
            // Destroyed at the end of each pass, so closing the table and the window counts too,
            // as sqlite3_close does on the other side.
            OpenList o;
            openList(l, o);
            o.b->goTop();
            shown = o.b->visibleRows();
            benchmark::DoNotOptimize(o.b->shownRows());
        }
        const double oursOpen = now() - t0;
        // The query reads as many rows as the list showed when it was last opened, and at least
        // one.
        const std::string window = std::to_string(std::max(shown, 1));
        // The counterpart of a seek: start at the first key not below the bound prefix and walk
        // the index on that column for one window of rows.
        const std::string query = std::string("SELECT ") + l.column + ", raz, rowid FROM cli WHERE " + l.column +
                                  " >= ?1 ORDER BY " + l.column + " LIMIT " + window;
        // Fetches the key and the name of each row so that their reading is really paid for, then
        // resets the statement for the next binding.
        auto stepAll = [](sqlite3_stmt* q) {
            while (sqlite3_step(q) == SQLITE_ROW) {
                benchmark::DoNotOptimize(sqlite3_column_text(q, 0));
                benchmark::DoNotOptimize(sqlite3_column_text(q, 1));
            }
            sqlite3_reset(q);
        };
        t0 = now();
        for (int k = 0; k < opens; ++k) {
            sqlite3* d = nullptr;
            check(sqlite3_open(dbPath.c_str(), &d), d, "open");
            sqlite3_stmt* q = nullptr;
            check(sqlite3_prepare_v2(d, query.c_str(), -1, &q, nullptr), d, "prepare");
            sqlite3_bind_text(q, 1, "", 0, SQLITE_STATIC);
            stepAll(q);
            sqlite3_finalize(q);
            sqlite3_close(d);
        }
        line((std::string(l.name) + "_open").c_str(), oursOpen, now() - t0);
        {
            rv::dbf::os::resetCallCounts();
            OpenList c;
            openList(l, c);
            c.b->goTop();
            // Taken while c is still open, so the calls made by closing are left out of the count.
            const auto k = rv::dbf::os::callCounts();
            // The floor: the table and its index opened and their headers
            // read, one read for the window.
            std::printf("%s_open_calls %llu %d %.2f\n", l.name, (unsigned long long)k.total(), 5,
                        double(k.total()) / 5.0);
        }

        // Keystrokes: six characters of 2,000 searched clients, one seek each.
        std::vector<std::string> prefixes;
        for (int k = 0; k < 2000; ++k) {
            const std::string v = rows[rng() % rows.size()].*(l.value);
            // Each client adds its prefixes as they would be typed: "B", "BR", "BRU", "BRUN",
            // "BRUNO", "BRUNO ". All three values have at least ten characters, so the 2,000
            // clients give 12,000 prefixes.
            for (size_t len = 1; len <= 6 && len <= v.size(); ++len) prefixes.push_back(v.substr(0, len));
        }
        OpenList o;
        openList(l, o);
        t0 = now();
        for (const std::string& p : prefixes) {
            o.b->seekNear(p);
            benchmark::DoNotOptimize(o.b->shownRows());
        }
        const double oursKeys = now() - t0;
        // Here the connection and the statement are ready before the timer starts, just as the
        // list o is already open for our keystrokes.
        sqlite3* d = nullptr;
        check(sqlite3_open(dbPath.c_str(), &d), d, "open");
        sqlite3_stmt* q = nullptr;
        check(sqlite3_prepare_v2(d, query.c_str(), -1, &q, nullptr), d, "prepare");
        t0 = now();
        for (const std::string& p : prefixes) {
            sqlite3_bind_text(q, 1, p.data(), int(p.size()), SQLITE_STATIC);
            stepAll(q);
        }
        const double otherKeys = now() - t0;
        sqlite3_finalize(q);
        sqlite3_close(d);
        line((std::string(l.name) + "_keystroke").c_str(), oursKeys, otherKeys);

        // Calls into the system per keystroke against one read for the
        // window's rows; then 0.3 ms added to every call, as on a network
        // share, against the 50 ms a keystroke may take at most.
        {
            // 600 prefixes are the keystrokes of 100 clients. The delayed round below takes only
            // 60, those of ten clients, since each call is slowed there.
            const std::size_t some = std::min<std::size_t>(prefixes.size(), 600);
            rv::dbf::os::resetCallCounts();
            for (std::size_t k = 0; k < some; ++k) o.b->seekNear(prefixes[k]);
            const double per = double(rv::dbf::os::callCounts().total()) / double(some);
            std::printf("%s_keystroke_calls %.1f %.1f %.2f\n", l.name, per, 1.0, per);
            const std::size_t slow = std::min<std::size_t>(prefixes.size(), 60);
            // The delay is in microseconds and applies to the calls of the whole layer, so it must
            // be set back to 0 before anything else is timed.
            rv::dbf::os::setCallDelay(300);
            t0 = now();
            for (std::size_t k = 0; k < slow; ++k) o.b->seekNear(prefixes[k]);
            const double each = (now() - t0) / double(slow);
            rv::dbf::os::setCallDelay(0);
            // Unlike the other lines this one holds seconds per keystroke against the limit: 0.020
            // against 0.050 prints 0.40, and anything up to 1.00 keeps within it.
            line((std::string(l.name) + "_keystroke_net0.3ms").c_str(), each, 0.050);
        }

        // The engine's part of a keystroke: the seek and the window's rows
        // read, without the list's drawing (the same work as the query).
        Order& order = *o.t->controllingOrder();
        const int rowsShown = std::max(shown, 1);
        t0 = now();
        for (const std::string& p : prefixes) {
            std::optional<OrderEntry> e = order.seek(p);
            // Ends after one window of rows, or sooner when seek or next returns no entry, as
            // happens at the end of the order.
            for (int k = 0; e && k < rowsShown; ++k) {
                o.t->goTo(e->recno);
                benchmark::DoNotOptimize(o.t->getText(l.field));
                benchmark::DoNotOptimize(o.t->getText("RAZ"));
                e = order.next(*e);
            }
        }
        // Compared with the same SQLite keystroke time as before, since the prefixes and the
        // number of rows are the same.
        line((std::string(l.name) + "_seek").c_str(), now() - t0, otherKeys);
    }
    // 100,000 clients give 1,000 texts; fewer than 100 clients still give one.
    clientTexts(folder, std::max(n / 100, 1));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Handled before Google Benchmark sees the arguments, because it would report "clients" as
    // unrecognized and the program would end with 1.
    if (argc > 1 && std::strcmp(argv[1], "clients") == 0) return clientLists(argc > 2 ? std::atoi(argv[2]) : 100000);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
