/*
 * Keeps a running row in printer units and draws a listing's text and rules at it. The constructor
 * derives the scale from the printer's resolution, advance turns the page when the row passes the
 * limit, and finish ends the last page.
 */
#include "reports/page.h"

#include "output/printer.h"

namespace rv::reports {

ReportPage::ReportPage(TPrinter& o, Header header) : printer(o), header_(std::move(header)) {
    // Measures are in 300ths of an inch: at 600 dots FC is 2 and FL 1.92, so a line LL is 72 dots.
    FC = o.nLogPixelX() / 300.0;
    FL = o.nLogPixelY() / 300.0 * 0.96;
    CC = 18 * FC;
    LL = 37.5 * FL;
    TT = 2900 * FL;
    ZZZ = 4 * CC;
    setFonts(fonts);
}

void ReportPage::setFonts(const ListingFonts& f) {
    fonts = f;
    // The header routine draws with the printer's fonts.
    printer.OFONT1 = fonts.body;
    printer.OFONT2 = fonts.title;
    printer.OFONT3 = fonts.sub;
}

void ReportPage::advance(double lines) {
    row += lines * LL;
    if (row > TT) {
        ++page;
        // The header draws the new page's top and returns the row where the body goes on.
        row = header_(*this);
    }
}

void ReportPage::say(const std::string& text, const print::Font& font) { sayAt(row, text, font); }

void ReportPage::sayAt(double at, const std::string& text, const print::Font& font) {
    printer.Say(at, CC + ZZZ, text, font);
}

void ReportPage::rule() { rule(10 * FC + ZZZ, 2338 * FC); }

void ReportPage::rule(double left, double right) { printer.Line(row, left, row, right); }

bool ReportPage::finish() {
    const bool body = started();
    // With nothing printed a page is started just for the notice, so that EndPage has one to end.
    if (!body) {
        printer.StartPage();
        printer.Say(0, 0, "Vazio...", fonts.body);
    }
    printer.EndPage();
    return body;
}

}  // namespace rv::reports
