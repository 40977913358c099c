#pragma once
// An index order over a table: the contract between the table (records,
// navigation, writes) and the index files or temporary orders that sort it.
//
// Keys are byte strings of the order's fixed key size, compared as unsigned
// bytes; entries are (key, record number) pairs kept sorted by key and then by
// record number. Deleted records keep their entries (navigation hides them).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rv::dbf {

class Table;

struct OrderEntry {
    std::string key;
    std::uint32_t recno = 0;
};

class Order {
public:
    virtual ~Order() = default;

    // Upper-case base name of the order (the index file's name without folder
    // and extension, e.g. "DXO1"); used to select an order by name.
    virtual std::string name() const = 0;
    virtual std::string keyExpression() const = 0;
    virtual int keySize() const = 0;
    virtual bool isUnique() const = 0;
    virtual bool isDescending() const = 0;
    // False for orders that cannot be written (a key the evaluator cannot
    // handle): the table then refuses writes.
    virtual bool isWritable() const = 0;

    // The key of the table's current record buffer, padded or cut to keySize().
    // `included` is set false when the order's condition excludes the record.
    virtual std::string keyOf(const Table& t, bool* included = nullptr) const = 0;

    // Maintenance, called by the table when a record is committed.
    virtual void insert(const std::string& key, std::uint32_t recno) = 0;
    virtual void remove(const std::string& key, std::uint32_t recno) = 0;

    // Navigation in key order. seek() lands on the first entry whose key is
    // >= `key` compared over key.size() bytes (so a shorter value finds the
    // first key that begins with it, or the next above); seekLast() on the
    // last entry whose first key.size() bytes are <= `key`.
    virtual std::optional<OrderEntry> first() = 0;
    virtual std::optional<OrderEntry> last() = 0;
    virtual std::optional<OrderEntry> next(const OrderEntry& at) = 0;
    virtual std::optional<OrderEntry> prev(const OrderEntry& at) = 0;
    virtual std::optional<OrderEntry> seek(const std::string& key) = 0;
    virtual std::optional<OrderEntry> seekLast(const std::string& key) = 0;

    // Sharing between workstations: the table brackets a commit's removes and
    // inserts with beginWrite()/endWrite(), and a navigation step with
    // beginRead()/endRead(). An order may re-read its pages when another
    // writer changed the file in between.
    virtual void beginWrite() {}
    virtual void endWrite() {}
    virtual void beginRead() {}
    virtual void endRead() {}

    // Flush to disk (commit and close).
    virtual void flush() {}

    // The engine transaction the table's writes took part in ended: what
    // the order kept in memory is still good when committed, not when
    // rolled back.
    virtual void transactionEnded(bool committed) noexcept { (void)committed; }

    // Told by the table while it holds its file lock: nobody else writes the
    // order meanwhile, so what was read under the lock stays good.
    virtual void setSoleWriter(bool sole) { (void)sole; }

    // Reading ahead, for scans: up to `n` entries after `at` (before it when
    // !forward) read in one go into `out`, and a token that stays valid while
    // nobody changes the order; false when the order does not read ahead.
    virtual bool readAhead(const OrderEntry& at, bool forward, std::size_t n, std::vector<OrderEntry>& out,
                           std::uint64_t& token) {
        (void)at, (void)forward, (void)n, (void)out, (void)token;
        return false;
    }
    // Whether entries read ahead under `token` are still exactly what a
    // fresh read would give.
    virtual bool unchangedSince(std::uint64_t token) {
        (void)token;
        return false;
    }
};

}  // namespace rv::dbf
