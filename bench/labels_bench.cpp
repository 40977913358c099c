// The address labels of 50,000 clients (a tenth without a postal code):
// ours reads the clients in company-name order through the RAZ index,
// keeps those with a postal code and lays out the labels' texts
// (labelRecords + layoutLabels); SQLite runs
//   SELECT ... FROM c WHERE cep <> '' ORDER BY raz
// with an index on raz, and the same layout is built from its rows.
// Prints: labels_50k ours_s sqlite_s ratio; then the whole run to PDF
// (pages drawn through the printer object, page files, the PDF written):
// labels_50k_pdf seconds pages.
// Usage: bench_labels_bench [clients] [folder]
#include <sqlite3.h>

#include <QGuiApplication>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "bench/bench_clock.h"
#include "bench/bench_sqlite.h"
#include "bench/bench_tables.h"
#include "framework/areas.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "output/doc_layout.h"
#include "output/doc_tables.h"
#include "output/labels.h"
#include "output/preview.h"
#include "output/printer.h"
#include "platform/dbf/table.h"
#include "platform/print/render.h"
#include "platform/text/xbase.h"
#include "schema/build.h"
#include "schema/registry.h"

using namespace rv;
namespace fs = std::filesystem;

using rv::bench::check;
using rv::bench::bindText;
using rv::bench::column;
using rv::bench::cpuNow;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int n = argc > 1 ? std::stoi(argv[1]) : 50000;
    fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "rv-labels-bench";
    const std::string folder = bench::freshDataFolder(dir, {"DXOCLI"}, "01/01/2026");
    Runtime& r = rt();
    sqlite3* db = bench::openDb(folder + "bench.sqlite");
    check(sqlite3_exec(db,
                       "CREATE TABLE c(cod INTEGER, raz TEXT, re1 TEXT, end_ TEXT, bai TEXT, cid TEXT, est TEXT, cep TEXT);"
                       "CREATE INDEX craz ON c(raz); BEGIN",
                       nullptr, nullptr, nullptr),
          db, "create");
    sqlite3_stmt* ins = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO c VALUES(?,?,?,?,?,?,?,?)", -1, &ins, nullptr), db, "prepare");
    if (!QVABRIR(descriptors({"DXOCLI"}))) return 1;
    dbf::Table& c = *areas::table(areas::byAlias("CLIENTES"));
    {
        std::mt19937 rng(7);
        const char* words[] = {"COMERCIO", "INDUSTRIA", "SERVICOS", "ALIMENTOS", "TRANSPORTES", "CONSTRUTORA",
                               "PAPELARIA", "FARMACIA", "MERCADO", "OFICINA", "ESCRITORIO", "DISTRIBUIDORA"};
        c.lockFile();
        for (int i = 1; i <= n; ++i) {
            const std::string raz = padr(std::string(words[rng() % 12]) + " " + words[rng() % 12] + " " +
                                             std::to_string(rng() % 1000000) + " LTDA",
                                         40);
            const std::string re1 = padr(rng() % 2 ? "MARIA DA SILVA" : "", 31);
            const std::string end = padr("RUA NUMERO " + std::to_string(rng() % 5000) + ", " +
                                             std::to_string(rng() % 2000) + " - SALA " + std::to_string(rng() % 90),
                                         50);
            const std::string bai = padr("BAIRRO " + std::to_string(rng() % 300), 20);
            const std::string cid = padr("CIDADE " + std::to_string(rng() % 200), 20);
            const std::string cep = rng() % 10 == 0 ? std::string(8, ' ') : strzero(int(rng() % 99999999), 8);
            c.appendBlank();
            c.setInt("COD", i);
            c.setText("RAZ", raz);
            c.setText("RE1", re1);
            c.setText("END", end);
            c.setText("BAI", bai);
            c.setText("CID", cid);
            c.setText("EST", "SP");
            c.setText("CEP", cep);
            sqlite3_bind_int(ins, 1, i);
            bindText(ins, 2, raz);
            bindText(ins, 3, re1);
            bindText(ins, 4, end);
            bindText(ins, 5, bai);
            bindText(ins, 6, cid);
            bindText(ins, 7, "SP");
            bindText(ins, 8, cep);
            check(sqlite3_step(ins), db, "insert");
            sqlite3_reset(ins);
        }
        c.commit();
        c.unlock();
    }
    sqlite3_finalize(ins);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");

    // Ours: the choice in company-name order and the layout.
    double t0 = cpuNow();
    std::vector<LabelRecord> recs = labelRecords(nullptr, &c, 'C');
    LabelSheet ours = layoutLabels(recs, 'C', 1, 3.5);
    const double oursS = cpuNow() - t0;

    // SQLite: the same choice and the same layout from its rows.
    t0 = cpuNow();
    sqlite3_stmt* q = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT raz, re1, end_, bai, cid, est, cep FROM c WHERE cep <> '        ' ORDER BY raz",
                             -1, &q, nullptr),
          db, "select");
    std::vector<LabelRecord> theirs;
    while (sqlite3_step(q) == SQLITE_ROW) {
        LabelRecord l;
        l.client = true;
        l.name = alltrim(docs::withoutControls(column(q, 0)));
        l.contact = alltrim(docs::withoutControls(column(q, 1)));
        l.address = alltrim(docs::withoutControls(column(q, 2)));
        l.district = alltrim(docs::withoutControls(column(q, 3)));
        l.city = alltrim(docs::withoutControls(column(q, 4)));
        l.state = alltrim(docs::withoutControls(column(q, 5)));
        l.cep = alltrim(docs::withoutControls(column(q, 6)));
        theirs.push_back(std::move(l));
    }
    sqlite3_finalize(q);
    LabelSheet other = layoutLabels(theirs, 'C', 1, 3.5);
    const double otherS = cpuNow() - t0;
    if (other.texts.size() != ours.texts.size() || other.pages != ours.pages) {
        std::fprintf(stderr, "the two sheets differ: %zu/%d texts/pages against %zu/%d\n", ours.texts.size(),
                     ours.pages, other.texts.size(), other.pages);
        return 1;
    }
    rv::bench::line("labels_50k", oursS, otherS);

    // The whole run to PDF: page files through the printer object, then the PDF.
    t0 = bench::now();
    {
        TPrinter o("Etiquetas", false, true);
        drawLabelSheet(o, ours);
        std::string error;
        if (!print::writePdf(o.aMeta, folder + "etiquetas.pdf", {}, &error)) {
            std::fprintf(stderr, "pdf: %s\n", error.c_str());
            return 1;
        }
        o.End();
    }
    std::printf("labels_50k_pdf %.3f s, %d pages\n", bench::now() - t0, ours.pages);
    sqlite3_close(db);
    QVFECHAR();
    bench::removeFolder(dir);
    return 0;
}
