#pragma once
// The page context of the graphic listings: the printer object of the job,
// the four fonts, the scale factors and units, the current row and the page
// number, with an advance that starts the next page through the listing's
// header routine when the row passes the last body row.
//
//   TPrinter& o = PRINTBEGIN("Ctas a Pagar", false, true);
//   ReportPage p(o, [&](ReportPage& pg) { return myHeader(pg); });
//   for (each line) {
//       p.advance();               // the first call draws the first header
//       p.say(text);
//   }
//   p.finish();                    // "Vazio..." when nothing was printed
//   PRINTEND();
//
// Units are those of the header CABEC2: FC and FL scale 1/300 inch to the
// device, one column CC = 18 FC, one line LL = 37.5 FL, the last body row
// TT = 2900 FL, the left offset ZZZ = 4 CC; texts start at 1 CC + ZZZ and
// rules run from 10 FC + ZZZ to 2338 FC.
#include <functional>
#include <string>

#include "platform/print/page.h"

namespace rv {
class TPrinter;
}

namespace rv::reports {

struct ListingFonts {
    print::Font body{"Courier New", 7};           // font 1: entry lines
    print::Font title{"Courier New", 18, true};   // font 2: the title
    print::Font sub{"Courier New", 12};           // font 3: subtitle and filter text
    print::Font bold{"Courier New", 7, true};     // font 4: column titles and totals
};

class ReportPage {
public:
    // Draws the header of a new page (CABEC2 ends the open page and starts
    // the next one) and returns the first body row.
    using Header = std::function<double(ReportPage&)>;

    // The row a listing starts at: above every last row, so the first
    // advance draws the first header.
    static constexpr double kStartRow = 9900;

    ReportPage(TPrinter& printer, Header header);
    // Another set of four fonts (the printer's header fonts follow).
    void setFonts(const ListingFonts& f);

    TPrinter& printer;
    ListingFonts fonts;
    double FC, FL, CC, LL, ZZZ, TT;
    double row = kStartRow;
    int page = 0;  // pages started

    // Whether a page has been started (the row is below the start row).
    bool started() const { return row <= 8999; }
    // Moves the row down `lines` lines; past the last body row the next page
    // is started and the row becomes its first body row.
    void advance(double lines = 1);
    // Moves the row by `lines` lines without starting a page.
    void move(double lines) { row += lines * LL; }
    // A text at the listing's left column, at the current row (or `at`).
    void say(const std::string& text, const print::Font& font);
    void say(const std::string& text) { say(text, fonts.body); }
    void sayAt(double at, const std::string& text, const print::Font& font);
    // A rule across the page at the current row.
    void rule();
    // A rule at the current row from `left` to `right` (device units).
    void rule(double left, double right);
    // The end of the body: when no page was started, one page with
    // "Vazio..." at its top left corner; then the page is ended. Returns
    // whether the listing had a body.
    bool finish();

private:
    Header header_;
};

}  // namespace rv::reports
