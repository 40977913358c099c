/*
 * Prints two kinds of receipt, one for a receivable and one for a payable, normally as two copies
 * stacked on one page. DXO220 takes receivables from REC, lets the operator confirm each in a
 * dialog, takes a receipt number and passes a ReceiptCopy to drawReceipt; DXO010R does the like
 * for the current DXO entry, with a PaymentCopy and no number. Both drawing functions call
 * receiptTop for the letterhead and the amount, then go on from the row it returns. Tables are
 * reached through work-area aliases, so the areas must be open before a screen reads its fields.
 */
#include "output/receipts.h"

#include <QPlainTextEdit>

#include <algorithm>

#include "framework/areas.h"
#include "framework/dates.h"
#include "framework/house.h"
#include "framework/locks.h"
#include "framework/msgbox.h"
#include "framework/numbers.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "framework/tvget.h"
#include "output/doc_dialogs.h"
#include "output/doc_tables.h"
#include "output/document_run.h"
#include "output/printer.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"

namespace rv {

using namespace docs;

// --- drawing ------------------------------------------------------------------------

namespace {


// The letterhead (logo, title box, title, company lines, town and date)
// and the payer and amount in figures and words; the row after the words.
double receiptTop(TPrinter& o, const Geometry& g, double top, double right, const std::string& title,
                  const std::vector<std::string>& company, const std::string& town, const std::string& payer,
                  Money value) {
    const Fonts f;
    const double FC = g.FC, FL = g.FL, Z = g.ZZZ;
    // Offsets are in the form's own units and are scaled by FL, while top is already in device
    // units. A different top therefore moves the whole letterhead, which is how the second copy
    // lands lower on the page.
    auto y = [&](double v) { return top + v * FL; };
    o.SayBitmap(y(10), 10 * FC + Z, o.logo("KEVBE.BMP"), 560 * FC, 380 * FL);
    o.Box(y(10), 590 * FC + Z, y(390), right * FC);
    o.Say(y(30), 630 * FC + Z, title, f.f3);
    // The lines sit 50 units apart, so the three that callers pass land at 140, 190 and 240. A
    // fourth would fall on 290, the row of the town and date.
    for (size_t i = 0; i < company.size(); ++i) o.Say(y(140 + 50.0 * double(i)), 630 * FC + Z, trim(company[i]), f.f1);
    o.Say(y(290), 1500 * FC, alltrim(town) + ", " + rt().today(), f.f1);
    const double x = 10 * g.CC + Z;
    double row = y(470);
    o.Say(row, x, "Recebemos de", f.f1);
    // Label and payer need different fonts, so they are two calls from the same x; the 13 leading
    // blanks step over the 12-character label.
    o.Say(row, x, space(13) + alltrim(payer), f.f2);
    row += 1.2 * g.LL;
    o.Say(row, x, "a import\xe2ncia de", f.f1);
    o.Say(row, x, "                 R$ " + alltrim(QVE(value, 12, 2)), f.f2);  // 1.234,56
    // The words come from the same value as the figures above, so the two cannot disagree. The
    // returned row is where the caller goes on.
    return EXTENSO1(o, row, 20, value, f.f4, g.CC, g.LL, Z);
}

}  // namespace

void drawReceipt(TPrinter& o, const ReceiptCopy& r, double top) {
    // The copy has two parts: text that flows down from the row receiptTop returns, and an address
    // and signature block at a fixed height. top is a device position, not a form offset, so
    // callers scale it themselves.
    const Geometry g(o);
    const Fonts f;
    const double FC = g.FC, FL = g.FL, Z = g.ZZZ;
    auto y = [&](double v) { return top + v * FL; };
    o.Box(y(410), 10 * FC + Z, y(1290), 2310 * FC);
    o.Box(y(1310), 10 * FC + Z, y(1540), 2310 * FC);
    double row = receiptTop(o, g, top, 2310, "Recibo " + std::to_string(r.number),
                            {r.companyLine1, r.companyLine2, r.companyLine3}, r.town, r.name, r.value);
    const double x = 10 * g.CC + Z;
    row += 0.7 * g.LL;
    o.Say(row, x, "referente a", f.f1);
    // The loop moves down before it draws, so the first text line lands 0.2 + 1 = 1.2 lines under
    // the label.
    row += 0.2 * g.LL;
    for (const std::string& l : wrapLines(r.text, 51, 6)) {
        row += g.LL;
        o.Say(row, x, l, f.f2);
    }

    // An absolute position, not one that follows the text, so the address block stays put however
    // many lines the description took.
    row = y(1030);
    o.Say(row, x, "Endere\xe7o: " + trim(r.address), f.f1);
    row += g.LL;
    // Ten blanks match the length of the address label above, so the place starts under the
    // street.
    o.Say(row, x, space(10) + placeLine({alltrim(r.district), alltrim(r.city), alltrim(r.state)}), f.f1);
    row += g.LL;
    o.Say(row, x, "OBS: Dinheiro (   )", f.f1);
    row += g.LL;
    o.Say(row, x, "     Cheque n:_________ Banco:___________ Ag\xeancia:_____________", f.f1);
    row += 3 * g.LL;
    // The due date, the signature rule and the company under it, 47
    // columns in, or further left when the rule would pass the frame.
    const std::string rule = replicate("_", 39);
    // Only the rule is measured for the right limit. The due date and the company name reuse the
    // same start so that the three lines align.
    const double sign = std::min(g.CC + Z + o.GetTextWidth(space(47), f.f1),
                                 (2310 - 10) * FC - o.GetTextWidth(rule, f.f1));
    o.Say(row, sign, "Data Vencto: " + r.due, f.f1);
    row += g.LL;
    o.Say(row, sign, rule, f.f1);
    row += g.LL;
    o.Say(row, sign, alltrim(r.signature), f.f2);
}

// --- the screen ----------------------------------------------------------------------

std::string DXO220T(int choice, const std::string& due, const std::string& description,
                    const std::string& companyType) {
    // The comparison is exact after trimming, so only this upper-case spelling keeps the
    // description. Otherwise a choice other than 2 or 3, zero included, gets the default text.
    if (alltrim(companyType) == "IMOBILIARIA") return description;
    const std::string month = monthText(due);
    switch (choice) {
        case 2:
            return "Servi\xe7os prestados de Assessoria e Consultoria referentes ao mes de " + month + ".";
        case 3:
            // The literal is split after \xe7 because the following "a" is a hexadecimal digit and
            // would otherwise be read as part of the escape.
            return "Servi\xe7os prestados de Assessoria em treinamento de Seguran\xe7" "a referentes ao mes de " +
                   month + ".";
        default:
            return "Servi\xe7os de Assessoria e Consultoria em Seguran\xe7" "a do Trabalho referentes ao mes de " +
                   month + ".";
    }
}

namespace {

// Carries values into the dialog and back. The caller fills in everything but typed; askReceipt
// writes back only text, number and typed.
struct ReceiptDialog {
    std::string due, name, text;
    Money value;
    int number = 0;
    bool typed = false;
};

// Runs the dialog and tells which button ended it. The text and number are copied back whichever
// way it closes, so the caller must look at the choice before using them.
Choice askReceipt(ReceiptDialog& d, bool menu) {
    Runtime& r = rt();
    HouseDialog dlg("Dados do Recibo", 0, 0, 16, 64, r.OTELAO);
    dlg.setObjectName("DADOS_RECIBO");
    houseSay(&dlg, 0.2, 1, "Data");
    houseSay(&dlg, 0.2, 16, "R$");
    houseSay(&dlg, 0.2, 32, "Recibo");
    houseSay(&dlg, 1.3, 1, "Nome");
    houseSay(&dlg, 2.4, 1, "Texto ");
    // The fields are bound to these locals, which outlive the dialog because it runs and ends
    // inside this function.
    std::string due = d.due, name = d.name;
    Money value = d.value;
    int number = d.number;
    // Kept apart because the field changes number itself; the difference between the two is what
    // later sets typed.
    const int proposed = number;
    auto field = [&](double row, double col, double width, GetBinding b, const std::string& pic,
                     const std::string& n, bool ro) {
        TVGetOptions o;
        o.row = row, o.col = col, o.width = width;
        o.value = std::move(b);
        o.picture = pic;
        o.name = n;
        o.readOnly = ro;
        return new TVGet(&dlg, o);
    };
    field(0.2, 5, 45, GetBinding::of(due), "99/99/9999", "DATA", true);
    field(0.2, 19, 45, GetBinding::of(value), "9999999.99", "VALOR", true);
    // The only one of the four fields that can be edited; the date, value and name are shown
    // read-only.
    field(0.2, 37, 30, GetBinding::of(number), "999999", "RECIBO", false);
    field(1.3, 5, 200, GetBinding::of(name), "", "NOME", true);
    auto* text = receiptTextBox(dlg, d.text, QRect(40, 50, 420, 110));
    // Starting from Quit means that closing the window without a button counts as leaving.
    Choice choice = Choice::Quit;
    houseButton(&dlg, 13, 1, "&Emitir", [&] {
        choice = Choice::Print;
        dlg.accept();
    }, 55, 12);
    // Moving on to another receivable makes sense only when a range is being walked, so a
    // single-receipt call gets no such button.
    if (menu)
        houseButton(&dlg, 13, 13, "&Pr\xf3ximo", [&] {
            choice = Choice::Next;
            dlg.accept();
        }, 55, 12);
    houseButton(&dlg, 13, 25, "&Sair", [&] { dlg.reject(); }, 55, 12);
    r.ui->runDialog(dlg);
    d.text = fromQ(text->toPlainText());
    // Entering the proposed number again counts as untouched: with 120 proposed, 120 gives false
    // and 95 gives true.
    d.typed = number != proposed;
    d.number = number;
    return choice;
}

}  // namespace

// Runs the receipt screen for one receivable or a range. The early exits return the mode
// unchanged; once the loop has been entered, the result comes from run.finish, which also receives
// the printer.
std::string DXO220(const std::string& mode) {
    Runtime& r = rt();
    DocumentRun run(mode);
    const bool menu = run.menu;
    if (!run.start("Emiss\xe3o de Recibos", "EMISSAO_RECIBOS",
                   {"COMREC", partnerTable('R', "CLIEN"), TableUse("DXOPAR").as("PARAMF")},
                   "Selecionando Recibos"))
        return mode;
    // A caller that already has PARAMF open keeps its own area; the table is opened here only when
    // that alias is missing.
    if (!menu && !areas::byAlias("PARAMF") && !run.openOwnParam("PARAMF")) return mode;
    dbf::Table* rec = areas::table(areas::byAlias("REC"));
    dbf::Table* paramf = areas::table(areas::byAlias("PARAMF"));
    if (!rec || !paramf) return mode;
    // The fields and the signature are read from the current record, so a pointer that rests on no
    // record is moved to the first one.
    if (paramf->recNo() == 0 || paramf->eof()) paramf->goTop();
    const dbf::Table* param = areas::table(areas::byAlias("PARAM"));
    // The letterhead prefers PARAM, but only when that table has a CA5 field; otherwise PARAMF
    // supplies those lines too.
    if (!param || !param->hasField("CA5")) param = paramf;

    // This is only a proposal and reserves nothing. The number is taken by takeNumber after the
    // operator confirms, so the counter may have moved by then.
    int number = lastNumber("NUM", "PARAMF") + 1;
    TPrinter* o = currentPrinter();
    // Mode "2" draws into the job that is already open, while the other modes begin one here. For
    // "*" the job title carries the proposed number, even if another is typed later.
    if (mode != "2") o = &PRINTBEGIN(mode == "*" ? "Recibo " + std::to_string(number) : "Recibos", false, true);
    if (!o) return mode;

    while (run.next(*rec, 2)) {
        const PartnerAddress c = loadPartner({"CLIEN", "CLIENTES"}, rec->getInt("CLI"));
        ReceiptDialog d;
        d.due = rec->getText("DAT");
        d.value = rec->getMoney("VAL");
        d.name = c.shownName();
        d.text = alltrim(rec->getText("DES"));
        d.number = number;
        Choice choice = askReceipt(d, menu);
        // Quit ends the whole walk. Next matches neither test and simply falls through to the skip
        // at the end of the loop.
        if (choice == Choice::Quit) break;
        if (choice == Choice::Print) {
            // The question is asked only for a typed number the counter has already reached. With
            // the counter at 120, typing 95 asks and typing 130 does not.
            if (d.typed && d.number <= lastNumber("NUM", "PARAMF") &&
                !r.ui->ask("O recibo n\xba " + std::to_string(d.number) +
                               " j\xe1 foi usado. Emitir com este n\xfamero?",
                           "Aten\xe7\xe3o")) {
                // Refusing goes round without reaching the skip below, so the record pointer stays
                // on this receivable and the proposed number is unchanged.
                continue;
            }
            // From here on the returned number is used, not the one in the dialog. A result of
            // zero or less means no page is drawn and nothing is stored.
            const int taken = takeNumber("NUM", d.number, d.typed, "PARAMF");
            if (taken > 0) {
                ReceiptCopy copy;
                copy.number = taken;
                copy.name = d.name;
                copy.text = d.text;
                copy.value = d.value;
                copy.due = d.due;
                copy.address = c.address;
                copy.district = c.district;
                copy.city = c.city;
                copy.state = c.state;
                copy.companyLine1 = fieldText(param, "CA5");
                copy.companyLine2 = fieldText(param, "CA2");
                copy.companyLine3 = fieldText(param, "CA3");
                // The signature comes from PARAMF even when the letterhead lines come from PARAM,
                // so the two can show different text.
                copy.signature = fieldText(paramf, "CA5");
                copy.town = r.settings.get("receipt.town", "S\xe3o Paulo");
                // Converts form units to device rows. At 300 dots per inch FL is 0.96, so the
                // second copy starts at 1740 * 0.96 = 1670.4; at 600 it starts at 3340.8.
                const double FL = o->nLogPixelY() / 300.0 * 0.96;
                o->StartPage();
                drawReceipt(*o, copy, 1);
                drawReceipt(*o, copy, 1740 * FL);
                o->EndPage();
                const int was = areas::current();
                // LOCK_REG and LIB_REG take no table argument, so REC has to be the selected area
                // around them. The former area is selected again afterwards, whether or not the
                // lock was obtained.
                areas::select(areas::byAlias("REC"));
                if (LOCK_REG()) {
                    rec->setInt("NUM", taken);
                    LIB_REG();
                }
                areas::select(was);
                // The next proposal goes past both numbers. Reissuing 95 with the counter at 120
                // proposes 121, not 96.
                number = std::max(taken, lastNumber("NUM", "PARAMF")) + 1;
            }
        }
        if (!menu) break;
        rec->skip(1);
    }
    return run.finish(o);
}

// --- the payment receipt ---------------------------------------------------------------

void drawPaymentReceipt(TPrinter& o, const PaymentCopy& r, double top) {
    // Follows the same plan as drawReceipt, but with one tall frame, a wider right edge and the
    // supplier as the one who signs. It shows no receipt number.
    const Geometry g(o);
    const Fonts f;
    const double FC = g.FC, FL = g.FL, Z = g.ZZZ;
    auto y = [&](double v) { return top + v * FL; };
    o.Box(y(410), 10 * FC + Z, y(1540), 2338 * FC);
    double row = receiptTop(o, g, top, 2338, "Recibo", {r.companyLine1, r.companyLine2, r.companyLine3}, r.town,
                            r.payer, r.value);
    const double x = 10 * g.CC + Z;
    row += g.LL;
    o.Say(row, x, "referente a " + alltrim(r.description), f.f1);
    row += 1.5 * g.LL;
    o.Say(row, x, "OC: " + alltrim(r.order), f.f2);
    for (const std::string& l : wrapLines(r.text, 51, 6)) {
        row += g.LL;
        o.Say(row, x, l, f.f2);
    }

    // Place, signature and supplier start at a fixed height, so the length of the text above does
    // not move them.
    row = y(1030) + 2 * g.LL;
    std::string place = alltrim(r.town);
    // A due date that cannot be parsed leaves just the town on this line.
    if (auto d = parseDate(r.due)) {
        std::string month = monthText(r.due);
        // Keeps only the part before the slash; without a slash find returns npos and the whole
        // text stays. The day is padded to two digits, so 5 prints as 05.
        month = month.substr(0, month.find('/'));
        place += ", " + strzero(d->day, 2) + " de " + month + " de " + std::to_string(d->year);
    }
    o.Say(row, x, place, f.f1);
    row += 3 * g.LL;
    o.Say(row, x, replicate("_", 34), f.f1);
    row += g.LL;
    o.Say(row, x, alltrim(r.name), f.f2);
    const std::string tax = taxNumberLine(r.taxNumber);
    // The tax line takes up a row only when there is something to show, so a supplier without one
    // leaves no gap above the address.
    if (!tax.empty()) {
        row += g.LL;
        o.Say(row, x, tax, f.f1);
    }
    row += g.LL;
    o.Say(row, x, alltrim(r.address), f.f1);
    row += g.LL;
    o.Say(row, x, placeLine({alltrim(r.district), alltrim(r.city), alltrim(r.state)}), f.f1);
}

// Works on the record DXO is positioned on and returns silently when there is none. It writes
// nothing back to the tables and takes no number, so it can be repeated for the same entry.
void DXO010R() {
    Runtime& r = rt();
    dbf::Table* dxo = areas::table(areas::byAlias("DXO"));
    if (!dxo || dxo->eof() || dxo->recNo() == 0) return;
    const dbf::Table* param = areas::table(areas::byAlias("PARAM"));
    const dbf::Table* paramf = areas::table(areas::byAlias("PARAMF"));
    // Each parameter table stands in for the other when only one of them is open.
    if (!paramf) paramf = param;
    if (!param) param = paramf;

    PaymentCopy copy;
    copy.due = dxo->getText("DAT");
    copy.value = dxo->getMoney("VAL");  // the amount in words is the entry's value
    copy.description = dxo->getText("DES");
    copy.order = fieldText(dxo, "NOC");
    const PartnerAddress s = loadPartner({"FORNEC"}, dxo->getInt("FOR"));
    // Only the first four characters are tested: a name that begins with four blanks is replaced
    // by the trade name.
    copy.name = isBlank(left(s.name, 4)) ? s.tradeName : s.name;
    copy.taxNumber = s.taxNumber;
    copy.address = s.address;
    copy.district = s.district;
    copy.city = s.city;
    copy.state = s.state;
    // The company paying: the name line of the parameter records (CA5, else
    // the company's name CA1), else the company the screen runs for.
    for (const dbf::Table* t : {param, paramf})
        if (isBlank(copy.payer)) copy.payer = fieldText(t, "CA5");
    // Both loops fill only a blank payer, so the first value found wins. CA1 is looked for in
    // PARAMF first, the reverse of the order used for CA5.
    for (const dbf::Table* t : {paramf, param})
        if (isBlank(copy.payer)) copy.payer = fieldText(t, "CA1");
    if (isBlank(copy.payer)) copy.payer = r.MTELA;
    copy.payer = alltrim(copy.payer);
    copy.companyLine1 = fieldText(param, "CA5");
    // These lines are CA5, CA1 and CA2, whereas the receivable's receipt uses CA5, CA2 and CA3.
    copy.companyLine2 = fieldText(param, "CA1");
    copy.companyLine3 = fieldText(param, "CA2");
    copy.town = r.settings.get("receipt.town", "S\xe3o Paulo");
    const std::string cheque = "OBS: Dinheiro (   )\r\n     Cheque:        Banco:         Ag\xeancia:      ";
    // Something in the first three characters of TIP puts the description before the payment
    // lines; otherwise two empty lines take its place.
    copy.text = !isBlank(left(fieldText(paramf, "TIP"), 3)) ? alltrim(copy.description) + cheque
                                                             : "\r\n\r\n" + cheque;

    HouseDialog dlg("Recibo", 15, 12, 26, 74, r.OTELAO);
    dlg.setObjectName("RECIBO");
    houseSay(&dlg, 0.1, 0.5, "Data                       R$ ");
    houseSay(&dlg, 0.85, 0.5, "Nome ");
    houseSay(&dlg, 1.8, 0.5, "Texto ");
    // All the fields are read-only, so of the whole dialog only the text box is read back.
    std::string due = copy.due, name = alltrim(copy.name);
    Money value = copy.value;
    auto field = [&](double row, double col, double width, GetBinding b, const std::string& pic,
                     const std::string& n) {
        TVGetOptions o;
        o.row = row, o.col = col, o.width = width;
        o.value = std::move(b);
        o.picture = pic;
        o.name = n;
        o.readOnly = true;
        new TVGet(&dlg, o);
    };
    field(0.1, 4, 45, GetBinding::of(due), "99/99/9999", "DATA");
    field(0.1, 16, 45, GetBinding::of(value), "9999999.99", "VALOR");
    field(0.85, 4, 200, GetBinding::of(name), "", "NOME");
    auto* text = receiptTextBox(dlg, copy.text, QRect(32, 30, 424, 72));
    // Stays false when the operator gives up or closes the window. The print job is begun only
    // after that test, so cancelling leaves no empty job behind.
    bool print = false;
    houseButton(&dlg, 8, 1, "&Emitir", [&] {
        print = true;
        dlg.accept();
    }, 55, 12);
    houseButton(&dlg, 8, 13, "&Desistir", [&] { dlg.reject(); }, 55, 12);
    r.ui->runDialog(dlg);
    if (!print) return;
    copy.text = fromQ(text->toPlainText());

    TPrinter& o = PRINTBEGIN("Recibo", false, true);
    const double FL = o.nLogPixelY() / 300.0 * 0.96;
    o.StartPage();
    drawPaymentReceipt(o, copy, 0);
    // The comparison is case-sensitive and looks at the first three characters of the trimmed
    // name.
    if (left(alltrim(r.MTELA), 3) != "WQD") drawPaymentReceipt(o, copy, 1740 * FL);
    o.EndPage();
    PRINTEND();
}

void registerReceiptRoutines() {
    rt().routines.add("DXO010R", [](const std::vector<std::string>&) { DXO010R(); });
    rt().routines.add("DXO220", [](const std::vector<std::string>& args) {
        // A call without arguments behaves as mode " ". A routine called by name returns nothing,
        // so the result travels through QV_OPCAO.
        rt().QV_OPCAO = DXO220(args.empty() ? " " : args[0]);
    });
}

}  // namespace rv
