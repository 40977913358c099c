#include "statements/cashflow_output.h"

#include "output/printer.h"
#include "platform/text/xbase.h"
#include "reports/page.h"
#include "statements/figures.h"

namespace rv::statements {

namespace {

using reports::ReportPage;

constexpr print::Colour kRed = print::rgb(255, 0, 0);

// The statement's six fonts.
const print::Font kFont1{"Courier New", 9};
const print::Font kFont2{"Courier New", 18, true};
const print::Font kFont3{"Courier New", 12};
const print::Font kFont4{"Courier New", 12, true};
const print::Font kFont5{"Courier New", 7, true};
const print::Font kFont6{"Courier New", 7};

std::string blanks(int n) { return std::string(std::size_t(n), ' '); }
std::string cut(const std::string& s, int n) { return padr(left(s, n), n); }

// CABEC2 and the lines both headers share; returns CABEC2's row.
double commonHeader(ReportPage& p, const std::string& filter, const std::string& from, const std::string& to) {
    const double row = CABEC2(p.printer, p.FC, p.FL, p.CC, p.LL, p.page, p.row, "FLUXO DE CAIXA", 250,
                              "(de " + from + " at\xe9 " + to + ")", p.ZZZ);
    p.sayAt(40 * p.FL, blanks(50) + filter, kFont3);
    return row;
}

void say(ReportPage& p, const std::string& text, const print::Font& font, print::Colour colour = print::kBlack) {
    p.printer.Say(p.row, p.CC + p.ZZZ, text, font, 0, colour);
}

}  // namespace

double DXO610A(ReportPage& p, const std::string& filter, const std::string& from, const std::string& to,
               Money opening) {
    const double row = commonHeader(p, filter, from, to);
    p.sayAt(190 * p.FL,
            "   Data    Descri\xe7\xe3o                          Entrada Saida     Saldo Documento  Fornec/Cliente   "
            "Banco    C.Custo/Conta",
            kFont6);
    p.sayAt(250 * p.FL, blanks(40) + "Saldo Inicial    " + plainFigure(opening, 12, 2), kFont5);
    return row + p.LL;
}

double DXO610B(ReportPage& p, const std::string& filter, const std::string& from, const std::string& to,
               Money opening) {
    const double row = commonHeader(p, filter, from, to);
    p.sayAt(190 * p.FL, blanks(12) + "   Data        Entrada       Saida       Saldo", kFont3);
    p.sayAt(260 * p.FL, blanks(27) + "Saldo Inicial      " + plainFigure(opening, 12, 2), kFont4);
    return row + p.LL;
}

void drawCashflow(TPrinter& o, const Cashflow& c, const CashflowQuery& q, const std::string& filter) {
    o.SetPortrait();
    ReportPage p(o, [&](ReportPage& pg) {
        return q.summary ? DXO610B(pg, filter, q.from, q.to, c.opening) : DXO610A(pg, filter, q.from, q.to, c.opening);
    });
    reports::ListingFonts fonts;
    fonts.body = kFont1;
    fonts.title = kFont2;
    fonts.sub = kFont3;
    fonts.bold = kFont4;
    p.setFonts(fonts);
    const bool both = q.show == CashflowShow::Both;

    for (const CashflowDay& d : c.days) {
        if (q.summary) {
            p.advance();
            say(p, blanks(12) + d.date + plainFigure(d.receipts, 12, 2) + plainFigure(d.payments, 12, 2) +
                       plainFigure(d.balance, 12, 2),
                kFont3);
            continue;
        }
        bool first = true;
        for (const CashflowLine& l : d.lines) {
            p.advance();
            const print::Colour colour = both && l.open ? kRed : print::kBlack;
            say(p, (first ? d.date : blanks(10)) + " " + cut(l.des, 31) + blanks(27) + " " + l.doc + " " +
                       cut(l.gue, 16) + " " + cut(l.bankName, 8) + " " + l.ccc,
                kFont6, colour);
            if (l.receipt) say(p, blanks(43) + plainFigure(l.amount, 10, 2), kFont5);
            else say(p, blanks(49) + plainFigure(l.amount, 10, 2), kFont6);
            say(p, blanks(59) + plainFigure(l.balance, 10, 2), kFont6);
            first = false;
        }
        p.advance(1.5);
        p.rule();
        p.move(-0.5);
    }

    if (p.started()) {
        if (q.summary) {
            p.advance(1.5);
            p.rule();
            say(p, blanks(29) + "Saldo Final      " + plainFigure(c.closing, 12, 2), kFont4);
        } else {
            p.advance(0.7);
            say(p, blanks(42) + "Saldo Final    " + plainFigure(c.closing, 12, 2), kFont5);
        }
        if (both) {
            p.advance(1.5);
            p.rule();
            p.advance(0.5);
            say(p, "Vermelho = Previsto", kFont5, kRed);
            p.advance(1.2);
            say(p, "Preto    = Real    ", kFont5);
            p.advance(1);
            p.rule(10 * p.FC + p.ZZZ, 600 * p.FC);
        }
    }
    p.finish();
}

}  // namespace rv::statements
