/*
 * Prints two lists: unsettled entries due up to a date, with a total for each side, and the
 * balances of one bank in three columns. Both gather their rows first, in overdueRows and
 * bankBalances, and open the print job afterwards, so a cancelled dialog or a failed search leaves
 * no job behind. The overdue list leaves paging to ReportPage, while drawBalances does its own
 * because it fills columns before it turns the page. overdueRows and bankBalances set the order
 * they need and move the table's current record.
 */
#include "reports/pending_lists.h"

#include "framework/areas.h"
#include "framework/dates.h"
#include "framework/house.h"
#include "framework/msgbox.h"
#include "framework/numbers.h"
#include "framework/qvedit.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "framework/tvget.h"
#include "output/printer.h"
#include "platform/dbf/table.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"
#include "reports/by_date.h"
#include "reports/entry_listing.h"
#include "reports/filter_dialog.h"
#include "reports/page.h"

namespace rv::reports {

// ---- Overdue entries ---------------------------------------------------------------

OverdueSide overdueRows(dbf::Table& t, char side, const OverdueQuery& q, RegisterNames& names) {
    OverdueSide out;
    // Dates as shown begin with the day, so as text "31/01/2024" would sort after "05/02/2024".
    // The keys compare in date order.
    const std::string toKey = dateToKey(q.to);
    // An entry is settled when SIT holds the letter of its own side; a side other than 'R' is
    // treated as payable.
    const std::string settled(1, side == 'R' ? 'R' : 'P');
    t.setOrder(1);  // due date, description
    for (t.goTop(); !t.eof(); t.skip()) {
        const std::string due = dateToKey(t.getText("DAT"));
        // The table is in due date order, so the first date past the limit ends the search.
        // Undated rows pass this test, and with a blank limit they are the only ones listed.
        if (!isBlank(due) && (isBlank(toKey) || due > toKey)) break;
        if (t.getText("SIT") == settled) continue;
        const std::string loc = t.getText("LOC"), ban = t.getText("BAN");
        // Both sides are trimmed because codes may differ in trailing blanks alone.
        if ((!isBlank(q.location) && trim(loc) != trim(q.location)) || (!isBlank(q.bank) && trim(ban) != trim(q.bank)))
            continue;
        const Money amount = t.getMoney("VAL");
        // Names are cut and then padded to 9 and 12 characters, which keeps the columns under the
        // headings drawn by DXO520PA.
        out.lines.push_back(t.getText("DAT") + " " + t.getText("DES") + " " + padr(left(names.find("LOCAIS", 1, loc, "DES"), 9), 9) +
                            str(amount, 10, 2) + " " + padr(left(names.find("BANCOS", 1, ban, "DES"), 12), 12) + " " +
                            t.getText("CCC"));
        // Reached by listed rows alone, so the total agrees with the lines printed.
        out.total += amount;
    }
    return out;
}

namespace {

double DXO520PA(ReportPage& p, const std::string& filter, const std::string& to) {
    const double first = CABEC2(p.printer, p.FC, p.FL, p.CC, p.LL, p.page, p.row, "PEND\xcaNCIAS", 250,
                                "(at\xe9 " + to + ")", p.ZZZ);
    // The filter text on the title box's free second subtitle line, clear
    // of the page number and of the date.
    if (!filter.empty()) p.printer.Say(130 * p.FL, 21 * 30 * p.FC + p.ZZZ, filter, p.fonts.body);
    // The spacing of these titles mirrors the line built in overdueRows; a change of width there
    // has to be made here too.
    p.sayAt(190 * p.FL, "Data       Descri\xe7\xe3o                                Local         Valor Banco        Conta",
            p.fonts.body);
    rt().ANDAR = std::to_string(first);
    return first;
}

}  // namespace

void DXO520P() {
    ScreenScope screen("37", {TableUse("COMREC").orders({"COMREC"}), TableUse("COMDXO").orders({"COMDXO"}), "DXOBAN",
                              TableUse("DXOLOC").orders({"DXOLOC", "DXOLOCD"})});
    if (!screen) return;
    for (const char* alias : {"LOCAIS", "BANCOS"})
        if (dbf::Table* t = areas::table(areas::byAlias(alias))) t->setOrder(2);
    ListingFilters f = initialFilters();
    // Starts at yesterday, since an entry due today is not yet late: on 10/05 the dialog proposes
    // 09/05.
    f.to = addDays(QVDATE(), -1);
    startOnSingleBank(f.bank);
    FilterDialogDef desc;
    desc.name = "DXO520P";
    desc.title = "Pend\xeancias";
    desc.untilOnly = true;
    desc.heading = "       Imprimir atrasos ";
    desc.account = desc.costCentre = desc.sector = desc.partner = false;
    if (!runFilterDialog(desc, f)) return;
    // Filled by position as date, bank, location. All three are strings, so a swap would still
    // compile.
    const OverdueQuery q{f.to, f.bank.code, f.location.code};
    std::string filter;
    // Location "Centro" and bank "Norte" give " (Centro/Norte)". With neither chosen the text
    // stays empty and the header leaves it out.
    for (const FilterPair* p : {&f.location, &f.bank}) {
        if (isBlank(p->name)) continue;
        if (!filter.empty()) filter += "/";
        filter += alltrim(p->name);
    }
    if (!filter.empty()) filter = " (" + filter + ")";
    RegisterNames names;
    const OverdueSide receivables = overdueRows(*areas::table(areas::byAlias("REC")), 'R', q, names);
    const OverdueSide payables = overdueRows(*areas::table(areas::byAlias("DXO")), 'P', q, names);

    QV_AGUARDE("Gerando a Rela\xe7\xe3o de Pend\xeancias");
    TPrinter& o = PRINTBEGIN("Pend\xeancias", false, true);
    // The header function holds references to filter and q, so both must live until the last page
    // is drawn.
    ReportPage page(o, [&](ReportPage& p) { return DXO520PA(p, filter, q.to); });
    page.setFonts({{"Courier New", 9}, {"Courier New", 18, true}, {"Courier New", 12}, {"Courier New", 9, true}});
    // A new page when the next row and one more line would pass the last row.
    page.TT -= page.LL;
    auto lines = [&page](const OverdueSide& s) {
        for (const std::string& l : s.lines) {
            page.advance();
            page.say(l);
        }
    };
    lines(receivables);
    // Without receivables no page is open yet, and the total is left out.
    if (page.started()) totalBlock(page, space(37) + "Receitas atrasadas ==>" + str(receivables.total, 12, 2), 0);
    lines(payables);
    // Here the page may have been started by the receivables, in which case a total of 0.00 is
    // printed even without payables.
    if (page.started()) totalBlock(page, space(37) + "Despesas atrasadas ==>" + str(payables.total, 12, 2), 0);
    page.finish();
    QV_AGUARDE("", 0);
    PRINTEND();
}

// ---- Bank balances -----------------------------------------------------------------

BankBalances bankBalances(dbf::Table& t, const std::string& bank, const std::string& from) {
    BankBalances out;
    t.setOrder(1);  // bank + date
    // Lands on the bank's first balance on or after the date. If the bank has none, it may land on
    // a later bank: pastEnd is then false and the row list empty, which prints "Vazio..." instead
    // of showing a message.
    t.seek(bank + dateToKey(from), true);
    // Noted before the loop, which can reach the end of the table itself.
    out.pastEnd = t.eof();
    for (; !t.eof() && t.getText("BAN") == bank; t.skip()) out.rows.push_back({t.getMoney("VAL"), t.getText("DAT")});
    return out;
}

void drawBalances(TPrinter& o, const std::string& bankName, const std::vector<BalanceRow>& rows) {
    // Lengths are in 1/300 inch, with the vertical scale reduced to 96%. At 600 dots per inch FC
    // is 2 and FL 1.92, so a line is 96 dots high and the last row is 5952.
    const double FC = o.nLogPixelX() / 300.0, FL = o.nLogPixelY() / 300.0 * 0.96;
    const double CC = 30 * FC, LL = 50 * FL, TT = 3100 * FL;
    // CABEC2 takes no fonts as arguments, so they are set on the printer before the first header.
    o.OFONT1 = {"Courier New", 12};
    o.OFONT2 = {"Courier New", 18, true};
    o.OFONT3 = {"Courier New", 12};
    if (rows.empty()) {
        o.StartPage();
        o.Say(0, 0, "Vazio...", o.OFONT1);
        o.EndPage();
        return;
    }
    // Starting as if the third column were full makes the first balance open page 1 through the
    // same branch as later pages.
    double row = 9900, first = 0;
    int page = 0, column = 2;
    for (const BalanceRow& b : rows) {
        if (page == 0 || row > TT) {
            if (column == 2) {
                row = CABEC2(o, FC, FL, CC, LL, ++page, row, "Saldos - " + trim(bankName), 250, " ");
                o.Say(190 * FL, CC, space(7) + "Valor    Data           Valor    Data             Valor   Data", o.OFONT1);
                first = row;
                column = 0;
            } else {
                // The next column starts again at the first body row of the same page.
                ++column;
                row = first;
            }
        }
        // A value, a blank and a date take 11 + 1 + 10 = 22 characters, so columns 24 apart start
        // after 1, 25 and 49 blanks with two between them.
        o.Say(row, CC, space(1 + 24 * column) + str(b.value, 11, 2) + " " + b.date, o.OFONT1);
        row += LL;
    }
    // Closes the last page; CABEC2 ends the earlier ones when it starts the next.
    o.EndPage();
}

namespace {

// "Saldos": the start date; false after "&Desistir" or closing the dialog.
bool askBalancesFrom(std::string& from) {
    HouseDialog dlg("Saldos", 0, 0, 6, 50, rt().OTELAO);
    dlg.setObjectName("DXO520");
    houseSay(&dlg, 1.2, 1, " Listar Saldos a partir de ");
    new TVGet(&dlg, fieldAt("DE", GetBinding::of(from), 1, 20, 45, "99/99/9999"));
    // The date field writes straight into from, so the caller's string may have changed even when
    // the result is false.
    bool ok = false;
    houseButton(&dlg, 3, 8, "&OK", [&] {
        ok = true;
        dlg.accept();
    }, 40, 12);
    houseButton(&dlg, 3, 24, "&Desistir", [&] { dlg.reject(); }, 40, 12);
    rt().ui->runDialog(dlg);
    return ok;
}

}  // namespace

void DXO520() {
    Runtime& r = rt();
    ScreenScope screen("21", {});
    if (!screen) return;
    const std::optional<Ymd> today = parseDate(QVDATE());
    // Proposes the first of the current month, 01/05 on 17/05; if today's date can't be parsed,
    // its text is used unchanged.
    std::string from = today ? formatDate(Ymd{today->year, today->month, 1}) : QVDATE();
    if (!askBalancesFrom(from)) return;
    ScreenScope tables("", {"DXOBAN", "DXOSAL"});
    if (!tables) return;
    dbf::Table& banks = *areas::table(areas::byAlias("BANCOS"));
    // The single bank of the installation, else the user's choice by name.
    banks.setOrder(1);
    // The search by code needs order 1. Changing to order 2 afterwards keeps the record, so the
    // bank found here is still current when its code and name are read below.
    const bool single = !isBlank(r.UM_BANCO) && banks.seek(r.UM_BANCO, false);
    banks.setOrder(2);
    if (!single) banks.goTop();
    if (!single) {
        QvEditArgs a;
        a.layout = 5;
        a.columns = {{"DES", "Nome"}};
        r.NOME = "Bancos";
        if (QVEDIT(banks, a) == 0) return;
    }
    const std::string bank = banks.getText("COD"), name = banks.getText("DES");
    const BankBalances list = bankBalances(*areas::table(areas::byAlias("SALDOS")), bank, from);
    if (list.pastEnd) {
        QV_ENTER(2, "Data Inicial (" + from + ") n\xe3o encontrada");
        return;
    }
    QV_AGUARDE("Gerando a Lista de Saldos");
    TPrinter& o = PRINTBEGIN("Saldos", false, true);
    drawBalances(o, name, list.rows);
    QV_AGUARDE("", 0);
    PRINTEND();
}

}  // namespace rv::reports
