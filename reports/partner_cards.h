#pragma once
// The client and supplier cards (DXO460, DXO480): a partner picked by trade
// name, its register fields read-only, the previous and next partner by
// trade name, and the list of the partner's receivables or payables with
// the entry detail (reports/entry_inquiry.h).
//
// The partners are those of the register the entries take their codes from
// (partnerRegister: the shared product's with the marker QVZELVO), so a card
// lists its own partner's entries. The shared register keeps some fields
// under other names; the card shows them in the same places (phones, the
// responsible persons, the billing address) and blanks where it has none.
#include <cstdint>
#include <string>

namespace rv::dbf {
class Table;
}

namespace rv::reports {

// The text of the card field `name` ("FO1", "RE1", "EEN", ...) of the
// partner `t` stands on, clients or suppliers: its own text field, else the
// shared register's field of the same meaning, else blanks.
std::string cardValue(const dbf::Table& t, const std::string& name, bool clients);

// The partner's entries: a list over the entries open as `entries` in the
// partner order (order 4) kept to the code, from 17 rows before its last
// entry (or its first); nothing opens when it has none. Returns whether the
// list opened.
bool partnerEntries(bool clients, const std::string& entries, std::int64_t code);

void DXO460();
void DXO480();

void registerCardRoutines();

}  // namespace rv::reports
