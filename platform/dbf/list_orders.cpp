/*
 * Supplies two orders that need no index file of their own, and a search that gathers the entries
 * whose key holds a given text. The record order computes its entries from record numbers and the
 * current record count, so it stores none and follows the table as it grows. The list order takes
 * its entries once and borrows the key computation from another order. The search walks an order
 * inside a read bracket, and its result can serve as the entries of a list order.
 */
#include "platform/dbf/list_orders.h"

#include <algorithm>

#include "platform/dbf/table.h"
#include "platform/text/xbase.h"

namespace rv::dbf {

// --- the order in memory ----------------------------------------------------------

EntryOrder::EntryOrder(const Order& base, std::vector<OrderEntry> entries)
    : base_(&base), expr_(base.keyExpression()), size_(base.keySize()) {
    // The unique and descending flags keep their false defaults, so the list sorts ascending and
    // keeps repeated keys whatever the base does. The base is held by pointer and must outlive
    // this object.
    take(std::move(entries));
}

std::string EntryOrder::keyOf(const Table& t, bool* included) const { return base_->keyOf(t, included); }

// --- the record order ------------------------------------------------------------

namespace {
// Zero padding makes text order agree with number order: 9 and 10 become 0000000009 and
// 0000000010, while the bare texts would sort 10 first. Ten digits hold the largest 32-bit number.
std::string recKey(std::uint32_t n) {
    std::string s = std::to_string(n);
    return std::string(s.size() < 10 ? 10 - s.size() : 0, '0') + s;
}
}  // namespace

std::string RecordOrder::keyOf(const Table& t, bool* included) const {
    if (included) *included = true;
    return recKey(t.recNo());
}
std::optional<OrderEntry> RecordOrder::first() {
    if (t_.recCount() == 0) return std::nullopt;
    return OrderEntry{recKey(1), 1};
}
std::optional<OrderEntry> RecordOrder::last() {
    std::uint32_t n = t_.recCount();
    if (n == 0) return std::nullopt;
    return OrderEntry{recKey(n), n};
}
std::optional<OrderEntry> RecordOrder::next(const OrderEntry& at) {
    if (at.recno >= t_.recCount()) return std::nullopt;
    return OrderEntry{recKey(at.recno + 1), at.recno + 1};
}
std::optional<OrderEntry> RecordOrder::prev(const OrderEntry& at) {
    if (at.recno <= 1) return std::nullopt;
    // A position beyond the end steps back to the last record that exists.
    std::uint32_t n = std::min(at.recno - 1, t_.recCount());
    if (n == 0) return std::nullopt;
    return OrderEntry{recKey(n), n};
}
// The entry found need not match the key; the caller compares. With 25 records, 000000002 finds
// record 20.
std::optional<OrderEntry> RecordOrder::seek(const std::string& key) {
    // Keys grow with the record number: the first one from `key` on.
    std::uint32_t lo = 1, hi = t_.recCount() + 1;
    while (lo < hi) {
        std::uint32_t mid = lo + (hi - lo) / 2;
        if (recKey(mid).compare(0, key.size(), key) < 0) lo = mid + 1;
        else hi = mid;
    }
    if (lo > t_.recCount()) return std::nullopt;
    return OrderEntry{recKey(lo), lo};
}
std::optional<OrderEntry> RecordOrder::seekLast(const std::string& key) {
    std::uint32_t lo = 1, hi = t_.recCount() + 1;
    while (lo < hi) {
        std::uint32_t mid = lo + (hi - lo) / 2;
        // Equal prefixes move lo on as well, so it stops one past the last match: with 25 records,
        // 000000002 leaves lo at 26 and gives record 25.
        if (recKey(mid).compare(0, key.size(), key) <= 0) lo = mid + 1;
        else hi = mid;
    }
    if (lo <= 1) return std::nullopt;
    return OrderEntry{recKey(lo - 1), lo - 1};
}

std::vector<OrderEntry> anywhereMatches(Table& t, Order& order, const std::string& text,
                                             const std::string& low, const std::string& high) {
    std::vector<OrderEntry> out;
    const std::string needle = alltrim(text);
    order.beginRead();
    try {
        std::optional<OrderEntry> e = low.empty() ? order.first() : order.seek(low);
        for (; e; e = order.next(*e)) {
            // Stopping here relies on keys that ascend along the walk.
            if (!high.empty() && e->key.compare(0, high.size(), high) > 0) break;
            // The text followed by at least one more character of the key.
            size_t p = e->key.find(needle);
            bool hit = false;
            while (p != std::string::npos) {
                // For AB, the key XAB fails because nothing follows, while XAB with one padding
                // blank is a hit.
                if (p + needle.size() < e->key.size()) {
                    hit = true;
                    break;
                }
                p = e->key.find(needle, p + 1);
            }
            if (!hit) continue;
            if (deletedHidden()) {
                // Asked only for keys that matched, as it moves the table; the position is not
                // restored here.
                t.goTo(e->recno);
                if (t.deleted()) continue;
            }
            out.push_back(*e);
        }
    } catch (...) {
        // The read must be closed on an error too, before it travels on.
        order.endRead();
        throw;
    }
    order.endRead();
    return out;
}

}  // namespace rv::dbf
