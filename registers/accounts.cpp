// Accounts: DXO160C, its save-or-delete routine DXO160C1 with the rename of
// the entries, the cost-centre list DXO010YY and the account move DXO160T.
#include "framework/fonts.h"
#include "framework/house.h"
#include "framework/locks.h"
#include "framework/msgbox.h"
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

namespace {

const char* const kWait = "Acertando Lanctos";

// Entries of the account `name` under the cost centre `cc1` get `newName`,
// receivables first; the wait window counts the passes.
Rewrites renameEntries(const std::string& name, const std::string& cc1, const std::string& newName) {
    Rewrites total;
    QV_AGUARDE(kWait, 9);
    for (const auto& [alias, order] : {std::pair{"REC", "COMRECX"}, std::pair{"DXO", "COMDXOX"}}) {
        QV_AGUARDE(alias, 91);
        const std::string code = padr(cc1, 3);
        Rewrites r = rewriteByName(
            alias, order, name, [&](const dbf::Table& t) { return t.getText("CC1") == code; },
            [&](dbf::Table& t) { t.setText("CCC", newName); });
        total.done += r.done;
        total.locked += r.locked;
        total.failed = total.failed || r.failed;
    }
    QV_AGUARDE("", 0);
    return total;
}

}  // namespace

bool DXO160C1(const std::string& action, AccountEdit& e) {
    if (action == "E") {
        return confirmDelete("Deseja mesmo EXCLUIR esta Conta?", "CONTA", e.loaded, e.reload);
    }
    // The cost centre's code by its name; unknown names keep the code.
    dbf::Table& ccc = use("CCC", "DXOCCC");
    const std::string ccName = fit(ccc, "DES", e.ccc);
    if (ccc.seek(ccName, false)) e.cc1 = ccc.getText("COD");
    dbf::Table& cta = use("CONTA", "DXOCTA");
    const std::string name = fit(cta, "DES", e.des);
    e.cc1 = fit(cta, "CC1", e.cc1);
    const bool isNew = e.loaded.recno == 0;
    if (isBlank(name)) {
        inform("Informe o nome da Conta.");
        return false;
    }
    if (keyHeldByOther(cta, name + e.cc1, e.loaded.recno)) {
        inform(isNew ? "Conta/C.Custo ja cadastrada" : "Ja existe esta Conta/C.Custo");
        return false;
    }
    if (!isBlank(e.coc)) {
        use("CONTA", "DXOCTAT");
        const bool taken = keyHeldByOther(cta, fit(cta, "COC", e.coc), e.loaded.recno);
        use("CONTA", "DXOCTA");
        if (taken) {
            inform("Já existe uma Conta com o código "_cp + trim(e.coc) + ".");
            return false;
        }
    }
    auto write = [&](dbf::Table& t) {
        t.setText("DES", name);
        t.setText("CCC", e.ccc);
        t.setText("CC1", e.cc1);
        t.setText("COC", e.coc);
    };
    if (isNew) {
        use("CONTA");
        if (!APPE_REG()) return false;  // the dialog keeps what was typed
        write(cta);
        e.loaded = loadedRecord(cta);
        if (!LIB_REG()) return false;  // told; the dialog keeps what was typed
        e.oldName = name;
        return true;
    }
    const LoadedLock saved = saveLoaded("CONTA", e.loaded, write, e.reload);
    // Changed: the entries carry the name the other workstation gave.
    if (saved == LoadedLock::Changed) e.oldName = table("CONTA").getText("DES");
    if (saved != LoadedLock::Locked) return closes(saved);
    if (fit(cta, "DES", e.oldName) != name) {
        const Rewrites r = renameEntries(e.oldName, e.cc1, name);
        reportLocked(r.locked);
        // Entries left with the old name are renamed again at the next save.
        if (!r.failed) e.oldName = name;
    }
    return true;
}

void DXO010YY(AccountEdit& e) {
    e.ccc = space(50);
    e.cc1 = space(3);
    dbf::Table& ccc = use("CCC", "DXOCCC");
    ccc.goTop();
    DXO001A(10);
    if (rt().RET_VAL == 1 && !ccc.eof()) e.ccc = ccc.getText("DES");
}

bool DXO160T(AccountEdit& e) {
    if (e.loaded.recno == 0) {
        inform("Grave a nova conta antes de transferir seus lançamentos."_cp);
        return false;
    }
    dbf::Table& cta = use("CONTA", "DXOCTA");
    DXO001C(5);
    if (rt().RET_VAL != 1 || cta.eof()) {
        cta.goTo(e.loaded.recno);
        return false;
    }
    const std::uint32_t target = cta.recNo();
    const std::string targetName = cta.getText("DES"), targetCc1 = cta.getText("CC1");
    cta.goTo(e.loaded.recno);
    if (target == e.loaded.recno) {
        inform("A conta escolhida é a própria conta: escolha outra."_cp);
        return false;
    }
    if (!ask("Deseja mesmo TRANSFERIR TODOS os LACTOS para esta nova conta?")) return false;
    QV_AGUARDE(kWait, 9);
    int locked = 0;
    bool failed = false;
    for (const auto& [alias, order] : {std::pair{"DXO", "COMDXOX"}, std::pair{"REC", "COMRECX"}}) {
        QV_AGUARDE(alias, 91);
        const Rewrites r = rewriteByName(alias, order, e.oldName, [](const dbf::Table&) { return true; },
                                         [&](dbf::Table& t) {
                                             t.setText("CCC", targetName);
                                             t.setText("CC1", targetCc1);
                                         });
        locked += r.locked;
        failed = failed || r.failed;
    }
    QV_AGUARDE("", 0);
    reportLocked(locked);
    // Entries that may still name this account: it is not offered for deletion.
    if (failed) return false;
    use("CONTA").goTo(e.loaded.recno);
    if (!ask("Deseja ELIMINAR esta Conta Transferida? (" + trim(e.oldName) + ")")) return false;
    return closes(deleteLoaded("CONTA", e.loaded, e.reload));
}

namespace {

void accountDialog(bool isNew) {
    dbf::Table& cta = table("CONTA");
    AccountEdit e;
    e.des = space(50);
    e.ccc = space(50);
    e.cc1 = space(3);
    e.coc = space(10);
    auto load = [&] {
        e.loaded = loadedRecord(cta);
        e.des = cta.getText("DES");
        e.ccc = cta.getText("CCC");
        e.cc1 = cta.getText("CC1");
        e.coc = cta.getText("COC");
        e.oldName = e.des;
    };
    if (!isNew) load();
    e.oldName = e.des;
    // A new account, or one without a code, takes the next code at once.
    if (isBlank(e.coc)) {
        std::string code = drawCounterCode("COC");
        if (!code.empty()) e.coc = code;
        else if (isNew) return;
    }
    if (!isNew) table("CONTA").goTo(e.loaded.recno);
    HouseDialog dlg(isNew ? "Nova Conta/C.Custo" : "Manutenção de Conta/C.Custo"_cp, 0, 0, 9, 74, rt().OTELAO);
    dlg.setObjectName("DXO160C");
    dlg.setCentred(true);
    houseSay(&dlg, 0.6, 1, " Cod.");
    TVGet* coc = codeField(&dlg, "COC", e.coc, 0.6, 9);
    houseSay(&dlg, 1.8, 1, " Conta");
    field(&dlg, "DES", e.des, 1.8, 9);
    houseSay(&dlg, 3.0, 1, " C.Custo");
    TVGet* ccc = field(&dlg, "CCC", e.ccc, 3.0, 9, "@!", true);
    // The field only shows the choice (no caret to give it): the picker
    // button right after it chooses.
    ccc->setFocusPolicy(Qt::NoFocus);
    auto* picker = housePictureButton(&dlg, 3.0, 35, "seta", [&] {
        DXO010YY(e);
        ccc->Refresh();
    }, 16, 16, "&?");
    picker->setObjectName("DXO010YY");
    picker->move(ccc->geometry().right() + 4, ccc->y() + (ccc->height() - picker->height()) / 2);
    e.reload = [&] {
        load();
        refreshFields(&dlg);
    };
    cardButtons(dlg, 4.8, 2, 10, [&] { return DXO160C1("O", e); },
                isNew ? CardAction() : [&] { return DXO160C1("E", e); });
    houseButton(&dlg, 4.8, 32, "&Transferir p/outra Conta", [&] {
        if (DXO160T(e)) dlg.done(1);
    }, 90, 12);
    houseButton(&dlg, 4.8, 52, "&Sub-Contas", [&] { DXO160S(e); }, 50, 12);
    coc->setFocus();
    rt().ui->runDialog(dlg);
}

}  // namespace

void DXO160C() {
    ScreenScope screen("20", {"DXOCCC", "DXOCTA", "COMREC", "COMDXO", "DXOSCT", "DXOPAR"});
    if (!screen) return;
    registerLoop(
        [] {
            use("CONTA", "DXOCTA");
            DXO001C(11);
        },
        accountDialog);
}

}  // namespace rv
