/*
 * Asks for a listing's filters in a dialog and puts the choice into words. initialFilters gives
 * the starting values, runFilterDialog edits them in place through bound fields, and filterText
 * turns the result into a short suffix. A descriptor decides which rows appear, and a running row
 * counter stacks them, so a filter left out leaves no gap. runOkOrQuit serves dialogs that place
 * their own fields.
 */
#include "reports/filter_dialog.h"

#include "framework/dates.h"
#include "framework/house.h"
#include "framework/runtime.h"
#include "framework/tvget.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"

namespace rv::reports {

ListingFilters initialFilters() {
    ListingFilters f;
    f.from = QVDATE();
    // The period ends 30 days after its start: 01/03/2025 gives 31/03/2025.
    f.to = addDays(f.from, 30);
    f.month = monthOf(f.from);
    for (FilterPair* p : {&f.account, &f.costCentre, &f.sector, &f.bank, &f.location, &f.partner, &f.card}) {
        // Blanks with an empty code stand for no choice; filterText passes over such names.
        p->name = space(20);
        p->code = "";
    }
    return f;
}

// Only the quit button clears `go`, so a dialog closed in another way counts as Ok. The handlers
// refer to this call's locals, so `dlg` must not be run again after the return.
bool runOkOrQuit(HouseDialog& dlg, double row, double okCol, double quitCol, const std::string& quit, const Rgb* colour) {
    bool go = true;
    houseButton(&dlg, row, okCol, "&Ok", [&] { dlg.accept(); }, 40, 12, colour);
    houseButton(&dlg, row, quitCol, quit, [&] {
        go = false;
        dlg.reject();
    }, 40, 12, colour);
    rt().ui->runDialog(dlg);
    return go;
}

// Keep the sequence of the items: statusLetter goes by their position, counted from 1.
std::vector<std::string> statusItems(char side) {
    if (side == 'R') return {"&Lan\xe7tos A Receber", "Lan\xe7tos &Recebidos", "&Ambos"};
    return {"&Lan\xe7tos A Pagar", "Lan\xe7tos &Pagos", "&Ambos"};
}

// With side R, items 1, 2 and 3 give L, R and A. Any other number falls back to L.
char statusLetter(int item, char side) { return item == 2 ? side : item == 3 ? 'A' : 'L'; }

bool runFilterDialog(const FilterDialogDef& desc, ListingFilters& f) {
    Runtime& r = rt();
    // Rows below are the fields' rows (13 units each); labels and push
    // buttons have their own row factors (12 and 15.04 units).
    auto labelRow = [](double fieldRow) { return fieldRow * 13 / 12 + 0.15; };
    HouseDialog dlg(desc.title, desc.top, desc.left, desc.bottom, desc.right, r.OTELAO);
    dlg.setObjectName(QString::fromStdString(desc.name));
    dlg.setCentred(desc.centred);
    // One date form is shown, and `month` wins over `untilOnly`. Date values of `f` without a
    // field here stay as they were.
    if (desc.month) {
        houseSay(&dlg, labelRow(0.6), 1, " Imprimir lan\xe7tos ");
        houseSay(&dlg, labelRow(1.8), 3, " de ");
        new TVGet(&dlg, fieldAt("MES", GetBinding::of(f.month), 1.8, 4, 35, "99/9999"));
    } else if (desc.untilOnly) {
        houseSay(&dlg, labelRow(0.6), 1, desc.heading);
        houseSay(&dlg, labelRow(1.8), 1, "               at\xe9");
        new TVGet(&dlg, fieldAt("ATE", GetBinding::of(f.to), 1.8, 12, 45, "99/99/9999"));
    } else {
        houseSay(&dlg, labelRow(0.6), 1, desc.heading.empty() ? "       Imprimir lan\xe7tos " : desc.heading);
        houseSay(&dlg, labelRow(1.8), 3, "de");
        new TVGet(&dlg, fieldAt("DE", GetBinding::of(f.from), 1.8, 4, 45, "99/99/9999"));
        houseSay(&dlg, labelRow(1.8), 16, "at\xe9");
        new TVGet(&dlg, fieldAt("ATE", GetBinding::of(f.to), 1.8, 12, 45, "99/99/9999"));
    }

    double row = 3.4;
    auto filterRow = [&](const std::string& label, FilterPair& pair, const std::string& field,
                         const std::string& button, std::function<void(QWidget*)> pick) -> QWidget* {
        houseSay(&dlg, labelRow(row), 1, label);
        TVGetOptions o = fieldAt(field, GetBinding::of(pair.name), row, 12, 110);
        o.readOnly = true;
        auto* get = new TVGet(&dlg, o);
        // `get` and `pick` are captured by copy, because they end with this call while the button
        // lives on.
        HouseButton* b = housePictureButton(&dlg, row, 40, "seta", [get, pick] { pick(get); }, 9, 9, "&?");
        b->setObjectName(QString::fromStdString(button));
        row += 1.5;
        return get;
    };
    // Declared ahead of the account row, whose handler reads this pointer when clicked, after the
    // cost centre row has set it. It stays null when that row isn't shown.
    QWidget* costCentreField = nullptr;
    QWidget* accountField = nullptr;
    if (desc.account)
        accountField = filterRow(" Conta", f.account, "OCCC", "XCCC", [&](QWidget* w) {
            DXO495XC("*", f.account, f.costCentre, w, costCentreField);
        });
    (void)accountField;
    if (desc.costCentre)
        costCentreField = filterRow(" Centro de Custo", f.costCentre, "OCC1", "XCC1",
                                    [&](QWidget* w) { DXO495XT(f.costCentre, w); });
    if (desc.sector) filterRow(" Setor", f.sector, "OSET", "XSET", [&](QWidget* w) { DXO495ST(f.sector, w); });
    if (desc.bank) filterRow(" Banco", f.bank, "OBAN", "XBAN", [&](QWidget* w) { DXO495XB(f.bank, w); });
    if (desc.location)
        filterRow(" Local", f.location, "OLOC", "XLOC", [&](QWidget* w) { DXO495XL(f.location, w); });
    // The picker is tested too, since calling an empty std::function throws.
    if (desc.partner && desc.pickPartner)
        filterRow(desc.side == 'R' ? " Cliente" : " Fornecedor", f.partner, "OFOR", "XFOR",
                  [&](QWidget* w) { desc.pickPartner(f.partner, w); });
    if (desc.card) filterRow(" Cartao", f.card, "OCRT", "XCRT", [&](QWidget* w) { DXO495CT(f.card, w); });

    RadioGroup* radio = nullptr;
    if (!desc.radio.empty()) {
        radio = houseRadioGroup(&dlg, row + 0.2, 2, desc.radio, 90, 8, f.status);
        radio->setObjectName("STATUS");
        row += 1.1 * double(desc.radio.size()) + 0.8;
    } else {
        row += 0.5;
    }
    RadioGroup* radio2 = nullptr;
    if (!desc.radio2.empty()) {
        radio2 = houseRadioGroup(&dlg, row + 0.2, 2, desc.radio2, 90, 8, f.second);
        radio2->setObjectName("RADIO2");
        row += 1.1 * double(desc.radio2.size()) + 0.8;
    }
    // Turns field units into button units: row 10 becomes 130 / 15.04, about 8.64.
    const double buttonRow = row * 13 / 15.04;
    bool ok = false, closed = false;
    houseButton(&dlg, buttonRow, 10, "&Ok", [&] {
        ok = true;
        dlg.accept();
    }, 45, 12);
    houseButton(&dlg, buttonRow, 30, "&Encerrar", [&] {
        closed = true;
        dlg.reject();
    }, 45, 12);
    double footRow = labelRow(buttonRow * 15.04 / 13) + 1.6;
    for (const std::string& text : desc.footer) {
        houseSay(&dlg, footRow, 1, text);
        footRow += 1;
    }
    r.ui->runDialog(dlg);
    // No group, or no item chosen, counts as item 1. The values are stored whichever button closed
    // the dialog.
    f.status = radio && radio->value() > 0 ? radio->value() : 1;
    f.second = radio2 && radio2->value() > 0 ? radio2->value() : 1;
    // The two results differ when the window closes without a button: false with `closeEnds`, true
    // otherwise.
    return desc.closeEnds ? ok : !closed;
}

// Sector, partner and card aren't included. Location "Norte" and bank "Geral" give "
// (Norte/Geral)"; with no name chosen the text is empty, without parentheses.
std::string filterText(const ListingFilters& f) {
    std::string t;
    for (const FilterPair* p : {&f.location, &f.account, &f.costCentre, &f.bank}) {
        if (isBlank(p->name)) continue;
        if (!t.empty()) t += "/";
        t += alltrim(p->name);
    }
    return t.empty() ? t : " (" + t + ")";
}

}  // namespace rv::reports
