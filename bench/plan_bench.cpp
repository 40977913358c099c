// Instalment plans of five groups of 99 instalments (495 payables each),
// written 200 times into a payables table of 200,000 entries with its ten
// index files, against SQLite inserting the same rows, one transaction per
// plan, into a table with the same ten indexes. Both make every plan
// durable before the next (our transaction's commit; SQLite's default
// journal and synchronous mode). Ours runs the writer the plan dialog runs:
// the append lock once, the instalments in one engine transaction.
// Prints: name ours_s other_s ratio.
// Usage: bench_plan_bench [entries] [plans] [folder]
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/bench_sqlite.h"
#include "framework/records.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "ledger/entry_form.h"
#include "ledger/plans.h"
#include "platform/dbf/table.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "schema/build.h"
#include "schema/registry.h"

using namespace rv;
namespace fs = std::filesystem;

using rv::bench::check;
using rv::bench::createEntryIndexes;
using rv::bench::exec;
using rv::bench::now;

namespace {


// The entry the plans are made of, and the plan: five groups of 99.
EntryForm planEntry() {
    // The local is a name padded to 20 characters followed by its code. The SQLite rows of the
    // plans carry the same code, 1, in loc.
    EntryForm f = newEntryForm(EntrySide::Payable, padr("MATRIZ", 20) + "1");
    f.MDAT = "10/03/2026";
    // Text in the form is padded to its field width; the SQLite side trims this description and
    // the account name before inserting them.
    f.MDES = padr("ALUGUEL DA LOJA", 40);
    f.MVAL = Money::fromCents(49500);
    f.MCCC = padr("CONTA 7", 50);
    f.MCC1 = "001";
    f.MBAN = "01";
    f.YFOR = 123;
    return f;
}

// Gives five groups of 99, the 495 instalments that main checks for after each plan. The amounts
// differ by one cent from group to group, from 100.00 to 100.04.
InstalmentPlan fiveGroups() {
    InstalmentPlan p;
    for (std::size_t g = 0; g < 5; ++g) p.groups[g] = {1, 99, Money::fromCents(10000 + long(g))};
    return p;
}

// Creates the payables table, fills it and builds its index files while holding it exclusively. It
// closes the table at the end because main then opens the same files through the runtime. Each
// value is computed from i, and main repeats the same formulas for SQLite, so a change here must
// be made there too.
void makeTable(const std::string& folder, int entries) {
    schema::createTable(*schema::findTable("COMDXO"), folder);
    auto t = dbf::Table::open(schema::fileIn(folder, "COMDXO", ".DBF"), dbf::OpenMode::Exclusive);
    for (int i = 0; i < entries; ++i) {
        t->appendBlank();
        // Days stop at 28, so the date exists in every month. Year, month and day cycle
        // independently: i = 27 gives 28/04/2023.
        const std::string dat = formatDate(Ymd{2020 + i % 8, 1 + i % 12, 1 + i % 28});
        t->setText("COD", "2026030109" + strzero(i, 5));
        t->setText("DES", "DESPESA " + std::to_string(i % 5000));
        t->setText("DAT", dat);
        t->setText("DTP", dat);
        t->setMoney("VAL", Money::fromCents(1000 + i % 99999));
        t->setText("SIT", i % 3 ? "A" : "P");
        t->setText("LOC", std::to_string(i % 3));
        t->setText("CCC", "CONTA " + std::to_string(i % 50));
        t->setText("CC1", "001");
        t->setText("BAN", strzero(1 + i % 5, 2));
        t->setText("DOC", strzero(i % 100000, 10));
        t->setInt("FOR", 1 + i % 900);
    }
    // Index files are built after the rows are in, one for each index the schema defines for this
    // table.
    for (const schema::IndexDef& i : schema::findTable("COMDXO")->indexes)
        schema::buildIndexFile(*t, schema::fileIn(folder, i.tag, ".NTX"), i.key);
    t->close();
}

// Sixteen placeholders for nineteen columns; dtek, ped and noc are fixed as empty text. insert()
// binds by position, so the order here and there must change together.
const char* kInsert =
    "INSERT INTO comdxo (cod, des, dat, datk, dtp, dtpk, dtek, val, vaa, partner, loc, ccc, cc1, ban, ped, noc, doc, "
    "sit, res) VALUES (?,?,?,?,?,?,'',?,?,?,?,?,?,?,'','',?,?,?)";

// Filled by position from a braced list, so the order of the fields matters. The date and the
// amount are held once, although each goes into two columns.
struct Row {
    std::string cod, des, dat, datk, loc, ccc, cc1, ban, doc, sit;
    long long cents;
    int partner;
};

// Runs the prepared insert for one row and resets it for the next. The date and its key are bound
// twice, for dat and dtp, and the cents twice, for val and vaa. The row's texts are bound as
// transient, so SQLite copies them and the caller may pass a temporary.
void insert(sqlite3* db, sqlite3_stmt* s, const Row& r) {
    int n = 1;
    for (const std::string* v : {&r.cod, &r.des, &r.dat, &r.datk, &r.dat, &r.datk})
        sqlite3_bind_text(s, n++, v->c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(s, n++, r.cents);
    sqlite3_bind_int64(s, n++, r.cents);
    sqlite3_bind_int(s, n++, r.partner);
    for (const std::string* v : {&r.loc, &r.ccc, &r.cc1, &r.ban, &r.doc, &r.sit})
        sqlite3_bind_text(s, n++, v->c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, n++, "MANAGER", -1, SQLITE_STATIC);
    check(sqlite3_step(s), db, "insert");
    sqlite3_reset(s);
}

}  // namespace

int main(int argc, char** argv) {
    const int entries = argc > 1 ? std::stoi(argv[1]) : 200000;
    const int plans = argc > 2 ? std::stoi(argv[2]) : 200;
    fs::path dir = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path() / "rv-plan-bench";
    // The folder is wiped here and deleted again at the end, so one named on the command line must
    // hold nothing worth keeping.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string folder = dir.string() + "/";
    makeTable(dir.string(), entries);
    std::fprintf(stderr, "%d payables, %d plans of 495 instalments, folder %s\n", entries, plans, dir.c_str());

    // ---------------------------------------------------------------- ours
    Runtime& r = Runtime::reset();
    r.DIRE_REDE = folder;
    r.DIR_FILL = folder;
    r.MUSU = "MANAGER ";
    std::vector<std::string> set{schema::descriptor(*schema::findTable("COMDXO"))};
    if (!QVABRIR(set)) return 1;
    const EntryForm f = planEntry();
    const InstalmentPlan p = fiveGroups();
    std::vector<PlanInstalment> sample;
    double ours = 0;
    // The clock covers working out the instalments as well as saving them; checking the outcome
    // stays outside it. A plan that is refused or incomplete ends the run, since its time would
    // not be comparable.
    for (int k = 0; k < plans; ++k) {
        const double t0 = now();
        const auto made = planInstalments(f, p, [] { return rt().clock.now(); });
        const PlanOutcome o = savePlan(f, made);
        ours += now() - t0;
        if (!o.ok || o.written != 495) {
            std::fprintf(stderr, "plan %d: %s\n", k, o.message.c_str());
            return 1;
        }
        // The first plan's instalments are kept as the rows SQLite inserts for each of its plans,
        // so both sides write the same codes, dates and amounts.
        if (k == 0) sample = made;
    }
    const std::uint32_t count = reg::use("DXO").recCount();
    QVFECHAR();
    // With the defaults this expects 200,000 + 200 x 495 = 299,000 records. The count is taken
    // before the tables are closed.
    if (count != std::uint32_t(entries + plans * 495)) {
        std::fprintf(stderr, "ours wrote %u records\n", count);
        return 1;
    }

    // ---------------------------------------------------------------- SQLite
    double other = 0;
    {
        sqlite3* db = nullptr;
        check(sqlite3_open((dir / "plan.db").c_str(), &db), db, "open");
        exec(db,
             "CREATE TABLE comdxo (cod TEXT, des TEXT, dat TEXT, datk TEXT, dtp TEXT, dtpk TEXT, dtek TEXT, val INTEGER, "
             "vaa INTEGER, partner INTEGER, loc TEXT, ccc TEXT, cc1 TEXT, ban TEXT, ped TEXT, noc TEXT, doc TEXT, "
             "sit TEXT, res TEXT)");
        // The indexes exist before the rows go in, so each timed insert has to update them, as
        // ours does with its index files.
        createEntryIndexes(db, true);
        sqlite3_stmt* s = nullptr;
        check(sqlite3_prepare_v2(db, kInsert, -1, &s, nullptr), db, "prepare");
        // The starting rows go in as one transaction outside the clock; only the plans below are
        // timed.
        exec(db, "BEGIN");
        for (int i = 0; i < entries; ++i) {
            const std::string dat = formatDate(Ymd{2020 + i % 8, 1 + i % 12, 1 + i % 28});
            insert(db, s,
                   {"2026030109" + strzero(i, 5), "DESPESA " + std::to_string(i % 5000), dat, dateToKey(dat),
                    std::to_string(i % 3), "CONTA " + std::to_string(i % 50), "001", strzero(1 + i % 5, 2),
                    strzero(i % 100000, 10), i % 3 ? "A" : "P", 1000 + i % 99999, 1 + i % 900});
        }
        exec(db, "COMMIT");
        for (int k = 0; k < plans; ++k) {
            const double t0 = now();
            // One transaction per plan makes SQLite flush once per plan, to match one savePlan
            // call on our side.
            exec(db, "BEGIN");
            for (const PlanInstalment& i : sample)
                insert(db, s,
                       {i.code, trim(f.MDES), i.due, dateToKey(i.due), "1", trim(f.MCCC), f.MCC1, f.MBAN, i.doc, "A",
                        i.value.cents(), int(f.YFOR)});
            exec(db, "COMMIT");
            other += now() - t0;
        }
        sqlite3_finalize(s);
        sqlite3_close(db);
    }
    // Both figures are the total for all plans, not the time of one.
    std::printf("plan_495 %.4f %.4f %.2f\n", ours, other, other > 0 ? ours / other : 0.0);
    rt().areas.closeAll();
    fs::remove_all(dir);
    return 0;
}
