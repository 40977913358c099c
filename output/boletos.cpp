/*
 * Prints bank payment forms one receivable at a time and registers each under a number once the
 * user accepts the paper. DXO230 drives the run: askRun sets the date range, fine and interest,
 * then each receivable found goes through askBoleto, printBoleto and registerBoleto, and returns
 * to askBoleto when printing, acceptance or registration does not succeed. The tables are reached
 * by their aliases, and registerBoleto refuses when one it needs is not open. Locks apply to the
 * selected work area, so registerBoleto switches areas as it goes and puts the caller's back.
 */
#include "output/boletos.h"

#include <QPlainTextEdit>

#include "framework/areas.h"
#include "framework/house.h"
#include "framework/locks.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "framework/tvget.h"
#include "output/doc_dialogs.h"
#include "output/doc_layout.h"
#include "output/doc_tables.h"
#include "output/document_run.h"
#include "output/labels.h"
#include "output/textreport.h"
#include "platform/dbf/table.h"
#include "platform/dbf/transaction.h"
#include "platform/print/rawprinter.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"

namespace rv {

using namespace docs;

// --- the rules ----------------------------------------------------------------

DateWindow boletoDueWindow(const std::string& today) {
    // An unreadable date counts as 1 January 2000, so the window is still made of real dates. From
    // 10/02/2024 the result is 16/02/2024 to 29/02/2024, the leap day coming from daysInMonth.
    const Ymd d = parseDate(today).value_or(Ymd{2000, 1, 1});
    if (d.day < 16) return {formatDate(Ymd{d.year, d.month, 16}), formatDate(Ymd{d.year, d.month, daysInMonth(d.year, d.month)})};
    // The month is added to the 1st, a day that exists in every month, so a late January day
    // cannot run past February; 20/12/2023 gives 01/01/2024 to 15/01/2024.
    const Ymd next = addMonths(Ymd{d.year, d.month, 1}, 1);
    return {formatDate(next), formatDate(Ymd{next.year, next.month, 15})};
}

// The divisor 3000 is 30 days times 100 for the percentage, and one mulDiv means one rounding:
// 150.00 at 2% gives 300.00 / 3000 = 0.10 a day.
Money interestPerDay(Money value, int monthlyPercent) { return value.mulDiv(monthlyPercent, 3000); }

std::string boletoText(int finePercent, Money perDay) {
    return "Apos o vencimento cobrar multa contratual de " + std::to_string(finePercent) +
           "% + juros de Mora de R$ " + alltrim(str(perDay, 10, 2)) + " ao dia";
}

// The page object hands its output to the lambda, which gathers it in `out`; no printer is touched
// here. finish() has to come before `out` is returned.
std::string boletoBytes(const BoletoForm& f) {
    std::string out;
    TextPrinterPage p([&](std::string_view b) {
        out.append(b);
        return true;
    });
    // The literals are split because a hex escape takes every hex digit that follows it: \x1B0 or
    // \x1BC in one piece would be read as one larger number. The last byte, \x20, is the 32 of the
    // page length.
    p.codes("\x1B" "0" "\x1B" "C" "\x20");  // eight lines per inch, a page of 32 lines
    p.startPage();
    p.say(2, 1, "Pagavel em qualquer banco ate o vencimento           " + f.due);
    const std::string kind = f.documentKind == 1 ? "Fat" : f.documentKind == 2 ? "Rec" : "   ";
    p.say(7, 1, f.issued + space(6) + str(f.document, 6) + space(7) + kind);
    p.say(9, 54, str(f.value, 10, 2));
    int line = 12;
    for (const std::string& l : wrapLines(f.text, 51, 6)) p.say(line++, 1, l);
    // Control characters are taken out of the stored texts, since the printer would obey them as
    // commands instead of printing them.
    const std::string tax = formatTaxNumber(withoutControls(f.taxNumber));
    const std::string name = trim(withoutControls(f.name));
    p.say(21, 5, tax.empty() ? name : name + " " + tax, true);
    p.say(22, 5, trim(withoutControls(f.address)));
    const std::string place = placeLine(
        {trim(withoutControls(f.district)), trim(withoutControls(f.city)), trim(withoutControls(f.state))});
    p.say(23, 5, place + " CEP. " + postalCode(withoutControls(f.cep)));
    p.endPage();
    p.finish();
    return out;
}

// A number passes for the receivable that already holds it, so a boleto can be issued again under
// its own number. Without the register or its NUM index there is nothing to compare with and the
// number passes too. FICHA is left in the NUM order and on another record, so a caller must set
// its own order and position afterwards.
bool DXO230FI(const std::string&, int number, const std::string& code, const std::string& due) {
    dbf::Table* ficha = areas::table(areas::byAlias("FICHA"));
    if (!ficha) return true;
    const int order = orderByKey(*ficha, "NUM");
    if (order == 0) return true;
    ficha->setOrder(order);
    // NUM holds the number right-aligned in five places, as registerBoleto writes it, so 42 is
    // sought as three blanks and 42.
    const std::string key = str(number, 5);
    ficha->refresh();
    for (bool found = ficha->seek(key, false); found && !ficha->eof() && ficha->getText("NUM") == key;
         ficha->skip(1)) {
        if (ficha->getText("COD") != code || ficha->getText("DAT") != due) {
            QV_ENTER(2, "N\xfamero do Boleto " + std::to_string(number) + "\rja cadastrado.");
            return false;
        }
    }
    return true;
}

// Works on the receivable REC stands on. LOCK_REG and APPE_REG take no table, so the area meant is
// selected before each of them; moving a select would lock or append in another table. The fixed
// order of the locks keeps two workstations from each waiting for a lock the other holds.
BoletoRegistration registerBoleto(int number) {
    const int was = areas::current();
    const int recArea = areas::byAlias("REC"), paramArea = areas::byAlias("PARAM"),
              fichaArea = areas::byAlias("FICHA");
    dbf::Table* rec = areas::table(recArea);
    dbf::Table* param = areas::table(paramArea);
    dbf::Table* ficha = areas::table(fichaArea);
    if (!rec || !param || !ficha || rec->eof()) return BoletoRegistration::Refused;
    // All or nothing across the three tables; nothing reaches the files
    // before the commit, so a refusal on the way costs no write.
    dbf::Transaction tx(rt().DIRE_REDE);
    auto refuse = [&](BoletoRegistration why) {
        LIB_REG();  // nothing was written: only the locks go
        areas::select(was);
        return why;
    };
    // Every lock first: the counter, the receivable, the register's record.
    areas::select(paramArea);
    param->goTop();
    if (param->eof() ? !APPE_REG() : !LOCK_REG()) return refuse(BoletoRegistration::Refused);
    areas::select(recArea);
    if (!LOCK_REG()) return refuse(BoletoRegistration::Refused);
    rec->refresh();
    const std::string code = rec->getText("COD"), due = rec->getText("DAT");
    areas::select(fichaArea);
    // Under the counter's lock every workstation registering a boleto waits:
    // the number is tested again, as it stands now.
    if (!DXO230FI(" ", number, code, due)) return refuse(BoletoRegistration::NumberTaken);
    // DXO230FI left the register in its NUM order, so the order by receivable is set before
    // looking for a record already made for this one.
    const int own = orderByKey(*ficha, "COD+DAT");
    bool present = false;
    if (own > 0) {
        ficha->setOrder(own);
        present = ficha->seek(code + due, false);
    }
    if (present ? !LOCK_REG() : !APPE_REG()) return refuse(BoletoRegistration::Refused);
    if (!present) {
        ficha->setText("COD", code);
        ficha->setText("DAT", due);
    }
    ficha->setText("NUM", str(number, 5));
    ficha->setMoney("VAL", rec->getMoney("VAL"));
    rec->setInt("NBOL", number);
    param->refresh();
    // The counter never goes back: a reprint under an older number keeps it.
    if (number > param->getInt("NBOL")) param->setInt("NBOL", number);
    bool kept = LIB_REG();  // the records into the transaction; a failure is told
    if (kept) {
        try {
            tx.commit();
        } catch (const std::exception& e) {
            kept = false;
            QV_ENTER(2, "N\xe3o foi poss\xedvel gravar as altera\xe7\xf5" "es.\r" + std::string(e.what()));
        }
    }
    areas::select(was);
    return kept ? BoletoRegistration::Registered : BoletoRegistration::Failed;
}

// --- the screen -----------------------------------------------------------------

namespace {

struct RunSettings {
    std::string bank, from, to;
    int fine = 2, interest = 1;
};

// The binding refers to the caller's variable, which must live as long as the dialog is used; the
// field belongs to `dlg` and is destroyed with it.
TVGet* field(QWidget& dlg, const std::string& name, GetBinding value, double row, double col, double width,
             const std::string& picture, bool readOnly = false) {
    TVGetOptions o = fieldAt(name, std::move(value), row, col, width, picture);
    o.readOnly = readOnly;
    return new TVGet(&dlg, o);
}

// Places in dialog units: a label at `u`, a field at `u` (their columns
// convert by their own factors).
double sayCol(double u) { return u / 5.28; }
double getCol(double u) { return u / 8; }

// The fields write straight into `s`, so it may hold edits even when the answer is false; the
// caller goes on only when it is true. Leaving the dialog other than by Ok keeps `ok` false.
bool askRun(RunSettings& s) {
    Runtime& r = rt();
    HouseDialog dlg("Fichas a Emitir (Data Vencimento)", 0, 0, 12, 44, r.OTELAO);
    dlg.setObjectName("FICHAS_EMITIR");
    dlg.setCentred(true);
    houseSay(&dlg, 0.3, sayCol(4), "Banco");
    field(dlg, "BANCO", GetBinding::of(s.bank), 0.3, getCol(44), 100, "", true);
    houseSay(&dlg, 1.5, sayCol(4), "Multa de");
    field(dlg, "MULTA", GetBinding::of(s.fine), 1.5, getCol(44), 14, "99");
    houseSay(&dlg, 1.5, sayCol(62), "% + Juros de");
    field(dlg, "JUROS", GetBinding::of(s.interest), 1.5, getCol(116), 14, "99");
    houseSay(&dlg, 1.5, sayCol(134), "%/mes");
    houseSay(&dlg, 2.7, sayCol(4), "De");
    field(dlg, "DE", GetBinding::of(s.from), 2.7, getCol(44), 45, "99/99/9999");
    houseSay(&dlg, 2.7, sayCol(98), "At\xe9");
    field(dlg, "ATE", GetBinding::of(s.to), 2.7, getCol(116), 45, "99/99/9999");
    bool ok = false;
    houseButton(&dlg, 4.5, 1, "&Ok", [&] {
        ok = true;
        dlg.accept();
    }, 55, 12);
    houseButton(&dlg, 4.5, 13, "&Desistir", [&] { dlg.reject(); }, 55, 12);
    r.ui->runDialog(dlg);
    return ok;
}

// What askBoleto shows and hands back. `date` is the receivable's own DAT and, with `code`,
// identifies it in the register; `due` starts equal to it and is the date the user may change for
// the paper.
struct Offer {
    std::string date, due, name, text, code;
    Money value;
    int number = 0;
};

Choice askBoleto(Offer& o) {
    Runtime& r = rt();
    HouseDialog dlg("Emiss\xe3o de Boleto", 0, 0, 17, 70, r.OTELAO);
    dlg.setObjectName("EMISSAO_BOLETO");
    dlg.setCentred(true);
    std::string date = o.date, due = o.due, name = o.name;
    Money value = o.value;
    int number = o.number;
    houseSay(&dlg, 0.2, sayCol(4), "Data");
    field(dlg, "DATA", GetBinding::of(date), 0.2, getCol(40), 45, "99/99/9999", true);
    houseSay(&dlg, 0.2, sayCol(94), "R$");
    field(dlg, "VALOR", GetBinding::of(value), 0.2, getCol(106), 45, "9999999.99", true);
    houseSay(&dlg, 0.2, sayCol(160), "Vencto");
    field(dlg, "VENCTO", GetBinding::of(due), 0.2, getCol(192), 45, "99/99/9999");
    houseSay(&dlg, 1.4, sayCol(4), "Nome");
    field(dlg, "NOME", GetBinding::of(name), 1.4, getCol(40), 145, "", true);
    houseSay(&dlg, 1.4, sayCol(192), "Boleto");
    field(dlg, "BOLETO", GetBinding::of(number), 1.4, getCol(224), 28, "99999");
    houseSay(&dlg, 2.6, sayCol(4), "Texto");
    auto* text = receiptTextBox(dlg, o.text, QRect(80, 82, 440, 110));
    Choice choice = Choice::Quit;
    houseButton(&dlg, 7.2, 1, "&Emitir", [&] {
        if (!isValidDate(due)) {
            QV_ENTER(2, "Data de vencimento inv\xe1lida.");
            return;
        }
        if (number <= 0) {
            QV_ENTER(2, "Informe o n\xfamero do boleto.");
            return;
        }
        // The check goes by o.date and not by the edited `due`, because the register keeps the
        // receivable's DAT. DXO230FI tells the user itself, so the dialog just stays open.
        if (!DXO230FI(" ", number, o.code, o.date)) {
            return;
        }
        choice = Choice::Print;
        dlg.accept();
    }, 55, 12);
    houseButton(&dlg, 7.2, 13, "&Pr\xf3ximo", [&] {
        choice = Choice::Next;
        dlg.accept();
    }, 55, 12);
    houseButton(&dlg, 7.2, 25, "&Sair", [&] { dlg.reject(); }, 55, 12);
    r.ui->runDialog(dlg);
    // The edits are handed back whichever button was pressed, so a boleto offered again after a
    // failed printing still shows them.
    o.text = fromQ(text->toPlainText());
    o.due = due;
    o.number = number;
    return choice;
}

enum class Printed { Yes, Failed, Quit };

Printed printBoleto(const BoletoForm& form) {
    std::unique_ptr<print::RawPrinter> printer = openTextPrinterAsking();
    if (!printer) return Printed::Quit;
    QV_AGUARDE("Imprimindo Boleto");
    const bool written = printer->write(boletoBytes(form));
    const bool closed = printer->close();
    INKEY(10);
    QV_AGUARDE("", 0);
    if (written && closed) return Printed::Yes;
    QV_ENTER(2, "Impressora Desligada !");
    return Printed::Failed;
}

}  // namespace

void DXO230() {
    Runtime& r = rt();
    ScreenScope screen("42", {"DXOBAN"});
    if (!screen) return;
    RunSettings s;
    const DateWindow w = boletoDueWindow(r.today());
    s.from = w.from;
    s.to = w.to;
    if (dbf::Table* banks = areas::table(areas::byAlias("BANCOS"))) {
        banks->setOrder(0);
        banks->goTop();
        if (!banks->eof()) s.bank = banks->getText("DES");
    }
    if (!askRun(s)) return;
    // The run over the receivables of the range that ask for a boleto and
    // have none yet.
    DocumentRun run(" ");
    run.from = s.from;
    run.to = s.to;
    if (!run.open({"COMREC", partnerTable('R', "CLIENTES"), "DXOPAR", "DXOFIC"})) return;
    dbf::Table* rec = areas::table(areas::byAlias("REC"));
    if (!rec) return;
    auto wanted = [](const dbf::Table& t) { return t.getLogical("BOL") && t.getInt("NBOL") <= 0; };
    bool quit = false;
    // The skip moves the run on: a receivable passed over still has no number and would otherwise
    // be wanted again.
    for (; !quit && run.next(*rec, wanted); rec->skip(1)) {
        const Money perDay = interestPerDay(rec->getMoney("VAL"), s.interest);
        Offer o;
        o.date = rec->getText("DAT");
        o.due = o.date;
        o.code = rec->getText("COD");
        o.value = rec->getMoney("VAL");
        o.name = trim(withoutControls(loadPartner({"CLIENTES"}, rec->getInt("CLI")).name));
        o.text = boletoText(s.fine, perDay);
        o.number = lastNumber("NBOL", "PARAM") + 1;
        // The same receivable is offered until it is registered, passed over or the run ends.
        // `continue` keeps `o`, and with it the user's edits.
        for (;;) {
            const Choice choice = askBoleto(o);
            if (choice == Choice::Quit) quit = true;
            if (choice != Choice::Print) break;
            BoletoForm form;
            form.due = o.due;
            form.issued = r.today();
            form.document = rec->getInt("NUM");
            form.documentKind = int(rec->getInt("NFR"));
            form.value = o.value;
            form.text = o.text;
            const PartnerAddress c = loadPartner({"CLIENTES"}, rec->getInt("CLI"));
            form.name = o.name;
            form.taxNumber = c.taxNumber;
            form.address = c.address;
            form.district = c.district;
            form.city = c.city;
            form.state = c.state;
            form.cep = c.cep;
            const Printed printed = printBoleto(form);
            if (printed == Printed::Quit) return;
            if (printed == Printed::Failed) continue;
            // Registration waits until the user accepts the paper; an answer other than 1 brings
            // the offer back, and no number has been used up.
            if (QV_ENTER(3, "Boleto OK ?") != 1) continue;
            const BoletoRegistration done = registerBoleto(o.number);
            if (done == BoletoRegistration::Registered) break;
            // Failed and NumberTaken have already told their own messages, so only Refused needs
            // one here.
            if (done == BoletoRegistration::Refused)
                QV_ENTER(2, "O boleto n\xe3o foi registrado: as informa\xe7\xf5" "es est\xe3o em uso por outro usu\xe1rio.");
            // Taken meanwhile (told): the next free number is proposed.
            if (done == BoletoRegistration::NumberTaken) o.number = lastNumber("NBOL", "PARAM") + 1;
        }
    }
}

void registerBoletoRoutines() {
    RoutineRegistry& reg = rt().routines;
    reg.add("DXO230", [](const std::vector<std::string>&) { DXO230(); });
    // No menu entry: a top-bar action names the kind and the text-printer flag.
    reg.add("DXO200", [](const std::vector<std::string>& args) {
        DXO200(args.size() > 0 ? args[0] : " ", args.size() > 1 ? args[1] : " ");
    });
}

}  // namespace rv
