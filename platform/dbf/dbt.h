#pragma once
// dBASE III memo file (.DBT): 512-byte blocks; block 0 holds the next free
// block number (32-bit little-endian) in its first four bytes; a memo is text
// up to the first 0x1A byte, padded to its last block.
//
// The end mark written is the one the file's memos already end with (one
// 0x1A, as other writers do, or two; two in a file without memos): readers
// take it from the file's last memo. Other writers store a text of exactly
// whole blocks with no end mark, so a memo's length as read says nothing of
// the blocks it owns: a memo is rewritten in place only within its first
// block, or over blocks known to be free (its first block is the last one
// in use); otherwise the new text goes to the end of the file.
#include <cstdint>
#include <string>

#include "platform/dbf/osfile.h"

namespace rv::dbf {

class MemoFile {
public:
    static constexpr std::uint32_t kBlockSize = 512;

    // Creates an empty memo file (header block only).
    static void create(const std::string& path);

    MemoFile(const std::string& path, bool writable);

    const std::string& path() const { return file_.path(); }

    // The text of the memo starting at `block`; block 0 is an empty memo.
    // Corrupt when the block lies past the end of the file.
    std::string read(std::uint32_t block) const;
    // Writes `text` and returns its block (0 for empty text). `oldBlock` is the
    // memo the field pointed to; it is reused when the text fits.
    std::uint32_t write(std::uint32_t oldBlock, const std::string& text);
    // Allocates and writes without trying to reuse (copies, packs).
    std::uint32_t append(const std::string& text);
    // Empties the file (zap).
    void clear();
    void sync();
    void close() { file_.close(); }
    bool dirty() const { return dirty_; }
    // The writes reached the disk with a transaction's commit.
    void markSynced() { dirty_ = false; }

private:
    std::uint32_t nextFree() const;
    // 0x1A once or twice, as the file's last memo ends.
    std::string endMark() const;
    // Writes text and end mark (`data`) at the end of the file, or from
    // `oldBlock` on when every block after it is free.
    std::uint32_t place(std::uint32_t oldBlock, std::string data);
    void lockHeader();
    void unlockHeader();

    os::File file_;
    bool dirty_ = false;
};

}  // namespace rv::dbf
