// Sectors (DXO160ST, DXO160ST1) and payment cards (DXO160CT, DXO160CT1):
// two registers of a name and a two-digit code, the cards with their
// invoice's closing day.
#include "framework/fonts.h"
#include "framework/house.h"
#include "framework/pickers.h"
#include "framework/qvedit.h"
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
#include "registers/banks.h"
#include "registers/chart.h"
#include "registers/clients.h"
#include "registers/locations.h"
#include "registers/maps.h"
#include "registers/older.h"
#include "registers/projection.h"
#include "registers/suppliers.h"

namespace rv {

using namespace reg;

namespace {

// The two constants below fill this by position, so a member added or moved here must be added or
// moved in both. Everything that differs between the two registers is held here, which lets one
// save routine and one dialog serve both.
struct Register {
    const char* alias;
    const char* nameOrder;
    const char* codeOrder;
    const char* what;  // in the message of a full range
    const char* registered;
    const char* exists;
    const char* deleteQuestion;
    // True adds the closing day DAT to the dialog, to its check and to what is written.
    bool card;
};

const Register kSector{"SETOR", "DXOSET", "DXOSETC", "Setor", "Setor ja cadastrado!", "Ja existe este Setor!",
                       "Deseja mesmo EXCLUIR este Setor?", false};
const Register kCard{"CARTAO", "DXOCAR", "DXOCARC", "Cartao", "Cartao ja cadastrado!", "Ja existe este Cartao!",
                     "Deseja mesmo EXCLUIR este Cartao?", true};

// Action "E" deletes and any other action saves. False leaves the dialog open with the typed
// values, so each refusal below returns it before anything is written.
bool saveOrDelete(const Register& r, const std::string& action, SectorEdit& e) {
    if (action == "E") return confirmDelete(r.deleteQuestion, r.alias, e.loaded, e.reload);
    dbf::Table& t = use(r.alias, r.nameOrder);
    // The fitted name, not the typed one, is tested for blank, compared with other records and
    // stored, so all three steps see the same text.
    const std::string name = fit(t, "DES", e.des);
    // Record number 0 means nothing was loaded into the edit, which makes this an inclusion.
    const bool isNew = e.loaded.recno == 0;
    if (isBlank(name)) {
        inform(r.card ? "Informe o nome do Cartao." : "Informe o nome do Setor.");
        return false;
    }
    // Repeats the field's own check, because DXO160CT1 can also be called without the dialog.
    if (r.card && !validMonthDay(e.dat)) return false;
    // The entry's own record number is passed so that saving it under an unchanged name does not
    // count as a duplicate.
    if (keyHeldByOther(t, name, e.loaded.recno)) {
        inform(isNew ? r.registered : r.exists);
        return false;
    }
    // Shared by inclusion and change. COD is left out: a new entry gets it from appendWithNextCode
    // and a change keeps the one it has.
    auto write = [&](dbf::Table& rec) {
        rec.setText("DES", name);
        if (r.card) rec.setText("DAT", e.dat);
    };
    if (isNew) {
        e.cod = appendWithNextCode(r.alias, r.codeOrder, 2, r.what, write);
        return !e.cod.empty();  // nothing appended: the dialog keeps what was typed
    }
    return closes(saveLoaded(r.alias, e.loaded, write, e.reload));
}

void dialog(const Register& r, bool isNew) {
    dbf::Table& t = table(r.alias);
    SectorEdit e;
    e.des = space(30);
    e.dat = space(2);
    // Reads the record the table stands on, so the chosen entry must still be current when the
    // dialog opens.
    auto load = [&] {
        e.loaded = loadedRecord(t);
        e.des = t.getText("DES");
        e.cod = t.getText("COD");
        if (r.card) e.dat = t.getText("DAT");
    };
    // A new entry starts with the name in NOMM, cut or padded to 30 characters.
    if (isNew) e.des = padr(left(rt().NOMM, 30), 30);
    else load();
    const std::string title = r.card ? (isNew ? "Novo Cartao" : "Manutenção de Cartao"_cp)
                                     : (isNew ? "Novo Setor" : "Manutenção de Setor"_cp);
    HouseDialog dlg(title, 0, 0, r.card ? 8 : 7, 48, rt().OTELAO);
    dlg.setObjectName(r.card ? "DXO160CT" : "DXO160ST");
    dlg.setCentred(true);
    houseSay(&dlg, 0.6, 1, r.card ? "Cartao" : " Setor");
    TVGet* name = field(&dlg, "DES", e.des, 0.6, 9);
    // The buttons sit 1.6 below the last field: 0.6 gives 2.2 for a sector, 1.8 gives 3.4 for a
    // card.
    double row = 2.2;
    if (r.card) {
        houseSay(&dlg, 1.8, 1, "Fech.Fatura     (dia)");
        pictureField(&dlg, "DAT", GetBinding::of(e.dat), 1.8, 17, "99",
                     [](TVGet& g) { return validMonthDay(g.textValue()); });
        row = 3.4;
    }
    // Set only once the fields exist, since it refreshes them after reading the record again. It
    // captures locals by reference and must not outlive this call.
    e.reload = [&] {
        load();
        refreshFields(&dlg);
    };
    // A new entry gets an empty delete action, as there is no record to delete yet.
    cardButtons(dlg, row, 4, 12, [&] { return saveOrDelete(r, "O", e); },
                isNew ? CardAction() : [&] { return saveOrDelete(r, "E", e); });
    name->setFocus();
    rt().ui->runDialog(dlg);
}

}  // namespace

bool DXO160ST1(const std::string& action, SectorEdit& e) { return saveOrDelete(kSector, action, e); }
bool DXO160CT1(const std::string& action, SectorEdit& e) { return saveOrDelete(kCard, action, e); }

void DXO160ST() {
    ScreenScope screen("20", {"DXOSET", "DXOPAR"});
    if (!screen) return;
    registerLoop(
        [] {
            // The name order is selected inside the callback, so the list does not depend on the
            // order that a save left selected.
            use("SETOR", "DXOSET");
            DXO001ST(11);
        },
        [](bool isNew) { dialog(kSector, isNew); });
}

void DXO160CT() {
    ScreenScope screen("", {"DXOCAR", "DXOPAR"});
    if (!screen) return;
    registerLoop(
        [] {
            use("CARTAO", "DXOCAR");
            DXO001CT(11);
        },
        [](bool isNew) { dialog(kCard, isNew); });
}

// Makes the screens callable by name through the runtime's routine table; the four added here
// ignore their arguments.
void registerRegisterRoutines() {
    auto& r = rt().routines;
    r.add("DXO160", [](const std::vector<std::string>&) { DXO160(); });
    r.add("DXO160C", [](const std::vector<std::string>&) { DXO160C(); });
    r.add("DXO160ST", [](const std::vector<std::string>&) { DXO160ST(); });
    r.add("DXO160CT", [](const std::vector<std::string>&) { DXO160CT(); });
    registerAddressRoutines();
    registerBankRoutines();
    registerLocationRoutines();
    registerSupplierRoutines();
    registerClientRoutines();
    registerOlderRoutines();
    registerProjectionRoutines();
}

}  // namespace rv
