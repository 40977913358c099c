// The actions of the payables screen (DXO0101A).
#include "ledger/payables_entry.h"

#include <QComboBox>
#include <QDialog>
#include <QPlainTextEdit>

#include "framework/browse.h"
#include "framework/fonts.h"
#include "framework/house.h"
#include "framework/layout.h"
#include "framework/pickers.h"
#include "framework/qvedit.h"
#include "framework/tvget.h"
#include "ledger/payables_form.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"
#include "framework/locks.h"
#include "framework/runtime.h"
#include "ledger/payables.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "registers/chart_util.h"

namespace rv {

using namespace reg;

bool isManager() { return alltrim(rt().MUSU) == "MANAGER"; }

bool payablesActionBuilt(const std::string&) { return true; }

namespace {

void refresh(PayablesScreen& s) {
    if (s.browse) s.browse->refreshRows();
}

// Reactivate: the manager only; the balances stay as they are.
void reactivate(PayablesScreen& s) {
    dbf::Table& t = use("DXO");
    if (t.eof()) return;
    if (!isManager()) {
        inform("Este Lançamento só pode ser\rREATIVADO pelo MANAGER."_cp);
        return;
    }
    if (!ask("Deseja mesmo REATIVAR este Lançamento?"_cp)) return;
    if (writeRecord("DXO", t.recNo(), [](dbf::Table& r) { r.setText("SIT", "A"); })) refresh(s);
}

// Delete: a paid entry by the manager only; the description keeps its first
// twelve characters and the user's name; the balances stay as they are.
void remove(PayablesScreen& s) {
    dbf::Table& t = use("DXO");
    if (t.eof()) return;
    if (t.getText("SIT") == "P" && !isManager()) {
        inform("Este Lançamento só pode ser\rexcluido pelo MANAGER."_cp);
        return;
    }
    if (!ask("Deseja mesmo ELIMINAR este Lançamento?"_cp)) return;
    const std::uint32_t n = t.recNo();
    const std::string des = t.getText("DES");
    const bool automatic = t.getLogical("LAN");
    const std::string noc = t.getText("NOC");
    const std::int64_t supplier = t.getInt("FOR");
    if (!writeRecord("DXO", n, [&](dbf::Table& r) {
            r.setText("DES", left(des, 12) + alltrim(rt().MUSU));
            r.deleteRecord();
        }))
        return;
    if (automatic && ask("Deseja excluir os proximos lancamentos?")) {
        // The following entries of the series: same purchase order, supplier
        // and description, due today or later.
        const std::string today = dateToKey(rt().QVDATE());
        t.setOrder(8);
        std::vector<std::uint32_t> next;
        for (std::uint32_t m : recordsWithKey(t, noc)) {
            t.goTo(m);
            if (m == n || t.getInt("FOR") != supplier || dateToKey(t.getText("DAT")) < today ||
                t.getText("DES") != des)
                continue;
            next.push_back(m);
        }
        int locked = 0;
        for (std::uint32_t m : next)
            if (!writeRecord("DXO", m, [](dbf::Table& r) { r.deleteRecord(); })) ++locked;
        reportLocked(locked);
        t.setOrder(3);
    }
    refresh(s);
}

// A granted right of the user (OPCOES: the first 8 characters of MUSU +
// the code), looked up for every user, the manager too.
bool granted(const std::string& code) {
    dbf::Table* t = rt().areas.byAlias("OPCOES");
    const std::string key = padr(left(rt().MUSU, 8), 8) + code;
    const bool ok = t && t->seek(key, false);
    if (!ok) inform("Acesso não permitido para "_cp + alltrim(rt().MUSU));
    return ok;
}

void placeWidget(QWidget* w, double row, double col, double width, double height) {
    const layout::PxRect r = layout::toPixels(layout::browseBox(row, col, width, height));
    w->setGeometry(r.x, r.y, r.w, r.h);
}

TVGet* formField(QWidget* dlg, const char* name, std::string& v, double row, double col, double width,
                 const std::string& picture = "", bool readOnly = false) {
    TVGetOptions o;
    o.name = name;
    o.value = GetBinding::of(v);
    o.picture = picture;
    o.row = row;
    o.col = col;
    o.width = width;
    o.readOnly = readOnly;
    return new TVGet(dlg, o);
}

TVGet* moneyField(QWidget* dlg, const char* name, Money& v, double row, double col, double width,
                  const std::string& picture, bool readOnly = false) {
    TVGetOptions o;
    o.name = name;
    o.value = GetBinding::of(v);
    o.picture = picture;
    o.row = row;
    o.col = col;
    o.width = width;
    o.readOnly = readOnly;
    return new TVGet(dlg, o);
}

// The entry dialog; "A" when "&Ok" passed the checks, "D" when left.
std::string entryDialog(PayableForm& f, const std::string& caption) {
    std::string result = "D";
    const bool edit = editableInMode(f);
    const bool locked = amountsLocked(f);
    if (isBlankDate(f.MDTP)) f.MDTP = f.MDAT;
    DEF_FONTE();
    HouseDialog dlg(caption, 15, 8, 44, 74, rt().OTELAO);
    dlg.setObjectName("DXO0101A");
    dlg.setCentred(true);
    std::vector<TVGet*> fields;
    auto say = [&](double row, double col, const std::string& text) { houseSay(&dlg, row, col, text); };
    auto picker = [&](double row, const char* name, bool enabled, std::function<void()> action) {
        HouseButton* b = housePictureButton(&dlg, row, 25.10, "seta", [action, &dlg] {
            action();
            refreshFields(&dlg);
        }, 8, 9, "&?");
        b->setObjectName(name);
        b->setEnabled(enabled);
    };
    // A register's picker over `alias`: a choice (RET_VAL 1) on a record is
    // copied into the form; the entries' area is selected again after.
    auto fromPicker = [](const char* alias, void (*pick)(int, dbf::WorkAreas&),
                         std::function<void(dbf::Table&)> take) {
        return [alias, pick, take] {
            dbf::Table* t = rt().areas.byAlias(alias);
            pick(5, rt().areas);
            if (rt().RET_VAL == 1 && t && !t->eof()) take(*t);
            rt().areas.select("DXO");
        };
    };
    say(0.00, 1, "Data Vcto");
    TVGet* due = formField(&dlg, "MDAT", f.MDAT, 0.00, 6.00, 44, "99/99/9999", locked);
    // Leaving the due date: an open entry's blank payment date follows it.
    say(0.00, 13, "C.Custo ");
    formField(&dlg, "MCUSTO", f.MCUSTO, 0.00, 17, 100, "", true);
    say(0.79, 1, "Descrição "_cp);
    formField(&dlg, "MDES", f.MDES, 0.79, 6.00, 164, "@!", !edit);
    say(1.58, 1, "Valor R$  ");
    moneyField(&dlg, "MVAL", f.MVAL, 1.58, 6.00, 44, "9999999.99", locked || !edit);
    say(2.37, 1, "Conta     ");
    formField(&dlg, "MCCC", f.MCCC, 2.37, 6.00, 84, "", true);
    picker(2.37, "XC?", edit, [&f] {
        FilterPair acc{f.MCCC, f.MCCC}, cc{f.MCUSTO, f.MCC1};
        dbf::Table* conta = rt().areas.byAlias("CONTA");
        if (conta) conta->setOrder(1);
        DXO001C(5);
        if (rt().RET_VAL == 1 && conta && !conta->eof()) {
            f.MCCC = conta->getText("DES");
            f.MCC1 = conta->getText("CC1");
            f.MCUSTO = conta->getText("CCC");
        }
        rt().areas.select("DXO");
    });
    say(3.16, 1, "Sub-Conta ");
    formField(&dlg, "MSUB", f.MSUB, 3.16, 6.00, 84, "", true);
    picker(3.16, "XS?", edit, fromPicker("SUB", DXO001S, [&f](dbf::Table& sub) {
               f.XSUB = sub.getText("SUB");
               f.MSUB = sub.getText("NOM");
           }));
    say(3.95, 1, "Banco     ");
    formField(&dlg, "XBAN", f.XBAN, 3.95, 6.00, 84, "", true);
    picker(3.95, "XB?", bankPickerEnabled(f), fromPicker("BANCOS", DXO001B, [&f](dbf::Table& b) {
               f.MBAN = b.getText("COD");
               f.XBAN = b.getText("DES");
           }));
    say(4.74, 1, "Fornecedor");
    formField(&dlg, "XFOR", f.XFOR, 4.74, 6.00, 84, "", true);
    picker(4.74, "XF?", edit, [&f] {
        // The supplier register's picker; without one (or left) the supplier is cleared.
        const bool ran = rt().routines.run("VAQ030", {"*"});
        dbf::Table* s = rt().areas.byAlias("FORNEC");
        if (ran && rt().RET_VAL < 2 && s && !s->eof()) {
            f.YFOR = s->getInt("COD");
            f.XFOR = s->getText("GUE");
        } else {
            if (!ran) inform("O cadastro de fornecedores não está disponível."_cp);
            f.YFOR = 0;
            f.XFOR = space(20);
        }
        rt().areas.select("DXO");
    });
    say(5.53, 1, "Setor     ");
    formField(&dlg, "MSTO", f.MSTO, 5.53, 6.00, 84, "", true);
    picker(5.53, "ST?", edit, fromPicker("SETOR", DXO001ST, [&f](dbf::Table& st) {
               f.XSET = st.getText("COD");
               f.MSTO = st.getText("DES");
           }));
    say(6.32, 1, "Pagto     ");
    auto* form = new QComboBox(&dlg);
    form->setObjectName("MFORM");
    const std::vector<std::string> forms{" ", "Cheque", "Dinheiro", "Deposito", "Boleto", "Cartao"};
    for (const auto& i : forms) form->addItem(toQ(i));
    form->setCurrentIndex(std::max(0, form->findText(toQ(trim(f.MFORM)))));
    placeWidget(form, 6.32, 6, 80, 12);
    say(7.90, 1, "Cartão "_cp);
    formField(&dlg, "MCRT", f.MCRT, 7.90, 6.00, 84, "", true);
    picker(7.90, "CT?", edit, [&f, form] {
        dbf::Table* c = rt().areas.byAlias("CARTAO");
        if (!c) return;
        rt().areas.select("CARTAO");
        rt().NOME = "Cartoes p/Pagto";
        QvEditArgs a;
        a.layout = 5;
        a.columns = {{"DES", "Cartao"}};
        a.alias = "CARTAO";
        QVEDIT(*c, a);
        if (rt().RET_VAL == 1 && !c->eof()) {
            f.XCRT = c->getText("COD");
            f.MCRT = c->getText("DES");
            form->setCurrentIndex(form->findText("Cartao"));
        }
        rt().areas.select("DXO");
    });
    say(8.69, 1, "Doc.Fiscal ");
    formField(&dlg, "MDFI", f.MDFI, 8.69, 6, 84, "@!");
    int qtd = f.MQTD;
    if (f.mode == "I") {
        say(9.78, 1, " Qtde de Pagtos iguais a este ");
        TVGetOptions o;
        o.name = "MQTD";
        o.value = GetBinding::of(qtd);
        o.picture = "99";
        o.row = 9.78;
        o.col = 15.5;
        o.width = 12;
        new TVGet(&dlg, o);
    }
    QCheckBox* paid = houseCheckBox(&dlg, 1.60, 40, "&Pago", f.MSIT);
    paid->setObjectName("MSIT");
    paid->setEnabled(edit);
    say(3.16, 21, "Data Pagto ");
    formField(&dlg, "MDTP", f.MDTP, 3.16, 26, 44, "99/99/9999");
    say(3.95, 21, "       R$ ");
    moneyField(&dlg, "MVAA", f.MVAA, 3.95, 26, 44, "9999999.99");
    moneyField(&dlg, "MDIF", f.MDIF, 4.85, 26, 36, "99999.99");
    auto difference = [&f, &dlg](bool plus) {
        // DXOAC: the amount paid becomes the value plus a difference of the button's sign.
        f.MVAA = f.MVAL;
        if (!f.MDIF.isZero()) {
            const Money d = f.MDIF.abs();
            f.MDIF = plus ? d : -d;
            f.MVAA = f.MVAL + f.MDIF;
        }
        refreshFields(&dlg);
    };
    houseButton(&dlg, 4.15, 37.8, "-", [difference] { difference(false); }, 8, 9);
    houseButton(&dlg, 4.15, 46.5, "+", [difference] { difference(true); }, 8, 9);
    say(5.90, 21, "Pedido ");
    TVGetOptions ped;
    ped.name = "MPED";
    ped.value = GetBinding::of(f.MPED);
    ped.picture = "99999999";
    ped.row = 5.90;
    ped.col = 26;
    ped.width = 36;
    new TVGet(&dlg, ped);
    say(6.70, 21, "O.C. ");
    formField(&dlg, "MNOC", f.MNOC, 6.70, 26, 36);
    say(7.70, 21, "Dt.Emissão "_cp);
    formField(&dlg, "MDTE", f.MDTE, 7.70, 26, 44, "99/99/9999");
    say(8.69, 21, "Aprovação "_cp);
    formField(&dlg, "MAPR", f.MAPR, 8.69, 26, 44, "99/99/9999");
    say(9.48, 21, "Efet.Compra ");
    formField(&dlg, "MEFE", f.MEFE, 9.48, 26, 44, "99/99/9999");
    QCheckBox* receipt = houseCheckBox(&dlg, 10.10, 2, "Emitir &Recibo", false);
    receipt->setObjectName("MREC");
    receipt->setEnabled(false);  // the receipt is printed by its own screen
    QCheckBox* automatic = houseCheckBox(&dlg, 10.80, 2, "&Lançto Mensal Automático"_cp, f.MLAN);
    automatic->setObjectName("MLAN");
    automatic->setEnabled(edit);
    QCheckBox* pending = houseCheckBox(&dlg, 11.50, 2, "&NF Pendente", f.MVAI);
    pending->setObjectName("MVAI");
    pending->setEnabled(edit);
    auto* text = new QPlainTextEdit(&dlg);
    text->setObjectName("MMM");
    text->setPlainText(toQ(f.MMM));
    placeWidget(text, 10.80, 26, 252, 34);
    formField(&dlg, "TTLOC", f.TTLOC, 14.00, 20, 83, "", true);
    HouseButton* loc = housePictureButton(&dlg, 14.00, 46, "seta", [&f, &dlg] {
        dbf::Table* l = rt().areas.byAlias("LOCAIS");
        if (l) l->setOrder(2);
        DXO001L(5);
        if (rt().RET_VAL >= 1 && l && !l->eof()) f.TTLOC = padr(l->getText("DES"), 20) + padr(l->getText("LOC"), 1);
        if (l) l->setOrder(2);
        rt().areas.select("DXO");
        refreshFields(&dlg);
    }, 8, 9, "&?");
    loc->setObjectName("XL?");
    houseButton(&dlg, 13.45, 30, "&Ok", [&] {
        f.MSIT = paid->isChecked();
        f.MLAN = automatic->isChecked();
        f.MVAI = pending->isChecked();
        f.MREC = receipt->isChecked();
        f.MFORM = fromQ(form->currentText());
        f.MMM = fromQ(text->toPlainText());
        f.MQTD = std::max(1, qtd);
        if (f.mode == "B" && f.MSIT && isBlankDate(f.MDTP)) f.MDTP = rt().QVDATE();
        bool retro = false;
        const std::string problem = checkPayable(f, dateToKey(rt().QVDATE()), retro);
        if (!problem.empty()) {
            inform(problem);
            return;
        }
        if (retro && !ask("Este Lançamento realmente é\rretroativo a mais de 40 dias?"_cp)) return;
        result = "A";
        dlg.done(1);
    }, 30, 12);
    houseButton(&dlg, 13.45, 40, "&Desistir", [&] { dlg.done(0); }, 40, 12);
    (void)fields;
    (void)due;
    rt().ui->runDialog(dlg);
    DEF_FONTE("F");
    return result;
}

void tellOutcome(const SaveOutcome& o) {
    if (!o.message.empty() && o.message != " ") inform(o.message);
}

// "I": the dialog again after every saved entry, until "&Desistir".
void newEntries(PayablesScreen& s) {
    if (!granted("51")) return;
    dbf::Table& l = table("LOCAIS");
    std::string ttloc;
    if (s.DIRETO != "*") ttloc = padr(s.MLOD, 20) + padr(s.MLOC, 1);
    else {
        dbf::Table& t = table("DXO");
        ttloc = padr(t.eof() ? std::string() : DXO4959(t), 20) + (t.eof() ? std::string(" ") : t.getText("LOC"));
    }
    (void)l;
    PayableForm f = newPayableForm(ttloc);
    for (;;) {
        if (entryDialog(f, "Novo Lançamento (Ctas a Pagar)"_cp) != "A") break;
        const auto due = parseDate(f.MDAT);
        const auto today = parseDate(rt().QVDATE());
        if (due && today && daysBetween(*due, *today) > 10 && !isManager() &&
            !ask("Este Lançamento esta para mais de 10 dias atras!\rContinua mesmo assim?"_cp))
            continue;
        const SaveOutcome o = saveNewPayables(f);
        tellOutcome(o);
        rt().ANDAR = "N";
        refresh(s);
        // The next entry keeps the classification and the last due date.
        const PayableForm kept = f;
        f = newPayableForm(kept.TTLOC);
        f.MDAT = kept.MDAT;
        f.MCCC = kept.MCCC, f.MCC1 = kept.MCC1, f.MCUSTO = kept.MCUSTO;
        f.XSUB = kept.XSUB, f.MSUB = kept.MSUB, f.MBAN = kept.MBAN, f.XBAN = kept.XBAN;
        f.XSET = kept.XSET, f.MSTO = kept.MSTO, f.XCRT = kept.XCRT, f.MCRT = kept.MCRT;
        f.MFORM = kept.MFORM, f.MLAN = kept.MLAN, f.MVAI = kept.MVAI;
    }
    rt().ANDAR = "D";
}

// "A" and "B": the dialog once, then the save with its postings.
void changeEntry(PayablesScreen& s, const std::string& mode) {
    dbf::Table& t = use("DXO");
    if (mode == "B") {
        if (t.eof() || t.getText("SIT") == "P") {
            inform("Este Lançamento ja foi baixado."_cp);
            return;
        }
        if (!granted("53")) return;
    } else {
        if (t.eof()) return;
        if (!isManager() && !granted("52")) return;
    }
    PayableForm f = loadPayableForm(t, mode);
    if (s.DIRETO != "*" && !s.MLOC.empty()) f.TTLOC = padr(s.MLOD, 20) + padr(s.MLOC, 1);
    f.openAprov = left(f.TTLOC, 5) == "APROV";
    std::string caption;
    if (mode == "A") {
        caption = "Manutenção de Lançamento (Ctas a Pagar)"_cp;
        const auto due = parseDate(f.MDAT);
        const auto today = parseDate(rt().QVDATE());
        if (due && today && daysBetween(*due, *today) > 30 && !isManager()) {
            inform("Este Lançamento só pode ser\ralterado pelo MANAGER."_cp);
            rt().ANDAR = "D";
            return;
        }
    } else {
        caption = "Baixa de Lançamento (Ctas a Pagar)"_cp;
        f.MSIT = true;
        if (isBlankDate(f.MDTP)) f.MDTP = rt().QVDATE();
    }
    if (entryDialog(f, caption) != "A") {
        rt().ANDAR = "D";
        return;
    }
    bool withDifference = false;
    if (payableShortfall(f).cents() > 0) withDifference = ask("Deseja lancar a diferenca do Pagto?");
    const SaveOutcome o = saveChangedPayable(f, withDifference);
    tellOutcome(o);
    rt().ANDAR = o.ok ? "A" : mode;
    use("DXO").setOrder(s.DIRETO == "*" ? 1 : 3);
    refresh(s);
}

}  // namespace

std::string DXO0101A(const std::string& action, PayablesScreen& s) {
    rt().ANDAR = action;
    if (action == "D") {
        if (s.dialog) s.dialog->done(0);
        return rt().ANDAR;
    }
    if (action == "R") {
        reactivate(s);
        return rt().ANDAR;
    }
    if (action == "E") {
        remove(s);
        rt().ANDAR = "D";
        return rt().ANDAR;
    }
    if (action == "I") newEntries(s);
    else if (action == "A" || action == "B") changeEntry(s, action);
    return rt().ANDAR;
}

void registerPayablesEntryRoutines() {}

}  // namespace rv
