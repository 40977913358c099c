#pragma once
// What an invoice writes into the entry it numbers: the one place where the
// documents (output/) change an entry's money fields. The documents compute
// and print; this writes the instalments under their locks.
#include <cstdint>
#include <vector>

#include "ledger/core/amounts.h"
#include "platform/text/money.h"

namespace rv {

namespace dbf {
class Table;
}

// Writes the invoice `number` into every instalment `parts` (records) of the
// entry (the table `rec`, area REC, current afterwards), each under its record lock
// (LOCK_REG's waits; a refused one is left as it was). With the general
// layout's withholdings `taxes` (nullptr for the layout without them) every
// instalment also gets IR, BOL and VNF (the invoice value `value` less the
// deductions), and a single open instalment its VAL less the deductions;
// an open receivable then keeps its withholding (amount received follows
// the value as ISS and its bearer say). An instalment already received
// ("R") never changes value. False when a write could not be committed (the user
// was told); the later instalments are then not written.
bool recordInvoice(dbf::Table& rec, const std::vector<std::uint32_t>& parts, int number,
                   const ledger::InvoiceTaxes* taxes, Money value);

}  // namespace rv
