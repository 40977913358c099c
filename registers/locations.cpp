// Locations (DXO150, DXO1501), dollar rates (DXO140, KEV0611), the
// description mapping (DXO050) and the default bank (DXO050B).
#include "registers/locations.h"

#include <set>

#include "framework/browse.h"
#include "framework/codes.h"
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
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"
#include "schema/registry.h"

namespace rv {

using namespace reg;

// Maintains four small registers: locations, dollar rates, the mapping from description patterns
// to accounts, and the default bank. Locations and rates run from listLoop, which passes a
// button's letter to an action routine; mappings alternate list and dialog through registerLoop,
// and the default bank is one dialog. The save routines return false when the dialog should stay
// open. INTER is shared: its rows with a pattern are mappings, while the row with a blank pattern
// holds the default bank and location.
std::optional<std::string> nextLocationCode(dbf::Table& locais) {
    // Only the first character of LOC counts as the code. The walk leaves the table past its end,
    // so a caller that needs its position must save it.
    std::set<char> used;
    for (locais.goTop(); !locais.eof(); locais.skip()) {
        const std::string c = locais.getText("LOC");
        if (!c.empty()) used.insert(c[0]);
    }
    // Takes the lowest free digit, so gaps are filled: with 1, 2 and 4 in use the result is "3".
    // Letters come only after all nine digits are taken.
    for (char c = '1'; c <= '9'; ++c)
        if (!used.count(c)) return std::string(1, c);
    for (const char* p = kLocationLetters; *p; ++p)
        if (!used.count(*p)) return std::string(1, *p);
    return std::nullopt;
}

namespace {

// --- locations ---------------------------------------------------------------------

void loadLocation(LocationEdit& e, const dbf::Table& t) {
    e.loaded = loadedRecord(t);
    e.loc = t.getText("LOC");
    e.des = t.getText("DES");
    e.cep = t.getText("CEP");
    e.cid = t.getText("CID");
    e.est = t.getText("EST");
    e.ddd = t.getText("DDD");
    e.log = t.getText("LOG");
    e.dirnfe = t.getText("DIRNFE");
    e.tpe1 = t.getInt("TPE1");
    e.tpe2 = t.getInt("TPE2");
    e.tfe1 = t.getInt("TFE1");
    e.tfe2 = t.getInt("TFE2");
}

// The field is bound to the caller's variable, which must therefore outlive the widget. The
// picture allows six digits, up to 999999.
TVGet* numberField(QWidget* owner, const char* name, std::int64_t& v, double row, double col) {
    return pictureField(owner, name, GetBinding::of(v), row, col, "999999");
}

void locationDialog(bool isNew) {
    dbf::Table& t = table("LOCAIS");
    LocationEdit e;
    e.des = space(20), e.cep = space(10), e.cid = space(100), e.est = space(40), e.ddd = space(3);
    e.log = space(50), e.dirnfe = space(20);
    if (!isNew) {
        loadLocation(e, t);
    } else {
        // The code it would get now (drawn again when it is saved).
        const std::uint32_t at = t.recNo();
        // With no code left a blank is shown here; the message about it comes when the location is
        // saved.
        e.loc = nextLocationCode(t).value_or(" ");
        t.goTo(at);
    }
    // The marker in the network folder decides what the two lower rows show: city, state and DDD,
    // or logo and NFe. The values not shown stay in the edit record and are written back as they
    // were loaded.
    const bool delivery = markerExists(rt().DIRE_REDE, "QVZUNTA");
    HouseDialog dlg(isNew ? "Nova Empresa" : "Alt.Empresa", 0, 0, 12, 66, rt().OTELAO);
    dlg.setObjectName("DXO1501");
    dlg.setCentred(true);
    houseSay(&dlg, 0.6, 1, "Código"_cp);
    field(&dlg, "LOC", e.loc, 0.6, 14, "@!", true);
    houseSay(&dlg, 1.6, 1, "Empresa");
    TVGet* name = field(&dlg, "DES", e.des, 1.6, 14);
    houseSay(&dlg, 2.6, 1, "CEP");
    field(&dlg, "CEP", e.cep, 2.6, 14, "99999-999");
    houseSay(&dlg, 3.6, 1, "Tot.Pessoas Seq a Qui");
    numberField(&dlg, "TPE1", e.tpe1, 3.6, 24);
    houseSay(&dlg, 4.6, 1, "Tot.Pessoas Sex a Dom");
    numberField(&dlg, "TPE2", e.tpe2, 4.6, 24);
    houseSay(&dlg, 5.6, 1, "Tot.Festas  Seq a Qui");
    numberField(&dlg, "TFE1", e.tfe1, 5.6, 24);
    houseSay(&dlg, 6.6, 1, "Tot.Festas  Sex a Dom");
    numberField(&dlg, "TFE2", e.tfe2, 6.6, 24);
    if (delivery) {
        houseSay(&dlg, 7.6, 1, "Cidades");
        field(&dlg, "CID", e.cid, 7.6, 14);
        houseSay(&dlg, 8.6, 1, "Estado");
        field(&dlg, "EST", e.est, 8.6, 14);
        houseSay(&dlg, 8.6, 40, "DDD");
        field(&dlg, "DDD", e.ddd, 8.6, 46);
    } else {
        houseSay(&dlg, 7.6, 1, "Logo");
        field(&dlg, "LOG", e.log, 7.6, 14);
        houseSay(&dlg, 8.6, 1, isNew ? "NFe " : "NFe");
        field(&dlg, "DIRNFE", e.dirnfe, 8.6, 14);
    }
    e.reload = [&] {
        loadLocation(e, t);
        refreshFields(&dlg);
    };
    // Only a save action is given; deletion is done from the list, through DXO1501.
    cardButtons(dlg, 10.0, 14, 14, [&] { return saveLocation(e); });
    name->setFocus();
    rt().ui->runDialog(dlg);
}

}  // namespace

bool saveLocation(LocationEdit& e) {
    dbf::Table& t = use("LOCAIS", "DXOLOC");
    if (isBlank(e.des)) {
        inform("Informe o nome da Empresa.");
        return false;
    }
    // LOC is not written here: an existing location keeps its code, and a new one gets it from the
    // append below.
    auto write = [&](dbf::Table& r) {
        r.setText("DES", upper(e.des));
        r.setText("CID", e.cid);
        r.setText("CEP", e.cep);
        r.setText("DIRNFE", e.dirnfe);
        r.setInt("TPE1", e.tpe1);
        r.setInt("TPE2", e.tpe2);
        r.setInt("TFE1", e.tfe1);
        r.setInt("TFE2", e.tfe2);
        r.setText("DDD", e.ddd);
        r.setText("EST", e.est);
        r.setText("LOG", e.log);
    };
    if (e.loaded.recno != 0) return closes(saveLoaded("LOCAIS", e.loaded, write, e.reload));
    // The code is drawn again during the append instead of using the one displayed, because
    // another workstation may have taken that one while the dialog was open.
    const std::string code = appendWithDrawnCode(
        "LOCAIS", "DXOLOC", [](dbf::Table& l) { return nextLocationCode(l); },
        [](dbf::Table& l, const std::string& c) { l.setText("LOC", c); },
        [&](dbf::Table& r) {
            write(r);
            // Set only when the location is created, so later changes leave FRETE alone.
            r.setLogical("FRETE", false);
        },
        "Não há mais códigos livres para Locais."_cp);
    // Back to the name order the list uses, whether or not the append worked.
    t.setOrder("DXOLOCD");
    if (code.empty()) return false;
    // The code really given, which can differ from the one first shown.
    e.loc = code;
    return true;
}

// "I" and "A" return false whatever happened in the dialog; only "E" passes on an answer, that of
// confirmDelete. Other letters do nothing.
bool DXO1501(const std::string& action) {
    dbf::Table& t = table("LOCAIS");
    if (action == "I" || action == "A") {
        // Past the end there is no row to change, as in an empty list.
        if (action == "A" && t.eof()) return false;
        locationDialog(action == "I");
        return false;
    }
    if (action == "E") {
        if (t.eof()) return false;
        // The row is noted before the question is asked, so the deletion works from what the user
        // saw.
        LoadedRecord loaded = loadedRecord(t);
        return confirmDelete("Deseja mesmo CANCELAR esta Empresa?", "LOCAIS", loaded);
    }
    return false;
}

void DXO150(const std::string& folder) {
    ScreenScope screen("", {"DXOPAR", TableUse("DXOLOC").in(trim(folder))});
    if (!screen) return;
    listLoop(table("LOCAIS"),
             {"DXO150", "Locais", "LOCAIS", "DXOLOCD", {{"DES", "Nome", 20}},
              {{"&Novo", "I"}, {"&Alterar", "A"}, {"&Excluir", "E"}, {"&Sair", "D"}}},
             [](const std::string& letter) { return DXO1501(letter); });
}

// --- dollar rates ------------------------------------------------------------------

bool saveRate(const std::string& date, Money buying, Money selling, std::uint32_t recno) {
    // Checked first because the date is turned into a search key further down.
    if (!isValidDate(date)) {
        inform("Data inválida: informe dia, mês e ano (dd/mm/aaaa)."_cp);
        return false;
    }
    dbf::Table& t = use("INDICE", "DXOIND");
    auto rates = [&](dbf::Table& r) {
        r.setMoney("COM", buying);
        r.setMoney("VEN", selling);
    };
    // A new rate for a day that already has one rewrites that row, so adding never creates a
    // second row for the same day.
    if (recno == 0) {
        const std::vector<std::uint32_t> sameDay = recordsWithKey(t, dateToKey(date));
        if (!sameDay.empty()) recno = sameDay.front();
    }
    // DAT is not written on this path; the row already has the right date.
    if (recno != 0) return writeRecord("INDICE", recno, rates);
    if (!APPE_REG()) return false;
    t.setText("DAT", date);
    rates(t);
    return LIB_REG();
}

namespace {

void rateDialog(bool isNew) {
    dbf::Table& t = table("INDICE");
    std::string date = kBlankDate;
    Money buying, selling;
    std::uint32_t recno = 0;
    // A new rate also starts with the current row's date and values, but with recno left at 0.
    // Saving it without changing the date therefore rewrites that day's row.
    if (!t.eof()) {
        date = t.getText("DAT");
        buying = t.getMoney("COM");
        selling = t.getMoney("VEN");
        if (!isNew) recno = t.recNo();
    }
    HouseDialog dlg(isNew ? "Nova Cotação"_cp : "Altera Cotação"_cp, 0, 0, 7, 40, rt().OTELAO);
    dlg.setObjectName("KEV0611");
    dlg.setCentred(true);
    houseSay(&dlg, 0.6, 1, "    Data ");
    // The date is open only for a new rate; on a change the two amounts alone can be edited.
    TVGet* dateField = field(&dlg, "DAT", date, 0.6, 11, "99/99/9999", !isNew);
    // Binds the field straight to the variable that the save action reads, with room for at most
    // 9999999.99.
    auto money = [&](const char* name, Money& v, double row) {
        return pictureField(&dlg, name, GetBinding::of(v), row, 11, "9999999.99");
    };
    houseSay(&dlg, 1.6, 1, "  Compra ");
    TVGet* first = money("COM", buying, 1.6);
    houseSay(&dlg, 2.6, 1, "   Venda ");
    money("VEN", selling, 2.6);
    cardButtons(dlg, 4.2, 6, 12, [&] { return saveRate(date, buying, selling, recno); });
    (isNew ? dateField : first)->setFocus();
    rt().ui->runDialog(dlg);
}

}  // namespace

bool KEV0611(const std::string& action) {
    dbf::Table& t = table("INDICE");
    if (action == "I" || action == "A") {
        if (action == "A" && t.eof()) return false;
        rateDialog(action == "I");
        return false;
    }
    if (action == "E") {
        if (t.eof()) return false;
        LoadedRecord loaded = loadedRecord(t);
        return confirmDelete("Deseja mesmo CANCELAR esta Cotação?"_cp, "INDICE", loaded);
    }
    return false;
}

void DXO140() {
    ScreenScope screen("28", {"DXOIND"});
    if (!screen) return;
    dbf::Table& t = use("INDICE", "DXOIND");
    // The two amounts are formatted by functions: 5.25 becomes nine characters with two decimals,
    // so the decimal points line up.
    const std::vector<QvColumn> columns{
        {"DAT", "Data", 10},
        QvColumn([](const dbf::Table& r) { return str(r.getMoney("COM"), 9, 2); }, "Compra", 9, 1),
        QvColumn([](const dbf::Table& r) { return str(r.getMoney("VEN"), 9, 2); }, "Venda", 9, 1)};
    listLoop(t,
             {"DXO140", "US$ (Cotação)"_cp, "INDICE", "DXOIND", columns,
              {{"&Nova", "I"}, {"&Alterar", "A"}, {"&Excluir", "E"}, {"&Sair", "D"}}, true},
             [](const std::string& letter) { return KEV0611(letter); });
}

// --- description mapping -------------------------------------------------------------

namespace {

// Rows with a blank cost centre whose account exists get its cost centre.
void completeCostCentres() {
    dbf::Table& inter = use("INTER", "DXOINT");
    dbf::Table& conta = table("CONTA");
    // Record numbers are collected first and the rows written afterwards, so the updates cannot
    // disturb the walk through the table.
    std::vector<std::uint32_t> blanks;
    for (inter.goTop(); !inter.eof(); inter.skip())
        if (isBlank(inter.getText("CC1"))) blanks.push_back(inter.recNo());
    // Accounts are looked up by name, since CCC in INTER holds the account's name.
    conta.setOrder("DXOCTA");
    int locked = 0;
    for (std::uint32_t n : blanks) {
        inter.goTo(n);
        const std::string name = fit(conta, "DES", inter.getText("CCC"));
        // Rows without an account name, or whose account no longer exists, stay incomplete.
        if (isBlank(name) || !conta.seek(name, false)) continue;
        // The same field names mean different things in the two tables: the cost centre's name is
        // CCC in CONTA but CC1 in INTER, and its code is CC1 in CONTA but CC2 in INTER.
        const std::string ccName = conta.getText("CCC"), ccCode = conta.getText("CC1");
        if (!writeRecord("INTER", n, [&](dbf::Table& r) {
                // Looked at again inside the write, as another workstation may have filled the row
                // since it was collected.
                if (!isBlank(r.getText("CC1"))) return;
                r.setText("CC1", ccName);
                r.setText("CC2", ccCode);
            }))
            ++locked;
    }
    reportLocked(locked);
}

// The values of one mapping while its dialog is open. A loaded.recno of 0 marks a new one, and
// reload puts the stored values back on the screen.
struct MappingEdit {
    std::string pad, ccc, cc1, cc2;
    LoadedRecord loaded;
    std::function<void()> reload;
};

bool saveMapping(MappingEdit& e) {
    dbf::Table& t = use("INTER", "DXOINT");
    // Put in capitals and fitted to the field before comparing, so "luz" and "LUZ" count as the
    // same pattern.
    const std::string pad = fit(t, "PAD", upper(e.pad));
    // The dialog closes without writing. A blank pattern must not be stored, because that is how
    // the default bank's row is recognised.
    if (isBlank(pad)) return true;  // nothing saved
    auto write = [&](dbf::Table& r) {
        r.setText("PAD", pad);
        r.setText("CCC", e.ccc);
        r.setText("CC1", e.cc1);
        r.setText("CC2", e.cc2);
    };
    const std::vector<std::uint32_t> same = recordsWithKey(t, pad);
    std::uint32_t other = 0;
    // Looks for a row with this pattern other than the one being edited. A new mapping has recno
    // 0, so any match counts.
    for (std::uint32_t n : same)
        if (n != e.loaded.recno) other = n;
    if (e.loaded.recno == 0) {
        if (other != 0) return writeRecord("INTER", other, write);  // that pattern's row is rewritten
        if (!APPE_REG()) return false;
        write(t);
        return LIB_REG();
    }
    // An existing mapping may not take over another one's pattern; unlike a new one, it is refused
    // instead of rewriting that row.
    if (other != 0) {
        inform("Já existe esta Descrição: "_cp + trim(pad) + ".");
        return false;
    }
    return closes(saveLoaded("INTER", e.loaded, write, e.reload));
}

void mappingDialog(bool isNew) {
    dbf::Table& t = table("INTER");
    MappingEdit e;
    e.pad = padr(isNew ? left(rt().NOMM, 30) : std::string(), 30);
    e.ccc = space(50), e.cc1 = space(50), e.cc2 = space(3);
    // Used both to fill the dialog when it opens and to refresh it through reload.
    auto load = [&] {
        e.loaded = loadedRecord(t);
        e.pad = t.getText("PAD");
        e.ccc = t.getText("CCC");
        e.cc1 = t.getText("CC1");
        e.cc2 = t.getText("CC2");
    };
    if (!isNew) load();
    HouseDialog dlg("Descrição ==> Conta"_cp, 0, 0, 9, 70, rt().OTELAO);
    dlg.setObjectName("DXO050");
    dlg.setCentred(true);
    houseSay(&dlg, 0.6, 1, "Descrição "_cp);
    TVGet* pad = field(&dlg, "PAD", e.pad, 0.6, 12);
    houseSay(&dlg, 1.6, 1, "          Obs: # na primeira posição pesquisa qq lugar"_cp);
    houseSay(&dlg, 2.4, 1, "               senão pesquisa igual a partir do início."_cp);
    houseSay(&dlg, 3.6, 1, " Conta ");
    // The account cannot be typed. It comes from the picker, which also brings the matching cost
    // centre name and code.
    TVGet* account = field(&dlg, "CCC", e.ccc, 3.6, 12, "@!", true);
    housePictureButton(&dlg, 3.6, 64, "seta", [&] {
        FilterPair acc{e.ccc, e.ccc}, cc{e.cc1, e.cc2};
        DXO495XC(" ", acc, cc, account);
        // Filled again to the widths the edit record started with: 50, 50 and 3.
        e.ccc = padr(acc.name, 50);
        e.cc1 = padr(cc.name, 50);
        e.cc2 = padr(cc.code, 3);
        account->Refresh();
        // The picker works on other tables, so INTER is made current again before saving or
        // deleting.
        rt().areas.select("INTER");
    }, 16, 16, "&?")->setObjectName("CCC?");
    e.reload = [&] {
        load();
        refreshFields(&dlg);
    };
    // Deletion is offered only for a mapping that is already stored.
    cardButtons(dlg, 5.6, 6, 12, [&] { return saveMapping(e); },
                isNew ? CardAction()
                      : [&] { return confirmDelete("Deseja mesmo EXCLUIR a Conta\r" + trim(e.pad) + " ?", "INTER",
                                                   e.loaded, e.reload); },
                "&OK");
    pad->setFocus();
    rt().ui->runDialog(dlg);
}

}  // namespace

void DXO050() {
    ScreenScope screen("42", {"DXOCTA", "DXOINT", "COMDXO"});
    if (!screen) return;
    // Runs on each opening, before the list, so the rows it can complete already show their cost
    // centre.
    completeCostCentres();
    registerLoop(
        [] {
            dbf::Table& t = use("INTER", "DXOINT");
            // Hides the default bank's row, which has no pattern and must not be edited as a
            // mapping.
            t.setFilter([](const dbf::Table& r) { return !isBlank(r.getText("PAD")); });
            // Moves to the first row that passes the filter, as the current one may not.
            t.goTop();
            rt().NOME = "Contr.Zovivovorev ==> Dezudiruvo";
            QvEditArgs a;
            a.layout = 11;
            a.alias = "INTER";
            a.columns = {{"PAD", "Descrição (#=QQ posição)"_cp, 25}, {"CCC", "Conta", 20}, {"CC1", "C.Custo", 40}};
            QVEDIT(t, a);
            // Removed once the list ends, so that the dialog and its duplicate search see the
            // whole table.
            t.setFilter({});
        },
        mappingDialog);
}

// --- default bank --------------------------------------------------------------------

void DXO050B() {
    ScreenScope screen("42", {"DXOINT", "DXOBAN", "DXOLOC", "COMDXO"});
    if (!screen) return;
    dbf::Table& inter = use("INTER", "DXOINT");
    dbf::Table& bancos = table("BANCOS");
    dbf::Table& locais = table("LOCAIS");
    // The row with a blank pattern (the first in pattern order).
    std::uint32_t row = 0;
    inter.goTop();
    if (!inter.eof() && isBlank(inter.getText("PAD"))) row = inter.recNo();
    const std::string cc2 = row ? inter.getText("CC2") : space(3);
    // CC2 packs both codes, location first and then bank: "207" is location "2" and bank "07".
    FilterPair bank{space(15), cc2.substr(1, 2)}, location{space(15), cc2.substr(0, 1)};
    bancos.setOrder("DXOBAN");
    // When a code is not found only its name stays blank; the code itself is kept and is written
    // back by "&Ok".
    if (!isBlank(bank.code) && bancos.seek(bank.code, false)) bank.name = bancos.getText("DES");
    locais.setOrder("DXOLOC");
    if (!isBlank(location.code) && locais.seek(location.code, false)) location.name = locais.getText("DES");
    HouseDialog dlg("Banco Padrao", 0, 0, 6, 50, rt().OTELAO);
    dlg.setObjectName("DXO050B");
    dlg.setCentred(true);
    houseSay(&dlg, 0.6, 1, "Banco");
    TVGet* bankField = field(&dlg, "XBAN", bank.name, 0.6, 10, "@!", true);
    // The pickers change the name and code in the pair together; the field shows the name and the
    // save uses the code.
    housePictureButton(&dlg, 0.6, 36, "seta", [&] { DXO495XB(bank, bankField); }, 16, 16, "&?")
        ->setObjectName("XBAN?");
    houseSay(&dlg, 1.8, 1, "Local");
    TVGet* locField = field(&dlg, "XLOC", location.name, 1.8, 10, "@!", true);
    housePictureButton(&dlg, 1.8, 36, "seta", [&] { DXO495XL(location, locField); }, 16, 16, "&?")
        ->setObjectName("XLOC?");
    houseButton(&dlg, 3.4, 8, "&Ok", [&] {
        // Each code is filled to its fixed width so the positions hold: no location with bank "07"
        // is stored as " 07".
        auto write = [&](dbf::Table& r) { r.setText("CC2", padr(location.code, 1) + padr(bank.code, 2)); };
        bool ok;
        if (row != 0) {
            ok = writeRecord("INTER", row, write);
        } else {
            // No default row yet: it is added (never written over a mapping).
            use("INTER", "DXOINT");
            // Only CC2 is filled in the added row. Its pattern stays blank, which is how the next
            // call finds it.
            ok = APPE_REG();
            if (ok) {
                write(inter);
                ok = LIB_REG();
            }
        }
        // If the row could not be written the dialog stays open with the choice still in it.
        if (ok) dlg.done(1);
    }, 40, 12);
    houseButton(&dlg, 3.4, 20, "&Desistir", [&] { dlg.done(0); }, 40, 12);
    rt().ui->runDialog(dlg);
}

void registerLocationRoutines() {
    auto& r = rt().routines;
    // The first argument is the folder of the locations table; without arguments it is blank.
    r.add("DXO150", [](const std::vector<std::string>& a) { DXO150(a.empty() ? "" : a[0]); });
    r.add("DXO140", [](const std::vector<std::string>&) { DXO140(); });
    r.add("DXO050", [](const std::vector<std::string>&) { DXO050(); });
    r.add("DXO050B", [](const std::vector<std::string>&) { DXO050B(); });
}

}  // namespace rv
