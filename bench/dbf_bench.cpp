// Table engine: appends, full scans and field reads.
#include <benchmark/benchmark.h>

#include "platform/dbf/osfile.h"
#include "platform/dbf/table.h"
#include "tests/support/tempdir.h"

using namespace rv::dbf;

namespace {

// Creates the table and fills it with exclusive use, then closes it, so each benchmark can open it
// again in shared mode. Fields are written by position, in the order listed at creation.
std::string makeTable(const rv::test::TempDir& dir, int records) {
    std::string p = Table::create((dir / "BENCH").string(),
                                  {{"COD", 'C', 12, 0}, {"DES", 'C', 50, 0}, {"VAL", 'N', 12, 2}, {"DAT", 'C', 10, 0}});
    auto t = Table::open(p, OpenMode::Exclusive);
    for (int i = 0; i < records; ++i) {
        t->appendBlank();
        t->setText(0, std::to_string(i));
        t->setText(1, "descricao do lancamento");
        t->setMoney(2, rv::Money::fromCents(i * 37));
        t->setText(3, "17/12/2026");
    }
    t->close();
    return p;
}

// Starts from an empty table that grows by one record per iteration. Only two of the four fields
// are written, and the unlock is part of the measured time.
void AppendShared(benchmark::State& state) {
    rv::test::TempDir dir;
    std::string p = makeTable(dir, 0);
    auto t = Table::open(p, OpenMode::Shared);
    for (auto _ : state) {
        t->appendBlank();
        t->setText(0, "X");
        t->setMoney(2, rv::Money::fromCents(1234));
        t->unlock();
    }
}
BENCHMARK(AppendShared);

void ScanShared(benchmark::State& state) {
    rv::test::TempDir dir;
    std::string p = makeTable(dir, static_cast<int>(state.range(0)));
    auto t = Table::open(p, OpenMode::Shared);
    // Reset after the table is filled and opened, so that only the scans count.
    os::resetCallCounts();
    for (auto _ : state) {
        rv::Money sum;
        for (t->goTop(); !t->eof(); t->skip()) sum += t->getMoney(2);
        // Keeps the compiler from dropping a sum nobody reads.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // Calls into the operating system per record read (counted, not timed).
    state.counters["calls_per_record"] =
        double(os::callCounts().total()) / double(state.iterations() * state.range(0));
}
BENCHMARK(ScanShared)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
