// The listings by partner, by effective purchase date, by issue date and of
// the pending supplier invoices.
#include "reports/listings.h"

#include <memory>

#include "framework/areas.h"
#include "framework/msgbox.h"
#include "framework/numbers.h"
#include "framework/pickers.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "output/printer.h"
#include "platform/dbf/table.h"
#include "platform/text/xbase.h"
#include "reports/csv.h"
#include "reports/page.h"

namespace rv::reports {

namespace {

// DTE is text in day/month/year form, which would sort by day first. The key turns it round:
// "05/03/2024" becomes "20240305", followed by NOC and DES to order the rows of one day.
const char* const kIssueOrderKey = "subs(DTE,7,4)+subs(DTE,4,2)+subs(DTE,1,2)+NOC+DES";

// The position in this list is the order number the definitions use: suffix "P" is fourth, hence
// order 4 by partner, and "T" is seventh, hence order 7. Moving a suffix or adding one before them
// would make the listings read another order.
std::vector<std::string> entryIndexes(char side, bool withOrder7) {
    std::vector<std::string> tags;
    const std::string base = side == 'R' ? "COMREC" : "COMDXO";
    for (const char* suffix : {"", "C", "L", "P", "X", "J"}) tags.push_back(base + suffix);
    if (withOrder7) tags.push_back(base + "T");
    return tags;
}

// The status part of the second line of the listings by effective and by
// issue date: the settled word and the document, or 42 blanks.
std::string settledDoc(const dbf::Table& t) {
    // A status other than P or R gives an empty string; both layouts that call this put the 42
    // blanks in themselves.
    const std::string sit = t.getText("SIT");
    if (sit == "P") return "     (Pago) Doc:" + t.getText("DOC");
    if (sit == "R") return "     (Recebido) Doc:" + t.getText("DOC");
    return "";
}

}  // namespace

// Only the exact text "R" is refused; an empty or unknown side passes as payables. The message is
// already shown when this returns false, so the caller just leaves.
bool payablesOnly(const std::string& side) {
    if (side != "R") return true;
    QV_ENTER(2, "Esta rela\xe7\xe3o existe s\xf3 para as Contas a Pagar.");
    return false;
}

// The entries take the alias DXO on both sides, so the code that reads them need not know which
// table is behind it. An empty `indexes` opens them with no index file, as DXO627 does for
// payables.
TableSet sharedPartnerSet(char side, const std::vector<std::string>& indexes) {
    const std::string uxe = rt().DIR_UXE;
    return {
        TableUse(side == 'R' ? "COMREC" : "COMDXO").as("DXO").orders(indexes),
        side == 'R' ? TableUse("KVRCLI").as("FORNEC").orders({"KVRCLI", "KVRCLIG", "KVRCLIR", "KVRCLIC", "KVRCLIF"}).in(uxe)
                    : TableUse("KVRFOR").orders({"KVRFOR", "KVRFORG", "KVRFORR"}).in(uxe),
        TableUse("DXOCCC").orders({"DXOCCC"}),
        TableUse("DXOLOC").orders({"DXOLOC", "DXOLOCD"}),
        "DXOBAN",
        TableUse("DXOCTA").orders({"DXOCTA"}),
    };
}

std::vector<std::string> sharedPartnerTables(char side, const std::vector<std::string>& indexes) {
    // Derived from the set itself, so a table added there appears here too.
    return descriptors(sharedPartnerSet(side, indexes));
}

void DXO624XL(char side, FilterPair& partner, QWidget* field) {
    pickTradeNameFilter(partner, side == 'R' ? "Clientes" : "Fornecedores", 2, field);
}

// ---- By partner -------------------------------------------------------------

EntryListingDef byPartnerDef(const ByDateQuery& q) {
    EntryListingDef s;
    s.order = 4;  // partner, due date, description
    // The table is read in partner order, where the due dates of the window are scattered, so each
    // row is tested against it. A bad date at either end skips every row and gives an empty
    // listing.
    const bool valid = isValidDate(q.from) && isValidDate(q.to);
    // Compared as year-first keys because the printed form does not sort: "31/01/2024" is after
    // "01/02/2024" as text, but "20240131" is before "20240201". Both ends of the window are
    // included.
    const std::string fromKey = dateToKey(q.from), toKey = dateToKey(q.to);
    s.skip = [q, valid, fromKey, toKey](const dbf::Table& t) {
        if (!valid || t.getText("LOC") == "L") return true;
        const std::string due = dateToKey(t.getText("DAT"));
        return due < fromKey || due > toKey || failsFilters(t, q);
    };
    // The partner code as six-character text is the group value. Order 4 keeps a partner's rows
    // together, so a change of value closes the group.
    s.group = [field = q.side == 'R' ? "CLI" : "FOR"](const dbf::Table& t) { return str(t.getInt(field), 6); };
    s.amount = [side = q.side, company = q.company](const dbf::Table& t) { return byDateAmount(t, side, company); };
    return s;
}

EntryLayout byPartnerLayout(char side, RegisterNames& names) {
    // The lines of the listing by due date; each group's first line carries
    // its first row's due date, and its total the partner's trade name.
    struct Open {
        std::string date, name;
    };
    // Shared by the row and group-end closures, which go on living after this function returns.
    auto open = std::make_shared<Open>();
    const EntryLayout base = byDueDateLayout(side, names);
    EntryLayout l;
    l.csvTitles = base.csvTitles;
    // `names` is held by reference, so the caller must keep it alive as long as the layout.
    l.row = [open, row = base.row, side, &names](ReportPage& p, CsvText& csv, const dbf::Table& t, const ListedGroup&,
                                               const ListedRow& r, bool first) {
        // Noted while the group's first row is current, because the group end receives no table
        // and could not read the partner or the date itself.
        if (first) {
            open->date = t.getText("DAT");
            open->name = names.partnerName(t, side);
        }
        row(p, csv, t, ListedGroup{open->date, {}, {}}, r, first);
    };
    l.groupEnd = [open](ReportPage& p, CsvText& csv, const ListedGroup& g) {
        const std::string amount = QVE(g.total, 12, 2);
        totalLines(p, csv, "TOTAL DE " + trim(open->name) + ": R$ " + alltrim(amount), {"TOTAL CLIENTE", open->date, amount});
    };
    l.grandTotal = [](ReportPage& p, CsvText& csv, Money total) {
        const std::string amount = QVE(total, 12, 2);
        grandTotalLines(p, csv, "TOTAL GERAL: R$ " + alltrim(amount), {"TOTAL GERAL", "", amount});
    };
    return l;
}

void DXO620CL(const std::string& sideText) {
    DateListingDef d;
    d.routine = "DXO620CL";
    // Anything but "R" counts as payables.
    d.side = sideText == "R" ? 'R' : 'P';
    d.sectorRow = false;
    d.accountRows = false;
    d.radioStart = 3;
    d.emptyWindowAsks = false;
    d.desc = byPartnerDef;
    d.layout = byPartnerLayout;
    d.header = DXO620SA;
    d.csvName = byDueDateCsvName;
    runDateListing(d);
}

// ---- By effective purchase date ------------------------------------------------

EntryListingDef byEffectiveDateDef(const ByDateQuery& q) {
    EntryListingDef s = dateWindowDef(q, "EFE", "", 7);
    // Replaces whatever row test dateWindowDef set: within the window, failsFilters alone decides
    // which rows are dropped.
    s.skip = [q](const dbf::Table& t) { return failsFilters(t, q); };
    return s;
}

EntryLayout byEffectiveDateLayout(char side, RegisterNames& names) {
    EntryLayout l;
    // Two printed lines for each entry and nothing for the CSV, whose parameter is left unnamed.
    l.row = [side, &names](ReportPage& p, CsvText&, const dbf::Table& t, const ListedGroup& g, const ListedRow& r,
                           bool first) {
        // The day shows on its first row only; ten blanks keep the later rows in column.
        const std::string date = first ? g.value : space(10);
        const std::string partner = names.partnerName(t, side);
        p.advance();
        p.say(date + " " + t.getText("DES") + " " + QVE(r.amount, 10, 2) + " " + partner + " " + t.getText("PED") +
              " " + t.getText("NOC") + " " + t.getText("DTP"));
        const std::string sit = t.getText("SIT");
        std::string second = space(11);
        // The three cases fill the same width, so the bank stays in column. "     (Pago) Doc:"
        // takes 16 characters and "     (Recebido) Doc:" 20; with 16 and 12 blanks behind, both
        // come to 32 plus the document, or 42 for a document of ten characters.
        second += sit == "P" ? settledDoc(t) + space(16) : sit == "R" ? settledDoc(t) + space(12) : space(42);
        second += space(5) + trim(names.bankName(t)) + "  Doc.Fiscal: " + t.getText("DFI") + " (" + trim(partner) + ")";
        p.advance();
        p.say(second);
    };
    l.groupEnd = [](ReportPage& p, CsvText&, const ListedGroup& g) {
        p.move(1.5);
        p.rule();
        p.say(space(24) + "Total do dia " + g.value + space(3) + QVE(g.total, 12, 2), p.fonts.bold);
        p.move(1.5);
        p.rule();
        // Takes back part of the space: the three moves add up to 2.3, so the next day starts
        // closer to the rule.
        p.move(-0.7);
    };
    l.grandTotal = [](ReportPage& p, CsvText&, Money total) {
        p.move(0.8);
        p.say(space(35) + "Total Geral    " + QVE(total, 12, 2), p.fonts.bold);
    };
    return l;
}

std::string effectiveTitle(char side, char status) {
    // On either side "L" gives the open title and the side's own letter the settled one; any other
    // status gives the mixed title, including "P" for receivables.
    if (side == 'R')
        return status == 'L' ? "CONTAS A RECEBER" : status == 'R' ? "CONTAS RECEBIDAS" : "CONTAS A RECEBER/RECEBIDAS";
    return status == 'L' ? "CONTAS A PAGAR" : status == 'P' ? "CONTAS PAGAS" : "CONTAS A PAGAR/PAGAS";
}

void DXO624(const std::string& sideText) {
    if (!payablesOnly(sideText)) return;
    DateListingDef d;
    d.routine = "DXO624";
    // Fixed, since payablesOnly has already turned "R" away; the closures below receive this side.
    d.side = 'P';
    d.sectorRow = false;
    d.singleBank = true;
    // The seventh index file is asked for because byEffectiveDateDef reads on order 7.
    d.tables = [](char side) { return sharedPartnerSet(side, entryIndexes(side, true)); };
    d.pickPartner = [](char side, FilterPair& p, QWidget* w) { DXO624XL(side, p, w); };
    d.desc = byEffectiveDateDef;
    d.layout = byEffectiveDateLayout;
    d.header = [](ReportPage& p, const ByDateQuery& q, const std::string& filter) {
        return dateHeader(p, effectiveTitle(q.side, q.status),
                          "Dt.Efet.   Descri\xe7\xe3o                                     Valor Fornecedor         Ped. O.C.     Dt.Pagto",
                          filter, q.from, q.to, &p.fonts.body);
    };
    runDateListing(d);
}

// ---- By issue date -----------------------------------------------------------

EntryListingDef byIssueDateDef(const ByDateQuery& q) {
    // Receivables use the seventh index file, payables the key expression above. DXO627 opens the
    // tables to match, so the two must change together.
    EntryListingDef s = q.side == 'R' ? dateWindowDef(q, "DTE", "", 7) : dateWindowDef(q, "DTE", kIssueOrderKey);
    s.skip = [q](const dbf::Table& t) { return failsFilters(t, q); };
    return s;
}

EntryLayout byIssueDateLayout(char side, RegisterNames& names) {
    EntryLayout l;
    l.csvTitles = {"Data Emissao", "Descri\xe7\xe3o", "Valor", side == 'R' ? "Cliente" : "Fornecedor", "Pedido", "OC",
                   "Dt.Vcto", "Sit.", "Banco"};
    l.row = [side, &names](ReportPage& p, CsvText& csv, const dbf::Table& t, const ListedGroup& g, const ListedRow& r,
                           bool first) {
        const std::string date = first ? g.value : space(10);
        const std::string partner = names.partnerName(t, side);
        const std::string amount = QVE(r.amount, 10, 2);
        const std::string oc = left(t.getText("NOC"), 6), due = t.getText("DAT");
        p.advance();
        p.say(date + " " + t.getText("DES") + " " + amount + " " + partner + " " + t.getText("PED") + " " + oc + due);
        std::string status = settledDoc(t);
        if (t.getText("SIT") == "P") status += " Doc.Fiscal: " + trim(t.getText("DFI"));
        // An open entry gets 42 blanks, so the bank does not slide left; the same blanks go to the
        // CSV.
        if (status.empty()) status = space(42);
        const std::string bank = names.bankName(t);
        p.advance();
        p.say(space(11) + status + space(5) + "Banco: " + bank);
        // The CSV repeats the printed strings, so its date column is blank too after the first row
        // of a day.
        csv.field(date).field(t.getText("DES")).field(amount).field(partner).field(t.getText("PED")).field(oc);
        csv.field(due).field(status).field(bank).endLine();
    };
    l.groupEnd = [](ReportPage& p, CsvText& csv, const ListedGroup& g) {
        const std::string amount = QVE(g.total, 12, 2);
        totalLines(p, csv, space(24) + "Total do dia " + g.value + " R$ " + amount, {"TOTAL DO DIA", g.value, amount});
    };
    // Printed only: the CSV receives the day totals but no grand total.
    l.grandTotal = [](ReportPage& p, CsvText&, Money total) {
        p.move(0.8);
        p.say(space(35) + "Total Geral R$ " + QVE(total, 12, 2), p.fonts.bold);
    };
    return l;
}

void DXO627(const std::string& sideText) {
    DateListingDef d;
    d.routine = "DXO627";
    d.side = sideText == "R" ? 'R' : 'P';
    d.sectorRow = false;
    d.singleBank = true;
    d.tables = [](char side) {
        // Payables are read on an order of their own: no index file.
        return sharedPartnerSet(side, side == 'R' ? entryIndexes(side, true) : std::vector<std::string>{});
    };
    d.pickPartner = [](char side, FilterPair& p, QWidget* w) { DXO624XL(side, p, w); };
    d.desc = byIssueDateDef;
    d.layout = byIssueDateLayout;
    d.header = [](ReportPage& p, const ByDateQuery& q, const std::string& filter) {
        const std::string columns =
            q.side == 'R' ? "Dt.Emissao Descri\xe7\xe3o                                     Valor Cliente          Pedido Dt.Vcto"
                          : "Dt.Emissao Descri\xe7\xe3o                                     Valor Fornecedor       Pedido  O.C. Dt.Vcto";
        return dateHeader(p, effectiveTitle(q.side, q.status), columns, filter, q.from, q.to, &p.fonts.body);
    };
    // The name ignores side and status, so every listing by issue date uses the same file name.
    d.csvName = [](char, char) { return std::string("DTEMISSAO.CSV"); };
    runDateListing(d);
}

// ---- Pending supplier invoices -------------------------------------------------

EntryListingDef pendingInvoicesDef() {
    EntryListingDef s;
    s.order = 1;  // due date, description
    // Drops rows with LOC "L" and rows where VAI is not set; no date window applies.
    s.skip = [](const dbf::Table& t) { return t.getText("LOC") == "L" || !t.getLogical("VAI"); };
    s.amount = [](const dbf::Table& t) { return byDateAmount(t, 'P', ""); };
    return s;
}

EntryLayout pendingInvoicesLayout(RegisterNames& names) {
    EntryLayout l;
    l.row = [&names](ReportPage& p, CsvText&, const dbf::Table& t, const ListedGroup&, const ListedRow& r, bool) {
        p.advance();
        p.say(t.getText("DAT") + " " + t.getText("DES") + " " + QVE(r.amount, 10, 2) + " " + names.partnerName(t, 'P') +
              " " + t.getText("PED") + " " + t.getText("NOC"));
        const std::string sit = t.getText("SIT");
        const bool settled = sit == "P" || sit == "R";
        p.advance();
        // Both labels are 16 characters long, so the document number stays in column. It is
        // printed for open entries as well.
        p.say(space(11) + (settled ? "     (Pago) Doc:" : "            Doc:") + t.getText("DOC") + space(16));
    };
    // No totals: a rule after the last row.
    l.grandTotal = [](ReportPage& p, CsvText&, Money) {
        p.move(1.5);
        p.rule();
    };
    return l;
}

// ReportPage calls this for each new page and goes on at the row it returns. The column titles
// stand at a fixed height, whatever that row is.
double DXO622A(ReportPage& p) {
    const double first = CABEC2(p.printer, p.FC, p.FL, p.CC, p.LL, p.page, p.row, "NFS PENDENTES/FORNECEDORES", 250);
    p.sayAt(190 * p.FL,
            "Dt.Vcto    Descri\xe7\xe3o                                     Valor Fornecedor            Pedido      O.C.",
            p.fonts.body);
    // The same row is left in ANDAR as text with six decimals: 250 would become "250.000000".
    rt().ANDAR = std::to_string(first);
    return first;
}

void DXO622(const std::string& sideText) {
    if (!payablesOnly(sideText)) return;
    ScreenScope screen("36", sharedPartnerSet('P', entryIndexes('P', true)));
    if (!screen) return;
    // The alias DXO exists because the set opened the entries under it, so this must come after
    // the check of `screen`.
    dbf::Table& entries = *areas::table(areas::byAlias("DXO"));
    // The rows are selected before the print job is opened.
    const EntrySelection sel = selectEntries(entries, pendingInvoicesDef());
    QV_AGUARDE("Gerando a Rela\xe7\xe3o de NFs Pende.");
    TPrinter& o = PRINTBEGIN("Nfs Pendentes", false, true);
    ReportPage page(o, DXO622A);
    // Set before rendering, as setFonts also hands the first three to the printer for the header
    // to draw with.
    page.setFonts({{"Courier New", 9}, {"Courier New", 18, true}, {"Courier New", 12}, {"Courier New", 9, true}});
    // Declared here so that it outlives the layout, which refers to it.
    RegisterNames names;
    // renderEntries needs one, but this layout writes nothing to it and no file is made from it.
    CsvText csv;
    renderEntries(page, csv, entries, sel, pendingInvoicesLayout(names));
    QV_AGUARDE("", 0);
    PRINTEND();
}

}  // namespace rv::reports
