// The receivables entry dialog (DXO0401A) and what follows its saves.
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>

#include "framework/house.h"
#include "framework/memo.h"
#include "framework/records.h"
#include "framework/runtime.h"
#include "framework/textbox.h"
#include "framework/tvget.h"
#include "ledger/entries.h"
#include "ledger/entry_dialog.h"
#include "ledger/entry_form.h"
#include "ledger/payables.h"
#include "ledger/plans.h"
#include "ledger/receivables.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"
#include "registers/amount_words.h"

namespace rv {

using namespace reg;

// Lays the dialog out over `f`, runs it and returns "A" for a plain save, "P" for a save as
// instalments, or "D" when it is left. The typed fields work on `f` directly, while the check
// boxes, radio groups, payment form and memo reach it only through "&Ok". After "D", `f` can
// therefore already hold typed changes.
std::string receivablesDialog(EntryForm& f, const std::string& caption, EntryScreen* screen) {
    std::string result = "D";
    const bool edit = editableInMode(f);
    const bool locked = amountsLocked(f);
    const bool events = f.MFES;
    // An entry without a receipt date is offered its due date, and this changes `f` before
    // anything is typed.
    if (isBlankDate(f.MDTP)) f.MDTP = f.MDAT;
    DXO010P();
    HouseDialog dlg(caption, 12, 8, 40, 74, rt().OTELAO);
    dlg.setObjectName("DXO0401A");
    dlg.setCentred(true);
    EntryDialogKit k(dlg, f);
    new TVBox(1.92, 30, 100, 54, "Recebimento", &dlg);
    new TVBox(9.2, 5, 117, 40, "", &dlg);
    // Both controls are created further down, but the ISS lambda captures these pointers by
    // reference now. It has to test them for null because it could run before they are set.
    QCheckBox* received = nullptr;
    RadioGroup* bearer = nullptr;
    // DXO040IS: the amount received follows the ISS while not received.
    auto iss = [&f, &k, &received, &bearer] {
        if (bearer) f.MTIS = bearer->value() == 2 ? 2 : 1;
        // The tick on screen stands in for MSIT only while applyIss runs, because the amount
        // received follows the ISS only while not received. The former value then returns, as the
        // tick is taken over for good by "&Ok".
        const bool was = f.MSIT;
        if (received) f.MSIT = received->isChecked();
        applyIss(f);
        f.MSIT = was;
        k.refresh();
        return true;
    };
    k.say(0.00, 1, " Data Vcto ");
    k.text("MDAT", f.MDAT, 0.00, 6.00, 44, "99/99/9999", locked || events);
    k.say(0.00, 13, "C.Custo ");
    k.text("MCUSTO", f.MCUSTO, 0.00, 17, 100, "", true);
    k.say(0.79, 1, " Descrição  "_cp);
    k.text("MDES", f.MDES, 0.79, 6.00, 164, "@!", !edit || events);
    k.say(1.58, 1, " Valor R$   ");
    // `shown` is the value before the current edit, kept inside the mutable lambda. Going from
    // 100.00 to 150.00, followValue gets 100.00 as the old value and `shown` then becomes 150.00,
    // ready for the next change.
    k.money("MVAL", f.MVAL, 1.58, 6.00, 44, "9999999.99", locked || !edit || events,
            [&f, &k, iss, shown = f.MVAL](TVGet&) mutable {
        // The amount received follows the value until the user types it.
        followValue(f, shown);
        shown = f.MVAL;
        k.refresh();
        // DXO040AV: the event entries of that company bear 5 % ISS.
        if (tarvinoCompany() && f.MPED > 0) {
            f.MISS = ledger::issOf(f.MVAL);
            iss();
        }
        return true;
    });
    k.chartRows({" Conta      ", " Sub-Conta  ", " Banco      ", " Cliente    ", " Setor      "}, edit);
    k.say(6.00, 1, " Pagto      ");
    QComboBox* form =
        k.paymentForms(6.00, 6, 90, {" ", "Cheque", "Dinheiro", "Deposito", "Boleto", "Cartao", "Permuta"});
    received = houseCheckBox(&dlg, 1.60, 39, "&Recebido", f.MSIT);
    received->setObjectName("MSIT");
    received->setEnabled(edit);
    k.say(3.16, 21, "Data Recto ");
    k.text("MDTP", f.MDTP, 3.16, 26, 44, "99/99/9999");
    k.say(3.95, 21, "       R$  ");
    k.money("MVAA", f.MVAA, 3.95, 26, 44, "9999999.99");
    k.money("MDIF", f.MDIF, 4.85, 26, 36, "99999.99");
    k.differenceButtons(4.15, 37.8, 46.5);
    k.say(6.30, 21, "       NF  ");
    k.text("MDOC", f.MDOC, 6.30, 26, 44);
    // A stored MNFR outside 1 to 3 opens on "&Nada", and "&Ok" likewise saves 3 when the group
    // reports 0.
    RadioGroup* document = houseRadioGroup(&dlg, 7.20, 24.20, {"Nota &Fiscal", "Reci&bo", "&Nada"}, 0, 8,
                                           f.MNFR >= 1 && f.MNFR <= 3 ? f.MNFR : 3);
    document->setObjectName("MNFR");
    k.location(7.66, 3.5, 21);
    k.say(9.00, 1, "       BV  ");
    k.money("MBV", f.MBV, 9.00, 6, 36, "99999.99");
    k.say(9.00, 22, "Pedido ");
    k.number("MPED", f.MPED, 9.00, 26.50, 36, "99999999", events);
    k.say(9.85, 1, "       ISS ");
    k.money("MISS", f.MISS, 9.85, 6, 36, "99999.99", false, [iss](TVGet&) { return iss(); });
    // Only 2 selects "&Prestador"; any other stored value opens as 1 and is saved as 1.
    bearer = houseRadioGroup(&dlg, 10.15, 11.00, {"&Tomador", "&Prestador"}, 0, 8, f.MTIS == 2 ? 2 : 1);
    bearer->setObjectName("MTIS");
    QObject::connect(bearer, &RadioGroup::changed, &dlg, [iss](int) { iss(); });
    k.say(9.85, 21, "Dt.Emissão "_cp);
    k.text("MDTE", f.MDTE, 9.85, 26.50, 44, "99/99/9999");
    // The count is edited in a local and asked for only in mode "I". "&Ok" raises it to at least
    // 1, so a typed 0 still means one receivable.
    int qtd = f.MQTD;
    if (f.mode == "I") {
        k.say(10.73, 18, "Qtde Rectos iguais a este ");
        k.number("MQTD", qtd, 10.73, 30.5, 12, "99");
    }
    QCheckBox* automatic = houseCheckBox(&dlg, 10.90, 2, "&Lançto Mensal Automático"_cp, f.MLAN);
    automatic->setObjectName("MLAN");
    automatic->setEnabled(edit);
    auto* text = new TextBox(&dlg);
    text->setObjectName("MMM");
    text->setPlainText(toQ(f.MMM));
    text->setStyleSheet("background: rgb(255,255,204); color: black;");
    EntryDialogKit::place(text, 12.00, 0.6, 252, 34);
    InstalmentPlan plan;
    bool planning = false;  // "Parcelamento": the checks of "&Ok", then the plan
    HouseButton* ok = houseButton(&dlg, 13.00, 30, "&Ok", [&] {
        // The flag is read and cleared in one step. If a check fails after "Parcela&mento", the
        // next plain "&Ok" must not be taken for a plan.
        const bool toPlan = std::exchange(planning, false);
        // DXO040CH
        f.MSIT = received->isChecked();
        f.MLAN = automatic->isChecked();
        f.MNFR = document->value() == 0 ? 3 : document->value();
        f.MTIS = bearer->value() == 2 ? 2 : 1;
        f.MFORM = fromQ(form->currentText());
        f.MMM = fromQ(text->toPlainText());
        f.MQTD = std::max(1, qtd);
        // The controls are copied into `f` first so that the checks see what is on screen. A
        // failed check or an abandoned plan returns with the dialog still open and `result` still
        // "D"; the next click copies everything again.
        if (!k.passes()) return;
        if (toPlan && !DXO0401P(f, plan, screen)) return;
        result = toPlan ? "P" : "A";
        dlg.done(1);
    }, 32, 12);
    houseButton(&dlg, 13.00, 40, "&Desistir", [&] { dlg.done(0); }, 32, 12);
    if (f.mode == "I") {
        // The plan shares the "&Ok" handler, so both ways pass the same checks. The flag must be
        // set before the click, since the handler reads it at once.
        houseButton(&dlg, 13.00, 20, "Parcela&mento", [&planning, ok] {
            planning = true;
            ok->click();
        }, 40, 12);
    }
    rt().ui->runDialog(dlg);
    return result;
}

namespace {

// The hand-off to the documents: the invoice (1) or the receipt (2) of the
// current receivable while it has no number yet.
void offerDocument(EntryScreen& s) {
    dbf::Table& t = use("REC");
    // NUM other than 0 means the document exists, so saving the entry again does not offer it
    // twice. With NFR 3 neither branch below applies.
    if (t.eof() || t.getInt("NUM") != 0) return;
    const int document = int(t.getInt("NFR"));
    if (document == 1) {
        if (!ask("Deseja imprimir a Nota Fiscal agora?")) return;
        // The list's dialog is told to close before the invoice routine runs; the receipt branch
        // leaves it open.
        if (s.dialog) s.dialog->done(0);
        // ANDAR is remembered across the routine and put back only when the routine leaves it
        // empty; a value set there stands.
        const std::string andar = rt().ANDAR;
        rt().routines.run("DXO210", {"*"});
        if (rt().ANDAR.empty()) rt().ANDAR = andar;
    } else if (document == 2) {
        if (!ask("Deseja imprimir o Recibo agora?")) return;
        rt().routines.run("DXO220", {"*"});
    }
    rt().areas.select("REC");
}

// The month before the due date's, with its year: "Março/2020" for a due
// date in April 2020.
std::string monthBefore(const std::string& due) {
    // The names are cp1252 bytes, hence \xe7 for the cedilla. The array starts at 0, so month 3 is
    // names[2].
    static const char* const names[] = {"Janeiro", "Fevereiro", "Mar\xe7o", "Abril", "Maio", "Junho", "Julho",
                                        "Agosto", "Setembro", "Outubro", "Novembro", "Dezembro"};
    const auto d = parseDate(due);
    if (!d) return "";
    // January steps back into the year before: 10/01/2021 gives "Dezembro/2020". A date that
    // cannot be parsed has already returned an empty text.
    const int month = d->month == 1 ? 12 : d->month - 1;
    const int year = d->month == 1 ? d->year - 1 : d->year;
    return std::string(names[month - 1]) + "/" + std::to_string(year);
}

// The cover letter of the companies whose name begins with "WQD": composed
// from the current receivable, edited, and printed when the editor says so.
void coverLetter(const EntryForm& f, bool isNew) {
    if (left(alltrim(rt().MTELA), 3) != "WQD") return;
    if (f.MNFR != 1 && f.MNFR != 2) return;
    if (f.mode != "I" && f.mode != "A") return;
    dbf::Table& t = use("REC");
    if (t.eof()) return;
    const std::string crlf = "\r\n";
    const Money value = t.getMoney("VAL");
    // A new entry's letter starts with the sentence below; for a changed one the sentence is added
    // behind the stored TEXTO.
    std::string text = isNew ? std::string() : t.getMemo("TEXTO");
    text += " no valor de R$" + alltrim(str(value, 10, 2)) + " ";
    // Zero is worded here and never reaches amountInWords.
    text += "(" + (value.cents() == 0 ? std::string("ZERO REAIS") : amountInWords(value)) + ") ";
    text += "referente ao mes de " + monthBefore(t.getText("DAT")) + ", a ser paga contra apresentação do Recibo."_cp;
    text += crlf + crlf + "Recibo " + alltrim(str(t.getInt("NUM"), 6)) + "    Vencimento: " + t.getText("DAT");
    text += crlf + crlf;
    for (int i = 0; i < 6; ++i) text += crlf;
    // When PARAM is not open or lacks CA1, the closing line is just the full stop.
    const dbf::Table* param = rt().areas.byAlias("PARAM");
    text += "." + (param && param->hasField("CA1") ? param->getText("CA1") : std::string());
    // MemoArgs carries no text here; the letter is handed over through the shared MMM, which
    // replaces whatever it held.
    rt().MMM = text;
    MemoArgs a;
    a.key = space(6);
    a.title = "Recibo";
    a.bottom = 28;
    a.mode = 3;
    // Only the answer "I" prints; leaving the editor in another way ends here without printing.
    if (QVMEMO(a) == "I") rt().routines.run("DXO040R", {});
    rt().areas.select("REC");
}

}  // namespace

// Puts the list back on the saved row and then offers the documents. The order matters: the row
// must be current before offerDocument reads its NUM and NFR, and the list is refreshed before
// that call because it may close the screen.
void afterReceivableSave(EntryScreen& s, EntryForm& f, bool isNew) {
    dbf::Table& t = use("REC");
    const std::uint32_t rec = f.loaded.recno;
    if (!isNew) {
        reportLocked(followEventOrder(f));
        // The all-locations list runs on order 1 and the list of one location on order 3, so the
        // order has to be set before the table is positioned.
        t.setOrder(s.DIRETO == "*" ? 1 : 3);
        const std::string loc = f.locationCode();
        if (s.DIRETO == "*" || loc != s.MLOC.substr(0, 1)) repositionNearToday(s);
        else if (rec) t.goTo(rec);
    }
    if (rec) t.goTo(rec);
    if (s.browse) s.browse->refreshRows();
    offerDocument(s);
    // The document routine may have moved REC. The letter reads its value, due date and NUM from
    // the current row, so the record is fetched again first.
    if (rec) use("REC").goTo(rec);
    coverLetter(f, isNew);
}

}  // namespace rv
