// The entry inquiry and the printed client register against SQLite, in the
// same process on the same rows.
//
// - inquiry_open: DXO495 over 200,000 payables with an account filter that
//   one row in 1,000 passes, from the dialog's "&Ok" to the list shown
//   (record filter, search from the date, the list's first window), run from
//   its routine through the scripted driver; against SQLite's
//   SELECT ... WHERE ccc = ? AND dat >= ? ORDER BY dat LIMIT n with an index
//   on the date alone (n: the rows the list shows).
// - inquiry_page_down: one PageDown from the list's last row (the next
//   window read) against the next window after the last row.
// - clients_complete: the complete client register (DXO550) over 50,000
//   clients into page files, against SQLite selecting them in trade-name
//   order and writing the same lines to a file.
// Each is the median of three rounds.
// Prints: name ours_s other_s ratio.
// Usage: bench_entry_inquiry_bench [entries] [clients]
#include <sqlite3.h>

#include <QApplication>
#include <QKeyEvent>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/bench_sqlite.h"
#include "bench/bench_tables.h"
#include "framework/areas.h"
#include "framework/browse.h"
#include "framework/descriptor.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "output/printer.h"
#include "platform/dbf/table.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "reports/entry_inquiry.h"
#include "reports/partner_lists.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "tests/support/installation.h"
#include "tests/support/scriptedui.h"

using namespace rv;

using rv::bench::check;
using rv::bench::median;
using rv::bench::openDb;
using rv::bench::now;

namespace {

// Fills tables with made-up payables and clients, copies the same rows into a SQLite database,
// then times each job on both sides and prints the medians. The fillers run before the copiers,
// which reopen the closed tables. In the inquiry, handlers queued on the scripted driver take the
// times while the routine runs its dialogs, and the number of rows its list shows becomes the
// LIMIT of the SQLite queries. A disagreement between the sides goes to the standard error and
// does not stop the run.
constexpr const char* kFrom = "01/01/2020";
constexpr int kPasses = 1000;  // one row in kPasses has the account chosen

// Puts 55 entries on each day, in date order: i = 54 is still 01/01/2020, i = 55 is 02/01/2020.
// The modulo starts the dates again at entry 200,750, so the default 200,000 stay in ascending
// order.
Ymd dueOf(int i) { return addDays(Ymd{2020, 1, 1}, (i / 55) % 3650); }

std::unique_ptr<dbf::Table> openNew(const std::string& data, const char* file) {
    return dbf::Table::open(schema::fileIn(data, file, ".DBF"), dbf::OpenMode::Exclusive);
}

// Last step for a filled table: builds each index the schema registers for it, in one go over the
// finished rows, then closes it. The caller must not use the table afterwards.
void indexes(dbf::Table& t, const std::string& data, const char* file) {
    t.commit();
    for (const auto& ix : schema::findTable(file)->indexes)
        schema::buildIndexFile(t, schema::fileIn(data, ix.tag, ".NTX"), ix.key);
    t.close();
}

void fillEntries(const std::string& data, int n) {
    {
        auto l = openNew(data, "DXOLOC");
        l->appendBlank();
        l->setText("LOC", "1");
        l->setText("DES", "MATRIZ");
        indexes(*l, data, "DXOLOC");
    }
    {
        auto c = openNew(data, "DXOCTA");
        // These texts must stay equal to the CCC values given to the entries below, and to the LUZ
        // bound in the SQLite queries.
        for (const char* a : {"ALUGUEL", "LUZ"}) {
            c->appendBlank();
            c->setText("DES", a);
            c->setText("CCC", "ADMINISTRACAO");
            c->setText("CC1", "001");
        }
        indexes(*c, data, "DXOCTA");
    }
    auto t = openNew(data, "COMDXO");
    for (int i = 0; i < n; ++i) {
        t->appendBlank();
        t->setText("LOC", "1");
        t->setText("DAT", formatDate(dueOf(i)));
        t->setText("DES", "PARCELA " + std::to_string(i));
        t->setText("CCC", i % kPasses == 0 ? "LUZ" : "ALUGUEL");
        t->setText("CC1", "001");
        t->setInt("FOR", 1 + i % 500);
        t->setText("PED", std::to_string(i % 1000));
        t->setText("NOC", std::to_string(i % 5000));
        // The modulo binds before the sum, so values run from 100 to 500,099 cents: i = 100 gives
        // 791,900 % 500,000 + 100 = 292,000. The 64-bit cast keeps the product from overflowing
        // once i passes 271,181.
        t->setMoney("VAL", Money::fromCents(100 + std::int64_t(i) * 7919 % 500000));
        t->setText("SIT", i % 3 == 0 ? "P" : "A");
    }
    indexes(*t, data, "COMDXO");
}

void fillClients(const std::string& data, int n) {
    auto t = openNew(data, "DXOCLI");
    for (int i = 0; i < n; ++i) {
        const std::string k = std::to_string(i);
        t->appendBlank();
        t->setInt("COD", i + 1);
        // 7919 is prime, so unless n is a multiple of it the names are all different but stored
        // out of order: with 50,000 clients, i = 6 gives 47514 and i = 7 gives 5433.
        t->setText("GUE", "CLIENTE " + std::to_string((i * 7919) % n));
        t->setText("RAZ", "CLIENTE COMERCIO LTDA " + k);
        t->setText("CGC", strzero(std::int64_t(i) * 31, 14));
        t->setText("INS", strzero(std::int64_t(i), 9));
        t->setText("DD1", "019");
        t->setText("FO1", strzero(std::int64_t(30000000 + i), 8));
        // The comma operator puts both calls under the if, so even rows leave DD2 and FO2 blank
        // and print no second telephone line.
        if (i % 2) t->setText("FO2", strzero(std::int64_t(90000000 + i), 8)), t->setText("DD2", "011");
        t->setText("END", "RUA " + k);
        t->setText("BAI", "CENTRO");
        t->setText("CID", "CAMPINAS");
        t->setText("EST", "SP");
        t->setText("CEP", "13010100");
        t->setText("OBS", "OBS " + k);
        if (i % 3 == 0) t->setText("TIP", "A");
        if (i % 4 == 0) {
            t->setText("EEN", "RUA DA COBRANCA " + k);
            t->setText("EBA", "VILA");
            t->setText("ECI", "SUMARE");
            t->setText("EES", "SP");
            t->setText("ECE", "13170000");
        }
        if (i % 5 == 0) t->setText("RE1", "RESPONSAVEL " + k);
    }
    indexes(*t, data, "DXOCLI");
}

// Copies the payables in record order within one transaction: its BEGIN ends the create text, its
// COMMIT stands with the index. The rowids therefore follow the record numbers.
void entriesToSqlite(const std::string& data, sqlite3* db) {
    check(sqlite3_exec(db,
                       "CREATE TABLE pag (dat TEXT, datshown TEXT, efe TEXT, forn INTEGER, val INTEGER, ped TEXT,"
                       " noc TEXT, ccc TEXT, loc TEXT, sit TEXT); BEGIN",
                       nullptr, nullptr, nullptr),
          db, "create");
    auto t = dbf::Table::open(schema::fileIn(data, "COMDXO", ".DBF"), dbf::OpenMode::ReadOnly);
    sqlite3_stmt* ins = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO pag VALUES (?,?,?,?,?,?,?,?,?,?)", -1, &ins, nullptr), db, "prepare");
    for (std::uint32_t r = 1; r <= t->recCount(); ++r) {
        t->goTo(r);
        const std::string texts[] = {dateToKey(t->getText("DAT")), t->getText("DAT"), t->getText("EFE")};
        for (int k = 0; k < 3; ++k) sqlite3_bind_text(ins, k + 1, texts[k].c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(ins, 4, t->getInt("FOR"));
        sqlite3_bind_int64(ins, 5, t->getMoney("VAL").cents());
        // Of these five only CCC is trimmed: the queries compare it with the bare text LUZ, which
        // a value padded to the field's width would not equal. They fill parameters 6 to 10.
        const std::string rest[] = {t->getText("PED"), t->getText("NOC"), trim(t->getText("CCC")), t->getText("LOC"),
                                    t->getText("SIT")};
        for (int k = 0; k < 5; ++k) sqlite3_bind_text(ins, k + 6, rest[k].c_str(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(ins), db, "insert");
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    t->close();
    // The index covers the date but not the account, so the queries must test the account on each
    // row they walk.
    check(sqlite3_exec(db, "CREATE INDEX pag_dat ON pag (dat); COMMIT; ANALYZE", nullptr, nullptr, nullptr), db,
          "index");
}

// The table's columns, the bound parameters and the SELECT all take this order, and the enum in
// clientLinesBySqlite repeats it by hand. A field added or moved here needs the same change there,
// or lines print the wrong columns.
const char* kClientFields[] = {"GUE", "RAZ", "CGC", "INS", "DD1", "FO1", "DD2", "FO2", "END", "CID", "EST",
                               "CEP", "OBS", "BAI", "TIP", "EEN", "EBA", "ECI", "EES", "ECE", "RE1", "RE2", "RE3"};
constexpr int kClientFieldCount = int(sizeof kClientFields / sizeof *kClientFields);

void clientsToSqlite(const std::string& data, sqlite3* db) {
    std::string create = "CREATE TABLE cli (";
    std::string marks;
    for (int k = 0; k < kClientFieldCount; ++k) {
        create += std::string(k ? ", " : "") + kClientFields[k] + " TEXT";
        marks += k ? ",?" : "?";
    }
    create += "); BEGIN";
    check(sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr), db, "create");
    sqlite3_stmt* ins = nullptr;
    check(sqlite3_prepare_v2(db, ("INSERT INTO cli VALUES (" + marks + ")").c_str(), -1, &ins, nullptr), db,
          "prepare");
    auto t = dbf::Table::open(schema::fileIn(data, "DXOCLI", ".DBF"), dbf::OpenMode::ReadOnly);
    for (std::uint32_t r = 1; r <= t->recCount(); ++r) {
        t->goTo(r);
        for (int k = 0; k < kClientFieldCount; ++k) {
            const std::string v = t->getText(kClientFields[k]);  // as stored, padded
            sqlite3_bind_text(ins, k + 1, v.c_str(), -1, SQLITE_TRANSIENT);
        }
        check(sqlite3_step(ins), db, "insert");
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    t->close();
    check(sqlite3_exec(db, "CREATE INDEX cli_gue ON cli (GUE); COMMIT; ANALYZE", nullptr, nullptr, nullptr), db,
          "index");
}

// The rows of a window query: nine cells, the key first, the rowid last.
int window(sqlite3_stmt* q, std::string& key, std::int64_t& rowid) { return bench::stepWindow(q, 9, 0, 9, key, rowid); }

void line(const char* name, double ours, double other) { bench::line(name, ours, other, 5); }

std::string col(sqlite3_stmt* q, int c) { return bench::column(q, c); }

// The client lines by SQLite, as the complete list prints them.
int clientLinesBySqlite(sqlite3* db, const std::string& out) {
    std::string sql = "SELECT ";
    for (int k = 0; k < kClientFieldCount; ++k) sql += std::string(k ? ", " : "") + kClientFields[k];
    sql += " FROM cli ORDER BY GUE";
    sqlite3_stmt* q = nullptr;
    check(sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr), db, "prepare");
    std::string text;
    int count = 0;
    // Turns 13010100 into 13010-100. substr throws when its start lies past the end, so the
    // argument needs at least five characters.
    auto dash = [](const std::string& c) { return c.substr(0, 5) + "-" + c.substr(5, 3); };
    while (sqlite3_step(q) == SQLITE_ROW) {
        std::string v[kClientFieldCount];
        for (int k = 0; k < kClientFieldCount; ++k) v[k] = col(q, k);
        enum { GUE, RAZ, CGC, INS, DD1, FO1, DD2, FO2, END, CID, EST, CEP, OBS, BAI, TIP, EEN, EBA, ECI, EES, ECE, RE1, RE2, RE3 };
        text += v[GUE] + " " + v[RAZ] + " " + v[CGC] + " " + v[INS] + "  " + v[DD1] + " " + v[FO1] + "\n";
        // The fields are padded, so an unused one holds spaces and must be tested with isBlank,
        // not for an empty text.
        if (!isBlank(v[FO2])) text += space(92) + v[DD2] + " " + v[FO2] + "\n";
        text += space(21) + v[END] + " " + v[CID] + " " + v[EST] + "  " + dash(v[CEP]) + "\n";
        text += space(21) + v[OBS] + space(11) + v[BAI] + space(5) + (isBlank(v[TIP]) ? "" : " (Tipo:" + v[TIP] + ")") + "\n";
        // The joined text is cut at 85, which with the 21 spaces makes at most 106, the width of
        // the dashed rule below.
        if (!isBlank(v[EEN]))
            text += space(21) + left("Cobr:" + trim(v[EEN]) + " " + v[EBA] + " " + v[ECI] + " " + v[EES] + " CEP:" + dash(v[ECE]), 85) + "\n";
        if (!isBlank(v[RE1]) || !isBlank(v[RE2]) || !isBlank(v[RE3]))
            text += space(21) + left("Resp:" + trim(v[RE1]) + "  " + trim(v[RE2]) + "  " + trim(v[RE3]), 85) + "\n";
        text += std::string(106, '-') + "\n";
        ++count;
    }
    sqlite3_finalize(q);
    text += str(count, 5) + " Clientes\n";
    // The temporary stream closes at the end of this statement, so the caller's time includes
    // handing the whole file to the system.
    std::ofstream(out, std::ios::binary) << text;
    return count;
}

// sendEvent handles the key before it returns, so a caller can time a key press by reading the
// clock around this call.
void press(QvBrowse* b, int key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(b, &e);
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::stoi(argv[1]) : 200000;
    const int clients = argc > 2 ? std::stoi(argv[2]) : 50000;
    test::qtApp();
    test::ScriptedRuntime s;
    test::Installation inst{"inquirybench"};
    s.rt.workingDate = "15/03/2026";
    double t0 = now();
    fillEntries(inst.data, n);
    fillClients(inst.data, clients);
    sqlite3* db = openDb(inst.temp + "bench.db");
    entriesToSqlite(inst.data, db);
    clientsToSqlite(inst.data, db);
    std::fprintf(stderr, "%d entries, %d clients, made in %.1f s\n", n, clients, now() - t0);

    // ---- the inquiry
    std::vector<double> oursOpen, oursPage, sqlOpen, sqlPage;
    int shown = 0;
    std::string firstShown;
    for (int round = 0; round < 3; ++round) {
        double okAt = 0, shownAt = 0, page = 0;
        // The three handlers are queued before the routine starts and run inside the DXO495 call
        // below, so this round's locals, captured by reference, are set once it returns.
        s.ui.expectDialog("DXO495", [&](DialogDriver& d) {
            d.type("DATA", "01012020");
            d.press("XCCC");
            QApplication::processEvents();
            // The clock starts after the date, the account box and the pending events are dealt
            // with, so none of that counts as opening the list.
            okAt = now();
            d.press("&Ok");
        });
        s.ui.expectDialog("QVEDIT", [](DialogDriver& d) {
            // One step down is enough because fillEntries writes just two accounts. Another one
            // sorting between them would be chosen instead, and the test of firstShown would
            // report it.
            d.key("MMDES2", Qt::Key_Down);  // ALUGUEL, LUZ
            d.press("&Selecionar");
        });
        s.ui.expectDialog("DXO495L", [&](DialogDriver& d) {
            shownAt = now();
            auto* b = d.dialog().findChild<QvBrowse*>();
            // This count limits both SQLite queries, so each side fetches windows of the same
            // size.
            shown = int(b->shownRows().size());
            press(b, Qt::Key_PageDown);  // to the window's last row
            const double p0 = now();
            press(b, Qt::Key_PageDown);  // the next window
            page = now() - p0;
            // Brings the table to the list's current row before a field is read. Both PageDowns
            // are done by now, so the value shows whether the filter still holds in the second
            // window.
            b->syncTable();
            firstShown = trim(b->table().getText("CCC"));
            d.press("&Encerrar");
        });
        reports::DXO495("Pagar");
        oursOpen.push_back(shownAt - okAt);
        oursPage.push_back(page);
        if (firstShown != "LUZ") std::fprintf(stderr, "the list left the account: %s\n", firstShown.c_str());

        const std::string limit = std::to_string(shown);
        const char* cols = "SELECT datshown, efe, forn, val, ped, noc, ccc, loc, sit, rowid FROM pag ";
        sqlite3_stmt* first = nullptr;
        double q0 = now();
        // Preparing is part of the time. With one matching row in 1,000, a window of twenty needs
        // about 19,000 rows walked in date order.
        check(sqlite3_prepare_v2(db, (std::string(cols) + "WHERE ccc = ?1 AND dat >= ?2 ORDER BY dat LIMIT " + limit).c_str(),
                                 -1, &first, nullptr),
              db, "prepare");
        sqlite3_bind_text(first, 1, "LUZ", -1, SQLITE_STATIC);
        sqlite3_bind_text(first, 2, dateToKey(kFrom).c_str(), -1, SQLITE_TRANSIENT);
        std::string key;
        std::int64_t rowid = 0;
        window(first, key, rowid);
        sqlite3_finalize(first);
        sqlOpen.push_back(now() - q0);
        sqlite3_stmt* next = nullptr;
        q0 = now();
        // Continues by date and rowid together. With the date alone, other rows of the last row's
        // day would be skipped by > or repeated by >=.
        check(sqlite3_prepare_v2(db,
                                 (std::string(cols) +
                                  "WHERE ccc = ?1 AND (dat, rowid) > (?2, ?3) ORDER BY dat, rowid LIMIT " + limit)
                                     .c_str(),
                                 -1, &next, nullptr),
              db, "prepare");
        sqlite3_bind_text(next, 1, "LUZ", -1, SQLITE_STATIC);
        // The key begins with the date as shown, ten characters; 19/01/2020 becomes 20200119, the
        // form in which dat is stored.
        sqlite3_bind_text(next, 2, dateToKey(key.substr(0, 10)).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(next, 3, rowid);
        window(next, key, rowid);
        sqlite3_finalize(next);
        sqlPage.push_back(now() - q0);
    }
    std::fprintf(stderr, "the list shows %d rows\n", shown);
    line("inquiry_open", median(oursOpen), median(sqlOpen));
    line("inquiry_page_down", median(oursPage), median(sqlPage));

    // ---- the complete client register
    std::vector<double> oursList, sqlList;
    for (int round = 0; round < 3; ++round) {
        double l0 = now();
        if (!QVABRIR({formatDescriptor("DXOCLI", "CLIENT", {"DXOCLI", "DXOCLIC", "DXOCLIR", "DXOCLIG"})})) return 1;
        // Order 4 is the fourth tag in the list above, DXOCLIG, so reordering that list changes
        // what is printed. SQLite's ORDER BY GUE is its counterpart.
        areas::table(areas::byAlias("CLIENT"))->setOrder(4);
        int printed = 0;
        {
            TPrinter o("Clientes", false, true);
            printed = reports::printPartnerList(o, "CLIENT", true, true);
            QVFECHAR();
            // Ending the printer falls within the measured time, as writing the text file does on
            // SQLite's side.
            o.End();
        }
        oursList.push_back(now() - l0);
        l0 = now();
        const int listed = clientLinesBySqlite(db, inst.temp + "clients.txt");
        sqlList.push_back(now() - l0);
        // Compares the numbers of clients only, not the text of the lines.
        if (printed != listed) std::fprintf(stderr, "printed %d, listed %d\n", printed, listed);
    }
    line("clients_complete", median(oursList), median(sqlList));
    sqlite3_close(db);
    return 0;
}
