#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "platform/sys/clock.h"
#include "platform/sys/host.h"
#include "platform/sys/process.h"
#include "tests/support/tempdir.h"

using namespace rv;
using namespace rv::sys;
namespace fs = std::filesystem;

namespace {

// A program that writes its arguments, each followed by a NUL byte, to the
// file named by its first argument.
const std::string kEcho = "printf '%s\\0' \"$@\" > \"$0\"";

std::string joined(const std::vector<std::string>& args) {
    std::string out;
    for (const auto& a : args) out += a + '\0';
    return out;
}

}  // namespace

// Arguments reach the program exactly as given, whatever a shell would make
// of them.
TEST(Programs, ArgumentsArriveExactly) {
    test::TempDir dir("args");
    const std::vector<std::vector<std::string>> cases = {
        {"plain"},
        {"two words", "  leading and trailing  "},
        {"\"double\"", "'single'", "back\\slash", "a\"b'c"},
        {"$HOME", "`id`", "$(id)", "; rm -rf x", "| cat", "> out", "*", "~"},
        {"", "empty before"},
        {"line\nbreak", "tab\there", "Cota\xc3\xa7\xc3\xa3o"},
    };
    int n = 0;
    for (const auto& args : cases) {
        const std::string out = (dir / ("out" + std::to_string(n++))).string();
        std::vector<std::string> argv = {"-c", kEcho, out};
        argv.insert(argv.end(), args.begin(), args.end());
        const ProgramEnd end = startProgram("sh", argv, "", true);
        ASSERT_EQ(end.outcome, StartOutcome::Started);
        EXPECT_TRUE(end.exited);
        EXPECT_EQ(end.exitCode, 0);
        EXPECT_EQ(test::readFile(out), joined(args)) << args.front();
    }
}

TEST(Programs, OutcomesAndExitCodes) {
    test::TempDir dir("outcomes");
    test::touch(dir / "notrunnable", "#!/bin/sh\n");
    struct Case {
        std::string program;
        std::vector<std::string> args;
        StartOutcome outcome;
        int exitCode;
    } cases[] = {
        {"sh", {"-c", "exit 7"}, StartOutcome::Started, 7},
        {"/bin/sh", {"-c", "exit 0"}, StartOutcome::Started, 0},
        {"no-such-program-here", {}, StartOutcome::Missing, -1},
        {(dir / "none").string(), {}, StartOutcome::Missing, -1},
        {(dir / "notrunnable").string(), {}, StartOutcome::Failed, -1},
        {dir.str(), {}, StartOutcome::Missing, -1},
        {"", {}, StartOutcome::Missing, -1},
    };
    for (const Case& c : cases) {
        const ProgramEnd end = startProgram(c.program, c.args, "", true);
        EXPECT_EQ(end.outcome, c.outcome) << c.program;
        EXPECT_EQ(end.exitCode, c.exitCode) << c.program;
    }
    // A program ended by a signal did not exit by itself.
    const ProgramEnd killed = startProgram("sh", {"-c", "kill -KILL $$"}, "", true);
    EXPECT_EQ(killed.outcome, StartOutcome::Started);
    EXPECT_FALSE(killed.exited);
}

// Without waiting: the call returns at once, the program runs in the folder
// given and its end leaves nothing behind for this process.
TEST(Programs, StartedWithoutWaitingRunsOnInItsFolder) {
    test::TempDir dir("detached");
    const auto before = std::chrono::steady_clock::now();
    const ProgramEnd end = startProgram("sh", {"-c", "sleep 0.3; pwd > here.txt"}, dir.str(), false);
    EXPECT_EQ(end.outcome, StartOutcome::Started);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(300));
    for (int i = 0; i < 100 && test::readFile(dir / "here.txt").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(test::readFile(dir / "here.txt"), dir.str() + "\n");
}

TEST(Programs, FindsProgramsOnThePath) {
    EXPECT_EQ(findProgram("sh").empty(), false);
    EXPECT_EQ(findProgram("/bin/sh"), "/bin/sh");
    EXPECT_EQ(findProgram("no-such-program-here"), "");
    EXPECT_EQ(findProgram("/etc"), "");
}

TEST(Host, NameAndResolution) {
    char buf[256] = {};
    ::gethostname(buf, sizeof buf - 1);
    EXPECT_EQ(hostName(), buf);
    EXPECT_TRUE(nameResolves("localhost"));
    EXPECT_TRUE(nameResolves("127.0.0.1"));
    EXPECT_FALSE(nameResolves("0.0.0.0"));
    EXPECT_FALSE(nameResolves(""));
    EXPECT_FALSE(nameResolves("no-such-host.invalid"));
}

// File times become this machine's local time, offset included.
TEST(Clock, LocalTimeOfAFileTime) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    struct Case {
        const char* tz;
        long long at;
        LocalTime local;
        int offset;
    } cases[] = {
        {"UTC", 0, {1970, 1, 1, 0, 0, 0}, 0},
        {"America/Sao_Paulo", 1767225599, {2025, 12, 31, 20, 59, 59}, -180},
        {"Asia/Kolkata", 1709210096, {2024, 2, 29, 18, 4, 56}, 330},
    };
    for (const Case& c : cases) {
        ::setenv("TZ", c.tz, 1);
        ::tzset();
        const LocalTime t = localTimeOf(c.at);
        EXPECT_EQ(t.year, c.local.year) << c.tz;
        EXPECT_EQ(t.month, c.local.month) << c.tz;
        EXPECT_EQ(t.day, c.local.day) << c.tz;
        EXPECT_EQ(t.hour, c.local.hour) << c.tz;
        EXPECT_EQ(t.minute, c.local.minute) << c.tz;
        EXPECT_EQ(t.second, c.local.second) << c.tz;
        EXPECT_EQ(utcOffsetMinutes(t), c.offset) << c.tz;
    }
    if (old) ::setenv("TZ", saved.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
}
