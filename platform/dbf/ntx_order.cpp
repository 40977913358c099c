/*
 * Ties an index file to a table. Opening compiles the key expression from the file's header and
 * measures it against the table; the outcome decides how keys are produced later and whether
 * writes are accepted. keyOf() then takes the record's bytes when the key is planned, the
 * evaluator when it is only compiled, and the file's own entries when there is no key.
 */
#include "platform/dbf/ntx_order.h"

#include <algorithm>
#include <filesystem>

#include "platform/dbf/osfile.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"

namespace rv::dbf {

namespace {
std::string baseName(const std::string& path) {
    return asciiUpper(std::filesystem::path(path).stem().string());
}
}  // namespace

std::unique_ptr<NtxOrder> NtxOrder::open(const std::string& pathIn, const Table& table, bool readOnly) {
    std::unique_ptr<NtxOrder> o(new NtxOrder);
    // The file's name is found without regard to case.
    std::string path = os::findFile(pathIn).value_or(pathIn);
    o->path_ = path;
    o->name_ = baseName(path);
    o->readOnly_ = readOnly || table.mode() == OpenMode::ReadOnly;
    o->shared_ = table.isShared();
    o->file_ = NtxFile::open(path, o->readOnly_);
    o->file_->setShared(o->shared_);
    const NtxHeader& h = o->file_->header();
    std::string why;
    try {
        auto k = std::make_unique<KeyExpr>(h.expression, std::string(), path);
        k->measure(table);
        // With a measured size of 10 and a header size of 8, why is filled, so planning is skipped
        // and key_ stays null.
        if (k->size() != h.keySize)
            why = "a chave tem " + std::to_string(k->size()) + " caracteres e o arquivo " + std::to_string(h.keySize);
        // Must follow the comparison above, which needs the measured size.
        k->setSize(h.keySize, h.decimals);
        // Keys made of field slices come straight from the record's bytes.
        if (why.empty() && k->plan(table.fields())) o->plannedFor_ = &table;
        if (why.empty()) o->key_ = std::move(k);
    } catch (const TableError& e) {
        // Only an unusable key degrades to read-only; other errors abort the opening.
        if (e.kind() != TableError::Kind::BadKey) throw;
        why = e.what();
    }
    if (!why.empty()) {
        o->writable_ = false;
        o->problem_ = "Índice "_cp + o->name_ + ": expressão de chave não suportada ("_cp + h.expression +
                      "): " + why + ". A tabela fica somente para leitura."_cp;
    }
    // Here problem_ may stay empty, and refuseWrite() then falls back to a generic message.
    if (o->readOnly_) o->writable_ = false;
    return o;
}

void NtxOrder::reopen() {
    file_ = NtxFile::open(path_, readOnly_);
    file_->setShared(shared_);
    // The new NtxFile knows nothing of the old one's settings, so both are applied again.
    file_->setSoleWriter(soleWriter_);
    keyByRec_.clear();
}

std::string NtxOrder::keyOf(const Table& t, bool* included) const {
    // The plan fits one table's record layout, so another Table object goes through the evaluator.
    if (key_ && plannedFor_ == &t) {
        if (included) *included = true;
        return key_->keyOfRecord(t.record());
    }
    if (key_) return key_->key(t, included);
    // The expression cannot be evaluated: find the record's key in the file.
    if (included) *included = true;
    std::uint32_t rec = t.recNo();
    auto it = keyByRec_.find(rec);
    // A miss rebuilds the whole map from the file; a record still absent gets a blank key of full
    // size.
    if (it == keyByRec_.end()) {
        keyByRec_.clear();
        for (auto& e : file_->entries()) keyByRec_[e.recno] = e.key;
        it = keyByRec_.find(rec);
        if (it == keyByRec_.end()) return std::string(size_t(keySize()), ' ');
    }
    return it->second;
}

void NtxOrder::refuseWrite() const {
    if (!writable_)
        throw TableError(TableError::Kind::ReadOnly, path_,
                         problem_.empty() ? "Índice "_cp + name_ + " somente para leitura" : problem_);
}

void NtxOrder::insert(const std::string& key, std::uint32_t recno) {
    refuseWrite();
    file_->insert(key, recno);
}

void NtxOrder::remove(const std::string& key, std::uint32_t recno) {
    refuseWrite();
    file_->remove(key, recno);
}

}  // namespace rv::dbf
