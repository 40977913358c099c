/*
 * Lays out already computed reports as printed pages, CSV text and spreadsheet files. Page output
 * runs through a ReportPage: next() moves the row down and starts pages, and a page start calls
 * back a header function that returns the row where the body goes on. IeDrawer walks the receipts
 * and then the expenses; its receipts_ flag tells both the body and the header callback which
 * section is being printed, so it has to be set before the row moves. The daily summary uses the
 * same mechanism with a local callback, while the CSV and the sheets need no page.
 */
#include "statements/income_expense_output.h"

#include "output/printer.h"
#include "output/xls.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "reports/csv.h"
#include "reports/page.h"
#include "statements/figures.h"

namespace rv::statements {

namespace {

using reports::ReportPage;

constexpr print::Colour kGrey = print::rgb(201, 201, 201);

std::string blanks(int n) { return std::string(std::size_t(n), ' '); }
std::string cut(const std::string& s, int n) { return padr(left(s, n), n); }
std::string subtitle(const std::string& from, const std::string& to) { return "(de " + from + " at\xe9 " + to + ")"; }

// The row goes on by `step` lines; when the row plus `room` lines passes
// the page bottom, the next page is started (and the first one when none
// is).
void next(ReportPage& p, double step, double room = 0) {
    p.move(step);
    if (p.row + room * p.LL > p.TT) {
        // Only the reserved room may have run out while the row itself still lies above TT;
        // putting it past TT makes advance(0) see a full page in that case too.
        if (p.started()) p.row = p.TT + 1;
        p.advance(0);
    }
}

// A box 2 lines high from the current row, columns `c1` to 130. A white box
// is its frame alone: the boxes of a group and of its first line overlap,
// and a white fill would hide the text of the box above.
void box(ReportPage& p, print::Colour fill, double c1 = 4) {
    if (fill != print::kWhite) p.printer.FillRect(p.row, c1 * p.CC, p.row + 2 * p.LL, 130 * p.CC, fill);
    p.printer.Box(p.row, c1 * p.CC, p.row + 2 * p.LL, 130 * p.CC);
}

// Draws one report of members E to H. It keeps references to the report and the query, and its
// page callback holds `this`, so both must outlive it and the object must not be copied or moved;
// it is built as a temporary and drawn in the same statement.
class IeDrawer {
public:
    // m2_ reads e_, which works because e_ is declared before it. Member E is already a list of
    // totals, so mode 2 changes nothing there and m2_ stays false.
    IeDrawer(TPrinter& o, const IeReport& r, const IeQuery& q, const std::string& filter)
        : r_(r), q_(q), filter_(filter), e_(q.member == IeMember::CostCentre), m2_(q.mode == 2 && !e_),
          p_(o, [this](ReportPage& pg) { return header(pg); }) {
        p_.fonts.body = {"Courier New", 9};
        p_.fonts.title = {"Courier New", e_ ? 12.0 : 18.0, true};
        p_.fonts.sub = {"Courier New", 10};
        p_.fonts.bold = {"Courier New", 10, true};
        font5_ = {"Courier New", 9, !e_};
        o.OFONT1 = p_.fonts.body;
        o.OFONT2 = p_.fonts.title;
        o.OFONT3 = p_.fonts.sub;
    }

    void draw() {
        // One flag, taken from the receipts, governs the totals of both sections: expenses of
        // 500,00 with no receipts print their groups but no period total.
        const bool periodTotal = r_.receipts.total > Money();
        receipts_ = true;
        section(r_.receipts, periodTotal);
        receipts_ = false;
        if (e_) {
            // The section box of the expenses, once, 2 lines on.
            next(p_, 2, 2);
            // When the step above starts a page, header() runs with receipts_ already false and
            // draws no box for member E, so the heading appears once either way.
            sectionBox();
        } else if (!m2_) {
            // The first cost centre opens a page headed "DESPESAS".
            if (p_.started()) p_.row = 8000;
        } else {
            next(p_, 1, 2);
            box(p_, kGrey);
            p_.sayAt(p_.row + 15 * p_.FL, blanks(10) + "DESPESAS", p_.fonts.title);
            p_.move(1);
        }
        section(r_.expenses, periodTotal);
        p_.finish();
    }

private:
    const IeReport& r_;
    const IeQuery& q_;
    std::string filter_;
    bool e_, m2_;
    ReportPage p_;
    print::Font font5_;
    bool receipts_ = true;

    const char* sectionTitle() const { return receipts_ ? "RECEITAS" : "DESPESAS"; }
    std::string money12(Money m) const { return brazilianFigure(m, 12, 2); }

    void sectionBox() {
        box(p_, kGrey);
        p_.sayAt(p_.row + 15 * p_.FL, sectionTitle(), p_.fonts.title);
        p_.move(1);
    }

    double header(ReportPage& pg) {
        TPrinter& o = pg.printer;
        const std::string title = e_ || m2_ ? "Receitas/Despesas" : sectionTitle();
        const double row = CABEC2(o, pg.FC, pg.FL, pg.CC, pg.LL, pg.page, pg.row, title, 250,
                                  subtitle(q_.from, q_.to), pg.ZZZ);
        pg.sayAt(40 * pg.FL, blanks(50) + filter_, pg.fonts.sub);
        if (e_) {
            // sectionBox() draws at the page's current row, so the row has to be below the header
            // first; the box then moves it on, and that later row is returned. Continued receipts
            // pages repeat the box, expenses pages do not.
            pg.row = row;
            if (receipts_) sectionBox();
            return pg.row;
        }
        const char* what = q_.member == IeMember::CostCentreAccount ? "C.Custo/Conta"
                           : q_.member == IeMember::Account         ? "Conta"
                                                                    : "Conta/Sub-Conta";
        std::string heading;
        if (m2_) {
            heading = blanks(26) + cut(what, 21) + "                  Total";
        } else {
            heading = cut(what, 16) + "Data Descri\xe7\xe3o                                Local               Valor  " +
                      (q_.member == IeMember::CostCentreAccount ? "Tot.C.Custo" : "Pedido/OC");
            // The heading's first 16 characters are replaced by 15, which shifts the columns one
            // place left, as entryLine() does with 9 leading blanks instead of 10 for this member.
            if (q_.member == IeMember::CostCentreAccount) heading = "C.Custo/Conta  " + heading.substr(16);
        }
        pg.sayAt(190 * pg.FL, heading, pg.fonts.body);
        return row;
    }

    // The grey box of a first-level group with its name.
    void groupBox(const std::string& text) {
        next(p_, 1, 4);
        box(p_, kGrey);
        p_.sayAt(p_.row + 15 * p_.FL, (m2_ ? blanks(20) : std::string()) + text, p_.fonts.bold);
    }

    void entryLine(const IeLine& l) {
        next(p_, 1);
        // In member F, 9 blanks, a 10-character date, 40 of description, 15 of location, two
        // separators and a 10-character value end at column 86, so the account total, indented by
        // 89 blanks, can share the row.
        std::string s = q_.member == IeMember::CostCentreAccount ? blanks(9) : blanks(10);
        s += l.dat + " " + l.des + " " + l.loc + brazilianFigure(l.val, 10, 2);
        if (q_.member != IeMember::CostCentreAccount) s += " " + l.ped;
        p_.say(s, p_.fonts.body);
    }

    void entries(const IeGroup& g) {
        if (m2_) return;
        for (const IeLine& l : g.lines) entryLine(l);
    }

    // Places the text in one of two ways: `left` above 0 is a printer position, used by member E;
    // otherwise `before` is the indent in blanks, which the summary replaces with 37.
    void periodBox(const std::string& label, Money total, int before, double left) {
        box(p_, kGrey);
        const std::string text = (before ? blanks(m2_ ? 37 : before) : std::string()) + label + money12(total);
        if (left > 0) p_.printer.Say(p_.row + 17 * p_.FL, left, text, font5_);
        else p_.sayAt(p_.row + 17 * p_.FL, text, font5_);
    }

    void section(const IeSection& s, bool periodTotal) {
        const std::string side = receipts_ ? "Receitas" : "Despesas";
        switch (q_.member) {
        case IeMember::CostCentre:
            for (const IeGroup& c : s.groups) {
                next(p_, 1, 2);
                p_.say(cut(c.name, 20) + "  " + money12(c.total), font5_);
            }
            break;
        case IeMember::CostCentreAccount:
            for (const IeGroup& c : s.groups) {
                groupBox(cut(c.name, 20));
                // Steps back half a line so that the first account's box, one line on, starts half
                // a line below the top of the centre's box and overlaps it.
                p_.move(-0.5);
                for (const IeGroup& a : c.groups) {
                    next(p_, 1, 2);
                    box(p_, print::kWhite);
                    p_.sayAt(p_.row + 15 * p_.FL, blanks(m2_ ? 24 : 4) + cut(a.name, 20), p_.fonts.bold);
                    entries(a);
                    // No step before this: the total stands to the right on the row of the last
                    // entry, or beside the account's name when the summary lists none.
                    p_.say(blanks(m2_ ? 59 : 89) + money12(a.total), font5_);
                    p_.move(0.6);
                }
                next(p_, 1);
                p_.say(blanks(m2_ ? 37 : 67) + side + " do C.Custo:  " + money12(c.total), font5_);
                p_.move(0.7);
            }
            break;
        case IeMember::Account:
        case IeMember::AccountSubAccount:
            for (const IeGroup& a : s.groups) {
                const bool h = q_.member == IeMember::AccountSubAccount;
                groupBox((h ? trim(a.code) + " " : std::string()) + cut(a.name, 20));
                if (h) {
                    for (const IeGroup& sub : a.groups) {
                        next(p_, 1, 2);
                        box(p_, print::kWhite, 10);
                        const std::string name = isBlank(sub.name) ? std::string("SEM SUB-CONTA")
                                                                   : trim(sub.code) + " " + cut(sub.name, 20);
                        if (m2_) p_.sayAt(p_.row + 15 * p_.FL, blanks(20) + name, p_.fonts.bold);
                        else p_.printer.Say(p_.row + 15 * p_.FL, p_.ZZZ + 8 * p_.CC, name, p_.fonts.bold);
                        entries(sub);
                    }
                } else {
                    entries(a);
                }
                next(p_, 1);
                p_.say(blanks(m2_ ? 37 : 54) + side + " da Conta:   " + money12(a.total), font5_);
                p_.move(0.7);
            }
            break;
        }
        // The period total of either section only when there were receipts.
        if (!periodTotal) return;
        if (receipts_) {
            next(p_, 1.5, 2);
        } else {
            next(p_, 1.2, 2);
            p_.rule();
        }
        const std::string label = side + (q_.member == IeMember::Account || q_.member == IeMember::AccountSubAccount
                                              ? " no Per\xedodo: "
                                              : " no Per\xedodo:  ");
        if (e_) periodBox(label, s.total, 0, 4 * p_.CC);
        else periodBox(label, s.total, q_.member == IeMember::CostCentreAccount ? 67 : 54, 0);
    }
};

}  // namespace

void drawIncomeExpense(TPrinter& o, const IeReport& r, const IeQuery& q, const std::string& filter) {
    o.SetPortrait();
    IeDrawer(o, r, q, filter).draw();
}

std::string accountSubAccountCsv(const IeReport& r, int mode) {
    reports::CsvText csv;
    csv.endLine();
    if (mode == 2) csv.line({"Conta", "Sub-Conta", "Total"});
    else csv.line({"Conta", "Sub-Conta", "Data", "Descricao", "Local", "Valor", "Pedido/OC"});
    // Nothing in the text marks where the receipts end: the expenses follow directly, and an
    // account with both appears twice.
    for (const IeSection* s : {&r.receipts, &r.expenses}) {
        for (const IeGroup& a : s->groups) {
            csv.line({trim(a.code) + " " + cut(a.name, 20)});
            for (const IeGroup& sub : a.groups) {
                csv.field("").field(isBlank(sub.name) ? std::string("SEM SUB-CONTA")
                                                      : trim(sub.code) + " " + cut(sub.name, 20));
                if (mode == 2) csv.field(brazilianFigure(sub.total, 12, 2));
                csv.endLine();
                if (mode == 2) continue;
                for (const IeLine& l : sub.lines)
                    csv.line({"", "", l.dat, l.des, l.loc, brazilianFigure(l.val, 10, 2), l.ped});
            }
        }
    }
    return csv.text();
}

std::string ieSheetPath(IeMember member, bool receipts) {
    const bool e = member == IeMember::CostCentre;
    return std::string("C:\\TEMP\\") + (receipts ? "RECEITA" : "DESPESA") + (e ? "S" : "CONTA") + ".XLS";
}

bool writeIeSheets(const IeReport& r, IeMember member) {
    const bool e = member == IeMember::CostCentre;
    const std::vector<std::string> headings{e ? "C.CUSTO" : "C.CUSTO/CONTA", "TOTAL"};
    if (!makeFolder("C:\\TEMP\\")) return false;
    bool ok = true;
    for (bool receipts : {true, false}) {
        std::vector<std::vector<std::string>> rows;
        for (const SheetLine& l : ieSheetLines(r, member, receipts)) rows.push_back({l.nom, l.val});
        const std::string path = hostPath(ieSheetPath(member, receipts)).string();
        // The old file goes first, so that a failed write does not leave last time's figures
        // looking like the new ones.
        removeFile(path);
        // writeXls() stands on the left of && so that the second file is still tried after the
        // first has failed.
        ok = writeXls(path, headings, rows) && ok;
    }
    return ok;
}

// --- the daily summary ------------------------------------------------------

void drawDailySummary(TPrinter& o, const DailySummary& s, const DailyQuery& q, const std::string& filter) {
    o.SetPortrait();
    const std::string heading = s.withBank
                                    ? "             Data      Receitas   Despesas  Total/Dia  Acum./Mes      Total"
                                    : "             Data      Receitas   Despesas  Total/Dia  Acum./Mes";
    ReportPage p(o, [&](ReportPage& pg) {
        const double row = CABEC2(pg.printer, pg.FC, pg.FL, pg.CC, pg.LL, pg.page, pg.row, "Resumo RECEITAS/DESPESAS",
                                  250, subtitle(q.from, q.to) + trim(filter), pg.ZZZ);
        pg.sayAt(190 * pg.FL, heading, pg.fonts.sub);
        return row;
    });
    const print::Font f12{"Courier New", 12};
    p.fonts.body = p.fonts.sub = p.fonts.bold = f12;
    o.OFONT1 = o.OFONT3 = f12;
    auto line = [&](const std::string& text) {
        next(p, 1, 3);
        p.say(text, f12);
    };
    const std::string dashes = blanks(10) + std::string(54, '-');
    const std::string equals = blanks(10) + std::string(54, '=');
    bool first = true;
    for (const DailyMonth& m : s.months) {
        for (const DailyLine& l : m.lines) {
            // The opening balance is printed once, above the first day of the whole report. 49
            // blanks, a 16-character label and a 10-character figure end at column 75, as the
            // balance of a day row does (10 + 54 + 1 + 10).
            if (first && s.withBank) {
                line(blanks(49) + "  Saldo Inicial:" + plainFigure(s.opening, 10, 2));
                line(dashes);
            }
            first = false;
            std::string t = blanks(10) + l.dat + plainFigure(l.receipt, 11, 2) + plainFigure(l.expense, 11, 2) +
                            plainFigure(l.receipt - l.expense, 11, 2) + plainFigure(l.monthRunning, 11, 2);
            if (s.withBank) t += " " + plainFigure(l.balance, 10, 2);
            line(t);
        }
        line(blanks(21) + "   -------    -------");
        // Aligned with the day rows: receipts end at column 31, expenses at 42, the day total is
        // left blank and the last figure ends at 64, under the month's running total. It covers
        // the months so far, while the one above it covers its own month.
        line(blanks(21) + plainFigure(m.receipts, 10, 2) + plainFigure(m.expenses, 11, 2) + blanks(11) +
             plainFigure(m.cumulative, 11, 2));
        line(equals);
    }
    if (!s.months.empty()) {
        std::string t = blanks(10) + "Total Geral" + plainFigure(s.receipts, 10, 2) + plainFigure(s.expenses, 11, 2) +
                        blanks(11) + plainFigure(s.net, 11, 2);
        if (s.withBank) t += " " + plainFigure(s.closing, 10, 2);
        line(t);
        line(equals);
        if (!s.withBank) {
            // Without a chosen bank the day rows carry no balance, so the balances are listed here
            // per bank; those with a blank name are passed over.
            for (const BankBalance& b : s.banks) {
                if (isBlank(b.name)) continue;
                line(blanks(10) + "Total da " + cut(b.name, 11) + "  " + plainFigure(b.opening, 10, 2) + "  --->" +
                     plainFigure(b.closing, 10, 2));
            }
            line(equals);
        }
    }
    p.finish();
}

}  // namespace rv::statements
