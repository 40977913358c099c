/*
 * Gives tests throwaway folders, whole-file reads and writes in binary mode, and a way to run a
 * child program with its input and output on pipes. The file helpers hold no state, while a
 * TempDir owns its folder on disk until its destructor removes it.
 */
#include "tests/support/tempdir.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/files/discards.h"

namespace rv::test {

TempDir::TempDir(const std::string& tag) {
    // mkdtemp replaces the six X's in place, so it needs a writable string; tag "rv" yields a name
    // like rv-a1B2c3.
    std::string tmpl = (std::filesystem::temp_directory_path() / (tag + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    // Files handed to the background discards may still be going.
    waitForDiscards();
    // With an error code, a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void touch(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::filesystem::path fixture(const std::string& name) {
    return std::filesystem::path(RV_FIXTURES) / name;
}

std::map<std::string, std::string> folderBytes(const std::filesystem::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.is_regular_file()) out[e.path().filename().string()] = readFile(e.path());
    return out;
}

int runProgram(const std::vector<std::string>& argv, std::string* out, const std::string& stdinText) {
    int inPipe[2], outPipe[2];
    if (pipe(inPipe) != 0 || pipe(outPipe) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        // The child keeps only descriptors 0 and 1 of the pipes; holding its own copy of the
        // input's write end would keep it from seeing end of input.
        close(inPipe[0]); close(inPipe[1]); close(outPipe[0]); close(outPipe[1]);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp fails; _exit leaves without running the exit handlers copied
        // from the parent.
        _exit(127);
    }
    close(inPipe[0]);
    // The read loop ends only once no write end is open, so the parent must drop its copy.
    close(outPipe[1]);
    if (!stdinText.empty()) {
        ssize_t w = write(inPipe[1], stdinText.data(), stdinText.size());
        (void)w;
    }
    close(inPipe[1]);
    std::string buf;
    char chunk[4096];
    ssize_t n;
    while ((n = read(outPipe[0], chunk, sizeof chunk)) > 0) buf.append(chunk, size_t(n));
    close(outPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (out) *out = buf;
    // A child ended by a signal reports 128 plus its number, so signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace rv::test
