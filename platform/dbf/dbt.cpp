#include "platform/dbf/dbt.h"

#include "platform/dbf/bytes.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/dbf/error.h"
#include "platform/text/cp1252.h"

namespace rv::dbf {

namespace {

// The byte of the memo file locked while a new memo is given its blocks, so two
// writers never take the same free blocks. Held for the length of one write.
constexpr std::uint64_t kAllocLockOffset = 1000000000ULL;
// No memo of this format is anywhere near this long; a longer run without the
// end mark is a damaged file, not a text.
constexpr std::size_t kMaxMemo = 16u << 20;

using bytes::getU32;
using bytes::putU32;

std::uint32_t blocksFor(std::size_t bytes) {
    return static_cast<std::uint32_t>((bytes + MemoFile::kBlockSize - 1) / MemoFile::kBlockSize);
}

[[noreturn]] void corrupt(const std::string& path, const std::string& why) {
    throw TableError(TableError::Kind::Corrupt, path,
                     "Arquivo de memo danificado ("_cp + why + "): " + path);
}

}  // namespace

void MemoFile::create(const std::string& path) {
    os::File f = os::File::create(path);
    std::vector<unsigned char> block(kBlockSize, 0);
    putU32(block.data(), 1);
    block[16] = 0x03;  // dBASE III
    f.writeAt(0, block.data(), block.size());
    f.sync();
    f.close();
}

MemoFile::MemoFile(const std::string& path, bool writable) : file_(os::File::open(path, writable)) {
    if (file_.size() < 4) corrupt(path, "cabeçalho incompleto"_cp);
}

std::uint32_t MemoFile::nextFree() const {
    unsigned char h[4];
    if (file_.readAt(0, h, 4) != 4) corrupt(path(), "cabeçalho incompleto"_cp);
    return getU32(h);
}

std::string MemoFile::read(std::uint32_t block) const {
    if (block == 0) return {};
    std::uint64_t size = file_.size();
    std::uint64_t off = std::uint64_t(block) * kBlockSize;
    if (off >= size) corrupt(path(), "memo além do fim do arquivo"_cp);
    std::string out;
    char buf[kBlockSize];
    while (off < size) {
        std::size_t n = file_.readAt(off, buf, sizeof buf);
        if (n == 0) break;
        const void* end = std::memchr(buf, 0x1A, n);
        if (end) {
            out.append(buf, static_cast<const char*>(end) - buf);
            return out;
        }
        out.append(buf, n);
        off += n;
        if (out.size() > kMaxMemo) corrupt(path(), "memo sem marca de fim");
    }
    // No end mark: the text runs to the end of the file.
    return out;
}

void MemoFile::lockHeader() {
    // Peers hold this byte only while they take blocks; wait for it briefly.
    for (int i = 0; i < 5000; ++i) {
        if (file_.tryLock(kAllocLockOffset, 1, true)) return;
        os::pause(1);
    }
    throw TableError(TableError::Kind::Locked, path(),
                     "Arquivo de memo bloqueado por outro usuário: "_cp + path());
}

void MemoFile::unlockHeader() { file_.unlock(kAllocLockOffset, 1); }

std::string MemoFile::endMark() const {
    // Readers of this format take the end mark of the whole file from the
    // memo in its last block, so a file whose memos end with one 0x1A keeps
    // getting one, and a file without memos gets two.
    const std::uint64_t blocks = blocksFor(static_cast<std::size_t>(file_.size()));
    char buf[kBlockSize];
    for (std::uint64_t b = blocks; b-- > 1 && blocks - b <= 64;) {
        std::size_t n = file_.readAt(b * kBlockSize, buf, sizeof buf);
        const void* at = std::memchr(buf, 0x1A, n);
        if (!at) continue;  // the middle of a long memo, or one of exactly whole blocks
        std::size_t i = std::size_t(static_cast<const char*>(at) - buf);
        bool twice = i + 1 < n && buf[i + 1] == '\x1a';
        // The first of two may have ended the block before.
        char prev = 0;
        if (!twice && i == 0 && file_.readAt(b * kBlockSize - 1, &prev, 1) == 1 && prev == '\x1a') twice = true;
        return twice ? "\x1a\x1a" : "\x1a";
    }
    return "\x1a\x1a";
}

std::uint32_t MemoFile::write(std::uint32_t oldBlock, const std::string& text) {
    if (text.empty()) return 0;
    std::string data = text + endMark();
    if (oldBlock != 0 && data.size() <= kBlockSize) {
        // A memo surely owns only its first block: a text of exactly one
        // block, written by others without an end mark, reads on into the
        // next memo, so the length read says nothing about the blocks owned.
        std::uint64_t size = file_.size();
        if (std::uint64_t(oldBlock) * kBlockSize < size && oldBlock < std::max(nextFree(), blocksFor(size))) {
            data.resize(kBlockSize, '\0');
            file_.writeAt(std::uint64_t(oldBlock) * kBlockSize, data.data(), data.size());
            dirty_ = true;
            return oldBlock;
        }
    }
    return place(oldBlock, std::move(data));
}

std::uint32_t MemoFile::append(const std::string& text) {
    if (text.empty()) return 0;
    return place(0, text + endMark());
}

std::uint32_t MemoFile::place(std::uint32_t oldBlock, std::string data) {
    data.resize(std::size_t(blocksFor(data.size())) * kBlockSize, '\0');
    lockHeader();
    try {
        std::uint32_t next = nextFree();
        std::uint64_t size = file_.size();
        // A header that lags behind the file (another writer died half way):
        // start after the last whole block actually present.
        std::uint32_t atEnd = blocksFor(size);
        // A next free block far past the end is a damaged header, not a gap.
        if (std::uint64_t(next) > std::uint64_t(atEnd) + 64) corrupt(path(), "próximo bloco livre além do fim"_cp);
        if (next == 0 || next < atEnd) next = atEnd == 0 ? 1 : atEnd;
        // The old memo's first block is the last one in use: every block
        // after it is free, so the text grows in place.
        if (oldBlock != 0 && oldBlock + 1 == next) next = oldBlock;
        std::uint64_t blocks = data.size() / kBlockSize;
        if (std::uint64_t(next) + blocks > 0xFFFFFFFFULL) corrupt(path(), "arquivo cheio");
        file_.writeAt(std::uint64_t(next) * kBlockSize, data.data(), data.size());
        unsigned char h[4];
        putU32(h, static_cast<std::uint32_t>(next + blocks));
        file_.writeAt(0, h, 4);
        dirty_ = true;
        unlockHeader();
        return next;
    } catch (...) {
        unlockHeader();
        throw;
    }
}

void MemoFile::clear() {
    file_.truncate(kBlockSize);
    unsigned char h[4];
    putU32(h, 1);
    file_.writeAt(0, h, 4);
    dirty_ = true;
}

void MemoFile::sync() {
    if (!dirty_) return;
    file_.sync();
    dirty_ = false;
}

}  // namespace rv::dbf
