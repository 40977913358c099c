#pragma once
// The engine's only contact with the operating system: files read and written
// at offsets, flushes, byte-range locks (Linux open-file-description locks, so
// two handles conflict even inside one process and closing one handle never
// drops another's locks), names looked up without regard to case, renames.
// Every failure is raised as a TableError naming the file.
#include <cstddef>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

namespace rv::dbf::os {

class File {
public:
    File() = default;
    ~File();
    File(File&& o) noexcept;
    File& operator=(File&& o) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens an existing file; NotFound when it is missing, Io otherwise.
    static File open(const std::string& path, bool writable);
    // Creates (or truncates) a file for reading and writing.
    static File create(const std::string& path);
    // Creates a new file of a unique name beginning with `prefix` in `folder`
    // (for a file that is written whole and then renamed into place).
    static File createTemp(const std::string& folder, const std::string& prefix);

    bool isOpen() const { return fd_ >= 0; }
    bool writable() const { return writable_; }
    const std::string& path() const { return path_; }

    // Reads up to n bytes at off; returns the count read (short only at end of file).
    std::size_t readAt(std::uint64_t off, void* buf, std::size_t n) const;
    void writeAt(std::uint64_t off, const void* buf, std::size_t n);
    std::uint64_t size() const;
    void truncate(std::uint64_t len);
    void sync();
    // Closes, raising an error the system reports at close.
    void close();

    // Non-blocking lock of [off, off+len): true when granted, false when another
    // handle holds a conflicting lock.
    bool tryLock(std::uint64_t off, std::uint64_t len, bool exclusive);
    // Waits for the lock (only for brief internal locks that peers hold for
    // the length of one operation, never for a user's record locks).
    void lock(std::uint64_t off, std::uint64_t len, bool exclusive);
    void unlock(std::uint64_t off, std::uint64_t len);

    // Whether `path` still names this open file (it may have been replaced by a rename).
    bool isSameFileAs(const std::string& path) const;

private:
    friend struct TxnAccess;
    int fd_ = -1;
    bool writable_ = false;
    // A file this handle created: nobody else knows it yet, so its writes
    // go straight to it even inside a transaction.
    bool fresh_ = false;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    std::string path_;
};

// A large working array (the keys of an index build): memory asked of the
// system in one piece, zero-filled, in huge pages where the system gives
// them, so that filling it does not stop at every small page. Raises
// std::bad_alloc when the memory is not there.
class Scratch {
public:
    Scratch() = default;
    explicit Scratch(std::size_t bytes);
    ~Scratch();
    Scratch(Scratch&& o) noexcept;
    Scratch& operator=(Scratch&& o) noexcept;
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    char* data() const { return data_; }
    std::size_t size() const { return size_; }
    // The memory as an array of T (trivially copyable, of alignment up to a page).
    template <class T>
    T* as() const { return reinterpret_cast<T*>(data_); }

private:
    void* map_ = nullptr;
    std::size_t mapLen_ = 0;
    char* data_ = nullptr;
    std::size_t size_ = 0;
};

// The existing file whose name equals the last component of `path` without
// regard to ASCII case, in the folder of `path`; nullopt when none.
std::optional<std::string> findFile(const std::string& path);
bool fileExists(const std::string& path);
// Atomically puts `from` in the place of `to` and flushes the folder.
void replaceFile(const std::string& from, const std::string& to);
// Removes a file; a missing file is not an error.
void removeFile(const std::string& path);
// Copies `from` to `to` so that `to` holds the old contents or the whole
// copy, never a part: the copy is written under a unique name beside `to`,
// flushed and renamed over it.
void copyFile(const std::string& from, const std::string& to);
// A path `folder`/`stem`_XXXXXX`ext` (X: upper-case letters and digits,
// random) that no file holds, in any case, with `ext` or `alsoFree`: for
// a file set written whole and then renamed into place. Never a fixed name,
// so two writers in one shared folder never meet in one work file.
std::string uniqueName(const std::string& folder, const std::string& stem, const std::string& ext,
                       const std::string& alsoFree = "");
// Gives up a temporary file after a failure: closes `f` and removes `path`,
// whatever fails on the way (the failure being reported is the first one).
void discardTemp(File& f, const std::string& path) noexcept;

// Calls made to the operating system through this layer since the last
// reset, by kind (benchmarks count them to keep work per record in check).
struct CallCounts {
    std::uint64_t reads = 0, writes = 0, locks = 0, sizes = 0, syncs = 0, opens = 0, other = 0;
    std::uint64_t total() const { return reads + writes + locks + sizes + syncs + opens + other; }
};
CallCounts callCounts();
void resetCallCounts();
// Benchmarks only: every call counted above (those answered from memory
// excepted) waits `microseconds` more, as each call on a shared folder over
// a network is a round trip to the server; 0 (the default) turns it off.
void setCallDelay(int microseconds);

// A number that changes whenever this process writes to any file (through
// any handle, in a transaction or not): what was read from the files while
// it stood still is what they hold, but for other processes' writes.
std::uint64_t writeSerial();

// Tests only: after `n` more writes (writeAt, truncate, sync, replaceFile)
// every further one fails with an I/O error, as when the machine stops or
// the disk goes away at that point; a negative n turns this off. Safe to
// call while other threads write.
void failWritesAfter(int n);
// Tests only, the same hook with another outcome at the write after `n`:
//   Fail     every further write fails with an I/O error (failWritesAfter);
//   DiskFull from then on the disk is full, as a local disk is: a write
//            needing room the file does not have yet (past its end, or
//            into a hole) writes what lands on the file's own blocks and
//            then fails with "disco cheio", as does a truncation that
//            makes a file longer; writes over a file's own bytes,
//            truncations that shorten and flushes still succeed;
//   Kill     the process is killed (SIGKILL) instead of making that write.
enum class WriteFault { Fail, DiskFull, Kill };
void faultAfterWrites(int n, WriteFault kind);

// ---------------------------------------------------------------------------
// Transactions
//
// While a transaction is open, writes to files (writeAt, truncate) are held
// in memory, in the order given, and every read, size and flush of those
// files through any handle of this process sees them; other processes see
// the files as they were. Locks released meanwhile on a written file stay
// held until the transaction ends, and a handle of a written file closed
// meanwhile keeps its locks until then too.
//
// Commit: the before-image of every byte range about to be overwritten and
// each file's length go to a rollback journal, which is flushed to disk; the
// writes are applied and the files flushed; then the journal is marked void
// (the commit point). A failure before the commit point puts back every
// byte applied and the transaction's files are as they were.
//
// The journal is a file RVJ_xxxxxx.JNL of the folder the transaction began
// in, kept by this process (one per folder) with its first byte locked while
// the process lives. A journal that holds a valid image and whose lock is free
// is hot: its writer died while applying. Whoever finds it restores the
// before-images and lengths, flushes and removes it, before reading the
// files it names (recoverJournals).
//
// Transactions nest: an inner one joins the outer, and only the outermost
// commit writes. One transaction at a time per process.

// A holder of file contents in memory (a table, an index) that takes part
// in the open transaction.
class TxnParticipant {
public:
    virtual ~TxnParticipant() = default;
    // Before the commit: brings to the files what is still held in memory.
    virtual void txnPrepare() = 0;
    // The transaction ended: committed, or rolled back (what was read or
    // written since it began is no longer what the files hold).
    virtual void txnEnded(bool committed) noexcept = 0;
};

bool inTransaction();
// A number that changes with every outermost transaction (0: none open).
std::uint64_t transactionSerial();
// Opens (or joins) a transaction; `folder` holds its journal. Hot journals
// of that folder are rolled back first. A transaction that is not `durable`
// flushes nothing to disk: it stands against the death of the process, not
// against the machine stopping (the index's own changes of several pages
// made outside any transaction).
void beginTransaction(const std::string& folder, bool durable = true);
// Ends the innermost; the outermost writes everything (see above). Raises
// the first error after putting the files back as they were.
void commitTransaction();
// Ends the innermost without writing; the outermost forgets every write
// (an inner one rolled back makes the outermost's commit roll back and raise).
void rollbackTransaction() noexcept;
void joinTransaction(TxnParticipant* p);
void leaveTransaction(TxnParticipant* p) noexcept;
// Rolls back every hot journal of `folder` (a full look at the folder):
// how many were rolled back.
int recoverJournals(const std::string& folder);
// The same, cheaply: looks again at the folder only when it changed or when
// a journal known there lost its writer's lock. A folder's change time only
// tells changes a clock tick apart, so a look is trusted only once a look
// began at least `journalLookSettle()` after that change time was first
// seen; until then every check looks again. Raises Locked when a journal
// it rolled back named a file the open transaction has written (its writes
// were made on what the dead writer left: the operation must start again).
void checkJournals(const std::string& folder);
// How long after a folder's change time is first seen a look at the folder
// still looks again (longer than the file system's clock tick).
std::chrono::milliseconds& journalLookSettle();
// Benchmarks only: commits without the journal (the writes are still held
// and applied together, but a death while applying is not undone).
void setJournalEnabled(bool on);
// Removes this process's journals (at the end of the program).
void closeJournals() noexcept;

// Sleeps a short while (used only for brief internal locks held by peers for
// microseconds, never for the record locks a user waits on).
void pause(int milliseconds);

// Today's date for the header's last-update bytes: year, month, day.
struct Today { int year, month, day; };
Today systemToday();

}  // namespace rv::dbf::os
