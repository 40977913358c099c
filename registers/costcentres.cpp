// Cost centres: DXO160 and its save-or-delete routine DXO1601.
#include "framework/fonts.h"
#include "framework/house.h"
#include "framework/locks.h"
#include "framework/pickers.h"
#include "framework/records.h"
#include "framework/register_kit.h"
#include "framework/rights.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "framework/tvget.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"
#include "registers/chart.h"

namespace rv {

using namespace reg;

// Maintains the cost centres in CCC. DXO160 opens the tables and alternates between the list and
// the dialog, whose buttons call DXO1601 with "O" to save or "E" to delete. A CostCentreEdit
// carries the typed values, the row as loaded and a reload callback between them. A true result
// lets the dialog close, and a false one keeps it open. Saving a changed name also copies it to
// the accounts in CONTA.
bool DXO1601(const std::string& action, CostCentreEdit& e) {
    dbf::Table& ccc = use("CCC", "DXOCCC");
    const std::string name = fit(ccc, "DES", e.des);
    if (action == "E") {
        // In use: an account carries its name as the cost centre's name.
        dbf::Table& cta = use("CONTA", "DXOCTAN");
        if (!recordsWithKey(cta, fit(cta, "CCC", name)).empty()) {
            // Answering no returns true, so the dialog closes with nothing deleted.
            if (!ask("C.Custo " + trim(name) + "\resta sendo usado!\rPode EXCLUIR?")) return true;
            return closes(deleteLoaded("CCC", e.loaded, e.reload));
        }
        return confirmDelete("Deseja mesmo EXCLUIR este Centro de Custo?", "CCC", e.loaded, e.reload);
    }
    const bool isNew = e.loaded.recno == 0;
    if (isBlank(name)) {
        inform("Informe o nome do Centro de Custo.");
        return false;
    }
    // The row being edited is left out of the comparison, so saving it under its own name is
    // accepted.
    if (keyHeldByOther(ccc, name, e.loaded.recno)) {
        inform(isNew ? "Centro de Custo ja cadastrado" : "Ja existe este Centro de Custo");
        return false;
    }
    if (valueHeldByOther(ccc, "FES", e.fes, e.loaded.recno)) {
        inform("Já existe um Centro de Custo com o código "_cp + trim(e.fes) + ".");
        return false;
    }
    auto write = [&](dbf::Table& t) {
        t.setText("DES", name);
        t.setText("FES", e.fes);
        // FES and COC get the same value and have to be written together.
        t.setText("COC", e.fes);
    };
    if (isNew) {
        e.cod = appendWithNextCode("CCC", "DXOCCCC", 3, "Centro de Custo", write);
        return !e.cod.empty();  // nothing appended: the dialog keeps what was typed
    }
    const LoadedLock saved = saveLoaded("CCC", e.loaded, write, e.reload);
    // The accounts are touched only once the cost centre itself has been written.
    if (saved != LoadedLock::Locked) return closes(saved);
    // A blank code would match the accounts that have no cost centre and give them this name.
    if (isBlank(e.cod)) return true;
    // The accounts of this cost centre carry its name.
    dbf::Table& cta = use("CONTA", "DXOCTAC");
    int locked = 0;
    for (std::uint32_t n : recordsWithKey(cta, fit(cta, "CC1", e.cod))) {
        cta.goTo(n);
        // Accounts that already carry the name are skipped, which avoids a needless lock.
        if (cta.getText("CCC") == fit(cta, "CCC", name)) continue;
        // An account locked elsewhere is counted and the loop goes on; the total is reported once
        // at the end.
        if (!writeRecord("CONTA", n, [&](dbf::Table& t) { t.setText("CCC", name); })) ++locked;
    }
    reportLocked(locked);
    return true;
}

namespace {

void load(CostCentreEdit& e, const dbf::Table& ccc) {
    e.loaded = loadedRecord(ccc);
    e.des = ccc.getText("DES");
    e.fes = ccc.getText("FES");
    e.cod = ccc.getText("COD");
}

void costCentreDialog(bool isNew) {
    dbf::Table& ccc = table("CCC");
    CostCentreEdit e;
    e.des = space(50);
    e.fes = space(10);
    // A new cost centre starts with the text in NOMM, cut or filled to 50 characters.
    if (isNew) e.des = padr(left(rt().NOMM, 50), 50);
    else load(e, ccc);
    HouseDialog dlg(isNew ? "Novo C.Custo" : "Manutenção de C.Custo"_cp, 0, 0, 8, 64, rt().OTELAO);
    dlg.setObjectName("DXO160");
    dlg.setCentred(true);
    houseSay(&dlg, 0.6, 1, " Cod.");
    TVGet* fes = codeField(&dlg, "FES", e.fes, 0.6, 9);
    houseSay(&dlg, 1.8, 1, " C.Custo");
    field(&dlg, "DES", e.des, 1.8, 9);
    e.reload = [&] {
        load(e, ccc);
        refreshFields(&dlg);
    };
    // A new cost centre gets an empty delete action, as there is no row to delete yet.
    cardButtons(dlg, 3.6, 4, 12, [&] { return DXO1601("O", e); },
                isNew ? CardAction() : [&] { return DXO1601("E", e); });
    fes->setFocus();
    rt().ui->runDialog(dlg);
}

}  // namespace

void DXO160() {
    ScreenScope screen("20", {"DXOCCC", "DXOCTA", "DXOPAR"});
    if (!screen) return;
    registerLoop(
        [] {
            use("CCC", "DXOCCC");
            DXO001A(11);
        },
        costCentreDialog);
}

}  // namespace rv
