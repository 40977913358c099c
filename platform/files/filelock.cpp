#include "platform/files/filelock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/files/syserror.h"

namespace rv {
namespace {

struct flock wholeFile(short type) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;  // to the end, however long the file grows
    fl.l_pid = 0;  // required by open-file-description locks
    return fl;
}

int openNoIntr(const char* p, int flags, mode_t mode = 0) {
    int fd;
    do fd = ::open(p, flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// True when the open handle still names the file at `p` (nobody removed or
// replaced it between our open and our lock).
bool sameFile(int fd, const char* p) {
    struct stat a, b;
    if (::fstat(fd, &a) != 0 || ::stat(p, &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

HeldMarker::~HeldMarker() { release(); }

HeldMarker::HeldMarker(HeldMarker&& o) noexcept : fd_(o.fd_), path_(std::move(o.path_)) { o.fd_ = -1; }

HeldMarker& HeldMarker::operator=(HeldMarker&& o) noexcept {
    if (this != &o) {
        release();
        fd_ = o.fd_;
        path_ = std::move(o.path_);
        o.fd_ = -1;
    }
    return *this;
}

void HeldMarker::release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool HeldMarker::hold(const std::filesystem::path& path, std::string* error) {
    release();
    path_ = path;
    const std::string p = path.string();
    // A cleaner deleting a dead marker holds it exclusively for a moment; wait
    // for it and open the new file. Bounded so a stuck peer cannot hang us.
    for (int attempt = 0; attempt < 200; ++attempt) {
        int fd = openNoIntr(p.c_str(), O_RDWR | O_CREAT, 0666);
        if (fd < 0) {
            if (error) *error = p + ": " + systemErrorText(errno);
            return false;
        }
        struct flock fl = wholeFile(F_RDLCK);
        if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) {
            if (sameFile(fd, p.c_str())) {
                fd_ = fd;
                return true;
            }
        } else if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
            int e = errno;
            ::close(fd);
            if (error) *error = p + ": " + systemErrorText(e);
            return false;
        }
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (error) *error = p + ": " + systemErrorText(EAGAIN);
    return false;
}

MarkerState probeMarker(const std::filesystem::path& path) {
    const std::string p = path.string();
    int fd = openNoIntr(p.c_str(), O_RDONLY);
    if (fd < 0) return errno == ENOENT ? MarkerState::Missing : MarkerState::Live;
    struct flock fl = wholeFile(F_WRLCK);
    MarkerState st = MarkerState::Live;  // when in doubt, leave it alone
    if (::fcntl(fd, F_OFD_GETLK, &fl) == 0) st = fl.l_type == F_UNLCK ? MarkerState::Dead : MarkerState::Live;
    ::close(fd);
    return st;
}

MarkerState removeDeadMarker(const std::filesystem::path& path) {
    const std::string p = path.string();
    int fd = openNoIntr(p.c_str(), O_RDWR);
    if (fd < 0) {
        if (errno == ENOENT) return MarkerState::Missing;
        // Not ours to write (another system user made it): say what it is,
        // delete nothing.
        return probeMarker(path);
    }
    struct flock fl = wholeFile(F_WRLCK);
    MarkerState st = MarkerState::Live;
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) {
        if (!sameFile(fd, p.c_str())) {
            // Replaced meanwhile: judge the new file on its own.
            ::close(fd);
            return probeMarker(path);
        }
        if (::unlink(p.c_str()) == 0 || errno == ENOENT) st = MarkerState::Dead;
    }
    ::close(fd);
    return st;
}

ExclusiveFile::~ExclusiveFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool ExclusiveFile::acquire(const std::filesystem::path& path) {
    if (fd_ >= 0) return true;
    int fd = openNoIntr(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    struct flock fl = wholeFile(F_WRLCK);
    if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

bool touchPrivateFile(const std::filesystem::path& path) {
    int fd = openNoIntr(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace rv
