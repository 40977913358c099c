#include "platform/print/page.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <cmath>

#include "platform/print/render.h"
#include "platform/text/cp1252.h"
#include "tests/support/pdf.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using namespace rv::print;
using rv::test::TempDir;

namespace {

// A page with one of each kind of drawing.
Page samplePage(const std::string& title) {
    Page p(a4());
    p.description = "Listagem";
    Font body{"Courier New", 12};
    Font big{"Courier New", 18, true};
    p.text(630, 20, title, big);
    p.text(2338, 100, "Pag. 1", body, kBlack, Align::Right);
    p.text(300, 400, "Ação e São Paulo"_cp, body, rgb(0, 0, 255));
    p.line(0, 250, 2338, 250, 3);
    p.box(590, 1, 2338, 180);
    p.roundBox(100, 600, 500, 800, 40, 40, 2, rgb(255, 0, 0));
    p.fill(100, 900, 300, 1000, rgb(0, 128, 0));
    return p;
}

std::vector<std::string> writePages(const TempDir& dir, int n, bool landscape = false) {
    std::vector<std::string> files;
    for (int i = 1; i <= n; ++i) {
        Page p = samplePage("TITULO" + std::to_string(i));
        if (landscape) p.size = a4(true);
        std::string f = (dir / ("AB00000" + std::to_string(i) + ".emf")).string();
        EXPECT_TRUE(p.save(f));
        files.push_back(f);
    }
    return files;
}

}  // namespace

TEST(PageModel, PageFileKeepsEveryDrawing) {
    rv::test::qtApp();
    TempDir dir;
    Page p = samplePage("RELATORIO");
    p.image(10, 10, 486, 154, "/nao/existe.bmp");
    p.size.offsetX = 25;
    p.size.offsetY = 30;
    ASSERT_TRUE(p.save((dir / "p.emf").string()));
    auto back = Page::load((dir / "p.emf").string());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, p);
    EXPECT_EQ(back->fonts.size(), 2u);  // one entry per distinct font
    EXPECT_EQ(back->texts()[2], "Ação e São Paulo"_cp);
}

TEST(PageModel, MissingOrForeignFilesAreNoPages) {
    TempDir dir;
    EXPECT_FALSE(Page::load((dir / "none.emf").string()));
    rv::test::touch(dir / "other.emf", "not a page file at all");
    EXPECT_FALSE(Page::load((dir / "other.emf").string()));
    // A cut page file is refused, not half read.
    Page p = samplePage("X");
    ASSERT_TRUE(p.save((dir / "p.emf").string()));
    std::string bytes = rv::test::readFile(dir / "p.emf");
    rv::test::touch(dir / "cut.emf", bytes.substr(0, bytes.size() - 7));
    EXPECT_FALSE(Page::load((dir / "cut.emf").string()));
    std::string err;
    EXPECT_FALSE(p.save((dir / "no" / "such" / "p.emf").string(), &err));
    EXPECT_FALSE(err.empty());
}

TEST(PageModel, SizesAndUnits) {
    EXPECT_EQ(a4().width, 2480);
    EXPECT_EQ(a4().height, 3508);
    EXPECT_TRUE(a4(true).landscape());
    EXPECT_FALSE(a4().landscape());
    EXPECT_EQ(mmToDots(25.4), 300);
    PageSize s{2550, 3300, 50, 40, 0, 0};
    EXPECT_EQ(s.horzRes(), 2500);
    EXPECT_EQ(s.vertRes(), 3260);
}

// Courier New 12 is ten characters to the inch: the column unit of the
// reports (30 dots) matches the font.
TEST(Renderer, CourierTwelveIsTenPerInch) {
    rv::test::qtApp();
    EXPECT_NEAR(textWidth(std::string(10, 'X'), Font{"Courier New", 12}), 300.0, 1.0);
    EXPECT_GT(textHeight(Font{"Courier New", 12}), 45.0);
}

TEST(Renderer, DrawsTheDisplayListScaled) {
    rv::test::qtApp();
    Page p = samplePage("T");
    p.size.offsetX = 100;  // the printable area starts a third of an inch in
    QImage img(248, 351, QImage::Format_RGB32);
    img.fill(Qt::gray);
    QPainter painter(&img);
    renderPage(painter, p, QRectF(0, 0, 248, 351));
    painter.end();
    // The fill (100..300 x 900..1000, shifted by the offset) at a tenth.
    EXPECT_EQ(img.pixelColor(30, 95), QColor(0, 128, 0));
    EXPECT_EQ(img.pixelColor(5, 95), QColor(Qt::white));  // the sheet is white
    // The thick rule at y 250.
    QColor rule = img.pixelColor(60, 25);
    EXPECT_LT(rule.red(), 128);
}

TEST(Pdf, PagesSizeFontsTextAndPositions) {
    rv::test::qtApp();
    TempDir dir;
    auto files = writePages(dir, 3);
    std::string pdf = (dir / "out.pdf").string();
    std::string err;
    ASSERT_TRUE(writePdf(files, pdf, {}, &err)) << err;
    auto info = rv::test::pdfInfo(pdf);
    EXPECT_EQ(info.pages, 3);
    EXPECT_NEAR(info.width, 595.3, 0.5);
    EXPECT_NEAR(info.height, 841.9, 0.5);
    auto fonts = rv::test::pdfFonts(pdf);
    ASSERT_FALSE(fonts.empty());
    for (const auto& f : fonts) EXPECT_TRUE(f.embedded) << f.name;
    std::string text = rv::test::pdfText(pdf, 2);
    EXPECT_NE(text.find("TITULO2"), std::string::npos);
    EXPECT_NE(text.find("Ação e São Paulo"), std::string::npos) << text;
    auto words = rv::test::pdfWords(pdf);
    // The title at 630 dots = 2.1 inches = 151.2 points from the origin.
    const auto* t = rv::test::findWord(words, "TITULO1", 1);
    ASSERT_TRUE(t);
    EXPECT_NEAR(t->xMin, 151.2, 1.0);
    EXPECT_NEAR(t->yMin, 20 * 72.0 / 300, 2.0);
    // Right-aligned: the page number ends at 2338 dots.
    const auto* pg = rv::test::findWord(words, "1", 1);
    ASSERT_TRUE(pg);
    EXPECT_NEAR(pg->xMax, 2338 * 72.0 / 300, 1.0);
}

TEST(Pdf, RangesLandscapeAndFailures) {
    rv::test::qtApp();
    TempDir dir;
    auto files = writePages(dir, 4);
    std::string pdf = (dir / "part.pdf").string();
    ASSERT_TRUE(writePdf(files, pdf, {2, 3}));
    EXPECT_EQ(rv::test::pdfInfo(pdf).pages, 2);
    std::string text = rv::test::pdfText(pdf);
    EXPECT_EQ(text.find("TITULO1"), std::string::npos);
    EXPECT_NE(text.find("TITULO3"), std::string::npos);
    // A "to" beyond the count means the last page.
    ASSERT_TRUE(writePdf(files, pdf, {4, 99}));
    EXPECT_EQ(rv::test::pdfInfo(pdf).pages, 1);

    auto land = writePages(dir, 1, true);
    std::string lpdf = (dir / "land.pdf").string();
    ASSERT_TRUE(writePdf(land, lpdf));
    auto info = rv::test::pdfInfo(lpdf);
    EXPECT_NEAR(info.width, 841.9, 0.5);
    EXPECT_NEAR(info.height, 595.3, 0.5);

    // A missing page: no PDF at all, and the reason.
    std::filesystem::remove(files[2]);
    std::string bad = (dir / "bad.pdf").string();
    std::string err;
    EXPECT_FALSE(writePdf(files, bad, {}, &err));
    EXPECT_FALSE(std::filesystem::exists(bad));
    EXPECT_NE(err.find("3"), std::string::npos);
    // A folder that does not exist.
    EXPECT_FALSE(writePdf({files[0]}, (dir / "no" / "x.pdf").string(), {}, &err));
}

TEST(Printing, PrinterWritingToAFileGetsTheChosenPages) {
    rv::test::qtApp();
    TempDir dir;
    auto files = writePages(dir, 3);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    std::string out = (dir / "printed.pdf").string();
    printer.setOutputFileName(QString::fromStdString(out));
    std::string err;
    ASSERT_TRUE(printPages(printer, files, {3, 1}, &err)) << err;
    EXPECT_EQ(rv::test::pdfInfo(out).pages, 2);
    auto words = rv::test::pdfWords(out);
    const auto* first = rv::test::findWord(words, "TITULO3", 1);
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->xMin, 151.2, 1.5);
    EXPECT_TRUE(rv::test::findWord(words, "TITULO1", 2));
    EXPECT_FALSE(printPages(printer, files, {4}, &err));
    EXPECT_FALSE(printPages(printer, files, {}, &err));
}

TEST(PageFiles, HeldWhileAPreviewIsOpen) {
    TempDir dir;
    std::string f = (dir / "AB000001.emf").string();
    rv::test::touch(f);
    EXPECT_FALSE(pageFileHeld(f));
    holdPageFiles({f});
    holdPageFiles({f});
    EXPECT_TRUE(pageFileHeld(f));
    EXPECT_TRUE(pageFileHeld((dir.path() / "." / "AB000001.emf").string()));
    releasePageFiles({f});
    EXPECT_TRUE(pageFileHeld(f));  // two previews held it
    releasePageFiles({f});
    EXPECT_FALSE(pageFileHeld(f));
}
