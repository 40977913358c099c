// The closing of the payment cards (DXO620CT): for the chosen month, each
// card's purchases paid from the day after the previous closing to its
// closing day, with a total per card.
#include <algorithm>
#include <map>

#include "framework/areas.h"
#include "framework/msgbox.h"
#include "framework/numbers.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "output/printer.h"
#include "platform/dbf/memory_order.h"
#include "platform/dbf/table.h"
#include "platform/text/xbase.h"
#include "reports/csv.h"
#include "reports/filter_dialog.h"
#include "reports/listings.h"
#include "reports/page.h"

namespace rv::reports {

namespace {

// The closing day of a card in a month: its day, or the month's last day
// when the month lacks it (a blank or 0 day is the last day too).
Ymd closingIn(int day, int year, int month) {
    const int last = daysInMonth(year, month);
    // Day 31 in February 2023 gives the 28th, and day 0 in April gives the 30th.
    return Ymd{year, month, day <= 0 || day > last ? last : day};
}

TableSet cardTables() {
    TableSet set = byDateSet('P');
    // Relies on byDateSet listing the sub-accounts last; a member added after them there would be
    // removed here instead.
    set.pop_back();  // no sub-accounts
    set.push_back("DXOCAR");
    return set;
}

}  // namespace

// Closing day 10 in March 2024 gives 11/02/2024 to 10/03/2024. Day 31 gives 01/03/2024 to
// 31/03/2024, because the previous closing falls on 29/02/2024. As each period starts the day
// after the previous closing, successive months neither overlap nor leave a gap. A month that does
// not parse gives no period.
std::optional<CardPeriod> cardPeriod(const std::string& closingDay, const std::string& month) {
    const std::optional<Ymd> m = parseMonth(month);
    if (!m) return std::nullopt;
    const int day = isBlank(closingDay) ? 0 : int(val(closingDay));
    // January looks back to December of the year before.
    const int prevYear = m->month == 1 ? m->year - 1 : m->year;
    const int prevMonth = m->month == 1 ? 12 : m->month - 1;
    return CardPeriod{addDays(closingIn(day, prevYear, prevMonth), 1), closingIn(day, m->year, m->month)};
}

std::vector<CardClosing> cardsToClose(const std::string& month, const std::string& onlyCard) {
    std::vector<CardClosing> cards;
    dbf::Table* t = areas::table(areas::byAlias("CARTAO"));
    // Without an open card register the list is empty and no card is closed.
    if (!t) return cards;
    t->setOrder(1);  // by name
    for (t->goTop(); !t->eof(); t->skip()) {
        const std::string code = t->getText("COD");
        // Codes compare trimmed because the dialog's width may differ from the register's; a blank
        // choice takes every card.
        if (!isBlank(onlyCard) && trim(code) != trim(onlyCard)) continue;
        if (std::optional<CardPeriod> p = cardPeriod(t->getText("DAT"), month))
            cards.push_back(CardClosing{code, t->getText("DES"), *p});
    }
    return cards;
}

// Makes one selection per card and joins them in the order of the cards, giving one group for
// each. All the cards read the same entries table through the same order.
EntrySelection selectCardRows(dbf::Table& entries, const std::vector<CardClosing>& cards, const ByDateQuery& q) {
    EntrySelection all;
    bool built = false;
    for (const CardClosing& c : cards) {
        EntryListingDef d;
        // The order is built once and serves every card.
        if (!built) d.orderKey = "CRT+subs(DTP,7,4)+subs(DTP,4,2)+subs(DTP,1,2)+DES";
        d.order = 1;
        built = true;
        // The code is filled to two places so that the date starts at the third place of the key.
        // Card "7" with a period from 11/02/2024 starts at "7 20240211".
        const std::string code = padr(c.code, 2);
        const std::string lastKey = ymdToKey(c.period.last);
        d.startKey = code + ymdToKey(c.period.first);
        d.pastEnd = [code, lastKey](const dbf::Table& t) {
            // The order runs by card and then by date, so the window ends at the next card's first
            // row or at the first payment after the closing day.
            return t.getText("CRT") != code || dateToKey(t.getText("DTP")) > lastKey;
        };
        // There is no test on CRT here: the rows that byDateDef leaves out for having a card are
        // the ones wanted.
        d.skip = [q](const dbf::Table& t) { return t.getText("LOC") == "L" || failsFilters(t, q); };
        // A constant group value puts all of a card's rows in a single group, which is why taking
        // only the front group below loses nothing.
        d.group = [code](const dbf::Table&) { return code; };
        // The company can be blank because byDateAmount looks at it for receivables only.
        d.amount = [](const dbf::Table& t) { return byDateAmount(t, 'P', ""); };
        EntrySelection one = selectEntries(entries, d);
        if (!one.windowEmpty) all.windowEmpty = false;
        // A card without rows still gets a group, which front() below needs and from which
        // groupEnd prints the card's heading and zero total.
        if (one.groups.empty()) one.groups.push_back(ListedGroup{code, {}, {}});
        all.groups.push_back(std::move(one.groups.front()));
        all.total += one.total;
    }
    return all;
}

EntryLayout cardClosingLayout(const std::vector<CardClosing>& cards, RegisterNames& names) {
    std::map<std::string, CardClosing> byCode;
    // Keys are padded as in selectCardRows, so that a group's value finds its card. If a code
    // occurs twice, emplace keeps the first card.
    for (const CardClosing& c : cards) byCode.emplace(padr(c.code, 2), c);
    // The map is copied into the closure, so the layout does not depend on the cards vector. at()
    // throws for an unknown code, so the selection has to come from the same cards.
    auto heading = [byCode](ReportPage& p, const std::string& code) {
        const CardClosing& c = byCode.at(code);
        p.advance();
        p.say(trim(c.name) + " de " + formatDate(c.period.first) + " at\xe9 " + formatDate(c.period.last), p.fonts.title);
        p.move(2);
    };
    EntryLayout l;
    l.csvTitles = {"Data", "Descri\xe7\xe3o", "Valor", "Fornecedor", "Pedido", "O.C.", "Doc", "Situacao", "Doc.Fiscal", "Setor"};
    l.row = [heading, &names](ReportPage& p, CsvText& csv, const dbf::Table& t, const ListedGroup& g, const ListedRow& r,
                              bool first) {
        // Prints the heading for a card that has rows; groupEnd does so for one that has none, so
        // each card gets exactly one. The date is printed on every row, since the group is the
        // card and not the day.
        if (first) heading(p, g.value);
        const std::string set = t.getText("SET");
        const std::string sector = isBlank(set) ? "" : names.find("SETOR", 2, set, "DES");
        const std::string partner = names.partnerName(t, 'P');
        const std::string amount = QVE(r.amount, 10, 2);
        const std::string date = t.getText("DTP"), des = t.getText("DES"), ped = t.getText("PED"), noc = t.getText("NOC");
        p.advance();
        p.say(date + " " + des + " " + amount + " " + partner + " " + ped + " " + noc + "  " + sector);
        const std::string word = t.getText("SIT") == "P" ? "(Pago)" : "";
        p.advance();
        p.say(space(11) + "Doc.: " + trim(t.getText("DOC")) + " " + word + "   Doc.Fiscal: " + trim(t.getText("DFI")));
        csv.field(date).field(des).field(amount).field(partner).field(ped).field(noc).field(t.getText("DOC"));
        csv.field(word).field(t.getText("DFI")).field(sector).endLine();
    };
    l.groupEnd = [heading, byCode](ReportPage& p, CsvText& csv, const ListedGroup& g) {
        // A card without rows has its heading and a total of 0,00 as well.
        if (g.rows.empty()) heading(p, g.value);
        // The printed line also names the closing day, the last day of the card's period; the CSV
        // line leaves the date column empty.
        totalLines(p, csv,
                   space(30) + "Total do Cartao: R$ " + QVE(g.total, 12, 2) + " em " + formatDate(byCode.at(g.value).period.last),
                   {"TOTAL DO CARTAO", "", str(g.total, 12, 2)});
    };
    l.grandTotal = [](ReportPage& p, CsvText& csv, Money total) { grandTotal(p, csv, total); };
    return l;
}

void DXO620CT(const std::string& side) {
    // Leaves before any table is opened.
    if (!payablesOnly(side)) return;
    ScreenScope screen("36", cardTables());
    if (!screen) return;
    if (dbf::Table* l = areas::table(areas::byAlias("LOCAIS"))) l->setOrder(2);
    FilterDialogDef desc;
    desc.name = "DXO620CT";
    desc.title = "Fechamento dos Cartoes - Rela\xe7\xe3o";
    desc.side = 'P';
    desc.month = true;
    desc.card = true;
    desc.pickPartner = [](FilterPair& p, QWidget* w) { DXO620XL('P', p, w); };
    ListingFilters f = initialFilters();
    // The filters are kept between turns, so after an invalid month the user corrects the earlier
    // entries instead of starting over.
    for (;;) {
        if (!runFilterDialog(desc, f)) return;
        if (parseMonth(f.month)) break;
        QV_ENTER(2, "M\xeas inv\xe1lido!");
    }
    // Has to come after the dialog and before byDateQuery, which turns the number into the query's
    // status letter.
    f.status = 3;  // open and settled alike
    const ByDateQuery q = byDateQuery('P', f);
    // The chosen card is applied here, by limiting the list; the query itself carries no card.
    const std::vector<CardClosing> cards = cardsToClose(f.month, f.card.code);
    dbf::Table& entries = *areas::table(areas::byAlias("DXO"));
    // An empty result does not bring the dialog back: the listing is printed with a zero total for
    // each card.
    const EntrySelection sel = selectCardRows(entries, cards, q);

    const std::string name = "Fechamento dos Cartoes";
    QV_AGUARDE("Gerando a Rela\xe7\xe3o de " + name);
    TPrinter& o = PRINTBEGIN(name, false, true);
    const std::string filter = filterText(f);
    ReportPage page(o, [&](ReportPage& p) {
        return listingHeader(p, "FECHAMENTO DOS CARTOES", "(" + f.month + ")",
                             "Data       Descri\xe7\xe3o                                     Valor Fornecedor       Pedido O.C.      Setor",
                             filter);
    });
    // Set before rendering, because the column titles and the card headings take their fonts from
    // the page.
    page.setFonts({{"Courier New", 7}, {"Courier New", 10, true}, {"Courier New", 12, true}, {"Courier New", 7, true}});
    RegisterNames names;
    CsvText csv;
    renderEntries(page, csv, entries, sel, cardClosingLayout(cards, names));
    QV_AGUARDE("", 0);
    PRINTEND();
    saveCsvAndOffer("FECHCARTAO.CSV", csv.text());
}

}  // namespace rv::reports
