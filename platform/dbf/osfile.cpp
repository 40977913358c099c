#include "platform/dbf/osfile.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cerrno>
#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <random>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

#include "platform/dbf/error.h"
#include "platform/files/paths.h"
#include "platform/files/syserror.h"
#include "platform/text/cp1252.h"

namespace rv::dbf::os {

namespace {

[[noreturn]] void ioError(const std::string& path, const std::string& what, int err) {
    TableError::Kind kind = TableError::kindOfErrno(err);
    std::string why = kind == TableError::Kind::DiskFull       ? std::string("disco cheio")
                      : kind == TableError::Kind::NoPermission ? std::string("sem permiss\xe3o")
                                                               : systemErrorText(err);
    throw TableError(kind, path, what + " " + path + ": " + why);
}

std::string folderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}


std::atomic<int> gFailAfter{-1};
std::atomic<WriteFault> gFaultKind{WriteFault::Fail};

// Whether the write about to be made is one the test hook makes fail (the
// index rebuild writes from several threads at once).
bool injectedFailure() {
    int n = gFailAfter.load(std::memory_order_relaxed);
    for (;;) {
        if (n < 0) return false;
        if (n == 0) return true;
        if (gFailAfter.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) return false;
    }
}

// How many bytes of a write of `n` at `off` land on room the file already
// has on the disk: inside its length and not in a hole (what a full disk
// still takes; a write into a hole or past the end needs new blocks).
std::size_t roomAt(int fd, std::uint64_t off, std::size_t n) {
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || off >= std::uint64_t(st.st_size)) return 0;
    off_t hole = ::lseek(fd, static_cast<off_t>(off), SEEK_HOLE);
    if (hole < 0) hole = st.st_size;
    return std::size_t(std::min<std::uint64_t>(n, std::uint64_t(hole) - off));
}

// The test hook before a write of `n` bytes at `off` to `fd` (a
// truncation to `off` when `truncation`; n = 0 for a flush or a rename):
// raises the error it makes, kills the process, or lets the write go.
// Returns how many of the n bytes may be written; fewer than n: write
// those, then raise "disco cheio" (a full disk takes a write's part that
// lands on blocks the file already has, then refuses the rest).
std::size_t faultPoint(int fd, const std::string& path, const char* what, std::uint64_t off, std::size_t n,
                       bool truncation = false) {
    if (!injectedFailure()) return n;
    switch (gFaultKind.load(std::memory_order_relaxed)) {
        case WriteFault::Kill:
            ::kill(::getpid(), SIGKILL);
            for (;;) ::pause();
        case WriteFault::DiskFull: {
            if (truncation) {
                // Some file systems give a file made longer its blocks at once.
                struct stat st;
                if (fd >= 0 && ::fstat(fd, &st) == 0 && off > std::uint64_t(st.st_size))
                    ioError(path, what, ENOSPC);
                return n;
            }
            return n == 0 ? 0 : roomAt(fd, off, n);
        }
        case WriteFault::Fail:
            break;
    }
    ioError(path, what, EIO);
}

struct Counters {
    std::atomic<std::uint64_t> reads{0}, writes{0}, locks{0}, sizes{0}, syncs{0}, opens{0}, other{0};
};
Counters gCount;

// Benchmarks only: the wait added to every call that reaches the system.
std::atomic<int> gCallDelayUs{0};

void waitCallDelay(int us) {
    // An absolute deadline, so the waits of many calls do not drift.
    timespec at;
    ::clock_gettime(CLOCK_MONOTONIC, &at);
    at.tv_nsec += long(us) * 1000;
    at.tv_sec += at.tv_nsec / 1000000000;
    at.tv_nsec %= 1000000000;
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

// A call into the operating system: counted, and delayed when asked.
inline void count(std::atomic<std::uint64_t>& c) {
    c.fetch_add(1, std::memory_order_relaxed);
    if (int us = gCallDelayUs.load(std::memory_order_relaxed)) waitCallDelay(us);
}
// Bumped by every write of this process to any file (held or not).
std::atomic<std::uint64_t> gWriteSerial{0};
inline void wrote() { gWriteSerial.fetch_add(1, std::memory_order_relaxed); }

// A call answered from the transaction's writes held in memory: counted only.
inline void countHeld(std::atomic<std::uint64_t>& c) { c.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

void failWritesAfter(int n) { faultAfterWrites(n, WriteFault::Fail); }

void faultAfterWrites(int n, WriteFault kind) {
    gFaultKind.store(kind, std::memory_order_relaxed);
    gFailAfter.store(n, std::memory_order_relaxed);
}

CallCounts callCounts() {
    CallCounts c;
    c.reads = gCount.reads.load();
    c.writes = gCount.writes.load();
    c.locks = gCount.locks.load();
    c.sizes = gCount.sizes.load();
    c.syncs = gCount.syncs.load();
    c.opens = gCount.opens.load();
    c.other = gCount.other.load();
    return c;
}

std::uint64_t writeSerial() { return gWriteSerial.load(std::memory_order_relaxed); }

void setCallDelay(int microseconds) {
    // Waits this short need the timer's slack at its least (Linux).
    if (microseconds > 0) ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    gCallDelayUs.store(std::max(0, microseconds), std::memory_order_relaxed);
}

void resetCallCounts() {
    for (auto* c : {&gCount.reads, &gCount.writes, &gCount.locks, &gCount.sizes, &gCount.syncs, &gCount.opens,
                    &gCount.other})
        c->store(0);
}

Scratch::Scratch(std::size_t bytes) : size_(bytes) {
    bytes = std::max<std::size_t>(bytes, 1);  // an empty array has an address too
    // Huge pages need an aligned start: ask for one huge page more and
    // begin at its boundary.
    constexpr std::size_t kHuge = std::size_t(2) << 20;
    const bool large = bytes >= kHuge;
    mapLen_ = bytes + (large ? kHuge : 0);
    map_ = ::mmap(nullptr, mapLen_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map_ == MAP_FAILED) {
        map_ = nullptr;
        throw std::bad_alloc();
    }
    auto at = reinterpret_cast<std::uintptr_t>(map_);
    if (large) at = (at + kHuge - 1) & ~std::uintptr_t(kHuge - 1);
    data_ = reinterpret_cast<char*>(at);
#ifdef MADV_HUGEPAGE
    if (large) ::madvise(data_, (bytes + kHuge - 1) & ~(kHuge - 1), MADV_HUGEPAGE);  // advice only
#endif
}

Scratch::~Scratch() {
    if (map_) ::munmap(map_, mapLen_);
}

Scratch::Scratch(Scratch&& o) noexcept : map_(o.map_), mapLen_(o.mapLen_), data_(o.data_), size_(o.size_) {
    o.map_ = nullptr;
    o.mapLen_ = o.size_ = 0;
    o.data_ = nullptr;
}

Scratch& Scratch::operator=(Scratch&& o) noexcept {
    if (this != &o) {
        if (map_) ::munmap(map_, mapLen_);
        map_ = o.map_;
        mapLen_ = o.mapLen_;
        data_ = o.data_;
        size_ = o.size_;
        o.map_ = nullptr;
        o.mapLen_ = o.size_ = 0;
        o.data_ = nullptr;
    }
    return *this;
}

// ---------------------------------------------------------------------------
// Plain I/O on a descriptor, counted and under the test hook.

namespace {

std::size_t rawRead(int fd, const std::string& path, std::uint64_t off, void* buf, std::size_t n) {
    count(gCount.reads);
    std::size_t done = 0;
    auto* p = static_cast<char*>(buf);
    while (done < n) {
        ssize_t r = ::pread(fd, p + done, n - done, static_cast<off_t>(off + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            ioError(path, "Erro de leitura em", errno);
        }
        if (r == 0) break;
        done += static_cast<std::size_t>(r);
    }
    return done;
}

void rawWrite(int fd, const std::string& path, std::uint64_t off, const void* buf, std::size_t n) {
    count(gCount.writes);
    wrote();
    const std::size_t room = faultPoint(fd, path, "Erro de grava\xe7\xe3o em", off, n);
    std::size_t done = 0;
    const auto* p = static_cast<const char*>(buf);
    while (done < room) {
        ssize_t r = ::pwrite(fd, p + done, n - done, static_cast<off_t>(off + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            ioError(path, "Erro de grava\xe7\xe3o em", errno);
        }
        if (r == 0) ioError(path, "Erro de grava\xe7\xe3o em", EIO);
        done += static_cast<std::size_t>(r);
    }
    if (room < n) ioError(path, "Erro de grava\xe7\xe3o em", ENOSPC);
}

void rawTruncate(int fd, const std::string& path, std::uint64_t len) {
    count(gCount.writes);
    wrote();
    faultPoint(fd, path, "Erro de grava\xe7\xe3o em", len, 0, true);
    if (::ftruncate(fd, static_cast<off_t>(len)) != 0) ioError(path, "Erro de grava\xe7\xe3o em", errno);
}

void rawSync(int fd, const std::string& path) {
    count(gCount.syncs);
    faultPoint(fd, path, "Erro ao gravar no disco", 0, 0);
    // The data and what is needed to read it back (the length), not the
    // times of the file.
    if (::fdatasync(fd) != 0) ioError(path, "Erro ao gravar no disco", errno);
}

// Flushes several files at once, one thread each beyond the first, so the
// disk takes them together rather than one after another. Raises the first
// error once every flush has ended.
void rawSyncAll(const std::vector<std::pair<int, std::string>>& files) {
    if (files.empty()) return;
    std::vector<std::exception_ptr> errors(files.size());
    std::vector<std::thread> threads;
    auto one = [&](std::size_t i) {
        try {
            rawSync(files[i].first, files[i].second);
        } catch (...) {
            errors[i] = std::current_exception();
        }
    };
    for (std::size_t i = 1; i < files.size(); ++i) {
        try {
            threads.emplace_back(one, i);
        } catch (...) {
            one(i);  // no thread to be had: here
        }
    }
    one(0);
    for (auto& t : threads) t.join();
    for (auto& e : errors)
        if (e) std::rethrow_exception(e);
}

std::uint64_t rawSize(int fd, const std::string& path) {
    count(gCount.sizes);
    struct stat st;
    if (::fstat(fd, &st) != 0) ioError(path, "Erro de leitura em", errno);
    return static_cast<std::uint64_t>(st.st_size);
}

// One byte-range lock request on an open file description: F_OFD_SETLK
// (wait = false) or F_OFD_SETLKW, retried when a signal cuts it short.
// False only when the range is held elsewhere and `wait` is false.
bool rangeLock(int fd, const std::string& path, short type, std::uint64_t off, std::uint64_t len, bool wait) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(off);
    fl.l_len = static_cast<off_t>(len);
    for (;;) {
        if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
        if (errno == EINTR) continue;
        if (!wait && type != F_UNLCK && (errno == EAGAIN || errno == EACCES)) return false;
        ioError(path, type == F_UNLCK ? "Erro ao desbloquear" : "Erro ao bloquear", errno);
    }
}

// Whether another open file description holds a lock that conflicts with
// an exclusive lock of [off, off+len); the start of the first one in *at.
bool rangeHeld(int fd, std::uint64_t off, std::uint64_t len, std::uint64_t* at = nullptr) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(off);
    fl.l_len = static_cast<off_t>(len);
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
    if (at) *at = static_cast<std::uint64_t>(fl.l_start);
    return fl.l_type != F_UNLCK;
}

// ---------------------------------------------------------------------------
// The open transaction

struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileId& o) const { return dev == o.dev && ino == o.ino; }
};
struct FileIdHash {
    std::size_t operator()(const FileId& f) const {
        return std::hash<std::uint64_t>()(std::uint64_t(f.ino) * 1000003ULL ^ std::uint64_t(f.dev));
    }
};

bool endsWithNoCase(const std::string& s, const char* tail) {
    const std::size_t n = std::strlen(tail);
    if (s.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char a = s[s.size() - n + i], b = tail[i];
        if (a >= 'a' && a <= 'z') a = char(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z') b = char(b - 'a' + 'A');
        if (a != b) return false;
    }
    return true;
}

// The writes held for one file.
struct Pending {
    std::string path;
    int fd = -1;                 // our own descriptor of the file (a duplicate)
    std::uint64_t origSize = 0;  // the length before the transaction
    std::uint64_t size = 0;      // the length as the transaction leaves it
    std::uint64_t cutTo = 0;     // bytes of the file from here on read as zero (truncated)
    std::map<std::uint64_t, std::string> ext;  // written ranges, apart from each other

    void write(std::uint64_t off, const char* data, std::size_t n) {
        const std::uint64_t end = off + n;
        auto it = ext.upper_bound(off);
        if (it != ext.begin()) {
            auto pr = std::prev(it);
            if (pr->first + pr->second.size() >= off) {
                if (it == ext.end() || it->first > end) {
                    // Within or at the end of one range: in place.
                    const std::size_t rel = std::size_t(off - pr->first);
                    if (rel + n > pr->second.size()) pr->second.resize(rel + n);
                    std::memcpy(pr->second.data() + rel, data, n);
                    size = std::max(size, end);
                    return;
                }
                it = pr;
            }
        }
        std::uint64_t start = off;
        std::string merged;
        if (it != ext.end() && it->first < off) {
            start = it->first;
            merged.assign(it->second, 0, std::size_t(off - it->first));
        }
        merged.append(data, n);
        while (it != ext.end() && it->first <= end) {
            const std::uint64_t e = it->first + it->second.size();
            if (e > end) merged.append(it->second, std::size_t(end - it->first), std::size_t(e - end));
            it = ext.erase(it);
        }
        ext.emplace(start, std::move(merged));
        size = std::max(size, end);
    }

    void truncate(std::uint64_t len) {
        size = len;
        cutTo = std::min(cutTo, len);
        auto it = ext.lower_bound(len);
        ext.erase(it, ext.end());
        if (!ext.empty()) {
            auto last = std::prev(ext.end());
            if (last->first + last->second.size() > len) last->second.resize(std::size_t(len - last->first));
        }
    }

    std::size_t read(std::uint64_t off, char* buf, std::size_t n) const {
        if (off >= size) return 0;
        n = std::size_t(std::min<std::uint64_t>(n, size - off));
        std::memset(buf, 0, n);
        if (off < cutTo) rawRead(fd, path, off, buf, std::size_t(std::min<std::uint64_t>(n, cutTo - off)));
        auto it = ext.upper_bound(off);
        if (it != ext.begin()) --it;
        for (; it != ext.end() && it->first < off + n; ++it) {
            const std::uint64_t a = std::max(off, it->first);
            const std::uint64_t b = std::min(off + n, it->first + it->second.size());
            if (a < b) std::memcpy(buf + (a - off), it->second.data() + (a - it->first), std::size_t(b - a));
        }
        return n;
    }
};

// A lock released on a written file while the transaction is open: held
// by `fd` until it ends, shared (others who only read may take it; nobody
// may write there before the commit), and exclusive again while the commit
// applies its writes. Taken again meanwhile: !released; asked for by
// another handle of this process: `lentTo`.
struct Deferred {
    int fd;
    FileId id;
    std::uint64_t off, len;
    bool released = true;
    bool shared = true;
    int lentTo = -1;
};

struct Txn {
    int depth = 0;
    bool durable = true;
    bool doomed = false;  // an inner transaction was rolled back
    std::string folder;
    std::vector<std::unique_ptr<Pending>> files;
    std::unordered_map<FileId, Pending*, FileIdHash> byId;
    std::vector<Deferred> deferred;
    std::vector<int> adopted;  // descriptors closed by their handles meanwhile
    std::vector<TxnParticipant*> participants;

    Pending* find(const FileId& id) const {
        auto it = byId.find(id);
        return it == byId.end() ? nullptr : it->second;
    }
    Deferred* deferredFor(const FileId& id, std::uint64_t off, std::uint64_t len) {
        for (Deferred& d : deferred)
            if (d.id == id && d.off == off && d.len == len) return &d;
        return nullptr;
    }
};

Txn* gTxn = nullptr;
std::uint64_t gTxnSerial = 0;
bool gJournalOn = true;

}  // namespace

struct TxnAccess {
    static FileId id(const File& f) { return FileId{f.dev_, f.ino_}; }
    static Pending* pending(const File& f) {
        if (!gTxn || f.fd_ < 0 || f.fresh_) return nullptr;
        return gTxn->find(id(f));
    }
    static Pending& pendingFor(File& f) {
        if (Pending* p = pending(f)) return *p;
        auto p = std::make_unique<Pending>();
        p->path = f.path_;
        p->fd = ::fcntl(f.fd_, F_DUPFD_CLOEXEC, 0);
        if (p->fd < 0) ioError(f.path_, "Erro ao abrir", errno);
        try {
            p->origSize = p->size = p->cutTo = rawSize(p->fd, f.path_);
        } catch (...) {
            ::close(p->fd);
            throw;
        }
        Pending* raw = p.get();
        gTxn->byId.emplace(id(f), raw);
        gTxn->files.push_back(std::move(p));
        return *raw;
    }
    // Closes the descriptor, or keeps it open till the end of the
    // transaction when the file was written (its locks stay held).
    static void release(File& f) {
        if (f.fd_ < 0) return;
        if (gTxn && !f.fresh_ && gTxn->find(id(f))) gTxn->adopted.push_back(f.fd_);
        else ::close(f.fd_);
        f.fd_ = -1;
    }
};

// ---------------------------------------------------------------------------
// File

File::~File() { TxnAccess::release(*this); }

File::File(File&& o) noexcept
    : fd_(o.fd_), writable_(o.writable_), fresh_(o.fresh_), dev_(o.dev_), ino_(o.ino_), path_(std::move(o.path_)) {
    o.fd_ = -1;
}

File& File::operator=(File&& o) noexcept {
    if (this != &o) {
        TxnAccess::release(*this);
        fd_ = o.fd_;
        writable_ = o.writable_;
        fresh_ = o.fresh_;
        dev_ = o.dev_;
        ino_ = o.ino_;
        path_ = std::move(o.path_);
        o.fd_ = -1;
    }
    return *this;
}

namespace {
void identify(int fd, dev_t& dev, ino_t& ino) {
    struct stat st;
    if (::fstat(fd, &st) == 0) {
        dev = st.st_dev;
        ino = st.st_ino;
    }
}
}  // namespace

File File::open(const std::string& path, bool writable) {
    File f;
    count(gCount.opens);
    f.fd_ = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (f.fd_ < 0) {
        int err = errno;
        if (err == ENOENT)
            throw TableError(TableError::Kind::NotFound, path,
                             "Arquivo n\xe3o encontrado: " + path);
        if ((err == EACCES || err == EROFS) && writable)
            throw TableError(TableError::Kind::NoPermission, path,
                             "Sem permiss\xe3o de grava\xe7\xe3o em " + path);
        ioError(path, "Erro ao abrir", err);
    }
    struct stat st;
    if (::fstat(f.fd_, &st) == 0) {
        if (!S_ISREG(st.st_mode))
            throw TableError(TableError::Kind::Io, path, "N\xe3o \xe9 um arquivo comum: " + path);
        f.dev_ = st.st_dev;
        f.ino_ = st.st_ino;
    }
    f.writable_ = writable;
    f.path_ = path;
    return f;
}

File File::create(const std::string& path) {
    File f;
    count(gCount.opens);
    f.fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (f.fd_ < 0) ioError(path, "Erro ao criar", errno);
    identify(f.fd_, f.dev_, f.ino_);
    f.writable_ = true;
    f.fresh_ = true;
    f.path_ = path;
    return f;
}

File File::createTemp(const std::string& folder, const std::string& prefix) {
    count(gCount.opens);
    std::string tmpl = (folder.empty() ? std::string(".") : folder) + "/" + prefix + "XXXXXX";
    File f;
    f.fd_ = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (f.fd_ < 0) ioError(tmpl, "Erro ao criar", errno);
    // Readable by the other users of the shared folder, as any table there.
    ::fchmod(f.fd_, 0664);
    identify(f.fd_, f.dev_, f.ino_);
    f.writable_ = true;
    f.fresh_ = true;
    f.path_ = tmpl;
    return f;
}

std::size_t File::readAt(std::uint64_t off, void* buf, std::size_t n) const {
    if (Pending* p = TxnAccess::pending(*this)) {
        countHeld(gCount.reads);
        return p->read(off, static_cast<char*>(buf), n);
    }
    return rawRead(fd_, path_, off, buf, n);
}

void File::writeAt(std::uint64_t off, const void* buf, std::size_t n) {
    if (gTxn && !fresh_) {
        if (!writable_) ioError(path_, "Erro de grava\xe7\xe3o em", EBADF);
        countHeld(gCount.writes);
        wrote();
        TxnAccess::pendingFor(*this).write(off, static_cast<const char*>(buf), n);
        return;
    }
    rawWrite(fd_, path_, off, buf, n);
}

std::uint64_t File::size() const {
    if (Pending* p = TxnAccess::pending(*this)) {
        countHeld(gCount.sizes);
        return p->size;
    }
    return rawSize(fd_, path_);
}

void File::truncate(std::uint64_t len) {
    if (gTxn && !fresh_) {
        if (!writable_) ioError(path_, "Erro de grava\xe7\xe3o em", EBADF);
        countHeld(gCount.writes);
        wrote();
        TxnAccess::pendingFor(*this).truncate(len);
        return;
    }
    rawTruncate(fd_, path_, len);
}

void File::sync() {
    // A written file reaches the disk with the transaction's commit.
    if (TxnAccess::pending(*this)) return;
    rawSync(fd_, path_);
}

void File::close() {
    if (fd_ < 0) return;
    if (TxnAccess::pending(*this)) {
        TxnAccess::release(*this);
        return;
    }
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) ioError(path_, "Erro ao fechar", errno);
}

bool File::tryLock(std::uint64_t off, std::uint64_t len, bool exclusive) {
    count(gCount.locks);
    if (TxnAccess::pending(*this)) {
        if (Deferred* d = gTxn->deferredFor(TxnAccess::id(*this), off, len)) {
            if (d->fd == fd_) {
                // Still held since its release was put off (shared).
                if (exclusive && d->shared) {
                    if (!rangeLock(fd_, path_, F_WRLCK, off, len, false)) return false;
                    d->shared = false;
                }
                d->released = false;
                return true;
            }
            if (d->released && d->lentTo < 0) {
                d->lentTo = fd_;  // released by another handle of ours: this one has it now
                return true;
            }
            return false;
        }
    }
    return rangeLock(fd_, path_, exclusive ? F_WRLCK : F_RDLCK, off, len, false);
}

void File::lock(std::uint64_t off, std::uint64_t len, bool exclusive) {
    if (tryLock(off, len, exclusive)) return;
    if (gTxn) {
        // Inside a transaction nobody waits without end: two writers that
        // each hold what the other waits for give way after a while.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            pause(2);
            if (tryLock(off, len, exclusive)) break;
            if (std::chrono::steady_clock::now() >= until)
                throw TableError(TableError::Kind::Locked, path_,
                                 "Arquivo bloqueado por outro usu\xe1rio: " + path_);
        }
    } else {
        count(gCount.locks);
        rangeLock(fd_, path_, exclusive ? F_WRLCK : F_RDLCK, off, len, true);
    }
    // The holder may have died half way through a commit.
    checkJournals(folderOf(path_));
}

void File::unlock(std::uint64_t off, std::uint64_t len) {
    count(gCount.locks);
    if (TxnAccess::pending(*this)) {
        const FileId id = TxnAccess::id(*this);
        if (Deferred* d = gTxn->deferredFor(id, off, len)) {
            if (d->lentTo == fd_) {
                d->lentTo = -1;
            } else if (d->fd == fd_) {
                d->released = true;
                if (!d->shared) rangeLock(fd_, path_, F_RDLCK, off, len, false);
                d->shared = true;
            }
            return;
        }
        // Written in this transaction: others must not change what the
        // commit is about to write over; they may read what is there.
        rangeLock(fd_, path_, F_RDLCK, off, len, false);
        gTxn->deferred.push_back(Deferred{fd_, id, off, len});
        return;
    }
    rangeLock(fd_, path_, F_UNLCK, off, len, false);
}

// ---------------------------------------------------------------------------
// Journals

namespace {

// A journal begins with its magic; "01", an earlier form, differs only in
// its checksum (byte by byte), and is still rolled back when found.
constexpr char kMagic[8] = {'R', 'V', 'J', 'R', 'N', 'L', '0', '2'};
constexpr char kMagic1[8] = {'R', 'V', 'J', 'R', 'N', 'L', '0', '1'};
constexpr std::size_t kJournalHeader = 64;

std::uint64_t fnv(const char* p, std::size_t n, std::uint64_t h = 1469598103934665603ULL) {
    for (std::size_t i = 0; i < n; ++i) {
        h ^= static_cast<unsigned char>(p[i]);
        h *= 1099511628211ULL;
    }
    return h;
}

// The journal's checksum: eight bytes at a time in four independent lanes
// (a journal is as large as the change, and it is summed at every commit).
std::uint64_t journalSum(const char* p, std::size_t n, std::uint64_t seed) {
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ULL;
    std::uint64_t h[4] = {seed, seed ^ 0x243F6A8885A308D3ULL, seed ^ 0x13198A2E03707344ULL,
                          seed ^ 0xA4093822299F31D0ULL};
    auto mix = [](std::uint64_t x, std::uint64_t w) {
        x = (x ^ w) * kMul;
        return x ^ (x >> 29);
    };
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32)
        for (int l = 0; l < 4; ++l) {
            std::uint64_t w;
            std::memcpy(&w, p + i + 8 * l, 8);
            h[l] = mix(h[l], w);
        }
    std::uint64_t r = mix(mix(mix(h[0], h[1]), h[2]), h[3]) ^ n;
    for (; i < n; ++i) r = mix(r, static_cast<unsigned char>(p[i]));
    return mix(r, n);
}

void put64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}
void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}
std::uint64_t get64(const char* p) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= std::uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}
std::uint32_t get32(const char* p) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

// A journal's contents: for each file its path, its length before, and the
// before-image of each range.
struct Image {
    struct Range {
        std::uint64_t off;
        std::string bytes;
    };
    struct FileImage {
        std::string path;
        std::uint64_t size = 0;
        std::vector<Range> ranges;
    };
    std::vector<FileImage> files;
};

void put64At(char* out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out[i] = char((v >> (8 * i)) & 0xFF);
}
void put32At(char* out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = char((v >> (8 * i)) & 0xFF);
}

// What a journal keeps of one file: its name there, its length before the
// transaction, and the byte ranges to be overwritten.
struct FileSpans {
    std::string name;
    const Pending* p;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;  // [from, to), apart, ascending
};

// The journal's bytes: the header, then per file its name, length and
// ranges, each range's before-image read from the file straight into place
// (one buffer, one write).
std::string encode(const std::vector<FileSpans>& files) {
    std::size_t total = kJournalHeader;
    for (const auto& f : files) {
        total += 4 + f.name.size() + 12;
        for (auto [a, b] : f.spans) total += 12 + std::size_t(b - a);
    }
    std::string out(total, '\0');
    char* at = out.data() + kJournalHeader;
    for (const auto& f : files) {
        put32At(at, std::uint32_t(f.name.size()));
        std::memcpy(at + 4, f.name.data(), f.name.size());
        at += 4 + f.name.size();
        put64At(at, f.p->origSize);
        put32At(at + 8, std::uint32_t(f.spans.size()));
        at += 12;
        for (auto [a, b] : f.spans) {
            const std::size_t len = std::size_t(b - a);
            put64At(at, a);
            at += 8;
            char* lenAt = at;
            at += 4;
            // A range past what the file holds is kept as far as it goes.
            const std::size_t got = rawRead(f.p->fd, f.p->path, a, at, len);
            put32At(lenAt, std::uint32_t(got));
            if (got < len) std::memmove(at + got, at + len, std::size_t(out.data() + total - (at + len)));
            total -= len - got;
            at += got;
        }
    }
    out.resize(total);
    std::random_device rd;
    const std::uint64_t nonce = (std::uint64_t(rd()) << 32) ^ rd();
    const std::size_t bodyLen = total - kJournalHeader;
    char* head = out.data();
    std::memcpy(head, kMagic, sizeof kMagic);
    put64At(head + 8, nonce);
    put64At(head + 16, bodyLen);
    put64At(head + 24, journalSum(head + kJournalHeader, bodyLen, nonce));
    put32At(head + 32, std::uint32_t(files.size()));
    return out;
}

// The image a journal holds; nullopt when it holds none (void, cut short,
// or not a journal).
std::optional<Image> decode(const std::string& all) {
    if (all.size() < kJournalHeader) return std::nullopt;
    const bool v2 = std::memcmp(all.data(), kMagic, sizeof kMagic) == 0;
    if (!v2 && std::memcmp(all.data(), kMagic1, sizeof kMagic1) != 0) return std::nullopt;
    const std::uint64_t bodyLen = get64(all.data() + 16);
    if (bodyLen > all.size() - kJournalHeader) return std::nullopt;
    const char* body = all.data() + kJournalHeader;
    const std::uint64_t sum = v2 ? journalSum(body, std::size_t(bodyLen), get64(all.data() + 8))
                                 : fnv(body, std::size_t(bodyLen), fnv(all.data() + 8, 8));
    if (sum != get64(all.data() + 24)) return std::nullopt;
    Image im;
    const std::uint32_t files = get32(all.data() + 32);
    std::size_t at = 0;
    auto need = [&](std::size_t n) { return at + n <= bodyLen; };
    for (std::uint32_t i = 0; i < files; ++i) {
        Image::FileImage f;
        if (!need(4)) return std::nullopt;
        const std::uint32_t pl = get32(body + at);
        at += 4;
        if (!need(pl + 12)) return std::nullopt;
        f.path.assign(body + at, pl);
        at += pl;
        f.size = get64(body + at);
        const std::uint32_t ranges = get32(body + at + 8);
        at += 12;
        for (std::uint32_t k = 0; k < ranges; ++k) {
            if (!need(12)) return std::nullopt;
            Image::Range r;
            r.off = get64(body + at);
            const std::uint32_t len = get32(body + at + 8);
            at += 12;
            if (!need(len)) return std::nullopt;
            r.bytes.assign(body + at, len);
            at += len;
            f.ranges.push_back(std::move(r));
        }
        im.files.push_back(std::move(f));
    }
    return im;
}

// A journalled file's path: the files of the journal's own folder are kept
// by name alone, so a workstation that reaches the data folder by another
// path (another mount point, a link) restores them all the same.
std::string journalledPath(const std::string& journalFolder, const std::string& stored) {
    if (stored.find('/') != std::string::npos) return stored;
    return (journalFolder == "/" ? "/" : journalFolder + "/") + stored;
}

// Writes the before-images back: every file's ranges (an index's header,
// at offset 0, last), its length, a flush.
void restore(const Image& im, const std::string& journalFolder) {
    for (const auto& stored : im.files) {
        const std::string path = journalledPath(journalFolder, stored.path);
        const auto& f = stored;
        int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT) continue;
            ioError(path, "Erro ao abrir", errno);
        }
        try {
            for (auto it = f.ranges.rbegin(); it != f.ranges.rend(); ++it)
                rawWrite(fd, path, it->off, it->bytes.data(), it->bytes.size());
            if (rawSize(fd, path) != f.size) rawTruncate(fd, path, f.size);
            rawSync(fd, path);
        } catch (...) {
            ::close(fd);
            throw;
        }
        ::close(fd);
    }
}

// This process's journal of one folder: open, its first byte locked.
struct OwnJournal {
    std::string path;
    int fd = -1;
    FileId id;
    std::uint64_t length = 0;
};

// What is known of a folder's journals: the folder's change time when last
// looked at, and the other writers' journals found there (open, to test
// their locks).
struct FolderWatch {
    struct timespec mtime {};
    bool looked = false;
    // When this change time was first seen, and whether a look began long
    // enough after that to have seen every file made within its tick.
    std::chrono::steady_clock::time_point firstSeen{};
    bool settled = false;
    struct Foreign {
        std::string path;
        int fd;
    };
    std::vector<Foreign> foreign;
};

// Made on first use and never destroyed: a table may be opened before this
// file's statics are made (from another static's constructor, as in a child
// a test starts), and the journals are closed at exit after statics go.
std::map<std::string, OwnJournal>& ownJournals() {
    static auto* m = new std::map<std::string, OwnJournal>;
    return *m;
}
std::map<std::string, FolderWatch>& folderWatches() {
    static auto* m = new std::map<std::string, FolderWatch>;
    return *m;
}

void closeWatch(FolderWatch& w) {
    for (auto& f : w.foreign) ::close(f.fd);
    w.foreign.clear();
}

// In a child made by fork(): the parent's journals and their locks stay the
// parent's; the child makes its own.
void forgetAfterFork() {
    for (auto& [folder, j] : ownJournals())
        if (j.fd >= 0) ::close(j.fd);
    ownJournals().clear();
    for (auto& [folder, w] : folderWatches()) closeWatch(w);
    folderWatches().clear();
    gTxn = nullptr;
}

void registerForkHandler() {
    static const bool done = [] {
        ::pthread_atfork(nullptr, nullptr, forgetAfterFork);
        // A program that ends normally takes its journals with it.
        std::atexit([] { closeJournals(); });
        return true;
    }();
    (void)done;
}

OwnJournal& ownJournal(const std::string& folder) {
    registerForkHandler();
    OwnJournal& j = ownJournals()[folder];
    if (j.fd >= 0) return j;
    // Between its making and its lock, another station's look may take the
    // new, empty journal for a void one and remove it: a journal is ours only
    // once it is locked and still there under its name; else make another.
    std::string path;
    int fd = -1;
    for (int attempt = 0;; ++attempt) {
        path = uniqueName(folder, "RVJ", ".JNL");
        count(gCount.opens);
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0664);
        if (fd < 0) {
            if (errno == EEXIST && attempt < 20) continue;
            ioError(path, "Erro ao criar", errno);
        }
        ::fchmod(fd, 0664);
        struct stat byName, byFd;
        if (rangeLock(fd, path, F_WRLCK, 0, 1, false) && ::stat(path.c_str(), &byName) == 0 &&
            ::fstat(fd, &byFd) == 0 && byName.st_dev == byFd.st_dev && byName.st_ino == byFd.st_ino)
            break;
        ::close(fd);  // the look that holds or removed it removes it
        if (attempt >= 20)
            throw TableError(TableError::Kind::Locked, path, "Arquivo bloqueado por outro usu\xe1rio: " + path);
    }
    // The journal's name reaches the disk before it is first relied on (once
    // per process and folder: it is kept and reused from then on).
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        count(gCount.syncs);
        const int rc = ::fsync(dfd);
        const int err = errno;
        ::close(dfd);
        if (rc != 0 && err != EINVAL) {
            ::close(fd);
            ::unlink(path.c_str());
            ioError(path, "Erro ao gravar no disco", err);
        }
    }
    j.path = path;
    j.fd = fd;
    identify(fd, j.id.dev, j.id.ino);
    j.length = 0;
    return j;
}

bool isJournalName(const std::string& name) {
    return name.size() > 8 && (name[0] == 'R' || name[0] == 'r') && (name[1] == 'V' || name[1] == 'v') &&
           (name[2] == 'J' || name[2] == 'j') && name[3] == '_' && endsWithNoCase(name, ".JNL");
}

std::string readWhole(int fd, const std::string& path) {
    std::string all;
    std::uint64_t n = rawSize(fd, path);
    all.resize(std::size_t(n));
    all.resize(rawRead(fd, path, 0, all.data(), all.size()));
    return all;
}

enum class Found { Gone, Live, RolledBack, Void };

// One journal of another writer: rolled back when its writer is gone.
Found visitJournal(const std::string& path, std::vector<FileId>* restored) {
    for (int round = 0; round < 1000; ++round) {
        int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return Found::Gone;
        // The writer holds byte 0; whoever rolls a journal back holds bytes
        // 0 and 1, taken at once.
        if (!rangeLock(fd, path, F_WRLCK, 0, 2, false)) {
            std::uint64_t at = 0;
            const bool rolling = rangeHeld(fd, 1, 1, &at);
            if (!rolling) {
                ::close(fd);
                return Found::Live;
            }
            // Another process is rolling it back: wait for it, then look again.
            try {
                rangeLock(fd, path, F_RDLCK, 1, 1, true);
            } catch (...) {
            }
            ::close(fd);
            continue;
        }
        Found result = Found::Void;
        try {
            struct stat byName, byFd;
            if (::stat(path.c_str(), &byName) != 0 || ::fstat(fd, &byFd) != 0 || byName.st_ino != byFd.st_ino) {
                ::close(fd);
                continue;  // removed and made again meanwhile
            }
            if (auto im = decode(readWhole(fd, path))) {
                const std::string folder = folderOf(path);
                restore(*im, folder);
                result = Found::RolledBack;
                if (restored)
                    for (const auto& f : im->files) {
                        struct stat st;
                        if (::stat(journalledPath(folder, f.path).c_str(), &st) == 0)
                            restored->push_back(FileId{st.st_dev, st.st_ino});
                    }
                // Void before it goes, in case the removal does not last.
                const char zero[8] = {};
                rawWrite(fd, path, 0, zero, sizeof zero);
                rawSync(fd, path);
            }
            ::unlink(path.c_str());
        } catch (...) {
            ::close(fd);
            throw;
        }
        ::close(fd);
        return result;
    }
    return Found::Live;
}

// The full look at a folder.
int scanFolder(const std::string& folder, std::vector<FileId>* restored) {
    FolderWatch& w = folderWatches()[folder];
    struct stat st;
    const auto began = std::chrono::steady_clock::now();
    count(gCount.other);
    if (::stat(folder.c_str(), &st) != 0) return 0;
    closeWatch(w);
    // The change time taken before the listing: a file made after it
    // changes it again, unless it falls within the same clock tick, which
    // only a look begun a tick later is sure to list.
    if (!w.looked || st.st_mtim.tv_sec != w.mtime.tv_sec || st.st_mtim.tv_nsec != w.mtime.tv_nsec) {
        w.firstSeen = began;
        w.settled = false;
    } else if (began - w.firstSeen >= journalLookSettle()) {
        w.settled = true;
    }
    w.mtime = st.st_mtim;
    w.looked = true;
    std::vector<std::string> names;
    count(gCount.other);
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d))
            if (isJournalName(e->d_name)) names.push_back(e->d_name);
        ::closedir(d);
    }
    const OwnJournal* own = ownJournals().count(folder) ? &ownJournals()[folder] : nullptr;
    int rolled = 0;
    for (const std::string& name : names) {
        const std::string path = (folder == "/" ? "/" : folder + "/") + name;
        if (own && own->fd >= 0 && own->path == path) continue;
        switch (visitJournal(path, restored)) {
            case Found::RolledBack:
                ++rolled;
                break;
            case Found::Live: {
                int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
                if (fd >= 0) w.foreign.push_back({path, fd});
                break;
            }
            default:
                break;
        }
    }
    // Our own removals change the folder too: the next check looks again
    // (the change time is never taken after the listing, which would hide a
    // journal made meanwhile).
    return rolled;
}

// Whether the folder needs a full look: changed since, or a writer whose
// journal we know is gone.
bool folderStale(const std::string& folder) {
    auto it = folderWatches().find(folder);
    if (it == folderWatches().end() || !it->second.looked || !it->second.settled) return true;
    FolderWatch& w = it->second;
    struct stat st;
    count(gCount.other);
    if (::stat(folder.c_str(), &st) != 0) return false;
    if (st.st_mtim.tv_sec != w.mtime.tv_sec || st.st_mtim.tv_nsec != w.mtime.tv_nsec) return true;
    for (const auto& f : w.foreign) {
        count(gCount.locks);
        if (!rangeHeld(f.fd, 0, 1)) return true;
    }
    return false;
}

std::string normalFolder(const std::string& folder) {
    if (folder.empty()) return ".";
    std::string f = folder;
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    return f;
}

// Ends the open transaction: tells the participants, lets the put-off locks
// go and closes the descriptors kept for them.
void endTxn(bool committed) noexcept {
    Txn* t = gTxn;
    gTxn = nullptr;
    for (TxnParticipant* p : t->participants)
        if (p) p->txnEnded(committed);
    for (const Deferred& d : t->deferred) {
        if (!d.released) continue;
        try {
            rangeLock(d.fd, "", F_UNLCK, d.off, d.len, false);
            if (d.lentTo >= 0) rangeLock(d.lentTo, "", F_WRLCK, d.off, d.len, false);
        } catch (...) {
        }
    }
    for (int fd : t->adopted) ::close(fd);
    for (auto& f : t->files) ::close(f->fd);
    delete t;
}

// An error of the journal told as one of the data file the transaction was
// about to change first: the user knows the tables, not the work file (on
// a full disk the journal's write is often the first to fail, and nothing
// has been written to any table then).
TableError asDataFileError(const TableError& e, const std::string& dataPath) {
    if (!isJournalName(nameOf(e.file()))) return e;
    std::string why = e.what();
    const auto at = why.find(e.file() + ": ");
    why = at == std::string::npos ? std::string() : why.substr(at + e.file().size() + 2);
    if (why.empty())
        why = e.kind() == TableError::Kind::DiskFull ? std::string("disco cheio") : std::string(e.what());
    return TableError(e.kind(), dataPath, "Erro de grava\xe7\xe3o em " + dataPath + ": " + why);
}

// The ranges of `p` whose before-images the journal keeps.
std::vector<std::pair<std::uint64_t, std::uint64_t>> spansOf(const Pending& p) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
    for (const auto& [off, bytes] : p.ext) {
        const std::uint64_t b = std::min<std::uint64_t>(off + bytes.size(), p.origSize);
        if (off < b) spans.push_back({off, b});
    }
    if (p.cutTo < p.origSize) spans.push_back({p.cutTo, p.origSize});
    // An index's header takes the mark of a change being applied.
    if (endsWithNoCase(p.path, ".NTX") && p.origSize >= 12) spans.push_back({0, 12});
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<std::uint64_t, std::uint64_t>> merged;
    for (auto s : spans) {
        if (!merged.empty() && s.first <= merged.back().second) merged.back().second = std::max(merged.back().second, s.second);
        else merged.push_back(s);
    }
    return merged;
}

// Applies the held writes of one file: an index is first marked cut short
// (its root offset 0), so that a reader meeting it half written looks for
// the journal; its header, at offset 0, goes last.
void apply(const Pending& p) {
    std::uint64_t at = p.origSize;
    if (endsWithNoCase(p.path, ".NTX") && !p.ext.empty() && p.origSize >= 1024) {
        const char zero[4] = {};
        rawWrite(p.fd, p.path, 4, zero, sizeof zero);
    }
    if (p.cutTo < p.origSize) {
        rawTruncate(p.fd, p.path, p.cutTo);
        at = p.cutTo;
    }
    for (auto it = p.ext.rbegin(); it != p.ext.rend(); ++it) {
        rawWrite(p.fd, p.path, it->first, it->second.data(), it->second.size());
        at = std::max<std::uint64_t>(at, it->first + it->second.size());
    }
    if (at != p.size) rawTruncate(p.fd, p.path, p.size);
}

}  // namespace

bool inTransaction() { return gTxn != nullptr; }

std::uint64_t transactionSerial() { return gTxn ? gTxnSerial : 0; }

void beginTransaction(const std::string& folder, bool durable) {
    if (gTxn) {
        ++gTxn->depth;
        return;
    }
    const std::string f = normalFolder(folder);
    checkJournals(f);
    gTxn = new Txn();
    gTxn->depth = 1;
    gTxn->durable = durable;
    gTxn->folder = f;
    ++gTxnSerial;
}

void rollbackTransaction() noexcept {
    if (!gTxn) return;
    if (--gTxn->depth > 0) {
        gTxn->doomed = true;
        return;
    }
    endTxn(false);
}

void joinTransaction(TxnParticipant* p) {
    if (!gTxn) return;
    auto& ps = gTxn->participants;
    if (std::find(ps.begin(), ps.end(), p) == ps.end()) ps.push_back(p);
}

void leaveTransaction(TxnParticipant* p) noexcept {
    if (!gTxn) return;
    for (auto& q : gTxn->participants)
        if (q == p) q = nullptr;
}

void commitTransaction() {
    if (!gTxn) return;
    if (gTxn->depth > 1) {
        --gTxn->depth;
        return;
    }
    Txn& t = *gTxn;
    if (t.doomed) {
        const std::string folder = t.folder;
        endTxn(false);
        throw TableError(TableError::Kind::Usage, folder,
                         "Grava\xe7\xe3o desfeita por uma falha anterior: nada foi gravado.");
    }
    try {
        for (std::size_t i = 0; i < t.participants.size(); ++i)
            if (t.participants[i]) t.participants[i]->txnPrepare();
    } catch (...) {
        endTxn(false);
        throw;
    }
    std::vector<Pending*> files;
    for (auto& f : t.files)
        if (!f->ext.empty() || f->size != f->origSize || f->cutTo != f->origSize) files.push_back(f.get());
    if (files.empty()) {
        endTxn(true);
        return;
    }
    // 1. The journal, on disk before anything is applied.
    std::string bytes;
    OwnJournal* j = nullptr;
    try {
        // Readers of the written files wait while the writes are applied.
        for (Deferred& d : t.deferred) {
            if (!d.released || !d.shared) continue;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!rangeLock(d.fd, t.find(d.id) ? t.find(d.id)->path : std::string(), F_WRLCK, d.off, d.len, false)) {
                if (std::chrono::steady_clock::now() >= until)
                    throw TableError(TableError::Kind::Locked, t.find(d.id) ? t.find(d.id)->path : std::string(),
                                     "Arquivo em uso por outro usu\xe1rio");
                pause(1);
            }
            d.shared = false;
        }
        std::vector<FileSpans> spans;
        for (Pending* p : files) {
            std::string stored = p->path;
            if (normalFolder(folderOf(p->path)) == t.folder) stored = nameOf(p->path);
            else if (stored.find('/') == std::string::npos) stored = "./" + stored;
            spans.push_back({std::move(stored), p, spansOf(*p)});
        }
        bytes = encode(spans);
        if (gJournalOn) {
            try {
                j = &ownJournal(t.folder);
                rawWrite(j->fd, j->path, 0, bytes.data(), bytes.size());
                if (t.durable) rawSync(j->fd, j->path);
            } catch (const TableError& e) {
                throw asDataFileError(e, files.front()->path);
            }
            j->length = std::max<std::uint64_t>(j->length, bytes.size());
        }
    } catch (...) {
        endTxn(false);
        throw;
    }
    // 2. The writes, the files flushed together.
    std::size_t applied = 0;
    try {
        for (Pending* p : files) {
            ++applied;
            apply(*p);
        }
        if (t.durable) {
            std::vector<std::pair<int, std::string>> all;
            for (Pending* p : files) all.push_back({p->fd, p->path});
            rawSyncAll(all);
        }
    } catch (...) {
        // Put back what was applied; the journal stays hot when that fails.
        bool back = true;
        try {
            Image part = *decode(bytes);
            part.files.resize(applied);
            restore(part, t.folder);
        } catch (...) {
            back = false;
        }
        if (j) {
            if (back) {
                try {
                    const char zero[8] = {};
                    rawWrite(j->fd, j->path, 0, zero, sizeof zero);
                } catch (...) {
                    back = false;
                }
            }
            if (!back) {
                // Let go of it: whoever looks next (this process too) rolls it back.
                ::close(j->fd);
                j->fd = -1;
                folderWatches()[t.folder].looked = false;
            }
        }
        endTxn(false);
        throw;
    }
    // 3. The commit point: the journal made void.
    if (j) {
        try {
            const char zero[8] = {};
            rawWrite(j->fd, j->path, 0, zero, sizeof zero);
            if (t.durable) rawSync(j->fd, j->path);
            if (j->length > (std::uint64_t(1) << 20)) {
                ::ftruncate(j->fd, 0);
                j->length = 0;
            }
        } catch (...) {
            // The writes are all in place and flushed; a journal that stays
            // valid would undo them: let it go for good.
            ::close(j->fd);
            ::unlink(j->path.c_str());
            j->fd = -1;
        }
    }
    endTxn(true);
}

int recoverJournals(const std::string& folder) {
    registerForkHandler();
    return scanFolder(normalFolder(folder), nullptr);
}

void checkJournals(const std::string& folderIn) {
    registerForkHandler();
    const std::string folder = normalFolder(folderIn);
    if (!folderStale(folder)) return;
    std::vector<FileId> restored;
    scanFolder(folder, &restored);
    if (gTxn)
        for (const FileId& id : restored)
            if (gTxn->find(id))
                throw TableError(TableError::Kind::Locked, folder,
                                 "Outro usu\xe1rio foi interrompido no meio de uma grava\xe7\xe3o; "
                                 "repita a opera\xe7\xe3o.");
}

std::chrono::milliseconds& journalLookSettle() {
    static std::chrono::milliseconds settle{100};
    return settle;
}

void setJournalEnabled(bool on) { gJournalOn = on; }

void closeJournals() noexcept {
    for (auto& [folder, j] : ownJournals()) {
        if (j.fd < 0) continue;
        ::unlink(j.path.c_str());
        ::close(j.fd);
        j.fd = -1;
    }
    for (auto& [folder, w] : folderWatches()) closeWatch(w);
    folderWatches().clear();
}
bool File::isSameFileAs(const std::string& path) const {
    count(gCount.other);
    struct stat a, b;
    if (::fstat(fd_, &a) != 0) return false;
    if (::stat(path.c_str(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::optional<std::string> findFile(const std::string& path) {
    count(gCount.other);
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
    const std::string folder = folderOf(path);
    auto name = matchInFolder(folder, nameOf(path));
    if (!name) return std::nullopt;
    std::string full = (folder == "/" ? "/" : folder + "/") + *name;
    if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return full;
    return std::nullopt;
}

bool fileExists(const std::string& path) { return findFile(path).has_value(); }

void replaceFile(const std::string& from, const std::string& to) {
    count(gCount.other);
    if (injectedFailure()) ioError(to, "Erro ao substituir", EIO);
    if (::rename(from.c_str(), to.c_str()) != 0) ioError(to, "Erro ao substituir", errno);
    std::string folder = folderOf(to);
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        int rc = ::fsync(dfd);
        int err = errno;
        ::close(dfd);
        if (rc != 0 && err != EINVAL) ioError(folder, "Erro ao gravar no disco", err);
    }
}

void removeFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) ioError(path, "Erro ao excluir", errno);
}

void copyFile(const std::string& from, const std::string& to) {
    File src = File::open(from, false);
    const std::string folder = folderOf(to);
    File tmp = File::createTemp(folder, "." + nameOf(to) + ".");
    const std::string tmpPath = tmp.path();
    try {
        std::string buf(std::size_t(1) << 20, '\0');
        std::uint64_t off = 0;
        for (;;) {
            const std::size_t n = src.readAt(off, buf.data(), buf.size());
            if (n == 0) break;
            tmp.writeAt(off, buf.data(), n);
            off += n;
            if (n < buf.size()) break;
        }
        tmp.sync();
        tmp.close();
        replaceFile(tmpPath, to);
    } catch (...) {
        discardTemp(tmp, tmpPath);
        throw;
    }
}

std::string uniqueName(const std::string& folder, const std::string& stem, const std::string& ext,
                       const std::string& alsoFree) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device rd;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string base = (folder.empty() ? std::string(".") : folder) + "/" + stem + "_";
        for (int i = 0; i < 6; ++i) base += kChars[rd() % 36];
        if (!findFile(base + ext) && (alsoFree.empty() || !findFile(base + alsoFree))) return base + ext;
    }
    throw TableError(TableError::Kind::Io, folder, "Sem nome livre para " + stem + " em " + folder);
}

void discardTemp(File& f, const std::string& path) noexcept {
    try {
        f = File();
        removeFile(path);
    } catch (...) {
    }
}

void pause(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

Today systemToday() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    return Today{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

}  // namespace rv::dbf::os
