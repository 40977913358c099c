// A text report of 100,000 lines in the text-report buffer: rendered to the
// preview's page model (PREVIEW_DOS, every page written to its page file)
// and to the text printer's byte stream (to a file destination), each
// against reading the same lines from the buffer and writing them to a
// plain file (the floor of the work). Both renderings stream: the peak
// memory is printed before and after on stderr.
// Prints one line per comparison: name ours_s other_s ratio.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/bench_clock.h"
#include "framework/areas.h"
#include "framework/runtime.h"
#include "output/preview.h"
#include "output/textreport.h"
#include "platform/dbf/table.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using rv::bench::now;

namespace {

void line(const char* name, double ours, double other) {
    std::printf("%s %.3f %.3f %.2f\n", name, ours, other, other > 0 ? ours / other : 0.0);
}

long peakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The floor: every line of the buffer read and written to a plain file.
double plainFile(const std::string& path) {
    double t0 = now();
    rv::dbf::Table* t = rv::areas::table(rv::areas::byAlias("QVPRINT"));
    std::FILE* f = std::fopen(path.c_str(), "wb");
    for (std::uint32_t n = 1; n <= t->recCount(); ++n) {
        t->goTo(n);
        std::string s = t->getText("DES");
        s += "\r\n";
        std::fwrite(s.data(), 1, s.size(), f);
    }
    std::fclose(f);
    return now() - t0;
}

}  // namespace

int main(int argc, char** argv) {
    const int lines = argc > 1 ? std::atoi(argv[1]) : 100000;
    rv::test::ScriptedRuntime s;
    rv::test::TempDir temp("textbench");
    rv::Runtime& r = s.rt;
    r.DIR_TEMP = temp.str() + "/";
    r.DIRE_REDE = temp.str() + "/";
    r.MUSU = "BENCH";
    r.workingDate = "15/01/2026";
    r.settings.set("textPrinter.lpt1", temp.str() + "/lp0");

    if (!rv::openTextBuffer(rv::textBufferSettings('N'))) return 1;
    for (int i = 0; i < lines; ++i) {
        if (r.LINW > 78) rv::CABECN("RELATORIO DE DESEMPENHO", "Codigo  Nome", "", "Filial");
        rv::GERA_LIN((i % 7 == 0 ? "." : "") + std::string("Linha ") + std::to_string(i) +
                     "  A\xe7\xe3o  123.456,78  fornecedor exemplo");
        ++r.LINW;
    }
    const double floor = plainFile(temp.str() + "/plain.txt");
    const long before = peakKb();

    double t0 = now();
    bool ok = rv::PRINT_TEXTO({});
    const double text = now() - t0;
    if (!ok) return 1;
    line("text_printer_stream", text, floor);

    int pages = 0;
    s.ui.expectDialog("RPREVIEW", [&](rv::DialogDriver&) {
        pages = rv::openPreview()->pageCount();
        rv::openPreview()->reject();
    });
    t0 = now();
    rv::PREVIEW_DOS();
    const double preview = now() - t0;
    line("preview_page_model", preview, floor);
    std::fprintf(stderr, "%d lines, %d pages, %.0f lines/s to the printer, %.0f lines/s to pages; peak %ld KB "
                         "before, %ld KB after\n",
                 lines, pages, lines / text, lines / preview, before, peakKb());
    return 0;
}
