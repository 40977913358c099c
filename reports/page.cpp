#include "reports/page.h"

#include "output/printer.h"

namespace rv::reports {

ReportPage::ReportPage(TPrinter& o, Header header) : printer(o), header_(std::move(header)) {
    FC = o.nLogPixelX() / 300.0;
    FL = o.nLogPixelY() / 300.0 * 0.96;
    CC = 18 * FC;
    LL = 37.5 * FL;
    TT = 2900 * FL;
    ZZZ = 4 * CC;
    // The header routine draws with the printer's fonts.
    o.OFONT1 = fonts.body;
    o.OFONT2 = fonts.title;
    o.OFONT3 = fonts.sub;
}

void ReportPage::advance(double lines) {
    row += lines * LL;
    if (row > TT) {
        ++page;
        row = header_(*this);
    }
}

void ReportPage::say(const std::string& text, const print::Font& font) { sayAt(row, text, font); }

void ReportPage::sayAt(double at, const std::string& text, const print::Font& font) {
    printer.Say(at, CC + ZZZ, text, font);
}

void ReportPage::rule() { printer.Line(row, 10 * FC + ZZZ, row, 2338 * FC); }

bool ReportPage::finish() {
    const bool body = started();
    if (!body) {
        printer.StartPage();
        printer.Say(0, 0, "Vazio...", fonts.body);
    }
    printer.EndPage();
    return body;
}

}  // namespace rv::reports
