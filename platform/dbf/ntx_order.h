#pragma once
// Orders a table can attach: an NTX index file (NtxOrder) and a temporary
// order kept in memory (MemoryOrder, in memory_order.h).
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/dbf/index_keys.h"
#include "platform/dbf/ntx_file.h"
#include "platform/dbf/order.h"

namespace rv::dbf {

class NtxOrder : public Order {
public:
    // Opens an index file for a table (shared when the table is). A key
    // expression the evaluator cannot handle on this table, or a key size that
    // differs from the file's, leaves the order read-only: isWritable() is
    // false and problem() says why, so the table refuses writes instead of
    // writing a wrong index. A file it cannot read is a TableError
    // (DamagedIndex, or the file layer's kind).
    static std::unique_ptr<NtxOrder> open(const std::string& path, const Table& table, bool readOnly = false);

    std::string name() const override { return name_; }
    std::string keyExpression() const override { return file_->header().expression; }
    int keySize() const override { return file_->keySize(); }
    bool isUnique() const override { return file_->header().unique; }
    bool isDescending() const override { return file_->header().descending; }
    bool isWritable() const override { return writable_; }
    // Why the order is read-only ("" when it is not).
    const std::string& problem() const { return problem_; }
    const std::string& path() const { return path_; }
    NtxFile& file() { return *file_; }
    // The compiled key (nullptr when the expression cannot be handled).
    const KeyExpr* keyExpr() const { return key_.get(); }

    std::string keyOf(const Table& t, bool* included = nullptr) const override;
    void insert(const std::string& key, std::uint32_t recno) override;
    void remove(const std::string& key, std::uint32_t recno) override;

    std::optional<OrderEntry> first() override { return file_->first(); }
    std::optional<OrderEntry> last() override { return file_->last(); }
    std::optional<OrderEntry> next(const OrderEntry& at) override { return file_->next(at); }
    std::optional<OrderEntry> prev(const OrderEntry& at) override { return file_->prev(at); }
    std::optional<OrderEntry> seek(const std::string& key) override { return file_->seek(key); }
    std::optional<OrderEntry> seekLast(const std::string& key) override { return file_->seekLast(key); }

    void beginWrite() override { file_->beginWrite(); }
    void endWrite() override { file_->endWrite(); }
    void beginRead() override { file_->beginRead(); }
    void endRead() override { file_->endRead(); }
    void flush() override { file_->flush(); }
    void transactionEnded(bool committed) noexcept override {
        file_->transactionEnded(committed);
        if (!committed) keyByRec_.clear();
    }
    void setSoleWriter(bool sole) override {
        soleWriter_ = sole;
        file_->setSoleWriter(sole);
    }
    bool readAhead(const OrderEntry& at, bool forward, std::size_t n, std::vector<OrderEntry>& out,
                   std::uint64_t& token) override {
        return file_->readAhead(at, forward, n, out, token);
    }
    bool unchangedSince(std::uint64_t token) override { return file_->unchangedSince(token); }

    // Opens the file again (after it was rebuilt and renamed into place).
    void reopen();

private:
    NtxOrder() = default;
    void refuseWrite() const;
    std::string path_, name_, problem_;
    std::unique_ptr<NtxFile> file_;
    std::unique_ptr<KeyExpr> key_;
    bool writable_ = true;
    bool readOnly_ = false;
    bool shared_ = true;
    bool soleWriter_ = false;
    const Table* plannedFor_ = nullptr;  // the table whose record layout the key is planned on
    mutable std::unordered_map<std::uint32_t, std::string> keyByRec_;  // read-only fallback
};

}  // namespace rv::dbf
