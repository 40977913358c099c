// Sub-accounts of an account (DXO160S, VAQTIP3, DXOTEM1) and the counters of
// the parameter record.
#include "framework/codes.h"
#include "framework/fonts.h"
#include "framework/house.h"
#include "framework/locks.h"
#include "framework/qvedit.h"
#include "framework/records.h"
#include "framework/register_kit.h"
#include "framework/runtime.h"
#include "framework/tvget.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"
#include "registers/chart.h"

namespace rv {

using namespace reg;

// The result is five digits and five blanks, ten characters in all: 42 gives "00042" and then the
// blanks. When the counter yields no number the text is empty, which VAQTIP3 takes as the sign to
// stop.
std::string drawCounterCode(const std::string& fieldName) {
    auto n = advanceCounter(fieldName, 99999, fieldName == "SUB" ? "Sub-Conta" : "Conta");
    return n ? strzero(*n, 5) + space(5) : std::string();
}

bool DXOTEM1(const std::string&) { return true; }

// "E" deletes and "A" edits the current row of the browse, and both do nothing without one. Any
// other action starts a new sub-account of the given account.
void VAQTIP3(const std::string& action, const AccountEdit& account, QvBrowse* browse) {
    dbf::Table& sub = use("SUB", "DXOSCT");
    const bool hasCurrent = browse && !browse->empty();
    if (hasCurrent) browse->syncTable();
    if (action == "E") {
        if (!hasCurrent) return;
        LoadedRecord loaded = loadedRecord(sub);
        confirmDelete("Deseja mesmo EXCLUIR esta Sub-Conta?", "SUB", loaded);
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
    // Besides a new sub-account, this catches an edited record stored without a code. The code is
    // drawn before the dialog is built so that its field can show it.
    if (isBlank(code)) {
        code = drawCounterCode("SUB");
        if (code.empty()) return;
    }
    HouseDialog dlg("Sub-Conta - " + trim(account.des), 0, 0, 7, 60, rt().OTELAO);
    dlg.setObjectName("VAQTIP3");
    dlg.setCentred(true);
    houseSay(&dlg, 0.6, 1, "Nome ");
    TVGet* name = field(&dlg, "NOM", nom, 0.6, 7);
    houseSay(&dlg, 1.8, 1, "Cod. ");
    codeField(&dlg, "SUB", code, 1.8, 7);
    cardButtons(dlg, 3.2, 4, 12, [&] {
        if (isBlank(nom)) {
            inform("Informe o nome da Sub-Conta.");
            return false;
        }
        // The duplicate test needs the order DXOSCTX, and DXOSCT is selected again before the
        // answer is looked at, so both outcomes leave the browse's order in place. The record's
        // own number is passed so that it does not count as its own duplicate.
        if (!isBlank(code)) {
            dbf::Table& t = use("SUB", "DXOSCTX");
            const bool taken = keyHeldByOther(t, fit(t, "SUB", code), loaded.recno);
            use("SUB", "DXOSCT");
            if (taken) {
                inform("Já existe uma Sub-Conta com o código "_cp + trim(code) + ".");
                return false;
            }
        }
        auto write = [&](dbf::Table& t) {
            t.setText("NOM", nom);
            t.setText("SUB", code);
        };
        if (loaded.recno != 0)  // changed by another workstation: the dialog stays
            return closes(saveLoaded("SUB", loaded, write, [&] {
                load();
                refreshFields(&dlg);
            }));
        dbf::Table& t = use("SUB");
        if (!APPE_REG()) return false;  // the dialog keeps what was typed
        // The link to the account is written only on append; an edit goes through `write` alone
        // and leaves it as it was.
        t.setText("COD", account.coc);
        t.setText("CCC", account.cc1);
        write(t);
        // From here the record counts as stored. If LIB_REG refuses and the dialog stays, the next
        // press takes the edit branch above and does not append a second record.
        loaded = loadedRecord(t);
        return LIB_REG();  // told when refused; the dialog stays
    });
    name->setFocus();
    rt().ui->runDialog(dlg);
    if (browse) {
        browse->refreshRows();
        // The record number is set after an edit or an append and is 0 when a new sub-account was
        // given up. DXOSCT has to be selected first because currentKey depends on the order.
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
    // The scope is CCC followed by COD, each fitted to its field. VAQTIP3 writes the same two
    // account values into a new record, which places it in this list.
    const std::string scope = fit(sub, "CCC", e.cc1) + fit(sub, "COD", e.coc);
    HouseDialog dlg("Sub-Contas - " + trim(e.des), 0, 0, 14, 60, rt().OTELAO);
    dlg.setObjectName("DXO160S");
    dlg.setCentred(true);
    QvBrowse* browse = registerBrowse(&dlg, sub, "SUB", "SUBCONTAS", {{"NOM", "Sub-Conta"}}, scope);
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
    // The dialog worked in the SUB area, so CONTA is selected again and put back on the account's
    // record.
    use("CONTA").goTo(e.loaded.recno);
}

}  // namespace rv
