#pragma once
// A small listing drawn through the printer object as the reports draw:
// the common page header, a column heading and numbered lines, so many to
// a page. Used by the tests, the benchmark and the manual demo.
#include <string>

namespace rv {
class TPrinter;
}

namespace rv::test {

// Draws `lines` body lines on `o` (pages started and ended here) and
// returns the number of pages. 132 columns when `wide`.
int drawSampleReport(TPrinter& o, int lines, bool wide = false, const std::string& title = "LISTAGEM DE TESTE");

}  // namespace rv::test
