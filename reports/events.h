#pragma once
// The reports of the events (orders) kept by the shared events product:
// one event with its receivables, payables and consumption (DXO625), and the
// events of a period with their sums (DXO626).
#include <string>
#include <vector>

#include "platform/text/money.h"

namespace rv::reports {

class RegisterNames;

// One event: the printed lines of its receivables, payables and consumption
// items, and their sums (rows with a negative amount left out).
struct EventReport {
    std::vector<std::string> receivables, payables, consumption;
    Money received, paid, consumed;
    Money balance() const { return received - paid - consumed; }
};
// The event `num` (the order number right-aligned in 8) from the tables open
// as REC, DXO (order 6, order number first), CONS, CLIENTES and FORNEC.
EventReport eventReport(const std::string& num, RegisterNames& names);

// One event of a period: its summary and the lines of its receivables
// (negative amounts shown, left out of the sums).
struct EventSummary {
    std::string date, name, num;
    Money budget, received, paid;
    std::vector<std::string> receivables;
    Money difference() const { return received - paid; }
};
struct EventsOfPeriod {
    std::vector<EventSummary> events;
    Money budget, difference;
};
// The events whose date lies from `from` to `to` ("dd/mm/yyyy"), from the
// orders open as PED (order 2, event date) and the entries open as REC and
// DXO; bank names from BANCOS.
EventsOfPeriod eventsOfPeriod(const std::string& from, const std::string& to, RegisterNames& names);

void DXO625();
void DXO626();

}  // namespace rv::reports
