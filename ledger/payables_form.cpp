// The payables entry's form model: values, enable rules, checks and saves.
#include "ledger/payables_form.h"

#include <cstdio>

#include "framework/locks.h"
#include "framework/runtime.h"
#include "ledger/core/posting.h"
#include "ledger/core/settling.h"
#include "ledger/payables_entry.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "registers/chart_util.h"

namespace rv {

using namespace reg;

// Carries a payables entry between the DXO table and its form, and saves it together with its
// ledger posting. A form is filled blank or from the current record, small rule functions say what
// may be edited, checkPayable accepts or refuses it, and one of two save functions writes it. A
// changed entry is locked through `loaded`, so its form must come from loadPayableForm. Settling,
// altering or undoing a payment goes through ledger::post, which receives the entry's own write as
// a callback.
std::string paymentFormCode(const std::string& text) {
    const std::string t = trim(text);
    if (t == "Cheque") return "C";
    if (t == "Dinheiro") return "D";
    if (t == "Deposito") return "P";
    if (t == "Boleto") return "B";
    return "T";
}

// Reverses paymentFormCode for its five codes. "P" has no test of its own and comes out through
// the last line, as does any code not listed.
std::string paymentFormText(const std::string& code) {
    if (code == "D") return "Dinheiro";
    if (code == "C") return "Cheque";
    if (code == "T") return "Cartao";
    if (code == "B") return "Boleto";
    return "Deposito";
}

namespace {

// Looks `key` up in the open table `alias` by the order `order` (tag name)
// and returns its field `field` ("" when absent); the order `restore` is
// selected again afterwards.
std::string lookUp(const std::string& alias, const std::string& order, const std::string& key,
                   const std::string& field, int restore = 1) {
    dbf::Table* t = rt().areas.byAlias(alias);
    if (!t || !t->setOrder(order)) return "";
    std::string v;
    if (!isBlank(key) && t->seek(key, false)) v = t->getText(field);
    // `restore` is a position, not a tag name. Zero, or a number beyond the table's orders, leaves
    // the search order selected.
    if (restore > 0 && restore <= t->orderCount()) t->setOrder(restore);
    return v;
}

// Also runs before a load, so a field the record cannot fill, such as MSUB without a SUB, stays
// blank.
void blankForm(PayableForm& f) {
    f.MDAT = rt().QVDATE();
    f.MDES = space(40);
    f.MDTP = f.MDTE = f.MEFE = f.MAPR = kBlankDate;
    f.MDOC = space(10);
    f.MDFI = space(20);
    f.MNOC = space(8);
    f.MFORM = " ";
    f.MCCC = space(50);
    f.MCC1 = "001";
    f.MCUSTO = space(20);
    f.XSUB = space(10);
    f.MSUB = space(30);
    f.MBAN = space(2);
    f.XBAN = space(20);
    f.XFOR = space(20);
    f.XSET = space(2);
    f.MSTO = space(20);
    f.XCRT = space(2);
    f.MCRT = space(20);
}

}  // namespace

PayableForm newPayableForm(const std::string& ttloc) {
    PayableForm f;
    f.mode = "I";
    blankForm(f);
    f.TTLOC = ttloc;
    if (dbf::Table* b = rt().areas.byAlias("BANCOS")) {
        // Exactly one bank: it is the entry's.
        b->goTop();
        if (!b->eof()) {
            const std::uint32_t first = b->recNo();
            b->skip();
            if (b->eof()) {
                // The skip ran off the end, which proves there is one bank but leaves no record to
                // read; hence the return to the first.
                b->goTo(first);
                f.MBAN = b->getText("COD");
                f.XBAN = b->getText("DES");
            }
        }
    }
    f.openDes = f.MDES;
    f.openDat = f.MDAT;
    f.openCcc = f.MCCC;
    f.openCc1 = f.MCC1;
    return f;
}

PayableForm loadPayableForm(const dbf::Table& t, const std::string& mode) {
    PayableForm f;
    f.mode = mode;
    blankForm(f);
    f.loaded = loadedRecord(t);
    f.MDAT = t.getText("DAT");
    f.MDES = t.getText("DES");
    f.MDTP = t.getText("DTP");
    f.MDTE = t.getText("DTE");
    f.MEFE = t.getText("EFE");
    f.MAPR = t.getText("APR");
    f.MDOC = t.getText("DOC");
    f.MDFI = t.getText("DFI");
    f.MNOC = t.getText("NOC");
    f.MMM = t.getMemo("TEXTO");
    f.MVAL = t.getMoney("VAL");
    f.MVAA = t.getMoney("VAA");
    f.MDIF = t.getMoney("DIF");
    // PED is text in the table: 123 is stored right-aligned in eight characters and turned back
    // into a number here.
    f.MPED = std::int64_t(val(t.getText("PED")));
    f.MSIT = t.getText("SIT") == "P";
    f.MLAN = t.getLogical("LAN");
    f.MVAI = t.getLogical("VAI");
    f.MFORM = paymentFormText(t.getText("FORM"));
    f.MCCC = t.getText("CCC");
    f.MCC1 = t.getText("CC1");
    f.XSUB = t.getText("SUB");
    f.MBAN = t.getText("BAN");
    f.XSET = t.getText("SET");
    f.XCRT = t.getText("CRT");
    f.YFOR = t.getInt("FOR");
    // A zero amount paid is taken as the full value. Otherwise settling an entry of 100.00 would
    // give a shortfall of 100.00.
    if (f.MVAA.cents() == 0) f.MVAA = f.MVAL;
    // Names.
    f.MCUSTO = lookUp("CONTA", "DXOCTA", f.MCCC + f.MCC1, "CCC");
    if (!isBlank(f.XSUB)) {
        // The sub-account key needs the account's COC, so the account is looked up again for that
        // field first.
        const std::string coc = lookUp("CONTA", "DXOCTA", f.MCCC + f.MCC1, "COC");
        f.MSUB = lookUp("SUB", "DXOSCTC", f.MCC1 + coc + f.XSUB, "NOM");
    }
    f.XBAN = lookUp("BANCOS", "DXOBAN", f.MBAN, "DES", 2);
    f.MSTO = lookUp("SETOR", "DXOSETC", f.XSET, "DES");
    f.MCRT = lookUp("CARTAO", "DXOCARC", f.XCRT, "DES");
    f.XFOR = space(20);
    if (dbf::Table* s = rt().areas.byAlias("FORNEC"); s && s->orderCount() >= 2) {
        s->setOrder(2);
        if (f.YFOR != 0 && s->seek(str(f.YFOR, 6), false)) f.XFOR = s->getText("GUE");
        s->setOrder(1);
    }
    if (isBlank(f.XFOR) && !isBlank(t.getText("NOM"))) f.XFOR = t.getText("NOM");
    const std::string locName = lookUp("LOCAIS", "DXOLOC", t.getText("LOC"), "DES", 2);
    // TTLOC is the name padded to 20 characters plus the one-character location code. writeCommon
    // reads the code back at index 20, so the padding must stay.
    f.TTLOC = padr(locName, 20) + padr(t.getText("LOC"), 1);
    // The opening values stay apart from the edited ones. amountsLocked reads openPaid and
    // payableShortfall reads openVal, so unticking the payment or typing a new value does not
    // shift those tests.
    f.openDes = f.MDES;
    f.openDat = f.MDAT;
    f.openVal = f.MVAL;
    f.openCcc = f.MCCC;
    f.openCc1 = f.MCC1;
    f.openPaid = f.MSIT;
    return f;
}

// Managers are never locked out. For others the amounts are fixed while settling, and while
// altering an entry that was paid when opened.
bool amountsLocked(const PayableForm& f) {
    if (isManager()) return false;
    return f.mode == "B" || (f.mode == "A" && f.openPaid);
}

bool editableInMode(const PayableForm& f) { return f.mode == "I" || f.mode == "A"; }

bool bankPickerEnabled(const PayableForm& f) { return editableInMode(f) || f.mode == "B"; }

// Returns the first problem found, or an empty text when the form may be saved. `askRetro` can be
// true alongside a problem, so the text should be looked at first.
std::string checkPayable(const PayableForm& f, const std::string& today, bool& askRetro) {
    askRetro = false;
    const std::string incomplete = "Completar os dados do Lançamento"_cp;
    if (f.mode == "B" && (!f.MSIT || isBlankDate(f.MDTP))) return incomplete;
    if (f.mode != "B") {
        if (isBlank(left(f.MDES, 5)) || f.MVAL.cents() == 0) return incomplete;
    }
    // No settlement without its bank, in every mode.
    if (f.MSIT)
        if (std::string p = ledger::settleBankProblem(ledger::EntrySide::Payable, f.MBAN, f.XBAN); !p.empty()) return p;
    if (!isValidDate(f.MDAT)) return "Data inválida: informe dia, mês e ano (dd/mm/aaaa)."_cp;
    if (f.mode != "B") {
        const auto t = parseDate(keyToDate(today));
        auto backMoreThan40 = [&](const std::string& d) {
            const auto x = parseDate(d);
            // Exactly 40 days back still passes: with today at 10/05/2024, 31/03/2024 is accepted
            // in silence and 30/03/2024 raises the question. A date that cannot be parsed does not
            // raise it.
            return t && x && daysBetween(*x, *t) > 40;
        };
        if (backMoreThan40(f.MDAT) || (!isBlankDate(f.MDTP) && backMoreThan40(f.MDTP))) askRetro = true;
    }
    if (f.MREC && isBlank(left(f.XFOR, 6))) return "Informar Fornecedor p/imprimir Recibo";
    return "";
}

// What remains open after a partial payment. With an opening value of 100.00, MVAA 85.00 and MDIF
// 5.00, 80.00 counts as paid and 20.00 is returned. Paying the full value or more gives zero, as
// does a new entry.
Money payableShortfall(const PayableForm& f) {
    if (!f.MSIT || f.mode == "I") return Money();
    const Money paid = f.MVAA - f.MDIF;
    if (paid < f.openVal) return f.openVal - paid;
    return Money();
}

// `k` counts from 1, so the first instalment keeps the first date. Each date is reckoned from the
// first and not from the one before: 10/01 with k = 3 gives 10/03.
std::string instalmentDate(const std::string& first, int k) { return addMonths(first, k - 1); }

// Date key, hour, minute and the tens of the second: 10/05/2024 at 14:37:52 gives 2024051014375.
// The resolution is ten seconds.
std::string newEntryCode() {
    const DateTime n = rt().clock.now();
    char hm[8];
    std::snprintf(hm, sizeof hm, "%02d%02d%d", n.hour % 100, n.minute % 100, (n.second / 10) % 10);
    return ymdToKey(n.date) + hm;
}

namespace {

// The fields every save writes from the form.
void writeCommon(dbf::Table& t, const PayableForm& f) {
    // DES, DAT, DTP, VAL and SIT are left to the callers, which set them after this call. They
    // also overwrite some fields written here, so this must run first.
    t.setText("CC1", f.MCC1);
    t.setText("PED", str(f.MPED, 8));
    t.setText("NOC", f.MNOC);
    t.setText("DOC", f.MDOC);
    t.setInt("FOR", f.YFOR);
    t.setMoney("VAA", f.MVAA);
    t.setLogical("VAI", f.MVAI);
    t.setText("LOC", f.TTLOC.size() > 20 ? f.TTLOC.substr(20, 1) : " ");
    t.setText("CCC", f.MCCC);
    t.setText("BAN", f.MBAN);
    t.setLogical("LAN", f.MLAN);
    t.setText("FORM", paymentFormCode(f.MFORM));
    t.setMemo("TEXTO", f.MMM);
    t.setText("DTE", f.MDTE);
    t.setText("SUB", f.XSUB);
    t.setMoney("DIF", f.MDIF);
    t.setText("DFI", upper(f.MDFI));
    t.setText("APR", f.MAPR);
    t.setText("EFE", f.MEFE);
    t.setText("SET", f.XSET);
    t.setText("CRT", f.XCRT);
}

// The amount is negated because a payable takes money out: 80.00 becomes -80.00. `value` comes
// separately since a partial payment posts less than the form's MVAL.
ledger::EntryMoney formMoney(const PayableForm& f, Money value) {
    ledger::EntryMoney m;
    m.bank = f.MBAN;
    m.date = f.MDAT;
    m.account = f.MCCC;
    m.cc1 = f.MCC1;
    m.amount = -value;
    m.withAccount = !isBlank(f.MCCC);
    return m;
}

// Appends the open difference entry of a partial payment; its record, or 0.
std::uint32_t appendDifference(const PayableForm& f, Money shortfall) {
    dbf::Table& t = use("DXO");
    if (!APPE_REG()) return 0;
    const DateTime n = rt().clock.now();
    char hms[8];
    std::snprintf(hms, sizeof hms, "%02d%02d%02d", n.hour % 100, n.minute % 100, n.second % 100);
    writeCommon(t, f);
    t.setText("COD", ymdToKey(n.date) + hms);
    t.setText("DES", upper(f.MDES));
    t.setText("RES", rt().MUSU);
    t.setText("DAT", f.MDAT);
    t.setText("DTP", f.MDAT);
    // Replaces the VAA that writeCommon has just copied from the payment.
    t.setMoney("VAA", shortfall);
    t.setMoney("VAL", shortfall);
    // A blank counts as open, since the paid tests compare with "P".
    t.setText("SIT", " ");
    t.setMemo("TEXTO", "DIFERENCA DE PAGTO DA PARCELA DO DIA " + f.MDAT);
    const std::uint32_t rec = t.recNo();
    if (!LIB_REG()) return 0;
    return rec;
}

}  // namespace

SaveOutcome saveNewPayables(PayableForm& f) {
    SaveOutcome out;
    dbf::Table& t = use("DXO");
    const int n = std::max(1, f.MQTD);
    const std::string first = f.MDAT;
    for (int k = 1; k <= n; ++k) {
        const std::string due = instalmentDate(first, k);
        std::string des = upper(f.MDES);
        // With three instalments, "ALUGUEL" becomes "ALUGUEL 1/3" and so on; a single one keeps
        // its text.
        if (n > 1) des = trim(des) + " " + std::to_string(k) + "/" + std::to_string(n);
        const bool paid = k == 1 && f.MSIT;
        if (!APPE_REG()) continue;  // refused: the instalment is skipped
        writeCommon(t, f);
        t.setText("DES", des);
        t.setText("COD", newEntryCode());
        t.setText("RES", rt().MUSU);
        t.setText("DAT", due);
        t.setText("DTP", due);
        t.setMoney("VAL", f.MVAL);
        // Even a paid instalment is first stored as open. SIT becomes "P" only through the
        // posting's callback, so a refused posting leaves an open entry.
        t.setText("SIT", "A");
        // These fields belong to the first instalment; the later ones clear what writeCommon
        // copied.
        if (k > 1) {
            t.setMoney("DIF", Money());
            t.setText("DTE", kBlankDate);
            t.setText("DOC", space(10));
        }
        const std::uint32_t rec = t.recNo();
        if (!LIB_REG()) continue;
        ++out.written;
        out.last = rec;
        if (paid) {
            // Settled by one posting; open when the posting is refused.
            t.goTo(rec);
            ledger::Posting p = ledger::settlePosting(ledger::entryMoney(t, ledger::EntrySide::Payable));
            p.entryAlias = "DXO";
            p.entryRecno = rec;
            p.writeEntry = [](dbf::Table& e) { e.setText("SIT", "P"); };
            const ledger::PostResult r = ledger::post(p);
            if (!r.ok()) out.message = r.message() + "\rO lançamento ficou em aberto."_cp;
        }
    }
    f.MDAT = instalmentDate(first, n);
    // A skipped instalment makes this false without any message: 2 written out of 3 is enough. A
    // refused posting makes it false even though the entry was written.
    out.ok = out.written == n && out.message.empty();
    return out;
}

SaveOutcome saveChangedPayable(PayableForm& f, bool withDifference) {
    SaveOutcome out;
    dbf::Table& t = use("DXO");
    const std::uint32_t rec = f.loaded.recno;
    const LoadedLock lock = LOCK_LOADED(f.loaded);
    if (lock != LoadedLock::Locked) {
        out.message = " ";  // told by LOCK_LOADED
        return out;
    }
    t.goTo(rec);
    const bool wasPaid = t.getText("SIT") == "P";
    // The old money must be read under the lock and before the callback overwrites the record,
    // because altering or undoing a posting starts from it.
    const ledger::EntryMoney before = ledger::entryMoney(t, ledger::EntrySide::Payable);
    const Money shortfall = withDifference ? payableShortfall(f) : Money();
    // A partial payment shrinks this entry to what was paid and moves the rest to a new one: 80.00
    // here and 20.00 there keep the original 100.00.
    const Money value = shortfall.cents() > 0 ? f.MVAA - f.MDIF : f.MVAL;
    const bool paid = f.MSIT;
    ledger::Posting p;
    // When the entry was open and stays open, no case applies and the posting carries only the
    // entry's own write.
    if (wasPaid && paid) p = ledger::alterPosting(before, formMoney(f, value));
    else if (paid) p = ledger::settlePosting(formMoney(f, value));
    else if (wasPaid) p = ledger::unsettlePosting(before);
    std::uint32_t difference = 0;
    if (shortfall.cents() > 0) {
        difference = appendDifference(f, shortfall);
        if (difference == 0) {
            LIB_REG();
            out.message = "A diferença do pagamento não pôde ser lançada; nada foi gravado."_cp;
            return out;
        }
        use("DXO");
        // Appending the difference moved DXO to the new record, so the original must be found and
        // locked again before it is written.
        t.goTo(rec);
        if (!LOCK_REG()) {
            out.message = " ";
            return out;
        }
    }
    p.entryAlias = "DXO";
    p.entryRecno = rec;
    p.writeEntry = [&](dbf::Table& e) {
        writeCommon(e, f);
        e.setText("DES", upper(f.MDES));
        e.setText("DAT", f.MDAT);
        e.setText("DTP", f.MDTP);
        e.setText("DT1", f.MDAT);
        e.setMoney("VAL", value);
        e.setText("SIT", paid ? "P" : "A");
    };
    const ledger::PostResult r = ledger::post(p);
    LIB_REG();
    if (!r.ok()) {
        // The difference entry was stored before the posting, so it is deleted when the posting
        // fails; otherwise the debt would be counted twice.
        if (difference != 0) deleteRecord("DXO", difference);
        out.message = r.message();
        return out;
    }
    use("DXO");
    t.goTo(rec);
    // Reads the record's state again after the write, so that another save from the same form
    // starts from what is now stored.
    f.loaded = loadedRecord(t);
    f.MVAL = value;
    out.ok = true;
    out.last = rec;
    return out;
}

}  // namespace rv
