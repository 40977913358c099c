#pragma once
// The result and cash-flow statements on the page and in the spreadsheet:
// drawing the rows of statements/dre.h on a printer object (landscape, the
// page headers DXOCAB31, DXOCAB and DXOCAB3), and the spreadsheet of the
// rows in layout order.
#include <string>
#include <vector>

#include "statements/dre.h"

namespace rv {

class TPrinter;

namespace statements {

// The titles of the page headers: " DRE " + location + " - " + year (or
// " DRE GERAL - " + year); the cash flow by bank, else location, else
// " FLUXO DE CAIXA GERAL - "; the simplified form " DRE RESUMIDO ...".
std::string dreTitle(const std::string& locationName, const std::string& year);
std::string flowTitle(const std::string& bankName, const std::string& locationName, const std::string& year);
std::string simplifiedTitle(const std::string& locationName, const std::string& year);

// Draws the statement's rows on `o` (pages are opened by the page header
// as the rows need them; nothing to print opens no page). Raises
// std::overflow_error when a figure does not fit its column.
void drawDre(TPrinter& o, const std::vector<DreRow>& rows, DreForm form, const std::string& title);
void drawDreSimplified(TPrinter& o, const std::vector<SimpleRow>& rows, const std::string& title);

// The spreadsheet: the heading row "CODIGO", "NOME", the months and "TOTAL",
// then one line per row in layout order. False when the file cannot be
// written. Raises std::overflow_error as drawDre does.
bool writeDreXls(const std::string& hostPath, const std::vector<DreRow>& rows);

}  // namespace statements
}  // namespace rv
