#pragma once
// One open dBASE III table (.DBF, with its .DBT memo file when it has memo
// fields): the current record and its fields, navigation with the xBase BOF/EOF
// rules, index orders, locks shared with other workstations, and the whole-file
// operations (zap, pack, copy, append from).
//
// Files: version byte 0x03 (no memo) or 0x83 (memo file); fields C, N, L, D, M;
// records start with the delete flag (' ' or '*'); the file ends with 0x1A.
// Sibling files (.DBT) are found without regard to case; new files are created
// with upper-case names.
//
// Locks (open-file-description locks, per open table, so two aliases of one file
// conflict like two workstations): record n at 1,000,000,000 + n, the header /
// append byte at 1,000,000,000, the file lock over 1,000,000,001 ..
// 1,999,999,999. Every opener holds the byte kExclusiveByte shared; an exclusive
// opening holds it exclusively, so the two exclude each other.
//
// Writes go through to the file at once (another workstation sees them as soon
// as it reads the record), except under the file lock, when nobody else can
// write: records written then may wait in memory and reach the file together,
// at the latest at commit(), unlock() or close(); and under exclusive use,
// when the record being edited reaches the file once as the handle leaves it
// (moves, commits, writes out or closes). commit() also brings the
// index orders up to date and flushes the files to disk. Index maintenance of a changed record also happens
// when the record pointer moves, when the locks are released and at close.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dbf/dbt.h"
#include "platform/dbf/error.h"
#include "platform/dbf/field.h"
#include "platform/dbf/order.h"
#include "platform/dbf/osfile.h"
#include "platform/text/money.h"

namespace rv::dbf {

enum class OpenMode { Shared, Exclusive, ReadOnly };

constexpr std::uint64_t kLockBase = 1000000000ULL;
constexpr std::uint64_t kFileLockLength = 999999999ULL;
constexpr std::uint64_t kExclusiveByte = 3000000000ULL;
// Orders a table may hold: the ten of a descriptor, and room for the
// temporary orders of a search beside them.
constexpr int kMaxOrders = 15;

// Engine-wide switches (the xBase SET DELETED and SET SOFTSEEK). Deleted
// records are hidden by default, as the system always runs.
void setDeletedHidden(bool hide);
bool deletedHidden();
void setSoftSeek(bool soft);

// A number field whose bytes are not a number: read as 0, as xBase reads it
// (a blank field is 0 and no damage), and handed to the handler set here so
// the program can tell it. The handler must not throw.
struct DamagedNumber {
    std::string file;   // the table's file
    std::string field;  // "VAL"
    std::uint32_t recno = 0;
    std::string bytes;  // the field as stored
};
void setDamagedNumberHandler(std::function<void(const DamagedNumber&)> handler);
bool softSeek();
// Where the header's last-update date comes from (the run-time clock); the
// default asks the operating system.
struct HeaderDate { int year, month, day; };
void setHeaderDateSource(std::function<HeaderDate()> source);

class Table : private os::TxnParticipant {
public:
    // Creates a new table (and its memo file when a field is M). `path` is the
    // .DBF path; ".DBF" is added when it has no extension, and the file name is
    // upper-cased. An existing file of that name (in any case) is replaced,
    // unless another handle has it open (InUse). Returns the path created.
    static std::string create(const std::string& path, const FieldList& fields);
    // Opens an existing table. NotFound when the file (or its memo file) is
    // missing, InUse when the mode conflicts with another opening, Corrupt for
    // a file that is not a readable dBASE III table.
    static std::unique_ptr<Table> open(const std::string& path, OpenMode mode = OpenMode::Shared);

    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Commits and closes; raises the errors the system reports. The destructor
    // closes too but swallows errors, so call close() where they matter.
    void close();

    const std::string& path() const { return path_; }
    OpenMode mode() const { return mode_; }
    bool isShared() const { return mode_ != OpenMode::Exclusive; }

    // Structure.
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    const FieldList& fields() const { return fields_; }
    const FieldDef& field(int index) const;
    // Index of a field by name (case-insensitive), -1 when missing.
    int fieldIndex(std::string_view name) const;
    bool hasField(std::string_view name) const { return fieldIndex(name) >= 0; }
    bool hasMemo() const { return memo_ != nullptr; }

    // Record count (refreshed from the file in shared modes) and position.
    std::uint32_t recCount();
    std::uint32_t recNo() const { return recno_; }
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    bool found() const { return found_; }
    bool deleted() const { return !buf_.empty() && buf_[0] == '*'; }

    // Navigation. top/bottom/skip honour the controlling order, its scope, the
    // hidden deleted records and the filter; goTo does not.
    void goTop();
    void goBottom();
    void skip(long n = 1);
    void goTo(std::uint32_t recno);
    // goTo() for an entry read from the order `o`: an entry that points past
    // the end of the table is a damaged index (DamagedIndex naming the
    // order's file), never a blank record.
    void goToEntry(const Order& o, std::uint32_t recno);
    // Re-reads the current record from the file.
    void refresh();

    // Reads the records `recnos` in as few calls as their places in the
    // file allow (records near one another in one read), for a list about
    // to show them: until endPrefetch(), going to one of them takes it from
    // what was read, while this process writes nothing (another
    // workstation's later change shows the next time the list reads).
    // Locking a record reads it again from the file all the same.
    void prefetch(std::vector<std::uint32_t> recnos);
    void endPrefetch() noexcept;

    // Filter: a predicate over the current record (nullptr clears it). An
    // expression error it raises comes out of navigation as BadKey.
    void setFilter(std::function<bool(const Table&)> filter);
    bool hasFilter() const { return static_cast<bool>(filter_); }
    const std::function<bool(const Table&)>& filter() const { return filter_; }

    // The current record buffer as stored (delete flag first).
    std::string_view record() const { return buf_; }

    // Field values of the current record buffer, by index or name.
    // Raw bytes of the field, as stored.
    std::string raw(int index) const;
    // The same as a view into the current record (valid until the record
    // pointer moves or the record changes): for walks that read many
    // records without copying their fields.
    std::string_view fieldBytes(int index) const;
    // C: the text, blank-padded to the width; N: the stored text; D: "dd/mm/yyyy";
    // L: "T" or "F"; M: the memo text.
    std::string getText(int index) const;
    std::string getText(std::string_view name) const { return getText(need(name)); }
    // N: exact decimal text with the field's decimals ("-12.50", "0", "7.000");
    // stored text that is not a number reads as zero.
    std::string getNumber(int index) const;
    std::string getNumber(std::string_view name) const { return getNumber(need(name)); }
    // N: the value times 10^scale, rounded half away from zero.
    std::int64_t getScaled(int index, int scale) const;
    std::int64_t getScaled(std::string_view name, int scale) const { return getScaled(need(name), scale); }
    Money getMoney(int index) const;
    Money getMoney(std::string_view name) const { return getMoney(need(name)); }
    std::int64_t getInt(int index) const { return getScaled(index, 0); }
    std::int64_t getInt(std::string_view name) const { return getScaled(need(name), 0); }
    // D: "dd/mm/yyyy", or the blank date "  /  /    ".
    std::string getDate(int index) const;
    std::string getDate(std::string_view name) const { return getDate(need(name)); }
    // D: "yyyymmdd" or 8 blanks, as stored (index keys).
    std::string getDateKey(int index) const;
    bool getLogical(int index) const;
    bool getLogical(std::string_view name) const { return getLogical(need(name)); }
    std::string getMemo(int index) const;
    std::string getMemo(std::string_view name) const { return getMemo(need(name)); }

    // Setters write through to the file. C text is clipped to the width and
    // blank-padded; numbers that do not fit raise Overflow; a shared table needs
    // the record's (or the file's) lock.
    void setText(int index, std::string_view text);
    void setText(std::string_view name, std::string_view text) { setText(need(name), text); }
    void setNumber(int index, std::string_view decimalText);
    void setNumber(std::string_view name, std::string_view decimalText) { setNumber(need(name), decimalText); }
    void setScaled(int index, std::int64_t value, int scale);
    void setMoney(int index, Money m);
    void setMoney(std::string_view name, Money m) { setMoney(need(name), m); }
    void setInt(int index, std::int64_t v) { setScaled(index, v, 0); }
    void setInt(std::string_view name, std::int64_t v) { setScaled(need(name), v, 0); }
    // D from "dd/mm/yyyy" (blank allowed); a date that does not exist is BadValue.
    void setDate(int index, std::string_view date);
    void setDate(std::string_view name, std::string_view date) { setDate(need(name), date); }
    void setLogical(int index, bool v);
    void setLogical(std::string_view name, bool v) { setLogical(need(name), v); }
    void setMemo(int index, std::string_view text);
    void setMemo(std::string_view name, std::string_view text) { setMemo(need(name), text); }
    // Writes the raw bytes of a field (exactly the field's width).
    void setRaw(int index, std::string_view bytes);

    // Records.
    // Appends a blank record, locks it (replacing the area's record lock) and
    // makes it current. False when another workstation holds the append lock
    // or the file lock.
    bool appendBlank();
    void deleteRecord();
    void recall();

    // Locks (no waiting: false when another handle holds a conflicting lock).
    // A lock newly taken on the current record reads it again from the file
    // (another workstation may have changed it since it was read).
    bool lockRecord();                 // the current record; replaces the previous record lock
    bool lockRecord(std::uint32_t n);
    bool lockFile();
    // A further record lock held beside the record lock above until unlock():
    // a change of several records made all or nothing takes every lock it
    // needs first. False when another handle holds that record.
    bool lockAlso(std::uint32_t n);
    // Holds the append lock until unlock(), so that the appends that follow
    // cannot be refused by another workstation. False when another holds it.
    bool holdAppend();
    bool isRecordLocked(std::uint32_t n) const;
    bool isFileLocked() const { return fileLocked_; }
    std::optional<std::uint32_t> lockedRecord() const { return lockedRec_; }
    // Releases every lock of this table (after bringing the orders up to date).
    void unlock();

    // Brings the orders up to date with the current record and flushes the
    // files to disk; every error is raised.
    void commit();
    // Brings what this handle changed to the file (the orders' entries of the
    // record being edited, and records held back under the file lock),
    // without the flush to disk.
    void writeOut();

    // Whole-file operations; zap and pack need exclusive use.
    void zap();
    // Removes deleted records: writes a new file and puts it in place of the old
    // one with a rename, so a crash leaves either the old or the new table.
    void pack();
    // Copies the visible records (deleted ones never) in the current order to a
    // new table with the same structure (or only `fields`, when given).
    void copyTo(const std::string& path, const std::vector<std::string>& fields = {});
    // Appends every record of another table, matching fields by name and keeping
    // delete marks; fields of different types convert through their text.
    void appendFrom(const std::string& path);
    // The same from a table already open (in any mode), every record by
    // number, deleted ones included; `each` runs on this table's new record
    // after its fields are copied, with the source record current. With
    // `keep`, a source record for which it returns false is left out.
    void appendFrom(Table& src, const std::function<void(const Table& src, Table& dst)>& each = {},
                    const std::function<bool(const Table& src)>& keep = {});

    // Orders. Order 0 is the record order; orders are numbered from 1.
    void addOrder(std::unique_ptr<Order> order);
    void clearOrders();
    // Drops the order of that name (case-insensitive); the record order is
    // then current if it was. False when there is none.
    bool removeOrder(std::string_view name);
    int orderCount() const { return static_cast<int>(orders_.size()); }
    Order* orderAt(int n) const;  // 1-based; nullptr when out of range
    int order() const { return current_; }
    Order* controllingOrder() const { return current_ > 0 ? orders_[current_ - 1].get() : nullptr; }
    // Selects by number (0 = record order); the position is kept. Usage error
    // when out of range.
    void setOrder(int n);
    // Selects by name (case-insensitive, "" = record order); false when no order
    // has that name (nothing changes).
    bool setOrder(std::string_view name);
    // Key of the current record in the controlling order ("" in record order).
    std::string currentKey() const;
    // Seek in the controlling order: lands on the first record whose key begins
    // with `key` (the last one, with `last`). Not found: at EOF, or with soft
    // seek on the next key above. `soft` defaults to the global switch.
    bool seek(const std::string& key, std::optional<bool> soft = std::nullopt, bool last = false);
    // Scope of the controlling order: keys whose first bytes are >= top and
    // <= bottom (each compared over its own length); nullopt clears a side.
    // Selecting another order clears the scope.
    void setScope(std::optional<std::string> top, std::optional<std::string> bottom);
    void clearScope() { setScope(std::nullopt, std::nullopt); }

    // Whether the table accepts writes (mode and orders); the reason otherwise.
    bool writable(std::string* why = nullptr) const;

private:
    struct Pos {
        std::uint32_t recno = 0;
        std::string key;
    };

    Table() = default;
    void readHeader();
    void openMemo();
    int need(std::string_view name) const;
    const FieldDef& fieldDef(int index) const;
    void putField(int index, const std::string& bytes);
    void checkWrite();
    void writeRecord();
    void writePending();
    void writeHeaderCount();
    std::uint64_t recordOffset(std::uint32_t n) const {
        return headerLen_ + std::uint64_t(n - 1) * recLen_;
    }
    bool loadRecord(std::uint32_t n);
    // Reads record n into out (recLen_ bytes); false when the file is short.
    bool readRecord(std::uint32_t n, char* out);
    bool heldAlone() const { return mode_ == OpenMode::Exclusive || fileLocked_; }
    void keepInBlock();
    bool holdBack();
    void writeOutBlock();
    void dropRecordBlock();
    void toPhantom();
    bool visible() const;
    std::string keyFor(Order& o, const std::string& buffer, bool* included) const;
    void settle();
    std::optional<Pos> firstPos();
    std::optional<Pos> lastPos();
    std::optional<Pos> nextPos(const Pos& p);
    std::optional<Pos> prevPos(const Pos& p);
    // The entry after (before) p in the controlling order, from the entries
    // read ahead while the order is unchanged, else read afresh.
    std::optional<OrderEntry> stepOrder(Order& o, const Pos& p, bool forward);
    void dropReadAhead() {
        ahead_.order = nullptr;
        ahead_.entries.clear();
        dropBatch();
    }
    // Reads the records of `recnos` into batch_ (added to it with `keep`).
    void readBatch(std::vector<std::uint32_t> recnos, bool keep);
    bool fromBatch(std::uint32_t n, char* out) const;
    void dropBatch() {
        batch_.at.clear();
        batch_.pinned = false;
    }
    bool inScopeLow(const std::string& key) const;
    bool inScopeHigh(const std::string& key) const;
    // Loads the first visible record from p on, stepping forward or back.
    // `keyed`: also pass over entries whose record no longer has the entry's
    // key (another workstation changed it and has not yet updated the index).
    bool land(std::optional<Pos> p, bool forward, bool keyed = false);
    bool landForward(std::optional<Pos> p) { return land(std::move(p), true); }
    bool landBackward(std::optional<Pos> p) { return land(std::move(p), false); }
    bool standsAtItsKey(const Pos& p) const;
    [[noreturn]] void pastTheEnd(const Order& o, std::uint32_t recno) const;
    Pos currentPos() const;
    void beginRead();
    void endRead();
    // Runs one navigation step, inside a read bracket of the controlling
    // order unless `bracket` is false (then each read of the order takes its
    // own, and entries read ahead serve most steps without any).
    void readStep(const std::function<void()>& step, bool bracket = true);
    void goEnd(bool top);
    void rebuildOrders();
    // Takes part in the open transaction (once per transaction).
    void enlist();
    void txnPrepare() override;
    void txnEnded(bool committed) noexcept override;
    // After taking a lock: a writer that died while holding it may have
    // left a hot journal in the folder.
    void afterLock();
    void releaseRecordLock();
    void rereadLocked();
    void closeFiles();
    [[noreturn]] void fail(TableError::Kind kind, const std::string& what) const;

    std::string path_;
    OpenMode mode_ = OpenMode::Shared;
    os::File file_;
    std::unique_ptr<MemoFile> memo_;
    unsigned char version_ = 0x03;
    FieldList fields_;
    std::vector<std::uint32_t> offsets_;
    std::unordered_map<std::string, int> byName_;
    std::uint32_t headerLen_ = 0;
    std::uint32_t recLen_ = 0;
    std::uint32_t count_ = 0;

    mutable std::string buf_;  // current record (swapped briefly to compute old keys)
    std::string committed_;    // the record as the orders know it
    std::string scratch_;      // the record being read
    std::uint32_t recno_ = 0;
    bool bof_ = false, eof_ = true, found_ = false;
    bool dirty_ = false, appended_ = false;
    bool unsynced_ = false;
    bool pendingWrite_ = false;  // exclusive use: the current record's bytes not yet in the file
    bool closed_ = false;
    std::uint64_t txnSerial_ = 0;  // the transaction this table takes part in
    std::optional<Pos> pos_;  // position in the controlling order
    // Entries of the controlling order read ahead by a scan; entries[next-1]
    // is the one last handed out.
    struct ReadAhead {
        Order* order = nullptr;
        bool forward = true;
        std::uint64_t token = 0;
        std::vector<OrderEntry> entries;
        std::size_t next = 0;
        std::size_t want = 0;  // how many to read next time
        // Read with their records under one read bracket of the order: the
        // entries are handed out without a look at the index while this
        // process writes nothing (batch_.serial).
        bool snapshot = false;
        std::uint64_t serial = 0;
    };
    ReadAhead ahead_;
    // Records read in one pass for the entries read ahead by a walk in a
    // shared table (served to skip() while it lands on them), or for a
    // list's page (prefetch(): served to goTo too, until endPrefetch()).
    // Good while this process has written nothing since (os::writeSerial).
    struct RecordBatch {
        std::vector<std::pair<std::uint32_t, std::size_t>> at;  // record, its place in bytes; by record
        std::string bytes;
        std::uint64_t serial = 0;
        bool pinned = false;
    };
    RecordBatch batch_;
    bool walking_ = false;  // inside skip(): the walk's batch is served
    // Records read in one go while the table is held alone (see readRecord).
    static constexpr std::size_t kRecordBlock = 16384;
    static constexpr std::uint32_t kNoStretch = 0xFFFFFFFFu;
    struct RecordBlock {
        std::uint32_t first = 0, count = 0;
        std::uint32_t lastStretch = kNoStretch;
        std::uint32_t dirtyLo = 0, dirtyHi = 0;  // records written and held back (none: 0)
        std::string bytes;
    };
    RecordBlock block_;
    std::uint64_t knownSize_ = 0;  // the file's size when last asked (shared modes)

    std::optional<std::uint32_t> lockedRec_;
    bool fileLocked_ = false;
    std::vector<std::uint32_t> alsoLocked_;  // lockAlso()
    bool appendHeld_ = false;                // holdAppend()
    bool alsoHeld(std::uint32_t n) const;

    std::function<bool(const Table&)> filter_;
    std::vector<std::unique_ptr<Order>> orders_;
    int current_ = 0;
    std::optional<std::string> scopeTop_, scopeBottom_;
};

// Ends the table's prefetch() when it goes, whatever happened meanwhile.
class PrefetchScope {
public:
    explicit PrefetchScope(Table& t) : t_(t) {}
    ~PrefetchScope() { t_.endPrefetch(); }
    PrefetchScope(const PrefetchScope&) = delete;
    PrefetchScope& operator=(const PrefetchScope&) = delete;

private:
    Table& t_;
};

}  // namespace rv::dbf
