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
            // What the invoice printed is what the entry keeps.
            rec.setMoney("IR", taxes->incomeTax);
            rec.setMoney("ISS", taxes->serviceTax);
            rec.setLogical("BOL", true);
            rec.setMoney("VNF", value - taxes->deductions);
            const bool open = trim(rec.getText("SIT")) != "R";
            if (parts.size() == 1 && open) rec.setMoney("VAL", rec.getMoney("VAL") - taxes->deductions);
            // An open entry keeps its withholding: received + ISS = value when
            // the client ("Tomador") bears the ISS.
            if (open)
                rec.setMoney("VAA", ledger::receivedAmount(rec.getMoney("VAL"), taxes->serviceTax, int(rec.getInt("TIS"))));
        }
        if (!LIB_REG()) return false;
    }
    return true;
}

}  // namespace rv
