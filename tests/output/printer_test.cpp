/*
 * Checks the print job itself: how page files are named, kept and deleted, what the page measures
 * without a printer, which messages it gives, and where the CABEC header routines place their
 * parts. Drawing is recorded as a list of operations on the current page and goes to the page file
 * when the page ends. The header tests therefore look up operations in currentPage(), or load a
 * finished page from its file, and compare coordinates in pixels. Starting a page, drawing, ending
 * it and ending the job must come in that order.
 */
#include "output/printer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <filesystem>

#include "platform/files/discards.h"
#include "platform/print/page.h"
#include "platform/text/cp1252.h"
#include "tests/output/fixture.h"

using namespace rv;
namespace fs = std::filesystem;

namespace {

// The match is on the whole string, padding included, so a page number is sought as "  2" and not
// "2". Returns null when nothing matches; the pointer refers into the page and lasts only as long
// as its list of operations.
const print::Op* textOp(const print::Page& p, const std::string& text) {
    for (const auto& o : p.ops)
        if (o.kind == print::Op::Text && o.text == text) return &o;
    return nullptr;
}

// nth counts from 1 among operations of kind k. The && tests the kind first, so other kinds do not
// use up the count: with nth = 2 the second box is returned.
const print::Op* kindOp(const print::Page& p, print::Op::Kind k, int nth = 1) {
    for (const auto& o : p.ops)
        if (o.kind == k && --nth == 0) return &o;
    return nullptr;
}

// The expected positions below are built from these: columns are multiples of CC (73 x 30 = 2190)
// and rows are scaled by FL (270 x 0.96 = 259.2).
constexpr double FC = 1.0, FL = 0.96, CC = 30.0, LL = 48.0;

}  // namespace

TEST(PageFiles, NamesFromTheUserCodeAndThePage) {
    // The name is eight characters long: the trimmed user code, then the page number filled with
    // zeros. A code longer than four characters is cut to four, so "JOAOPEDRO" and 12 give "JOAO"
    // + "0012".
    EXPECT_EQ(pageFileBaseName("AB", 7), "AB000007");
    EXPECT_EQ(pageFileBaseName("ANA", 3), "ANA00003");
    EXPECT_EQ(pageFileBaseName("JOAOPEDRO", 12), "JOAO0012");
    EXPECT_EQ(pageFileBaseName("  AB  ", 123), "AB000123");
}

// A second job while the first one's pages exist takes free names and
// never overwrites the first job's pages.
TEST(PageFiles, ASecondJobNeverOverwritesTheFirst) {
    test::PrintFixture f;
    TPrinter a("A", false, true);
    for (int i = 0; i < 7; ++i) {
        a.StartPage();
        a.Say(100, 100, "JOB A", a.OFONT1);
        a.EndPage();
    }
    EXPECT_EQ(fs::path(a.aMeta[6]).filename(), "AB000007.emf");
    // Jobs b and c run interleaved while a's files still exist. The names with the user code are
    // taken, so b falls back to XYZ and five digits, and c to XYZ1 and four digits, still eight
    // characters in all.
    TPrinter b("B", false, true);
    TPrinter c("C", false, true);
    for (int i = 0; i < 7; ++i) {
        b.StartPage();
        b.EndPage();
        c.StartPage();
        c.EndPage();
    }
    EXPECT_EQ(fs::path(b.aMeta[6]).filename(), "XYZ00007.emf");
    EXPECT_EQ(fs::path(c.aMeta[6]).filename(), "XYZ10007.emf");
    // The contents are checked as well as the name: b and c wrote blank pages, so an overwritten
    // file would have lost its text.
    auto first = print::Page::load(a.aMeta[6]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->texts(), std::vector<std::string>{"JOB A"});
    // The end of a job deletes its page files (in the background), and only
    // them.
    b.End();
    waitForDiscards();
    // End may have emptied the list of names, so the known name is used in that case.
    EXPECT_FALSE(fs::exists(b.aMeta.empty() ? f.temp / "XYZ00007.emf" : fs::path(b.aMeta[0])));
    EXPECT_FALSE(fs::exists(f.temp / "XYZ00007.emf"));
    EXPECT_TRUE(fs::exists(f.temp / "AB000007.emf"));
    EXPECT_TRUE(fs::exists(f.temp / "XYZ10007.emf"));
}

// Without any printer the job has the virtual A4 page at 300 dpi.
TEST(Printer, VirtualA4WithoutAPrinter) {
    test::PrintFixture f;
    TPrinter o("Relatorio", false, true, "NO SUCH PRINTER");
    EXPECT_TRUE(o.hasDevice());
    EXPECT_FALSE(o.hasPrinter());
    EXPECT_EQ(o.nLogPixelX(), 300);
    // A4 at 300 dots per inch: 210 / 25.4 x 300 = 2480 and 297 / 25.4 x 300 = 3508, rounded.
    EXPECT_EQ(o.nHorzRes(), 2480);
    EXPECT_EQ(o.nVertRes(), 3508);
    EXPECT_EQ(o.nHorzSize(), 210);
    EXPECT_EQ(o.nVertSize(), 297);
    EXPECT_EQ(o.GetOrientation(), 1);
    o.SetLandscape();
    EXPECT_EQ(o.GetOrientation(), 2);
    EXPECT_EQ(o.nHorzRes(), 3508);
    // Ten characters take about 300 pixels, or 30 each, which is the column width CC the header
    // tests use.
    EXPECT_NEAR(o.GetTextWidth("0123456789", o.OFONT1), 300, 1);
    EXPECT_EQ(o.cDir + "/", f.temp.str() + "/");
}

TEST(Printer, PageMessages) {
    test::PrintFixture f;
    // Ending a page that was never started brings this message and returns false.
    f.s.ui.expectInfo("Arquivo de impressão vazio."_cp);
    TPrinter o("R", false, true);
    EXPECT_FALSE(o.EndPage());
    // A page file that cannot be written is told, with the file's name.
    o.cDir = (f.temp / "gone").string();
    // The folder is changed before this call because the page's file name is settled here; the
    // message expected below already quotes aMeta[0]. The missing folder shows only when EndPage
    // writes the file.
    o.StartPage();
    f.s.ui.expectBox("Não foi criado o arquivo temporário: "_cp + o.aMeta[0] +
                         "\r\rFavor verificar o espaço disponível no disco\re reprocessar esta impressão."_cp,
                     [](DialogDriver& d) { d.press("&OK"); });
    EXPECT_FALSE(o.EndPage());
}

TEST(Headers, Cabec2FirstAndNextPages) {
    test::PrintFixture f;
    TPrinter o("R", false, true);
    double row = CABEC2(o, FC, FL, CC, LL, 1, 9900, "CONTAS A PAGAR");
    EXPECT_DOUBLE_EQ(row, 270 * FL);
    EXPECT_EQ(o.nPage, 1);
    // Until the page ends its operations are in memory, so the file is either absent or empty.
    EXPECT_FALSE(fs::exists(o.aMeta[0]) && fs::file_size(o.aMeta[0]) > 0);  // not ended yet
    o.Say(row, 60, "corpo", o.OFONT1);
    // A second header ends the open page before it starts the next one, which is why page 1 can be
    // loaded from its file right after.
    row = CABEC2(o, FC, FL, CC, LL, 2, 1200, "CONTAS A PAGAR");
    EXPECT_EQ(o.nPage, 2);
    auto first = print::Page::load(o.aMeta[0]);
    ASSERT_TRUE(first);  // the first page was ended
    EXPECT_TRUE(textOp(*first, "corpo"));
    const print::Page& p = *o.currentPage();
    const auto* title = textOp(p, "CONTAS A PAGAR");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->x1, 630);
    EXPECT_EQ(title->y1, 19);
    // An operation holds an index into the page's own font table, not the font itself.
    EXPECT_EQ(p.fonts[size_t(title->font)], o.OFONT2);
    const auto* page = textOp(p, "  2");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->x1, 73 * 30);
    EXPECT_EQ(page->y1, 48);
    const auto* date = textOp(p, "15/01/2026 09:30");
    ASSERT_TRUE(date);
    EXPECT_EQ(date->x1, 61 * 30);
    EXPECT_EQ(date->y1, 96);
    const auto* box = kindOp(p, print::Op::Box);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->x1, 590);
    EXPECT_EQ(box->y1, 1);
    EXPECT_EQ(box->x2, 2338);
    EXPECT_EQ(box->y2, 173);
    const auto* rule = kindOp(p, print::Op::Line);
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->y1, 240);
    EXPECT_EQ(rule->x1, 30);
    EXPECT_EQ(rule->x2, 2338);
    EXPECT_FALSE(kindOp(p, print::Op::Image));  // no logo anywhere
}

TEST(Headers, Cabec2WideAndOffset) {
    test::PrintFixture f;
    TPrinter o("R", false, true);
    CABEC2(o, FC, FL, CC, LL, 12, 9900, "T", 250, " ", 15, 132);
    const print::Page& p = *o.currentPage();
    EXPECT_EQ(textOp(p, " 12")->x1, 125 * 30);
    EXPECT_EQ(textOp(p, "15/01/2026 09:30")->x1, 112 * 30);
    // The offset of 15 moves the title from 630 to 645, the left edge of the box from 590 to 605
    // and that of the rule from 30 to 45. Their right edges follow the width of 132 columns
    // instead.
    EXPECT_EQ(textOp(p, "T")->x1, 645);
    EXPECT_EQ(kindOp(p, print::Op::Box)->x1, 605);
    EXPECT_EQ(kindOp(p, print::Op::Box)->x2, int(std::lround(132 * 29.15)));
    EXPECT_EQ(kindOp(p, print::Op::Line)->x1, 45);
    EXPECT_EQ(kindOp(p, print::Op::Line)->x2, int(std::lround(132 * 29.2)));
}

TEST(Headers, Cabec2Subtitles) {
    test::PrintFixture f;
    TPrinter o("R", false, true);
    o.OFONT1 = print::Font{"Courier New", 9};
    const std::string forty = "Periodo de 01/01/2026 a 31/01/2026 - Tod";  // 40
    ASSERT_EQ(forty.size(), 40u);
    // Forty characters is the longest subtitle that stays on one row in OFONT3; the longer ones
    // below are set in OFONT1.
    CABEC2(o, FC, FL, CC, LL, 1, 9900, "T", 250, forty);
    const auto* one = textOp(*o.currentPage(), forty);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->y1, 96);
    EXPECT_EQ(o.currentPage()->fonts[size_t(one->font)], o.OFONT3);

    const std::string longer = "Periodo de 01/01/2026 a 31/01/2026 - Todas as contas e bancos da empresa";
    CABEC2(o, FC, FL, CC, LL, 2, 1000, "T", 250, longer);
    const print::Page& p = *o.currentPage();
    // The first row has 54 characters and the blank after it is the 55th, so the cut falls there.
    // The blank is dropped and the rest starts at "bancos".
    const auto* a = textOp(p, "Periodo de 01/01/2026 a 31/01/2026 - Todas as contas e");
    const auto* b = textOp(p, "bancos da empresa");
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_EQ(a->y1, 96);
    EXPECT_EQ(b->y1, int(std::lround(130 * FL)));
    EXPECT_EQ(p.fonts[size_t(a->font)], o.OFONT1);
    EXPECT_EQ(p.fonts[size_t(b->font)], o.OFONT1);

    // 41 characters without a blank in the first 55: cut at 55 (all of it).
    const std::string word(41, 'X');
    CABEC2(o, FC, FL, CC, LL, 3, 1000, "T", 250, word);
    EXPECT_TRUE(textOp(*o.currentPage(), word));
    EXPECT_EQ(textOp(*o.currentPage(), word)->y1, 96);
}

TEST(Headers, LogoFromTheDataFolder) {
    test::PrintFixture f;
    QImage img(47, 14, QImage::Format_RGB32);
    img.fill(Qt::red);
    // The bitmap must be in the data folder before the header is drawn, since the header looks for
    // it there.
    ASSERT_TRUE(img.save(QString::fromStdString((f.data / "KEVBR.BMP").string()), "BMP"));
    TPrinter o("R", false, true);
    CABEC2(o, FC, FL, CC, LL, 1, 9900, "T", 250, " ", 20);
    const auto* logo = kindOp(*o.currentPage(), print::Op::Image);
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->x1, 50);
    EXPECT_EQ(logo->y1, 5);
    // The 47 x 14 bitmap is stretched to a fixed area 476 wide and 144 x 0.96 = 138 high.
    EXPECT_EQ(logo->x2, 50 + 476);
    EXPECT_EQ(logo->y2, 5 + int(std::lround(144 * FL)));
    // A logo file that is not in the folder gives an empty name, not an error.
    EXPECT_EQ(headerLogo("KEVBE.BMP"), "");
}

TEST(Headers, Cabec3AndCabec1) {
    test::PrintFixture f;
    TPrinter o("R", false, true);
    double row = CABEC3(o, FC, FL, 25, LL, 4, 9900, "TITULO", 250, "Sub");
    EXPECT_DOUBLE_EQ(row, 270 * FL);
    const print::Page& p = *o.currentPage();
    // With CC = 25 the columns move in proportion: 21 x 25 = 525 here, where a width of 30 would
    // give 630.
    EXPECT_EQ(textOp(p, "TITULO")->x1, 21 * 25);
    EXPECT_EQ(textOp(p, "  4")->x1, 74 * 25);
    EXPECT_EQ(textOp(p, "Sub")->x1, 21 * 25);
    EXPECT_EQ(textOp(p, "15/01/2026 09:30")->x1, 61 * 25);

    row = CABEC1(o, FC, FL, CC, LL, 1, 9900, "CARTA", "Ref. 10");
    EXPECT_DOUBLE_EQ(row, 450 * FL);
    // nPage counts the pages of the job, so it is 2 here, while the number printed is the 1 passed
    // by the caller.
    EXPECT_EQ(o.nPage, 2);
    const print::Page& q = *o.currentPage();
    EXPECT_EQ(textOp(q, "CARTA")->x1, 630);
    EXPECT_EQ(textOp(q, "  1")->x1, 2230);
    // Aligned to the right at column 74: the text has 7 characters, so it starts at column 67, or
    // 2010 pixels.
    EXPECT_EQ(textOp(q, "Ref. 10")->x1, (74 - 7) * 30);
    EXPECT_EQ(kindOp(q, print::Op::Box, 2)->y2, int(std::lround(3200 * FL)));
}

TEST(Printer, JobRoutinesEndInThePreviewAndDeleteThePages) {
    test::PrintFixture f;
    TPrinter& o = PRINTBEGIN("Job", false, false);
    EXPECT_EQ(currentPrinter(), &o);
    PAGEBEGIN();
    o.Say(10, 10, "x", o.OFONT1);
    PAGEEND();
    // The name is copied because the job is over after PRINTEND. The file has to exist between
    // PAGEEND and PRINTEND and be gone afterwards.
    std::string page = o.aMeta[0];
    EXPECT_TRUE(fs::exists(page));
    PRINTEND();
    EXPECT_EQ(currentPrinter(), nullptr);
    waitForDiscards();
    EXPECT_FALSE(fs::exists(page));
}
