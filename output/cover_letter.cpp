// The cover letter of the receivables (DXO040R).
#include "output/cover_letter.h"

#include "framework/runtime.h"
#include "output/doc_layout.h"
#include "output/printer.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"

namespace rv {

void DXO040R(const std::string& text) {
    TPrinter& o = PRINTBEGIN("Carta de Medição"_cp, false, true);
    const docs::Geometry g(o);
    const docs::Fonts f;
    o.StartPage();
    o.SayBitmap(10 * g.FL, 1500 * g.FC + g.ZZZ, o.logo("KEVBE.BMP"), 560 * g.FC, 380 * g.FL);
    const double x = 8 * g.CC + g.ZZZ;
    double row = 550 * g.FL;
    // Wrapping comes before the markers are read, so a marker counts among the 60 characters and
    // styles only the first row of its paragraph; later rows are judged by their own first
    // character.
    for (const std::string& line : wrapLines(text, 60, 200)) {
        // Tested before the plain ".", which would match these lines too and keep their blank.
        if (line.rfind(". ", 0) == 0) o.Say(row, x, line.substr(2), f.f2);
        else if (line.rfind(".", 0) == 0) o.Say(row, x, line.substr(1), f.f2);
        else if (line.rfind("#", 0) == 0) o.Say(row, x, alltrim(line.substr(1)), f.f3);
        else o.Say(row, x, line, f.f1);
        row += 50 * g.FL;
    }
    o.EndPage();
    PRINTEND();
}

void registerCoverLetterRoutines() {
    // MMM is read when the routine runs, not when it is registered.
    rt().routines.add("DXO040R", [](const std::vector<std::string>&) { DXO040R(rt().MMM); });
}

}  // namespace rv
