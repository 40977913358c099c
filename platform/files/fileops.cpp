/*
 * Reads, writes, copies, moves, lists and deletes files and folders through system calls and
 * std::filesystem. The writing functions funnel into replaceWith, which builds a temporary file
 * beside the target and renames it into place, so a reader finds either the old contents or the
 * new. Failures are thrown as FileError through fail() in some functions and returned as false, an
 * empty value or the unchanged input in others, so a caller must know which kind it is using.
 * Background deletion shares one queue per process, guarded by a mutex: discardFilesLater fills
 * it, discardLoop empties it and waitForDiscards blocks until it is drained.
 */
#include "platform/files/fileops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <functional>
#include <vector>

#include "platform/files/discards.h"
#include "platform/files/syserror.h"

namespace fs = std::filesystem;

namespace rv {
namespace {

std::string errnoText(int err) { return systemErrorText(err); }

[[noreturn]] void fail(const std::string& what, const fs::path& path, int err) {
    throw FileError(what + " " + path.string() + ": " + errnoText(err));
}

// Loops because write() may take fewer bytes than asked: if 65536 are offered and 4096 are
// accepted, the next turn offers the remaining 61440. On false, errno holds the reason, which
// replaceWith puts in its message.
bool writeAll(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            // A write of 0 bytes sets no errno, so one is supplied here; otherwise the message
            // would show a stale error.
            if (w == 0) errno = ENOSPC;
            return false;
        }
        data += w;
        n -= std::size_t(w);
    }
    return true;
}

// A rename is recorded in the folder, not in the file, so the folder is flushed too for the new
// name to survive a power cut. This is best effort: by now the new file is in place, and a failure
// here is not reported.
void syncFolder(const fs::path& target) {
    std::string folder = target.parent_path().string();
    // A bare file name has no parent part; its folder is the current one.
    if (folder.empty()) folder = ".";
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

// The one atomic replace: `fill` writes the new contents into a fresh file
// beside `target` (made 0600 by the system, then given `mode` before the
// first byte), which is flushed and renamed over `target`. On any failure the
// work file is removed and `target` is as it was.
void replaceWith(const fs::path& target, mode_t mode, const std::string& shown,
                 const std::function<bool(int fd)>& fill) {
    std::string temp;
    int fd = openTempBeside(target, temp);
    if (fd < 0) throw FileError("N\xe3o foi poss\xedvel gravar " + shown + ": " + errnoText(errno));
    auto failed = [&](const std::string& what) {
        // errno is saved first because close() and unlink() may overwrite it.
        const int err = errno;
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        throw FileError("N\xe3o foi poss\xedvel gravar " + shown + " (" + what + "): " + errnoText(err));
    };
    // The literal is split because a hex escape takes in every hex digit that follows, and the "e"
    // of "es" is one.
    if (::fchmod(fd, mode) != 0) failed("permiss\xf5" "es");
    if (!fill(fd)) failed("escrita");
    // Contents must reach the disk before the rename; in the other order a crash could leave the
    // target's name on an empty or partial file.
    if (::fsync(fd) != 0) failed("fsync");
    const int closed = ::close(fd);
    // Cleared before the result is tested, so that failed() does not close the same descriptor
    // twice.
    fd = -1;
    if (closed != 0) failed("escrita");
    if (::rename(temp.c_str(), target.c_str()) != 0) failed("rename");
    syncFolder(target);
}

// The umask can only be read by setting it, so it is set to 0 and put back at once. With a umask
// of 022 the result is 0666 & ~022 = 0644.
mode_t defaultMode() {
    const mode_t um = ::umask(0);
    ::umask(um);
    return 0666 & ~um;
}

}  // namespace

void replaceHostFile(const fs::path& target, std::string_view contents, std::string_view shownName) {
    const std::string shown = shownName.empty() ? target.string() : std::string(shownName);
    // Keep the permissions of the file being replaced; a new file gets the usual ones.
    struct stat st;
    const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : defaultMode();
    replaceWith(target, mode, shown, [&](int fd) { return writeAll(fd, contents.data(), contents.size()); });
}

void writePrivateFile(const fs::path& target, std::string_view contents) {
    replaceWith(target, 0600, target.string(),
                [&](int fd) { return writeAll(fd, contents.data(), contents.size()); });
}

void copyFileAtomic(const fs::path& from, const fs::path& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) fail("N\xe3o foi poss\xedvel ler", from, errno);
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno;
        ::close(in);
        fail("N\xe3o foi poss\xedvel ler", from, S_ISDIR(st.st_mode) ? EISDIR : err);
    }
    try {
        replaceWith(to, st.st_mode & 07777, to.string(), [&](int fd) {
            char buf[1 << 16];
            for (;;) {
                const ssize_t n = ::read(in, buf, sizeof buf);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) return false;
                if (n == 0) return true;
                if (!writeAll(fd, buf, std::size_t(n))) return false;
            }
        });
    } catch (...) {
        ::close(in);
        throw;
    }
    ::close(in);
}

void moveFile(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) == 0) {
        syncFolder(to);
        return;
    }
    // EXDEV means the two paths are on different file systems, where rename cannot work; only then
    // is the file copied. The source is removed after the copy is complete, so a failure on the
    // way leaves at least one whole file.
    if (errno != EXDEV) fail("N\xe3o foi poss\xedvel mover", from, errno);
    copyFileAtomic(from, to);
    if (::unlink(from.c_str()) != 0) fail("N\xe3o foi poss\xedvel remover", from, errno);
}

// An empty file gives an empty string; nullopt means that it could not be opened or read to the
// end.
std::optional<std::string> readHostFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string out;
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buf, std::size_t(n));
    }
    ::close(fd);
    return out;
}

FileStat statFile(const fs::path& path) {
    FileStat out;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return out;
    out.exists = true;
    out.folder = S_ISDIR(st.st_mode);
    out.executable = !out.folder && ::access(path.c_str(), X_OK) == 0;
    out.mode = unsigned(st.st_mode & 07777);
    out.size = std::uint64_t(st.st_size);
    out.modified = std::int64_t(st.st_mtime);
    return out;
}

bool isRegularFile(const fs::path& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<FolderEntry> listFolder(const fs::path& folder) {
    std::vector<FolderEntry> out;
    DIR* d = ::opendir(folder.c_str());
    if (!d) {
        if (errno == ENOENT) return out;
        fail("N\xe3o foi poss\xedvel ler a pasta", folder, errno);
    }
    while (dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        bool isFolder = e->d_type == DT_DIR;
        // Some file systems give no type, and a link's own type says nothing of its target, so
        // stat() decides. A link to a folder counts as a folder, a dangling link does not.
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st;
            isFolder = ::stat((folder / n).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        out.push_back({n, isFolder});
    }
    ::closedir(d);
    // readdir() returns names in no useful order; sorting by byte value makes the result
    // repeatable.
    std::sort(out.begin(), out.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return out;
}

std::vector<FolderEntry> folderEntries(const fs::path& folder) noexcept {
    try {
        return listFolder(folder);
    } catch (...) {
        return {};
    }
}

bool removeHostFile(const fs::path& path) {
    if (::unlink(path.c_str()) == 0) return true;
    if (errno == ENOENT) return false;
    // unlink() refuses a folder with EISDIR on Linux and EPERM under POSIX, so rmdir() is tried,
    // which removes only an empty folder.
    if (errno == EISDIR || errno == EPERM) {
        if (::rmdir(path.c_str()) == 0) return true;
        if (errno == ENOENT) return false;
    }
    fail("N\xe3o foi poss\xedvel remover", path, errno);
}

bool discardFile(const fs::path& path) noexcept {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    if ((errno == EISDIR || errno == EPERM) && ::rmdir(path.c_str()) == 0) return true;
    struct stat st;
    // What counts is that the name is gone, even if something else removed it. lstat() is used so
    // that a dangling link still counts as present.
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

namespace {

// The background discards: one thread a process, started at the first
// hand-over and never stopped; its state is never destroyed, so nothing
// depends on the order of the process's last destructors. A child made by
// fork starts afresh: the parent's queue, lock and thread are not its own.
struct Discards {
    std::mutex m;
    std::condition_variable work, idle;
    std::deque<std::string> queue;
    // True while a path has left the queue but its file is still being deleted.
    bool busy = false;
    bool started = false;
    pid_t owner = ::getpid();
};

Discards& discards() {
    static std::atomic<Discards*> current{nullptr};
    Discards* d = current.load();
    // After a fork the child inherits the pointer but has another process id, so it falls through
    // and makes its own state.
    if (d && d->owner == ::getpid()) return *d;
    auto* fresh = new Discards;
    // If two threads race here, one exchange succeeds; the loser finds the winner's object in d,
    // deletes its own and uses that.
    if (current.compare_exchange_strong(d, fresh)) return *fresh;
    delete fresh;
    return *d;
}

void discardLoop(Discards& d) {
    std::unique_lock<std::mutex> lock(d.m);
    for (;;) {
        d.work.wait(lock, [&] { return !d.queue.empty(); });
        std::string path = std::move(d.queue.front());
        d.queue.pop_front();
        d.busy = true;
        // The lock is dropped during the deletion so that a slow disk does not hold up callers
        // adding files.
        lock.unlock();
        discardFile(path);
        lock.lock();
        d.busy = false;
        if (d.queue.empty()) d.idle.notify_all();
    }
}

}  // namespace

void discardFilesLater(std::vector<std::string> paths) noexcept {
    if (paths.empty()) return;
    static std::atomic<bool> waitsAtExit{false};
    try {
        Discards& d = discards();
        std::lock_guard<std::mutex> lock(d.m);
        if (!d.started) {
            // The new thread blocks on the mutex held here until the paths are queued.
            std::thread(discardLoop, std::ref(d)).detach();
            d.started = true;
            // Registered once; a forked child inherits both this flag and the exit handler.
            if (!waitsAtExit.exchange(true)) std::atexit(waitForDiscards);
        }
        // The names are copied, not moved, so that `paths` is still whole for the loop below if
        // this throws.
        d.queue.insert(d.queue.end(), paths.begin(), paths.end());
        d.work.notify_one();
        return;
    } catch (...) {
        // No thread to be had: discarded here and now.
    }
    for (const auto& p : paths) discardFile(p);
}

void waitForDiscards() noexcept {
    try {
        Discards& d = discards();
        std::unique_lock<std::mutex> lock(d.m);
        // An empty queue is not enough, since the last file may still be in deletion; hence the
        // test of busy.
        d.idle.wait(lock, [&] { return d.queue.empty() && !d.busy; });
    } catch (...) {
    }
}

void removeTree(const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) fail("N\xe3o foi poss\xedvel remover", path, ec.value());
}

std::string makeWorkFolder(const fs::path& parent, const std::string& prefix) {
    std::string templ = (parent / (prefix + "XXXXXX")).string();
    // mkdtemp() writes the chosen name over the six X's, so it needs a writable, zero-terminated
    // buffer. An empty string is returned when it fails.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    return ::mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

void makeFolders(const fs::path& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    struct stat st;
    // The outcome is judged by whether a folder now stands there, not by ec, so one that already
    // existed or was made meanwhile by another process is accepted.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
    fail("N\xe3o foi poss\xedvel criar a pasta", path, ec ? ec.value() : ENOTDIR);
}

void setFileMode(const fs::path& path, unsigned mode) {
    if (::chmod(path.c_str(), mode_t(mode)) != 0) fail("N\xe3o foi poss\xedvel mudar as permiss\xf5" "es de", path, errno);
}

fs::path relativeHostPath(const fs::path& path, const fs::path& base) {
    std::error_code ec;
    fs::path rel = fs::relative(path, base, ec);
    return ec ? fs::path() : rel;
}

fs::path absolutePath(const fs::path& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    return ec ? path : p;
}

// The tail of the path need not exist: links are resolved in the part that does, and the rest is
// only tidied.
fs::path canonicalPath(const fs::path& path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(path, ec);
    return ec ? path : p;
}

// Compares device and inode, so different spellings, links and hard links to one file match. False
// when either path cannot be examined.
bool sameFile(const fs::path& a, const fs::path& b) {
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::string currentFolder() {
    std::error_code ec;
    const fs::path p = fs::current_path(ec);
    return ec ? std::string() : p.string();
}

bool changeFolder(const fs::path& folder) { return ::chdir(folder.c_str()) == 0; }

bool makePrivateFolder(const std::string& folder) noexcept {
    if (folder.empty()) return false;
    try {
        ensurePrivateFolder(folder);
        return true;
    } catch (...) {
        return false;
    }
}

std::string privateFolder(const std::string& sub) {
    // The root is ensured first, and the subfolder is built on the path that call returns.
    const std::string root = ensurePrivateFolder(defaultPrivateRoot());
    return sub.empty() ? root : ensurePrivateFolder(root + "/" + sub);
}

}  // namespace rv
