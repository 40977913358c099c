#pragma once
// The income and expense reports and the daily summary on the page, the
// CSV of member H and the spreadsheets of members E and F, drawn from the
// results of statements/income_expense.h.
#include <string>

#include "statements/income_expense.h"

namespace rv {

class TPrinter;

namespace statements {

// Draws a member's report (page headers DXO510YA, DXO510A, DXO510ZA,
// DXO510WA) in portrait; `filter` is the filter text of the header. Raises
// std::overflow_error when a figure does not fit its printed width.
void drawIncomeExpense(TPrinter& o, const IeReport& r, const IeQuery& q, const std::string& filter);

// Member H's CSV text: an empty line, the heading, per account its code and
// text, per sub-account its code and name (or "SEM SUB-CONTA") and, mode 1,
// its entries; mode 2 gives each sub-account its total.
std::string accountSubAccountCsv(const IeReport& r, int mode);

// The spreadsheet files of members E and F, as the program names them:
// C:\TEMP\RECEITAS.XLS and C:\TEMP\DESPESAS.XLS (E), RECEITACONTA.XLS and
// DESPESACONTA.XLS (F).
std::string ieSheetPath(IeMember member, bool receipts);
// Writes both spreadsheets; false when either could not be written.
bool writeIeSheets(const IeReport& r, IeMember member);

// Draws the daily summary (page header DXO510RA) in portrait.
void drawDailySummary(TPrinter& o, const DailySummary& s, const DailyQuery& q, const std::string& filter);

}  // namespace statements
}  // namespace rv
