#include "platform/dbf/memory_order.h"

#include <algorithm>
#include <cstring>

#include "platform/dbf/index_build.h"
#include "platform/dbf/table.h"

namespace rv::dbf {

std::unique_ptr<MemoryOrder> MemoryOrder::build(Table& t, const std::string& expression, const Options& opts) {
    KeyExpr k(expression, opts.condition, t.path());
    measureKey(t, k);
    std::unique_ptr<MemoryOrder> o(new MemoryOrder(std::move(k)));
    o->name_ = opts.name;
    o->unique_ = opts.unique;
    o->descending_ = opts.descending;
    std::vector<KeyExpr*> keys{&o->key_};
    std::vector<std::vector<OrderEntry>> out(1);
    collectKeys(t, keys, out);
    o->entries_ = std::move(out[0]);
    auto cmp = [&](const OrderEntry& a, const OrderEntry& b) {
        int c = std::memcmp(a.key.data(), b.key.data(), a.key.size());
        if (c != 0) return o->descending_ ? c > 0 : c < 0;
        return a.recno < b.recno;
    };
    std::sort(o->entries_.begin(), o->entries_.end(), cmp);
    if (o->unique_) {
        auto last = std::unique(o->entries_.begin(), o->entries_.end(),
                                [](const OrderEntry& a, const OrderEntry& b) { return a.key == b.key; });
        o->entries_.erase(last, o->entries_.end());
    }
    return o;
}

int MemoryOrder::cmpPrefix(const std::string& key, const std::string& value) const {
    size_t n = std::min(value.size(), key.size());
    int c = std::memcmp(key.data(), value.data(), n);
    if (c == 0 && value.size() > key.size()) c = -1;
    c = c < 0 ? -1 : c > 0 ? 1 : 0;
    return descending_ ? -c : c;
}

bool MemoryOrder::less(const OrderEntry& a, const std::string& key, std::uint32_t recno) const {
    int c = cmpPrefix(a.key, key);
    if (c != 0) return c < 0;
    return a.recno < recno;
}

std::vector<OrderEntry>::iterator MemoryOrder::lower(const std::string& key, std::uint32_t recno) {
    return std::lower_bound(entries_.begin(), entries_.end(), 0, [&](const OrderEntry& e, int) {
        return less(e, key, recno);
    });
}

void MemoryOrder::insert(const std::string& key, std::uint32_t recno) {
    std::string k = key;
    k.resize(size_t(key_.size()), ' ');
    auto it = lower(k, recno);
    if (it != entries_.end() && it->key == k && it->recno == recno) return;
    if (unique_) {
        auto f = lower(k, 0);
        if (f != entries_.end() && f->key == k) return;
    }
    entries_.insert(it, OrderEntry{k, recno});
}

void MemoryOrder::remove(const std::string& key, std::uint32_t recno) {
    std::string k = key;
    k.resize(size_t(key_.size()), ' ');
    auto it = lower(k, recno);
    if (it != entries_.end() && it->key == k && it->recno == recno) entries_.erase(it);
}

std::optional<OrderEntry> MemoryOrder::first() {
    if (entries_.empty()) return std::nullopt;
    return entries_.front();
}

std::optional<OrderEntry> MemoryOrder::last() {
    if (entries_.empty()) return std::nullopt;
    return entries_.back();
}

std::optional<OrderEntry> MemoryOrder::next(const OrderEntry& at) {
    auto it = lower(at.key, at.recno);
    if (it != entries_.end() && it->key == at.key && it->recno == at.recno) ++it;
    if (it == entries_.end()) return std::nullopt;
    return *it;
}

std::optional<OrderEntry> MemoryOrder::prev(const OrderEntry& at) {
    auto it = lower(at.key, at.recno);
    if (it == entries_.begin()) return std::nullopt;
    return *(it - 1);
}

std::optional<OrderEntry> MemoryOrder::seek(const std::string& key) {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), 0,
                               [&](const OrderEntry& e, int) { return cmpPrefix(e.key.substr(0, key.size()), key) < 0; });
    if (it == entries_.end()) return std::nullopt;
    return *it;
}

std::optional<OrderEntry> MemoryOrder::seekLast(const std::string& key) {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), 0,
                               [&](const OrderEntry& e, int) { return cmpPrefix(e.key.substr(0, key.size()), key) <= 0; });
    if (it == entries_.begin()) return std::nullopt;
    return *(it - 1);
}

}  // namespace rv::dbf
