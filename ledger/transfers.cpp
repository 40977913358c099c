// Bank and account transfers (DXO004, DXO004X).
#include "ledger/transfers.h"


#include "framework/house.h"
#include "framework/locks.h"
#include "framework/records.h"
#include "framework/rights.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "framework/tvget.h"
#include "ledger/core/posting.h"
#include "ledger/location_choice.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"

namespace rv {

using namespace reg;

namespace {

// Padded to 39, the length of MDES.
std::string defaultReason(bool accounts) {
    return padr(accounts ? "TRANSFERÊNCIA CONTAS/C.CUSTO"_cp : "TRANSFERÊNCIA BANCÁRIA"_cp, 39);
}

// Blanks of full width rather than empty strings: 15 and 3 characters for an account, 20 and 2 for
// a bank.
void blankSide(FilterPair& p, bool accounts) {
    p.name = space(accounts ? 15 : 20);
    p.code = space(accounts ? 3 : 2);
}

void redraw(QWidget* field) {
    // A null pointer or another kind of widget gives a null cast, and nothing is redrawn.
    if (auto* g = qobject_cast<TVGet*>(field)) g->Refresh();
}

void focusNext(QWidget* field) {
    // The null test matters because DXO004X1 and DXO004X2 take the field as optional.
    if (field && field->nextInFocusChain()) field->nextInFocusChain()->setFocus(Qt::TabFocusReason);
}

// The transfer's code: "dd/mm/yyyy" + "hh:mm" of the clock.
std::string transferCode() {
    // The clock is read once, so date and time belong to the same moment even at midnight.
    const DateTime n = rt().clock.now();
    return formatDate(n.date) + n.hourMinute();
}

// Writes one entry of the transfer, settled (the posting's append): the
// payable paid on the origin, the receivable received on the destination.
void writeEntry(dbf::Table& t, const TransferForm& f, const FilterPair& side, const std::string& code,
                const std::string& text, const char* status) {
    t.setText("COD", code);
    t.setText("DES", f.MDES);
    // Due date and payment date are the same, and below VAL equals VAA: the entry is born settled
    // in full.
    t.setText("DAT", f.MDAT);
    t.setText("DTP", f.MDAT);
    t.setText("DOC", f.MDOC);
    t.setMoney("VAL", f.MVAL);
    t.setMoney("VAA", f.MVAL);
    t.setText("SIT", status);
    t.setLogical("LAN", false);
    // Only the first character of the location code is stored.
    t.setText("LOC", left(f.MLOC, 1));
    t.setMemo("TEXTO", text);
    // An account transfer fills the account and its cost centre and sets no bank; a bank transfer
    // does the reverse.
    if (f.accounts) {
        t.setText("CCC", side.name);
        t.setText("CC1", side.code);
    } else {
        t.setText("BAN", side.code);
    }
}

}  // namespace

TransferForm newTransfer(bool accounts, const std::string& loc, const std::string& locName) {
    TransferForm f;
    f.accounts = accounts;
    f.MLOC = loc;
    f.MLOD = locName;
    f.MDAT = rt().QVDATE();
    // Comes after `accounts` is set, since the reason and the widths of both sides depend on it.
    resetTransfer(f);
    return f;
}

void resetTransfer(TransferForm& f) {
    f.MDES = defaultReason(f.accounts);
    f.MVAL = Money();
    f.MDOC = space(10);
    blankSide(f.origin, f.accounts);
    blankSide(f.destination, f.accounts);
}

// Reports the first problem found, in the order sides, value, date, equal sides. Banks are
// compared by code alone, accounts by name and cost centre together, so the same account name
// under two cost centres is a valid transfer.
std::string checkTransfer(const TransferForm& f) {
    if (f.accounts) {
        // An account counts as chosen when the first two characters of its name are not both
        // blank.
        if (isBlank(left(f.origin.name, 2)) || isBlank(left(f.destination.name, 2)))
            return "Informar as contas (origem/destino)!";
    } else if (isBlank(f.origin.code) || isBlank(f.destination.code)) {
        return "Informar os bancos (origem/destino)!";
    }
    // At least one cent, which also refuses negative values; a negative one would turn the
    // direction of the transfer round.
    if (f.MVAL.cents() < 1) return "Valor deve ser informado!";
    // Asks whether the value fits the VAL field of the open DXO table; when DXO is not open this
    // test is skipped.
    if (const dbf::Table* t = rt().areas.byAlias("DXO"))
        if (std::string wide = ledger::valueTooWide(*t, "VAL", f.MVAL); !wide.empty())
            return wide + "\rNada foi transferido.";
    if (!isValidDate(f.MDAT)) return "Data inválida: informe dia, mês e ano (dd/mm/aaaa)."_cp;
    // The same side twice would book a pair that moves nothing.
    if (f.accounts ? trim(f.origin.name) == trim(f.destination.name) && trim(f.origin.code) == trim(f.destination.code)
                   : trim(f.origin.code) == trim(f.destination.code))
        return f.accounts ? "Origem e destino devem ser contas diferentes!" : "Origem e destino devem ser bancos diferentes!";
    return {};
}

std::string transferQuestion(const TransferForm& f) {
    // The value is formatted to ten places and then trimmed, so 150 appears as 150.00 without
    // leading blanks.
    return "Deseja mesmo transferir R$ " + alltrim(str(f.MVAL, 10, 2)) + "\r" + (f.accounts ? "da conta " : "do ") +
           trim(f.origin.name) + "\r" + "p/ " + trim(f.destination.name) + "?";
}

std::string transferText(const TransferForm& f, const std::string& user) {
    return std::string(f.accounts ? "Transferencia da conta " : "Transferencia do banco ") + trim(f.origin.name) +
           " p/ " + trim(f.destination.name) + " pelo usuario " + trim(user);
}

TransferOutcome writeTransfer(const TransferForm& f) {
    TransferOutcome out;
    // Checked again although the dialog has done so, so that no caller can write an unchecked
    // form.
    out.message = checkTransfer(f);
    if (!out.message.empty()) return out;
    // Text and code are made once and given to both entries; the shared code is what ties the pair
    // together.
    const std::string text = transferText(f, rt().MUSU);
    const std::string code = transferCode();
    // Both entries, the money and both statuses in one posting: the pair
    // is appended under the posting's locks, already paid and received, so
    // no other workstation ever sees it open; a refusal leaves nothing.
    ledger::Posting p;
    // Moving 200.00 from bank 01 to bank 02 posts -200.00 on 01 and +200.00 on 02, both on the
    // transfer date. An account transfer adds no bank movement, only the two entries.
    if (!f.accounts) {
        p.banks.push_back({f.origin.code, f.MDAT, -f.MVAL});
        p.banks.push_back({f.destination.code, f.MDAT, f.MVAL});
    }
    // The callbacks hold references to locals of this function, which is sound because post() is
    // called before it returns.
    p.appends.push_back({"DXO", [&](dbf::Table& e) { writeEntry(e, f, f.origin, code, text, "P"); }});
    p.appends.push_back({"REC", [&](dbf::Table& e) { writeEntry(e, f, f.destination, code, text, "R"); }});
    const ledger::PostResult r = ledger::post(p);
    if (!r.ok()) {
        out.message = r.message() + "\rNada foi transferido.";
        return out;
    }
    // The record numbers are read in the order the appends were pushed: DXO first, REC second.
    out.payable = r.appended.at(0);
    out.receivable = r.appended.at(1);
    out.ok = true;
    return out;
}

// --- pickers ---------------------------------------------------------------------------------

namespace {

std::string pickAccount(FilterPair& account, QWidget* field) {
    dbf::Table* c = rt().areas.byAlias("CONTA");
    // Set before the picker opens, which then leaves its choice as the current record of CONTA.
    if (c) c->setOrder(1);
    DXO001C(5);
    // Without a choice, or with the table closed or at its end, the side is blanked, so an earlier
    // account does not survive a cancelled picker.
    if (rt().RET_VAL == 1 && c && !c->eof()) {
        account.name = c->getText("DES");
        account.code = c->getText("CC1");
    } else {
        account.name = space(15);
        account.code = space(3);
    }
    redraw(field);
    // Makes DXO the selected area again after the picker.
    if (rt().areas.byAlias("DXO")) rt().areas.select("DXO");
    focusNext(field);
    return account.name;
}

}  // namespace

std::string DXO004X1(FilterPair& account, QWidget* field) { return pickAccount(account, field); }
std::string DXO004X2(FilterPair& account, QWidget* field) { return pickAccount(account, field); }

// --- the screens ---------------------------------------------------------------------------

namespace {

void transferDialog(TransferForm& f) {
    const bool acc = f.accounts;
    HouseDialog dlg((acc ? "Transferência Contas ("_cp : "Transferência Bancária ("_cp) + trim(f.MLOD) + ")", 15, 8,
                    28, 74, rt().OTELAO);
    dlg.setObjectName(acc ? "DXO004X" : "DXO004");
    dlg.setCentred(true);
    houseSay(&dlg, 0.00, 1, " Data ");
    new TVGet(&dlg, fieldAt("MDAT", GetBinding::of(f.MDAT), 0.00, 6.00, 44, "99/99/9999"));
    houseSay(&dlg, 0.79, 1, " Motivo ");
    new TVGet(&dlg, fieldAt("MDES", GetBinding::of(f.MDES), 0.79, 6.00, 164, "@!"));
    houseSay(&dlg, 1.58, 1, " Valor R$ ");
    new TVGet(&dlg, fieldAt("MVAL", GetBinding::of(f.MVAL), 1.58, 6.00, 44, "9999999.99"));
    houseSay(&dlg, 2.37, 1, acc ? "           Contas " : "           Bancos ");
    // Returns the field, because the picker buttons need it to redraw the name and move the focus
    // on. It is read-only, so a name can only come from a picker, together with its code.
    auto side = [&dlg](const char* name, std::string& v, double row) {
        TVGetOptions o = fieldAt(name, GetBinding::of(v), row, 6.00, 64);
        o.readOnly = true;
        return new TVGet(&dlg, o);
    };
    houseSay(&dlg, 3.15, 1, " Origem ");
    TVGet* origin = side("XBAN", f.origin.name, 3.15);
    houseSay(&dlg, 3.99, 1, " Destino ");
    TVGet* destination = side("XBA1", f.destination.name, 3.99);
    houseSay(&dlg, 4.84, 1, " Documento ");
    TVGet* doc = new TVGet(&dlg, fieldAt("MDOC", GetBinding::of(f.MDOC), 4.84, 6.00, 44));
    // The field pointer is captured by value, as the local variable; the form by reference, so the
    // choice lands in the caller's form.
    HouseButton* b1 = housePictureButton(&dlg, 3.15, 21.24, "seta", [&f, origin, acc] {
        if (acc) DXO004X1(f.origin, origin);
        else DXO0041(f.origin, origin);
    }, 8, 9, "&?");
    b1->setObjectName("ORIGEM?");
    // The bank picker of the destination is also given the document field, which is why `doc` is
    // created before the buttons.
    HouseButton* b2 = housePictureButton(&dlg, 3.99, 21.24, "seta", [&f, destination, doc, acc] {
        if (acc) DXO004X2(f.destination, destination);
        else DXO0042(f.destination, destination, doc);
    }, 8, 9, "&?");
    b2->setObjectName("DESTINO?");
    houseButton(&dlg, 5.50, 6, "&Ok", [&] {
        // DXO0043 / DXO004X3.
        if (std::string problem = checkTransfer(f); !problem.empty()) {
            inform(problem);
            return;
        }
        // Asked only once the form has passed its checks; answering no leaves the dialog and its
        // values as they are.
        if (!ask(transferQuestion(f))) return;
        const TransferOutcome o = writeTransfer(f);
        if (!o.ok) {
            inform(o.message);
            return;
        }
        // The dialog stays open for another transfer with the same date and location. The fields
        // are bound to `f`, so they must be refreshed to show the defaults.
        resetTransfer(f);
        refreshFields(&dlg);
    }, 30, 12);
    houseButton(&dlg, 5.50, 19, "&Desistir", [&] { dlg.done(0); }, 40, 12);
    rt().ui->runDialog(dlg);
}

void transferScreen(bool accounts) {
    TableSet tables{TableUse("DXOLOC").orders({"DXOLOC", "DXOLOCD"}), "COMREC", "COMDXO"};
    // Only bank transfers move balances, so only they open the bank and balance tables; account
    // transfers open the accounts instead.
    if (accounts) {
        tables.push_back(TableUse("DXOCTA").orders({"DXOCTA"}));
    } else {
        tables.push_back("DXOBAN");
        tables.push_back("DXOSAL");
    }
    ScreenScope screen("51", tables);
    // Leaves before any form is built when the screen is refused or no location is chosen.
    if (!screen || !chooseLocation(tables)) return;
    const dbf::Table& l = table("LOCAIS");
    // Location code and name are taken from the record chooseLocation left current in LOCAIS.
    TransferForm f = newTransfer(accounts, l.getText("LOC"), l.getText("DES"));
    use("REC").setOrder(3);
    use("DXO").setOrder(3);
    if (!accounts) use("BANCOS").setOrder(2);
    transferDialog(f);
}

}  // namespace

void DXO004() { transferScreen(false); }
void DXO004X() { transferScreen(true); }

void registerTransferRoutines() {
    auto& r = rt().routines;
    r.add("DXO004", [](const std::vector<std::string>&) { DXO004(); });
    r.add("DXO004X", [](const std::vector<std::string>&) { DXO004X(); });
}

}  // namespace rv
