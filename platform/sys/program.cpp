#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

#include "platform/sys/process.h"

extern char** environ;

namespace rv::sys {

namespace {

bool isRunnableFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string findProgram(const std::string& name) {
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return isRunnableFile(name) ? name : std::string();
    const char* env = std::getenv("PATH");
    const std::string path = env && *env ? env : "/usr/local/bin:/usr/bin:/bin";
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t j = path.find(':', i);
        if (j == std::string::npos) j = path.size();
        const std::string dir = j > i ? path.substr(i, j - i) : ".";
        const std::string cand = dir + "/" + name;
        if (isRunnableFile(cand)) return cand;
        i = j + 1;
    }
    return {};
}

ProgramEnd startProgram(const std::string& program, const std::vector<std::string>& args,
                        const std::string& folder, bool wait) {
    ProgramEnd end;
    if (program.empty()) {
        end.outcome = StartOutcome::Missing;
        return end;
    }
    const std::string file = findProgram(program);
    if (file.empty()) {
        struct stat st;
        const bool exists = program.find('/') != std::string::npos && ::stat(program.c_str(), &st) == 0 &&
                            !S_ISDIR(st.st_mode);
        end.outcome = exists ? StartOutcome::Failed : StartOutcome::Missing;
        return end;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(file.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // The program starts with every signal at its default and none blocked,
    // whatever this process set for itself.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (!wait) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attr, flags);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, file.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        end.outcome = StartOutcome::Failed;
        return end;
    }
    end.outcome = StartOutcome::Started;
    if (!wait) {
        // Collected when it ends, so no finished program lingers as a zombie.
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        return end;
    }
    int status = 0;
    pid_t w;
    do w = ::waitpid(pid, &status, 0);
    while (w < 0 && errno == EINTR);
    if (w == pid && WIFEXITED(status)) {
        end.exited = true;
        end.exitCode = WEXITSTATUS(status);
    }
    return end;
}

}  // namespace rv::sys
