// The continuous settlement (DXO030, DXO060).
#include "ledger/settlement.h"

#include <filesystem>
#include <set>

#include "framework/house.h"
#include "framework/locks.h"
#include "framework/pickers.h"
#include "framework/records.h"
#include "framework/rights.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "framework/tvget.h"
#include "ledger/core/settling.h"
#include "ledger/location_choice.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"

namespace rv {

using namespace reg;
using ledger::EntrySide;

namespace {

// The side picks the alias, the status letter, the wording of the dialogs and the fields written,
// so one set of functions serves payables and receivables.
bool payable(EntrySide side) { return side == EntrySide::Payable; }
std::string aliasOf(EntrySide side) { return payable(side) ? "DXO" : "REC"; }
// The status in SIT that marks an entry as settled: the walk skips entries that have it, and
// settleContinuous refuses them and writes it.
std::string settledStatus(EntrySide side) { return payable(side) ? "P" : "R"; }

// A name looked up by `key` in the order `order` of the open table `alias`
// ("" when not open or not found); the table's order is kept.
std::string nameOf(const std::string& alias, int order, const std::string& key, const std::string& field) {
    dbf::Table* t = rt().areas.byAlias(alias);
    // A table that is not open, one with fewer orders than asked for and a blank key all give "",
    // so callers can show a blank name without checking first.
    if (!t || t->orderCount() < order || isBlank(key)) return "";
    const int was = t->order();
    t->setOrder(order);
    std::string v;
    if (t->seek(key, false)) v = t->getText(field);
    // Only the order is put back; the seek leaves the table on another record.
    t->setOrder(was);
    return v;
}

// The table set: locations, the entries with all their orders, the partner
// register (of the shared product's folder with the marker QVZELVO),
// accounts, banks, balances and, for payables, the purchase orders of the
// shared product when that folder has them.
TableSet settlementTables(EntrySide side) {
    // The shared product's folder, or the network folder when none is set.
    const std::string uxe = rt().DIR_UXE.empty() ? rt().DIRE_REDE : rt().DIR_UXE;
    const bool zelvo = markerExists(rt().DIRE_REDE, "QVZELVO");
    TableSet tables{TableUse("DXOLOC").orders({"DXOLOC", "DXOLOCD"}), payable(side) ? "COMDXO" : "COMREC"};
    // The receivables register is opened as CLIENTES when it is the shared one, the alias
    // loadContinuousSettle looks up.
    if (payable(side))
        tables.push_back(zelvo ? TableUse("KVRFOR").orders({"KVRFOR", "KVRFORG", "KVRFORR"}).in(uxe)
                               : TableUse("DXOFOR"));
    else
        tables.push_back(zelvo ? TableUse("KVRCLI")
                                     .as("CLIENTES")
                                     .orders({"KVRCLI", "KVRCLIG", "KVRCLIR", "KVRCLIC", "KVRCLIF"})
                                     .in(uxe)
                               : TableUse("DXOCLI"));
    tables.push_back(TableUse("DXOCTA").orders({"DXOCTA"}));
    tables.push_back("DXOBAN");
    tables.push_back("DXOSAL");
    // Looked for only in DIR_UXE, without the fallback used for the register, and added only when
    // the file is found there.
    if (payable(side) && !rt().DIR_UXE.empty() && !findInFolder(rt().DIR_UXE, "KVRORD.DBF").str().empty())
        tables.push_back(TableUse("KVRORD").orders({"KVRORD", "KVRORDN", "KVRORDP"}).in(rt().DIR_UXE));
    return tables;
}

// The date dialog: false when left with "&Desistir".
bool dateDialog(std::string& date, const std::string& name) {
    bool ok = false;
    HouseDialog dlg("Baixa de Lançamentos"_cp, 5, 30, 13, 70, rt().OTELAO);
    dlg.setObjectName(name);
    houseSay(&dlg, 1.00, 2, "Baixar Lançamentos de"_cp);
    // The field is bound to the caller's string, so the date typed is already there when the
    // dialog closes.
    new TVGet(&dlg, fieldAt("MDAT", GetBinding::of(date), 1.00, 14, 44, "99/99/9999"));
    houseButton(&dlg, 3.50, 2, "&Ok", [&] {
        // Returning without done() keeps the dialog open, so the user can correct the date.
        if (!isValidDate(date)) {
            inform("Data inválida: informe dia, mês e ano (dd/mm/aaaa)."_cp);
            return;
        }
        ok = true;
        dlg.done(1);
    }, 58, 12);
    houseButton(&dlg, 3.50, 12, "&Desistir", [&] { dlg.done(0); }, 58, 12);
    rt().ui->runDialog(dlg);
    return ok;
}

// The settle dialog of one entry: "A" settle (the check passed), "P" next,
// "D" back to the date dialog.
std::string settleDialog(ContinuousSettle& s, const std::string& name) {
    const bool pay = payable(s.side);
    // "D" is the starting value, so a dialog closed without any of its buttons ends the walk as
    // "&Encerrar" does.
    std::string result = "D";
    // Copies for the read-only fields, which need strings to bind to. The bank name is bound in
    // `s` itself, because the picker changes it.
    std::string due = s.due, des = s.description, account = s.account, partner = s.partner;
    Money amount = s.amount;
    HouseDialog dlg(pay ? "Baixa de Lançamentos (Ctas a Pagar)"_cp : "Baixa de Lançamentos (Ctas a Receber)"_cp, 15,
                    6, 27, 72, rt().OTELAO);
    dlg.setObjectName(name);
    dlg.setCentred(pay);
    new TVBox(1.92, 31, 94, 55, pay ? "Pagto" : "Recto", &dlg);
    // Adds a read-only field; DES is the wide one. The std::string makes the comparison one of
    // text, not of pointers.
    auto shown = [&dlg](const char* field, std::string& v, double row) {
        TVGetOptions o = fieldAt(field, GetBinding::of(v), row, 6.00, field == std::string("DES") ? 164 : 84);
        o.readOnly = true;
        new TVGet(&dlg, o);
    };
    houseSay(&dlg, 0.00, 1, "      Data ");
    {
        TVGetOptions o = fieldAt("DAT", GetBinding::of(due), 0.00, 6.00, 44, "99/99/9999");
        o.readOnly = true;
        new TVGet(&dlg, o);
    }
    houseSay(&dlg, 0.79, 1, " Descrição "_cp);
    shown("DES", des, 0.79);
    houseSay(&dlg, 1.58, 1, "        R$ ");
    {
        TVGetOptions o = fieldAt("VAA", GetBinding::of(amount), 1.58, 6.00, 44, "9999999.99");
        o.readOnly = true;
        new TVGet(&dlg, o);
    }
    houseSay(&dlg, 2.37, 1, pay ? "     Conta " : "   C.Custo ");
    shown("CCC", account, 2.37);
    houseSay(&dlg, 3.15, 1, "     Banco ");
    shown("XBAN", s.bankName, 3.15);
    if (pay) {
        // The bank picker of the entry dialog; the focus stays here.
        HouseButton* b = housePictureButton(&dlg, 3.15, 25.10, "seta", [&s, &dlg] {
            // The picker works on a name and code pair. Both go back to `s`: the name is what the
            // dialog shows, the code is the bank the posting moves.
            FilterPair bank{s.bankName, s.bank};
            DXO0041(bank);
            s.bankName = bank.name;
            s.bank = bank.code;
            // Back to order 1, which continuousSettlement set before the walk.
            if (dbf::Table* banks = rt().areas.byAlias("BANCOS")) banks->setOrder(1);
            refreshFields(&dlg);
        }, 8, 9, "&?");
        b->setObjectName("XB?");
    }
    houseSay(&dlg, 3.99, 1, pay ? "    Fornec " : "   Cliente ");
    shown("GUE", partner, 3.99);
    houseSay(&dlg, 2.37, 26, pay ? "Dados do Pagto" : "Dados do Recto");
    houseSay(&dlg, 3.16, 21, "      Data ");
    // Date, value and document are edited in the working values only; the tables change when
    // settleContinuous runs.
    new TVGet(&dlg, fieldAt("DTP", GetBinding::of(s.paymentDate), 3.16, 26, 44, "99/99/9999"));
    houseSay(&dlg, 3.95, 21, "        R$ ");
    new TVGet(&dlg, fieldAt("VAL", GetBinding::of(s.value), 3.95, 26, 44, "9999999.99"));
    houseSay(&dlg, 4.74, 21, " Documento ");
    new TVGet(&dlg, fieldAt("DOC", GetBinding::of(s.document), 4.74, 26, 44));
    houseButton(&dlg, 5.00, 2, "&Baixar", [&] {
        // Checked before the dialog closes, so a refusal leaves it open with what was typed.
        const std::string problem = pay ? DXO030CH(s) : REC030CH(s);
        if (!problem.empty()) {
            inform(problem);
            return;
        }
        result = "A";
        dlg.done(1);
    }, 40, 12);
    // Closes with the same code as "&Baixar"; only `result` tells the two apart.
    houseButton(&dlg, 5.00, 11, "&Próximo"_cp, [&] {
        result = "P";
        dlg.done(1);
    }, 40, 12);
    houseButton(&dlg, 5.00, 20, "&Encerrar", [&] {
        result = "D";
        dlg.done(0);
    }, 40, 12);
    rt().ui->runDialog(dlg);
    return result;
}

// The walk of one day of the location: every open entry due on `day`
// (yyyymmdd) offered once, until the day ends or the user leaves with
// "&Encerrar".
void walkDay(EntrySide side, const std::string& loc, const std::string& day, const std::string& name) {
    dbf::Table& t = use(aliasOf(side));
    // Record numbers, because a settlement rewrites the fields the order is built on while the
    // record number stays. With open records 7, 9 and 12, settling 7 and passing over 9 makes the
    // third search skip both and stop at 12.
    std::set<std::uint32_t> offered;
    for (;;) {
        // The seek below needs the location and date order, so it is set again on each pass, after
        // the dialog and the posting have used the tables.
        t.setOrder(3);
        std::uint32_t next = 0;
        for (t.seek(loc + day, true); !t.eof(); t.skip()) {
            // The order keeps a location's day together, so the first record outside it ends the
            // search.
            if (t.getText("LOC") != loc || dateToKey(t.getText("DAT")) != day) break;
            if (t.getText("SIT") == settledStatus(side) || offered.count(t.recNo())) continue;
            next = t.recNo();
            break;
        }
        if (next == 0) return;
        // Noted before the dialog opens, so an entry passed over, or one whose settlement was
        // refused, does not come back in this walk. Choosing the day again starts with an empty
        // set.
        offered.insert(next);
        // The search stopped on this record, so the table still stands on the entry to load.
        ContinuousSettle s = loadContinuousSettle(side, t);
        const std::string choice = settleDialog(s, name + "A");
        if (choice == "D") return;
        if (choice != "A") continue;
        const ContinuousOutcome o = settleContinuous(s);
        // Shown whether or not the entry was settled: a settlement that succeeded can still report
        // an order that was not marked.
        if (!o.message.empty()) inform(o.message);
        if (o.ok) rt().ANDAR = "A";
    }
}

void continuousSettlement(EntrySide side) {
    const std::string name = payable(side) ? "DXO030" : "DXO060";
    const TableSet tables = settlementTables(side);
    ScreenScope screen(payable(side) ? "53" : "56", tables);
    // The location is asked for only when the screen could be opened.
    if (!screen || !chooseLocation(tables)) return;
    const std::string loc = table("LOCAIS").getText("LOC");
    use("BANCOS").setOrder(1);
    dbf::Table& t = use(aliasOf(side));
    t.setOrder(3);
    // Yesterday is proposed the first time; later rounds propose the day last walked or the date
    // last typed.
    std::string date = addDays(rt().QVDATE(), -1);
    while (dateDialog(date, name)) {
        // The first open entry of the location from the date on.
        std::string day;
        // The key has the date as yyyymmdd, so its text order is the order of the days. The loop
        // passes settled entries and ends at the first open one or where the location ends.
        for (t.seek(loc + dateToKey(date), true); !t.eof() && t.getText("LOC") == loc; t.skip())
            if (t.getText("SIT") != settledStatus(side)) {
                day = dateToKey(t.getText("DAT"));
                break;
            }
        if (day.empty()) {
            inform("Não tem baixas p/esta data\rou superior."_cp);
            continue;
        }
        // The dialog then returns with the day really walked: asking for the 5th when the first
        // open entry is due on the 8th walks the 8th and shows it next.
        date = keyToDate(day);
        walkDay(side, loc, day, name);
    }
}

}  // namespace

ContinuousSettle loadContinuousSettle(EntrySide side, const dbf::Table& t) {
    ContinuousSettle s;
    s.side = side;
    s.recno = t.recNo();
    s.due = t.getText("DAT");
    s.description = t.getText("DES");
    s.value = t.getMoney("VAL");
    // An entry with VAA 0.00 and VAL 150.00 shows 150.00.
    s.amount = t.getMoney("VAA").cents() > 0 ? t.getMoney("VAA") : s.value;
    s.account = t.getText("CCC");
    s.bank = t.getText("BAN");
    s.bankName = padr(nameOf("BANCOS", 1, s.bank, "DES"), 20);
    // Code 0 means no partner, and the name stays blank. Other codes are looked up as six
    // characters, right-aligned: 42 becomes four spaces and "42".
    const std::int64_t code = t.getInt(payable(side) ? "FOR" : "CLI");
    s.partner = padr(code == 0 ? "" : nameOf(payable(side) ? "FORNEC" : "CLIENTES", 1, str(code, 6), "GUE"), 20);
    s.paymentDate = isBlankDate(t.getText("DTP")) ? rt().QVDATE() : t.getText("DTP");
    s.document = t.getText("DOC");
    return s;
}

std::string DXO030CH(const ContinuousSettle& s) {
    // The date is checked first, so when both date and bank are wrong only the date is reported.
    if (std::string p = ledger::settleDateProblem(s.paymentDate); !p.empty()) return p;
    return ledger::settleBankProblem(s.side, s.bank, s.bankName);
}

// The side travels in `s`, so one check serves both.
std::string REC030CH(const ContinuousSettle& s) { return DXO030CH(s); }

// Checks the values, locks the entry, reads it again under the lock, posts and releases. Each
// refusal before the posting returns with `ok` false and nothing written.
ContinuousOutcome settleContinuous(const ContinuousSettle& s) {
    ContinuousOutcome out;
    const std::string alias = aliasOf(s.side);
    dbf::Table* t = rt().areas.byAlias(alias);
    if (!t) {
        out.message = "Tabela "_cp + alias + " não está aberta."_cp;
        return out;
    }
    // Repeated here, so the rule also holds for a caller that did not come through the dialog.
    if (std::string p = DXO030CH(s); !p.empty()) {
        out.message = p;
        return out;
    }
    // 0 is the value of a ContinuousSettle that was never loaded from a record.
    if (s.recno == 0 || s.recno > t->recCount()) {
        out.message = "Registro não encontrado: outro usuário pode tê-lo excluído."_cp;
        return out;
    }
    // The entry first, held until the money is in; then checked as it stands.
    const bool held = t->isRecordLocked(s.recno);
    if (!held && !LOCK_WITH([t, n = s.recno] { return t->lockRecord(n); }, alias)) {
        out.message = "Informações em uso por outro usuário ("_cp + alias + ").\rO lançamento não foi baixado."_cp;
        return out;
    }
    // A lock the caller already had before this call stays with the caller.
    auto release = [&] {
        if (!held) t->unlock();
    };
    // Read again under the lock: another workstation may have deleted or settled the entry while
    // the dialog was open.
    t->goTo(s.recno);
    if (t->deleted()) {
        release();
        out.message = "Registro não encontrado: outro usuário pode tê-lo excluído."_cp;
        return out;
    }
    if (t->getText("SIT") == settledStatus(s.side)) {
        release();
        out.message = "Este Lançamento ja foi baixado."_cp;
        return out;
    }
    // Taken before the posting, because writeEntry replaces DAT with the payment date and this
    // value has to end up in DTP.
    const std::string due = t->getText("DAT");
    const std::string noc = payable(s.side) ? t->getText("NOC") : std::string();
    // The entry's money as settled here: the value paid on the bank and day
    // of the dialog, its own account.
    ledger::Posting p = ledger::settlePosting(ledger::entryMoneyOf(s.side, t->getText("COD"), s.bank, s.paymentDate,
                                                                   t->getText("CCC"), t->getText("CC1"), s.value));
    p.entryAlias = alias;
    p.entryRecno = s.recno;
    p.writeEntry = [&s, due](dbf::Table& e) {
        e.setText("DOC", s.document);
        e.setText("DTP", due);
        e.setText("DAT", s.paymentDate);
        e.setMoney("VAL", s.value);
        e.setText("SIT", settledStatus(s.side));
        // The money went to this bank: the entry says so (the Balance rule).
        e.setText("BAN", s.bank);
        // VAL now holds what was received, so VAA keeps the amount shown before: VAL 100.00 with
        // VAA 0.00, received as 90.00, ends as VAL 90.00 and VAA 100.00.
        if (!payable(s.side)) e.setMoney("VAA", s.amount);
    };
    // The purchase order marked paid goes with the payment, in its
    // transaction (only an order not blank in its first four characters).
    ledger::OrderPaidMark mark(isBlank(left(noc, 4)) ? std::string() : noc);
    const ledger::PostResult r =
        ledger::postMarkingOrderPaid(p, mark, std::filesystem::path(t->path()).parent_path().string());
    // Released before the result is looked at, so success and refusal both give the lock back.
    release();
    if (!r.ok()) {
        out.message = r.message();
        return out;
    }
    // The settlement stands even when the order could not be marked: `ok` is true and the message
    // only informs.
    if (mark.refused()) out.message = ledger::orderNotMarked(noc);
    out.ok = true;
    return out;
}

void DXO030() { continuousSettlement(EntrySide::Payable); }
void DXO060() { continuousSettlement(EntrySide::Receivable); }

// Makes both screens callable by name; the arguments are ignored.
void registerSettlementRoutines() {
    auto& r = rt().routines;
    r.add("DXO030", [](const std::vector<std::string>&) { DXO030(); });
    r.add("DXO060", [](const std::vector<std::string>&) { DXO060(); });
}

}  // namespace rv
