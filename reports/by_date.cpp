/*
 * Turns the filter dialog's values into a query, selects the matching entries and prints them by
 * day, with a CSV copy. runDateListing drives the run from a DateListingDef: it opens the tables,
 * shows the dialog, calls desc for the selection, then header and layout for the output. byDateDef
 * adds its own skip rules to the window made by dateWindowDef, which takes the date field as a
 * parameter so that other listings can share it. Look-ups go through fixed aliases such as DXO and
 * BANCOS, so the table set has to be open before them and stay open until rendering ends.
 */
#include "reports/by_date.h"

#include "framework/areas.h"
#include "framework/msgbox.h"
#include "framework/numbers.h"
#include "framework/pickers.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "ledger/core/amounts.h"
#include "output/printer.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "reports/csv.h"
#include "reports/filter_dialog.h"
#include "reports/page.h"

namespace rv::reports {

namespace {

// A filter code is set when it is not blank; codes compare without their
// trailing blanks (the register's width may differ from the entry's).
bool differs(const dbf::Table& t, const char* field, const std::string& code) {
    return !isBlank(code) && trim(t.getText(field)) != trim(code);
}

// Every side letter other than 'R' counts as payables.
const char* partnerField(char side) { return side == 'R' ? "CLI" : "FOR"; }

}  // namespace

ByDateQuery byDateQuery(char side, const ListingFilters& f) {
    ByDateQuery q;
    q.side = side;
    q.from = f.from;
    q.to = f.to;
    // The radio position needs the side to become a letter, because the settled state is written
    // as the side's own letter.
    q.status = statusLetter(f.status, side);
    q.account = f.account.code;
    q.costCentre = f.costCentre.code;
    q.sector = f.sector.code;
    q.bank = f.bank.code;
    q.location = f.location.code;
    // The partner stays unset for a blank code, so no filter applies; an entered 0 is a real
    // filter and keeps only rows whose partner number is 0.
    if (!isBlank(f.partner.code)) q.partner = std::int64_t(val(f.partner.code));
    q.company = rt().MTELA;
    return q;
}

Money byDateAmount(const dbf::Table& t, char side, const std::string& company) {
    const std::string sit = t.getText("SIT");
    const Money due = t.getMoney("VAL");
    // SIT holds the side's letter once an entry is settled. With VAL 100,00 a settled row lists
    // 95,00 if VAA is 95,00, and 100,00 if VAA is zero.
    if (sit == std::string(1, side)) {
        const Money paid = t.getMoney("VAA");
        return paid.isZero() ? due : paid;
    }
    // Reached only by rows that are not settled, so a received amount is never reduced again. PED
    // must hold a number above 0, since the reduction belongs to an order.
    if (side == 'R' && ledger::eventIssCompany(company) && val(t.getText("PED")) > 0)
        return ledger::eventNetAmount(due, int(t.getInt("TIS")));
    return due;
}

bool failsFilters(const dbf::Table& t, const ByDateQuery& q) {
    // Partners compare as numbers, so padding or leading zeros in the entered code make no
    // difference, unlike the text codes below.
    if (q.partner && t.getInt(partnerField(q.side)) != *q.partner) return true;
    // The letter 'A' has two meanings here: in SIT it marks an open row, while in q.status it asks
    // for all rows and so matches neither of the two tests below.
    const bool open = t.getText("SIT") == "A";
    if (q.status == 'L' && !open) return true;
    if (q.status == q.side && open) return true;
    return differs(t, "LOC", q.location) || differs(t, "SET", q.sector) || differs(t, "BAN", q.bank) ||
           differs(t, "CC1", q.costCentre) || differs(t, "CCC", q.account);
}

// Builds the part shared by the date listings and leaves skip for the caller to fill. The order
// chosen must ascend by dateField, because pastEnd marks the end of the window at the first later
// date.
EntryListingDef dateWindowDef(const ByDateQuery& q, const std::string& dateField, const std::string& orderKey,
                                int order) {
    EntryListingDef s;
    s.orderKey = orderKey;
    s.order = order;
    s.startKey = isValidDate(q.from) ? dateToKey(q.from) : "";
    const bool validTo = isValidDate(q.to);
    const std::string endKey = validTo ? dateToKey(q.to) : "";
    // Dates compare as text with the year first: with an end of 31/01/2024 the key is 20240131,
    // and a row of 01/02/2024 gives 20240201, which is past it. An end that is not a valid date
    // puts every row past the end, so the window is empty.
    s.pastEnd = [validTo, endKey, dateField](const dbf::Table& t) {
        return !validTo || dateToKey(t.getText(dateField)) > endKey;
    };
    s.group = [dateField](const dbf::Table& t) { return t.getText(dateField); };
    // Side and company are copied into the closure, so the descriptor does not depend on how long
    // q lives.
    s.amount = [side = q.side, company = q.company](const dbf::Table& t) { return byDateAmount(t, side, company); };
    return s;
}

EntryListingDef byDateDef(const ByDateQuery& q) {
    // DTP is text as dd/mm/yyyy, so the key rearranges it: 15/03/2024 becomes 20240315, followed
    // by the description. That puts rows in calendar order and lets a start key made by dateToKey
    // match the beginning of the key.
    EntryListingDef s = dateWindowDef(q, "DTP", "subs(DTP,7,4)+subs(DTP,4,2)+subs(DTP,1,2)+DES");
    s.skip = [q](const dbf::Table& t) {
        if (q.side == 'P' && !isBlank(t.getText("CRT"))) return true;  // listed by the card closing
        // Location "L" is left out before the query's filters are looked at, whatever location was
        // chosen.
        if (t.getText("LOC") == "L") return true;
        return failsFilters(t, q);
    };
    return s;
}

EntryLayout byDateLayout(char side, RegisterNames& names) {
    EntryLayout l;
    if (side == 'R')
        l.csvTitles = {"Data", "Descri\xe7\xe3o", "Valor", "Cliente", "Pedido", "Doc", "Banco", "Situacao",
                       "C.Custo", "Conta", "Sub-Conta"};
    else
        l.csvTitles = {"Data", "Descri\xe7\xe3o", "Valor", "Fornecedor", "Pedido", "O.C.", "Doc", "Doc.Fiscal",
                       "Banco", "Situacao", "C.Custo", "Conta", "Sub-Conta"};
    // The closure keeps a reference to names, so the RegisterNames object must outlive the layout.
    l.row = [side, &names](ReportPage& p, CsvText& csv, const dbf::Table& t, const ListedGroup& g,
                                         const ListedRow& r, bool first) {
        // Only the first row of a day shows the date; later rows get ten blanks, the width of a
        // date, to keep the columns aligned. The CSV receives the same blanks.
        const std::string date = first ? g.value : space(10);
        const std::string sit = t.getText("SIT");
        const bool settled = sit == std::string(1, side);
        const std::string partner = names.partnerName(t, side);
        const std::string bank = names.bankName(t);
        const std::string amount = QVE(r.amount, 10, 2);
        const std::string des = t.getText("DES"), ped = t.getText("PED"), doc = t.getText("DOC");
        const std::string status = side == 'R' ? (settled ? "Recebido" : "A Receber") : (settled ? "Pago" : "A Pagar");
        std::string line = date + " " + des + " " + amount + " " + partner + " " + ped;
        if (side == 'P') line += " " + t.getText("NOC");
        line += "  " + bank + " " + status;
        p.advance();
        p.say(line);
        std::string second = space(11) + "Doc.: " + trim(doc) + " ";
        if (sit == "P") second += "(Pago)";
        else if (sit == "R") second += "(Recebido)";
        if (side == 'P') second += "   Doc.Fiscal: " + trim(t.getText("DFI"));
        p.advance();
        p.say(second);

        // The account's and the sub-account's names.
        std::string costCentreName = space(30), accountName = space(30), subName = space(30);
        const std::string ccc = t.getText("CCC"), cc1 = t.getText("CC1"), sub = t.getText("SUB");
        std::string coc;
        // The key of CONTA is the entry's CCC followed by its CC1, so with either part blank there
        // is nothing to look up and the names stay blank.
        if (!isBlank(ccc) && !isBlank(cc1)) {
            const std::string key = ccc + cc1;
            const std::string des2 = names.find("CONTA", 1, key, "DES");
            if (!des2.empty()) {
                accountName = des2;
                costCentreName = names.find("CONTA", 1, key, "CCC");
                // Kept because the sub-account's key below needs it.
                coc = names.find("CONTA", 1, key, "COC");
            }
        }
        if (!isBlank(sub)) {
            // The key is CC1, then COC filled to ten places, then the sub-account code. When no
            // account was found COC is empty and ten blanks take its place, which keeps the code
            // at its position.
            const std::string nom = names.find("SUB", 2, cc1 + padr(coc, 10) + sub, "NOM");
            if (!nom.empty()) subName = nom;
        }
        // The fields must follow the order of csvTitles: 11 columns for receivables and 13 for
        // payables, which add O.C. and Doc.Fiscal around Doc.
        csv.field(date).field(des).field(amount).field(partner).field(ped);
        if (side == 'P') csv.field(t.getText("NOC")).field(doc).field(t.getText("DFI"));
        else csv.field(doc);
        csv.field(bank).field(status).field(costCentreName).field(accountName).field(subName).endLine();
    };
    l.groupEnd = [](ReportPage& p, CsvText& csv, const ListedGroup& g) { dayTotal(p, csv, g.value, g.total); };
    l.grandTotal = [](ReportPage& p, CsvText& csv, Money total) { grandTotal(p, csv, total); };
    return l;
}

std::string byDateTitle(char side, char status) {
    if (side == 'R')
        return status == 'L' ? "CONTAS A RECEBER(RECTO) "
               : status == 'R' ? "CONTAS RECEBIDAS(RECTO) "
                               : "CONTAS A RECEBER/RECEBIDAS(RECTO) ";
    return status == 'L' ? "CONTAS A PAGAR(PAGTO) " : status == 'P' ? "CONTAS PAGAS(PAGTO) " : "CONTAS A PAGAR/PAGAS(PAGTO) ";
}

std::string byDateCsvName(char side, char status) {
    if (side == 'R') return status == 'L' ? "CTARECRCT.CSV" : status == 'R' ? "CTRECRCT.CSV" : "CTGERALRCT.CSV";
    return status == 'L' ? "CTAPAGARPGT.CSV" : status == 'P' ? "CTPAGASPGT.CSV" : "CTGERALPGT.CSV";
}

double listingHeader(ReportPage& p, const std::string& title, const std::string& subtitle, const std::string& columns,
                     const std::string& filter, const print::Font* columnsFont) {
    const bool withFilter = !filter.empty();
    // The larger value goes with a filter line: that line takes position 190 and pushes the column
    // titles down to 240, so the body has to start lower.
    const double first =
        CABEC2(p.printer, p.FC, p.FL, p.CC, p.LL, p.page, p.row, title, withFilter ? 290 : 250, subtitle, p.ZZZ);
    const print::Font& font = columnsFont ? *columnsFont : p.fonts.bold;
    if (withFilter) {
        p.sayAt(190 * p.FL, space(19) + filter, p.fonts.sub);
        p.sayAt(240 * p.FL, columns, font);
    } else {
        p.sayAt(190 * p.FL, columns, font);
    }
    rt().ANDAR = std::to_string(first);
    return first;
}

double dateHeader(ReportPage& p, const std::string& title, const std::string& columns, const std::string& filter,
                  const std::string& from, const std::string& to, const print::Font* columnsFont) {
    return listingHeader(p, title, "(de " + from + " at\xe9 " + to + ")", columns, filter, columnsFont);
}

double DXO620A(ReportPage& p, char side, char status, const std::string& filter, const std::string& from,
               const std::string& to) {
    const std::string columns =
        side == 'R'
            ? "Data       Descri\xe7\xe3o                                     Valor Cliente                          Pedido  Banco           Situacao"
            : "Data       Descri\xe7\xe3o                                     Valor Fornecedor       Pedido O.C.      Banco           Situacao";
    return dateHeader(p, byDateTitle(side, status), columns, filter, from, to);
}

TableSet byDateSet(char side) {
    // Either table opens under the alias DXO, so the code that reads the entries need not know the
    // side. DXOSCT has to stay last in the list, because the card closing removes the last member
    // to drop the sub-accounts.
    const std::string entries = side == 'R' ? "COMREC" : "COMDXO";
    return {
        TableUse(entries).as("DXO").orders({entries, entries + "C", entries + "L", entries + "P", entries + "X", entries + "J"}),
        // The register the entries' partner codes come from (clients too under FORNEC).
        partnerTable(side, "FORNEC"),
        TableUse("DXOCCC").orders({"DXOCCC"}),
        TableUse("DXOLOC").orders({"DXOLOC", "DXOLOCD"}),
        "DXOBAN",
        TableUse("DXOCTA").orders({"DXOCTA"}),
        "DXOSET",
        "DXOSCT",
    };
}

std::vector<std::string> byDateTables(char side) { return descriptors(byDateSet(side)); }

void DXO620XL(char side, FilterPair& partner, QWidget* field) {
    pickTradeNameFilter(partner, side == 'R' ? "Clientes" : "Fornecedores", partnerNameOrder(), field);
}

void startOnSingleBank(FilterPair& bank) {
    const std::string code = rt().UM_BANCO;
    if (isBlank(code)) return;
    const std::string name = RegisterNames().find("BANCOS", 1, code, "DES");
    bank.code = code;
    // A code missing from BANCOS still filters; only its name is shown as 15 blanks.
    bank.name = name.empty() ? space(15) : name;
}

void runDateListing(const DateListingDef& def) {
    const char side = def.side;
    ScreenScope screen(def.right, def.tables ? def.tables(side) : byDateSet(side));
    // Nothing may be read before this test, since the aliases used below exist only when the
    // screen has opened its tables.
    if (!screen) return;
    if (dbf::Table* l = areas::table(areas::byAlias("LOCAIS"))) l->setOrder(2);
    const std::string name = side == 'R' ? "Ctas a Receber" : "Ctas a Pagar";
    FilterDialogDef desc;
    desc.name = def.routine;
    desc.title = name + " - Rela\xe7\xe3o";
    desc.side = side;
    desc.sector = def.sectorRow;
    desc.account = desc.costCentre = def.accountRows;
    desc.radio = statusItems(side);
    desc.pickPartner = [side, pick = def.pickPartner](FilterPair& p, QWidget* w) {
        if (pick) pick(side, p, w);
        else DXO620XL(side, p, w);
    };
    // Filled once, before the loop, so what the user entered is still there when the dialog comes
    // back after an empty period. Only the status radio is reset on each turn.
    ListingFilters f = initialFilters();
    if (def.singleBank) startOnSingleBank(f.bank);
    dbf::Table& entries = *areas::table(areas::byAlias("DXO"));
    // Declared outside the loop because the header closure and the rendering use the last query
    // and selection after it ends.
    EntrySelection sel;
    ByDateQuery q;
    for (;;) {
        f.status = def.radioStart;
        if (!runFilterDialog(desc, f)) return;
        q = byDateQuery(side, f);
        sel = selectEntries(entries, def.desc(q));
        // With emptyWindowAsks off, an empty window goes on to the printing instead of asking for
        // another period.
        if (!sel.windowEmpty || !def.emptyWindowAsks) break;
        QV_ENTER(2, "N\xe3o tem lan\xe7tos p/este per\xedodo!");
    }

    QV_AGUARDE("Gerando a Rela\xe7\xe3o de " + name);
    TPrinter& o = PRINTBEGIN(name, false, true);
    const std::string filter = filterText(f);
    // The closure holds def, q and filter by reference, so all three must stay alive and unchanged
    // while the page is in use.
    ReportPage page(o, [&](ReportPage& p) { return def.header(p, q, filter); });
    RegisterNames names;
    CsvText csv;
    renderEntries(page, csv, entries, sel, def.layout(side, names));
    // The wait window closes before PRINTEND, so it is gone when the print job is finished and the
    // CSV is offered.
    QV_AGUARDE("", 0);
    PRINTEND();
    if (def.csvName) saveCsvAndOffer(def.csvName(side, q.status), csv.text());
}

void DXO620(const std::string& sideText) {
    DateListingDef d;
    d.routine = "DXO620";
    // Any text other than exactly "R" runs the payables listing.
    d.side = sideText == "R" ? 'R' : 'P';
    d.desc = byDateDef;
    d.layout = byDateLayout;
    d.header = [](ReportPage& p, const ByDateQuery& q, const std::string& filter) {
        return DXO620A(p, q.side, q.status, filter, q.from, q.to);
    };
    d.csvName = byDateCsvName;
    runDateListing(d);
}

}  // namespace rv::reports
