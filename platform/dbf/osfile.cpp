#include "platform/dbf/osfile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <random>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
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

struct Counters {
    std::atomic<std::uint64_t> reads{0}, writes{0}, locks{0}, sizes{0}, syncs{0}, opens{0}, other{0};
};
Counters gCount;

inline void count(std::atomic<std::uint64_t>& c) { c.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

void failWritesAfter(int n) { gFailAfter.store(n, std::memory_order_relaxed); }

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

File::~File() {
    if (fd_ >= 0) ::close(fd_);
}

File::File(File&& o) noexcept : fd_(o.fd_), writable_(o.writable_), path_(std::move(o.path_)) {
    o.fd_ = -1;
}

File& File::operator=(File&& o) noexcept {
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = o.fd_;
        writable_ = o.writable_;
        path_ = std::move(o.path_);
        o.fd_ = -1;
    }
    return *this;
}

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
    if (::fstat(f.fd_, &st) == 0 && !S_ISREG(st.st_mode))
        throw TableError(TableError::Kind::Io, path, "N\xe3o \xe9 um arquivo comum: " + path);
    f.writable_ = writable;
    f.path_ = path;
    return f;
}

File File::create(const std::string& path) {
    File f;
    count(gCount.opens);
    f.fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (f.fd_ < 0) ioError(path, "Erro ao criar", errno);
    f.writable_ = true;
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
    f.writable_ = true;
    f.path_ = tmpl;
    return f;
}

std::size_t File::readAt(std::uint64_t off, void* buf, std::size_t n) const {
    count(gCount.reads);
    std::size_t done = 0;
    auto* p = static_cast<char*>(buf);
    while (done < n) {
        ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(off + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            ioError(path_, "Erro de leitura em", errno);
        }
        if (r == 0) break;
        done += static_cast<std::size_t>(r);
    }
    return done;
}

void File::writeAt(std::uint64_t off, const void* buf, std::size_t n) {
    count(gCount.writes);
    if (injectedFailure()) ioError(path_, "Erro de grava\xe7\xe3o em", EIO);
    std::size_t done = 0;
    const auto* p = static_cast<const char*>(buf);
    while (done < n) {
        ssize_t r = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(off + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            ioError(path_, "Erro de grava\xe7\xe3o em", errno);
        }
        if (r == 0) ioError(path_, "Erro de grava\xe7\xe3o em", EIO);
        done += static_cast<std::size_t>(r);
    }
}

std::uint64_t File::size() const {
    count(gCount.sizes);
    struct stat st;
    if (::fstat(fd_, &st) != 0) ioError(path_, "Erro de leitura em", errno);
    return static_cast<std::uint64_t>(st.st_size);
}

void File::truncate(std::uint64_t len) {
    count(gCount.writes);
    if (injectedFailure()) ioError(path_, "Erro de grava\xe7\xe3o em", EIO);
    if (::ftruncate(fd_, static_cast<off_t>(len)) != 0) ioError(path_, "Erro de grava\xe7\xe3o em", errno);
}

void File::sync() {
    count(gCount.syncs);
    if (injectedFailure()) ioError(path_, "Erro ao gravar no disco", EIO);
    if (::fsync(fd_) != 0) ioError(path_, "Erro ao gravar no disco", errno);
}

void File::close() {
    if (fd_ < 0) return;
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) ioError(path_, "Erro ao fechar", errno);
}

namespace {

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

}  // namespace

bool File::tryLock(std::uint64_t off, std::uint64_t len, bool exclusive) {
    count(gCount.locks);
    return rangeLock(fd_, path_, exclusive ? F_WRLCK : F_RDLCK, off, len, false);
}

void File::lock(std::uint64_t off, std::uint64_t len, bool exclusive) {
    count(gCount.locks);
    rangeLock(fd_, path_, exclusive ? F_WRLCK : F_RDLCK, off, len, true);
}

void File::unlock(std::uint64_t off, std::uint64_t len) {
    count(gCount.locks);
    rangeLock(fd_, path_, F_UNLCK, off, len, false);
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
