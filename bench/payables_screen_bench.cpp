// The payables screen (DXO010) over 200,000 entries in 10 locations, opened
// on one location: the list must read only the rows it shows, so opening it
// and moving it cost a few seeks, not a scan of the location.
//
// Ours runs the screen from its routine on a set-up data folder, through the
// scripted driver (the location chosen in the picker, the keys pressed on
// the list). SQLite, in the same process on the same rows: a table of the
// entries with an index on (location, due date) and the supplier and
// location tables, answering the same windows of rows with their columns
// (supplier and location names joined) by one exact seek each:
// - list_open: from the location chosen to the first window shown (the
//   positioning on today, the dialog and the list) against the window of
//   the location's rows due today or later; list_open_unpainted the same up
//   to the dialog's showing, before its first painting (its time told
//   apart on the standard error: SQLite draws nothing);
// - screen_open: the same with the table set opened (the picker's own time
//   left out) against opening the database and the same query;
// - page_down: the next window (PageDown on the list) against the next
//   window after the last row shown;
// - end: the location's last window (End) against the last rows by due date.
// The keys go straight to the list: its own handling is measured, the
// painting that follows is not (SQLite draws nothing).
// Each is the median of three rounds.
// Prints: name ours_s other_s ratio; then for each the calls into the
// system per operation against the floor it needs (name_calls ours floor
// ratio); then each again with 0.3 ms added to every call, as on a network
// share, against the most a user should wait (name_net0.3ms ours_s goal_s
// ratio).
// Usage: bench_payables_screen_bench [entries] [folder]
#include <sqlite3.h>

#include <QApplication>
#include <QKeyEvent>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/bench_sqlite.h"
#include "bench/bench_tables.h"
#include "framework/browse.h"
#include "framework/runtime.h"
#include "ledger/payables.h"
#include "platform/dbf/ntx_order.h"
#include "platform/dbf/osfile.h"
#include "platform/dbf/table.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "registers/chart.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "tests/support/installation.h"
#include "tests/support/scriptedui.h"

using namespace rv;
namespace fs = std::filesystem;

using rv::bench::check;
using rv::bench::median;
using rv::bench::now;

namespace {

constexpr int kLocations = 10;
constexpr int kSuppliers = 500;
constexpr const char* kToday = "15/03/2026";
constexpr int kOpens = 10;       // openings per round
constexpr int kMoves = 20;       // PageDown and End presses per opening
const char kLocationCode[kLocations + 1] = "123456789A";

std::string locationName(int i) { return "LOCAL " + std::string(1, kLocationCode[i]); }

// The day `i` of the entries: ten years from 2020, each location every day.
Ymd dueOf(int i) { return addDays(Ymd{2020, 1, 1}, (i / kLocations) % 3650); }

void fill(const std::string& data, int n) {
    // Locations and suppliers with their index files.
    auto withIndexes = [&](const char* file) {
        const schema::TableDef* def = schema::findTable(file);
        auto t = dbf::Table::open(schema::fileIn(data, file, ".DBF"), dbf::OpenMode::Exclusive);
        for (const auto& ix : def->indexes)
            t->addOrder(dbf::NtxOrder::open(schema::fileIn(data, ix.tag, ".NTX"), *t));
        return t;
    };
    {
        auto l = withIndexes("DXOLOC");
        for (int i = 0; i < kLocations; ++i) {
            l->appendBlank();
            l->setText("LOC", std::string(1, kLocationCode[i]));
            l->setText("DES", locationName(i));
        }
        l->close();
    }
    {
        auto f = withIndexes("DXOFOR");
        for (int i = 1; i <= kSuppliers; ++i) {
            f->appendBlank();
            f->setInt("COD", i);
            f->setText("GUE", i % 7 ? "FORNEC " + std::to_string(i) : std::string());
            f->setText("RAZ", "FORNECEDOR LTDA " + std::to_string(i));
        }
        f->close();
    }
    // The entries, then their index files in one build each.
    const schema::TableDef* def = schema::findTable("COMDXO");
    auto t = dbf::Table::open(schema::fileIn(data, "COMDXO", ".DBF"), dbf::OpenMode::Exclusive);
    for (int i = 0; i < n; ++i) {
        const std::string due = formatDate(dueOf(i));
        t->appendBlank();
        t->setText("LOC", std::string(1, kLocationCode[i % kLocations]));
        t->setText("DAT", due);
        t->setText("DES", "PARCELA " + std::to_string(i));
        t->setText("DOC", std::to_string(i % 100000));
        t->setText("CCC", "ALUGUEL");
        t->setInt("FOR", 1 + i % kSuppliers);
        t->setText("NOM", "FORNECEDOR AVULSO");
        t->setText("PED", std::to_string(i % 1000));
        t->setText("NOC", std::to_string(i % 5000));
        t->setMoney("VAL", Money::fromCents(100 + std::int64_t(i) * 7919 % 500000));
        if (i % 3 == 0) {
            t->setText("SIT", "P");
            t->setText("DTP", due);
        } else {
            t->setText("SIT", "A");
        }
    }
    t->commit();
    for (const auto& ix : def->indexes) schema::buildIndexFile(*t, schema::fileIn(data, ix.tag, ".NTX"), ix.key);
    t->close();
}

// The same rows in SQLite.
void fillSqlite(const std::string& data, const std::string& dbPath) {
    sqlite3* db = nullptr;
    check(sqlite3_open(dbPath.c_str(), &db), db, "open");
    check(sqlite3_exec(db,
                       "CREATE TABLE pag (loc TEXT, datkey TEXT, dat TEXT, dtp TEXT, efe TEXT, forn INTEGER, nom TEXT,"
                       " val INTEGER, ped TEXT, noc TEXT, dfi TEXT, ccc TEXT, sit TEXT);"
                       "CREATE TABLE forn (cod INTEGER PRIMARY KEY, gue TEXT, raz TEXT);"
                       "CREATE TABLE locs (loc TEXT PRIMARY KEY, des TEXT);",
                       nullptr, nullptr, nullptr),
          db, "create");
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    auto t = dbf::Table::open(schema::fileIn(data, "COMDXO", ".DBF"), dbf::OpenMode::ReadOnly);
    sqlite3_stmt* ins = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO pag VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &ins, nullptr), db,
          "prepare");
    for (std::uint32_t r = 1; r <= t->recCount(); ++r) {
        t->goTo(r);
        const std::string texts[] = {t->getText("LOC"), dateToKey(t->getText("DAT")), t->getText("DAT"),
                                     t->getText("DTP"), t->getText("EFE")};
        for (int k = 0; k < 5; ++k) sqlite3_bind_text(ins, k + 1, texts[k].c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(ins, 6, t->getInt("FOR"));
        const std::string more[] = {t->getText("NOM")};
        sqlite3_bind_text(ins, 7, more[0].c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(ins, 8, t->getMoney("VAL").cents());
        const std::string rest[] = {t->getText("PED"), t->getText("NOC"), t->getText("DFI"), t->getText("CCC"),
                                    t->getText("SIT")};
        for (int k = 0; k < 5; ++k) sqlite3_bind_text(ins, k + 9, rest[k].c_str(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(ins), db, "insert");
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    t->close();
    auto copy = [&](const char* file, const char* sql, const std::vector<std::string>& fields) {
        auto s = dbf::Table::open(schema::fileIn(data, file, ".DBF"), dbf::OpenMode::ReadOnly);
        sqlite3_stmt* q = nullptr;
        check(sqlite3_prepare_v2(db, sql, -1, &q, nullptr), db, "prepare");
        for (s->goTop(); !s->eof(); s->skip()) {
            for (size_t k = 0; k < fields.size(); ++k) {
                const std::string v = trim(s->getText(fields[k]));
                sqlite3_bind_text(q, int(k) + 1, v.c_str(), -1, SQLITE_TRANSIENT);
            }
            check(sqlite3_step(q), db, "insert");
            sqlite3_reset(q);
        }
        sqlite3_finalize(q);
        s->close();
    };
    copy("DXOFOR", "INSERT INTO forn VALUES (?,?,?)", {"COD", "GUE", "RAZ"});
    copy("DXOLOC", "INSERT INTO locs VALUES (?,?)", {"LOC", "DES"});
    check(sqlite3_exec(db, "CREATE INDEX pag_loc ON pag (loc, datkey); COMMIT", nullptr, nullptr, nullptr), db,
          "index");
    sqlite3_close(db);
}

// The columns of the screen's list, by SQLite.
const char* kColumns =
    "SELECT p.sit, p.dat, p.dtp, p.efe, coalesce(nullif(f.gue, ''), f.raz, p.nom), p.val, p.ped, p.noc, p.dfi,"
    " p.ccc, l.des, p.datkey, p.rowid FROM pag p LEFT JOIN forn f ON f.cod = p.forn"
    " LEFT JOIN locs l ON l.loc = p.loc ";

// Steps a window query: eleven cells, then the key and the rowid.
int window(sqlite3_stmt* q, std::string& key, std::int64_t& rowid) {
    return bench::stepWindow(q, 11, 11, 12, key, rowid);
}

// A key pressed on the list: its own handling, the painting that follows
// left out.
void press(QvBrowse* b, int key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(b, &e);
}

struct Times {
    double screen = 0, list = 0, unpainted = 0, pageDown = 0, end = 0;
};

// The moment the screen's dialog is shown, before its first painting.
class ShowWatch : public QObject {
public:
    double at = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && o->objectName() == "DXO010") at = now();
        return false;
    }
};

void line(const char* name, int n, double ours, double other) {
    bench::line("payables_screen_" + std::string(name) + "_" + std::to_string(n), ours, other, 5);
}

void callsLine(const char* name, int n, double ours, double floor) {
    std::printf("payables_screen_%s_%d_calls %.1f %.1f %.2f\n", name, n, ours, floor, floor > 0 ? ours / floor : 0.0);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::stoi(argv[1]) : 200000;
    test::qtApp();
    test::ScriptedRuntime s;
    test::Installation inst{"paybench"};
    if (argc > 2) std::fprintf(stderr, "(the folder argument is not used: a temporary folder is)\n");
    s.rt.workingDate = kToday;
    registerRegisterRoutines();
    registerPayablesRoutines();
    const int chosen = 4;  // "LOCAL 5"
    const std::string loc(1, kLocationCode[chosen]);
    double t0 = now();
    fill(inst.data, n);
    const std::string dbPath = inst.temp + "payables.db";
    fillSqlite(inst.data, dbPath);
    std::fprintf(stderr, "%d entries in %d locations, made in %.1f s\n", n, kLocations, now() - t0);

    std::vector<Times> ours, other;
    int shown = 17;
    // One round of the screen: `opens` openings with `moves` presses of
    // each key; the times (and the calls into the system) summed.
    double filesOpened = 0;  // by one opening of the screen
    ShowWatch watch;
    qApp->installEventFilter(&watch);
    auto runScreen = [&](int opens, int moves, Times& o, Times* calls) {
        auto counted = [&] { return double(dbf::os::callCounts().total()); };
        for (int k = 0; k < opens; ++k) {
            double start = 0, pickerTime = 0, chosenAt = 0, shownAt = 0;
            double c0 = 0, pickerCalls = 0, chosenCalls = 0, shownCalls = 0;
            s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) {
                const double p0 = now();
                const double pc = counted();
                d.type("MMDES2", locationName(chosen));
                d.key("QVLIST", Qt::Key_Return);
                chosenAt = now();
                chosenCalls = counted();
                pickerTime = chosenAt - p0;
                pickerCalls = chosenCalls - pc;
            });
            s.ui.expectDialog("DXO010", [&](DialogDriver& d) {
                shownAt = now();
                shownCalls = counted();
                auto* b = d.dialog().findChild<QvBrowse*>("DXO");
                shown = b->visibleRows();
                double m0 = now(), n0 = counted();
                for (int i = 0; i < moves; ++i) press(b, Qt::Key_PageDown);
                o.pageDown += now() - m0;
                if (calls) calls->pageDown += counted() - n0;
                b->syncTable();
                if (b->table().getText("LOC") != loc) std::fprintf(stderr, "page down left the location\n");
                m0 = now();
                n0 = counted();
                for (int i = 0; i < moves; ++i) press(b, Qt::Key_End);
                o.end += now() - m0;
                if (calls) calls->end += counted() - n0;
                d.press("&Encerrar");
            });
            start = now();
            c0 = counted();
            const double opens0 = double(dbf::os::callCounts().opens);
            rt().routines.run("DXO010", {" "});
            if (calls) filesOpened = double(dbf::os::callCounts().opens) - opens0;
            o.screen += shownAt - start - pickerTime;
            o.list += shownAt - chosenAt;
            o.unpainted += watch.at - chosenAt;
            if (calls) {
                calls->screen += shownCalls - c0 - pickerCalls;
                calls->list += shownCalls - chosenCalls;
            }
        }
    };
    Times calls;
    for (int round = 0; round < 3; ++round) {
        Times o;
        runScreen(kOpens, kMoves, o, round == 0 ? &calls : nullptr);
        ours.push_back(o);

        // SQLite: the same windows, as many times.
        Times q;
        const std::string today = dateToKey(kToday);
        const std::string limit = std::to_string(shown);
        sqlite3* db = nullptr;
        for (int k = 0; k < kOpens; ++k) {
            double q0 = now();
            check(sqlite3_open(dbPath.c_str(), &db), db, "open");
            const double opened = now();
            sqlite3_stmt* first = nullptr;
            const std::string sql =
                std::string(kColumns) + "WHERE p.loc = ?1 AND p.datkey >= ?2 ORDER BY p.datkey, p.rowid LIMIT " + limit;
            check(sqlite3_prepare_v2(db, sql.c_str(), -1, &first, nullptr), db, "prepare");
            sqlite3_bind_text(first, 1, loc.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(first, 2, today.c_str(), -1, SQLITE_TRANSIENT);
            std::string key;
            std::int64_t rowid = 0;
            window(first, key, rowid);
            sqlite3_finalize(first);
            const double done = now();
            q.screen += done - q0;
            q.list += done - opened;
            q.unpainted += done - opened;

            sqlite3_stmt* next = nullptr;
            const std::string nextSql = std::string(kColumns) +
                                        "WHERE p.loc = ?1 AND (p.datkey, p.rowid) > (?2, ?3) ORDER BY p.datkey, "
                                        "p.rowid LIMIT " + limit;
            check(sqlite3_prepare_v2(db, nextSql.c_str(), -1, &next, nullptr), db, "prepare");
            double m0 = now();
            for (int i = 0; i < kMoves; ++i) {
                sqlite3_bind_text(next, 1, loc.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(next, 2, key.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(next, 3, rowid);
                window(next, key, rowid);
            }
            q.pageDown += now() - m0;
            sqlite3_finalize(next);

            sqlite3_stmt* last = nullptr;
            const std::string lastSql =
                std::string(kColumns) + "WHERE p.loc = ?1 ORDER BY p.datkey DESC, p.rowid DESC LIMIT " + limit;
            check(sqlite3_prepare_v2(db, lastSql.c_str(), -1, &last, nullptr), db, "prepare");
            m0 = now();
            for (int i = 0; i < kMoves; ++i) {
                sqlite3_bind_text(last, 1, loc.c_str(), -1, SQLITE_TRANSIENT);
                window(last, key, rowid);
            }
            q.end += now() - m0;
            sqlite3_finalize(last);
            sqlite3_close(db);
        }
        other.push_back(q);
    }
    auto med = [](const std::vector<Times>& v, double Times::*f) {
        std::vector<double> x;
        for (const Times& t : v) x.push_back(t.*f);
        return median(x);
    };
    const int moves = kOpens * kMoves;
    line("list_open", n, med(ours, &Times::list) / kOpens, med(other, &Times::list) / kOpens);
    line("list_open_unpainted", n, med(ours, &Times::unpainted) / kOpens, med(other, &Times::unpainted) / kOpens);
    std::fprintf(stderr, "the list's first painting: %.5f s\n",
                 (med(ours, &Times::list) - med(ours, &Times::unpainted)) / kOpens);
    line("screen_open", n, med(ours, &Times::screen) / kOpens, med(other, &Times::screen) / kOpens);
    line("page_down", n, med(ours, &Times::pageDown) / moves, med(other, &Times::pageDown) / moves);
    line("end", n, med(ours, &Times::end) / moves, med(other, &Times::end) / moves);

    // Calls into the system per operation, against the floor: one read for
    // a window's rows; opening, also one call per file the screen opens.
    callsLine("list_open", n, calls.list / kOpens, 1);
    callsLine("screen_open", n, calls.screen / kOpens, filesOpened + 1);
    callsLine("page_down", n, calls.pageDown / moves, 1);
    callsLine("end", n, calls.end / moves, 1);

    // On a network share every call is a round trip: 0.3 ms each. Against
    // the time a user should wait at most (50 ms a move, 300 ms the screen).
    {
        const int netOpens = 2, netMoves = 5;
        dbf::os::setCallDelay(300);
        Times o;
        runScreen(netOpens, netMoves, o, nullptr);
        dbf::os::setCallDelay(0);
        line("list_open_net0.3ms", n, o.list / netOpens, 0.300);
        line("screen_open_net0.3ms", n, o.screen / netOpens, 0.300);
        line("page_down_net0.3ms", n, o.pageDown / (netOpens * netMoves), 0.050);
        line("end_net0.3ms", n, o.end / (netOpens * netMoves), 0.050);
    }
    return 0;
}
