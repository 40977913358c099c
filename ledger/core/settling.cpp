/*
 * Refuses a settlement without a bank or a proper payment date, and carries a purchase order's
 * paid mark along with the money. The order is locked when OrderPaidMark is built, before post()
 * asks for its own locks; postMarkingOrderPaid then posts, writes the mark and commits, in that
 * order. The mark object must outlive that call, since its destructor gives up the lock.
 */
#include "ledger/core/settling.h"

#include "framework/locks.h"
#include "framework/runtime.h"
#include "platform/dbf/table.h"
#include "platform/dbf/transaction.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"

namespace rv::ledger {

std::string settleBankProblem(EntrySide side, const std::string& code, const std::string& name) {
    if (!isBlank(code) && !isBlank(left(name, 5))) return {};
    return side == EntrySide::Payable ? "Para Pagto selecionar o BANCO!" : "Para Recto selecionar o BANCO!";
}

std::string settleDateProblem(const std::string& date) {
    if (isBlankDate(date)) return "Completar os dados do Lançamento"_cp;
    if (!isValidDate(date)) return "Data inválida: informe dia, mês e ano (dd/mm/aaaa)."_cp;
    return {};
}

OrderPaidMark::OrderPaidMark(const std::string& noc) {
    const auto number = std::int64_t(val(noc));
    if (number <= 0) return;
    dbf::Table* oc = rt().areas.byAlias("OC");
    if (!oc) return;
    const int order = oc->order();
    const std::uint32_t at = oc->recNo();
    // The key is right-aligned in ten characters, so order 123 is sought as seven spaces and then
    // 123.
    if (oc->setOrder("KVRORDN") && oc->seek(str(number, 10), false)) {
        const std::uint32_t n = oc->recNo();
        if (LOCK_WITH([oc, n] { return oc->lockRecord(n); }, "OC")) {
            oc_ = oc;
            n_ = n;
        } else {
            refused_ = true;
        }
    }
    oc->setOrder(order);
    if (at >= 1 && at <= oc->recCount()) oc->goTo(at);
}

OrderPaidMark::~OrderPaidMark() {
    if (!oc_) return;
    // An exception leaving a destructor would end the program.
    try {
        oc_->unlock();
    } catch (...) {
    }
}

void OrderPaidMark::write() {
    if (!oc_) return;
    const std::uint32_t at = oc_->recNo();
    oc_->goTo(n_);
    oc_->setInt("JPA", 1);
    oc_->commit();
    if (at >= 1 && at <= oc_->recCount()) oc_->goTo(at);
}

PostResult postMarkingOrderPaid(const Posting& p, OrderPaidMark& mark, const std::string& folder) {
    try {
        dbf::Transaction tx(folder);
        PostResult r = post(p);
        // A refused posting leaves before the mark and the commit, so JPA stays as it was.
        if (!r.ok()) return r;
        mark.write();
        tx.commit();
        return r;
    } catch (const std::exception& e) {
        return PostResult{PostStatus::WriteFailed, writeFailure(e), 0, {}};
    }
}

std::string orderNotMarked(const std::string& noc) {
    return "A ordem de compra "_cp + trim(noc) + " não pôde ser marcada como paga."_cp;
}

}  // namespace rv::ledger
