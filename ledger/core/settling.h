#pragma once
// Rules of settling one entry that the entry dialogs and the continuous
// settlement share: the checks of the bank and the payment date, and the
// purchase order marked paid. No dialogs: each returns what to tell.
#include <string>

#include "ledger/core/posting.h"

namespace rv::ledger {

// The bank a settlement moves must be chosen: "Para Pagto selecionar o
// BANCO!" (receivables "Para Recto selecionar o BANCO!") when its code is
// blank or its name blank in its first five characters; "" when chosen.
std::string settleBankProblem(EntrySide side, const std::string& code, const std::string& name);

// The payment date of a settlement: blank gives "Completar os dados do
// Lançamento", a date that is not a calendar date the invalid-date message;
// "" when it is a date.
std::string settleDateProblem(const std::string& date);

// Marks the purchase order `noc` paid (JPA := 1) in the open purchase-order
// table OC, found by its number as STR(n,10) in the order KVRORDN, under the
// record's lock. Nothing happens when the number is 0 (blank), OC is not
// open or the order is not there. False only when the order's lock was
// refused (the user gave up); orderNotMarked(noc) then says so.
bool markOrderPaid(const std::string& noc);
std::string orderNotMarked(const std::string& noc);

}  // namespace rv::ledger
