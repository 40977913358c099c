#pragma once
// The daily cash-flow statement on the page: the complete form (a line per
// entry, open entries red under "&Ambos") with its page header DXO610A, and
// the summary form (a line per day) with DXO610B; drawn from the result of
// statements/cashflow.h.
#include <string>

#include "platform/text/money.h"
#include "statements/cashflow.h"

namespace rv {

class TPrinter;

namespace reports {
class ReportPage;
}

namespace statements {

// The page headers: CABEC2 with "FLUXO DE CAIXA", the period, the filter
// text, the column titles and the opening balance; each returns the first
// body row (the row CABEC2 returns plus one line).
double DXO610A(reports::ReportPage& p, const std::string& filter, const std::string& from, const std::string& to,
               Money opening);
double DXO610B(reports::ReportPage& p, const std::string& filter, const std::string& from, const std::string& to,
               Money opening);

// Draws the statement in portrait; "Vazio..." on a single page when it has
// no line. Raises std::overflow_error when a figure does not fit its
// printed width.
void drawCashflow(TPrinter& o, const Cashflow& c, const CashflowQuery& q, const std::string& filter);

}  // namespace statements
}  // namespace rv
