/*
 * Draws computed statement rows as printed pages and writes them to a spreadsheet, leaving the
 * rows themselves unchanged. Each drawing call builds one PrintState, whose line cursor is shared
 * by the row loops, the boxes and the page headers. The cursor starts beyond the page limit, so
 * the first printed row opens the first page, and later breaks come from the same test. Printed
 * landscape forms take their rows through reportOrder, while the spreadsheet keeps the order it is
 * given. The overflow error of amountText and monthText is not caught here and reaches the caller.
 */
#include "statements/dre_output.h"

#include <stdexcept>

#include "framework/numbers.h"
#include "output/printer.h"
#include "output/xls.h"
#include "platform/text/cp1252.h"
#include "platform/text/money.h"
#include "platform/text/xbase.h"
#include "statements/figures.h"

namespace rv::statements {

namespace {

constexpr print::Colour kLightGrey = print::rgb(201, 201, 201);
constexpr print::Colour kDarkGrey = print::rgb(131, 131, 131);
constexpr print::Colour kBlue = print::rgb(0, 0, 255);

// Column ends match the row text: 10 characters of code, 20 of name, then thirteen figures of 12,
// so "Janeiro" ends at character 42 and "Total" at 186. A new width in nameColumns or in the
// figures has to be carried into this heading and kPercentHeading.
const char* const kHeading =
    "Codigo    C.Custo/Conta            Janeiro   Fevereiro       Marco       Abril        Maio       Junho"
    "       Julho      Agosto    Setembro     Outubro    Novembro    Dezembro       Total";
const char* const kPercentHeading =
    "Codigo    C.Custo/Conta (%)        Janeiro   Fevereiro       Marco       Abril        Maio       Junho"
    "       Julho      Agosto    Setembro     Outubro    Novembro    Dezembro       Total";

// The print state a statement and its page header share, in lines and
// columns of the virtual page device.
struct PrintState {
    TPrinter& o;
    // Declaration order matters: LL and CC are initialised from FL and FC, which must therefore be
    // declared first.
    double FC, FL, LL, CC;
    print::Font font1{"Courier New", 7, true};
    print::Font font3{"Courier New", 7};
    print::Font font4{"Courier New", 16, true};
    int MPAG = 0;
    double line = 100;
    std::string title;
    // The right edge of boxes and rules: column 110; the cash-flow forms
    // write the side letter of a cost-centre row after the total, so their
    // boxes reach column 111 to hold it.
    double right = 110;

    // The scale is read once, at construction. At 300 dots per inch FL is 0.96, so a line is 37.5
    // * 0.96 = 36 dots and a column 30 dots; y(8.5) is then 306.
    PrintState(TPrinter& printer, std::string t)
        : o(printer), FC(printer.nLogPixelX() / 300.0), FL(printer.nLogPixelY() / 300.0 * 0.96), LL(37.5 * FL),
          CC(30 * FC), title(std::move(t)) {}

    double y(double l) const { return l * LL; }
    double x(double c) const { return c * CC; }
    void say(double l, double c, const std::string& text, const print::Font& f, print::Colour colour = print::kBlack) {
        o.Say(y(l), x(c), text, f, 0, colour);
    }
    // A filled box with its frame, from line l1 to l2 over columns c1 to c2.
    void box(double l1, double c1, double l2, double c2, print::Colour fill) {
        o.FillRect(y(l1), x(c1), y(l2), x(c2), fill);
        o.Box(y(l1), x(c1), y(l2), x(c2));
    }
    // The row box: filled inside an inset of 6 dots at the top and left and
    // 3 at the bottom and right, framed.
    void rowBox(print::Colour fill) {
        // The insets are plain device dots, not scaled by FL and FC. The cursor does not move
        // here; callers go down 0.3 of a line afterwards so that the text falls inside the box.
        o.Box(y(line), x(0.5), y(line + 1.5), x(right));
        o.FillRect(y(line) + 6, x(0.5) + 6, y(line + 1.5) - 3, x(right) - 3, fill);
    }
    void rule() { o.Line(y(line), x(1), y(line), x(right)); }
};

// The page header of the landscape forms (DXOCAB31, DXOCAB): ends the open
// page, opens the next, draws logo, title and column heading.
void landscapeHeader(PrintState& p) {
    if (p.o.currentPage()) p.o.EndPage();
    ++p.MPAG;
    p.o.StartPage();
    const std::string& logo = p.o.logo("KEVBR.BMP");
    if (!logo.empty()) p.o.SayBitmap(5 * p.FL, p.x(1), logo, 476 * p.FC, 144 * p.FL);
    p.box(0.5, 25, 4.5, p.right, print::kWhite);
    p.say(1.5, 30, p.title, p.font4);
    p.box(6, 0.5, 7.5, p.right, kLightGrey);
    p.say(6.2, 1, kHeading, p.font1);
    // nextLine moves the cursor before it asks for a header, so the row that caused the break is
    // drawn at 8.5, one line below the end of the heading box.
    p.line = 8.5;
}

// The page header of the simplified form (DXOCAB3).
void portraitHeader(PrintState& p) {
    if (p.o.currentPage()) p.o.EndPage();
    ++p.MPAG;
    p.o.StartPage();
    const std::string& logo = p.o.logo("KEVBR.BMP");
    if (!logo.empty()) p.o.SayBitmap(5 * p.FL, p.x(1), logo, 476 * p.FC, 144 * p.FL);
    p.box(0.5, 25, 4.5, 75, print::kWhite);
    p.say(1.5, 30, p.title, p.font4);
    p.line = 7;
}

void nextLine(PrintState& p, double step = 1) {
    p.line += step;
    if (p.line > 60) landscapeHeader(p);
}

// A number in the Brazilian form, 12 characters, or 12 blanks for zero.
std::string brazilian(std::int64_t cents) {
    return cents == 0 ? std::string(12, ' ') : brazilianFigure(Money::fromCents(cents), 12, 2);
}

std::string nameColumns(const DreRow& r) { return padr(r.cod, 10) + padr(left(r.nom, 20), 20); }

// Untouched months stay blank while a touched month that sums to zero prints as a figure;
// brazilianText blanks both.
std::string storedText(const DreRow& r) {
    std::string s = nameColumns(r);
    for (int m = 0; m < 12; ++m) s += monthText(r, m);
    return s + totText(r);
}

// Percentage rows passed through here lose the "%" that monthText would add. The total still comes
// from totText, so it keeps the decimal point.
std::string brazilianText(const DreRow& r) {
    std::string s = nameColumns(r);
    for (int m = 0; m < 12; ++m) s += brazilian(r.month[std::size_t(m)].value_or(0));
    return s + totText(r);
}

bool isCentre(const DreRow& r) {
    return r.kind == DreKind::RevenueCentre || r.kind == DreKind::ExpenseCentre || r.kind == DreKind::Centre;
}

// The full forms (step by step as both full statements print).
void drawFull(PrintState& p, const std::vector<DreRow>& rows, bool flowForm) {
    for (const DreRow* r : reportOrder(rows, DreForm::Full)) {
        if (isBlank(r->cod) && isBlank(r->nom)) continue;
        const bool pct = r->kind == DreKind::Percent;
        // Percentage rows carry no total, so without the exception this test would drop them all.
        // Other rows go when their months cancel out, such as 100.00 and -100.00.
        if (flowForm && !pct && r->tot.value_or(0) == 0) continue;
        nextLine(p);
        const bool centre = isCentre(*r);
        if (centre) {
            p.rowBox(kLightGrey);
            p.line += 0.3;
        }
        if (pct) {
            // Code and name are left blank because the sort puts "F" right after the blank side,
            // so the percentages print beneath the rows of the same code.
            std::string s(30, ' ');
            for (int m = 0; m < 12; ++m) s += monthText(*r, m);
            p.say(p.line, 1, s + totText(*r), p.font3, kBlue);
        } else {
            std::string s = storedText(*r);
            if (flowForm && centre) s += " " + std::string(1, r->sit());
            p.say(p.line, 1, s, p.font3);
        }
        if (centre) {
            p.line += 0.5;
        } else {
            // A plain row advances 1.6 lines in all, a boxed one 1.8. With the cursor at 9.3, text
            // goes at 10.3, the rule at 11.3, and the cursor steps back to 10.9, so the next row
            // starts at 11.9.
            p.line += 1;
            p.rule();
            p.line -= 0.4;
        }
    }
}

void percentHeading(PrintState& p) {
    p.line += 4;
    // The limit keeps the heading with its first row: a heading at 58 leaves the cursor at 59, and
    // nextLine then gives 60, which is still on the page.
    if (p.line > 58 && p.o.currentPage()) landscapeHeader(p);
    p.box(p.line, 0.5, p.line + 1.5, p.right, print::kWhite);
    p.line += 0.5;
    p.say(p.line, 1, kPercentHeading, p.font1);
    p.line += 0.5;
}

void drawDetailed(PrintState& p, const std::vector<DreRow>& rows, bool flowForm) {
    const std::vector<const DreRow*> order = reportOrder(rows, flowForm ? DreForm::FlowDetailed : DreForm::Detailed);
    for (const DreRow* r : order) {
        // Percentage rows are held back for the second loop, which prints them under their own
        // heading.
        if (r->kind == DreKind::Spacer || r->kind == DreKind::Percent) continue;
        if (isBlank(r->cod) && isBlank(r->nom)) continue;
        if (flowForm ? r->tot.value_or(0) == 0 : r->monthSum() == 0) continue;
        nextLine(p);
        const bool centre = isCentre(*r);
        // Added rows are not counted as accounts here, so they get a rule like sub-accounts
        // instead of a box.
        const bool account = r->kind == DreKind::Account;
        if (centre || account) {
            p.rowBox(centre ? kDarkGrey : kLightGrey);
            p.line += 0.3;
        }
        std::string s = flowForm ? storedText(*r) : brazilianText(*r);
        if (flowForm && centre) s += " " + std::string(1, r->sit());
        p.say(p.line, 1, s, p.font3);
        if (centre || account) {
            p.line += 0.5;
        } else {
            p.line += 1;
            p.rule();
            p.line -= 0.4;
        }
    }
    percentHeading(p);
    for (const DreRow* r : order) {
        if (r->kind != DreKind::Percent) continue;
        // The cash flow needs both code and name, which leaves out the percentage row shared by
        // the three total lines, since its code is blank.
        if (flowForm ? (isBlank(r->cod) || isBlank(r->nom)) : (isBlank(r->cod) && isBlank(r->nom))) continue;
        // The months are summed because percentage rows have no total to test.
        if (!flowForm && r->monthSum() == 0) continue;
        nextLine(p);
        p.say(p.line, 1, flowForm ? storedText(*r) : brazilianText(*r), p.font3);
        p.line += 1;
        p.rule();
        p.line -= 0.4;
    }
}

}  // namespace

std::string dreTitle(const std::string& locationName, const std::string& year) {
    return isBlank(locationName) ? " DRE GERAL - " + year : " DRE " + trim(locationName) + " - " + year;
}

std::string flowTitle(const std::string& bankName, const std::string& locationName, const std::string& year) {
    // The bank takes precedence: with both names given, the location does not appear in the title.
    if (!isBlank(bankName)) return " FLUXO DE CAIXA " + trim(bankName) + " - " + year;
    if (!isBlank(locationName)) return " FLUXO DE CAIXA " + trim(locationName) + " - " + year;
    return " FLUXO DE CAIXA GERAL - " + year;
}

std::string simplifiedTitle(const std::string& locationName, const std::string& year) {
    return isBlank(locationName) ? " DRE RESUMIDO GERAL - " + year
                                 : " DRE RESUMIDO " + trim(locationName) + " - " + year;
}

void drawDre(TPrinter& o, const std::vector<DreRow>& rows, DreForm form, const std::string& title) {
    o.SetLandscape();
    PrintState p(o, title);
    if (form == DreForm::FlowFull || form == DreForm::FlowDetailed) p.right = 111;
    switch (form) {
    case DreForm::Full: drawFull(p, rows, false); break;
    case DreForm::FlowFull: drawFull(p, rows, true); break;
    case DreForm::Detailed: drawDetailed(p, rows, false); break;
    case DreForm::FlowDetailed: drawDetailed(p, rows, true); break;
    }
}

void drawDreSimplified(TPrinter& o, const std::vector<SimpleRow>& rows, const std::string& title) {
    o.SetPortrait();
    PrintState p(o, title);
    // The larger fonts replace the 7-point defaults for this form only, as PrintState is local to
    // the call.
    p.font1 = {"Courier New", 14, true};
    p.font3 = {"Courier New", 14};
    p.font4 = {"Courier New", 16, true};
    p.line = 99;
    auto advance = [&](double step) {
        // Same scheme as nextLine, but with the portrait limit of 80 and the portrait header,
        // which resets the cursor to 7.
        p.line += step;
        if (p.line > 80) portraitHeader(p);
    };
    // Zero matches neither side, so the first row always prints a group heading. A page break
    // inside a group does not repeat it.
    char group = 0;
    // Payments first, then receipts (the rows come in SIT + NOM order).
    std::vector<const SimpleRow*> ordered;
    // Two passes make the order independent of the caller's; rows with any other side are not
    // printed.
    for (const SimpleRow& r : rows)
        if (r.sit == 'P') ordered.push_back(&r);
    for (const SimpleRow& r : rows)
        if (r.sit == 'R') ordered.push_back(&r);
    for (const SimpleRow* r : ordered) {
        if (r->sit != group) {
            group = r->sit;
            advance(group == 'P' ? 2 : 4);
            p.box(p.line, 0.5, p.line + 2, 36, kLightGrey);
            p.line += 0.3;
            p.say(p.line, 1, group == 'P' ? "DESPESAS NA C/C" : "RECEBIMENTOS C/C", p.font1);
            p.line += 0.5;
        }
        advance(1);
        // Boxes are 2 lines high but rows advance 1.8, so neighbours overlap by 0.2: a heading box
        // at 7 to 9 is followed by a row box at 8.8 to 10.8. Each box must be filled before its
        // own text is written.
        p.box(p.line, 0.5, p.line + 2, 36, print::kWhite);
        p.line += 0.3;
        p.say(p.line, 1, padr(r->nom, 12) + " " + amountText(r->cents), p.font3);
        p.line += 0.5;
    }
}

// Nothing is filtered: spacers become lines of empty cells and zero rows stay. Cells are trimmed
// text, so percentages above zero keep their "%" and untouched months are empty. Each line must
// hold 15 cells to match the headings.
bool writeDreXls(const std::string& hostPath, const std::vector<DreRow>& rows) {
    const std::vector<std::string> headings{"CODIGO", "NOME",  "JANEIRO",  "FEVEREIRO", "MARCO",
                                            "ABRIL",  "MAIO",  "JUNHO",    "JULHO",     "AGOSTO",
                                            "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO", "TOTAL"};
    std::vector<std::vector<std::string>> lines;
    lines.reserve(rows.size());
    for (const DreRow& r : rows) {
        std::vector<std::string> l{trim(r.cod), trim(r.nom)};
        for (int m = 0; m < 12; ++m) l.push_back(alltrim(monthText(r, m)));
        l.push_back(alltrim(totText(r)));
        lines.push_back(std::move(l));
    }
    return writeXls(hostPath, headings, lines);
}

}  // namespace rv::statements
