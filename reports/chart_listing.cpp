/*
 * Builds two printed reports, the chart of accounts and the dollar rate table, by turning table
 * rows into lines in memory and then writing those to the text buffer. The chart is driven by the
 * cost centres: with CONTA and SUB on suitable orders, a seek finds the first child row and the
 * walk stops at the first row with another key, so the orders must be set before lines are built.
 * Page breaks depend on the shared line counter LINW, raised before a header is considered. The
 * screen functions open tables and buffer, run the builders and end with the preview.
 */
#include "reports/chart_listing.h"

#include "framework/areas.h"
#include "framework/dates.h"
#include "framework/house.h"
#include "framework/msgbox.h"
#include "framework/numbers.h"
#include "framework/screen.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "framework/tvget.h"
#include "output/textreport.h"
#include "platform/dbf/memory_order.h"
#include "platform/dbf/table.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "reports/filter_dialog.h"

namespace rv::reports {

namespace {

dbf::Table& area(const char* alias) { return *areas::table(areas::byAlias(alias)); }

// Puts `t` on an order built in memory over `key` (kept after its index
// orders for the run).
void orderInMemory(dbf::Table& t, const std::string& key) {
    // The new order is appended after the table's existing ones, so once added its number equals
    // the order count.
    t.addOrder(dbf::MemoryOrder::build(t, key));
    t.setOrder(t.orderCount());
}

// The accounts of cost centre `code` in the current order of CONTA (which
// starts with the cost-centre code), each with its sub-accounts.
void accountsOf(const std::string& code, const std::string& heading, std::vector<ChartLine>& out) {
    dbf::Table& accounts = area("CONTA");
    dbf::Table& subs = area("SUB");
    bool first = true;
    // Both loops rely on the order keeping equal keys together: the seek lands on the first match
    // and the first different key ends the run. A code without accounts adds nothing, not even its
    // heading.
    for (accounts.seek(code, false); !accounts.eof() && accounts.getText("CC1") == code; accounts.skip()) {
        if (first) out.push_back({ChartLine::Text, "!" + heading});
        first = false;
        const std::string coc = accounts.getText("COC");
        out.push_back({ChartLine::Text, "!" + space(11) + coc + " " + accounts.getText("DES")});
        // SUB is matched on cost centre and account together, so an equal account code under
        // another centre does not match.
        const std::string pair = code + coc;
        for (subs.seek(pair, false); !subs.eof() && subs.getText("CCC") + subs.getText("COD") == pair; subs.skip())
            out.push_back({ChartLine::Text, "!" + space(22) + subs.getText("SUB") + " " + subs.getText("NOM")});
    }
}


}  // namespace

std::vector<ChartLine> chartOfAccounts(bool byCode) {
    dbf::Table& centres = area("CCC");
    dbf::Table& accounts = area("CONTA");
    dbf::Table& subs = area("SUB");
    if (byCode) {
        centres.setOrder(3);  // the user's code, then name
        orderInMemory(accounts, "CC1+COC");
        orderInMemory(subs, "CCC+COD+SUB");
    } else {
        centres.setOrder(1);  // name
        accounts.setOrder(3);  // cost-centre code, then name
        subs.setOrder(2);      // cost-centre code, account code, sub-account code
    }
    std::vector<ChartLine> out;
    const std::string separator = space(75);
    for (centres.goTop(); !centres.eof(); centres.skip()) {
        // COC is just printed here; the accounts are linked through COD.
        const std::string heading =
            byCode ? centres.getText("COC") + " " + centres.getText("DES") : centres.getText("DES");
        accountsOf(centres.getText("COD"), heading, out);
        out.push_back({ChartLine::Separator, separator});
    }
    out.push_back({ChartLine::NewPage, ""});
    // The search key must be blanks of the full width of CC1, because accountsOf compares it for
    // equality with the field's text and an empty string would not match.
    const std::string none = padr("", accounts.field(accounts.fieldIndex("CC1")).length);
    accountsOf(none, "SEM C.CUSTO", out);
    out.push_back({ChartLine::Separator, separator});
    return out;
}

void writeChart(const std::vector<ChartLine>& lines) {
    Runtime& r = rt();
    for (const ChartLine& l : lines) {
        if (l.kind == ChartLine::NewPage) {
            // 99 is past the limit of 78, so the next text line brings a header whatever the
            // counter was. The mark itself writes nothing.
            r.LINW = 99;
            continue;
        }
        ++r.LINW;
        // A separator raises the counter but does not ask for a header: at 78 it makes 79 and
        // stays on the page, and the next text line makes 80 and gets the header.
        if (l.kind == ChartLine::Text && r.LINW > 78) CABECN("PLANO DE CONTAS");
        GERA_LIN(l.text);
    }
}

void DXO580X() {
    ScreenScope screen("", {"DXOCCC", "DXOCTA", "DXOSCT"});
    if (!screen || !openTextBuffer(textBufferSettings('N'))) return;
    QV_AGUARDE("Gerando Plano de Contas");
    // Answer 1 lists by code; any other answer lists by name.
    const bool byCode = QV_ENTER(3, "Deseja por Codigo(SIM) ou Nome(NAO)?") == 1;
    writeChart(chartOfAccounts(byCode));
    QV_AGUARDE("", 0);
    PREVIEW_DOS();
}

std::vector<std::string> dollarLines(dbf::Table& rates, const std::string& from) {
    std::vector<std::string> out;
    bool open = false;
    for (rates.seek(dateToKey(from), true); !rates.eof(); rates.skip()) {
        const std::string rate =
            rates.getText("DAT") + " " + str(rates.getMoney("COM"), 10, 2) + str(rates.getMoney("VEN"), 10, 2);
        // `open` means the last line holds one rate and waits for a second. With a ten-character
        // date a rate takes 10 + 1 + 10 + 10 = 31 characters; padding to 44 and adding another
        // gives 75. An odd count leaves a last line of 31.
        if (open) out.back() = padr(out.back(), 44) + rate;
        else out.push_back(rate);
        open = !open;
    }
    return out;
}

namespace {

// "US$ (Dolar)": the start date; false after "&Desistir".
bool askRatesFrom(std::string& from) {
    HouseDialog dlg("US$ (Dolar)", 0, 0, 6, 44, rt().OTELAO);
    dlg.setObjectName("DXO580");
    houseSay(&dlg, 1.2, 1, "a partir de");
    new TVGet(&dlg, fieldAt("DE", GetBinding::of(from), 1, 12, 45, "99/99/9999"));
    return runOkOrQuit(dlg, 3, 6, 20, "&Desistir");
}

}  // namespace

void DXO580() {
    Runtime& r = rt();
    ScreenScope screen("38", {TableUse("DXOIND").as("DOLAR")});
    if (!screen) return;
    dbf::Table& rates = area("DOLAR");
    rates.goTop();
    // The start date proposed is the first one in the table, or today when the table is empty.
    std::string from = rates.eof() ? QVDATE() : rates.getText("DAT");
    if (!askRatesFrom(from)) return;
    // This is the seek dollarLines repeats; end of file here means there is no rate from that date
    // on, so the screen stops before the buffer is opened.
    rates.seek(dateToKey(from), true);
    if (rates.eof()) {
        QV_ENTER(2, "Data Inicial (" + from + ") n\xe3o encontrada - ENTER");
        return;
    }
    const std::vector<std::string> lines = dollarLines(rates, from);
    if (!openTextBuffer(textBufferSettings('N'))) return;
    QV_AGUARDE("Gerando a Rela\xe7\xe3o de US$");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Each rate counts one line and a line one more; a header never
        // comes between the two rates of a line.
        r.LINW += 1;
        if (r.LINW > 78)
            CABECN("Tabela US$", "   Data        Compra     Venda                Data        Compra     Venda");
        // The size tells how many rates the line holds, 75 characters for two and 31 for one. From
        // a counter of 75, a two-rate line makes 76, needs no header and leaves 78; the next line
        // makes 79 and gets one.
        r.LINW += lines[i].size() > 44 ? 2 : 1;
        GERA_LIN(lines[i]);
    }
    QV_AGUARDE("", 0);
    PREVIEW_DOS();
}

}  // namespace rv::reports
