/*
 * Creates the folder with the program's own setupDataFolder, then points the process-wide run-time
 * state at it. That state and the lock timing are shared, so two installations alive at once would
 * disturb each other. The destructor closes the open areas before the folder member is destroyed,
 * and restores the default lock timing.
 */
#include "tests/support/installation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "framework/locks.h"
#include "framework/runtime.h"
#include "shell/setup.h"

namespace rv::test {

Installation::Installation(const std::string& tag) : dir(tag) {
    std::string error;
    EXPECT_TRUE(setupDataFolder(dir.str(), "ABC", &error)) << error;
    data = dir.str() + "/";
    temp = data + "TEMP/";
    std::filesystem::create_directories(temp);
    enter();
    lockTiming().retryWait = std::chrono::milliseconds(5);
}

Installation::~Installation() {
    rt().areas.closeAll();
    lockTiming() = LockTiming{};
}

void Installation::enter() const {
    Runtime& r = rt();
    r.DIRE_REDE = data;
    r.DIR_FILL = data;
    r.DIR_TEMP = temp;
    r.MUSU = "MANAGER ";
}

}  // namespace rv::test
