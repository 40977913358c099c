// A report of 2,000 pages: recording its pages (header and 64 lines a page,
// each page written to its page file), opening the preview on its first
// page, and writing the PDF, each against painting the same pages into a
// QImage (the floor of the work).
// Prints one line per comparison: name ours_s other_s ratio.
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "bench/bench_clock.h"
#include "framework/runtime.h"
#include "output/preview.h"
#include "output/printer.h"
#include "platform/print/render.h"
#include "tests/support/sample_report.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using rv::bench::now;

namespace {

void line(const char* name, double ours, double other) {
    std::printf("%s %.3f %.3f %.2f\n", name, ours, other, other > 0 ? ours / other : 0.0);
}

// Painting pages into one A4 image at 100 dpi.
double paintPages(const std::vector<std::string>& files, int count) {
    QImage img(827, 1169, QImage::Format_RGB32);
    double t0 = now();
    for (int i = 0; i < count; ++i) {
        auto p = rv::print::Page::load(files[size_t(i)]);
        QPainter painter(&img);
        rv::print::renderPage(painter, *p, QRectF(0, 0, img.width(), img.height()));
    }
    return now() - t0;
}

}  // namespace

int main(int argc, char** argv) {
    int lines = argc > 1 ? std::atoi(argv[1]) : 2000 * 64;
    rv::test::qtApp();
    rv::test::TempDir temp("printbench");
    rv::Runtime& r = rv::Runtime::reset();
    r.DIR_TEMP = temp.str() + "/";
    r.DIRE_REDE = temp.str() + "/";
    r.MUSU = "BENCH";

    rv::TPrinter o("Bench", false, true);
    double t0 = now();
    int pages = rv::test::drawSampleReport(o, lines);
    double record = now() - t0;
    std::fprintf(stderr, "%d pages\n", pages);
    double floorAll = paintPages(o.aMeta, pages);
    line("record_pages", record, floorAll);

    t0 = now();
    {
        rv::PreviewWindow w(o);
        w.resize(1000, 760);
        QImage shot = w.grab().toImage();
        (void)shot;
    }
    double first = now() - t0;
    line("preview_first_page", first, paintPages(o.aMeta, 1));

    std::string pdf = temp.str() + "/bench.pdf";
    t0 = now();
    bool ok = rv::print::writePdf(o.aMeta, pdf);
    double pdfTime = now() - t0;
    if (!ok) std::fprintf(stderr, "pdf failed\n");
    line("pdf_write", pdfTime, floorAll);
    std::fprintf(stderr, "pages per second recorded: %.0f\n", pages / record);
    return 0;
}
