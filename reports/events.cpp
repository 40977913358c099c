/*
 * Builds and prints two reports, one on a single order's event and one on the events of a period.
 * In both, a dialog asks for input in a loop, a reading function walks the tables and returns
 * formatted lines and sums, and printing starts only then, from those results. The walks reach
 * tables by alias, so the screen scope must have opened them first. Names are cached in a
 * RegisterNames made anew for each round.
 */
#include "reports/events.h"

#include "framework/areas.h"
#include "framework/dates.h"
#include "framework/house.h"
#include "framework/msgbox.h"
#include "framework/numbers.h"
#include "framework/screen.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "framework/tvget.h"
#include "output/printer.h"
#include "platform/dbf/table.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"
#include "reports/entry_listing.h"
#include "reports/filter_dialog.h"
#include "reports/page.h"

namespace rv::reports {

namespace {

dbf::Table& area(const char* alias) { return *areas::table(areas::byAlias(alias)); }

// eventsOfPeriod needs the orders and banks (true), eventReport the consumption items (false).
// Keep the sequence of the order names: the walks choose an order by number, such as 6 in
// entriesOf.
TableSet eventTables(bool withOrders) {
    const std::string uxe = rt().DIR_UXE;
    TableSet set = {
        TableUse("COMDXO").orders({"COMDXO", "COMDXOC", "COMDXOL", "COMDXOP", "COMDXOX", "COMDXOJ"}),
        TableUse("KVRFOR").orders({"KVRFOR", "KVRFORG", "KVRFORR"}).in(uxe),
        TableUse("COMREC").orders({"COMREC", "COMRECC", "COMRECL", "COMRECP", "COMRECX", "COMRECJ"}),
        TableUse("KVRCLI").as("CLIENTES").orders({"KVRCLI", "KVRCLIG", "KVRCLIR", "KVRCLIC", "KVRCLIF"}).in(uxe),
    };
    if (withOrders) {
        set.push_back(TableUse("KVRPED").orders({"KVRPED", "KVRPEDD", "KVRPEDC", "KVRPEDN", "KVRPEDS", "KVRPEDE"}).in(uxe).readOnly());
        set.push_back("DXOBAN");
    } else {
        set.push_back(TableUse("KVRCOS").in(uxe).readOnly());
    }
    return set;
}

// Runs `each` on the entries of `t` (order 6) whose order number is `num`.
template <class F>
void entriesOf(dbf::Table& t, const std::string& num, F each) {
    // `num` must be written as PED's text is, leading blanks included. An exact seek that finds
    // nothing leaves the table at its end, so `each` isn't called. `each` may look names up in
    // other registers but must not move `t`, as skip() goes on from the current record.
    t.setOrder(6);
    for (t.seek(num, false); !t.eof() && t.getText("PED") == num; t.skip()) each(t);
}

// The code is sought as text of width 6, so 42 becomes four blanks and "42". A missing name gives
// `width` blanks, which keeps the columns after it in line.
std::string tradeName(RegisterNames& names, const char* alias, std::int64_t code, int width) {
    const std::string name = names.find(alias, 1, str(code, 6), "GUE");
    return name.empty() ? space(width) : name;
}

// A sum's block, ending one line back up.
void sumBlock(ReportPage& p, const std::string& text) { totalBlock(p, text, 1); }

std::string trimmedAmount(Money m) { return alltrim(QVE(m, 12, 2)); }

double header(ReportPage& p, const std::string& title, const std::string& subtitle, const std::string& columns) {
    const double first = CABEC2(p.printer, p.FC, p.FL, p.CC, p.LL, p.page, p.row, title, 250, subtitle, p.ZZZ);
    p.sayAt(190 * p.FL, columns, p.fonts.body);
    // to_string writes six decimals, so a row of 5 is kept as "5.000000".
    rt().ANDAR = std::to_string(first);
    return first;
}

}  // namespace

EventReport eventReport(const std::string& num, RegisterNames& names) {
    EventReport r;
    entriesOf(area("REC"), num, [&](const dbf::Table& t) {
        const Money amount = t.getMoney("VAL");
        // The sign is tested on VAL, even for a received row that lists VAA. A negative row gives
        // no line and adds nothing; zero passes.
        if (amount.cents() < 0) return;
        // A received row shows DTP and VAA, the others DAT and VAL. With VAL 100.00 and VAA 95.00,
        // it lists and adds 95.00 once received, 100.00 before.
        const bool received = t.getText("SIT") == "R";
        const Money listed = received ? t.getMoney("VAA") : amount;
        r.received += listed;
        r.receivables.push_back(t.getText(received ? "DTP" : "DAT") + " " + t.getText("DES") + " " + QVE(listed, 10, 2) +
                                " " + tradeName(names, "CLIENTES", t.getInt("CLI"), 30) + " " + t.getText("NOC"));
    });
    entriesOf(area("DXO"), num, [&](const dbf::Table& t) {
        const Money amount = t.getMoney("VAL");
        if (amount.cents() < 0) return;
        const bool paid = t.getText("SIT") == "P";
        const Money listed = paid ? t.getMoney("VAA") : amount;
        r.paid += listed;
        r.payables.push_back(t.getText(paid ? "DTP" : "DAT") + " " + t.getText("DES") + " " + QVE(listed, 10, 2) + " " +
                             tradeName(names, "FORNEC", t.getInt("FOR"), 14) + space(7) + " " + t.getText("NOC"));
    });
    dbf::Table& cons = area("CONS");
    cons.setOrder(1);
    // Order 1 must keep the items of one NUM together, since the walk ends at the first other
    // number. There is no sign test here: a negative TOT is listed and lowers the sum.
    for (cons.seek(num, false); !cons.eof() && cons.getText("NUM") == num; cons.skip()) {
        const Money total = cons.getMoney("TOT");
        r.consumed += total;
        r.consumption.push_back(cons.getText("NOM") + " " + str(cons.getMoney("QTD"), 7, 2) + "  " +
                                QVE(cons.getMoney("VAL"), 9, 2) + "  " + QVE(total, 10, 2) + " " + cons.getText("RES"));
    }
    return r;
}

EventsOfPeriod eventsOfPeriod(const std::string& from, const std::string& to, RegisterNames& names) {
    EventsOfPeriod out;
    // A bad date at either end gives an empty result, not an error, so the caller prints a report
    // without events.
    if (!isValidDate(from) || !isValidDate(to)) return out;
    // Dates are compared as keys because dd/mm/yyyy text doesn't sort by date: "02/01/2025" would
    // come before "15/12/2024".
    const std::string toKey = dateToKey(to);
    dbf::Table& ped = area("PED");
    dbf::Table& rec = area("REC");
    dbf::Table& pay = area("DXO");
    ped.setOrder(2);  // event date
    // The soft seek lands on the next later event when `from` itself has none. If that one is
    // already past `to`, as when the two dates are swapped, the loop body doesn't run.
    for (ped.seek(dateToKey(from), true); !ped.eof() && dateToKey(ped.getText("DTI")) <= toKey; ped.skip()) {
        EventSummary e;
        e.date = ped.getText("DTI");
        e.name = ped.getText("NOM");
        e.num = ped.getText("NUM");
        e.budget = ped.getMoney("TOT");
        // The inner walks move the entry and bank tables, not PED, so the outer skip() goes on
        // from the right order.
        entriesOf(rec, e.num, [&](const dbf::Table& t) {
            const bool received = t.getText("SIT") == "R";
            const Money amount = t.getMoney(received ? "VAA" : "VAL");
            // A negative VAL still gets its line below but stays out of the sum: rows of 200.00
            // and -50.00 print both and add 200.00.
            if (t.getMoney("VAL").cents() >= 0) e.received += amount;
            e.receivables.push_back(t.getText(received ? "DTP" : "DAT") + " " + t.getText("DES") + " " +
                                    QVE(amount, 10, 2) + " " + names.bankName(t) + (received ? " Recebido" : " A Receber"));
        });
        entriesOf(pay, e.num, [&](const dbf::Table& t) {
            const Money amount = t.getMoney("VAL");
            if (amount.cents() >= 0) e.paid += amount;
        });
        // The sums are taken first, since `e` must not be read after the move below.
        out.budget += e.budget;
        out.difference += e.difference();
        out.events.push_back(std::move(e));
    }
    return out;
}

namespace {

// "Rel.do Evento": the order number; false after "&Sair".
bool askOrder(std::int64_t& num) {
    // The field is bound to the caller's `num`, so the last number typed is offered again on the
    // next round.
    Runtime& r = rt();
    HouseDialog dlg("Rel.do Evento", 0, 0, 6, 40, r.OTELAO);
    dlg.setObjectName("DXO625");
    houseSay(&dlg, 1.2, 1, "Pedido");
    new TVGet(&dlg, fieldAt("PEDIDO", GetBinding::of(num), 1, 8, 45, "99999999"));
    return runOkOrQuit(dlg, 3, 6, 20, "&Sair");
}

// "Rel.dos Eventos": the period; false after "&Sair".
bool askEventPeriod(std::string& from, std::string& to) {
    Runtime& r = rt();
    HouseDialog dlg("Rel.dos Eventos", 0, 0, 6, 44, r.OTELAO);
    dlg.setObjectName("DXO626");
    houseSay(&dlg, 1.2, 1, "De");
    new TVGet(&dlg, fieldAt("DE", GetBinding::of(from), 1, 4, 45, "99/99/9999"));
    houseSay(&dlg, 1.2, 16, "Ate");
    new TVGet(&dlg, fieldAt("ATE", GetBinding::of(to), 1, 19, 45, "99/99/9999"));
    return runOkOrQuit(dlg, 3, 6, 20, "&Sair");
}

// For the single event only; DXO626 sets its own fonts, which differ in the third one, 7 instead
// of 12.
const ListingFonts kEventFonts{{"Courier New", 9}, {"Courier New", 18, true}, {"Courier New", 12}, {"Courier New", 9, true}};

}  // namespace

void DXO625() {
    ScreenScope screen("36", eventTables(false));
    if (!screen) return;
    std::int64_t number = 0;
    for (;;) {
        if (!askOrder(number)) break;
        if (number == 0) {
            QV_ENTER(2, "Favor colocar o numero do Pedido!");
            continue;
        }
        // The key is eight wide with leading blanks: 123 becomes five blanks and "123". The
        // dialog's picture of eight digits matches that width.
        const std::string num = str(double(number), 8);
        RegisterNames names;
        const EventReport e = eventReport(num, names);

        QV_AGUARDE("Gerando Rel.do Evento");
        TPrinter& o = PRINTBEGIN("Rel.do Evento", false, true);
        ReportPage p(o, [&](ReportPage& pg) {
            return header(pg, "RELATORIO DO EVENTO", alltrim(num),
                          "Data       Descri\xe7\xe3o                                     Valor Forn./Cliente         O.C.");
        });
        p.setFonts(kEventFonts);
        auto lines = [&p](const std::vector<std::string>& list) {
            for (const std::string& l : list) {
                p.advance();
                p.say(l);
            }
        };
        lines(e.receivables);
        // The total appears only above zero, so a list whose rows are all 0.00 prints its lines
        // without one.
        if (e.received.cents() > 0) sumBlock(p, "TOTAL RECEBER R$ " + trimmedAmount(e.received));
        p.advance();
        lines(e.payables);
        if (e.paid.cents() > 0) sumBlock(p, "TOTAL PAGAR R$ " + trimmedAmount(e.paid));
        p.advance();
        p.advance();
        if (!e.consumption.empty()) {
            p.advance();
            p.say("Item                                          Qtd.  Valor Unit.   Valor Total");
            p.advance();
            lines(e.consumption);
        }
        if (e.consumed.cents() > 0) sumBlock(p, "TOTAL CONSUMO R$ " + trimmedAmount(e.consumed));
        p.advance();
        // Printed even when all three lists are empty. 500.00 received, 300.00 paid and 50.00
        // consumed give 150.00.
        p.say("TOTAL RECEBER - PAGAR - CONSUMO = R$ " + trimmedAmount(e.balance()), p.fonts.bold);
        p.move(1.5);
        p.rule();
        p.finish();
        QV_AGUARDE("", 0);
        PRINTEND();
    }
    QV_AGUARDE("", 0);
}

void DXO626() {
    ScreenScope screen("36", eventTables(true));
    if (!screen) return;
    // Declared outside the loop so that the last period typed is offered again.
    std::string from = QVDATE(), to = QVDATE();
    for (;;) {
        if (!askEventPeriod(from, to)) break;
        RegisterNames names;
        const EventsOfPeriod list = eventsOfPeriod(from, to, names);

        QV_AGUARDE("Gerando Rel.dos Eventos");
        TPrinter& o = PRINTBEGIN("Rel.dos Eventos", false, true);
        ReportPage p(o, [&](ReportPage& pg) {
            return header(pg, "RELATORIO DOS EVENTOS", "DE " + from + " ATE " + to,
                          "Data       Evento                            Tot.Orc.   Tot.Rec.   Tot.Pag.  Pedido     Delta      %");
        });
        p.setFonts({{"Courier New", 9}, {"Courier New", 18, true}, {"Courier New", 7}, {"Courier New", 9, true}});
        for (const EventSummary& e : list.events) {
            p.advance();
            p.say(e.date + " " + e.name + " " + QVE(e.budget, 10, 2) + " " + QVE(e.received, 10, 2) + " " +
                  QVE(e.paid, 10, 2) + " " + e.num + " " + QVE(e.difference(), 9, 2) + " " + QVE(Money(), 6, 2));
            for (const std::string& l : e.receivables) {
                p.advance();
                // Sent straight to the printer because these lines start at a column of their own
                // and use the sub font; advance() has already moved p.row to a new line.
                p.printer.Say(p.row, 15 * p.CC + p.ZZZ, l, p.fonts.sub);
            }
            p.move(e.receivables.empty() ? 1 : 1.5);
            p.rule();
        }
        // One positive sum is enough for the closing block. A budget of 0.00 with a difference of
        // -20.00 prints none.
        if (list.budget.cents() > 0 || list.difference.cents() > 0) {
            p.advance();
            p.say("TOTAL DE " + alltrim(QVE(double(list.events.size()), 10, 0)) + " EVENTOS: R$ " +
                      trimmedAmount(list.budget),
                  p.fonts.bold);
            p.move(1.5);
            p.say("TOTAL DIFERENCA R$ " + trimmedAmount(list.difference), p.fonts.bold);
            p.move(1.5);
            p.rule();
        }
        p.finish();
        QV_AGUARDE("", 0);
        PRINTEND();
    }
}

}  // namespace rv::reports
