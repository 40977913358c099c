// Sub-accounts of an account (DXO160S, VAQTIP3, DXOTEM1) and the counters of
// the parameter record.
#include "framework/codes.h"
#include "framework/fonts.h"
#include "framework/house.h"
#include "framework/locks.h"
#include "framework/qvedit.h"
#include "framework/runtime.h"
#include "framework/tvget.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"
#include "registers/chart.h"
#include "registers/chart_util.h"

namespace rv {

using namespace reg;

std::string drawCounterCode(const std::string& fieldName) {
    auto n = advanceCounter(fieldName, 99999, fieldName == "SUB" ? "Sub-Conta" : "Conta");
    return n ? strzero(*n, 5) + space(5) : std::string();
}

bool DXOTEM1(const std::string&) { return true; }

void VAQTIP3(const std::string& action, const AccountEdit& account, QvBrowse* browse) {
    dbf::Table& sub = use("SUB", "DXOSCT");
    const bool hasCurrent = browse && !browse->empty();
    if (hasCurrent) browse->syncTable();
    if (action == "E") {
        if (!hasCurrent) return;
        const std::uint32_t n = sub.recNo();
        if (!ask("Deseja mesmo EXCLUIR esta Sub-Conta?")) return;
        deleteRecord("SUB", n);
        if (browse) browse->refreshRows();
        return;
    }
    std::string nom, code;
    LoadedRecord loaded;
    auto load = [&] {
        loaded = loadedRecord(sub);
        nom = sub.getText("NOM");
        code = sub.getText("SUB");
    };
    if (action == "A") {
        if (!hasCurrent) return;
        load();
    } else {
        nom = space(30);
    }
    if (isBlank(code)) {
        code = drawCounterCode("SUB");
        if (code.empty()) return;
    }
    DEF_FONTE();
    HouseDialog dlg("Sub-Conta - " + trim(account.des), 0, 0, 7, 60, rt().OTELAO);
    dlg.setObjectName("VAQTIP3");
    dlg.setCentred(true);
    houseSay(&dlg, 0.6, 1, "Nome ");
    TVGet* name = field(&dlg, "NOM", nom, 0.6, 7);
    houseSay(&dlg, 1.8, 1, "Cod. ");
    TVGetOptions o;
    o.name = "SUB";
    o.value = GetBinding::of(code);
    o.picture = "@!";
    o.row = 1.8;
    o.col = 7;
    o.width = 3.5 * 10 + 8;
    o.valid = [&action](TVGet&) { return DXOTEM1(action); };
    o.replaceOnEntry = true;
    new TVGet(&dlg, o);
    houseButton(&dlg, 3.2, 4, "&Ok", [&] {
        if (isBlank(nom)) {
            inform("Informe o nome da Sub-Conta.");
            return;
        }
        if (!isBlank(code)) {
            dbf::Table& t = use("SUB", "DXOSCTX");
            const bool taken = keyHeldByOther(t, fit(t, "SUB", code), loaded.recno);
            use("SUB", "DXOSCT");
            if (taken) {
                inform("Já existe uma Sub-Conta com o código "_cp + trim(code) + ".");
                return;
            }
        }
        auto write = [&](dbf::Table& t) {
            t.setText("NOM", nom);
            t.setText("SUB", code);
        };
        if (loaded.recno == 0) {
            dbf::Table& t = use("SUB");
            if (!APPE_REG()) return;  // the dialog keeps what was typed
            t.setText("COD", account.coc);
            t.setText("CCC", account.cc1);
            write(t);
            loaded = loadedRecord(t);
            if (!LIB_REG()) return;  // told; the dialog stays
        } else if (!closes(saveLoaded("SUB", loaded, write, [&] {
                       load();
                       refreshFields(&dlg);
                   }))) {
            return;  // changed by another workstation: the dialog stays
        }
        dlg.done(1);
    }, 40, 12);
    houseButton(&dlg, 3.2, 16, "&Desistir", [&] { dlg.done(0); }, 40, 12);
    name->setFocus();
    rt().ui->runDialog(dlg);
    DEF_FONTE("F");
    if (browse) {
        browse->refreshRows();
        if (loaded.recno) {
            dbf::Table& t = use("SUB", "DXOSCT");
            t.goTo(loaded.recno);
            if (!t.deleted()) browse->seekNear(t.currentKey());
        }
    }
}

void DXO160S(const AccountEdit& e) {
    if (e.loaded.recno == 0) {
        inform("Grave a nova conta antes de cadastrar suas Sub-Contas."_cp);
        return;
    }
    dbf::Table& sub = use("SUB", "DXOSCT");
    const std::string scope = fit(sub, "CCC", e.cc1) + fit(sub, "COD", e.coc);
    DEF_FONTE();
    HouseDialog dlg("Sub-Contas - " + trim(e.des), 0, 0, 14, 60, rt().OTELAO);
    dlg.setObjectName("DXO160S");
    dlg.setCentred(true);
    auto* browse = new QvBrowse(&dlg, sub, sub.controllingOrder());
    browse->setObjectName("SUBCONTAS");
    browse->setColumns({{"NOM", "Sub-Conta"}}, "SUB");
    browse->setZebra(rt().QV_LINES);
    browse->setRange(scope, scope);
    browse->setGeometry(4, 4, 400, 130);
    browse->goTop();
    browse->onChoose = [&] { VAQTIP3("A", e, browse); };
    const double row = 9.6;
    houseButton(&dlg, row, 2, "&Novo", [&] { VAQTIP3("N", e, browse); }, 40, 12);
    houseButton(&dlg, row, 14, "&Alterar", [&] { VAQTIP3("A", e, browse); }, 40, 12);
    houseButton(&dlg, row, 26, "&Excluir", [&] { VAQTIP3("E", e, browse); }, 40, 12);
    houseButton(&dlg, row, 38, "&Sair", [&] { dlg.done(0); }, 40, 12);
    browse->setFocus();
    rt().ui->runDialog(dlg);
    DEF_FONTE("F");
    use("CONTA").goTo(e.loaded.recno);
}

}  // namespace rv
