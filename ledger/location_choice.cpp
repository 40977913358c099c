#include "ledger/location_choice.h"

#include "framework/pickers.h"
#include "framework/records.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "registers/locations.h"

namespace rv {

bool chooseLocation(const TableSet& tables) {
    dbf::Table* l = &reg::use("LOCAIS");
    l->setOrder(2);
    l->goTop();
    if (l->eof()) {
        // A new folder: nothing to choose from. The screen's tables are
        // closed while the register of the companies is offered, and opened
        // again when a company was registered there.
        QVFECHAR();
        if (!reg::ask("Nenhuma empresa cadastrada.\rCadastrar uma empresa agora?"_cp)) return false;
        DXO150();
        if (!QVABRIR(descriptors(tables))) return false;
        l = &reg::use("LOCAIS");
        l->setOrder(2);
        l->goTop();
        if (l->eof()) return false;
    }
    DXO001L(2);
    return rt().RET_VAL != 0 && !l->eof();
}

}  // namespace rv
