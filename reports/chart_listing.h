#pragma once
// The printed chart of accounts (DXO580X): every cost centre with its
// accounts and their sub-accounts, by name or by code, then the accounts
// without a cost centre; and the table of dollar rates (DXO580), two rates
// per line. Both are written into the text-report buffer and shown with the
// text preview.
#include <string>
#include <vector>

namespace rv::dbf {
class Table;
}

namespace rv::reports {

// One line of the chart: a text (with the buffer's "!" markup), the blank
// separator after a cost centre (counted without the page check), or the
// mark that the next line starts a page.
struct ChartLine {
    enum Kind { Text, Separator, NewPage } kind = Text;
    std::string text;
    bool operator==(const ChartLine&) const = default;
};

// The chart from the registers open as CCC, CONTA and SUB (with their index
// files in the order of the listing's table set). By code the accounts and
// sub-accounts are read on orders built in memory.
std::vector<ChartLine> chartOfAccounts(bool byCode);
// Writes the lines into the open text buffer: a page header
// ("PLANO DE CONTAS") before a text line once the line counter passes 78.
void writeChart(const std::vector<ChartLine>& lines);
void DXO580X();

// The rates of the table open as `rates` (order: date) from `from` on, two
// per line: date, buying and selling rates; the second rate of a line from
// its 45th character.
std::vector<std::string> dollarLines(dbf::Table& rates, const std::string& from);
void DXO580();

}  // namespace rv::reports
