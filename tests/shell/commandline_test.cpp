// The command line and where the program finds its data folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/text/cp1252.h"
#include "shell/commandline.h"
#include "shell/setup.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using namespace rv;
namespace fs = std::filesystem;
using Kind = CommandLine::Kind;

// Checks three steps that lead to a data folder: reading the arguments, searching a list of
// candidates, and confirming a folder that may be missing. Parsing is tested as a plain table of
// arguments against kind and folder, with an error text expected for Bad and for no other kind.
// The search and the confirmation look at the disk, so their tests make real folders under a
// temporary one and compare what is returned with what exists afterwards.
TEST(CommandLine, ArgumentsAreReadOrRefused) {
    struct Case {
        std::vector<std::string> args;
        Kind kind;
        std::string folder;
    } cases[] = {
        {{}, Kind::Run, ""},
        {{"--data", "/d/x"}, Kind::Run, "/d/x"},
        {{"--init", "/d/y"}, Kind::Init, "/d/y"},
        {{"--help"}, Kind::Help, ""},
        {{"--data", "/d/x", "--help"}, Kind::Help, ""},
        {{"--data"}, Kind::Bad, ""},
        {{"--data", "--init", "/d"}, Kind::Bad, ""},
        {{"--data", "/a", "--data", "/b"}, Kind::Bad, ""},
        {{"--data", "/a", "--init", "/b"}, Kind::Bad, ""},
        {{"--init", "/a", "segredo"}, Kind::Bad, ""},  // never a password on the command line
        {{"/d/x"}, Kind::Bad, ""},
        {{"--dados", "/d/x"}, Kind::Bad, ""},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        const CommandLine cl = parseCommandLine(c.args);
        EXPECT_EQ(cl.kind, c.kind);
        // --help drops a folder read before it: "--data /d/x --help" gives Help with an empty
        // folder.
        EXPECT_EQ(cl.folder, c.folder);
        EXPECT_EQ(cl.error.empty(), c.kind != Kind::Bad);
    }
}

TEST(CommandLine, WithoutDataTheFolderIsFoundByTheStartUpRule) {
    test::TempDir dir("findfolder");
    const std::string empty = (dir / "vazia").string(), inter = (dir / "inter").string(),
                      ready = (dir / "pronta").string(), missing = (dir / "falta").string();
    fs::create_directories(empty);
    fs::create_directories(inter);
    test::touch(dir / "inter" / "qvinter.dbf");  // found whatever the case of its name
    std::string error;
    ASSERT_TRUE(setupDataFolder(ready, "segr1", &error)) << error;

    // The first candidate that qualifies wins, so order counts: the existing but empty folder is
    // passed over, and inter is taken before ready. With no match the result is an empty text, not
    // the last candidate.
    EXPECT_EQ(findDataFolder({empty, inter, ready}), inter);
    EXPECT_EQ(findDataFolder({missing, empty, ready}), ready);
    EXPECT_EQ(findDataFolder({missing, empty}), "");
}

TEST(CommandLine, AMissingDataFolderIsNamedAndCreatedOnlyWhenAsked) {
    test::ScriptedRuntime s;
    test::TempDir dir("confirm");
    const std::string missing = (dir / "EMPRESA").string();
    const std::string question = "A pasta de dados "_cp + missing +
                                 " não existe.\r\rVerifique se o caminho está certo e se a unidade de rede está "
                                 "conectada.\r\rCriar uma nova empresa nesta pasta?"_cp;
    // The refusal comes first: it must leave the folder missing, or the second call would have
    // nothing to ask.
    s.ui.expectQuestion(question, false);
    EXPECT_FALSE(confirmDataFolder(missing));
    EXPECT_FALSE(fs::exists(missing));
    s.ui.expectQuestion(question, true);
    EXPECT_TRUE(confirmDataFolder(missing));
    // An existing folder goes on without a question (an unexpected box fails).
    EXPECT_TRUE(confirmDataFolder(dir.str()));
}
