/*
 * Runs the index screens: DXO500 shows a type's rates, DXO500A prints them and DXO500R maintains
 * types and rates. Each names its tables to a ScreenScope, then loops on the list DXO500R2, which
 * leaves the chosen type current so that its name can be read from the table. Checks and writes
 * are left to the functions of index_rules, and tell shows what went wrong. The maintenance window
 * passes its last action to the loop around it in rt().ANDAR.
 */
#include "reports/indices.h"

#include "framework/browse.h"
#include "framework/dates.h"
#include "framework/house.h"
#include "framework/msgbox.h"
#include "framework/qvedit.h"
#include "framework/records.h"
#include "framework/register_kit.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "framework/tvget.h"
#include "output/printer.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"
#include "reports/index_rules.h"

namespace rv::reports {

namespace {

dbf::Table& rates() { return reg::use("REAJ", "DXOREA"); }
dbf::Table& types() { return reg::use("TIPO", "DXOTIP"); }

TableSet indexTables(bool withReceivables = false) {
    TableSet files = {"DXOREA", "DXOTIP"};
    if (withReceivables) files.push_back("COMREC");
    return files;
}

// An empty register counts too. The screens use this to end instead of returning to a list with
// nothing else to choose.
bool singleType() { return activeIndexTypes(types()) <= 1; }

// The list of a type's rates on `dlg`, kept inside the type's rates.
QvBrowse* ratesBrowse(QDialog& dlg, const std::string& type) {
    dbf::Table& r = rates();
    auto* browse = new QvBrowse(&dlg, r, r.controllingOrder());
    browse->setObjectName("REAJ");
    // The rows are held while columns, place and filter are set, and let go once the list is
    // limited to its type.
    browse->holdRows(true);
    browse->setColumns({{"DAT", "Data", 7},
                        QvColumn([](const dbf::Table& t) { return rateText(rateOf(t), 12); }, "Índice"_cp, 12, 1)},
                       "REAJ");
    browse->setZebra(rt().QV_LINES);
    placeBrowse(browse, 0.5, 1, 130, 224);
    const std::string key = padr(type, kIndexNameWidth);
    QV_FILTR1("COD", key, key, &dlg, browse);
    browse->holdRows(false);
    return browse;
}

// The list on the type's 14th rate from the end (or its first).
void positionRates(QvBrowse* browse, const std::string& type) {
    const std::optional<ListStart> s = ratesStart(rates(), type);
    // A type without rates has no start, and the start may not be found in the list; both cases
    // fall back to the top.
    if (!s || !browse->goToEntry({s->key, s->recno})) browse->goTop();
}

void tell(const IndexResult& r) {
    const std::string text = indexMessage(r);
    if (!text.empty()) QV_ENTER(2, text);
}

// From "15/07/2024" the seven characters after the day are "07/2024", the form validRateMonth asks
// for.
std::string currentMonth() { return QVDATE().substr(3, 7); }

}  // namespace

// --- the list of types -----------------------------------------------------------------

int DXO500R2(int layout) {
    // The callers take 1 as a type chosen, its record current, and, with layout 4, 0 as a new
    // type; they treat other results as leaving.
    dbf::Table& t = types();
    t.goTop();
    rt().NOME = "Índices"_cp;
    QvEditArgs a;
    a.layout = layout;
    a.columns = {{"DES", "Descrição"_cp}};
    a.alias = "TIPO";
    return QVEDIT(t, a);
}

// --- DXO500 ----------------------------------------------------------------------------

namespace {

void ratesInquiry(const std::string& type) {
    HouseDialog dlg(trim(type), 0, 0, 22, 40, rt().OTELAO);
    dlg.setObjectName("DXO500");
    dlg.setCentred(true);
    QvBrowse* browse = ratesBrowse(dlg, type);
    positionRates(browse, type);
    houseButton(&dlg, 19.6, 13, "&Sair", [&dlg] { dlg.done(0); }, 50, 14);
    rt().ui->runDialog(dlg);
}

}  // namespace

void DXO500() {
    ScreenScope screen("01", indexTables());
    if (!screen) return;
    for (;;) {
        if (DXO500R2(5) != 1) break;
        ratesInquiry(types().getText("DES"));
        if (singleType()) break;
    }
}

// --- DXO500A ---------------------------------------------------------------------------

int drawRateList(TPrinter& o, const std::string& type, const std::vector<std::string>& lines) {
    const std::string name = trim(type);
    o.OFONT1 = print::Font{"Courier New", 12};
    o.OFONT2 = print::Font{"Courier New", 18, true};
    o.OFONT3 = o.OFONT1;
    // Positions are given for 300 dots per inch and scaled to the printer: at 300 the factors are
    // 1 and 0.96, a line is 37.5 * 0.96 = 36 high and the page limit is 3100 * 0.96 = 2976; at 600
    // all of them double.
    const double FC = o.nLogPixelX() / 300.0, FL = o.nLogPixelY() / 300.0 * 0.96;
    const double CC = 30 * FC, LL = 37.5 * FL, TT = 3100 * FL;
    // At 300 dots per inch 9900 is past the limit of 2976, so the first line begins a page.
    double row = 9900;
    int page = 0;
    for (const std::string& line : lines) {
        if (row > TT) {
            row = CABEC3(o, FC, FL, CC, LL, ++page, row, "Índices de Reajuste: "_cp + name, 250, "");
            // The headings are spaced to the offsets of rateLines in a fixed-width font: the first
            // "Índice" ends at 2 + 13 = 15, the second at 26 + 13 = 39 and the third at 50 + 13 =
            // 63.
            o.Say(190 * FL, CC, "         Índice Data             Índice Data             Índice Data   "_cp, o.OFONT1);
        }
        o.Say(row, CC, line, o.OFONT1);
        row += LL;
    }
    // Without lines the row is still 9900: no page was begun and none is ended.
    if (row < 9000) o.EndPage();
    return page;
}

namespace {

// "a partir de": the first month printed; false after "&Desistir" or Esc.
bool askFromMonth(const std::string& type, std::string& month) {
    HouseDialog dlg(trim(type), 0, 0, 6, 40, rt().OTELAO);
    dlg.setObjectName("DXO500A");
    dlg.setCentred(true);
    houseSay(&dlg, 1.2, 2, "a partir de");
    reg::pictureField(&dlg, "XDAT", GetBinding::of(month), 1, 14, "99/9999");
    // Set by "&Ok" alone, so closing the window in another way counts as giving up.
    bool go = false;
    houseButton(&dlg, 3, 6, "&Ok", [&] {
        go = true;
        dlg.accept();
    }, 40, 12);
    houseButton(&dlg, 3, 20, "&Desistir", [&dlg] { dlg.reject(); }, 40, 12);
    rt().ui->runDialog(dlg);
    return go;
}

void printRates(const std::string& type, const std::vector<std::string>& lines) {
    QV_AGUARDE("Gerando a Relação de "_cp + trim(type));
    TPrinter& o = PRINTBEGIN("Reajuste: " + trim(type), false, true);
    drawRateList(o, type, lines);
    QV_AGUARDE("", 0);
    PRINTEND();
}

}  // namespace

void DXO500A() {
    ScreenScope screen("27", indexTables());
    if (!screen) return;
    for (;;) {
        if (DXO500R2(5) != 1) break;
        const std::string type = types().getText("DES");
        dbf::Table& r = rates();
        if (!r.seek(padr(type, kIndexNameWidth), false)) continue;  // a type without rates
        // The seek stops at the type's earliest month, which becomes the proposed start.
        std::string month = r.getText("DAT");
        if (!askFromMonth(type, month)) {
            if (singleType()) break;
            continue;
        }
        const std::vector<std::string> lines = rateLines(rates(), type, month);
        if (lines.empty()) {
            QV_ENTER(2, "Data Inicial (" + month + ") não encontrada"_cp);
            continue;
        }
        printRates(type, lines);
        break;
    }
}

// --- DXO500R ---------------------------------------------------------------------------

namespace {

// A rate's dialog ("Novo Índice", "Altera Índice"); `save` runs on "&Ok"
// and says whether the dialog closes.
void rateDialog(const char* name, const std::string& title, std::string& month, Decimal& rate, bool monthFixed,
                const std::function<bool()>& save) {
    // The fields work on the caller's `month` and `rate`, so `save` finds the typed values there.
    // When it returns false the dialog stays open with them.
    HouseDialog dlg(title, 0, 0, 7, 40, rt().OTELAO);
    dlg.setObjectName(name);
    dlg.setCentred(true);
    houseSay(&dlg, 1.2, 1, "    Data ");
    TVGet* m = reg::pictureField(&dlg, "XDAT", GetBinding::of(month), 1, 10, "99/9999");
    // The month is part of the key and a change writes the rate alone, so it is only shown.
    if (monthFixed) m->setEnabled(false);
    houseSay(&dlg, 2.6, 1, "  Índice             %"_cp);
    reg::pictureField(&dlg, "XIND", GetBinding::of(rate), 2.4, 10, "99999.99999");
    houseButton(&dlg, 4.2, 6, "&Ok", [&] {
        if (save()) dlg.accept();
    }, 40, 12);
    houseButton(&dlg, 4.2, 20, "&Desistir", [&dlg] { dlg.reject(); }, 40, 12);
    rt().ui->runDialog(dlg);
}

// The current rate of the window's list (its record current in REAJ).
bool currentRate(RatesWindow& w) {
    if (!w.browse || w.browse->empty()) return false;
    // Brings the table to the list's row; callers read the record number and fields from the
    // table, not from the list.
    w.browse->syncTable();
    return !rates().eof();
}

}  // namespace

void DXO500R1(RatesWindow& w, const std::string& action) {
    rt().ANDAR = action;
    if (action == "D") {
        if (w.dlg) w.dlg->done(0);
        return;
    }
    if (action == "I") {
        std::string month = currentMonth();
        Decimal rate(0, 5);
        rateDialog("DXO500RI", "Novo Índice"_cp, month, rate, false, [&] {
            const IndexResult r = saveRate(rates(), w.type, month, rate);
            tell(r);
            // Only a wrong month leaves the dialog open for correction; a refused lock or a failed
            // write closes it after the message.
            return r.change != IndexChange::BadMonth;
        });
    } else if (action == "A") {
        if (currentRate(w)) {
            // The record number is taken before the dialog opens, so "&Ok" does not depend on
            // where the table stands by then; replaceRate goes to that record and checks its type
            // again.
            const std::uint32_t recno = rates().recNo();
            std::string month = rates().getText("DAT");
            Decimal rate = rateOf(rates());
            rateDialog("DXO500RA", "Altera Índice"_cp, month, rate, true, [&] {
                tell(replaceRate(rates(), recno, w.type, rate));
                return true;
            });
        }
    } else if (action == "E") {
        if (currentRate(w)) {
            const std::uint32_t recno = rates().recNo();
            if (QV_ENTER(3, "Deseja mesmo CANCELAR este Índice?"_cp) == 1) tell(deleteRate(rates(), recno, w.type));
        }
    }
    if (!w.browse) return;
    // ratesWindow opens with this action, which shows the type's latest rates instead of the first
    // ones.
    if (action == "1") {
        positionRates(w.browse, w.type);
        return;
    }
    w.browse->refreshRows();
    w.browse->goTop();
    if (w.dlg) w.dlg->activateWindow();
    w.browse->setFocus();
}

namespace {

void ratesWindow(RatesWindow& w) {
    HouseDialog dlg(trim(w.type), 0, 0, 22, 46, rt().OTELAO);
    dlg.setObjectName("DXO500R1");
    dlg.setCentred(true);
    w.dlg = &dlg;
    w.browse = ratesBrowse(dlg, w.type);
    w.browse->onChoose = [&w] { DXO500R1(w, "A"); };
    houseButton(&dlg, 1.0, 34, "&Novo", [&w] { DXO500R1(w, "I"); }, 50, 14);
    houseButton(&dlg, 2.4, 34, "&Alterar", [&w] { DXO500R1(w, "A"); }, 50, 14);
    houseButton(&dlg, 3.8, 34, "&Excluir", [&w] { DXO500R1(w, "E"); }, 50, 14);
    houseButton(&dlg, 5.2, 34, "&Sair", [&w] { DXO500R1(w, "D"); }, 50, 14);
    DXO500R1(w, "1");
    rt().ui->runDialog(dlg);
    // The dialog is local and takes its list along when it ends, so the pointers in `w`, which
    // outlives both, are cleared; DXO500R1 tests them for null.
    w.dlg = nullptr;
    w.browse = nullptr;
}

// The type dialog of the manager: "Novo Reajuste" or "Manut.Reajuste".
// Returns 'O' after a type was written (or kept), 'X' after "&Excluir",
// 'D' when nothing was done; `name` holds the type's name afterwards.
char typeDialog(bool isNew, std::uint32_t recno, std::string& name) {
    const std::string stored = name;
    char outcome = 'D';
    HouseDialog dlg(isNew ? "Novo Reajuste" : "Manut.Reajuste", 0, 0, 6, 44, rt().OTELAO);
    dlg.setObjectName("DXO500R");
    dlg.setCentred(true);
    houseSay(&dlg, 1.2, 1, "     Nome ");
    reg::field(&dlg, "NOME", name, 1, 11);
    houseButton(&dlg, 3, 3, "&OK", [&] {
        IndexResult r;
        if (isNew) {
            r = addIndexType(types(), rates(), name);
        } else {
            // An unchanged name skips the waiting message, since renameIndexType then returns
            // before reading the receivables.
            const bool renaming = padr(name, kIndexNameWidth) != stored;
            if (renaming) QV_AGUARDE("Verificando Índice de Reajuste"_cp);
            r = renameIndexType(types(), rates(), &reg::table("REC"), recno, name);
            if (renaming) QV_AGUARDE("", 0);
        }
        tell(r);
        if (r.ok()) {
            name = padr(name, kIndexNameWidth);
            outcome = 'O';
            dlg.accept();
        } else if (r.change == IndexChange::Refused || r.change == IndexChange::Failed) {
            dlg.reject();  // the action ends; the typing is kept only on a wrong name
        }
    }, 40, 12);
    if (!isNew)
        houseButton(&dlg, 3, 15, "&Excluir", [&] {
            if (QV_ENTER(3, "Deseja mesmo ELIMINAR este Tipo de Reajuste?\r" + trim(stored)) != 1) return;
            QV_AGUARDE("Eliminando Índice de Reajuste"_cp);
            const IndexResult r = deleteIndexType(types(), rates(), recno);
            QV_AGUARDE("", 0);
            tell(r);
            outcome = 'X';
            dlg.reject();
        }, 40, 12);
    houseButton(&dlg, 3, 27, "&Desistir", [&dlg] { dlg.reject(); }, 40, 12);
    rt().ui->runDialog(dlg);
    return outcome;
}

}  // namespace

void DXO500R() {
    ScreenScope screen("15", indexTables(true));
    if (!screen) return;
    // MANAGER alone can add, rename and delete types here; other users choose one and work on its
    // rates.
    const bool manager = trim(rt().MUSU) == "MANAGER";
    for (;;) {
        RatesWindow w;
        if (manager) {
            const int r = DXO500R2(4);
            if (r != 0 && r != 1) break;
            const bool isNew = r == 0;
            std::uint32_t recno = 0;
            std::string name;
            if (isNew) {
                name = padr(left(rt().NOMM, kIndexNameWidth), kIndexNameWidth);
            } else {
                recno = types().recNo();
                name = types().getText("DES");
            }
            // After a deletion or a cancelled dialog there is no type to open, so the list comes
            // back.
            if (typeDialog(isNew, recno, name) != 'O') continue;
            w.type = name;
        } else {
            if (DXO500R2(5) != 1) break;
            w.type = types().getText("DES");
        }
        rt().ANDAR = "";
        ratesWindow(w);
        // ANDAR holds the window's last action. Closed without "&Sair" it still holds an earlier
        // one, such as "1" or "A", and the list of types comes back.
        if (rt().ANDAR == "D") break;  // "&Sair" ends the screen
    }
}

}  // namespace rv::reports
