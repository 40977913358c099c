// Linked into every test program (tests/CMakeLists.txt asks the linker for
// rvTestHomeAnchor): before any test runs, the program gets a fresh folder of
// its own and points the per-user places there - the private folder that
// drive C: maps to (XDG_DATA_HOME), user settings (XDG_CONFIG_HOME), the
// run-time folder (XDG_RUNTIME_DIR), the machine's configuration folder
// (ROVAVOZI_CONFIG_DIR) and the temporary folders (TMPDIR, TEMP, TMP). Test programs running side by side (ctest -j) therefore never share
// files, single-instance locks or settings, and nothing is left in the
// user's real home. A program started by a test (the program under test, a
// second workstation) inherits the folder; only the process that made it
// removes it on exit.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Leak detection is on; the leaks of the system's own libraries are listed
// in tests/lsan.supp.
constexpr const char* kAsanOptions = "detect_leaks=1:abort_on_error=1";
constexpr const char* kLsanOptions = "suppressions=" RV_SOURCE_DIR "/tests/lsan.supp:print_suppressions=0";
constexpr const char* kUbsanOptions = "print_stacktrace=1:halt_on_error=1";

class TestHome {
public:
    TestHome() {
        // Programs a test starts (the program under test, a second
        // workstation) run with the test's own sanitizer settings.
        ::setenv("ASAN_OPTIONS", kAsanOptions, 0);
        ::setenv("LSAN_OPTIONS", kLsanOptions, 0);
        ::setenv("UBSAN_OPTIONS", kUbsanOptions, 0);
        if (const char* inherited = std::getenv("RV_TEST_HOME"); inherited && *inherited) return;
        const char* tmp = std::getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/rvtest-XXXXXX";
        if (!::mkdtemp(tmpl.data())) {
            std::perror("rvtest: mkdtemp");
            std::_Exit(2);
        }
        dir_ = tmpl;
        owner_ = ::getpid();
        std::error_code ec;
        for (const char* sub : {"data", "config", "tmp", "runtime", "etc"})
            std::filesystem::create_directories(dir_ + "/" + sub, ec);
        std::filesystem::permissions(dir_ + "/runtime", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, ec);
        ::setenv("RV_TEST_HOME", dir_.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (dir_ + "/runtime").c_str(), 1);
        // The machine's own configuration (never /etc in a test).
        ::setenv("ROVAVOZI_CONFIG_DIR", (dir_ + "/etc").c_str(), 1);
        for (const char* name : {"TMPDIR", "TEMP", "TMP"}) ::setenv(name, (dir_ + "/tmp").c_str(), 1);
    }
    ~TestHome() {
        if (dir_.empty() || ::getpid() != owner_) return;
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

private:
    std::string dir_;
    pid_t owner_ = 0;
};

TestHome testHome;

}  // namespace

extern "C" {
int rvTestHomeAnchor = 0;

// The sanitizers' settings of every test program, whether ctest, the test
// script or a person starts it (an ASAN_OPTIONS of the environment still wins).
const char* __asan_default_options() { return kAsanOptions; }
const char* __lsan_default_options() { return kLsanOptions; }
const char* __ubsan_default_options() { return kUbsanOptions; }
}
