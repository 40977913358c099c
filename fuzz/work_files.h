#pragma once
// The work files of the fuzz targets and of the tests that replay their
// corpora.
//
// workFolder: the one folder a fuzz target writes its work files into,
// made once per process and removed when it exits normally.
//
// It is on a memory file system (/dev/shm) where there is one: every input
// is written out and opened as a real file, and the engine's flushes and
// folder scans run as they do anywhere, but a flush costs no disk wait, so
// a target runs hundreds of inputs a second rather than a few dozen.
// RV_FUZZ_WORK names another parent folder (to compare, or where /dev/shm
// is missing or small); /tmp is the last resort.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace rv::dbf::fuzz {

// Puts the bytes in the file `path` (created or truncated). A work file
// that cannot be written is not an input the engine refused: it raises
// std::logic_error, which neither harness takes as an answer.
inline void writeFile(const std::string& path, const std::uint8_t* p, std::size_t n) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    while (ok && n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        ok = w > 0;
        if (ok) {
            p += w;
            n -= std::size_t(w);
        }
    }
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (!ok) throw std::logic_error("cannot write the work file " + path);
}

inline std::string workParent() {
    if (const char* p = std::getenv("RV_FUZZ_WORK"); p && *p) return p;
    if (::access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
    return "/tmp";
}

// `stem`: the start of the folder's name ("dbf-fuzz").
inline const std::string& workFolder(const char* stem) {
    static std::string dir = [stem] {
        std::string t = workParent() + "/" + stem + "-XXXXXX";
        if (!::mkdtemp(t.data())) {
            std::perror(t.c_str());
            std::abort();
        }
        return t;
    }();
    static const bool cleaned = [] {
        return std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }) == 0;
    }();
    (void)cleaned;
    return dir;
}

}  // namespace rv::dbf::fuzz
