// The screen and the actions the payables and receivables share.
#include "ledger/entries.h"

#include <QDialog>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include "framework/browse.h"
#include "framework/codes.h"
#include "framework/house.h"
#include "framework/pickers.h"
#include "framework/records.h"
#include "framework/rights.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "ledger/core/settling.h"
#include "ledger/entry_dialog.h"
#include "ledger/entry_form.h"
#include "ledger/location_choice.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"

namespace rv {

using namespace reg;

namespace {

// The page length positionOnToday steps by; screenPass also compares PP with it to tell a full
// page from a short location.
constexpr int kRows = 17;

// The built-in status pictures: a filled circle of the status colour.
QPixmap builtInPicture(int index) {
    QPixmap p(14, 14);
    p.fill(Qt::transparent);
    // An index outside 1 to 3 gives a fully transparent picture, not a null one.
    if (index >= 1 && index <= 3) {
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        const QColor c = index == 1 ? QColor(0, 160, 0) : index == 2 ? QColor(220, 0, 0) : QColor(230, 180, 0);
        g.setBrush(c);
        g.setPen(c.darker());
        g.drawEllipse(2, 2, 10, 10);
    }
    return p;
}

}  // namespace

std::map<std::string, QIcon> statusPictures(int n) {
    std::vector<std::string> files;
    for (int i = 1; i <= n; ++i) files.push_back("level" + std::to_string(i) + ".bmp");
    return statusPictures(files);
}

std::map<std::string, QIcon> statusPictures(const std::vector<std::string>& files) {
    std::map<std::string, QIcon> icons;
    const int n = int(files.size());
    // Runs one past the files, so the last key always gets a built-in picture: two files give "1",
    // "2" and a yellow "3"; three files give a transparent "4".
    for (int i = 1; i <= n + 1; ++i) {
        QPixmap p;
        if (i <= n) {
            const std::string file = findInFolder(rt().DIRE_REDE, files[size_t(i - 1)]).str();
            if (!file.empty()) p.load(QString::fromStdString(file));
        }
        // A picture file that is not found or cannot be loaded falls back to the circle of the
        // same index.
        if (p.isNull()) p = builtInPicture(i);
        icons[std::to_string(i)] = QIcon(p);
    }
    return icons;
}

std::string DXO4959(const dbf::Table& row) {
    const std::string loc = row.getText("LOC");
    // Once per location on a page of the list.
    return pageLookup("DXO4959", loc, [&loc] {
        std::string name;
        // Two orders are required because the lookup seeks in order 1 and then leaves LOCAIS on
        // order 2, whatever order it had before. The name stays empty when the table is not open
        // or the location is not found.
        if (dbf::Table* l = rt().areas.byAlias("LOCAIS"); l && l->orderCount() >= 2) {
            l->setOrder(1);
            pageHoldsRead(l->controllingOrder());
            if (l->seek(loc, false)) name = l->getText("DES");
            l->setOrder(2);
        }
        return name;
    });
}

void backIntoLocation(EntrySide side, const std::string& loc, QvBrowse* browse) {
    dbf::Table& t = use(entriesAlias(side));
    const std::string l = padr(loc, 1).substr(0, 1);
    // The order in use must be keyed by location first. For location B, a pointer on C or at the
    // end steps back one row, while one on A seeks the first B.
    if (t.eof() || t.getText("LOC") > l) t.skip(-1);
    else if (t.getText("LOC") < l) t.seek(l, true);
    if (browse) browse->refreshRows();
}

void positionOnToday(EntryScreen& s) {
    const bool receivables = s.side == EntrySide::Receivable;
    // A full page is assumed; only the short-location case below lowers it.
    s.PP = kRows;
    const char* alias = entriesAlias(s.side);
    dbf::Table& t = table(alias);
    rt().areas.select(alias);
    if (receivables) t.goTop();
    const std::string loc = s.MLOC.substr(0, 1);
    auto ofLocation = [&] { return !t.eof() && !t.bof() && t.getText("LOC") == loc; };
    if (s.DIRETO != "*") {
        t.setOrder(3);
        t.seek(loc + s.PPDAT, true);
        // Looks a page ahead: when the row 17 further on still belongs to the location, there is
        // enough to show from today, and the pointer steps back the same 17 rows.
        if (!receivables || !t.eof()) t.skip(kRows);
        if (!t.eof() && t.getText("LOC") == loc) {
            t.skip(-kRows);
            return;
        }
        // Too few rows follow today, so the last page is shown instead. The dates in the key are
        // yyyymmdd, so "9999" sorts after every real date and the seek lands just past the
        // location's last entry; 17 rows back from there begins its last page.
        t.seek(loc + "9999", true);
        t.skip(-kRows);
        // With the location filter on, a short location runs into the top and stays on its first
        // row with bof set, which is accepted too. Without the filter (the approval location of
        // the payables) the step back can land in another location; the pointer then goes to the
        // first entry of this one, and PP = 10 makes screenPass fence the list to it.
        if (ofLocation() || (t.bof() && !t.eof() && t.getText("LOC") == loc)) return;
        t.seek(loc, true);
        s.PP = 10;
        return;
    }
    t.setOrder(1);
    t.seek(s.PPDAT, true);
    if (!receivables) {
        // Not a null move near the end of the table: with 5 rows left from today, the forward skip
        // stops at the end, and 17 back from there lands 12 rows before today, so the page is
        // filled.
        t.skip(kRows);
        t.skip(-kRows);
        return;
    }
    if (!t.eof()) t.skip(kRows);
    if (t.eof() || t.bof()) t.skip(-kRows);
}

namespace {

void refresh(EntryScreen& s) {
    if (s.browse) s.browse->refreshRows();
}

// One pass of the screen: the dialog over the entries as positioned.
void screenPass(EntryScreen& s, const EntryScreenLook& look) {
    const char* alias = entriesAlias(s.side);
    dbf::Table& t = table(alias);
    const bool one = s.DIRETO != "*";
    const bool aprov = one && look.aprovSeesAll && left(s.MLOD, 5) == "APROV";
    const std::string loc = s.MLOC.substr(0, 1);
    // Where the positioning left the pointer (the list moves it when made).
    const bool none = t.eof();
    // Key and record number together name one row even when several entries share a key, so the
    // list can return to exactly that row once it is built.
    const dbf::OrderEntry at{none ? std::string() : t.currentKey(), none ? 0u : t.recNo()};
    HouseDialog dlg(look.caption + trim(s.MLOD), 3, 1, 27.5, 120, rt().OTELAO);
    dlg.setObjectName(QString::fromStdString(look.name));
    s.dialog = &dlg;
    auto* browse = new QvBrowse(&dlg, t, t.controllingOrder());
    browse->setObjectName(alias);
    browse->holdRows(true);  // its rows are read once, where the positioning left the table
    s.browse = browse;
    browse->setColumns(look.columns(s), alias);
    browse->setColumnPictures(0, statusPictures(s.side == EntrySide::Payable ? 3 : 2));
    const EntryScreen* sp = &s;
    auto status = look.status;
    browse->setRowColour([sp, status](const dbf::Table& r) -> std::optional<Rgb> {
        // Status 1 is green and 2 red; any other value is yellow, the same colours as the built-in
        // pictures.
        const int flag = status(r, *sp);
        return flag == 1 ? rt().C_VERDE : flag == 2 ? rt().C_VERMELHA : rt().C_AMARELA;
    });
    placeBrowse(browse, 0.1, 0.2, 465, 138);
    // Kept to the location (its first or last row when the user runs past
    // it), unless it is the approval location of the payables.
    if (one && (!aprov || s.PP < kRows)) browse->setRange(loc, loc);
    browse->holdRows(false);
    // An empty position, or a row the list cannot find again, falls back to the top.
    if (none || !browse->goToEntry(at)) browse->goTop();
    auto act = [&s](const std::string& letter) { entryAction(letter, s); };
    browse->onChoose = [act] { act("A"); };
    for (const auto& b : look.searches) {
        const std::string routine = b.routine;
        HouseButton* btn = houseButton(&dlg, 9.40, b.col, b.caption, [&s, routine] {
            // The second argument tells the search which side called it: "*" for payables, a blank
            // for receivables.
            rt().routines.run(routine, {s.MLOC, s.side == EntrySide::Payable ? "*" : " "});
            if (s.browse) s.browse->followTable();  // the search moved the table
        }, 61, 12);
        btn->setEnabled(rt().routines.has(routine));  // the searches come with their own screen
    }
    struct Action {
        double col;
        const char* caption;
        const char* letter;
    };
    for (const Action& a : {Action{2, "&Novo", "I"}, Action{12, "&Alterar", "A"}, Action{22, "E&xcluir", "E"},
                            Action{32, "&Baixar", "B"}, Action{42, "&Reativar", "R"},
                            Action{look.leaveColumn, "&Encerrar", "D"}}) {
        const std::string letter = a.letter;
        houseButton(&dlg, 11.40, a.col, a.caption, [act, letter] { act(letter); }, 40, 12);
    }
    // Called when the list and buttons exist but before the dialog is shown, despite its name.
    if (look.afterPass) look.afterPass(s);
    browse->setFocus();
    dlg.setCentred(true);
    rt().ui->runDialog(dlg);
    // Both objects die with this function. Clearing the pointers keeps refresh() and entryAction()
    // from reaching them afterwards.
    s.dialog = nullptr;
    s.browse = nullptr;
    rt().areas.select(alias);
    // Drops the location filter so that it does not outlast the pass; runEntryScreen sets it again
    // before the next one.
    t.setFilter({});
}

}  // namespace

void runEntryScreen(EntrySide side, const std::string& mode, const EntryScreenLook& look) {
    ScreenScope screen(look.right, look.tables);
    if (!screen) return;
    const char* alias = entriesAlias(side);
    EntryScreen s;
    s.side = side;
    // Only the first character of the mode counts: "*" is the general list over all locations, in
    // date order, and anything else works on one chosen location.
    s.DIRETO = mode.empty() ? " " : mode.substr(0, 1);
    if (s.DIRETO != "*") {
        // The choice is read back from the current record of LOCAIS, so nothing may move that
        // table between this call and the reads below.
        if (!chooseLocation(look.tables)) return;
        dbf::Table& l = use("LOCAIS");
        s.MLOC = l.getText("LOC");
        s.MLOD = padr(l.getText("DES"), 20);
        use(alias).setOrder(3);
    } else {
        s.MLOC = space(10);
        s.MLOD = padr("GERAL", 20);
    }
    use("BANCOS").setOrder(2);
    rt().RET_VAL = 0;
    const std::string todayKey = dateToKey(rt().QVDATE());
    // For 10 March 2024 PPDAT is "20240310" and PDAT its year and month, "202403".
    s.PDAT = todayKey.substr(0, 6);
    s.PPDAT = todayKey;
    // ANDAR decides whether the screen runs again. Each pass starts with "D" and the actions
    // overwrite it; a dialog that closes while it holds another letter is rebuilt and positioned
    // on today anew, whereas "&Encerrar" sets "D" and ends the loop.
    do {
        rt().ANDAR = "D";
        dbf::Table& t = use(alias);
        // The approval location is left unfiltered when the look asks for it, so its list can run
        // on into other locations.
        if (s.DIRETO != "*" && !(look.aprovSeesAll && left(s.MLOD, 5) == "APROV")) {
            const std::string loc = s.MLOC.substr(0, 1);
            t.setFilter([loc](const dbf::Table& r) { return r.getText("LOC") == loc; });
        }
        s.PP = 0;
        positionOnToday(s);
        screenPass(s, look);
    } while (rt().ANDAR != "D");
}

// --- the actions -------------------------------------------------------------------------------

namespace {

bool payables(const EntryScreen& s) { return s.side == EntrySide::Payable; }

std::string sideCaption(const EntryScreen& s) { return payables(s) ? " (Ctas a Pagar)" : " (Ctas a Receber)"; }

void tellOutcome(const SaveOutcome& o) {
    // A message of a single blank counts as nothing to tell.
    if (!o.message.empty() && o.message != " ") inform(o.message);
}

// Reactivate: the manager only; the balances stay as they are.
void reactivate(EntryScreen& s) {
    const char* alias = entriesAlias(s.side);
    dbf::Table& t = use(alias);
    if (t.eof()) return;
    if (!isManager()) {
        inform("Este Lançamento só pode ser\rREATIVADO pelo MANAGER."_cp);
        return;
    }
    if (!ask("Deseja mesmo REATIVAR este Lançamento?"_cp)) return;
    const SaveOutcome o = reactivateEntry(s.side, t.recNo());
    tellOutcome(o);
    if (o.ok) refresh(s);
}

// Delete: a settled entry by the manager only; the description keeps its
// first twelve characters and the user's name; the balances stay as they
// are. An automatic payable may take the following ones of its series.
void remove(EntryScreen& s) {
    const char* alias = entriesAlias(s.side);
    dbf::Table& t = use(alias);
    if (t.eof()) return;
    if (t.getText("SIT") == settledMark(s.side) && !isManager()) {
        inform("Este Lançamento só pode ser\rexcluido pelo MANAGER."_cp);
        return;
    }
    if (!ask("Deseja mesmo ELIMINAR este Lançamento?"_cp)) return;
    // Read before the deletion, which alters the record: deleteFollowingEntries needs the entry as
    // it stood to find the rest of its series.
    const EntryForm before = loadEntryForm(s.side, t, "E");
    const SaveOutcome o = deleteEntry(s.side, before.loaded.recno);
    tellOutcome(o);
    if (!o.ok) return;
    if (payables(s) && before.MLAN && ask("Deseja excluir os proximos lancamentos?")) {
        reportLocked(deleteFollowingEntries(before).locked);
        use(alias).setOrder(3);
    }
    refresh(s);
}

std::string runDialog(EntryForm& f, const std::string& caption, EntryScreen* s = nullptr) {
    return f.side == EntrySide::Payable ? payablesDialog(f, caption, s) : receivablesDialog(f, caption, s);
}

// Builds the 21-character location text, 20 of description and one of code. The general list has
// no location of its own, so the current row lends its one, or blanks at the end of the table.
std::string newLocation(EntryScreen& s) {
    if (s.DIRETO != "*") return padr(s.MLOD, 20) + padr(s.MLOC, 1);
    dbf::Table& t = table(entriesAlias(s.side));
    return padr(t.eof() ? std::string() : DXO4959(t), 20) + (t.eof() ? std::string(" ") : t.getText("LOC"));
}

// The payment receipt (DXO010R) of the payable `recno`.
void printPaymentReceipt(EntryScreen& s, std::uint32_t recno) {
    // The receipt routine is given no argument, so the entry to print must be the current record
    // of DXO.
    use("DXO").goTo(recno);
    if (!rt().routines.run("DXO010R", {})) inform("A impressão de recibos não está disponível."_cp);
    rt().areas.select("DXO");
    refresh(s);
}

// Payables "I": the dialog again after every saved entry, until "&Desistir".
void newPayables(EntryScreen& s) {
    if (!granted("51")) return;
    EntryForm f = newEntryForm(s.side, newLocation(s));
    const std::string caption = "Novo Lançamento"_cp + sideCaption(s);
    for (;;) {
        // A plan ends the new entries: its instalments are in the list.
        if (runDialog(f, caption, &s) != "A") break;
        // Declining goes back to the dialog with the form as typed, and nothing is saved.
        if (ledger::needsBackdateQuestion(f.MDAT, rt().QVDATE()) && !isManager() &&
            !ask("Este Lançamento esta para mais de 10 dias atras!\rContinua mesmo assim?"_cp))
            continue;
        const SaveOutcome o = saveNewEntries(f);
        tellOutcome(o);
        rt().ANDAR = "N";
        refresh(s);
        if (f.MREC && o.last) printPaymentReceipt(s, o.last);
        // The next entry keeps the classification and the last due date.
        const EntryForm kept = f;
        // The location text is taken from the saved form rather than from newLocation(), so in the
        // general list a moved pointer does not change it. What is not copied below, such as the
        // receipt request MREC, starts afresh.
        f = newEntryForm(s.side, kept.TTLOC);
        f.MDAT = kept.MDAT;
        f.MCCC = kept.MCCC, f.MCC1 = kept.MCC1, f.MCUSTO = kept.MCUSTO;
        f.XSUB = kept.XSUB, f.MSUB = kept.MSUB, f.MBAN = kept.MBAN, f.XBAN = kept.XBAN;
        f.XSET = kept.XSET, f.MSTO = kept.MSTO, f.XCRT = kept.XCRT, f.MCRT = kept.MCRT;
        f.MFORM = kept.MFORM, f.MLAN = kept.MLAN, f.MVAI = kept.MVAI;
    }
    // Replaces the "N" left by a save, so that closing the list afterwards does not start another
    // pass.
    rt().ANDAR = "D";
}

// Receivables "I": the dialog once; the series is saved and its first
// instalment becomes the current record.
void newReceivables(EntryScreen& s) {
    if (!granted("54")) return;
    EntryForm f = newEntryForm(s.side, newLocation(s));
    if (runDialog(f, "Novo Lançamento"_cp + sideCaption(s), &s) != "A") {
        rt().ANDAR = "D";  // left, or a plan written (its instalments are in the list)
        return;
    }
    // The callback lets the user decide whether a save that could not go through is tried again.
    const SaveOutcome o = saveNewEntries(f, [] { return ask("Tentando gravar o Lancamento!\rTentar novamente?"); });
    tellOutcome(o);
    // Tests the number written, not ok: without a first instalment there is no record to go to.
    if (o.written == 0) return;
    dbf::Table& t = use("REC");
    t.goTo(o.first);
    // The form was filled before any record existed, so its stored state is read from the first
    // instalment before the follow-up uses the form.
    f.loaded = loadedRecord(t);
    rt().ANDAR = "N";
    refresh(s);
    afterReceivableSave(s, f, true);
}

// After a payable's alteration or settlement (whose purchase order was
// marked paid with its money): the following automatic entries (when the
// user wants them), the invoice-pending marks of the following months, and
// the purchase order leaving the approval location.
void afterPayableSave(const EntryForm& f) {
    // The locked entries of all three steps are summed, so the user gets one report at the end.
    int locked = 0;
    // Only an alteration offers to carry its changes on to the series; a settlement concerns its
    // own entry.
    if (f.mode == "A" && f.MLAN && ask("Deseja alterar os proximos lancamentos?"))
        locked += followAutomaticEntries(f).locked;
    locked += clearPendingInvoices(f).locked;
    locked += followApproval(f).locked;
    reportLocked(locked);
}

// "A" and "B": the dialog once, then the save with its postings.
void changeEntry(EntryScreen& s, const std::string& mode) {
    const char* alias = entriesAlias(s.side);
    dbf::Table& t = use(alias);
    const bool pay = payables(s);
    if (mode == "B") {
        if (t.eof() || t.getText("SIT") == settledMark(s.side)) {
            inform("Este Lançamento ja foi baixado."_cp);
            return;
        }
        if (!granted(pay ? "53" : "56")) return;
    } else {
        if (t.eof()) return;
        // A manager may alter without right 52 or 55, while settling always goes through the check
        // of 53 or 56.
        if (!isManager() && !granted(pay ? "52" : "55")) return;
    }
    EntryForm f = loadEntryForm(s.side, t, mode);
    if (s.DIRETO != "*" && !s.MLOC.empty()) f.TTLOC = padr(s.MLOD, 20) + padr(s.MLOC, 1);
    // Taken before the dialog can change the location, so that it records where the entry stood
    // when opened.
    f.openAprov = left(f.TTLOC, 5) == "APROV";
    std::string caption;
    if (mode == "A") {
        caption = "Manutenção de Lançamento"_cp + sideCaption(s);
        // Judged on the stored date, before the dialog opens, so typing a newer date cannot get
        // round the rule.
        if (ledger::alteredByManagerOnly(f.MDAT, rt().QVDATE()) && !isManager()) {
            inform("Este Lançamento só pode ser\ralterado pelo MANAGER."_cp);
            rt().ANDAR = "D";
            return;
        }
    } else {
        caption = "Baixa de Lançamento"_cp + sideCaption(s);
        f.MSIT = true;
        // A payment date already stored is kept; today is only the default for a blank one.
        if (isBlankDate(f.MDTP)) f.MDTP = rt().QVDATE();
    }
    if (f.MFES) caption += " - VIA QVI ZELVOS";
    if (runDialog(f, caption) != "A") {
        rt().ANDAR = "D";
        return;
    }
    bool withDifference = false;
    // A shortfall of 10,00 is 1000 cents and brings the question; an exact or larger payment does
    // not.
    if (entryShortfall(f).cents() > 0)
        withDifference = ask(pay ? "Deseja lancar a diferenca do Pagto?" : "Deseja lancar a diferenca do recto?");
    const SaveOutcome o = saveChangedEntry(f, withDifference);
    tellOutcome(o);
    if (o.ok && pay) afterPayableSave(f);
    rt().ANDAR = o.ok ? "A" : mode;
    // The save and its follow-up may leave the table in another order; the list's own is restored
    // before redrawing: by date for the general list, by location and date otherwise.
    use(alias).setOrder(s.DIRETO == "*" ? 1 : 3);
    refresh(s);
    if (o.ok && !pay) afterReceivableSave(s, f, false);
    // Printed last, after the balances and follow-up entries are done, because it moves the
    // pointer of DXO.
    if (o.ok && pay && f.MREC) printPaymentReceipt(s, o.last);
}

}  // namespace

std::string entryAction(const std::string& action, EntryScreen& s) {
    rt().ANDAR = action;
    if (action == "D") {
        // Ends runDialog in screenPass; with ANDAR at "D" the loop of runEntryScreen then stops as
        // well.
        if (s.dialog) s.dialog->done(0);
        return rt().ANDAR;
    }
    if (action == "R") {
        reactivate(s);
        return rt().ANDAR;
    }
    if (action == "E") {
        remove(s);
        // Set whether or not anything was deleted, so a deletion never causes another pass.
        rt().ANDAR = "D";
        return rt().ANDAR;
    }
    if (action == "I") {
        if (payables(s)) newPayables(s);
        else newReceivables(s);
    } else if (action == "A" || action == "B") {
        changeEntry(s, action);
    }
    // The handlers above may have changed ANDAR, so the value returned can differ from the letter
    // passed in: a cancelled "A" comes back as "D".
    return rt().ANDAR;
}

}  // namespace rv
