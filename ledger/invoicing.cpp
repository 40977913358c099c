#include "ledger/invoicing.h"

#include "framework/areas.h"
#include "framework/locks.h"
#include "platform/dbf/table.h"
#include "platform/text/xbase.h"

namespace rv {

bool recordInvoice(dbf::Table& rec, const std::vector<std::uint32_t>& parts, int number,
                   const ledger::InvoiceTaxes* taxes, Money value) {
    areas::select(areas::byAlias("REC"));
    for (const std::uint32_t n : parts) {
        rec.goTo(n);
        if (!LOCK_REG()) continue;
        rec.setInt("NUM", number);
        if (taxes) {
            rec.setMoney("IR", taxes->incomeTax);
            rec.setLogical("BOL", true);
            rec.setMoney("VNF", value - taxes->deductions);
            if (parts.size() == 1 && trim(rec.getText("SIT")) != "R") {
                const Money net = rec.getMoney("VAL") - taxes->deductions;
                rec.setMoney("VAL", net);
                rec.setMoney("VAA", ledger::receivedAmount(net, rec.getMoney("ISS"), int(rec.getInt("TIS"))));
            }
        }
        if (!LIB_REG()) return false;
    }
    return true;
}

}  // namespace rv
