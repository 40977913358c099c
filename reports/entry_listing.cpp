#include "reports/entry_listing.h"

#include "framework/areas.h"
#include "framework/numbers.h"
#include "platform/dbf/memory_order.h"
#include "platform/dbf/table.h"
#include "platform/text/xbase.h"
#include "reports/csv.h"
#include "reports/page.h"

namespace rv::reports {

std::size_t EntrySelection::rowCount() const {
    std::size_t n = 0;
    for (const ListedGroup& g : groups) n += g.rows.size();
    return n;
}

EntrySelection selectEntries(dbf::Table& t, const EntryListingDef& desc) {
    if (!desc.orderKey.empty()) {
        std::unique_ptr<dbf::MemoryOrder> order = dbf::MemoryOrder::build(t, desc.orderKey);
        t.clearOrders();
        t.addOrder(std::move(order));
        t.setOrder(1);
    } else {
        t.setOrder(desc.order);
    }
    EntrySelection sel;
    if (desc.startKey.empty()) t.goTop();
    else t.seek(desc.startKey, true);
    ListedGroup* open = nullptr;
    for (; !t.eof(); t.skip()) {
        if (desc.pastEnd && desc.pastEnd(t)) break;
        sel.windowEmpty = false;
        if (desc.skip && desc.skip(t)) continue;
        const std::string value = desc.group ? desc.group(t) : std::string();
        if (!open || open->value != value) {
            sel.groups.push_back(ListedGroup{value, {}, {}});
            open = &sel.groups.back();
        }
        const Money amount = desc.amount(t);
        open->rows.push_back(ListedRow{t.recNo(), amount});
        open->total += amount;
        sel.total += amount;
    }
    return sel;
}

bool renderEntries(ReportPage& page, CsvText& csv, dbf::Table& t, const EntrySelection& sel, const EntryLayout& layout) {
    for (const std::string& title : layout.csvTitles) csv.field(title);
    csv.endLine();
    // The records are read ahead in stretches of rows (near ones in one read).
    constexpr std::size_t kAhead = 256;
    std::size_t readUpTo = 0, at = 0;
    std::vector<std::uint32_t> ahead;
    dbf::PrefetchScope prefetched(t);
    for (std::size_t gi = 0; gi < sel.groups.size(); ++gi) {
        const ListedGroup& g = sel.groups[gi];
        bool first = true;
        for (std::size_t ri = 0; ri < g.rows.size(); ++ri, ++at) {
            if (at == readUpTo) {
                ahead.clear();
                for (std::size_t gj = gi, rj = ri; gj < sel.groups.size() && ahead.size() < kAhead; ++gj, rj = 0)
                    for (; rj < sel.groups[gj].rows.size() && ahead.size() < kAhead; ++rj)
                        ahead.push_back(sel.groups[gj].rows[rj].recno);
                t.endPrefetch();
                t.prefetch(ahead);
                readUpTo = at + ahead.size();
            }
            const ListedRow& r = g.rows[ri];
            t.goTo(r.recno);
            layout.row(page, csv, t, g, r, first);
            first = false;
        }
        if (layout.groupEnd) layout.groupEnd(page, csv, g);
    }
    const bool printed = page.started();
    if (printed && layout.grandTotal) layout.grandTotal(page, csv, sel.total);
    page.finish();
    return printed;
}

void totalBlock(ReportPage& page, const std::string& printed, double back) {
    page.move(1.5);
    page.rule();
    page.say(printed, page.fonts.bold);
    page.move(1.5);
    page.rule();
    page.move(-back);
}

void totalLines(ReportPage& page, CsvText& csv, const std::string& printed, std::initializer_list<std::string_view> csvFields) {
    totalBlock(page, printed);
    csv.line(csvFields);
}

void grandTotalLines(ReportPage& page, CsvText& csv, const std::string& printed,
                     std::initializer_list<std::string_view> csvFields) {
    page.move(0.8);
    page.say(printed, page.fonts.bold);
    csv.line(csvFields);
}

void dayTotal(ReportPage& page, CsvText& csv, const std::string& date, Money total) {
    const std::string amount = QVE(total, 12, 2);
    totalLines(page, csv, space(22) + "Total do dia " + date + ": R$ " + amount, {"TOTAL DO DIA", date, amount});
}

void grandTotal(ReportPage& page, CsvText& csv, Money total) {
    grandTotalLines(page, csv, space(34) + "Total Geral: R$ " + QVE(total, 12, 2), {"TOTAL GERAL", "", str(total, 12, 2)});
}

std::string RegisterNames::find(const std::string& alias, int order, const std::string& key, const std::string& field) {
    std::string id = alias;
    id += '\x01';
    id += std::to_string(order);
    id += '\x01';
    id += field;
    id += '\x01';
    id += key;
    auto it = cache_.find(id);
    if (it != cache_.end()) return it->second;
    std::string value;
    if (dbf::Table* r = areas::table(areas::byAlias(alias)); r && r->hasField(field) && order <= r->orderCount()) {
        r->setOrder(order);
        if (r->seek(key, false)) value = r->getText(field);
    }
    cache_.emplace(std::move(id), value);
    return value;
}

std::string RegisterNames::partnerName(const dbf::Table& entry, char side) {
    std::string name = find("FORNEC", 1, str(entry.getInt(side == 'R' ? "CLI" : "FOR"), 6), "GUE");
    if (!name.empty()) return name;
    if (partnerWidth_ < 0) {
        partnerWidth_ = 20;
        if (dbf::Table* f = areas::table(areas::byAlias("FORNEC")); f && f->hasField("GUE"))
            partnerWidth_ = f->field(f->fieldIndex("GUE")).length;
    }
    return space(partnerWidth_);
}

std::string RegisterNames::bankName(const dbf::Table& entry) {
    return padr(left(find("BANCOS", 1, entry.getText("BAN"), "DES"), 15), 15);
}

}  // namespace rv::reports
