#include "reports/entry_listing.h"

#include <algorithm>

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

namespace {

// What the walk makes of one record of the window.
struct Verdict {
    enum State : std::uint8_t { Unread, Hidden, PastEnd, Skipped, Listed } state = Unread;
    std::string group;
    Money amount;
};

// Adds a listed row to the selection (a new group when its value changes).
void take(EntrySelection& sel, ListedGroup*& open, std::uint32_t recno, std::string value, Money amount) {
    if (!open || open->value != value) {
        sel.groups.push_back(ListedGroup{std::move(value), {}, {}});
        open = &sel.groups.back();
    }
    open->rows.push_back(ListedRow{recno, amount});
    open->total += amount;
    sel.total += amount;
}

// Rows walked in the order before the rest of a long window is read in the
// file's order.
constexpr std::size_t kWalkedFirst = 2048;
// Records read in one stretch of the file's order.
constexpr std::size_t kFileStretch = 8192;

// The rest of the window from `entries` (the order's entries from where the
// walk stands), read in the file's order: the records come in long
// stretches instead of one call each (a window over dates lies scattered
// across the file), each judged as the walk judges it, then the verdicts
// are taken in the order's sequence up to the first row past the window.
// The table is left where the walk would have left it.
void selectInFileOrder(dbf::Table& t, const std::vector<dbf::OrderEntry>& entries, const EntryListingDef& desc,
                       EntrySelection& sel, ListedGroup*& open) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> byRecord;  // record, position in the order
    byRecord.reserve(entries.size());
    for (std::uint32_t i = 0; i < entries.size(); ++i) byRecord.emplace_back(entries[i].recno, i);
    std::sort(byRecord.begin(), byRecord.end());
    std::vector<Verdict> verdicts(entries.size());
    const bool hideDeleted = dbf::deletedHidden();
    dbf::PrefetchScope prefetched(t);
    for (std::size_t at = 0; at < byRecord.size(); at += kFileStretch) {
        const std::size_t end = std::min(byRecord.size(), at + kFileStretch);
        std::vector<std::uint32_t> recnos;
        recnos.reserve(end - at);
        for (std::size_t k = at; k < end; ++k) recnos.push_back(byRecord[k].first);
        t.endPrefetch();
        t.prefetch(std::move(recnos));
        for (std::size_t k = at; k < end; ++k) {
            Verdict& v = verdicts[byRecord[k].second];
            t.goTo(byRecord[k].first);
            if (t.eof() || (hideDeleted && t.deleted()) || (t.hasFilter() && !t.filter()(t))) {
                v.state = Verdict::Hidden;
            } else if (desc.pastEnd && desc.pastEnd(t)) {
                v.state = Verdict::PastEnd;
            } else if (desc.skip && desc.skip(t)) {
                v.state = Verdict::Skipped;
            } else {
                v.state = Verdict::Listed;
                v.group = desc.group ? desc.group(t) : std::string();
                v.amount = desc.amount(t);
            }
        }
    }
    t.endPrefetch();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Verdict& v = verdicts[i];
        if (v.state == Verdict::Hidden) continue;
        if (v.state == Verdict::PastEnd) {
            t.goTo(entries[i].recno);
            return;
        }
        sel.windowEmpty = false;
        if (v.state == Verdict::Listed) take(sel, open, entries[i].recno, std::move(v.group), v.amount);
    }
    t.goTo(t.recCount() + 1);  // past the last record, as a walk off the end
}

}  // namespace

EntrySelection selectEntries(dbf::Table& t, const EntryListingDef& desc) {
    dbf::SortedOrder* memory = nullptr;
    if (!desc.orderKey.empty()) {
        std::unique_ptr<dbf::MemoryOrder> order = dbf::MemoryOrder::build(t, desc.orderKey);
        memory = order.get();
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
    std::size_t walked = 0;
    for (; !t.eof(); t.skip()) {
        if (memory && ++walked > kWalkedFirst) {
            // A long window of an order held in memory: the rest in the
            // file's order.
            std::vector<dbf::OrderEntry> rest{dbf::OrderEntry{t.currentKey(), t.recNo()}};
            std::vector<dbf::OrderEntry> more;
            std::uint64_t token = 0;
            memory->readAhead(rest.front(), true, memory->size(), more, token);
            rest.insert(rest.end(), more.begin(), more.end());
            selectInFileOrder(t, rest, desc, sel, open);
            return sel;
        }
        if (desc.pastEnd && desc.pastEnd(t)) break;
        sel.windowEmpty = false;
        if (desc.skip && desc.skip(t)) continue;
        take(sel, open, t.recNo(), desc.group ? desc.group(t) : std::string(), desc.amount(t));
    }
    return sel;
}

bool renderEntries(ReportPage& page, CsvText& csv, dbf::Table& t, const EntrySelection& sel, const EntryLayout& layout) {
    for (const std::string& title : layout.csvTitles) csv.field(title);
    csv.endLine();
    // The records are read ahead in stretches of rows, about 8 MB of
    // records at a time, in the file's order (near ones in one read): a
    // long listing's rows lie scattered across the file, and enough of them
    // at once lie close together.
    const std::size_t kAhead = std::max<std::size_t>(256, (std::size_t(8) << 20) / std::max<std::size_t>(1, t.record().size()));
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
