#pragma once
// The service invoice (DXO210) on the pre-printed forms: the general
// layout with its withholdings (output/invoice.h) in three copies, or the
// layout of the company LOBE in one; the invoice number is written into
// every instalment of the entry.
//
// The receivables screens reach DXO210 by name: the registered routine
// takes the mode as its first argument and leaves the mode after the run in
// rt().QV_OPCAO.
#include <string>

namespace rv {

// Mode " ": over a date range of receivables asking for an invoice (NFR 1,
// no number yet), one preview for all; "*" the caller's current receivable
// (REC) with its own print job and preview (returns "+"); "1" the current
// one in a job the caller ends, "2" into the job already open (both return
// "2"). The number proposed is the counter NNF + 1; 0 is refused, a number
// not above the counter is asked about, and the counter is taken under the
// parameter record's lock and never lowered.
std::string DXO210(const std::string& mode = " ");
// The service texts (1, 2, 3) for the month of `due`.
std::string DXO210T(int choice, const std::string& due);
// The first 50 characters of the invoice printer's file (NF.PRN of the
// data folder by default), trimmed; "" when there is none.
std::string PEGNF(const std::string& file = "");

// Registers DXO210 by name.
void registerInvoiceRoutines();

}  // namespace rv
