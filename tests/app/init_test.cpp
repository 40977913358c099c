// The program's --init: a new data folder from the command line, the
// MANAGER's password read from standard input.
#include <gtest/gtest.h>

#include <filesystem>

#include <stdlib.h>
#include <unistd.h>

#include "platform/dbf/ntx_file.h"
#include "platform/dbf/table.h"
#include "schema/registry.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;

namespace {
// Joined as a std::string so that the tests can put the program's path straight into the argument
// lists they hand to runProgram.
const std::string kProgram = std::string(RV_BINARY_DIR) + "/app/rovavozi";
}

// The folder is made by a separate run of the program and then read in this process through the
// table library, so the test sees what reached the disk and nothing held in memory.
TEST(Init, MakesAFolderWhoseTablesAndIndexesAreSound) {
    rv::test::TempDir dir("init");
    const std::string folder = (dir / "dados").string();
    std::string out;
    // The newline ends the password as the Enter key would. ASSERT stops the test here, since the
    // loop below would only try to open tables that were not made.
    ASSERT_EQ(rv::test::runProgram({kProgram, "--init", folder}, &out, "segr1\n"), 0) << out;
    for (const auto* layout : rv::schema::newFolderTables()) {
        auto t = rv::dbf::Table::open(folder + "/" + layout->fileName());
        EXPECT_EQ(t->fields(), layout->fields) << layout->file;
        for (const auto& i : layout->indexes) {
            auto chk = rv::dbf::checkNtx(folder + "/" + i.tag + ".NTX");
            EXPECT_TRUE(chk.ok()) << i.tag;
            // An index can be well formed and still miss records, for instance when it was built
            // before the last append, so its entry count is held against the table's record count.
            EXPECT_EQ(chk.entries, t->recCount()) << i.tag;
        }
    }
}

// Both halves expect exit code 2: first the folder is given but standard input is empty, then the
// password is given but the folder is missing.
TEST(Init, WithoutAPasswordOnItsInputNothingIsMade) {
    rv::test::TempDir dir("init");
    const std::string folder = (dir / "dados").string();
    // A password on the command line is not taken.
    EXPECT_EQ(rv::test::runProgram({kProgram, "--init", folder, "segr1"}, nullptr, ""), 2);
    // The folder must not exist even as an empty directory, so the refusal has to come before
    // anything is created.
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(rv::test::runProgram({kProgram, "--init"}, nullptr, "segr1\n"), 2);
}

TEST(CommandLine, HelpPrintsTheUsageAndAnUnknownArgumentIsRefused) {
    std::string out;
    EXPECT_EQ(rv::test::runProgram({kProgram, "--help"}, &out, ""), 0);
    EXPECT_NE(out.find("--data PASTA"), std::string::npos) << out;
    EXPECT_NE(out.find("--init PASTA"), std::string::npos) << out;
    EXPECT_NE(out.find("QVINTER.DBF"), std::string::npos) << out;
    EXPECT_EQ(rv::test::runProgram({kProgram, "--dados", "x"}, &out, ""), 2);
}

// Two ways to fail: "ro" exists but takes no files, and "ro/dados" does not exist and cannot be
// made inside it. Both must end with code 1 and name the folder asked for.
TEST(Init, AFolderThatCannotBeWrittenIsToldAsSuchInPortuguese) {
    // Under /tmp itself: the test's own temporary folder is private to its
    // user, and the program may run here as another one.
    std::string tmpl = "/tmp/rvinitro-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so the path is copied from tmpl after
    // the call.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    // A destructor also runs when an ASSERT leaves the test early. The error_code form of
    // remove_all is used because an exception leaving a destructor would end the process.
    struct Cleanup {
        fs::path p;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(p, ec);
        }
    } cleanup{dir};
    const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    // mkdtemp gives access to the owner alone. Others need read and execute to reach "ro" through
    // this folder; the owner keeps write to make "ro" and to delete it at the end.
    fs::permissions(dir, readOnly | fs::perms::owner_write);
    fs::create_directories(dir / "ro");
    fs::permissions(dir / "ro", readOnly);
    for (const std::string sub : {"ro", "ro/dados"}) {
        SCOPED_TRACE(sub);
        const std::string folder = (dir / sub).string();
        // The last "sh" fills $0, so "$@" starts with the real command. exec makes the exit code
        // that of the command, and 2>&1 brings its error stream into the captured text.
        std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$@\" 2>&1", "sh"};
        // Root writes anywhere: the program runs as an ordinary user then.
        if (::getuid() == 0)
            for (const char* a : {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}) argv.push_back(a);
        for (const std::string& a : {kProgram, std::string("--init"), folder}) argv.push_back(a);
        std::string out;
        EXPECT_EQ(rv::test::runProgram(argv, &out, "segr1\n"), 1) << out;
        EXPECT_NE(out.find("Sem permissão para gravar em " + folder), std::string::npos) << out;
        // Without its first letter the word matches both "Permission" and "permission" of an
        // English system message, but not the Portuguese "permissão".
        EXPECT_EQ(out.find("ermission"), std::string::npos) << out;
        EXPECT_FALSE(fs::exists(dir / "ro" / "SEGUSU.DBF"));
    }
}
