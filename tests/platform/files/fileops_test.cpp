#include "platform/files/fileops.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/files/discards.h"
#include "tests/support/child.h"
#include "tests/support/file_limit.h"
#include "tests/support/tempdir.h"

using namespace rv;
namespace fs = std::filesystem;
using rv::test::readFile;
using rv::test::touch;

namespace {

unsigned modeOf(const fs::path& p) {
    struct stat st{};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

// Names in the folder other than those given: a work file left behind.
std::vector<std::string> othersIn(const fs::path& dir, std::vector<std::string> known) {
    std::vector<std::string> out;
    for (const auto& e : listFolder(dir))
        if (std::find(known.begin(), known.end(), e.name) == known.end()) out.push_back(e.name);
    return out;
}

}  // namespace

// A copy cut short by a full disk (the file-size limit stands for it), or one
// whose source cannot be read, leaves the target as it was and no work file.
TEST(FileOps, FailedCopyLeavesTargetAndFolderAsTheyWere) {
    test::TempDir dir("fileops");
    const std::string big(200000, 'n');
    touch(dir / "big.bin", big);
    touch(dir / "small.bin", "new");
    fs::create_directories(dir / "sub");
    touch(dir / "target.bin", "old contents");
    struct Case {
        const char* what;
        fs::path from;
        long limit;  // file-size limit during the copy; 0: none
    } cases[] = {
        {"disk full midway", dir / "big.bin", 65536},
        {"disk full at once", dir / "big.bin", 1},
        {"missing source", dir / "none.bin", 0},
        {"source is a folder", dir / "sub", 0},
    };
    for (const Case& c : cases) {
        bool threw = false;
        auto copy = [&] {
            try {
                copyFileAtomic(c.from, dir / "target.bin");
            } catch (const FileError& e) {
                threw = true;
                EXPECT_NE(std::string(e.what()).find(c.limit ? "target.bin" : c.from.filename().string()),
                          std::string::npos)
                    << e.what();
            }
        };
        if (c.limit) test::withFileSizeLimit(rlim_t(c.limit), copy);
        else copy();
        EXPECT_TRUE(threw) << c.what;
        EXPECT_EQ(readFile(dir / "target.bin"), "old contents") << c.what;
        EXPECT_EQ(othersIn(dir.path(), {"big.bin", "small.bin", "sub", "target.bin"}), std::vector<std::string>{})
            << c.what;
    }
    // And a good copy replaces it whole, with the source's permissions.
    ::chmod((dir / "big.bin").c_str(), 0640);
    copyFileAtomic(dir / "big.bin", dir / "target.bin");
    EXPECT_EQ(readFile(dir / "target.bin"), big);
    EXPECT_EQ(modeOf(dir / "target.bin"), 0640u);
}

// A private file is 0600 from its first byte: a reader watching the folder
// never finds its bytes under wider permissions, even when the file it
// replaces was left readable by others.
TEST(FileOps, PrivateFileIsNeverReadableByOthers) {
    test::TempDir dir("private");
    const fs::path target = dir / "secret.qvi";
    touch(target, "old");
    ::chmod(target.c_str(), 0644);
    const pid_t watcher = test::forkChild([&] {
        // Every entry seen in the folder while the writer works must be 0600
        // once it holds a byte of the secret.
        for (int i = 0; i < 20000; ++i) {
            for (const auto& e : listFolder(dir.path())) {
                // The mode and the bytes of one and the same file: the name
                // may meanwhile be given to the next one.
                const fs::path p = dir / e.name;
                const int fd = ::open(p.c_str(), O_RDONLY);
                if (fd < 0) continue;
                struct stat st{};
                char buf[64] = {};
                const bool ok = ::fstat(fd, &st) == 0 && ::read(fd, buf, sizeof buf - 1) > 0;
                ::close(fd);
                if (ok && (st.st_mode & 0777) != 0600 && std::string(buf).find("SENHA") != std::string::npos) return 1;
            }
        }
        return 0;
    });
    for (int i = 0; i < 100; ++i) writePrivateFile(target, "SENHA-" + std::to_string(i));
    EXPECT_EQ(test::waitChild(watcher), 0);
    EXPECT_EQ(modeOf(target), 0600u);
    EXPECT_EQ(readFile(target), "SENHA-99");
}

// A replace killed at any moment leaves the old contents or the new, whole.
TEST(FileOps, ReplaceKilledAtAnyMomentLeavesOldOrNew) {
    test::TempDir dir("crash");
    const fs::path target = dir / "state.qvi";
    const std::string oldText(300000, 'o'), newText(300000, 'N');
    for (int delayUs : {0, 200, 1000, 3000, 8000, 20000}) {
        touch(target, oldText);
        const pid_t writer = test::forkChild([&] {
            for (;;) {
                replaceHostFile(target, newText);
                replaceHostFile(target, oldText);
            }
            return 0;
        });
        ::usleep(useconds_t(delayUs));
        ::kill(writer, SIGKILL);
        test::waitChild(writer);
        const std::string now = readFile(target);
        EXPECT_TRUE(now == oldText || now == newText) << "after " << delayUs << "us: " << now.size() << " bytes";
    }
}

TEST(FileOps, ListStatMoveRemove) {
    test::TempDir dir("ops");
    touch(dir / "b.txt", "12345");
    touch(dir / "a.txt");
    fs::create_directories(dir / "pasta" / "funda");
    touch(dir / "pasta" / "funda" / "x", "x");

    const auto list = listFolder(dir.path());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "a.txt");
    EXPECT_EQ(list[1].name, "b.txt");
    EXPECT_EQ(list[2].name, "pasta");
    EXPECT_TRUE(list[2].folder);
    EXPECT_FALSE(list[0].folder);
    EXPECT_TRUE(listFolder(dir / "none").empty());

    const FileStat st = statFile(dir / "b.txt");
    EXPECT_TRUE(st.exists);
    EXPECT_EQ(st.size, 5u);
    EXPECT_NEAR(double(st.modified), double(::time(nullptr)), 60.0);
    EXPECT_FALSE(statFile(dir / "none").exists);
    EXPECT_TRUE(statFile(dir / "pasta").folder);

    moveFile(dir / "b.txt", dir / "a.txt");
    EXPECT_EQ(readFile(dir / "a.txt"), "12345");
    EXPECT_FALSE(statFile(dir / "b.txt").exists);
    EXPECT_THROW(moveFile(dir / "b.txt", dir / "c.txt"), FileError);

    EXPECT_TRUE(removeHostFile(dir / "a.txt"));
    EXPECT_FALSE(removeHostFile(dir / "a.txt"));
    removeTree(dir / "pasta");
    EXPECT_FALSE(statFile(dir / "pasta").exists);
    removeTree(dir / "pasta");  // already gone: no error

    makeFolders(dir / "n1" / "n2");
    EXPECT_TRUE(statFile(dir / "n1" / "n2").folder);
    touch(dir / "file");
    EXPECT_THROW(makeFolders(dir / "file" / "sub"), FileError);
}

TEST(FileOps, PrivateFolderIsMadeOnceAndKeptClosed) {
    test::TempDir home("home");
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", home.str().c_str(), 1);
    const std::string f = privateFolder("SETTINGS");
    EXPECT_EQ(f, home.str() + "/rovavozi/C/SETTINGS");
    EXPECT_EQ(modeOf(f), 0700u);
    EXPECT_EQ(modeOf(home.str() + "/rovavozi/C"), 0700u);
    ::chmod(f.c_str(), 0755);  // opened by someone: closed again on the next use
    EXPECT_EQ(privateFolder("SETTINGS"), f);
    EXPECT_EQ(modeOf(f), 0700u);
    touch(home.path() / "rovavozi" / "C" / "SPOOL");  // a file where the folder should be
    EXPECT_THROW(privateFolder("SPOOL"), FileError);
    if (old) ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
}

// Files handed to the background discards are all gone once waited for, and
// only they; a child process forked after the thread started discards its
// own files with a thread of its own.
TEST(FileOps, DiscardsInTheBackgroundOnlyTheFilesHandedOver) {
    test::TempDir dir("discards");
    auto make = [&](const std::string& prefix, int n) {
        std::vector<std::string> paths;
        for (int i = 0; i < n; ++i) {
            paths.push_back((dir.path() / (prefix + std::to_string(i))).string());
            touch(paths.back(), "page");
        }
        return paths;
    };
    const std::vector<std::string> pages = make("PAGE", 300), kept = make("KEPT", 3);
    std::vector<std::string> handed = pages;
    handed.push_back((dir.path() / "NEVER-THERE").string());
    discardFilesLater(handed);
    waitForDiscards();
    for (const auto& p : pages) EXPECT_FALSE(fs::exists(p)) << p;
    for (const auto& p : kept) EXPECT_TRUE(fs::exists(p)) << p;

    const std::vector<std::string> childs = make("CHILD", 20);
    const pid_t child = test::forkChild([&] {
        discardFilesLater(childs);
        waitForDiscards();
        for (const auto& p : childs)
            if (fs::exists(p)) return 2;
        return 0;
    });
    EXPECT_EQ(test::waitChild(child), 0);
    for (const auto& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
}
