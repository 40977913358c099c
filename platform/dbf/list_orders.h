#pragma once
// Orders over a table that live only in memory and are never written: the
// record order of a table without an index, and an order over a fixed list
// of entries (the result of a search), with the search that makes one.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dbf/memory_order.h"
#include "platform/dbf/order.h"

namespace rv::dbf {

class Table;

// An order held in memory from a list of entries (sorted by key, then record
// number); its key comes from another order. The anywhere search builds one
// from the list's order; nothing is written anywhere.
class EntryOrder : public SortedOrder {
public:
    EntryOrder(const Order& base, std::vector<OrderEntry> entries);
    std::string name() const override { return "TEMP"; }
    std::string keyExpression() const override { return expr_; }
    int keySize() const override { return size_; }
    std::string keyOf(const Table& t, bool* included = nullptr) const override;
    // Only the records already in the list follow their new keys.
    void insert(const std::string&, std::uint32_t) override {}

private:
    const Order* base_;
    std::string expr_;
    int size_;
};

// The record order of a table (no index) as an order: each record's key is
// its record number as a 10-digit text.
class RecordOrder : public Order {
public:
    explicit RecordOrder(Table& t) : t_(t) {}
    std::string name() const override { return {}; }
    std::string keyExpression() const override { return "RECNO()"; }
    int keySize() const override { return 10; }
    bool isUnique() const override { return true; }
    bool isDescending() const override { return false; }
    bool isWritable() const override { return true; }
    std::string keyOf(const Table& t, bool* included = nullptr) const override;
    void insert(const std::string&, std::uint32_t) override {}
    void remove(const std::string&, std::uint32_t) override {}
    std::optional<OrderEntry> first() override;
    std::optional<OrderEntry> last() override;
    std::optional<OrderEntry> next(const OrderEntry& at) override;
    std::optional<OrderEntry> prev(const OrderEntry& at) override;
    std::optional<OrderEntry> seek(const std::string& key) override;
    std::optional<OrderEntry> seekLast(const std::string& key) override;

private:
    Table& t_;
};

// Keys of `order` whose key contains `text` (bytes, literally) followed by
// at least one more character, scanned from the top, within [low, high]
// (prefix bounds: a key is inside when its first low.size() bytes are >= low
// and its first high.size() bytes are <= high; empty: no bound). Deleted
// records are left out when deleted records are hidden.
std::vector<OrderEntry> anywhereMatches(Table& t, Order& order, const std::string& text,
                                             const std::string& low = {}, const std::string& high = {});

}  // namespace rv::dbf
