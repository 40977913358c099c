// The payables entry dialog (DXO0101A).
#include "ledger/payables_entry.h"

#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>

#include "framework/house.h"
#include "framework/pickers.h"
#include "framework/qvedit.h"
#include "framework/records.h"
#include "framework/runtime.h"
#include "framework/textbox.h"
#include "framework/tvget.h"
#include "ledger/entries.h"
#include "ledger/entry_dialog.h"
#include "ledger/entry_form.h"
#include "ledger/plans.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"

namespace rv {

using namespace reg;

// Shows the payables entry dialog over a form and returns the choice: "A" for accepted, "P" for
// accepted with an instalment plan, "D" for leaving. The kit's edit fields work on the form's
// members, while the check boxes, payment form, long text and quantity are copied into it by the
// Ok handler. That handler is the one place that changes the result, after the checks pass. The
// plan button goes through the same handler with a flag raised. DXO0101A passes the screen's
// actions on to entryAction.
std::string payablesDialog(EntryForm& f, const std::string& caption, EntryScreen* screen) {
    std::string result = "D";
    const bool edit = editableInMode(f);
    const bool locked = amountsLocked(f);
    // The payment date starts as the due date. This changes the form itself, so it remains even
    // when the dialog is left without Ok.
    if (isBlankDate(f.MDTP)) f.MDTP = f.MDAT;
    HouseDialog dlg(caption, 15, 8, 44, 74, rt().OTELAO);
    dlg.setObjectName("DXO0101A");
    dlg.setCentred(true);
    EntryDialogKit k(dlg, f);
    k.say(0.00, 1, "Data Vcto");
    // The due date obeys only the amount lock, so a manager can change it while settling. The
    // value further down also needs an editable mode.
    k.text("MDAT", f.MDAT, 0.00, 6.00, 44, "99/99/9999", locked);
    k.say(0.00, 13, "C.Custo ");
    k.text("MCUSTO", f.MCUSTO, 0.00, 17, 100, "", true);
    k.say(0.79, 1, "Descrição "_cp);
    k.text("MDES", f.MDES, 0.79, 6.00, 164, "@!", !edit);
    k.say(1.58, 1, "Valor R$  ");
    // The amount paid follows the value until the user types it.
    k.money("MVAL", f.MVAL, 1.58, 6.00, 44, "9999999.99", locked || !edit,
            [&f, &k, shown = f.MVAL](TVGet&) mutable {
                // `shown` is the value before this edit and moves on afterwards. Going from 100 to
                // 120 to 150, the second call passes 120; without the update it would still pass
                // 100.
                followValue(f, shown);
                shown = f.MVAL;
                k.refresh();
                return true;
            });
    k.chartRows({"Conta     ", "Sub-Conta ", "Banco     ", "Fornecedor", "Setor     "}, edit, "MQTD");
    k.say(6.32, 1, "Pagto     ");
    QComboBox* form = k.paymentForms(6.32, 6, 80, {" ", "Cheque", "Dinheiro", "Deposito", "Boleto", "Cartao"});
    k.say(7.90, 1, "Cartão "_cp);
    k.text("MCRT", f.MCRT, 7.90, 6.00, 84, "", true);
    k.picker(7.90, "CT?", edit, [&f, form] {
        dbf::Table* c = rt().areas.byAlias("CARTAO");
        if (!c) return;
        DXO001CT(5);
        if (rt().RET_VAL == 1 && !c->eof()) {
            f.XCRT = c->getText("COD");
            f.MCRT = c->getText("DES");
            // The choice is made in the combo box because the Ok handler takes MFORM from there; a
            // value put straight into the form would be overwritten.
            form->setCurrentIndex(form->findText("Cartao"));
        }
        // The picker works on another table, so DXO is made the current area again before the
        // dialog goes on.
        rt().areas.select("DXO");
    }, "XF?");
    k.say(8.69, 1, "Doc.Fiscal ");
    k.text("MDFI", f.MDFI, 8.69, 6, 84, "@!");
    // A local copy takes the typing, and the form's MQTD changes only on Ok, where anything below
    // 1 becomes 1.
    int qtd = f.MQTD;
    if (f.mode == "I") {
        k.say(9.78, 1, " Qtde de Pagtos iguais a este ");
        k.number("MQTD", qtd, 9.78, 15.5, 12, "99");
    }
    QCheckBox* paid = houseCheckBox(&dlg, 1.60, 40, "&Pago", f.MSIT);
    paid->setObjectName("MSIT");
    // The box is disabled in mode "B", yet checkPayable refuses that mode without MSIT. The form
    // must therefore arrive with MSIT already set.
    paid->setEnabled(edit);
    k.say(3.16, 21, "Data Pagto ");
    k.text("MDTP", f.MDTP, 3.16, 26, 44, "99/99/9999");
    k.say(3.95, 21, "       R$ ");
    k.money("MVAA", f.MVAA, 3.95, 26, 44, "9999999.99");
    k.money("MDIF", f.MDIF, 4.85, 26, 36, "99999.99");
    k.differenceButtons(4.15, 37.8, 46.5);
    k.say(5.90, 21, "Pedido ");
    k.number("MPED", f.MPED, 5.90, 26, 36, "99999999");
    k.say(6.70, 21, "O.C. ");
    k.text("MNOC", f.MNOC, 6.70, 26, 36);
    k.say(7.70, 21, "Dt.Emissão "_cp);
    k.text("MDTE", f.MDTE, 7.70, 26, 44, "99/99/9999");
    k.say(8.69, 21, "Aprovação "_cp);
    k.text("MAPR", f.MAPR, 8.69, 26, 44, "99/99/9999");
    k.say(9.48, 21, "Efet.Compra ");
    k.text("MEFE", f.MEFE, 9.48, 26, 44, "99/99/9999");
    QCheckBox* receipt = houseCheckBox(&dlg, 10.10, 2, "Emitir &Recibo", f.MREC);
    receipt->setObjectName("MREC");
    QCheckBox* automatic = houseCheckBox(&dlg, 10.80, 2, "&Lançto Mensal Automático"_cp, f.MLAN);
    automatic->setObjectName("MLAN");
    automatic->setEnabled(edit);
    QCheckBox* pending = houseCheckBox(&dlg, 11.50, 2, "&NF Pendente", f.MVAI);
    pending->setObjectName("MVAI");
    pending->setEnabled(edit);
    auto* text = new TextBox(&dlg);
    text->setObjectName("MMM");
    text->setPlainText(toQ(f.MMM));
    EntryDialogKit::place(text, 10.80, 26, 252, 34);
    k.location(14.00, 20, 46);
    InstalmentPlan plan;
    bool planning = false;  // "Parcelamento": the checks of "&Ok", then the plan
    HouseButton* ok = houseButton(&dlg, 13.45, 30, "&Ok", [&] {
        // The flag is read and cleared before any check can return. Left standing after a failed
        // plan, it would turn the next plain Ok into another planning run.
        const bool toPlan = std::exchange(planning, false);
        // These copies come before k.passes() so that the checks see what is on screen. A failed
        // check returns without closing the dialog, and the user can correct the entry.
        f.MSIT = paid->isChecked();
        f.MLAN = automatic->isChecked();
        f.MVAI = pending->isChecked();
        f.MREC = receipt->isChecked();
        f.MFORM = fromQ(form->currentText());
        f.MMM = fromQ(text->toPlainText());
        f.MQTD = std::max(1, qtd);
        if (!k.passes()) return;
        if (toPlan && !DXO0101P(f, plan, screen)) return;
        result = toPlan ? "P" : "A";
        dlg.done(1);
    }, 30, 12);
    houseButton(&dlg, 13.45, 40, "&Desistir", [&] { dlg.done(0); }, 40, 12);
    if (f.mode == "I") {
        houseButton(&dlg, 13.45, 20, "Parcela&mento", [&planning, ok] {
            planning = true;
            ok->click();
        }, 40, 12);
    }
    rt().ui->runDialog(dlg);
    return result;
}

std::string DXO0101A(const std::string& action, EntryScreen& s) { return entryAction(action, s); }

}  // namespace rv
