// The list window over 100,000 records: opening (only the visible rows are
// read), one incremental-search keystroke (one seek), and the anywhere search
// (a scan of the order's keys).
#include <benchmark/benchmark.h>

#include <QWidget>
#include <random>

#include "framework/qvedit.h"
#include "platform/dbf/list_orders.h"
#include "platform/dbf/index_build.h"
#include "platform/dbf/ntx_order.h"
#include "platform/dbf/table.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using namespace rv::dbf;

namespace {

constexpr int kRecords = 100000;

std::string nameOf(int i) {
    static const char* first[] = {"ANA", "BRUNO", "CARLA", "DANIEL", "EDUARDO", "FERNANDA", "GUSTAVO", "HELENA"};
    return std::string(first[i % 8]) + " " + std::to_string(1000000 + i * 7919 % kRecords);
}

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
        t->setOrder(1);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void ListOpen(benchmark::State& state) {
    rv::test::qtApp();
    Fixture& f = fixture();
    for (auto _ : state) {
        QWidget w;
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
    std::mt19937 rng(7);
    for (auto _ : state) {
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
        auto hits = rv::dbf::anywhereMatches(*f.t, *f.t->controllingOrder(), "777");
        benchmark::DoNotOptimize(hits.size());
    }
}
BENCHMARK(AnywhereSearch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
