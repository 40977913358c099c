// The listing by partner, the events of a period and the card closing over
// 200,000 payables, 100,000 receivables and 5,000 event orders of one year,
// each against SQLite doing the same work on the same rows:
// - by partner for the year with its CSV: ours reads the table in partner
//   order, draws the pages and writes the CSV; SQLite runs
//     SELECT ... WHERE dat BETWEEN ? AND ? ORDER BY forn, dat, des
//   (index on (forn, dat, des)) and writes the same CSV;
// - the events of the year: ours the event sums and receivable lines of
//   each order; SQLite the orders joined with their receivables, and the
//   payables' sums by a GROUP BY (indexes on the order numbers);
// - the closing of one month for 20 cards: ours the cards' rows, pages and
//   CSV; SQLite one query per card (index on (crt, dtp)) and the same CSV.
// Prints: name ours_s other_s ratio.
// Usage: bench_other_listings_bench [entries] [folder]
#include <sqlite3.h>

#include <QGuiApplication>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "bench/bench_clock.h"
#include "bench/bench_sqlite.h"
#include "bench/bench_tables.h"
#include "framework/descriptor.h"
#include "framework/numbers.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "output/printer.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "reports/csv.h"
#include "reports/events.h"
#include "reports/listings.h"
#include "reports/page.h"
#include "schema/build.h"
#include "schema/registry.h"

using namespace rv;
namespace fs = std::filesystem;

using rv::bench::check;
using rv::bench::now;

namespace {

// The draws below use rng() % 8, which has to follow the length of this list.
const char* kWords[] = {"ALUGUEL", "ENERGIA", "AGUA", "TELEFONE", "MATERIAL", "SERVICOS", "FRETE", "IMPOSTOS"};

using rv::bench::bindText;
using rv::bench::column;
using rv::bench::line;

}  // namespace

int main(int argc, char** argv) {
    // Has to come before the application object, which chooses its platform plugin when it is
    // constructed. With offscreen the run needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int n = argc > 1 ? std::stoi(argv[1]) : 200000;
    // Only the receivables follow the entry count; event orders and cards stay the same however
    // many entries are asked for.
    const int nRec = n / 2, nOrders = 5000, nCards = 20;
    fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "rv-other-listings-bench";
    // The string is joined directly to file names below, so it has to end in a separator.
    const std::string folder =
        bench::freshDataFolder(dir, {"COMDXO", "COMREC", "DXOFOR", "KVRFOR", "KVRCLI", "KVRPED", "DXOCCC", "DXOLOC",
                                     "DXOBAN", "DXOCTA", "DXOSET", "DXOSCT", "DXOCAR"});
    Runtime& r = rt();
    sqlite3* db = bench::openDb(folder + "bench.sqlite");
    // Dates that are both searched or sorted and printed are held twice: as a yyyymmdd text, which
    // sorts by day, and in the form shown, so that SQLite formats no dates while timed. Money is
    // in whole cents. Texts keep their blanks, because numbers such as ped and forn are joined as
    // text.
    check(sqlite3_exec(db,
                       "CREATE TABLE d(dat TEXT, datshown TEXT, dtp TEXT, dtpshown TEXT, des TEXT, val INTEGER, "
                       "vaa INTEGER, sit TEXT, forn TEXT, ped TEXT, noc TEXT, doc TEXT, dfi TEXT, crt TEXT, sete TEXT);"
                       "CREATE TABLE r(dat TEXT, datshown TEXT, dtpshown TEXT, des TEXT, val INTEGER, vaa INTEGER, "
                       "sit TEXT, ped TEXT, ban TEXT);"
                       "CREATE TABLE p(num TEXT PRIMARY KEY, nom TEXT, dti TEXT, dtishown TEXT, tot INTEGER);"
                       "CREATE TABLE f(cod TEXT PRIMARY KEY, gue TEXT);"
                       "CREATE TABLE b(cod TEXT PRIMARY KEY, des TEXT);"
                       "CREATE TABLE c(cod TEXT PRIMARY KEY, des TEXT, dat TEXT);"
                       "CREATE TABLE s(cod TEXT PRIMARY KEY, des TEXT);",
                       nullptr, nullptr, nullptr),
          db, "create");
    // One transaction covers all the loading below and the creation of the indexes. None of it is
    // timed.
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    // A fixed seed, so that repeated runs of one build work on the same rows. A new draw anywhere
    // in the loading shifts the data that comes after it.
    std::mt19937 rng(11);
    {
        const std::string uxe = "";
        // Each descriptor names a table, the alias it is reached by and its orders. The aliases
        // are what area looks up below.
        if (!QVABRIR({formatDescriptor("COMDXO", "DXO", {"COMDXO", "COMDXOC", "COMDXOL", "COMDXOP", "COMDXOX", "COMDXOJ"}),
                      formatDescriptor("COMREC", "REC", {"COMREC", "COMRECC", "COMRECL", "COMRECP", "COMRECX", "COMRECJ"}),
                      formatDescriptor("DXOFOR", "FORNEC", {"DXOFOR", "DXOFORC", "DXOFORR", "DXOFORG"}),
                      formatDescriptor("KVRFOR", "KFOR", {"KVRFOR", "KVRFORG", "KVRFORR"}),
                      formatDescriptor("KVRCLI", "KCLI", {"KVRCLI", "KVRCLIG", "KVRCLIR", "KVRCLIC", "KVRCLIF"}),
                      formatDescriptor("KVRPED", "PED", {"KVRPED", "KVRPEDD", "KVRPEDC", "KVRPEDN", "KVRPEDS", "KVRPEDE"}),
                      formatDescriptor("DXOBAN", "BANCOS", {"DXOBAN", "DXOBAND"}),
                      formatDescriptor("DXOCAR", "CARTAO", {"DXOCAR", "DXOCARC"}),
                      formatDescriptor("DXOSET", "SETOR", {"DXOSET", "DXOSETC"})}))
            return 1;
        // Gives a reference into the open areas, so it can be used only between QVABRIR and the
        // QVFECHAR that ends the loading.
        auto area = [&r](const char* alias) -> dbf::Table& { return *r.areas.byAlias(alias); };
        bench::Inserter in(db);
        // A reference to the inserter's own statement pointer, not a copy: after each prepare, ins
        // stands for the new statement without being assigned again.
        sqlite3_stmt*& ins = in.ins;
        auto prepare = [&](const char* sql) { in.prepare(sql); };
        auto step = [&] { in.step(); };
        // Banks, sectors, partners, cards.
        bench::fillBanks(area("BANCOS"), in, 15);
        prepare("INSERT INTO s VALUES(?,?)");
        dbf::Table& st = area("SETOR");
        // Each table is loaded in the same sequence: lock the file, append the rows, commit,
        // unlock. Each row goes to SQLite in the same pass, from the same variables, so the two
        // sides cannot drift apart.
        st.lockFile();
        // Codes "01" to "09", the range from which the payables draw their sector.
        for (int i = 1; i <= 9; ++i) {
            const std::string code = strzero(i, 2), des = padr("SETOR " + code, 30);
            st.appendBlank();
            st.setText("COD", code);
            st.setText("DES", des);
            bindText(ins, 1, code);
            bindText(ins, 2, des);
            step();
        }
        st.commit();
        st.unlock();
        // The 300 goes with the 1 + rng() % 300 that gives each payable its partner.
        bench::fillSuppliers(area("FORNEC"), in, 300);
        prepare("INSERT INTO c VALUES(?,?,?)");
        dbf::Table& c = area("CARTAO");
        c.lockFile();
        for (int i = 1; i <= nCards; ++i) {
            // The remainder keeps the day between 1 and 28, so that it exists in each month. With
            // 20 cards the days run from "02" for the first to "21" for the last. The card closing
            // works out its periods from them.
            const std::string code = strzero(i, 2), des = padr("CARTAO " + code, 30), day = strzero(1 + i % 28, 2);
            c.appendBlank();
            c.setText("COD", code);
            c.setText("DES", des);
            c.setText("DAT", day);
            bindText(ins, 1, code);
            bindText(ins, 2, des);
            bindText(ins, 3, day);
            step();
        }
        c.commit();
        c.unlock();
        // Event orders.
        prepare("INSERT INTO p VALUES(?,?,?,?,?)");
        dbf::Table& p = area("PED");
        p.lockFile();
        for (int i = 1; i <= nOrders; ++i) {
            // Right-aligned in eight places, as the ped of payables and receivables is. The joins
            // compare these texts, so another width on one side would leave orders without their
            // entries.
            const std::string num = str(std::int64_t(i), 8), nom = padr("EVENTO " + std::to_string(i), 40);
            // Adds 0 to 364 days to the first of January; 2025 has 365 days, so the dates cover
            // the year and never leave it.
            const std::string dti = formatDate(addDays(Ymd{2025, 1, 1}, long(rng() % 365)));
            // From 1,000.00 to 100,999.99, in cents.
            const std::int64_t tot = 100000 + std::int64_t(rng() % 10000000);
            p.appendBlank();
            p.setText("NUM", num);
            p.setText("NOM", nom);
            p.setText("DTI", dti);
            p.setMoney("TOT", Money::fromCents(tot));
            bindText(ins, 1, num);
            bindText(ins, 2, nom);
            bindText(ins, 3, dateToKey(dti));
            bindText(ins, 4, dti);
            sqlite3_bind_int64(ins, 5, tot);
            step();
        }
        p.commit();
        p.unlock();
        // Payables: a fifth with a card, most with an event order.
        prepare("INSERT INTO d VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        dbf::Table& e = area("DXO");
        e.lockFile();
        for (int i = 0; i < n; ++i) {
            const std::string dat = formatDate(addDays(Ymd{2025, 1, 1}, long(rng() % 365)));
            const std::string dtp = formatDate(addDays(Ymd{2025, 1, 1}, long(rng() % 365)));
            const std::string des = padr(std::string(kWords[rng() % 8]) + " " + std::to_string(rng() % 1000), 40);
            // Normally 10.00 to 50,009.99. About one in fifty has 60,000.00 taken off, more than
            // the largest amount, so it is always negative. These rows exercise the rule that the
            // event sums leave out negative entries.
            const std::int64_t val = 1000 + std::int64_t(rng() % 5000000) - (rng() % 50 == 0 ? 6000000 : 0);
            const bool paid = rng() % 3 == 0;
            const std::string forn = str(std::int64_t(1 + rng() % 300), 6);
            // About one in ten has eight blanks in place of an order number and so joins no event
            // order.
            const std::string ped = rng() % 10 == 0 ? space(8) : str(std::int64_t(1 + rng() % nOrders), 8);
            const std::string doc = padr("NF " + std::to_string(i), 10);
            // About one in five carries a card code, "01" to "20"; the rest hold two blanks, which
            // match no card.
            const std::string crt = rng() % 5 == 0 ? strzero(int(1 + rng() % nCards), 2) : space(2);
            const std::string sete = strzero(int(1 + rng() % 9), 2);
            e.appendBlank();
            e.setText("DAT", dat);
            e.setText("DTP", dtp);
            e.setText("DES", des);
            e.setMoney("VAL", Money::fromCents(val));
            // Left unset when unpaid, where SQLite gets 0. A paid entry is paid in full, so both
            // amounts are the same.
            if (paid) e.setMoney("VAA", Money::fromCents(val));
            e.setText("SIT", paid ? "P" : "A");
            e.setNumber("FOR", forn);
            e.setText("LOC", "1");
            e.setText("PED", ped);
            e.setText("DOC", doc);
            e.setText("CRT", crt);
            e.setText("SET", sete);
            // The numbers follow the column order of table d. Some arguments are temporaries, such
            // as this one, so bindText must not leave SQLite pointing at the caller's string until
            // the step.
            bindText(ins, 1, dateToKey(dat));
            bindText(ins, 2, dat);
            bindText(ins, 3, dateToKey(dtp));
            bindText(ins, 4, dtp);
            bindText(ins, 5, des);
            sqlite3_bind_int64(ins, 6, val);
            sqlite3_bind_int64(ins, 7, paid ? val : 0);
            bindText(ins, 8, paid ? "P" : "A");
            bindText(ins, 9, forn);
            bindText(ins, 10, ped);
            // The table's NOC and DFI are not set above. SQLite gets blanks for them here and in
            // parameter 13, so that both sides have an empty column of fixed width.
            bindText(ins, 11, space(8));
            bindText(ins, 12, doc);
            bindText(ins, 13, space(20));
            bindText(ins, 14, crt);
            bindText(ins, 15, sete);
            step();
        }
        e.commit();
        e.unlock();
        // Receivables of the event orders.
        prepare("INSERT INTO r VALUES(?,?,?,?,?,?,?,?,?)");
        dbf::Table& rc = area("REC");
        rc.lockFile();
        for (int i = 0; i < nRec; ++i) {
            const std::string dat = formatDate(addDays(Ymd{2025, 1, 1}, long(rng() % 365)));
            const std::string des = padr(std::string(kWords[rng() % 8]) + " " + std::to_string(rng() % 1000), 40);
            // The same spread as for the payables, with about one in fifty negative.
            const std::int64_t val = 1000 + std::int64_t(rng() % 5000000) - (rng() % 50 == 0 ? 6000000 : 0);
            const bool received = rng() % 3 == 0;
            // Unlike the payables, each receivable belongs to an event order. The banks are drawn
            // from "01" to "09".
            const std::string ped = str(std::int64_t(1 + rng() % nOrders), 8), ban = strzero(int(1 + rng() % 9), 2);
            rc.appendBlank();
            rc.setText("DAT", dat);
            // A received entry gets its own date as the date of receipt. One still open has none,
            // for which SQLite stores ten blanks.
            if (received) rc.setText("DTP", dat);
            rc.setText("DES", des);
            rc.setMoney("VAL", Money::fromCents(val));
            if (received) rc.setMoney("VAA", Money::fromCents(val));
            rc.setText("SIT", received ? "R" : "A");
            rc.setText("PED", ped);
            rc.setText("BAN", ban);
            rc.setText("LOC", "1");
            bindText(ins, 1, dateToKey(dat));
            bindText(ins, 2, dat);
            bindText(ins, 3, received ? dat : space(10));
            bindText(ins, 4, des);
            sqlite3_bind_int64(ins, 5, val);
            sqlite3_bind_int64(ins, 6, received ? val : 0);
            bindText(ins, 7, received ? "R" : "A");
            bindText(ins, 8, ped);
            bindText(ins, 9, ban);
            step();
        }
        rc.commit();
        rc.unlock();
        in.prepare(nullptr);
        // The indexes are built once the rows are in, which is cheaper than keeping them up row by
        // row. Each serves one workload: dfor the listing by partner, dped, rped and pdti the
        // events, dcrt the cards. ANALYZE then gives the query planner figures about the filled
        // tables.
        check(sqlite3_exec(db,
                           "CREATE INDEX dfor ON d(forn, dat, des); CREATE INDEX dped ON d(ped);"
                           "CREATE INDEX dcrt ON d(crt, dtp); CREATE INDEX rped ON r(ped, dat, des);"
                           "CREATE INDEX pdti ON p(dti); COMMIT; ANALYZE",
                           nullptr, nullptr, nullptr),
              db, "index");
        // Closed here so that each workload below opens its own tables, inside its own time.
        QVFECHAR();
    }

    // ============================================================ by partner
    {
        reports::ByDateQuery q;
        q.side = 'P';
        q.from = "01/01/2025";
        q.to = "31/12/2025";
        q.status = 'A';
        // Our time takes in opening the tables, choosing the rows, drawing the pages, writing the
        // CSV and ending the print job. SQLite's time has no pages in it, and its database is
        // already open.
        double t0 = now();
        if (!QVABRIR(reports::byDateTables('P'))) return 1;
        dbf::Table& entries = *r.areas.byAlias("DXO");
        // The work has two steps: the selection settles which rows come and in what order, and
        // renderEntries then feeds the pages and the CSV from it in one pass.
        const reports::EntrySelection sel = reports::selectEntries(entries, reports::byPartnerDef(q));
        {
            TPrinter o("Ctas a Pagar", false, true);
            // The page calls this for its heading. It holds q by reference, so q has to live as
            // long as the page.
            reports::ReportPage page(o, [&](reports::ReportPage& pg) { return reports::DXO620SA(pg, q, ""); });
            reports::RegisterNames names;
            reports::CsvText csv;
            reports::renderEntries(page, csv, entries, sel, reports::byPartnerLayout('P', names));
            // The tables are closed once the rendering has read them; entries must not be used
            // after this.
            QVFECHAR();
            atomicReplace(r.DIR_TEMP + "CTGERALVCT.CSV", csv.text());
            o.End();
        }
        // Taken after the inner block, so that tearing down the page and the printer is counted
        // too.
        const double ours = now() - t0;

        t0 = now();
        sqlite3_stmt* s = nullptr;
        // The CASE shows what was paid for a paid entry with a paid amount, and the entry's own
        // value otherwise. The LEFT JOIN keeps payables without a known partner, with blanks in
        // place of the name. The sort matches the columns of index dfor, and the loop below
        // depends on rows of one partner coming together.
        check(sqlite3_prepare_v2(db,
                                 "SELECT d.datshown, d.des, CASE WHEN d.sit = 'P' AND d.vaa <> 0 THEN d.vaa ELSE d.val END, "
                                 "coalesce(f.gue, '                    '), d.ped, d.noc, d.doc, d.sit, d.dfi, d.forn "
                                 "FROM d LEFT JOIN f ON f.cod = d.forn WHERE d.dat BETWEEN ? AND ? "
                                 "ORDER BY d.forn, d.dat, d.des",
                                 -1, &s, nullptr),
              db, "prepare partner");
        sqlite3_bind_text(s, 1, "20250101", -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 2, "20251231", -1, SQLITE_STATIC);
        // The two escapes are single bytes, the accented letters in Latin-1, not UTF-8. The second
        // one ends at the "o" because that is not a hexadecimal digit.
        std::string csv = "Data;Descri\xe7\xe3o;Valor;Fornecedor;Pedido;O.C.;Doc;Situacao;Doc.Fiscal\r\n";
        // An empty group means that no row has been seen yet. It cannot be confused with a
        // partner, since forn is always six characters wide.
        std::string group, firstDate;
        Money groupTotal, total;
        while (sqlite3_step(s) == SQLITE_ROW) {
            const std::string forn = column(s, 9);
            const bool first = forn != group;
            // A change of partner closes the group before it: its total is written with the date
            // of its first row, and then the date and the sum start again. For partners 7, 7, 9
            // the total of 7 is written when the row of 9 arrives.
            if (first) {
                if (!group.empty()) csv += "TOTAL CLIENTE;" + firstDate + ";" + QVE(groupTotal, 12, 2) + "\r\n";
                group = forn;
                firstDate = column(s, 0);
                groupTotal = Money();
            }
            const Money amount = Money::fromCents(sqlite3_column_int64(s, 2));
            groupTotal += amount;
            total += amount;
            // Only the first row of a partner shows its date; the others have ten blanks there.
            // The text goes through csvField.
            csv += (first ? firstDate : space(10)) + ";" + reports::csvField(column(s, 1)) + ";" + QVE(amount, 10, 2) + ";" +
                   column(s, 3) + ";" + column(s, 4) + ";" + column(s, 5) + ";" + column(s, 6) + ";" +
                   (column(s, 7) == "P" ? "(Pago)" : "") + ";" + column(s, 8) + "\r\n";
        }
        // No change of partner follows the last group, so its total is written here. Without any
        // rows there is no group total, only the general one.
        if (!group.empty()) csv += "TOTAL CLIENTE;" + firstDate + ";" + QVE(groupTotal, 12, 2) + "\r\n";
        csv += "TOTAL GERAL;;" + QVE(total, 12, 2) + "\r\n";
        sqlite3_finalize(s);
        // Written with the same function as our CSV, so that the cost of the file counts on both
        // sides.
        atomicReplace(r.DIR_TEMP + "SQLITE1.CSV", csv);
        line(("listing_by_partner_" + std::to_string(n) + "_entries").c_str(), ours, now() - t0);
    }

    // ============================================================ events of a year
    {
        double t0 = now();
        if (!QVABRIR({formatDescriptor("COMDXO", "DXO", {"COMDXO", "COMDXOC", "COMDXOL", "COMDXOP", "COMDXOX", "COMDXOJ"}),
                      formatDescriptor("COMREC", "REC", {"COMREC", "COMRECC", "COMRECL", "COMRECP", "COMRECX", "COMRECJ"}),
                      formatDescriptor("KVRPED", "PED", {"KVRPED", "KVRPEDD", "KVRPEDC", "KVRPEDN", "KVRPEDS", "KVRPEDE"}),
                      formatDescriptor("DXOBAN", "BANCOS", {"DXOBAN", "DXOBAND"})}))
            return 1;
        reports::RegisterNames names;
        const reports::EventsOfPeriod ev = reports::eventsOfPeriod("01/01/2025", "31/12/2025", names);
        QVFECHAR();
        const double ours = now() - t0;

        t0 = now();
        sqlite3_stmt* s = nullptr;
        // Starting from the orders with LEFT JOIN returns an order without receivables as one row
        // whose receivable columns are NULL.
        check(sqlite3_prepare_v2(db,
                                 "SELECT p.num, r.sit, r.val, r.vaa, r.datshown, r.dtpshown, r.des, "
                                 "coalesce(b.des, '               ') FROM p LEFT JOIN r ON r.ped = p.num "
                                 "LEFT JOIN b ON b.cod = r.ban WHERE p.dti BETWEEN ? AND ? ORDER BY p.dti, p.num, r.dat, r.des",
                                 -1, &s, nullptr),
              db, "prepare events");
        sqlite3_bind_text(s, 1, "20250101", -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 2, "20251231", -1, SQLITE_STATIC);
        // The sum per order number, kept apart from the lines because negative entries appear in
        // the lines but not in the sums.
        std::map<std::string, Money> received;
        std::vector<std::string> lines;
        while (sqlite3_step(s) == SQLITE_ROW) {
            // An order without receivables gives neither a sum nor a line.
            if (sqlite3_column_type(s, 1) == SQLITE_NULL) continue;
            const bool got = column(s, 1) == "R";
            const Money val = Money::fromCents(sqlite3_column_int64(s, 2));
            // A received entry counts with the amount received, an open one with its value. The
            // test on the next line looks at the value, not at this amount.
            const Money amount = got ? Money::fromCents(sqlite3_column_int64(s, 3)) : val;
            if (val.cents() >= 0) received[column(s, 0)] += amount;
            // Column 5 is the date of receipt and column 4 the entry's own date, so the date shown
            // depends on whether the money has come in.
            lines.push_back(column(s, got ? 5 : 4) + " " + column(s, 6) + " " + QVE(amount, 10, 2) + " " + column(s, 7) +
                            (got ? " Recebido" : " A Receber"));
        }
        sqlite3_finalize(s);
        // The CASE without ELSE turns negative entries into NULL, which total() skips; for an
        // order with nothing else it returns 0.0, not NULL. Orders without payables drop out of
        // the inner join and would have added nothing anyway.
        check(sqlite3_prepare_v2(db,
                                 "SELECT d.ped, total(CASE WHEN d.val >= 0 THEN d.val END) FROM p JOIN d ON d.ped = p.num "
                                 "WHERE p.dti BETWEEN ? AND ? GROUP BY d.ped",
                                 -1, &s, nullptr),
              db, "prepare paid");
        sqlite3_bind_text(s, 1, "20250101", -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 2, "20251231", -1, SQLITE_STATIC);
        Money difference;
        std::size_t orders = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            // total() returns a floating-point number. Whole cents stay exact in it up to 2^53,
            // far above what these rows can add up to, so the conversion loses nothing.
            difference -= Money::fromCents(std::int64_t(sqlite3_column_double(s, 1)));
            ++orders;
        }
        // Completes receivables less payables over all orders. Receivables of 5,000.00 against
        // payables of 3,000.00 leave 2,000.00, the figure compared with ours below.
        for (const auto& [num, m] : received) difference += m;
        sqlite3_finalize(s);
        const double other = now() - t0;
        // Compares the end result only, after both clocks have stopped. Having no lines at all is
        // also reported, even if the sums agree.
        if (difference != ev.difference || lines.empty())
            std::fprintf(stderr, "events differ: %s vs %s (%zu orders)\n", difference.toString().c_str(),
                         ev.difference.toString().c_str(), orders);
        line(("events_of_a_year_" + std::to_string(nOrders) + "_orders").c_str(), ours, other);
    }

    // ============================================================ card closing
    {
        const std::string month = "06/2025";
        double t0 = now();
        std::vector<std::string> set = reports::byDateTables('P');
        // Swaps the last table of the payables set for the cards. This relies on the last
        // descriptor being one that the closing does not need; a change to the end of that list
        // has to be checked here.
        set.pop_back();
        set.push_back(formatDescriptor("DXOCAR", "CARTAO", {"DXOCAR", "DXOCARC"}));
        if (!QVABRIR(set)) return 1;
        reports::ByDateQuery q;
        q.status = 'A';
        dbf::Table& entries = *r.areas.byAlias("DXO");
        // The cards come first: the row selection and the layout are both built from this list, so
        // it has to stay in place until the rendering is over.
        const std::vector<reports::CardClosing> cards = reports::cardsToClose(month, "");
        const reports::EntrySelection sel = reports::selectCardRows(entries, cards, q);
        {
            TPrinter o("Fechamento dos Cartoes", false, true);
            // Captures month by reference, like the heading above; month is declared outside the
            // timed part and outlives the page.
            reports::ReportPage page(o, [&](reports::ReportPage& pg) {
                return reports::listingHeader(pg, "FECHAMENTO DOS CARTOES", "(" + month + ")", "Data", "");
            });
            reports::RegisterNames names;
            reports::CsvText csv;
            reports::renderEntries(page, csv, entries, sel, reports::cardClosingLayout(cards, names));
            QVFECHAR();
            atomicReplace(r.DIR_TEMP + "FECHCARTAO.CSV", csv.text());
            o.End();
        }
        const double ours = now() - t0;

        t0 = now();
        sqlite3_stmt* s = nullptr;
        // Selects by dtp, where the listing by partner goes by dat. One prepared statement serves
        // each card with new values, and index dcrt covers both the card and the date range.
        check(sqlite3_prepare_v2(db,
                                 "SELECT d.dtpshown, d.des, CASE WHEN d.sit = 'P' AND d.vaa <> 0 THEN d.vaa ELSE d.val END, "
                                 "coalesce(f.gue, '                    '), d.ped, d.noc, d.doc, d.sit, d.dfi, "
                                 "coalesce(s.des, '') FROM d LEFT JOIN f ON f.cod = d.forn LEFT JOIN s ON s.cod = d.sete "
                                 "WHERE d.crt = ? AND d.dtp BETWEEN ? AND ? ORDER BY d.dtp, d.des",
                                 -1, &s, nullptr),
              db, "prepare cards");
        std::string csv = "Data;Descri\xe7\xe3o;Valor;Fornecedor;Pedido;O.C.;Doc;Situacao;Doc.Fiscal;Setor\r\n";
        Money total;
        std::size_t rows = 0;
        sqlite3_stmt* cs = nullptr;
        // A second statement walks through the cards while s is run for each of them; SQLite
        // allows both to be open on one connection.
        check(sqlite3_prepare_v2(db, "SELECT cod, dat FROM c ORDER BY des", -1, &cs, nullptr), db, "prepare c");
        while (sqlite3_step(cs) == SQLITE_ROW) {
            // Turns the card's day and the month into the first and last day of its period, using
            // the same function as the reports, so that the limits do not have to be worked out a
            // second time here.
            const std::optional<reports::CardPeriod> period = reports::cardPeriod(column(cs, 1), month);
            bindText(s, 1, column(cs, 0));
            bindText(s, 2, ymdToKey(period->first));
            bindText(s, 3, ymdToKey(period->last));
            // Starts at zero for each card, so a card without rows in the period still gets a
            // total line.
            Money card;
            while (sqlite3_step(s) == SQLITE_ROW) {
                const Money amount = Money::fromCents(sqlite3_column_int64(s, 2));
                card += amount;
                ++rows;
                csv += column(s, 0) + ";" + reports::csvField(column(s, 1)) + ";" + QVE(amount, 10, 2) + ";" + column(s, 3) +
                       ";" + column(s, 4) + ";" + column(s, 5) + ";" + column(s, 6) + ";" +
                       (column(s, 7) == "P" ? "(Pago)" : "") + ";" + column(s, 8) + ";" + column(s, 9) + "\r\n";
            }
            // Needed before the next card: SQLite refuses new bindings on a statement that has
            // been stepped and not reset.
            sqlite3_reset(s);
            csv += "TOTAL DO CARTAO;;" + str(card, 12, 2) + "\r\n";
            total += card;
        }
        csv += "TOTAL GERAL;;" + str(total, 12, 2) + "\r\n";
        sqlite3_finalize(cs);
        sqlite3_finalize(s);
        atomicReplace(r.DIR_TEMP + "SQLITE3.CSV", csv);
        const double other = now() - t0;
        // The row count is checked as well as the total, since differing rows could add up to the
        // same sum. The message shows only the totals, so equal figures in it point to a different
        // number of rows.
        if (total != sel.total || rows != sel.rowCount())
            std::fprintf(stderr, "card closing differs: %s vs %s\n", total.toString().c_str(), sel.total.toString().c_str());
        line(("card_closing_" + std::to_string(nCards) + "_cards_one_month").c_str(), ours, other);
    }
    // The statements have to be finalized before this, because sqlite3_close refuses to close a
    // connection that still has some. The folder goes last, as the database file lies in it.
    sqlite3_close(db);
    bench::removeFolder(dir);
    return 0;
}
