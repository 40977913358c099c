// The service invoice screen (DXO210): the dialog, the three copies on the
// pre-printed form and the numbering of the entry's instalments.
#include <QListWidget>
#include <QPlainTextEdit>

#include "framework/areas.h"
#include "framework/house.h"
#include "framework/locks.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "framework/tvget.h"
#include "ledger/core/amounts.h"
#include "ledger/invoicing.h"
#include "output/doc_dialogs.h"
#include "output/doc_layout.h"
#include "output/doc_tables.h"
#include "output/document_run.h"
#include "output/invoices.h"
#include "output/printer.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/date.h"
#include "platform/text/decimal.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"

namespace rv {

using namespace docs;

// Choices 2 and 3 have their own wording, and every other value falls to the first text. Some
// literals are cut after an escape because a hexadecimal escape swallows following letters a to f:
// joined, the byte 0xE7 and the "a" after it would be read as one longer code.
std::string DXO210T(int choice, const std::string& due) {
    const std::string month = monthText(due);
    switch (choice) {
        case 2:
            return "Servi\xe7os prestados de Assessoria e Consultoria para a elabora\xe7\xe3o e acompanhamento do "
                   "Programa de Condi\xe7\xf5" "es e Meio Ambiente do Trabalho na Ind\xfastria da Constru\xe7\xe3o "
                   "referentes ao mes de " + month + ".";
        case 3:
            return "Servi\xe7os prestados de Assessoria em treinamento de Seguran\xe7" "a do Trabalho para "
                   "empregados, realizados no mes de " + month + ".";
        default:
            return "Servi\xe7os prestados de Assessoria e Consultoria em Seguran\xe7" "a do Trabalho referentes ao "
                   "mes de " + month + ".";
    }
}

std::string PEGNF(const std::string& file) {
    std::string path = file.empty() ? findInFolder(rt().DIRE_REDE, "NF.PRN").str() : file;
    if (path.empty()) return "";
    auto text = readFile(path);
    if (!text) return "";
    // Cut to 50 bytes before the line breaks go, so a break among them shortens the result: 20
    // letters, CR, LF and 28 more give 48.
    std::string t = left(*text, 50);
    std::string clean;
    for (char c : t)
        if (c != '\r' && c != '\n') clean += c;
    return alltrim(clean);
}

namespace {

struct Instalment {
    // The record number is what recordInvoice() later receives to find the instalment again.
    std::uint32_t recno = 0;
    std::string due, description;
    Money value;
};

// The entry's instalments from the current receivable on, in date order.
std::vector<Instalment> instalments(dbf::Table& rec, int nextNumber) {
    std::vector<Instalment> out;
    // Record and order are noted because the caller's walk over REC goes on from them.
    const std::uint32_t here = rec.recNo();
    const std::string code = rec.getText("COD");
    const std::string from = dateToKey(rec.getText("DAT"));
    const int keep = rec.order();
    rec.setOrder(std::string_view("COMRECC"));
    // The key is the code followed by the date, so the soft seek lands on the entry's first
    // instalment of the current date or later; earlier ones are left out.
    rec.seek(code + from, true);
    while (!rec.eof() && rec.getText("COD") == code) {
        Instalment i;
        i.recno = rec.recNo();
        i.due = rec.getText("DAT");
        i.value = rec.getMoney("VAL");
        // With 123 proposed, the parts read "   123/1", "   123/2" and so on; from the ninth on
        // the suffix stays 9.
        i.description = str(nextNumber, 6) + "/" + std::to_string(out.size() + 1 > 9 ? 9 : out.size() + 1);
        out.push_back(i);
        rec.skip(1);
    }
    rec.setOrder(keep);
    rec.goTo(here);
    return out;
}

// A rate in hundredths of a percent.
std::int64_t hundredths(const Decimal& rate) {
    // 5.5 held as 55 with scale 1 becomes 550; 5.125 held as 5125 with scale 3 becomes 512, the
    // extra digit being cut.
    std::int64_t u = rate.units();
    for (int s = rate.scale(); s < 2; ++s) u *= 10;
    for (int s = rate.scale(); s > 2; --s) u /= 10;
    return u;
}

// 30/10/2003 becomes 30/10/03: the first six characters include the second slash.
std::string ddmmyy(const std::string& date) { return left(date, 6) + right(date, 2); }


// What the dialog edits and the two layouts print. `total` is the sum of the instalments and
// `value` the amount invoiced, which can differ when the entry carries its own VNF.
struct InvoiceForm {
    bool lobe = false;
    int number = 0;
    std::string issue, name, text, due;
    Money value, total;
    int textChoice = 1;
    bool onPresentation = false, retention = false, noIncomeTax = true, highRate = false;
    int taxStatus = 1;
    Decimal issRate{500, 2};
    bool ir = true, pis = true, cofins = true, csll = true;  // the LOBE switches
};

// Places text on the form by lines and blanks: `row` counts lines of height LL, and leading blanks
// in a fixed-width font give the column. `linpar` moves the whole page down by that many lines, so
// 2 makes it start at 9.8.
void drawGeneral(TPrinter& o, const InvoiceForm& f, const PartnerAddress& c, int linpar) {
    const Geometry g(o);
    const Fonts fonts;
    ledger::InvoiceTaxOptions opt;
    opt.highIncomeTaxRate = f.highRate;
    opt.noIncomeTax = f.noIncomeTax;
    opt.retention = f.retention;
    opt.issRateHundredths = hundredths(f.issRate);
    const ledger::InvoiceTaxes t = ledger::invoiceTaxes(f.value, opt);
    const double x = g.CC;
    double row = 7.8 + linpar;
    // `row` is captured by reference, so each call prints at its present value. The default font
    // comes from a fresh Fonts because a default argument cannot use the local `fonts`.
    auto say = [&](const std::string& s, const print::Font& font = Fonts{}.f1) { o.Say(row * g.LL, x, s, font); };
    auto d = parseDate(f.issue);
    // An issue date that cannot be parsed leaves only blanks; a valid one is spread out as day,
    // month and year with gaps between them.
    say(space(51) + (d ? strzero(d->day, 2) + space(4) + strzero(d->month, 2) + space(3) + std::to_string(d->year)
                       : std::string()));
    row += 3.9;
    say(space(20) + alltrim(f.name), fonts.f2);
    row += 1.8;
    say(space(10) + left(c.address, 50));
    row += 1.6;
    say(space(10) + c.city + space(22) + c.state + space(12) + postalCode(c.cep));
    row += 1.6;
    say(space(12) + formatTaxNumber(c.taxNumber) + space(17) + c.stateRegistration);
    row += 2;
    say(space(45) + alltrim(c.cei));
    row += 3.7;
    // The words for exempt amounts are as wide as the numbers they replace (10 and 9 characters),
    // and "C/Apres." is as wide as a short date, so the columns to the right do not shift.
    say(space(15) + str(f.value, 10, 2) + space(4) + (t.contributionsApply ? str(t.contributions, 10, 2) : " Isento   ") +
        (t.incomeTax.cents() == 0 ? "   isento" : " " + str(t.incomeTax, 8, 2)) + space(2) + str(t.net, 10, 2) +
        space(7) + (f.onPresentation ? std::string("C/Apres.") : ddmmyy(f.due)));
    row += 1.7;
    // Taken from the instalments' total, not from `value`; the two part when VNF holds another
    // amount.
    const Money words = f.total - t.incomeTax - t.serviceTax - t.contributions;
    EXTENSO1(o, row * g.LL, 10, words, fonts.f4, g.CC, g.LL, g.ZZZ);
    row += 2.3;
    std::vector<std::string> lines = wrapLines(f.text, 48, 9);
    for (size_t i = 0; i < lines.size(); ++i) {
        row += 1;
        say(space(11) + lines[i]);
        // `row` has not moved since the text was printed, so the value lands beside its last line.
        if (i + 1 == lines.size()) say(space(65) + str(f.value, 10, 2));
    }
    // Back to a fixed row, so that the blocks below keep their place however many lines the text
    // took.
    row = 37 + linpar;
    if (t.contributionsApply) {
        // With the retention notice the contributions print on row 39, without it on row 38,
        // `linpar` aside.
        if (f.retention) {
            row += 1;
            say(space(16) + "RETEN\xc7\xc3O: 4,65% - LEI N\xba" "135 de 30/10/2003");
        }
        row += 1;
        say(space(16) + "(PIS 0,65% - COFINS 3% - CSLL 1%) R$" + alltrim(str(t.contributions, 10, 2)));
    }
    row = 40.7 + linpar;
    say(space(30) + (f.highRate ? "4.80" : "1.50") +
        (t.incomeTax.cents() == 0 ? std::string("     ISENTO") : space(3) + str(t.incomeTax, 8, 2)));
    row += 2.5;
    say(space(65) + str(t.net, 10, 2));
    if (opt.issRateHundredths > 0 || t.serviceTax.cents() > 0) {
        row += 1.8;
        say(space(65) + str(f.value, 10, 2));
        row += 1.6;
        // Hundredths of a percent have the same scale as cents, so Money can format 500 as 5.00.
        say(space(68) + str(Money::fromCents(opt.issRateHundredths), 6, 2) + "%");
        row += 1.6;
        say(space(65) + str(t.serviceTax, 10, 2));
    }
}

void drawLobe(TPrinter& o, const InvoiceForm& f, const PartnerAddress& c, int linpar) {
    const Geometry g(o);
    const Fonts fonts;
    const double x = g.CC;
    double row = 11.6 + linpar;
    auto say = [&](const std::string& s, const print::Font& font = Fonts{}.f1) { o.Say(row * g.LL, x, s, font); };
    // This layout does not use the withholdings of the general one: the four switches of the
    // dialog tell fixedTaxes() which taxes to charge.
    const ledger::FixedTaxes taxes = ledger::fixedTaxes(f.value, {f.ir, f.pis, f.cofins, f.csll});
    say(space(58) + f.issue);
    row += 3;
    say(space(25) + alltrim(f.name), fonts.f2);
    row += 2;
    say(space(14) + left(c.address, 50));
    row += 2;
    say(space(9) + postalCode(c.cep) + space(13) + c.city + space(14) + c.state);
    row += 2;
    const std::string cgc = alltrim(c.taxNumber);
    const std::string ins = alltrim(c.stateRegistration);
    // Under 13 characters the registration prints as stored; from 13 on it is split into three
    // groups of three and a last one of up to four, so 123456789012 gives 123.456.789.012.
    // substr() counts from 1.
    if (cgc.size() < 13)
        say(space(11) + formatTaxNumber(cgc) + space(23) + ins);
    else
        say(space(11) + formatTaxNumber(cgc) + space(19) + left(ins, 3) + "." + substr(ins, 4, 3) + "." +
            substr(ins, 7, 3) + "." + substr(ins, 10, 4));
    row += 2;
    say(space(23) + alltrim(c.municipality));
    row += 2;
    say(space(17) + f.due);
    row += 3.1;
    EXTENSO1(o, row * g.LL, 12, f.value, fonts.f4, g.CC, g.LL, g.ZZZ);
    row += 3.1;
    std::vector<std::string> lines = wrapLines(f.text, 51, 6);
    for (size_t i = 0; i < lines.size(); ++i) {
        row += 1;
        // Starts at two columns instead of one, so it bypasses say(), whose left edge is fixed.
        o.Say(row * g.LL, 2 * g.CC, space(4) + lines[i], fonts.f1);
        if (i + 1 == lines.size()) say(space(58) + str(f.value, 10, 2));
    }
    row = 50;
    say(space(7) + str(taxes.ir, 8, 2) + " " + str(taxes.pis, 8, 2) + " " + str(taxes.cofins, 8, 2) + " " +
        str(taxes.csll, 8, 2));
    row = 54.2;
    say(space(58) + str(f.value, 10, 2), fonts.f2);
}

// DXO210P: the invoice's instalments.
void showParts(int number, const std::vector<Instalment>& parts) {
    HouseDialog dlg("Parcelas da NF - " + str(number, 6), 0, 0, 14, 40, rt().OTELAO);
    dlg.setObjectName("PARCELAS_NF");
    auto* list = new QListWidget(&dlg);
    list->setObjectName("PARC");
    list->setGeometry(10, 10, 300, 150);
    // The heading is an ordinary item, so the list holds one row more than `parts`.
    list->addItem(toQ("Data         Descri\xe7\xe3o"));
    for (const Instalment& p : parts) list->addItem(toQ(p.due + "   " + p.description));
    houseButton(&dlg, 12, 10, " &Sair", [&] { dlg.reject(); }, 55, 12);
    rt().ui->runDialog(dlg);
}

// Edits `f` in a modal dialog and tells which button closed it. The fields work on local copies;
// number, issue date, text and options are written back whichever button was used, so when
// DXO210() shows the dialog again after refusing a number, the user finds the same entries.
Choice askInvoice(InvoiceForm& f, const std::vector<Instalment>& parts, bool menu) {
    Runtime& r = rt();
    HouseDialog dlg("Nota Fiscal", 0, 0, 22, 70, r.OTELAO);
    dlg.setObjectName("NOTA_FISCAL");
    houseSay(&dlg, 0.2, 1, "Data");
    houseSay(&dlg, 0.2, 17, "R$");
    houseSay(&dlg, 0.2, 33, "NF N\xfamero");
    houseSay(&dlg, 1.3, 1, "Nome");
    houseSay(&dlg, 1.3, 45, "Emiss");
    houseSay(&dlg, 2.4, 1, "Texto:");
    auto get = [&](double row, double col, double width, GetBinding b, const std::string& pic, const std::string& n,
                   bool ro) {
        TVGetOptions o;
        o.row = row, o.col = col, o.width = width;
        o.value = std::move(b);
        o.picture = pic;
        o.name = n;
        o.readOnly = ro;
        return new TVGet(&dlg, o);
    };
    std::string due = f.due, name = f.name, issue = f.issue;
    Money value = f.value;
    int number = f.number;
    get(0.2, 5, 45, GetBinding::of(due), "99/99/9999", "DATA", true);
    get(0.2, 20, 45, GetBinding::of(value), "9999999.99", "VALOR", true);
    get(0.2, 42, 30, GetBinding::of(number), "999999", "NNF", false);
    get(1.3, 5, 150, GetBinding::of(name), "", "NOME", true);
    get(1.3, 50, 45, GetBinding::of(issue), "99/99/9999", "EMISSAO", false);
    auto* text = receiptTextBox(dlg, f.text, QRect(10, 60, 520, 110));
    // Read back by position after the dialog, so the order of insertion must match the indices
    // used there.
    std::vector<QCheckBox*> checks;
    // These stay null in the LOBE layout, which has no such controls, and may be used only where
    // `lobe` is false.
    RadioGroup *choice = nullptr, *rate = nullptr, *status = nullptr;
    Decimal iss = f.issRate;
    if (!f.lobe) {
        choice = houseRadioGroup(&dlg, 11, 1, {"&1", "&2", "&3"}, 20, 8, f.textChoice);
        // Replaces the whole text, the user's edits included. It refers to locals of this
        // function, which works because the dialog ends before the function returns.
        auto retext = [&] { text->setPlainText(toQ(DXO210T(choice->value(), f.due))); };
        QObject::connect(choice, &RadioGroup::changed, &dlg, [=](int) { retext(); });
        checks.push_back(houseCheckBox(&dlg, 11, 8, "&Contra Apresenta\xe7\xe3o", f.onPresentation, 90));
        checks.push_back(houseCheckBox(&dlg, 12, 8, "&Reten\xe7\xe3o", f.retention, 90));
        checks.push_back(houseCheckBox(&dlg, 13, 8, "&N\xe3o Cobra IR", f.noIncomeTax, 90));
        // The group's values count from 1, so 2 stands for 4.8 here and again when the choice is
        // read back.
        rate = houseRadioGroup(&dlg, 11, 26, {"&1.5", "&4.8"}, 30, 8, f.highRate ? 2 : 1);
        QObject::connect(rate, &RadioGroup::changed, &dlg, [=](int) { retext(); });
        status = houseRadioGroup(&dlg, 11, 34, {"&Tributada", "&Imune", "&Isenta"}, 50, 8, f.taxStatus);
        houseSay(&dlg, 15, 1, "ISSQN        %");
        TVGetOptions o;
        o.row = 15, o.col = 7, o.width = 40;
        o.value = GetBinding::of(iss);
        o.picture = "999.99";
        o.name = "ISS";
        new TVGet(&dlg, o);
        if (parts.size() > 1)
            houseButton(&dlg, 15, 20, "&Parcelas", [&] { showParts(number, parts); }, 55, 12);
    } else {
        checks.push_back(houseCheckBox(&dlg, 11, 1, "&IR-FONE(1.5%)", f.ir, 80));
        checks.push_back(houseCheckBox(&dlg, 12, 1, "&PIS(0.65%)", f.pis, 80));
        checks.push_back(houseCheckBox(&dlg, 13, 1, "&COFINS(3%)", f.cofins, 80));
        checks.push_back(houseCheckBox(&dlg, 14, 1, "&CSLL(1%)", f.csll, 80));
    }
    // The default covers Sair and any other way of closing the window, since only the next two
    // buttons change it.
    Choice act = Choice::Quit;
    houseButton(&dlg, 18, 1, "&Emitir", [&] {
        act = Choice::Print;
        dlg.accept();
    }, 55, 12);
    houseButton(&dlg, 18, 13, "&Pr\xf3ximo", [&] {
        act = Choice::Next;
        dlg.accept();
    }, 55, 12);
    houseButton(&dlg, 18, 25, "&Sair", [&] { dlg.reject(); }, 55, 12);
    r.ui->runDialog(dlg);
    f.text = fromQ(text->toPlainText());
    f.number = number;
    f.issue = issue;
    if (!f.lobe) {
        f.textChoice = choice->value();
        f.onPresentation = checks[0]->isChecked();
        f.retention = checks[1]->isChecked();
        f.noIncomeTax = checks[2]->isChecked();
        f.highRate = rate->value() == 2;
        f.taxStatus = status->value();
        f.issRate = iss;
    } else {
        f.ir = checks[0]->isChecked();
        f.pis = checks[1]->isChecked();
        f.cofins = checks[2]->isChecked();
        f.csll = checks[3]->isChecked();
    }
    // Called for one entry there is no next one, so passing it over means leaving.
    if (act == Choice::Next && !menu) act = Choice::Quit;
    return act;
}

}  // namespace

// Prepares the counter and the printer, then takes each entry through the dialog, the number, the
// pages and the ledger's update. The number comes before the pages, so nothing is printed when
// takeNumber() fails. Giving up before the walk returns `mode` unchanged, and the destructor of
// `run` closes what was opened; otherwise finish() supplies the result.
std::string DXO210(const std::string& mode) {
    Runtime& r = rt();
    DocumentRun run(mode);
    const bool menu = run.menu;
    if (!run.start("Emiss\xe3o de Notas Fiscais", "EMISSAO_NF",
                   {"COMREC", partnerTable('R', "CLIENTES"), "DXOPAR"},
                   "Selecionando Notas Fiscais"))
        return mode;
    // One invoice counter whichever route prints: NNF of the system's own
    // parameter record (PARAM from the menu, PARAMF on the receivables
    // screen, else opened here), taken under its lock. The counter the
    // screen's shared parameter record (PARAM there) may hold from earlier
    // invoices is a floor of the numbers proposed, so none is given twice.
    std::string paramAlias = menu ? "PARAM" : "PARAMF";
    {
        const dbf::Table* p = areas::table(areas::byAlias(paramAlias));
        // A parameter table without NNF serves no better than none, so both cases lead to a table
        // opened for this run.
        if (!p || !p->hasField("NNF")) {
            paramAlias = "PARAMNF";
            if (!run.openOwnParam(paramAlias)) return mode;
        }
    }
    dbf::Table* rec = areas::table(areas::byAlias("REC"));
    dbf::Table* param = areas::table(areas::byAlias(paramAlias));
    if (!rec || !param) return mode;
    // LINPAR and the counter are read from the current record, so the table must stand on one.
    if (param->recNo() == 0 || param->eof()) param->goTop();
    dbf::Table* shared = menu ? nullptr : areas::table(areas::byAlias("PARAM"));
    // The same table under both aliases would only be compared with itself.
    if (shared == param) shared = nullptr;
    if (shared && (shared->recNo() == 0 || shared->eof())) shared->goTop();
    auto lastInvoice = [&] {
        // With 120 in the run's own record and 135 in the shared one, the result is 135 and 136 is
        // proposed.
        const int floor = shared && !shared->eof() && shared->hasField("NNF") ? lastNumber("NNF", "PARAM") : 0;
        return std::max(lastNumber("NNF", paramAlias), floor);
    };
    int linpar = param->hasField("LINPAR") ? int(param->getInt("LINPAR")) : 0;
    // The run's own record decides the shift; the shared one is asked only when that gives 0.
    if (linpar == 0 && shared && !shared->eof() && shared->hasField("LINPAR")) linpar = int(shared->getInt("LINPAR"));
    const bool lobe = left(alltrim(r.MTELA), 4) == "LOBE";

    TPrinter* o = currentPrinter();
    // Mode "2" prints into the job already under way and gives up when there is none; the other
    // modes begin a job of their own.
    if (mode != "2") o = &PRINTBEGIN("Notas Fiscais", false, true);
    if (!o) return mode;
    int next = lastInvoice() + 1;
    while (run.next(*rec, 1)) {
        std::vector<Instalment> parts = instalments(*rec, next);
        InvoiceForm f;
        f.lobe = lobe;
        f.number = next;
        f.issue = r.today();
        f.due = rec->getText("DAT");
        for (const Instalment& p : parts) f.total = Money::fromCents(f.total.cents() + p.value.cents());
        f.value = rec->getMoney("VNF");
        // VNF comes first; when it is 0 the sum stands in, so three instalments of 100,00 make
        // 300,00. A single instalment then overrides both with its own VAL.
        if (f.value.cents() == 0) f.value = f.total;
        if (parts.size() == 1) f.value = rec->getMoney("VAL");
        // CLIENTES is preferred to CLIEN when both are open; an unknown code leaves the address
        // fields empty.
        const PartnerAddress c = loadPartner({"CLIENTES", "CLIEN"}, rec->getInt("CLI"));
        f.name = c.shownName();
        f.text = lobe ? rec->getMemo("TEXTO") : DXO210T(1, f.due);
        Choice act = Choice::Quit;
        // Repeats the dialog until the number is accepted or a button other than Emitir ends it;
        // `f` keeps the entries between rounds.
        for (;;) {
            act = askInvoice(f, parts, menu);
            if (act != Choice::Print) break;
            if (f.number <= 0) {
                QV_ENTER(2, "Informe o n\xfamero da nota fiscal.");
                continue;
            }
            const int last = lastInvoice();
            // Only a number the user changed is questioned. If the proposed one was taken
            // meanwhile, takeNumber() moves on to the next free one without asking.
            if (f.number != next && f.number <= last &&
                !r.ui->ask("A nota fiscal n\xba " + std::to_string(f.number) + " n\xe3o \xe9 maior que a \xfaltima (" +
                               std::to_string(last) + "). Emitir assim mesmo?",
                           "Aten\xe7\xe3o")) {
                continue;
            }
            break;
        }
        if (act == Choice::Quit) break;
        if (act == Choice::Print) {
            // Differing from the proposal is what marks a number as typed. With the counter at
            // 120, an untouched 121 is taken and raises it, while a typed 118 is kept and leaves
            // it alone.
            const int number = takeNumber("NNF", f.number, f.number != next, paramAlias);
            if (number > 0) {
                f.number = number;
                const int recArea = areas::byAlias("REC");
                const int was = areas::current();
                // The same inputs as in drawGeneral(), so the withholdings stored are the ones
                // printed.
                const ledger::InvoiceTaxOptions opt{f.highRate, f.noIncomeTax, f.retention, hundredths(f.issRate)};
                const ledger::InvoiceTaxes t = ledger::invoiceTaxes(f.value, opt);
                if (lobe) {
                    // LOCK_REG() works on the current area, so REC is selected here; the former
                    // area comes back after the ledger's update.
                    areas::select(recArea);
                    if (LOCK_REG()) {
                        rec->setMemo("TEXTO", f.text);
                        LIB_REG();
                    }
                    o->StartPage();
                    drawLobe(*o, f, c, linpar);
                    o->EndPage();
                } else {
                    for (int copy = 0; copy < 3; ++copy) {
                        o->StartPage();
                        drawGeneral(*o, f, c, linpar);
                        o->EndPage();
                    }
                }
                // Every instalment of the entry: the number and, in the
                // general layout, the withholdings (written by the ledger).
                const std::uint32_t here = rec->recNo();
                std::vector<std::uint32_t> records;
                // Record numbers do not depend on the order in use, so the instalments read before
                // the dialog can still be found.
                for (const Instalment& p : parts) records.push_back(p.recno);
                recordInvoice(*rec, records, number, lobe ? nullptr : &t, f.value);
                // The walk must go on from this entry, wherever the update left REC.
                rec->goTo(here);
                areas::select(was);
                // Read afresh, since other stations may have taken numbers meanwhile; after a
                // typed 118 with the counter at 120, the next proposal is 121.
                next = std::max(number, lastInvoice()) + 1;
            }
        }
        if (!menu) break;
        // next() tests the current record first, so without this step an entry passed over with
        // Próximo, still unnumbered, would be offered again without end.
        rec->skip(1);
    }
    return run.finish(o);
}

void registerInvoiceRoutines() {
    // Without an argument the mode is " ", the run from the menu; the result is left in QV_OPCAO.
    rt().routines.add("DXO210", [](const std::vector<std::string>& args) {
        rt().QV_OPCAO = DXO210(args.empty() ? " " : args[0]);
    });
}

}  // namespace rv
