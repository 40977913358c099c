/*
 * Lists the receivables of one location in a period, prints them with totals and offers the same
 * rows as a CSV file. The entry routine opens the tables, asks the period and the location, and
 * only then selects. The selection runs on a listing definition whose order, bounds and row tests
 * depend on the mode, and each record number it yields is read again to build a display row and
 * add to the totals. Printing and CSV both work from that finished list, so neither touches the
 * tables again.
 */
#include "reports/detailed_receipts.h"

#include "framework/areas.h"
#include "framework/dates.h"
#include "framework/house.h"
#include "framework/msgbox.h"
#include "framework/numbers.h"
#include "framework/pickers.h"
#include "framework/screen.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "framework/tvget.h"
#include "ledger/core/amounts.h"
#include "output/printer.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"
#include "reports/csv.h"
#include "reports/entry_listing.h"
#include "reports/filter_dialog.h"
#include "reports/page.h"

namespace rv::reports {

namespace {

// The receivables' orders are picked by number further down (7 and 8), so their names have to keep
// this sequence.
TableSet receiptTables() {
    const std::string uxe = rt().DIR_UXE;
    return {
        TableUse("COMREC").orders({"COMREC", "COMRECC", "COMRECL", "COMRECP", "COMRECX", "COMRECJ", "COMRECT", "COMRECD"}),
        TableUse("KVRCLI").as("CLIENTES").orders({"KVRCLI", "KVRCLIG", "KVRCLIR", "KVRCLIC", "KVRCLIF"}).in(uxe),
        TableUse("DXOCCC").orders({"DXOCCC"}),
        TableUse("DXOLOC").orders({"DXOLOC", "DXOLOCD"}),
        "DXOBAN",
        TableUse("DXOCTA").orders({"DXOCTA"}),
        TableUse("KVRPED").in(uxe).readOnly(),
        TableUse("KVRPAR").in(uxe).readOnly(),
    };
}

// Each mode trades speed for reach: the date modes seek the first day and stop after the last,
// while mode 'N' reads the whole order and leaves the dates to the row test.
EntryListingDef receiptsDef(const ReceiptsQuery& q) {
    EntryListingDef d;
    const bool valid = isValidDate(q.from) && isValidDate(q.to);
    const std::string fromKey = dateToKey(q.from), toKey = dateToKey(q.to);
    // Keys are yyyymmdd text, so comparing them as text compares the dates: with an end of
    // 31/01/2024, "20240201" > "20240131" ends the listing. An invalid period ends it at the first
    // row. The captures are copies because the test runs after this function has returned.
    auto after = [valid, toKey](const char* field) {
        return [valid, toKey, field](const dbf::Table& t) { return !valid || dateToKey(t.getText(field)) > toKey; };
    };
    if (q.mode == 'N') {
        // Invoice order does not follow the dates, so there is neither a start key nor an end
        // here; stopping at the first late date would lose rows.
        d.order = 8;  // invoice number, from the top
    } else if (q.mode == '*') {
        d.order = 7;  // issue date
        d.startKey = fromKey;
        d.pastEnd = after("DTE");
    } else {
        // Reached by mode 'I' as well as the blank mode. The expression turns 05/03/2024 into
        // "20240305" and adds DES, so rows run by receipt date and the date key can serve as the
        // start.
        d.orderKey = "subs(DTP,7,4)+subs(DTP,4,2)+subs(DTP,1,2)+DES";
        d.startKey = fromKey;
        d.pastEnd = after("DTP");
    }
    d.skip = [q, valid, fromKey, toKey](const dbf::Table& t) {
        const std::string loc = t.getText("LOC");
        // Rows of location "L" are left out even when "L" is the location asked for.
        if (loc == "L" || trim(loc) != trim(q.location)) return true;
        if (q.mode == 'N') {
            // Mode 'N' covers receipts inside the period, both ends included; a row without a
            // receipt date is dropped.
            const std::string paid = dateToKey(t.getText("DTP"));
            if (!valid || isBlank(paid) || paid < fromKey || paid > toKey) return true;
        }
        // Mode 'I' keeps settled rows whose TIS is 2; the other modes take settled and open ones
        // alike.
        return q.mode == 'I' && (t.getText("SIT") != "R" || t.getInt("TIS") != 2);
    };
    d.amount = [](const dbf::Table& t) { return t.getMoney("VAL"); };
    return d;
}

// Draws the page heading and returns the row where the body begins, also left in ANDAR as text.
// The captions are one fixed-width string, so their spacing must change together with the row text
// built in DXO633.
double DXO633A(ReportPage& p, char mode, const std::string& from, const std::string& to) {
    const double first = CABEC2(p.printer, p.FC, p.FL, p.CC, p.LL, p.page, p.row,
                                mode == 'I' ? "RECEBIMENTOS ISS PRESTADOR" : "RECEBIMENTOS DETALHADOS", 250,
                                "(de " + from + " at\xe9 " + to + ")", p.ZZZ);
    p.sayAt(190 * p.FL,
            "Pedido   Dt.Evento  Cliente                        NF         Dt.Emissao Dt.Vcto          BV  Valor NF   "
            "Vl.ISS  Vl.Boleto  Vl.Receb.   Dt.Recto Banco",
            p.fonts.bold);
    rt().ANDAR = std::to_string(first);
    return first;
}

// "Rel.Rectos Detalhadas": the period; false after "&Desistir".
bool askPeriod(std::string& from, std::string& to) {
    Runtime& r = rt();
    HouseDialog dlg("Rel.Rectos Detalhadas", 0, 0, 7, 50, r.OTELAO);
    dlg.setObjectName("DXO633");
    houseSay(&dlg, 1.2, 1, "Listar a partir de ");
    // The field is bound to the caller's string, so the dates passed in are the ones first offered
    // and the edited text comes back the same way.
    new TVGet(&dlg, fieldAt("DE", GetBinding::of(from), 1, 16, 45, "99/99/9999"));
    houseSay(&dlg, 2.5, 1, "               ate ");
    new TVGet(&dlg, fieldAt("ATE", GetBinding::of(to), 2.3, 16, 45, "99/99/9999"));
    return runOkOrQuit(dlg, 4, 8, 24, "&Desistir", &r.C_AZUL);
}

}  // namespace

Money receiptTax(const dbf::Table& rec, bool withTax) {
    if (!withTax || val(rec.getText("PED")) <= 0) return Money();
    return ledger::issOf(rec.getMoney("VAL"));
}

// Works in two steps: the selection returns record numbers, then each record is visited again for
// its texts and amounts. `rec` is therefore left on another record than the one it stood on.
ReceiptList selectReceipts(dbf::Table& rec, const ReceiptsQuery& q, RegisterNames& names) {
    const EntrySelection sel = selectEntries(rec, receiptsDef(q));
    ReceiptList out;
    for (const ListedGroup& g : sel.groups) {
        for (const ListedRow& lr : g.rows) {
            rec.goTo(lr.recno);
            ReceiptRow r;
            r.ped = rec.getText("PED");
            // Blanks of the full date width keep the later print columns in place when no event
            // date is found. PED only decides whether to look; the lookup itself goes by COD.
            r.eventDate = space(10);
            if (val(r.ped) > 0) {
                const std::string dti = names.find("PED", 8, rec.getText("COD"), "DTI");
                if (!dti.empty()) r.eventDate = dti;
            }
            // The code is right-aligned to six places to match the register's key, so client 42 is
            // sought as "    42".
            r.client = names.find("CLIENTES", 1, str(rec.getInt("CLI"), 6), "GUE");
            if (r.client.empty()) r.client = space(30);
            r.doc = rec.getText("DOC");
            r.issued = rec.getText("DTE");
            r.due = rec.getText("DAT");
            r.isReceived = rec.getText("SIT") == "R";
            r.receivedOn = r.isReceived ? rec.getText("DTP") : space(10);
            r.bank = names.bankName(rec);
            r.bv = rec.getMoney("BV");
            r.amount = rec.getMoney("VAL");
            r.tax = receiptTax(rec, q.withTax);
            // At a 5 % tax an amount of 1000.00 gives 50.00 of tax and 950.00 net; without tax the
            // net equals the amount.
            r.net = r.amount - r.tax;
            r.received = r.isReceived ? rec.getMoney("VAA") : Money();
            out.totals.invoices += r.amount;
            out.totals.tax += r.tax;
            out.totals.bv += r.bv;
            out.totals.net += r.net;
            // Sums the net of the settled rows, not their VAA, so it can differ from the sum of
            // the received column.
            if (r.isReceived) out.totals.receivedNet += r.net;
            out.rows.push_back(std::move(r));
        }
    }
    return out;
}

void DXO633(const std::string& modeText) {
    const char mode = modeText.empty() ? ' ' : modeText[0];
    Runtime& r = rt();
    ScreenScope screen("36", receiptTables());
    if (!screen) return;
    ReceiptsQuery q;
    q.mode = mode;
    q.to = QVDATE();
    q.from = addDays(q.to, -10);
    if (!askPeriod(q.from, q.to)) return;
    // The picker answers through RET_VAL: anything but 1 ends the report before printing starts.
    // The choice is then read from the record LOCAIS stands on.
    DXO001L(2);
    if (r.RET_VAL != 1) return;
    q.location = areas::table(areas::byAlias("LOCAIS"))->getText("LOC");
    q.withTax = markerExists(r.DIRE_REDE, "QVTARV");
    RegisterNames names;
    const ReceiptList list = selectReceipts(*areas::table(areas::byAlias("REC")), q, names);

    QV_AGUARDE("Gerando Rectos Detalhados");
    TPrinter& o = PRINTBEGIN("Rectos Detalhados", false, true);
    o.SetLandscape();
    // The heading routine holds `mode` and `q` by reference, so both have to outlive the page.
    ReportPage page(o, [&](ReportPage& p) { return DXO633A(p, mode, q.from, q.to); });
    page.setFonts({{"Courier New", 8}, {"Courier New", 18, true}, {"Courier New", 12}, {"Courier New", 8, true}});
    page.TT = 2000 * page.FL;
    CsvText csv;
    csv.line({"Pedido", "Dt.Evento", "Cliente", "NF", "Dt.Emissao", "Dt.Vcto", "BV", "Valor NF", "Vl.ISS", "Vl.Boleto",
              "Vl.Receb.", "Dt.Recto", "Banco"});
    for (const ReceiptRow& row : list.rows) {
        // Ten blanks take the place of a ten-wide amount, so the receipt date and bank stay under
        // their captions.
        const std::string receivedText = row.isReceived ? QVE(row.received, 10, 2) : space(10);
        page.advance();
        page.say(row.ped + " " + row.eventDate + " " + row.client + " " + row.doc + " " + row.issued + " " + row.due + " " +
                 QVE(row.bv, 8, 2) + QVE(row.amount, 10, 2) + " " + QVE(row.tax, 8, 2) + " " + QVE(row.net, 10, 2) + " " +
                 receivedText + " " + row.receivedOn + " " + row.bank);
        page.move(1.5);
        page.rule(1 * page.FC + page.ZZZ, 3250 * page.FC);
        csv.field(row.ped).field(row.eventDate).field(row.client).field(row.doc).field(row.issued).field(row.due);
        csv.field(QVE(row.bv, 10, 2)).field(QVE(row.amount, 12, 2)).field(QVE(row.tax, 9, 2)).field(QVE(row.net, 12, 2));
        csv.field(row.isReceived ? QVE(row.received, 12, 2) : space(10)).field(row.receivedOn).field(row.bank).endLine();
    }
    // The totals, also when no row qualified (on a page of their own).
    const ReceiptTotals& t = list.totals;
    // The tax line appears in mode 'I' alone, though the tax is taken off the net in every mode.
    std::vector<std::pair<std::string, Money>> totals = {{"TOTAL DE NF EMITIDAS:    R$ ", t.invoices}};
    if (mode == 'I') totals.push_back({"TOTAL DE ISS RETIDO:     R$ ", t.tax});
    totals.push_back({"TOTAL DE BV:             R$ ", t.bv});
    totals.push_back({"TOTAL A RECEBER:         R$ ", t.net});
    totals.push_back({"TOTAL RECEBIDO ATE HOJE: R$ ", t.receivedNet});
    page.advance();
    for (const auto& [label, amount] : totals) {
        page.say(label + QVE(amount, 10, 2), page.fonts.bold);
        page.move(1.5);
    }
    page.rule(1 * page.FC + page.ZZZ, 3250 * page.FC);
    page.finish();
    // Each label is split over two cells, which puts the amounts in the third column.
    csv.line({"TOTAL DE", "NF EMITIDAS", str(t.invoices, 12, 2)});
    if (mode == 'I') csv.line({"TOTAL DE", "ISS RETIDO", str(t.tax, 12, 2)});
    csv.line({"TOTAL DE", "BV", str(t.bv, 12, 2)});
    csv.line({"TOTAL A", "RECEBER", str(t.net, 12, 2)});
    csv.line({"TOTAL ", "RECEBIDO ATE HOJE", str(t.receivedNet, 12, 2)});
    QV_AGUARDE("", 0);
    PRINTEND();
    saveCsvAndOffer("DETALHADOS.CSV", csv.text());
}

}  // namespace rv::reports
