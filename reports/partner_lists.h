#pragma once
// The printed registers of suppliers (DXO540) and clients (DXO550): every
// partner of the system's own register in trade-name order, in a summary
// (one line: names, city, phone) or a complete list (names, tax numbers,
// phones, address, notes, and for clients the billing address and the
// responsible persons), closed by the partner count.
#include <string>
#include <vector>

namespace rv {
class TPrinter;
}
namespace rv::dbf {
class Table;
}

namespace rv::reports {

class ReportPage;

// The lines of the partner `t` stands on, as the list prints them.
std::vector<std::string> partnerListLines(const dbf::Table& t, bool clients, bool complete);

// The page header: the next page with the title and the column titles;
// returns the first body row.
double DXO540A(ReportPage& page, bool clients, bool complete);

// Prints the register open as `alias` from its current order's top on the
// pages of `o`; returns the partners printed.
int printPartnerList(TPrinter& o, const std::string& alias, bool clients, bool complete);

void DXO540();
void DXO550();

void registerPartnerListRoutines();

}  // namespace rv::reports
