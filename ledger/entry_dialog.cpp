// The parts both entry dialogs are built from.
#include "ledger/entry_dialog.h"

#include <QComboBox>

#include "framework/house.h"
#include "framework/layout.h"
#include "framework/pickers.h"
#include "framework/records.h"
#include "framework/runtime.h"
#include "framework/tvget.h"
#include "ledger/entry_form.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"

namespace rv {

using namespace reg;

// The key is the user name cut or padded to 8 characters, then the code: user "ANA" with right
// "60" seeks "ANA", five blanks, "60". Without the padding a short name would shift the code and
// never match. A table OPCOES that is not open counts as a refusal.
bool granted(const std::string& code) {
    dbf::Table* t = rt().areas.byAlias("OPCOES");
    const std::string key = padr(left(rt().MUSU, 8), 8) + code;
    const bool ok = t && t->seek(key, false);
    if (!ok) inform("Acesso não permitido para "_cp + alltrim(rt().MUSU));
    return ok;
}

// Keeps references only, and the buttons made by picker, location and differenceButtons capture
// `this`: the kit and the form must live as long as those buttons can be clicked.
EntryDialogKit::EntryDialogKit(HouseDialog& dlg, EntryForm& f, double pickerCol)
    : dlg_(dlg), f_(f), pickerCol_(pickerCol) {}

void EntryDialogKit::say(double row, double col, const std::string& text) { houseSay(&dlg_, row, col, text); }

namespace {

// The one place where a field's options are filled in; text, money and number differ only in the
// type they bind.
TVGet* boundField(QWidget* dlg, const char* name, GetBinding value, double row, double col, double width,
                  const std::string& picture, bool readOnly, std::function<bool(TVGet&)> valid) {
    TVGetOptions o;
    o.name = name;
    o.value = value;
    o.picture = picture;
    o.row = row;
    o.col = col;
    o.width = width;
    o.readOnly = readOnly;
    o.valid = std::move(valid);
    return new TVGet(dlg, o);
}

}  // namespace

TVGet* EntryDialogKit::text(const char* name, std::string& v, double row, double col, double width,
                            const std::string& picture, bool readOnly, std::function<bool(TVGet&)> valid) {
    return boundField(&dlg_, name, GetBinding::of(v), row, col, width, picture, readOnly, std::move(valid));
}

TVGet* EntryDialogKit::money(const char* name, Money& v, double row, double col, double width,
                             const std::string& picture, bool readOnly, std::function<bool(TVGet&)> valid) {
    return boundField(&dlg_, name, GetBinding::of(v), row, col, width, picture, readOnly, std::move(valid));
}

TVGet* EntryDialogKit::number(const char* name, std::int64_t& v, double row, double col, double width,
                              const std::string& picture, bool readOnly) {
    return boundField(&dlg_, name, GetBinding::of(v), row, col, width, picture, readOnly, {});
}

// An int cannot bind to the std::int64_t reference of the other overload, hence this one; its
// field is always editable.
TVGet* EntryDialogKit::number(const char* name, int& v, double row, double col, double width,
                              const std::string& picture) {
    return boundField(&dlg_, name, GetBinding::of(v), row, col, width, picture, false, {});
}

// Takes text rows and columns, not pixels; the row is also kept in "rvRow", since the pixel
// geometry no longer tells it.
void EntryDialogKit::place(QWidget* w, double row, double col, double width, double height) {
    const layout::PxRect r = layout::toPixels(layout::browseBox(row, col, width, height));
    w->setGeometry(r.x, r.y, r.w, r.h);
    w->setProperty("rvRow", row);
}

// Needed after code writes straight into the form, since the fields would go on showing the old
// values.
void EntryDialogKit::refresh() { refreshFields(&dlg_); }

bool EntryDialogKit::passes() {
    // Must come before checkEntry, which refuses a settlement without a date as incomplete.
    // Without MSIT the date stays blank and the entry is refused all the same.
    if (f_.mode == "B" && f_.MSIT && isBlankDate(f_.MDTP)) f_.MDTP = rt().QVDATE();
    bool retro = false;
    const std::string problem = checkEntry(f_, dateToKey(rt().QVDATE()), retro);
    if (!problem.empty()) {
        inform(problem);
        return false;
    }
    // `retro` is set by checkEntry only outside mode "B", so a settlement never asks this
    // question.
    return !retro || ask("Este Lançamento realmente é\rretroativo a mais de 40 dias?"_cp);
}

// On a click the order is action, fields shown again, then focus. An empty `focus` leaves the
// focus alone.
void EntryDialogKit::picker(double row, const char* name, bool enabled, std::function<void()> action,
                            const char* focus) {
    const QString next = QString::fromLatin1(focus);
    HouseButton* b = housePictureButton(&dlg_, row, pickerCol_, "seta", [this, action, next] {
        action();
        refresh();
        // Looked up at the click, not when the button is made, so the target may be created later:
        // the account picker names "XB?", which chartRows builds two rows further down.
        if (QWidget* w = next.isEmpty() ? nullptr : dlg_.findChild<QWidget*>(next)) w->setFocus();
    }, 8, 9, "&?");
    b->setObjectName(name);
    b->setEnabled(enabled);
}

namespace {

// A register's picker over `alias`: a choice (RET_VAL 1) on a record is
// copied into the form; the entries' area is selected again after.
std::function<void()> fromPicker(const EntryForm& f, const char* alias, void (*pick)(int, dbf::WorkAreas&),
                                 std::function<void(dbf::Table&)> take) {
    // Resolved now, so the returned routine holds no reference to the form; only `take` does.
    const char* entries = entriesAlias(f.side);
    return [alias, pick, take, entries] {
        dbf::Table* t = rt().areas.byAlias(alias);
        pick(5, rt().areas);
        if (rt().RET_VAL == 1 && t && !t->eof()) take(*t);
        rt().areas.select(entries);
    };
}

}  // namespace

// Description and CC1 are taken from the same record because together they form the key by which
// loadEntryForm finds the cost centre again. Leaving the register without a choice changes nothing
// in the form.
void EntryDialogKit::accountPicker(double row, bool enabled) {
    EntryForm& f = f_;
    picker(row, "XC?", enabled, [&f] {
        dbf::Table* conta = rt().areas.byAlias("CONTA");
        if (conta) conta->setOrder(1);
        DXO001C(5);
        if (rt().RET_VAL == 1 && conta && !conta->eof()) {
            f.MCCC = conta->getText("DES");
            f.MCC1 = conta->getText("CC1");
            f.MCUSTO = conta->getText("CCC");
        }
        rt().areas.select(entriesAlias(f.side));
    }, "XB?");
}

void EntryDialogKit::subAccountPicker(double row, bool enabled) {
    EntryForm& f = f_;
    // takeSubAccount also replaces the account and cost centre, and may write to SUB at once,
    // before "&Ok": a sub-account with CCC "002" whose account is found only under "001" is itself
    // changed to "001".
    picker(row, "XS?", enabled, fromPicker(f, "SUB", DXO001S, [&f](dbf::Table& sub) { takeSubAccount(f, sub); }),
           "XFOR");
}

void EntryDialogKit::bankPicker(double row, bool enabled) {
    EntryForm& f = f_;
    // Only the code MBAN is saved with the entry; XBAN is the name shown, and both go into the
    // bank check of a settlement.
    picker(row, "XB?", enabled, fromPicker(f, "BANCOS", DXO001B, [&f](dbf::Table& b) {
               f.MBAN = b.getText("COD");
               f.XBAN = b.getText("DES");
           }), "XF?");
}

void EntryDialogKit::sectorPicker(double row, bool enabled) {
    EntryForm& f = f_;
    picker(row, "ST?", enabled, fromPicker(f, "SETOR", DXO001ST, [&f](dbf::Table& st) {
               f.XSET = st.getText("COD");
               f.MSTO = st.getText("DES");
           }), "XF?");
}

void EntryDialogKit::partnerPicker(double row, bool enabled, const char* focus) {
    EntryForm& f = f_;
    picker(row, "XF?", enabled, [&f] {
        const bool pay = f.side == EntrySide::Payable;
        const std::int64_t keep = f.MNUM;
        const bool ran = pay ? rt().routines.run("VAQ030", {"*"}) : rt().routines.run("VAQ035", {"N"});
        dbf::Table* p = rt().areas.byAlias(pay ? "FORNEC" : "CLIEN");
        if (ran && rt().RET_VAL < 2 && p && !p->eof()) {
            f.YFOR = p->getInt("COD");
            f.XFOR = p->getText("GUE");
        } else {
            if (!ran)
                inform(pay ? "O cadastro de fornecedores não está disponível."_cp
                           : "O cadastro de clientes não está disponível."_cp);
            // Unlike the other pickers, leaving without a choice empties the partner: a YFOR of
            // 120 becomes 0. A receipt then fails checkEntry until a partner is chosen.
            f.YFOR = 0;
            f.XFOR = space(pay ? 20 : 30);
        }
        f.MNUM = keep;  // the client register may leave its own
        rt().areas.select(entriesAlias(f.side));
    }, focus);
}

void EntryDialogKit::chartRows(const std::array<std::string, 5>& labels, bool edit, const char* afterPartner) {
    EntryForm& f = f_;
    say(2.37, 1, labels[0]);
    text("MCCC", f.MCCC, 2.37, 6.00, 84, "", true);
    accountPicker(2.37, edit);
    say(3.16, 1, labels[1]);
    text("MSUB", f.MSUB, 3.16, 6.00, 84, "", true);
    subAccountPicker(3.16, edit);
    say(3.95, 1, labels[2]);
    text("XBAN", f.XBAN, 3.95, 6.00, 84, "", true);
    // Does not follow `edit`: the bank must stay selectable in mode "B", because no settlement
    // passes without one.
    bankPicker(3.95, bankPickerEnabled(f));
    say(4.74, 1, labels[3]);
    text("XFOR", f.XFOR, 4.74, 6.00, 84, "", true);
    partnerPicker(4.74, edit, afterPartner);
    say(5.53, 1, labels[4]);
    text("MSTO", f.MSTO, 5.53, 6.00, 84, "", true);
    sectorPicker(5.53, edit);
}

void EntryDialogKit::location(double row, double col, double pickerCol) {
    EntryForm& f = f_;
    text("TTLOC", f.TTLOC, row, col, 83, "", true);
    HouseButton* loc = housePictureButton(&dlg_, row, pickerCol, "seta", [this, &f] {
        dbf::Table* l = rt().areas.byAlias("LOCAIS");
        if (l) l->setOrder(2);
        DXO001L(5);
        // Fixed widths, as loadEntryForm builds it: "CENTRO" with code "3" becomes the name, 14
        // blanks and "3". The approval tests read the first 5 characters.
        if (rt().RET_VAL >= 1 && l && !l->eof()) f.TTLOC = padr(l->getText("DES"), 20) + padr(l->getText("LOC"), 1);
        if (l) l->setOrder(2);
        rt().areas.select(entriesAlias(f.side));
        refresh();
    }, 8, 9, "&?");
    loc->setObjectName("XL?");
}

void EntryDialogKit::differenceButtons(double row, double minusCol, double plusCol) {
    EntryForm& f = f_;
    // Starts from MVAL each time and uses the absolute difference, so repeated clicks do not add
    // up. With MVAL 100.00 and MDIF 5.00, "-" gives 95.00 and a following "+" gives 105.00; a zero
    // difference gives MVAL itself.
    auto difference = [this, &f](bool plus) {
        f.MVAA = f.MVAL;
        if (!f.MDIF.isZero()) {
            const Money d = f.MDIF.abs();
            f.MDIF = plus ? d : -d;
            f.MVAA = f.MVAL + f.MDIF;
        }
        refresh();
    };
    // Captured by value, as the local routine is gone once this method returns.
    houseButton(&dlg_, row, minusCol, "-", [difference] { difference(false); }, 8, 9);
    houseButton(&dlg_, row, plusCol, "+", [difference] { difference(true); }, 8, 9);
}

QComboBox* EntryDialogKit::paymentForms(double row, double col, double width, const std::vector<std::string>& items) {
    auto* form = new QComboBox(&dlg_);
    form->setObjectName("MFORM");
    for (const auto& i : items) form->addItem(toQ(i));
    // A form not in the list gives -1, raised to 0, so the first item is shown. The choice is not
    // written back to MFORM here; the caller reads it from the returned list.
    form->setCurrentIndex(std::max(0, form->findText(toQ(trim(f_.MFORM)))));
    place(form, row, col, width, 12);
    return form;
}

}  // namespace rv
