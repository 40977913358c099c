/*
 * Finds this user's processes by scanning /proc and asks chosen ones to end. Both jobs rest on the
 * same two tests, ownedByMe and nameMatches, where the caller's match function decides on a bare
 * name. Processes can vanish or change during the scan, so endUserProcess repeats both tests
 * instead of relying on an earlier list.
 */
#include "platform/sys/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace rv::sys {

namespace {

// A file of /proc, "" when it cannot be read. A process may end while it is
// read (the read then fails with ESRCH): that is no error, the process is
// simply gone.
std::string readSmall(const std::string& path) {
    std::string out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, std::size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A failed read drops what was gathered, so callers see no half-read file.
        if (n < 0) out.clear();
        break;
    }
    ::close(fd);
    return out;
}

std::string baseName(const std::string& p) {
    std::size_t k = p.find_last_of('/');
    return k == std::string::npos ? p : p.substr(k + 1);
}

// Real and effective user of a process both this user's.
bool ownedByMe(int pid) {
    std::string status = readSmall("/proc/" + std::to_string(pid) + "/status");
    std::size_t p = status.find("\nUid:");
    if (p == std::string::npos) return false;
    unsigned long real = 0, eff = 0;
    // The offset 5 skips the newline and "Uid:"; the first two numbers after it are the real and
    // effective user.
    if (std::sscanf(status.c_str() + p + 5, "%lu %lu", &real, &eff) != 2) return false;
    uid_t me = ::getuid();
    return real == me && eff == me;
}

bool nameMatches(int pid, const NameMatch& match) {
    const std::string dir = "/proc/" + std::to_string(pid);
    std::string cmd = readSmall(dir + "/cmdline");
    // Arguments in cmdline are separated by zero bytes, so the text before the first one is the
    // program as it was called.
    std::string argv0 = cmd.substr(0, cmd.find('\0'));
    if (!argv0.empty() && match(baseName(argv0))) return true;
    char buf[4096];
    ssize_t n = ::readlink((dir + "/exe").c_str(), buf, sizeof buf - 1);
    if (n > 0) {
        std::string exe(buf, std::size_t(n));
        // Linux adds this ending to the link when the program file was removed or replaced while
        // running; it is cut so the name still matches.
        const std::string deleted = " (deleted)";
        if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
            exe.resize(exe.size() - deleted.size());
        if (match(baseName(exe))) return true;
    }
    // The kernel keeps only 15 characters of this name, so it comes last, after the fuller ones.
    std::string comm = readSmall(dir + "/comm");
    while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\0')) comm.pop_back();
    return !comm.empty() && match(comm);
}

}  // namespace

int currentProcessId() { return int(::getpid()); }

int currentUserId() { return int(::geteuid()); }

std::vector<int> userProcesses(const NameMatch& match, bool withSelf) {
    std::vector<int> out;
    DIR* d = ::opendir("/proc");
    if (!d) return out;
    while (dirent* e = ::readdir(d)) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        // Entries that are not wholly a positive number, such as "self" or "meminfo", are no
        // processes.
        if (!end || *end || pid <= 0 || (pid == ::getpid() && !withSelf)) continue;
        if (ownedByMe(int(pid)) && nameMatches(int(pid), match)) out.push_back(int(pid));
    }
    ::closedir(d);
    return out;
}

void endUserProcess(int pid, const NameMatch& match) {
    if (pid <= 0 || pid == ::getpid()) return;
#ifdef SYS_pidfd_open
    // The descriptor is opened before the tests and stays tied to that one process. If it ends and
    // its number is reused, the signal cannot reach the newcomer.
    int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        if (ownedByMe(pid) && nameMatches(pid, match)) ::syscall(SYS_pidfd_send_signal, fd, SIGTERM, nullptr, 0);
        ::close(fd);
        return;
    }
#endif
    // Reached when no descriptor could be had, for instance on a kernel without that call; the
    // process is then addressed by number.
    if (ownedByMe(pid) && nameMatches(pid, match)) ::kill(pid, SIGTERM);
}

}  // namespace rv::sys
