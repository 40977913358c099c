#pragma once
// An NTX index file: a B-tree of (key, record number) entries in 1024-byte
// pages, as the xBase family writes it.
//
// Page 0 is the header: signature, update counter, root and free-list page
// offsets, item size (key size + 8), key size, decimals, maximum and half
// items per page, key expression, unique and descending flags. Every other
// page holds a count n, an array of max+1 item offsets, and the items
// (left child offset, record number, key). Entries live in leaf and branch
// pages alike; a branch's item n carries only its right-most child, and this
// engine writes that slot's record number and key as zeros (readers must
// ignore whatever another writer left there). Freed pages are chained through
// their first four bytes from the header's free-list offset.
//
// Sharing: every change bumps the header's update counter. In shared mode a
// writer holds an exclusive lock on the file's lock byte and a reader a shared
// one; whoever takes the lock and sees the counter changed drops its page
// cache. Operations outside a beginRead/beginWrite bracket take the lock for
// themselves. A change of several pages outside an engine transaction is
// made in one of its own (not flushed to disk), so a writer killed half way
// leaves a journal that puts the file back. While a transaction's writes are
// applied the header's root offset reads 0: a reader meeting that rolls back
// the dead writer's journal first, and refuses as damaged (a rebuild) a file
// cut short with no journal, by another program. Scans read entries ahead in one locked read and use them
// while the header, read without a lock, shows nobody has changed the file
// (a writer writes the header last).
//
// A damaged file (a page reached twice or a loop of pages, a tree deeper than
// any sound one, a free list that leaves the file or enters the tree) is
// reported naming the file, never followed.
//
// Errors are TableErrors naming the file: a file that is not a sound NTX
// file is DamagedIndex (rebuild it).
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dbf/error.h"
#include "platform/dbf/order.h"
#include "platform/dbf/osfile.h"

namespace rv::dbf {

struct NtxHeader {
    std::uint16_t signature = 6;
    std::uint16_t counter = 0;
    std::uint32_t root = 0;
    std::uint32_t freeList = 0;
    std::uint16_t itemSize = 0;
    std::uint16_t keySize = 0;
    std::uint16_t decimals = 0;
    std::uint16_t maxItem = 0;
    std::uint16_t halfPage = 0;
    std::string expression;
    bool unique = false;
    bool descending = false;
};

constexpr int kNtxPage = 1024;
constexpr int kNtxMaxKey = 256;
// Maximum and half items per page for a key size, as new files get them.
int ntxMaxItem(int keySize);

class NtxFile {
public:
    struct Options {
        int keySize = 10;
        int decimals = 0;
        bool unique = false;
        bool descending = false;
    };

    // Opens an existing file; refuses unknown signatures and flags.
    static std::unique_ptr<NtxFile> open(const std::string& path, bool readOnly = false);
    // Creates (or empties) a file with an empty tree.
    static std::unique_ptr<NtxFile> create(const std::string& path, const std::string& expression,
                                           const Options& opts);
    ~NtxFile();
    NtxFile(const NtxFile&) = delete;
    NtxFile& operator=(const NtxFile&) = delete;

    const std::string& path() const { return path_; }
    const NtxHeader& header() const { return hdr_; }
    int keySize() const { return hdr_.keySize; }
    bool readOnly() const { return readOnly_; }

    // Shared (default): lock and re-check the update counter around every
    // operation. Exclusive: the caller alone has the file; no locking.
    void setShared(bool shared) { shared_ = shared; }
    // Shared, while nobody else can write the file (the table's file lock is
    // held): reads need no lock and, once the header was read under that
    // lock, no look at the update counter; writes still lock the file, so
    // other workstations never read half a change.
    void setSoleWriter(bool sole);

    // Keys given here are padded with blanks or cut to the key size. A unique
    // file keeps only the first entry of a key: insert() returns false then.
    bool insert(const std::string& key, std::uint32_t recno);
    // False when the entry is not there.
    bool remove(const std::string& key, std::uint32_t recno);

    std::optional<OrderEntry> first();
    std::optional<OrderEntry> last();
    std::optional<OrderEntry> next(const OrderEntry& at);
    std::optional<OrderEntry> prev(const OrderEntry& at);
    // First entry whose first value.size() bytes are at or after `value` in
    // the file's order; last entry whose first value.size() bytes are at or
    // before it.
    std::optional<OrderEntry> seek(const std::string& value);
    std::optional<OrderEntry> seekLast(const std::string& value);
    // Every entry in order (checks and tests).
    std::vector<OrderEntry> entries();
    // Up to n entries after `at` (before it when !forward), in one locked
    // read, and the token of the file's state they were read in.
    bool readAhead(const OrderEntry& at, bool forward, std::size_t n, std::vector<OrderEntry>& out,
                   std::uint64_t& token);
    // Whether the file is still in the state of `token`: the header's update
    // counter, root and free list, read without a lock (a writer puts the
    // header last, so an unchanged header means nothing was changed yet).
    bool unchangedSince(std::uint64_t token);

    void beginWrite();
    void endWrite();
    void beginRead();
    void endRead();
    // Ends a write bracket that failed part way: nothing it changed in
    // memory is written, and the pages are read again next time.
    void abandonWrite();
    // Writes out what a bracket left pending and flushes the file to disk.
    void flush();
    // The engine transaction the writes went into ended (transaction.h):
    // rolled back, the pages in memory are read again.
    void transactionEnded(bool committed) noexcept;

private:
    struct Node {
        std::uint32_t off = 0;
        int n = 0;
        std::string keys;                  // n * keySize bytes
        std::vector<std::uint32_t> recs;   // n
        std::vector<std::uint32_t> kids;   // n + 1 (all zero in a leaf)
        bool dirty = false;
        bool leaf() const { return kids.empty() || kids[0] == 0; }
        const char* key(int i, int ks) const { return keys.data() + size_t(i) * size_t(ks); }
    };
    struct Level {
        std::uint32_t page;
        int idx;
    };
    using Path = std::vector<Level>;

    NtxFile() = default;
    void readHeader();
    void writeHeader();
    Node& node(std::uint32_t off);
    void parse(const unsigned char* buf, Node& nd) const;
    void serialize(const Node& nd, unsigned char* buf) const;
    std::uint32_t allocPage();
    void freePage(std::uint32_t off);
    // Checks, once after each change by another writer, that the free list
    // holds only pages inside the file, on page boundaries and off the tree.
    void verifyFreeList();
    [[noreturn]] void damaged(const std::string& what) const;
    // Entries the file can hold at most: more steps than this in one
    // direction mean the tree reaches some page twice.
    std::int64_t capacity() const;
    void countStep(int direction);
    std::uint64_t stateToken() const;
    void markDirty(Node& nd) {
        cursorValid_ = false;
        if (!nd.dirty) {
            nd.dirty = true;
            dirty_.push_back(nd.off);
        }
        changed_ = true;
    }
    void writeDirty();
    void lock(bool exclusive);
    void unlock();
    void enter(bool write);
    void leave(bool write);
    void refresh();
    void dropCache();

    int cmpKey(const char* a, const char* b, size_t len) const;
    int cmpEntry(const Node& nd, int i, const std::string& key, std::uint32_t recno) const;
    std::string padKey(const std::string& key) const;

    // Cursor helpers over a path from the root.
    bool lowerBound(const std::string& key, std::uint32_t recno, bool byPrefix, Path& path);
    bool bound(const std::string& key, std::uint32_t recno, bool byPrefix, bool upper, Path& path);
    bool stepNextFromEnd(Path& path);
    bool stepPrevFromStart(Path& path);
    bool locate(const std::string& key, std::uint32_t recno, Path& path, bool& exact);
    bool stepNext(Path& path);
    bool stepPrev(Path& path);
    bool leftmost(std::uint32_t page, Path& path);
    bool rightmost(std::uint32_t page, Path& path);
    OrderEntry entryAt(const Path& path);
    void fixUnderflow(Path& path);
    bool insertLocked(const std::string& key, std::uint32_t recno);
    std::optional<OrderEntry> remember(const Path& p);
    bool atCursor(const std::string& key, std::uint32_t recno, Path& p);
    bool removeLocked(const std::string& key, std::uint32_t recno);

    std::string path_;
    os::File file_;
    bool readOnly_ = false;
    bool shared_ = true;
    bool soleWriter_ = false;
    bool checkedAlone_ = false;  // the header was read since nobody else writes
    NtxHeader hdr_;
    std::uint32_t fileEnd_ = 0;
    std::unordered_map<std::uint32_t, std::unique_ptr<Node>> cache_;
    std::vector<std::uint32_t> dirty_;  // pages changed since the last write-out
    std::unordered_map<std::uint32_t, std::uint32_t> freed_;  // freed page -> next free, not yet written
    Path cursor_;                       // where the last entry handed out is
    OrderEntry cursorEntry_;
    bool cursorValid_ = false;
    int readDepth_ = 0, writeDepth_ = 0;
    bool locked_ = false;
    bool changed_ = false;
    bool unsynced_ = false;  // pages written since the last fsync
    bool headerValid_ = false;
    bool freeListChecked_ = false;
    NtxHeader onDisk_;              // counter, root and free list as last read or written
    std::size_t pagesWritten_ = 0;  // pages the write-out in progress has put on disk
    std::int64_t steps_ = 0;  // net steps since the last first/last/seek
    std::uint64_t serial_ = 0;  // tells this opening's tokens from another's
};

// Result of a structure check: no problems when the file is sound. Notes are
// things readers pass over (old bytes in a branch's pointer-only last slot,
// as other writers leave them) and do not make the file unsound.
struct NtxCheck {
    std::vector<std::string> problems;
    std::vector<std::string> notes;
    std::size_t entries = 0, pages = 0, freePages = 0;
    int depth = 0;
    bool ok() const { return problems.empty(); }
};

// Checks an NTX file: header sane, every page reached once, all leaves at one
// depth, item counts within bounds, keys in order, free list sound and every page either in the tree or in the free list. When
// `expected` is given, the entries must be exactly those (any order).
NtxCheck checkNtx(const std::string& path, const std::vector<OrderEntry>* expected = nullptr);

// Writes a complete NTX file from entries already sorted in the file's order
// (bottom-up, every page filled evenly), first under a temporary name in the
// same folder, then renamed over `path`.
void buildNtx(const std::string& path, const std::string& expression, const NtxFile::Options& opts,
              std::vector<OrderEntry> sorted);
// The same from keys packed end to end (keySize bytes each), already sorted
// and, for a unique file, without repeats.
void buildNtxPacked(const std::string& path, const std::string& expression, const NtxFile::Options& opts,
                    std::string keys, std::vector<std::uint32_t> recs);
// The same from `count` entries taken in the order `order` gives (entry i is
// key order[i], keySize bytes at keys + order[i] * keySize, and record
// recs[order[i]]), or in place when `order` is null.
void buildNtxSorted(const std::string& path, const std::string& expression, const NtxFile::Options& opts,
                    const char* keys, const std::uint32_t* recs, const std::uint32_t* order, std::size_t count);

}  // namespace rv::dbf
