#pragma once
// The charts of payables and receivables: the monthly charts of the menu
// "Pesquisa" (DXO490G) and the chart of income and expenses by cost centre
// of the menu "Especiais" (DXO510G).
//
// Their figures are plain functions from the entry tables and the run-time
// date to the chart's titles, legends, labels and values, summed in exact
// cents; the screens open the tables, ask, call them and hand the figures to
// the chart dialog (output/chart.h) as numbers.
//
// Every amount is the listings' amount (byDateAmount, reports/by_date.h): a
// settled row its paid amount (its amount due when that is 0), an open row
// its amount due, so a month of payables equals the total of the listing
// by due date of that month with both open and paid entries.
#include <string>
#include <vector>

#include "platform/text/money.h"

namespace rv::dbf {
class Table;
}

namespace rv::reports {

struct ChartFigures {
    std::string title, valueTitle;
    std::vector<std::string> legends, labels;
    std::vector<Money> values;
    bool empty() const;  // the values add up to 0
};

// The monthly charts, read in due-date order (the order named COMDXO /
// COMREC when the table has it, else every row):
// - '1' payables, '2' receivables: six months, from the month four months
//   before `today`'s to the month after it, every status;
// - '4' both: last month to next month, three payables totals then three
//   receivables totals ("Pg." and "Rc." legends);
// - '3' overdue: the open entries (status other than "P" / "R") due before
//   `today`, for each side the current month and every month ("Acumul.").
// When any of the first five totals passes 99 999,99 all are shown in
// thousands (rounded to cents) and the value axis says "(mil R$)".
// `company` is the company name the amount rule looks at (MTELA).
ChartFigures monthlyChartFigures(dbf::Table& payables, dbf::Table& receivables, char kind, const std::string& today,
                                 const std::string& company);

// Income and expenses by cost centre: the received receivables ("E") and
// paid payables ("S", each by its absolute value) of `location` due from
// `from` to `to` (read by location and due date, the orders named COMRECL /
// COMDXOL, else every row), with a cost centre, summed per cost centre's
// code; "E" rows first, each side by the cost centre's name (from
// `centres`, by its order DXOCCCC) and code. Legends " (1.234,56)".
ChartFigures centreChartFigures(dbf::Table& payables, dbf::Table& receivables, dbf::Table& centres,
                                const std::string& location, const std::string& from, const std::string& to,
                                const std::string& company);

// The figures as the chart dialog takes them (amounts as numbers).
std::vector<double> chartValues(const ChartFigures& f);

// The screens: DXO490G kind "1", "2", "4" or "3"; DXO510G.
void DXO490G(const std::string& kind);
void DXO510G();

}  // namespace rv::reports
