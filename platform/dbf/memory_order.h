#pragma once
// A temporary order kept in memory: a sorted vector of (key, record number),
// for the searches and listings that order a table by an expression of their
// own. Nothing is written anywhere; the order lives as long as the object.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dbf/index_keys.h"
#include "platform/dbf/order.h"

namespace rv::dbf {

class Table;

// Entries sorted by key, then record number, held in memory: the navigation
// of every order that lives only in memory (a built temporary order, the
// list of a search).
class SortedOrder : public Order {
public:
    bool isUnique() const override { return unique_; }
    bool isDescending() const override { return descending_; }
    bool isWritable() const override { return true; }

    void insert(const std::string& key, std::uint32_t recno) override;
    void remove(const std::string& key, std::uint32_t recno) override;

    std::optional<OrderEntry> first() override;
    std::optional<OrderEntry> last() override;
    std::optional<OrderEntry> next(const OrderEntry& at) override;
    std::optional<OrderEntry> prev(const OrderEntry& at) override;
    std::optional<OrderEntry> seek(const std::string& key) override;
    std::optional<OrderEntry> seekLast(const std::string& key) override;

    std::size_t size() const { return entries_.size(); }

    // Entries after (before) `at` straight from memory; the token is the
    // order's count of changes.
    bool readAhead(const OrderEntry& at, bool forward, std::size_t n, std::vector<OrderEntry>& out,
                   std::uint64_t& token) override;
    bool unchangedSince(std::uint64_t token) override { return token == changes_; }

protected:
    SortedOrder() = default;
    // Sorts `entries` (dropping repeated keys when unique) and keeps them.
    void take(std::vector<OrderEntry> entries);

    bool unique_ = false, descending_ = false;

private:
    bool less(const OrderEntry& a, const std::string& key, std::uint32_t recno) const;
    int cmpPrefix(const std::string& key, const std::string& value) const;
    std::vector<OrderEntry>::iterator lower(const std::string& key, std::uint32_t recno);

    std::vector<OrderEntry> entries_;
    std::uint64_t changes_ = 0;
};

class MemoryOrder : public SortedOrder {
public:
    struct Options {
        std::string condition;  // records for which it is false are left out
        bool unique = false;
        bool descending = false;
        std::string name = "TEMP";
    };
    // Builds the order over every record of the table (deleted ones too, as
    // index files keep them); the table's position is kept. An expression
    // that cannot be evaluated on the table is a TableError of kind BadKey.
    static std::unique_ptr<MemoryOrder> build(Table& t, const std::string& expression, const Options& opts);
    static std::unique_ptr<MemoryOrder> build(Table& t, const std::string& expression) {
        return build(t, expression, Options{});
    }

    std::string name() const override { return name_; }
    std::string keyExpression() const override { return key_.expression(); }
    int keySize() const override { return key_.size(); }
    std::string keyOf(const Table& t, bool* included = nullptr) const override { return key_.key(t, included); }

private:
    explicit MemoryOrder(KeyExpr k) : key_(std::move(k)) {}

    KeyExpr key_;
    std::string name_;
};

}  // namespace rv::dbf
