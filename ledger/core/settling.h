#pragma once
// Rules of settling one entry that the entry dialogs and the continuous
// settlement share: the checks of the bank and the payment date, and the
// purchase order marked paid. No dialogs: each returns what to tell.
#include <cstdint>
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

// The purchase order `noc` marked paid (JPA := 1) with the payment of one
// of its entries, in the open purchase-order table OC (found by its number
// as STR(n,10) in the order KVRORDN). Made before the payment takes its
// locks: the order's record is found and locked then (LOCK_REG's waits and
// question, asked while no bank is locked); write() sets JPA inside the
// payment's transaction, so the order is marked exactly when the payment
// reaches the files. Nothing is done when the number is 0 (blank), OC is
// not open or the order is not there. A refused lock (the user gave up)
// does not stop the payment: refused() is then true and orderNotMarked(noc)
// says so. The lock goes with the object; OC is left on its order and record.
class OrderPaidMark {
public:
    explicit OrderPaidMark(const std::string& noc);
    ~OrderPaidMark();
    OrderPaidMark(const OrderPaidMark&) = delete;
    OrderPaidMark& operator=(const OrderPaidMark&) = delete;

    bool refused() const { return refused_; }
    void write();

private:
    dbf::Table* oc_ = nullptr;  // locked on record n_ when not null
    std::uint32_t n_ = 0;
    bool refused_ = false;
};
std::string orderNotMarked(const std::string& noc);

// post(p) and `mark` written in one transaction of `folder` (the entries'
// folder): both reach the files, or neither does; a write the files
// refuse is the result (WriteFailed, writeFailure()'s message).
PostResult postMarkingOrderPaid(const Posting& p, OrderPaidMark& mark, const std::string& folder);

}  // namespace rv::ledger
