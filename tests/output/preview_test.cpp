/*
 * Plays a user at the report preview window and checks paging, zooming, two-page display, refusals
 * and what closing leaves behind. The tests go through previewReport, which opens a job, draws the
 * sample report into it, queues a handler for the RPREVIEW dialog and then calls PRINTEND. The
 * window runs inside PRINTEND, so the handler has to be queued first, and the checks on the live
 * window sit in the callback given to previewReport. What must be checked after closing, such as
 * page file names, is copied out of the callback before the job ends.
 */
#include "output/preview.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QPrinter>
#include <filesystem>

#include "framework/areas.h"
#include "output/printer.h"
#include "platform/dbf/table.h"
#include "platform/files/discards.h"
#include "platform/print/pageview.h"
#include "platform/print/render.h"
#include "platform/text/cp1252.h"
#include "tests/output/fixture.h"
#include "tests/support/pdf.h"
#include "tests/support/sample_report.h"

using namespace rv;
namespace fs = std::filesystem;

namespace {

// Lines per page of the sample report.
int pagesOf(int lines) {
    // A separate job draws the same sample just to be counted, so the expected page count is
    // measured and follows any change in the sample's layout.
    TPrinter o("x", false, true);
    return test::drawSampleReport(o, lines);
}

// Runs a report of `lines` lines into the preview; `act` plays the user.
void previewReport(test::PrintFixture& f, int lines, std::function<void(DialogDriver&, PreviewWindow&)> act,
                   bool landscape = false, const std::string& title = "Contas a pagar") {
    TPrinter& o = PRINTBEGIN(title, false, true, "", true);
    // The orientation has to be set before the first line is drawn, because the drawing takes its
    // page size from the job.
    if (landscape) o.SetLandscape();
    test::drawSampleReport(o, lines);
    // The handler runs during PRINTEND below, while this function is still active, so capturing
    // act by reference holds.
    f.s.ui.expectDialog("RPREVIEW", [&](DialogDriver& d) {
        auto* w = openPreview();
        // A failed ASSERT leaves only this lambda, not the test, so act is then never called with
        // a null window.
        ASSERT_TRUE(w);
        act(d, *w);
        // A callback may have closed the window itself. Pressing Sair again would then act on a
        // closed dialog, and after the menu exit it would spoil the check that the text buffer
        // keeps its records.
        if (d.dialog().isVisible()) d.press("Sair");
    });
    PRINTEND();
}

}  // namespace

TEST(Preview, OpensZoomedOnTheFirstPageAndMoves) {
    test::PrintFixture f;
    const int n = pagesOf(200);
    // The walk needs pages 1, 2, n - 1 and n to be four different pages; with n = 3, pages 2 and n
    // - 1 would coincide and a wrong move could pass.
    ASSERT_GE(n, 4);
    std::vector<std::string> files;
    previewReport(f, 200, [&](DialogDriver& d, PreviewWindow& w) {
        // Copied because the job, and its list with it, is finished by the time the files are
        // checked for deletion.
        files = w.printer().aMeta;
        for (const auto& p : files) EXPECT_TRUE(print::pageFileHeld(p));
        EXPECT_EQ(w.page(), 1);
        EXPECT_EQ(w.pageCount(), n);
        EXPECT_TRUE(w.zoomed());
        EXPECT_EQ(d.label("PRE_PAG"), "Pag. 1/" + std::to_string(n));
        EXPECT_EQ(w.leftView()->pageFile(), files[0]);
        d.press("Página Posterior"_cp);
        EXPECT_EQ(w.page(), 2);
        EXPECT_EQ(w.leftView()->pageFile(), files[1]);
        d.press("Última Página"_cp);
        EXPECT_EQ(w.page(), n);
        d.press("Página Posterior"_cp);  // at the last page: a beep
        EXPECT_EQ(w.beeps(), 1);
        d.press("Página Anterior"_cp);
        EXPECT_EQ(w.page(), n - 1);
        d.press("Primeira Página"_cp);
        EXPECT_EQ(w.page(), 1);
        d.press("Primeira Página"_cp);
        d.press("Página Anterior"_cp);
        // One beep from the last page plus one for each of the two presses above: both First and
        // Previous are refused on page 1, and the counter runs on for the life of the window.
        EXPECT_EQ(w.beeps(), 3);
        // Not zoomed, the keys page.
        d.press("Normal");
        EXPECT_FALSE(w.zoomed());
        d.key(Qt::Key_PageDown);
        EXPECT_EQ(w.page(), 2);
        d.key(Qt::Key_End);
        EXPECT_EQ(w.page(), n);
        d.key(Qt::Key_PageUp);
        EXPECT_EQ(w.page(), n - 1);
        d.key(Qt::Key_Home);
        EXPECT_EQ(w.page(), 1);
        // The wheel: next and previous; with the middle button, last and first.
        w.wheel(false, false);
        EXPECT_EQ(w.page(), 2);
        w.wheel(true, false);
        EXPECT_EQ(w.page(), 1);
        w.wheel(false, true);
        EXPECT_EQ(w.page(), n);
        w.wheel(true, true);
        EXPECT_EQ(w.page(), 1);
    });
    // Closing ends the job: the page files are gone.
    ASSERT_FALSE(files.empty());
    // Page files are deleted in the background, so checking for them without waiting would be a
    // race.
    waitForDiscards();
    for (const auto& p : files) {
        EXPECT_FALSE(fs::exists(p));
        EXPECT_FALSE(print::pageFileHeld(p));
    }
}

TEST(Preview, PageNumberEntry) {
    test::PrintFixture f;
    // The entries walk 3, 4, n, n, 1. The typed 0 after page 3 means 3 + 1 = 4, so the sample must
    // fill at least four pages.
    const int n = pagesOf(200);
    previewReport(f, 200, [&](DialogDriver& d, PreviewWindow& w) {
        d.type("PAGINA", "3").key(Qt::Key_Return);
        EXPECT_EQ(w.page(), 3);
        d.type("PAGINA", "0").key(Qt::Key_Return);  // one page on
        EXPECT_EQ(w.page(), 4);
        d.type("PAGINA", "99").key(Qt::Key_Return);  // beyond the count: the last
        EXPECT_EQ(w.page(), n);
        d.type("PAGINA", "0").key(Qt::Key_Return);  // at the last page: a beep
        EXPECT_EQ(w.page(), n);
        EXPECT_EQ(w.beeps(), 1);
        d.type("PAGINA", "1").key(Qt::Key_Return);
        EXPECT_EQ(w.page(), 1);
        EXPECT_EQ(w.prePag(), "Pag. 1/" + std::to_string(n));
    });
}

TEST(Preview, ZoomFactorsAndScrolling) {
    test::PrintFixture f;
    previewReport(f, 120, [&](DialogDriver& d, PreviewWindow& w) {
        ASSERT_TRUE(w.zoomed());
        w.setFactor(1);
        EXPECT_DOUBLE_EQ(w.zoomFactor(), 1.0);
        EXPECT_EQ(w.vMax(), 20);
        EXPECT_EQ(w.hMax(), 0);  // no sideways scrolling at factor 1
        d.key(Qt::Key_Right);
        // Positions count from 1, so with no sideways range the key leaves the position at 1, not
        // 0.
        EXPECT_EQ(w.hPos(), 1);
        // The argument is the number of the menu entry, not the magnification: 1 gives 1.0, 3
        // gives 1.3 and 5 gives 1.5.
        w.setFactor(5);
        EXPECT_DOUBLE_EQ(w.zoomFactor(), 1.5);
        EXPECT_EQ(w.vMax(), 30);
        EXPECT_EQ(w.hMax(), 30);
        EXPECT_TRUE(w.menuItem("&5")->isChecked());
        EXPECT_FALSE(w.menuItem("&1")->isChecked());
        d.key(Qt::Key_Down).key(Qt::Key_Down).key(Qt::Key_Right);
        EXPECT_EQ(w.vPos(), 3);
        EXPECT_EQ(w.hPos(), 2);
        // origin = step x (position - 1), step = page size / range
        EXPECT_EQ(w.leftView()->originY(), (3508 / 30) * 2);
        EXPECT_EQ(w.leftView()->originX(), 2480 / 30);
        // While zoomed, the paging key scrolls within the page, here from position 3 to 6; it
        // changes the page only when zoom is off.
        d.key(Qt::Key_PageDown);
        EXPECT_EQ(w.vPos(), 6);
        // Forty turns are more than the 30 positions there are, so the end of the range is reached
        // and pushed against.
        for (int i = 0; i < 40; ++i) w.wheel(false, false);
        EXPECT_EQ(w.vPos(), 30);  // never beyond the range
        d.key(Qt::Key_Home);
        EXPECT_EQ(w.leftView()->originY(), 0);
        // Leaving zoom puts the factor back to 1.
        d.press("Normal");
        EXPECT_FALSE(w.zoomed());
        EXPECT_DOUBLE_EQ(w.zoomFactor(), 1.0);
        EXPECT_TRUE(w.menuItem("&1")->isChecked());
        EXPECT_EQ(w.vMax(), 0);
        EXPECT_TRUE(w.menuItem("Zoom")->isEnabled());
        EXPECT_FALSE(w.menuItem("Normal")->isEnabled());
        // A factor chosen when not zoomed zooms.
        w.menuItem("&3")->trigger();
        EXPECT_TRUE(w.zoomed());
        EXPECT_DOUBLE_EQ(w.zoomFactor(), 1.3);
    });
}

TEST(Preview, TwoPages) {
    test::PrintFixture f;
    previewReport(f, 200, [&](DialogDriver& d, PreviewWindow& w) {
        d.press("Duas Páginas"_cp);
        EXPECT_TRUE(w.twoPages());
        EXPECT_FALSE(w.zoomed());  // two pages switch zoom off
        // aMeta counts from 0 and pages from 1: with page 1 on the left, the right view holds
        // aMeta[1], which is page 2.
        EXPECT_EQ(w.rightView()->pageFile(), w.printer().aMeta[1]);
        EXPECT_FALSE(w.menuItem("&Duas Páginas"_cp)->isEnabled());
        EXPECT_TRUE(w.menuItem("&Uma Página"_cp)->isEnabled());
        d.press("Página Posterior"_cp);
        // Paging moves by one page even with two on show, so the former right page becomes the
        // left one.
        EXPECT_EQ(w.leftView()->pageFile(), w.printer().aMeta[1]);
        EXPECT_EQ(w.rightView()->pageFile(), w.printer().aMeta[2]);
        d.press("Última Página"_cp);
        EXPECT_FALSE(w.rightView()->hasPage());  // nothing after the last page
        d.press("Primeira Página"_cp);
        // A double click on the right page makes it the current one, zoomed.
        emit w.rightView()->doubleClicked();
        EXPECT_EQ(w.page(), 2);
        EXPECT_TRUE(w.zoomed());
        EXPECT_FALSE(w.twoPages());
        emit w.leftView()->doubleClicked();
        EXPECT_FALSE(w.zoomed());
        // Zoom leaves two-page mode.
        w.TwoPages();
        EXPECT_TRUE(w.twoPages());
        w.Zoom();
        EXPECT_FALSE(w.twoPages());
        // The layout: two pages side by side, one page in the middle.
        w.Zoom();
        w.TwoPages();
        QRect l = w.leftView()->geometry(), r = w.rightView()->geometry();
        EXPECT_LT(l.right(), r.left());
        EXPECT_EQ(l.width(), r.width());
    });
}

TEST(Preview, OnePageAndLandscapeRefuseTwoPages) {
    test::PrintFixture f;
    previewReport(f, 5, [&](DialogDriver& d, PreviewWindow& w) {
        EXPECT_EQ(w.pageCount(), 1);
        d.press("Duas Páginas"_cp);
        d.press("Página Posterior"_cp);
        d.press("Página Anterior"_cp);
        // Three refusals on a single page: two-page mode, next and previous.
        EXPECT_EQ(w.beeps(), 3);
        EXPECT_FALSE(w.twoPages());
    });
    previewReport(
        f, 200,
        [&](DialogDriver& d, PreviewWindow& w) {
            d.press("Duas Páginas"_cp);
            EXPECT_EQ(w.beeps(), 1);
            EXPECT_FALSE(w.twoPages());
            d.press("Normal");
            // Landscape, not zoomed: the page takes 0.8 of the height as its half width.
            QRect r = w.leftRect();
            EXPECT_GT(r.width(), r.height());
        },
        true);
}

TEST(Preview, ASecondPreviewIsRefused) {
    test::PrintFixture f;
    previewReport(f, 5, [&](DialogDriver&, PreviewWindow&) {
        f.s.ui.expectInfo("Visão ativada para outro relatório"_cp);
        TPrinter other("Outro", false, true);
        // The second job gets a page of its own, so the refusal comes from the window already open
        // and not from an empty job.
        other.StartPage();
        other.EndPage();
        RPreview(other);
    });
}

TEST(Preview, ExitEmptiesTheTextBufferAndTheMenuDoesNot) {
    test::PrintFixture f;
    // Builds a three-record table in the fixture's temporary folder. The exclusive handle is local
    // and goes away on return, before the preview or the record count opens the file.
    auto makeBuffer = [&] {
        std::string path = (f.temp / "QVPRINT.DBF").string();
        dbf::Table::create(path, {{"DES", 'C', 131, 0}});
        auto t = dbf::Table::open(path, dbf::OpenMode::Exclusive);
        for (int i = 0; i < 3; ++i) {
            t->appendBlank();
            t->setText("DES", "linha");
            t->commit();
        }
        return path;
    };
    auto records = [](const std::string& path) { return dbf::Table::open(path)->recCount(); };
    std::string path = makeBuffer();
    previewReport(f, 5, [&](DialogDriver& d, PreviewWindow&) { d.press("Sair"); });
    // The Sair button empties the table but keeps the file: it must still open, with 0 records.
    EXPECT_EQ(records(path), 0u);
    fs::remove(path);
    path = makeBuffer();
    // The menu entry closes the window by another path, which leaves the three records in place.
    previewReport(f, 5, [&](DialogDriver&, PreviewWindow& w) { w.menuItem("&Sair")->trigger(); });
    EXPECT_EQ(records(path), 3u);
}
