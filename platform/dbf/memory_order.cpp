/*
 * Builds and navigates orders held as one sorted vector. Building measures the key, collects an
 * entry for the records of the table and hands them to take(), which sorts them. Later inserts and
 * removals find their place by binary search, so the comparison used there must agree with the one
 * used for sorting. Navigation takes an entry rather than an index, so it still works after that
 * entry has been removed. A change counter lets holders of entries read ahead learn that the
 * vector has changed since.
 */
#include "platform/dbf/memory_order.h"

#include <algorithm>
#include <cstring>

#include "platform/dbf/index_build.h"
#include "platform/dbf/table.h"

namespace rv::dbf {

std::unique_ptr<MemoryOrder> MemoryOrder::build(Table& t, const std::string& expression, const Options& opts) {
    KeyExpr k(expression, opts.condition, t.path());
    // The key size must be known before keys are collected, since keys are padded or cut to it.
    measureKey(t, k);
    std::unique_ptr<MemoryOrder> o(new MemoryOrder(std::move(k)));
    o->name_ = opts.name;
    o->unique_ = opts.unique;
    o->descending_ = opts.descending;
    // Points at the key inside the new object, as k has been moved from. The flags above must be
    // set before take(), which sorts and drops repeats by them.
    std::vector<KeyExpr*> keys{&o->key_};
    std::vector<std::vector<OrderEntry>> out(1);
    collectKeys(t, keys, out);
    o->take(std::move(out[0]));
    return o;
}

void SortedOrder::take(std::vector<OrderEntry> entries) {
    entries_ = std::move(entries);
    ++changes_;
    // Bytes compare as unsigned, and a key that is a prefix of another counts as smaller.
    // Descending turns round the keys only; record numbers still ascend within equal keys.
    auto cmp = [&](const OrderEntry& a, const OrderEntry& b) {
        int c = std::memcmp(a.key.data(), b.key.data(), std::min(a.key.size(), b.key.size()));
        if (c == 0 && a.key.size() != b.key.size()) c = a.key.size() < b.key.size() ? -1 : 1;
        if (c != 0) return descending_ ? c > 0 : c < 0;
        return a.recno < b.recno;
    };
    std::sort(entries_.begin(), entries_.end(), cmp);
    // Equal keys are adjacent after the sort and the first one stays, so of records 3 and 1 with
    // the same key, record 1 is kept.
    if (unique_) {
        auto last = std::unique(entries_.begin(), entries_.end(),
                                [](const OrderEntry& a, const OrderEntry& b) { return a.key == b.key; });
        entries_.erase(last, entries_.end());
    }
}

// A key that begins with the value counts as equal: ABC against AB gives 0, but AB against ABC
// gives -1. Descending flips the sign, so a negative result means earlier in the vector either
// way.
int SortedOrder::cmpPrefix(const std::string& key, const std::string& value) const {
    size_t n = std::min(value.size(), key.size());
    int c = std::memcmp(key.data(), value.data(), n);
    if (c == 0 && value.size() > key.size()) c = -1;
    c = c < 0 ? -1 : c > 0 ? 1 : 0;
    return descending_ ? -c : c;
}

bool SortedOrder::less(const OrderEntry& a, const std::string& key, std::uint32_t recno) const {
    int c = cmpPrefix(a.key, key);
    if (c != 0) return c < 0;
    return a.recno < recno;
}

std::vector<OrderEntry>::iterator SortedOrder::lower(const std::string& key, std::uint32_t recno) {
    // The 0 is a placeholder the algorithm requires; the real target is captured by the lambda.
    return std::lower_bound(entries_.begin(), entries_.end(), 0, [&](const OrderEntry& e, int) {
        return less(e, key, recno);
    });
}

void SortedOrder::insert(const std::string& key, std::uint32_t recno) {
    std::string k = key;
    // Stored keys have the full key size, so the exact comparisons below need the same padding.
    k.resize(size_t(keySize()), ' ');
    auto it = lower(k, recno);
    if (it != entries_.end() && it->key == k && it->recno == recno) return;
    if (unique_) {
        // Record number 0 sorts before the real ones, so this lands on the first entry with the
        // key, whichever record holds it.
        auto f = lower(k, 0);
        if (f != entries_.end() && f->key == k) return;
    }
    entries_.insert(it, OrderEntry{k, recno});
    ++changes_;
}

void SortedOrder::remove(const std::string& key, std::uint32_t recno) {
    std::string k = key;
    k.resize(size_t(keySize()), ' ');
    auto it = lower(k, recno);
    if (it != entries_.end() && it->key == k && it->recno == recno) {
        entries_.erase(it);
        ++changes_;
    }
}

// Gives up to n entries, nearest first in both directions: from the third of five, forward gives
// the fourth and fifth, backward the second and first. The token is the change count at the time
// of reading.
bool SortedOrder::readAhead(const OrderEntry& at, bool forward, std::size_t n, std::vector<OrderEntry>& out,
                            std::uint64_t& token) {
    out.clear();
    auto it = lower(at.key, at.recno);
    if (forward) {
        if (it != entries_.end() && it->key == at.key && it->recno == at.recno) ++it;
        for (; it != entries_.end() && out.size() < n; ++it) out.push_back(*it);
    } else {
        while (it != entries_.begin() && out.size() < n) out.push_back(*--it);
    }
    token = changes_;
    return true;
}

std::optional<OrderEntry> SortedOrder::first() {
    if (entries_.empty()) return std::nullopt;
    return entries_.front();
}

std::optional<OrderEntry> SortedOrder::last() {
    if (entries_.empty()) return std::nullopt;
    return entries_.back();
}

std::optional<OrderEntry> SortedOrder::next(const OrderEntry& at) {
    auto it = lower(at.key, at.recno);
    // Steps over the entry only if it is still there; once removed, the search already lands on
    // its successor.
    if (it != entries_.end() && it->key == at.key && it->recno == at.recno) ++it;
    if (it == entries_.end()) return std::nullopt;
    return *it;
}

std::optional<OrderEntry> SortedOrder::prev(const OrderEntry& at) {
    auto it = lower(at.key, at.recno);
    if (it == entries_.begin()) return std::nullopt;
    return *(it - 1);
}

// Finds the first entry whose leading part is not before the key, which may be no match. Among
// AB1, AB2 and AC1, AB gives AB1 and ABX gives AC1.
std::optional<OrderEntry> SortedOrder::seek(const std::string& key) {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), 0,
                               [&](const OrderEntry& e, int) { return cmpPrefix(e.key.substr(0, key.size()), key) < 0; });
    if (it == entries_.end()) return std::nullopt;
    return *it;
}

// Passes equal prefixes too and then steps back one: among AB1, AB2 and AC1, AB stops at AC1 and
// returns AB2.
std::optional<OrderEntry> SortedOrder::seekLast(const std::string& key) {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), 0,
                               [&](const OrderEntry& e, int) { return cmpPrefix(e.key.substr(0, key.size()), key) <= 0; });
    if (it == entries_.begin()) return std::nullopt;
    return *(it - 1);
}

}  // namespace rv::dbf
