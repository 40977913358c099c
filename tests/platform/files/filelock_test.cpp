#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/files/filelock.h"
#include "tests/support/child.h"
#include "tests/support/tempdir.h"

using namespace rv;
namespace fs = std::filesystem;

TEST(FileLock, HoldersKeepTheMarkerLiveUntilTheLastOneLetsGo) {
    test::TempDir dir;
    fs::path m = dir / "ANA.USU";
    EXPECT_EQ(probeMarker(m), MarkerState::Missing);

    HeldMarker a, b;  // two workstations logged on as one user
    ASSERT_TRUE(a.hold(m));
    ASSERT_TRUE(b.hold(m));  // the second reuses the file, shares the lock
    EXPECT_EQ(probeMarker(m), MarkerState::Live);
    EXPECT_EQ(removeDeadMarker(m), MarkerState::Live);
    EXPECT_TRUE(fs::exists(m));

    a.release();
    EXPECT_EQ(probeMarker(m), MarkerState::Live);
    b.release();
    EXPECT_EQ(probeMarker(m), MarkerState::Dead);
    EXPECT_TRUE(fs::exists(m));  // the file stays after a normal end
    EXPECT_EQ(removeDeadMarker(m), MarkerState::Dead);
    EXPECT_FALSE(fs::exists(m));
    EXPECT_EQ(removeDeadMarker(m), MarkerState::Missing);
}

TEST(FileLock, MovedHolderKeepsItsLock) {
    test::TempDir dir;
    fs::path m = dir / "X.USU";
    HeldMarker a;
    ASSERT_TRUE(a.hold(m));
    HeldMarker b = std::move(a);
    EXPECT_FALSE(a.held());
    EXPECT_EQ(probeMarker(m), MarkerState::Live);
    b = HeldMarker();
    EXPECT_EQ(probeMarker(m), MarkerState::Dead);
}

TEST(FileLock, HoldFailsClearlyInAMissingFolder) {
    test::TempDir dir;
    HeldMarker a;
    std::string err;
    EXPECT_FALSE(a.hold(dir / "nao" / "ANA.USU", &err));
    EXPECT_NE(err.find("ANA.USU"), std::string::npos);
}

TEST(FileLock, AnotherProcessHoldingIsSeenAndItsDeathFreesTheMarker) {
    test::TempDir dir;
    fs::path m = dir / "BETO.USU";
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    pid_t pid = test::forkChild([&]() -> int {
        HeldMarker h;
        char ok = h.hold(m) ? 'y' : 'n';
        (void)!write(toParent[1], &ok, 1);
        char c;
        (void)!read(toChild[0], &c, 1);  // until the parent says so
        _exit(0);                        // no release: the handle dies with the process
    });
    char ok = 0;
    ASSERT_EQ(read(toParent[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    EXPECT_EQ(probeMarker(m), MarkerState::Live);
    EXPECT_EQ(removeDeadMarker(m), MarkerState::Live);
    (void)!write(toChild[1], "x", 1);
    EXPECT_EQ(test::waitChild(pid), 0);
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
    EXPECT_EQ(probeMarker(m), MarkerState::Dead);
    EXPECT_EQ(removeDeadMarker(m), MarkerState::Dead);
}

// A cleaner removing dead markers while a workstation logs on and off must
// never leave the workstation holding a file that no longer has its name.
TEST(FileLock, CleanerNeverRemovesAHeldMarker) {
    test::TempDir dir;
    fs::path m = dir / "CAIO.USU";
    std::atomic<bool> stop{false};
    // The cleaner runs flat out but gives way for a moment after each pass, as
    // a listing of users does: a cleaner that never lets go would starve the
    // holder's bounded wait on a loaded machine without proving anything more.
    std::thread cleaner([&] {
        while (!stop) {
            removeDeadMarker(m);
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    });
    int bad = 0;
    for (int i = 0; i < 300; ++i) {
        HeldMarker h;
        ASSERT_TRUE(h.hold(m));
        for (int k = 0; k < 3; ++k) {
            if (probeMarker(m) != MarkerState::Live) ++bad;
        }
        h.release();
    }
    stop = true;
    cleaner.join();
    EXPECT_EQ(bad, 0);
}
