// The entry's form model of both sides: values, enable rules, checks and saves.
#include "ledger/entry_form.h"

#include <cstdio>
#include <filesystem>

#include "framework/codes.h"
#include "framework/locks.h"
#include "framework/records.h"
#include "framework/rights.h"
#include "framework/runtime.h"
#include "ledger/core/posting.h"
#include "ledger/core/settling.h"
#include "ledger/entries.h"
#include "platform/dbf/table.h"
#include "platform/dbf/transaction.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"

namespace rv {

using namespace reg;

const char* entriesAlias(EntrySide side) { return side == EntrySide::Payable ? "DXO" : "REC"; }
const char* settledMark(EntrySide side) { return side == EntrySide::Payable ? "P" : "R"; }

std::string paymentFormCode(const std::string& text) {
    const std::string t = trim(text);
    if (t == "Cheque") return "C";
    if (t == "Dinheiro") return "D";
    if (t == "Deposito") return "P";
    if (t == "Boleto") return "B";
    if (t == "Permuta") return "X";
    if (t.empty()) return " ";  // no form chosen: none stored (a card is only a card)
    return "T";
}

std::string paymentFormText(const std::string& code, EntrySide side) {
    if (trim(code).empty()) return " ";
    if (code == "D") return "Dinheiro";
    if (code == "C") return "Cheque";
    if (code == "T") return "Cartao";
    if (code == "B") return "Boleto";
    if (side == EntrySide::Receivable) return code == "P" ? "Deposito" : code == "X" ? "Permuta" : "Boleto";
    return "Deposito";
}

void applyIss(EntryForm& f) {
    if (f.MVAL.cents() <= 0 || f.MSIT) return;
    f.MVAA = ledger::receivedAmount(f.MVAL, f.MISS, f.MTIS);
}

Money followingPaid(const EntryForm& f, Money value) {
    return ledger::openPaidAmount(f.side, value, f.MDIF, f.MISS, f.MTIS);
}

void followValue(EntryForm& f, Money previous) {
    if (f.MVAA.isZero() || f.MVAA == followingPaid(f, previous)) f.MVAA = followingPaid(f, f.MVAL);
}

Money settledPaid(const EntryForm& f, Money moved) {
    return ledger::settledPaidAmount(f.side, moved, f.MDIF, f.MISS, f.MTIS);
}

bool tarvinoCompany() { return ledger::eventIssCompany(rt().MTELA); }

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
    if (restore > 0 && restore <= t->orderCount()) t->setOrder(restore);
    return v;
}

bool payable(const EntryForm& f) { return f.side == EntrySide::Payable; }

void blankForm(EntryForm& f) {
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
    f.MSTO = space(f.side == EntrySide::Payable ? 20 : 30);
    f.XCRT = space(2);
    f.MCRT = space(20);
}

void keepOpening(EntryForm& f) {
    f.openDes = f.MDES;
    f.openDat = f.MDAT;
    f.openVal = f.MVAL;
    f.openCcc = f.MCCC;
    f.openCc1 = f.MCC1;
    f.openPaid = f.MSIT;
    f.openNoc = f.MNOC;
    f.openFor = f.YFOR;
    f.openLoc = f.locationCode();
}

// The partner's name: the supplier (FORNEC, order 2) or the client (CLIEN,
// order 3) by code, else the entry's own NOM.
std::string partnerName(const EntryForm& f, const dbf::Table& t) {
    std::string name = space(20);
    const bool pay = payable(f);
    const char* alias = pay ? "FORNEC" : "CLIEN";
    const int byCode = pay ? 2 : 3;
    if (dbf::Table* s = rt().areas.byAlias(alias); s && s->orderCount() >= byCode) {
        s->setOrder(byCode);
        if (f.YFOR != 0 && s->seek(str(f.YFOR, 6), false)) name = s->getText("GUE");
        s->setOrder(1);
    }
    if (isBlank(name) && !isBlank(t.getText("NOM"))) name = t.getText("NOM");
    return name;
}

// The sub-account of a receivable not found under its own account: by its
// code alone; it then supplies the cost-centre code and the account (the
// account of its account code, else the cost centre's name).
void subAccountByCode(EntryForm& f) {
    dbf::Table* sub = rt().areas.byAlias("SUB");
    if (!sub || !sub->setOrder("DXOSCTX")) return;
    if (!sub->seek(f.XSUB, false)) {
        sub->setOrder(1);
        return;
    }
    f.MSUB = sub->getText("NOM");
    const std::string cc1 = sub->getText("CCC");
    const std::string coc = sub->getText("COD");
    sub->setOrder(1);
    std::string account = lookUp("CONTA", "DXOCTAT", coc, "DES");
    if (isBlank(account)) account = lookUp("CCC", "DXOCCCC", cc1, "DES");
    if (isBlank(account)) return;
    f.MCC1 = cc1;
    f.MCCC = padr(account, 50);
    f.MCUSTO = lookUp("CONTA", "DXOCTA", f.MCCC + f.MCC1, "CCC");
}

}  // namespace

EntryForm newEntryForm(EntrySide side, const std::string& ttloc) {
    EntryForm f;
    f.side = side;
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
                b->goTo(first);
                f.MBAN = b->getText("COD");
                f.XBAN = b->getText("DES");
            }
        }
    }
    keepOpening(f);
    return f;
}

EntryForm loadEntryForm(EntrySide side, const dbf::Table& t, const std::string& mode) {
    EntryForm f;
    f.side = side;
    f.mode = mode;
    blankForm(f);
    const bool pay = payable(f);
    f.loaded = loadedRecord(t);
    f.MDAT = t.getText("DAT");
    f.MDES = t.getText("DES");
    f.MDTP = t.getText("DTP");
    f.MDTE = t.getText("DTE");
    f.MDOC = t.getText("DOC");
    f.MNOC = t.getText("NOC");
    f.MMM = t.getMemo("TEXTO");
    f.MVAL = t.getMoney("VAL");
    f.MVAA = t.getMoney("VAA");
    f.MDIF = t.getMoney("DIF");
    f.MPED = std::int64_t(val(t.getText("PED")));
    f.MSIT = t.getText("SIT") == settledMark(side);
    f.MLAN = t.getLogical("LAN");
    f.MFORM = paymentFormText(t.getText("FORM"), side);
    f.MCCC = t.getText("CCC");
    f.MCC1 = t.getText("CC1");
    f.XSUB = t.getText("SUB");
    f.MBAN = t.getText("BAN");
    f.XSET = t.getText("SET");
    f.XCRT = t.getText("CRT");
    f.YFOR = t.getInt(pay ? "FOR" : "CLI");
    if (pay) {
        f.MEFE = t.getText("EFE");
        f.MAPR = t.getText("APR");
        f.MDFI = t.getText("DFI");
        f.MVAI = t.getLogical("VAI");
        // Nothing was paid on an open entry yet: the amount to pay is its
        // value (with its difference), whatever an earlier save left there.
        if (f.MVAA.cents() == 0 || !f.MSIT) f.MVAA = f.MVAL + f.MDIF;
    } else {
        f.MNFR = int(t.getInt("NFR"));
        f.MNUM = t.getInt("NUM");
        f.MBOL = t.getLogical("BOL");
        f.MNBOL = t.getInt("NBOL");
        f.MISS = t.getMoney("ISS");
        f.MBV = t.getMoney("BV");
        f.MFES = t.getLogical("FES");
        f.MTIS = int(t.getInt("TIS"));
        if (tarvinoCompany() && f.MPED > 0) f.MISS = ledger::issOf(f.MVAL);
        if (f.MTIS == 0) {
            if (!f.MSIT) {
                f.MTIS = 1;
                f.MVAA = ledger::receivedAmount(f.MVAL, f.MISS, f.MTIS);
            } else {
                f.MTIS = ledger::bearerOf(f.MVAL, f.MVAA, f.MISS);
            }
        }
    }
    // Names.
    f.MCUSTO = lookUp("CONTA", "DXOCTA", f.MCCC + f.MCC1, "CCC");
    if (!isBlank(f.XSUB)) {
        const std::string coc = lookUp("CONTA", "DXOCTA", f.MCCC + f.MCC1, "COC");
        f.MSUB = lookUp("SUB", "DXOSCTC", f.MCC1 + coc + f.XSUB, "NOM");
        if (!pay && isBlank(f.MSUB)) subAccountByCode(f);
    }
    f.XBAN = lookUp("BANCOS", "DXOBAN", f.MBAN, "DES", 2);
    f.MSTO = lookUp("SETOR", "DXOSETC", f.XSET, "DES");
    if (pay) f.MCRT = lookUp("CARTAO", "DXOCARC", f.XCRT, "DES");
    f.XFOR = partnerName(f, t);
    const std::string locName = lookUp("LOCAIS", "DXOLOC", t.getText("LOC"), "DES", 2);
    f.TTLOC = padr(locName, 20) + padr(t.getText("LOC"), 1);
    keepOpening(f);
    return f;
}

void takeSubAccount(EntryForm& f, dbf::Table& sub) {
    f.XSUB = sub.getText("SUB");
    f.MSUB = sub.getText("NOM");
    const std::uint32_t subRec = sub.recNo();
    const std::string cc1 = sub.getText("CCC"), coc = sub.getText("COD");
    dbf::Table* conta = rt().areas.byAlias("CONTA");
    if (!conta || isBlank(coc)) return;
    const int restore = conta->order();
    bool found = conta->setOrder("DXOCTAX") && conta->seek(cc1 + coc, false);
    bool corrected = false;
    if (!found) {
        found = conta->setOrder("DXOCTAT") && conta->seek(coc, false);
        corrected = found;
    }
    if (found) {
        f.MCCC = conta->getText("DES");
        f.MCC1 = conta->getText("CC1");
        f.MCUSTO = conta->getText("CCC");
    }
    conta->setOrder(restore);
    // The sub-account belongs to that account's cost centre.
    const std::string right = f.MCC1;
    if (corrected && right != cc1)
        writeRecord("SUB", subRec, [&right](dbf::Table& s) { s.setText("CCC", right); });
}

bool amountsLocked(const EntryForm& f) {
    if (isManager()) return false;
    return f.mode == "B" || (f.mode == "A" && f.openPaid);
}

bool editableInMode(const EntryForm& f) { return f.mode == "I" || f.mode == "A"; }

bool bankPickerEnabled(const EntryForm& f) { return editableInMode(f) || f.mode == "B"; }

std::string entryValueProblem(const EntryForm& f) {
    const dbf::Table* t = rt().areas.byAlias(entriesAlias(f.side));
    if (!t) return {};
    std::vector<std::pair<const char*, Money>> amounts{{"VAL", f.MVAL}, {"VAA", f.MVAA}, {"DIF", f.MDIF}};
    if (!payable(f)) {
        amounts.push_back({"ISS", f.MISS});
        amounts.push_back({"BV", f.MBV});
    }
    for (const auto& [field, v] : amounts)
        if (std::string wide = ledger::valueTooWide(*t, field, v); !wide.empty()) return wide + "\rNada foi gravado.";
    return {};
}

std::string checkEntry(const EntryForm& f, const std::string& today, bool& askRetro) {
    askRetro = false;
    if (std::string wide = entryValueProblem(f); !wide.empty()) return wide;
    const bool pay = payable(f);
    const std::string incomplete = "Completar os dados do Lançamento"_cp;
    if (f.mode == "B" && (!f.MSIT || isBlankDate(f.MDTP))) return incomplete;
    if (f.mode != "B") {
        if (isBlank(left(f.MDES, 5)) || f.MVAL.cents() == 0) return incomplete;
    }
    // No settlement without its bank, in every mode.
    if (f.MSIT)
        if (std::string p = ledger::settleBankProblem(f.side, f.MBAN, f.XBAN); !p.empty()) return p;
    if (!isValidDate(f.MDAT)) return "Data inválida: informe dia, mês e ano (dd/mm/aaaa)."_cp;
    if (f.mode != "B") askRetro = ledger::retroactive(f.MDAT, f.MDTP, keyToDate(today));
    if (pay && f.MREC && isBlank(left(f.XFOR, 6))) return "Informar Fornecedor p/imprimir Recibo";
    if (!pay && (f.MNFR == 1 || f.MNFR == 2) && isBlank(left(f.XFOR, 6)))
        return "Informar Cliente p/imprimir Recibo/NF";
    return "";
}

namespace {

// What a settlement settles: the amount minus the difference, and the ISS
// the client withheld.
Money settledAmount(const EntryForm& f) {
    return ledger::settledAmount(f.MVAA, f.MDIF, !payable(f) && f.MTIS == 1 ? f.MISS : Money());
}

}  // namespace

Money entryShortfall(const EntryForm& f) {
    if (!f.MSIT || f.mode == "I") return Money();
    return ledger::shortfall(f.openVal, settledAmount(f));
}

std::string instalmentDate(const std::string& first, int k) { return addMonths(first, k - 1); }

std::string newEntryCode() {
    const DateTime n = rt().clock.now();
    char hm[16];
    std::snprintf(hm, sizeof hm, "%02d%02d%d", n.hour % 100, n.minute % 100, (n.second / 10) % 10);
    return ymdToKey(n.date) + hm;
}

void writeEntryFields(dbf::Table& t, const EntryForm& f) {
    const bool pay = payable(f);
    t.setText("CC1", f.MCC1);
    t.setText("PED", str(f.MPED, 8));
    t.setText("DOC", f.MDOC);
    t.setInt(pay ? "FOR" : "CLI", f.YFOR);
    t.setMoney("VAA", f.MVAA);
    t.setText("LOC", f.locationCode());
    t.setText("CCC", f.MCCC);
    t.setText("BAN", f.MBAN);
    t.setLogical("LAN", f.MLAN);
    t.setText("FORM", paymentFormCode(f.MFORM));
    t.setMemo("TEXTO", f.MMM);
    t.setText("DTE", f.MDTE);
    t.setText("SUB", f.XSUB);
    t.setMoney("DIF", f.MDIF);
    t.setText("SET", f.XSET);
    if (pay) {
        t.setText("NOC", f.MNOC);
        t.setLogical("VAI", f.MVAI);
        t.setText("DFI", upper(f.MDFI));
        t.setText("APR", f.MAPR);
        t.setText("EFE", f.MEFE);
        t.setText("CRT", f.XCRT);
    } else {
        t.setInt("NFR", f.MNFR);
        t.setInt("NUM", f.MNUM);
        t.setLogical("BOL", f.MBOL);
        t.setInt("NBOL", f.MNBOL);
        // IR once, on the gross value: an invoiced entry keeps the invoice's.
        t.setMoney("IR", ledger::savedIncomeTax(f.MVAL, f.MNFR, f.MNUM, t.getMoney("IR")));
        t.setMoney("ISS", f.MISS);
        t.setMoney("BV", f.MBV);
        t.setInt("TIS", f.MTIS);
    }
}

namespace {

// An open receivable keeps its withholding: amount received + ISS = value
// for "Tomador", the value for "Prestador".
void keepWithholding(dbf::Table& t, const EntryForm& f) {
    if (payable(f) || t.getText("SIT") == "R") return;
    ledger::keepOpenPaid(t, f.side);
}

// The money the form puts in the balances for the entry of code `cod`.
ledger::EntryMoney formMoney(const EntryForm& f, const std::string& cod, Money value) {
    return ledger::entryMoneyOf(f.side, cod, f.MBAN, f.MDAT, f.MCCC, f.MCC1, value);
}

// Writes the open difference entry of a partial settlement on the record
// just appended (the posting's append, under its locks).
void writeDifference(dbf::Table& t, const EntryForm& f, Money shortfall) {
    const bool pay = payable(f);
    const DateTime n = rt().clock.now();
    char hms[16];
    std::snprintf(hms, sizeof hms, "%02d%02d%02d", n.hour % 100, n.minute % 100, n.second % 100);
    writeEntryFields(t, f);
    t.setText("COD", ymdToKey(n.date) + hms);
    t.setText("DES", upper(f.MDES));
    t.setText("RES", rt().MUSU);
    t.setText("DAT", f.MDAT);
    t.setText("DTP", f.MDAT);
    t.setMoney("VAA", shortfall);
    t.setMoney("VAL", shortfall);
    if (pay) {
        t.setText("SIT", " ");
        t.setMemo("TEXTO", "DIFERENCA DE PAGTO DA PARCELA DO DIA " + f.MDAT);
    } else {
        // The withholdings were settled with the entry: the rest bears none.
        t.setText("SIT", "A");
        t.setMoney("VNF", shortfall);
        t.setMoney("ISS", Money());
        t.setMoney("IR", Money());
        t.setMemo("TEXTO", "DIFERENCA DE RECTO DA PARCELA DO DIA " + f.MDAT);
    }
}

// Appends a blank record; a receivable tries again while `retry` says so
// and is given up otherwise.
bool appendEntry(const EntryForm& f, const std::function<bool()>& retry, bool& gaveUp) {
    if (payable(f)) return APPE_REG();
    for (;;) {
        if (APPE_REG(99)) return true;
        if (!retry || !retry()) {
            gaveUp = true;
            return false;
        }
    }
}

std::string folderOf(const dbf::Table& t) { return std::filesystem::path(t.path()).parent_path().string(); }

// A failure of the files that left nothing written: the outcome says so.
SaveOutcome nothingWritten(const std::string& message) {
    SaveOutcome out;
    out.message = message;
    return out;
}

}  // namespace

SaveOutcome saveNewEntries(EntryForm& f, const std::function<bool()>& retryAppend) {
    SaveOutcome out;
    out.message = entryValueProblem(f);
    if (!out.message.empty()) return out;
    const bool pay = payable(f);
    const char* alias = entriesAlias(f.side);
    dbf::Table& t = use(alias);
    const int n = std::max(1, f.MQTD);
    const std::string first = f.MDAT;
    const std::string seriesCode = newEntryCode();
    // The series and the first instalment's settlement in one transaction:
    // they reach the files together, or nothing does (a full disk, a
    // process that dies); a refused append skips or ends the series as the
    // side says, and a refused settlement leaves the entry open.
    try {
        dbf::Transaction tx(folderOf(t));
        for (int k = 1; k <= n; ++k) {
            const std::string due = instalmentDate(first, k);
            std::string des = upper(f.MDES);
            if (n > 1) des = trim(des) + " " + std::to_string(k) + "/" + std::to_string(n);
            const bool settled = k == 1 && f.MSIT;
            if (!appendEntry(f, retryAppend, out.gaveUp)) {
                if (out.gaveUp) break;
                continue;  // refused: the instalment is skipped
            }
            writeEntryFields(t, f);
            t.setText("DES", des);
            t.setText("COD", pay ? newEntryCode() : seriesCode);
            t.setText("RES", rt().MUSU);
            t.setText("DAT", due);
            t.setText("DTP", due);
            t.setMoney("VAL", f.MVAL);
            t.setText("SIT", "A");
            if (!pay) t.setMoney("VNF", f.MVAL);
            if (k > 1) {
                t.setMoney("DIF", Money());
                t.setText("DTE", kBlankDate);
                t.setText("DOC", space(10));
            }
            keepWithholding(t, f);
            const std::uint32_t rec = t.recNo();
            if (!LIB_REG()) continue;
            ++out.written;
            if (out.first == 0) out.first = rec;
            out.last = rec;
            if (settled) {
                // Settled by one posting; open when the posting is refused.
                t.goTo(rec);
                ledger::Posting p = ledger::settlePosting(ledger::entryMoney(t, f.side));
                p.entryAlias = alias;
                p.entryRecno = rec;
                const std::string mark = settledMark(f.side);
                const Money vaa = settledPaid(f, f.MVAL);
                p.writeEntry = [mark, vaa](dbf::Table& e) {
                    e.setText("SIT", mark);
                    e.setMoney("VAA", vaa);
                };
                const ledger::PostResult r = ledger::post(p);
                // Refused after its writes began: the series goes with it.
                if (r.status == ledger::PostStatus::WriteFailed) return nothingWritten(r.message());
                if (r.status == ledger::PostStatus::AppendRefused)
                    return nothingWritten(r.message() + "\rNada foi gravado."_cp);
                if (!r.ok()) out.message = r.message() + "\rO lançamento ficou em aberto."_cp;
            }
        }
        tx.commit();
    } catch (const std::exception& e) {
        LIB_REG("U");
        return nothingWritten(ledger::writeFailure(e));
    }
    f.MDAT = instalmentDate(first, n);
    if (out.gaveUp && out.message.empty()) out.message = " ";
    out.ok = out.written == n && out.message.empty();
    return out;
}

SaveOutcome saveChangedEntry(EntryForm& f, bool withDifference) {
    SaveOutcome out;
    out.message = entryValueProblem(f);
    if (!out.message.empty()) return out;
    const char* alias = entriesAlias(f.side);
    const std::string mark = settledMark(f.side);
    dbf::Table& t = use(alias);
    const std::uint32_t rec = f.loaded.recno;
    ledger::pausePoint("entry save");  // loaded, not yet locked
    const LoadedLock lock = LOCK_LOADED(f.loaded);
    if (lock != LoadedLock::Locked) {
        out.message = " ";  // told by LOCK_LOADED
        return out;
    }
    t.goTo(rec);
    const bool wasSettled = t.getText("SIT") == mark;
    // What the entry holds in the balances is given back from its own
    // bank, date and account, whatever the dialog shows.
    const ledger::EntryMoney before = ledger::entryMoney(t, f.side);
    const Money shortfall = withDifference ? entryShortfall(f) : Money();
    const Money value = shortfall.cents() > 0 ? settledAmount(f) : f.MVAL;
    const bool settled = f.MSIT;
    ledger::Posting p;
    const std::string cod = t.getText("COD");
    if (wasSettled && settled) p = ledger::alterPosting(before, formMoney(f, cod, value));
    else if (settled) p = ledger::settlePosting(formMoney(f, cod, value));
    else if (wasSettled) p = ledger::unsettlePosting(before);
    // The difference entry is appended by the same posting, the entry
    // locked from the comparison above to the end: no other workstation
    // can settle or alter it in between.
    if (shortfall.cents() > 0)
        p.appends.push_back({alias, [&f, shortfall](dbf::Table& d) { writeDifference(d, f, shortfall); }});
    p.entryAlias = alias;
    p.entryRecno = rec;
    p.writeEntry = [&](dbf::Table& e) {
        writeEntryFields(e, f);
        e.setText("DES", upper(f.MDES));
        e.setText("DAT", f.MDAT);
        e.setText("DTP", f.MDTP);
        e.setText("DT1", f.MDAT);
        e.setMoney("VAL", value);
        e.setText("SIT", settled ? mark : "A");
        if (settled) e.setMoney("VAA", settledPaid(f, value));
        keepWithholding(e, f);
    };
    // A payable paid here marks its purchase order paid, in the same
    // transaction as the money (the order's lock taken before the money's).
    ledger::OrderPaidMark orderMark(payable(f) && (f.mode == "B" || settled) ? f.MNOC : std::string());
    const ledger::PostResult r = ledger::postMarkingOrderPaid(p, orderMark, folderOf(t));
    LIB_REG(r.ok() ? " " : "U");
    if (!r.ok()) {
        out.message = r.message();
        return out;
    }
    if (orderMark.refused()) out.message = ledger::orderNotMarked(f.MNOC);
    use(alias);
    t.goTo(rec);
    f.loaded = loadedRecord(t);
    f.MVAL = value;
    f.MVAA = t.getMoney("VAA");
    out.ok = true;
    out.first = out.last = rec;
    return out;
}

namespace {

// The entry `recno` locked (waiting as LOCK_REG does) and given `write`;
// the balances stay as they are.
SaveOutcome rewrite(EntrySide side, std::uint32_t recno, const std::function<void(dbf::Table&)>& write) {
    SaveOutcome out;
    const char* alias = entriesAlias(side);
    dbf::Table& t = use(alias);
    if (recno == 0 || recno > t.recCount()) return out;
    t.goTo(recno);
    if (!LOCK_REG()) {
        out.message = " ";  // the user gave up waiting
        return out;
    }
    t.goTo(recno);
    if (t.deleted()) {
        LIB_REG();
        out.message = ledger::PostResult{ledger::PostStatus::NotFound, {}, 0}.message();
        return out;
    }
    // The record and its keys in one transaction: all of it or none.
    try {
        dbf::Transaction tx(folderOf(t));
        write(t);
        t.commit();
        tx.commit();
    } catch (const std::exception& e) {
        LIB_REG("U");
        out.message = ledger::writeFailure(e);
        return out;
    }
    if (!LIB_REG()) {
        out.message = " ";  // told by LIB_REG
        return out;
    }
    out.ok = true;
    out.first = out.last = recno;
    return out;
}

}  // namespace

SaveOutcome deleteEntry(EntrySide side, std::uint32_t recno) {
    const std::string user = alltrim(rt().MUSU);
    return rewrite(side, recno, [user](dbf::Table& e) {
        e.setText("DES", left(e.getText("DES"), 12) + user);
        e.deleteRecord();
    });
}

SaveOutcome reactivateEntry(EntrySide side, std::uint32_t recno) {
    // Open again: a receivable holds its withholding again.
    return rewrite(side, recno, [side](dbf::Table& e) { ledger::reopenEntry(e, side); });
}

// --- the walks after a payable's save ------------------------------------------------------

namespace {

// The entries walked after a save: the payables in `order` (the list's
// filter set aside), then back on the saved entry.
Rewrites walkPayables(const EntryForm& f, const std::string& order, const std::string& key,
                      const std::function<bool(const dbf::Table&)>& match,
                      const std::function<void(dbf::Table&)>& apply) {
    if (!payable(f)) return {};
    dbf::Table& t = use("DXO");
    const int restore = t.order();
    // The series is the entry's, whatever the list shows.
    const auto filter = t.filter();
    t.setFilter({});
    const Rewrites r = rewriteByKey("DXO", order, key, match, apply);
    use("DXO").setOrder(restore);
    t.setFilter(filter);
    if (f.loaded.recno) t.goTo(f.loaded.recno);
    return r;
}

// The other entries of the series the entry belonged to as it opened.
std::function<bool(const dbf::Table&)> sameOrder(const EntryForm& f) {
    const std::uint32_t self = f.loaded.recno;
    const std::string noc = f.openNoc;
    const std::int64_t supplier = f.openFor;
    return [self, noc, supplier](const dbf::Table& e) {
        return e.recNo() != self && !e.deleted() && e.getText("NOC") == noc && e.getInt("FOR") == supplier;
    };
}

// The following automatic entries: the series' entries with the opening
// description, due today or later.
Rewrites walkFollowing(const EntryForm& f, const std::function<void(dbf::Table&)>& apply) {
    const auto same = sameOrder(f);
    const std::string des = f.openDes;
    const std::string today = dateToKey(rt().QVDATE());
    return walkPayables(
        f, "COMDXOO", f.openNoc,
        [&](const dbf::Table& e) {
            return same(e) && e.getText("DES") == des && dateToKey(e.getText("DAT")) >= today;
        },
        apply);
}

}  // namespace

Rewrites followAutomaticEntries(const EntryForm& f) {
    const std::string des = upper(f.MDES);
    const std::string sector = f.XSET, card = f.XCRT;
    return walkFollowing(f, [&](dbf::Table& e) {
        e.setText("DES", des);
        e.setText("SET", sector);
        e.setText("CRT", card);
    });
}

Rewrites deleteFollowingEntries(const EntryForm& f) {
    return walkFollowing(f, [](dbf::Table& e) { e.deleteRecord(); });
}

Rewrites clearPendingInvoices(const EntryForm& f) {
    Rewrites all;
    if (!payable(f) || f.MVAI) return all;
    const std::string des = f.openDes;
    for (int k = 1;; ++k) {
        const std::string key = f.openLoc + dateToKey(addMonths(f.MDAT, k)) + des;
        const Rewrites r = walkPayables(
            f, "COMDXOL", key,
            [&](const dbf::Table& e) {
                return e.recNo() != f.loaded.recno && !e.deleted() && e.getText("DES") == des;
            },
            [](dbf::Table& e) { e.setLogical("VAI", false); });
        if (r.done + r.locked == 0) break;
        all.done += r.done;
        all.locked += r.locked;
        all.failed = all.failed || r.failed;
    }
    return all;
}

bool leavesApproval(const EntryForm& f) {
    return payable(f) && f.mode == "A" && f.openAprov && left(f.TTLOC, 5) != "APROV";
}

Rewrites followApproval(const EntryForm& f) {
    if (!leavesApproval(f) || isBlank(f.openNoc)) return {};
    return walkPayables(f, "COMDXOO", f.openNoc, sameOrder(f), [&f](dbf::Table& e) {
        e.setText("DES", upper(f.MDES));
        e.setText("PED", str(f.MPED, 8));
        e.setText("SET", f.XSET);
        e.setText("LOC", f.locationCode());
        e.setText("CRT", f.XCRT);
        e.setText("FORM", paymentFormCode(f.MFORM));
        e.setText("DTE", f.MDTE);
        e.setText("APR", f.MAPR);
        e.setText("EFE", f.MEFE);
        e.setLogical("VAI", f.MVAI);
        // A paid entry's money stays where its bank and account hold it.
        if (e.getText("SIT") == "P") return;
        e.setText("CC1", f.MCC1);
        e.setText("CCC", f.MCCC);
        e.setText("BAN", f.MBAN);
    });
}

int followEventOrder(const EntryForm& f) {
    if (payable(f) || f.MPED <= 0) return 0;
    dbf::Table& t = use("REC");
    const std::uint32_t self = f.loaded.recno;
    const std::string loc = f.locationCode();
    const bool leftAprov = f.openAprov && left(f.TTLOC, 5) != "APROV";
    const int restore = t.order();
    t.setOrder("COMRECJ");
    std::vector<std::uint32_t> same;
    for (std::uint32_t m : recordsWithKey(t, str(f.MPED, 8))) {
        t.goTo(m);
        if (t.getInt("CLI") != f.YFOR) continue;
        same.push_back(m);
    }
    int locked = 0;
    for (std::uint32_t m : same) {
        if (m == self) continue;
        t.goTo(m);
        if (!t.lockRecord(m)) {
            ++locked;
            continue;
        }
        t.setText("LOC", loc);
        if (leftAprov) t.setText("DTE", rt().QVDATE());
        t.commit();
        t.unlock();
    }
    t.setOrder(restore);
    if (self) t.goTo(self);
    return locked;
}

}  // namespace rv
