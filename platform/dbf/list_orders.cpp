#include "platform/dbf/list_orders.h"

#include <algorithm>

#include "platform/dbf/table.h"
#include "platform/text/xbase.h"

namespace rv::dbf {

// --- the order in memory ----------------------------------------------------------

EntryOrder::EntryOrder(const Order& base, std::vector<OrderEntry> entries)
    : base_(&base), expr_(base.keyExpression()), size_(base.keySize()), entries_(std::move(entries)) {}

std::string EntryOrder::keyOf(const Table& t, bool* included) const { return base_->keyOf(t, included); }

std::vector<OrderEntry>::iterator EntryOrder::lower(const std::string& key, std::uint32_t recno) {
    return std::lower_bound(entries_.begin(), entries_.end(), std::make_pair(key, recno),
                            [](const OrderEntry& a, const std::pair<std::string, std::uint32_t>& b) {
                                int c = a.key.compare(b.first);
                                return c < 0 || (c == 0 && a.recno < b.second);
                            });
}

void EntryOrder::insert(const std::string& key, std::uint32_t recno) {
    // Only records already in the search follow their new keys.
    (void)key;
    (void)recno;
}

void EntryOrder::remove(const std::string& key, std::uint32_t recno) {
    auto it = lower(key, recno);
    if (it != entries_.end() && it->key == key && it->recno == recno) entries_.erase(it);
}

std::optional<OrderEntry> EntryOrder::first() {
    if (entries_.empty()) return std::nullopt;
    return entries_.front();
}
std::optional<OrderEntry> EntryOrder::last() {
    if (entries_.empty()) return std::nullopt;
    return entries_.back();
}
std::optional<OrderEntry> EntryOrder::next(const OrderEntry& at) {
    auto it = std::upper_bound(entries_.begin(), entries_.end(), at, [](const OrderEntry& a, const OrderEntry& b) {
        int c = a.key.compare(b.key);
        return c < 0 || (c == 0 && a.recno < b.recno);
    });
    if (it == entries_.end()) return std::nullopt;
    return *it;
}
std::optional<OrderEntry> EntryOrder::prev(const OrderEntry& at) {
    auto it = lower(at.key, at.recno);
    if (it == entries_.begin()) return std::nullopt;
    return *(it - 1);
}
std::optional<OrderEntry> EntryOrder::seek(const std::string& key) {
    auto it = std::find_if(std::lower_bound(entries_.begin(), entries_.end(), key,
                                            [&](const OrderEntry& a, const std::string& k) {
                                                return a.key.compare(0, k.size(), k) < 0;
                                            }),
                           entries_.end(), [](const OrderEntry&) { return true; });
    if (it == entries_.end()) return std::nullopt;
    return *it;
}
std::optional<OrderEntry> EntryOrder::seekLast(const std::string& key) {
    auto it = std::upper_bound(entries_.begin(), entries_.end(), key, [&](const std::string& k, const OrderEntry& a) {
        return a.key.compare(0, k.size(), k) > 0;
    });
    if (it == entries_.begin()) return std::nullopt;
    return *(it - 1);
}

// --- the record order ------------------------------------------------------------

namespace {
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
    std::uint32_t n = std::min(at.recno - 1, t_.recCount());
    if (n == 0) return std::nullopt;
    return OrderEntry{recKey(n), n};
}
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
            if (!high.empty() && e->key.compare(0, high.size(), high) > 0) break;
            // The text followed by at least one more character of the key.
            size_t p = e->key.find(needle);
            bool hit = false;
            while (p != std::string::npos) {
                if (p + needle.size() < e->key.size()) {
                    hit = true;
                    break;
                }
                p = e->key.find(needle, p + 1);
            }
            if (!hit) continue;
            if (deletedHidden()) {
                t.goTo(e->recno);
                if (t.deleted()) continue;
            }
            out.push_back(*e);
        }
    } catch (...) {
        order.endRead();
        throw;
    }
    order.endRead();
    return out;
}

}  // namespace rv::dbf
