/*
 * Draws a numbered listing on the given printer, starting a new page through CABEC2 whenever the
 * row passes the page limit.
 */
#include "tests/support/sample_report.h"

#include "output/printer.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"

namespace rv::test {

int drawSampleReport(TPrinter& o, int lines, bool wide, const std::string& title) {
    // Distances are meant for 300 dots per inch: at 600, FC is 2 and CC is 60, while FL is 1.92
    // and LL is 96.
    const double FC = o.nLogPixelX() / 300.0, FL = o.nLogPixelY() / 300.0 * 0.96;
    const double CC = 30 * FC, LL = 50 * FL;
    // Starting beyond 9000 makes the first line draw a header. With no lines it stays there, so no
    // page is ended and 0 is returned.
    double row = 9900;
    int page = 0;
    for (int i = 1; i <= lines; ++i) {
        if (row > 9000 || row > o.nVertRes() - 3 * LL) {
            row = CABEC2(o, FC, FL, CC, LL, ++page, row, title, 250, "Período de 01/01/2026 a 31/01/2026"_cp, 0,
                         wide ? 132 : 80);
            o.Say(row, 2 * CC, "Linha  Descrição                        Valor"_cp, o.OFONT1);
            row += LL;
        }
        o.Say(row, 2 * CC, strzero(i, 5) + "  Lançamento número "_cp + std::to_string(i), o.OFONT1);
        o.Say(row, 47 * CC, str(double(i) * 10.5, 12, 2), o.OFONT1, 0, 0, 0);
        row += LL;
    }
    if (row < 9000) o.EndPage();
    return page;
}

}  // namespace rv::test
