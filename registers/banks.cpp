// Banks (DXO170 and its button routines CHK_*) and the daily balances typed
// by hand (DXO020, FUN_*, VER_SAL).
#include "registers/banks.h"

#include "framework/codes.h"
#include "framework/house.h"
#include "framework/pickers.h"
#include "framework/qvedit.h"
#include "framework/records.h"
#include "framework/rights.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "framework/tvget.h"
#include "ledger/core/posting.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"

namespace rv {

using namespace reg;

namespace {

// A label on the line of the edit field of text row `row` (labels and
// fields place their rows by different factors).
void sayBeside(QWidget* owner, double row, double col, const std::string& text) {
    // A label given row 10.8 is drawn at 11.7, so the dialogs below can write a label and its
    // field with the same row number.
    houseSay(owner, row * 13.0 / 12.0, col, text);
}

// The caption box of an edit area: a TVBox when BOXCOR is set.
void captionBox(QWidget* owner, double row, double col, double width, double height, const std::string& caption) {
    // Without a box, the caption is plain text 0.6 of a row higher: an area at row 9.0 gets its
    // caption at 8.4, above its labels.
    if (rt().BOXCOR) new TVBox(row, col, width, height, caption, owner);
    else houseSay(owner, row - 0.6, col, caption);
}

}  // namespace

// --- DXO170 ------------------------------------------------------------------------------

void CHK_DATA(BankForm& f) {
    // The fields follow the list's current row. With no row, they become blanks of the full field
    // widths, so no earlier bank's text remains in the form.
    if (f.card.onRecord()) {
        dbf::Table& t = f.card.browse->table();
        f.DES = t.getText("DES");
        f.BAN = t.getText("BAN");
        f.AGE = t.getText("AGE");
        f.CCO = t.getText("CCO");
    } else {
        f.DES = space(20), f.BAN = space(3), f.AGE = space(4), f.CCO = space(15);
    }
    // The form is also filled when no dialog is up, hence the test; with one, the edit fields must
    // be told that their variables changed.
    if (f.dlg) refreshFields(f.dlg);
}

namespace {

// Returns the card to list mode; saving, cancelling and opening the dialog all pass through here.
void bankBrowseState(BankForm& f) { f.card.browsing(); }

}  // namespace

// Opens the edit box: mode 1 starts from blanks, mode 2 from the current row. The mode set here is
// the one the save button later hands to CHK_GRAVA, and while it is not 0 the list's onMove leaves
// the typed fields alone.
void CHK_SAVE(BankForm& f, int mode) {
    if (mode == 2 && !f.card.onRecord()) return;  // nothing to alter
    f.card.editing(mode);
    if (mode == 1) {
        f.DES = space(20), f.BAN = space(3), f.AGE = space(4), f.CCO = space(15);
        if (f.dlg) refreshFields(f.dlg);
    } else {
        // The row is read again, so editing starts from what the table holds now and not from what
        // was copied when the list last moved.
        CHK_DATA(f);
    }
    if (!f.card.fields.empty()) f.card.fields.front()->setFocus();
}

void CHK_GRAVA(BankForm& f, int mode) {
    // Shared by both ways of saving. It fills in just the four typed fields; the bank's code is
    // not among them, so an alteration leaves it as it was.
    auto write = [&f](dbf::Table& t) {
        t.setText("DES", f.DES);
        t.setText("BAN", f.BAN);
        t.setText("AGE", f.AGE);
        t.setText("CCO", f.CCO);
    };
    if (mode == 1) {
        // An empty result means that no bank was appended. Returning here leaves the card in edit
        // mode, so the user can try again without retyping.
        if (appendWithNextCode("BANCOS", "DXOBAN", 2, "Bancos", write).empty()) return;  // told; keeps the typing
    } else if (mode == 2) {
        // Changed meanwhile: the user chose whether to see the other
        // version; refused: the typing stays; deleted: back to the list.
        if (!closes(saveLoaded("BANCOS", f.card.loaded, write, [&f] { CHK_DATA(f); }))) return;
    } else {
        return;
    }
    // The append works with the order DXOBAN, while the list was built on DXOBAND. That order is
    // selected again before the rows are read, since a changed name can also move the bank to
    // another place.
    use("BANCOS", "DXOBAND");
    if (f.card.browse) {
        f.card.browse->refreshRows();
        // The list goes to its first row after a save, so the CHK_DATA below shows the first bank,
        // which need not be the one just saved.
        f.card.browse->goTop();
    }
    bankBrowseState(f);
    CHK_DATA(f);
}

// The typing is dropped by copying the current row over it; nothing has been written to the table
// before this point.
void CHK_CANCEL(BankForm& f) {
    bankBrowseState(f);
    CHK_DATA(f);
}

void CHK_DELE(BankForm& f) {
    if (!deleteListed(f.card.browse, "BANCOS", "Deseja mesmo EXCLUIR este Banco?", "")) return;
    use("BANCOS", "DXOBAND");
    // Value 1 makes the loop in DXO170 build the dialog again, with a list that no longer holds
    // the deleted bank. A refused or failed deletion has returned above and leaves the dialog
    // open.
    f.XOUT = 1;
    if (f.dlg) f.dlg->done(1);
}

namespace {

void bankDialog(BankForm& f) {
    dbf::Table& t = use("BANCOS", "DXOBAND");
    HouseDialog dlg("Bancos", 0, 0, 24, 78, rt().OTELAO);
    dlg.setObjectName("DXO170");
    dlg.setCentred(true);
    f.dlg = &dlg;
    // The form outlives the dialog and is used again after a deletion, so the card starts empty on
    // each pass.
    f.card = ListCard();
    f.card.browse = registerBrowse(
        &dlg, t, "BANCOS", "BANCOS",
        {{"DES", "Banco", 20}, {"BAN", "Código"_cp, 6}, {"AGE", "Agência"_cp, 7}, {"CCO", "Conta", 15}});
    placeBrowse(f.card.browse, 0.5, 1, 225, 96);
    // The routines are given in the order new, alter, delete, leave, save, cancel. The save
    // routine reads card.mode when it is pressed, not when the dialog is built.
    f.card.buttons(dlg, 46,
                   {[&f] { CHK_SAVE(f, 1); }, [&f] { CHK_SAVE(f, 2); }, [&f] { CHK_DELE(f); },
                    [&f, &dlg] {
                        f.XOUT = 2;
                        dlg.done(0);
                    },
                    [&f] { CHK_GRAVA(f, f.card.mode); }, [&f] { CHK_CANCEL(f); }});
    captionBox(&dlg, 9.0, 1, 240, 88, "Banco");
    sayBeside(&dlg, 9.4, 2, " Descrição "_cp);
    sayBeside(&dlg, 10.8, 2, " Cód.Banco "_cp);
    sayBeside(&dlg, 12.2, 2, "   Agência "_cp);
    sayBeside(&dlg, 13.6, 2, "C.Corrente ");
    // The first entry receives the focus when editing starts, so the name field must stay in
    // front.
    f.card.fields = {field(&dlg, "DES", f.DES, 9.4, 10), field(&dlg, "BAN", f.BAN, 10.8, 10),
                     field(&dlg, "AGE", f.AGE, 12.2, 10), field(&dlg, "CCO", f.CCO, 13.6, 10)};
    // Moving through the list refreshes the edit box in mode 0 alone; during an edit it would
    // overwrite what the user has typed.
    f.card.browse->onMove = [&f] {
        if (f.card.mode == 0) CHK_DATA(f);
    };
    f.card.browse->goTop();
    bankBrowseState(f);
    CHK_DATA(f);
    rt().ui->runDialog(dlg);
    // The dialog is a local object and its widgets go with it, so the form drops its pointers to
    // them before this function ends.
    f.dlg = nullptr;
    f.card = ListCard();
}

}  // namespace

void DXO170() {
    ScreenScope screen("19", {"DXOBAN", "DXOPAR"});
    if (!screen) return;
    BankForm f;
    f.DES = space(20), f.BAN = space(3), f.AGE = space(4), f.CCO = space(15);
    // Built again after a deletion; "&Sair", Esc and the window's frame leave.
    do {
        // Cleared on each pass: a 1 left over from a deletion would build the dialog again even
        // after the user closed it with Esc.
        f.XOUT = 0;
        bankDialog(f);
    } while (f.XOUT == 1);
}

// --- VER_SAL -------------------------------------------------------------------------------

int VER_SAL(const std::string& bank) {
    dbf::Table& s = use("SALDOS", "DXOSAL");
    const std::string code = padr(bank, 2);
    if (!s.seek(code, false)) return 0;
    // The date part 99999999 sorts after real dates, so this lands just past the bank's last row.
    // With 12 rows that is place 13; ten back is row 3, one forward is row 4, and rows 4 to 12 are
    // the last nine.
    s.seek(code + "99999999", true);
    s.skip(-10);
    // With fewer than ten rows, the ten steps back end before the start of the file or on another
    // bank's row. Both fail this test, and the table goes to the bank's first row instead.
    if (!s.bof() && !s.eof() && s.currentKey().compare(0, 2, code) == 0) {
        s.skip(1);
        return 10;
    }
    s.seek(code, false);
    return 0;
}

// --- DXO020 ----------------------------------------------------------------------------------

namespace {

// The list's record made current when it is a row of the form's bank.
bool onBankRow(const BalanceForm& f) {
    // SALDOS holds the rows of many banks, so a current record is not enough: its bank code must
    // match too, compared at the key's width of two.
    return f.card.onRecord() && f.card.browse->table().getText("BAN") == padr(f.WBAN, 2);
}

}  // namespace

void FUN_DATA(BalanceForm& f) {
    if (onBankRow(f)) {
        dbf::Table& s = f.card.browse->table();
        f.XDAT = s.getText("DAT");
        f.XVAL = s.getMoney("VAL");
    } else {
        // An empty list shows a blank date and a zero balance, so a bank without rows does not
        // show figures from elsewhere.
        f.XDAT = kBlankDate;
        f.XVAL = Money();
    }
    if (f.dlg) refreshFields(f.dlg);
}

namespace {

void balanceBrowseState(BalanceForm& f) { f.card.browsing(); }

// Whether a row may be written on `date`: another row of the bank that day is asked about.
bool secondRowAllowed(const BalanceForm& f, int others) {
    // No other row that day means no question. Answering no makes FUN_GRAVA return with the typing
    // intact.
    if (others <= 0) return true;
    return ask("Já existe saldo deste banco em "_cp + f.XDAT + ".\rIncluir outro saldo no mesmo dia?");
}

}  // namespace

void FUN_SAVE(BalanceForm& f, int mode) {
    // Altering needs a row of this bank under the cursor; a new row can be started from an empty
    // list.
    if (mode == 2 && !onBankRow(f)) return;
    f.card.editing(mode);
    if (mode == 1) {
        f.XVAL = Money();
        f.XDAT = kBlankDate;
        if (f.dlg) refreshFields(f.dlg);
    } else {
        FUN_DATA(f);
    }
    if (f.card.fields.size() > 0) f.card.fields.front()->setFocus();
}

void FUN_GRAVA(BalanceForm& f, int mode) {
    if (mode != 1 && mode != 2) return;
    // The date is checked before anything is counted or posted, because the count of rows for the
    // day and the posting both depend on it.
    if (!isValidDate(f.XDAT)) {
        inform("Data inválida: informe dia, mês e ano (dd/mm/aaaa)."_cp);
        if (!f.card.fields.empty()) f.card.fields.front()->setFocus();
        return;
    }
    ledger::PostResult r;
    if (mode == 1) {
        if (!secondRowAllowed(f, ledger::rowsOfDay(f.WBAN, f.XDAT))) return;
        r = ledger::addBalanceRow(f.WBAN, f.XDAT, f.XVAL);
    } else {
        const std::uint32_t recno = f.card.loaded.recno;
        dbf::Table& s = table("SALDOS");
        s.goTo(recno);
        // The row being altered would itself be counted for its own day. Correcting just the
        // amount therefore asks nothing, while moving it from the 5th to a 6th that already has a
        // row does. Dates are compared as keys, not as typed text.
        const bool sameDay = !s.eof() && dateToKey(s.getText("DAT")) == dateToKey(f.XDAT);
        if (!sameDay && !secondRowAllowed(f, ledger::rowsOfDay(f.WBAN, f.XDAT))) return;
        r = ledger::alterBalanceRow(recno, f.XDAT, f.XVAL);
    }
    if (!r.ok()) {
        inform(r.message());  // nothing written: the typing stays
        return;
    }
    balanceBrowseState(f);
    VER_SAL(f.WBAN);
    // Closes the dialog with 1 so that DXO020 builds it again and the list is read afresh, as an
    // alteration can change the balances of later rows too.
    f.XOUT = 1;
    if (f.dlg) f.dlg->done(1);
}

void FUN_CANCEL(BalanceForm& f) {
    balanceBrowseState(f);
    FUN_DATA(f);
}

void FUN_DELE(BalanceForm& f) {
    if (!onBankRow(f)) return;
    // The record number is taken while the checked row is current, so the deletion concerns that
    // row even if the table is moved while the question is open.
    const std::uint32_t n = f.card.browse->table().recNo();
    if (!ask("Deseja mesmo excluir este saldo ?")) return;
    const ledger::PostResult r = ledger::deleteBalanceRow(n);
    if (!r.ok()) {
        inform(r.message());
        return;
    }
    f.XOUT = 1;
    if (f.dlg) f.dlg->done(1);
}

namespace {

void balanceDialog(BalanceForm& f) {
    dbf::Table& s = use("SALDOS", "DXOSAL");
    const std::string code = padr(f.WBAN, 2);
    // Places the table near the bank's latest rows before the list is built; the test further down
    // opens the list at that place.
    VER_SAL(f.WBAN);
    HouseDialog dlg("Saldo Bancário"_cp, 0, 0, 24, 72, rt().OTELAO);
    dlg.setObjectName("DXO020");
    dlg.setCentred(true);
    f.dlg = &dlg;
    f.card = ListCard();
    // The bank's name is the same on every row, so the column returns this copy and looks nothing
    // up.
    const std::string name = f.XBAN;
    QvBrowse* browse = registerBrowse(
        &dlg, s, "SALDOS", "SALDOS",
        {QvColumn([name](const dbf::Table&) { return name; }, "Banco", 20), {"DAT", "Data", 10},
         QvColumn([](const dbf::Table& t) { return str(t.getMoney("VAL"), 10, 2); }, "Saldo Final", 10, 1)},
        code);
    placeBrowse(browse, 0.5, 1, 200, 96);
    f.card.browse = browse;
    // The end-of-file test comes first because there is no key to compare there. A bank without
    // rows falls through to goTop.
    if (!s.eof() && s.currentKey().compare(0, 2, code) == 0) browse->goToEntry({s.currentKey(), s.recNo()});
    else browse->goTop();
    f.card.buttons(dlg, 42,
                   {[&f] { FUN_SAVE(f, 1); }, [&f] { FUN_SAVE(f, 2); }, [&f] { FUN_DELE(f); },
                    [&f, &dlg] {
                        f.XOUT = 2;
                        dlg.done(0);
                    },
                    [&f] { FUN_GRAVA(f, f.card.mode); }, [&f] { FUN_CANCEL(f); }});
    captionBox(&dlg, 9.0, 1, 220, 70, "Saldo");
    sayBeside(&dlg, 9.4, 2, "      Banco ");
    sayBeside(&dlg, 10.8, 2, "       Data ");
    // "      Saldo            (final do dia)": the field stands in the gap.
    sayBeside(&dlg, 12.2, 2, "      Saldo ");
    sayBeside(&dlg, 12.2, 27, "(final do dia)");
    TVGet* bank = field(&dlg, "XBAN", f.XBAN, 9.4, 11, "@!", true);
    // The name is for display and is left out of card.fields, which makes the date the first field
    // and the one that gets the focus.
    bank->setEnabled(false);
    f.card.fields = {field(&dlg, "XDAT", f.XDAT, 10.8, 11, "!!/!!/!!!!"),
                     pictureField(&dlg, "XVAL", GetBinding::of(f.XVAL), 12.2, 11, "9999999.99")};
    browse->onMove = [&f] {
        if (f.card.mode == 0) FUN_DATA(f);
    };
    balanceBrowseState(f);
    FUN_DATA(f);
    rt().ui->runDialog(dlg);
    f.dlg = nullptr;
    f.card = ListCard();
}

}  // namespace

void DXO020() {
    ScreenScope screen("21", {"DXOBAN", "DXOSAL"});
    if (!screen) return;
    for (;;) {
        // The balance dialog works on SALDOS, so the banks are selected again before each pick.
        // The loop ends when the pick list returns without a choice.
        dbf::Table& b = use("BANCOS", "DXOBAND");
        DXO001B(5);
        if (rt().RET_VAL != 1 || b.eof()) break;
        // A new form for each bank, so no date, balance or exit flag carries over from the one
        // before.
        BalanceForm f;
        f.WBAN = b.getText("COD");
        f.XBAN = b.getText("DES");
        // Built again after a save or a deletion; "&Sair", Esc and the
        // window's frame go back to the list of banks.
        do {
            f.XOUT = 0;
            balanceDialog(f);
        } while (f.XOUT == 1);
    }
}

void registerBankRoutines() {
    auto& r = rt().routines;
    r.add("DXO170", [](const std::vector<std::string>&) { DXO170(); });
    r.add("DXO020", [](const std::vector<std::string>&) { DXO020(); });
}

}  // namespace rv
