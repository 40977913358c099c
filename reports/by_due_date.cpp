// The listings of payables and receivables by due date (DXO620S).
#include "framework/numbers.h"
#include "platform/dbf/table.h"
#include "platform/text/xbase.h"
#include "reports/by_date.h"
#include "reports/csv.h"
#include "reports/page.h"

namespace rv::reports {

EntryListingDef byDueDateDef(const ByDateQuery& q) {
    // The blank key expression makes the index order number count. That order has to ascend by
    // DAT, because the window ends at the first row due after the last day.
    EntryListingDef s = dateWindowDef(q, "DAT", "", 1);  // order 1: due date + description
    // Unlike the listing by payment date, this one keeps payables that carry a card code in CRT,
    // so card purchases appear under their own due date. Rows at location "L" are left out here
    // too.
    s.skip = [q](const dbf::Table& t) { return t.getText("LOC") == "L" || failsFilters(t, q); };
    return s;
}

EntryLayout byDueDateLayout(char side, RegisterNames& names) {
    EntryLayout l;
    if (side == 'R')
        l.csvTitles = {"Data", "Descri\xe7\xe3o", "Valor", "Cliente", "Pedido", "Doc", "Situacao", "Doc.Fiscal"};
    else
        l.csvTitles = {"Data", "Descri\xe7\xe3o", "Valor", "Fornecedor", "Pedido", "O.C.", "Doc", "Situacao", "Doc.Fiscal"};
    // The closure refers to names, which must outlive the layout. The amount comes ready in
    // r.amount, worked out by the descriptor's amount rule.
    l.row = [side, &names](ReportPage& p, CsvText& csv, const dbf::Table& t, const ListedGroup& g, const ListedRow& r,
                           bool first) {
        // The date stands on the first row of each day only; ten blanks hold its place on the
        // others, in the CSV as well.
        const std::string date = first ? g.value : space(10);
        const std::string sit = t.getText("SIT");
        const std::string partner = names.partnerName(t, side);
        const std::string amount = QVE(r.amount, 10, 2);
        const std::string des = t.getText("DES"), ped = t.getText("PED"), doc = t.getText("DOC");
        std::string line = date + " " + des + " " + amount + " " + partner + " " + ped;
        if (side == 'P') line += " " + t.getText("NOC");
        p.advance();
        p.say(line);
        // An open row gets an empty word, so both its printed line and its CSV status are left
        // without text, where the listing by payment date writes a status for open rows too.
        const std::string word = sit == "P" ? "(Pago)" : sit == "R" ? "(Recebido)" : "";
        std::string second = space(11) + "Doc.: " + trim(doc) + " " + word;
        if (side == 'P') second += "   Doc.Fiscal: " + trim(t.getText("DFI"));
        p.advance();
        p.say(second);
        csv.field(date).field(des).field(amount).field(partner).field(ped);
        if (side == 'P') csv.field(t.getText("NOC"));
        csv.field(doc).field(word);
        if (side == 'P') csv.field(t.getText("DFI"));
        csv.endLine();
    };
    l.groupEnd = [](ReportPage& p, CsvText& csv, const ListedGroup& g) {
        // One text serves both the printed line and the CSV, so the two day totals cannot differ.
        const std::string amount = QVE(g.total, 12, 2);
        totalLines(p, csv, space(24) + "Total do dia " + g.value + ": R$" + amount, {"TOTAL DO DIA", g.value, amount});
    };
    l.grandTotal = [](ReportPage& p, CsvText& csv, Money total) {
        // The printed total is formatted by QVE and the CSV one by str, both 12 wide with two
        // decimals.
        grandTotalLines(p, csv, space(35) + "Total Geral: R$" + QVE(total, 12, 2), {"TOTAL GERAL", "", str(total, 12, 2)});
    };
    return l;
}

// A status that is neither 'L' nor the side's own letter falls through to the title covering both
// open and settled entries.
std::string byDueDateTitle(char side, char status) {
    if (side == 'R')
        return status == 'L' ? "CONTAS A RECEBER(VCTO)" : status == 'R' ? "CONTAS RECEBIDAS(VCTO)" : "CONTAS A RECEBER/RECEBIDAS(VCTO)";
    return status == 'L' ? "CONTAS A PAGAR(VCTO)" : status == 'P' ? "CONTAS PAGAS(VCTO)" : "CONTAS A PAGAR/PAGAS(VCTO)";
}

std::string byDueDateCsvName(char side, char status) {
    // 'A' is dealt with first, for both sides, so the lines below only have to tell open from
    // settled.
    if (status == 'A') return "CTGERALVCT.CSV";
    if (side == 'R') return status == 'L' ? "CTARECVCT.CSV" : "CTRECVCT.CSV";
    return status == 'L' ? "CTAPAGARVCT.CSV" : "CTPAGASVCT.CSV";
}

double DXO620SA(ReportPage& p, const ByDateQuery& q, const std::string& filter) {
    const std::string columns =
        q.side == 'R' ? "Data       Descri\xe7\xe3o                                     Valor Cliente          Pedido"
                      : "Data       Descri\xe7\xe3o                                     Valor Fornecedor       Pedido O.C.";
    return dateHeader(p, byDueDateTitle(q.side, q.status), columns, filter, q.from, q.to);
}

void DXO620S(const std::string& sideText) {
    DateListingDef d;
    d.routine = "DXO620S";
    d.side = sideText == "R" ? 'R' : 'P';
    // The dialog has no sector row here.
    d.sectorRow = false;
    d.desc = byDueDateDef;
    d.layout = byDueDateLayout;
    // Passed directly because DXO620SA already takes the query, whereas DXO620A needs a closure to
    // unpack it.
    d.header = DXO620SA;
    d.csvName = byDueDateCsvName;
    runDateListing(d);
}

}  // namespace rv::reports
