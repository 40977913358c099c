/*
 * Gathers facts about the machine and this process, mostly from the text files under /proc.
 * readProc fetches a whole file, value picks one line by its key and number turns that into an
 * integer. The sources are read independently, so one that fails leaves its fields empty or zero
 * and the rest are still filled.
 */
#include "platform/sys/machine.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace rv::sys {

namespace {

std::string readProc(const char* path) {
    std::string out;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    char buf[8192];
    for (;;) {
        // Files in /proc report no useful size, so reading goes on until read returns 0. A signal
        // merely repeats the call.
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, std::size_t(n));
    }
    ::close(fd);
    return out;
}

std::string trimmed(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    const std::size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// The first value of `key` in a "key : value" text (/proc/cpuinfo, /proc/meminfo).
std::string value(const std::string& text, const std::string& key) {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t j = text.find('\n', i);
        if (j == std::string::npos) j = text.size();
        const std::string line = text.substr(i, j - i);
        i = j + 1;
        // The key need only begin the line, and the first such line with a colon wins: with
        // several processors, the first one's values are returned.
        if (line.rfind(key, 0) != 0) continue;
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos) return trimmed(line.substr(colon + 1));
    }
    return {};
}

long long number(const std::string& text, const std::string& key) {
    // atoll stops at the unit, so "16384 kB" gives 16384, and a missing key gives 0.
    return std::atoll(value(text, key).c_str());
}

}  // namespace

MachineFacts machineFacts() {
    MachineFacts f;
    const std::string cpu = readProc("/proc/cpuinfo");
    f.cpuModel = value(cpu, "model name");
    f.cpuMhz = value(cpu, "cpu MHz");
    // "2400.123" becomes "2400": cut, not rounded.
    if (const auto dot = f.cpuMhz.find('.'); dot != std::string::npos) f.cpuMhz.resize(dot);
    const std::string mem = readProc("/proc/meminfo");
    f.memoryTotalKb = number(mem, "MemTotal");
    f.memoryAvailableKb = number(mem, "MemAvailable");
    f.residentKb = number(readProc("/proc/self/status"), "VmRSS");
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') ++f.openFiles;
        ::closedir(d);
    }
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) == 0) f.openFileLimit = static_cast<long long>(lim.rlim_cur);
    utsname u{};
    if (::uname(&u) == 0)
        f.system = std::string(u.sysname) + " " + u.release + ", Build " + u.version + " " + u.machine;
    return f;
}

std::string programFile() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink adds no terminating zero, so the string is built from the returned length.
    return n > 0 ? std::string(buf, std::size_t(n)) : std::string();
}

}  // namespace rv::sys
