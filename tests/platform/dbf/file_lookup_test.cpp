// The table engine and the rest of the program find the same file for a name
// written in any letter case: the exact name first, else the first of the
// others in byte order; accented capitals fold too.
#include <gtest/gtest.h>

#include "platform/dbf/osfile.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "tests/support/tempdir.h"

using namespace rv;

TEST(FileLookup, EngineAndProgramAgreeOnWhichFileANameMeans) {
    struct Case {
        std::vector<std::string> onDisk;  // host names (UTF-8)
        std::string wanted;               // as the program writes it (1252)
        std::string found;                // host name, "" for none
    } cases[] = {
        {{"Comdxo.Dbf"}, "COMDXO.DBF", "Comdxo.Dbf"},
        {{"comdxo.dbf", "COMDXO.DBF"}, "COMDXO.DBF", "COMDXO.DBF"},
        {{"comdxo.dbf", "COMDXO.DBF"}, "comdxo.dbf", "comdxo.dbf"},
        {{"comdxo.dbf", "COMDXO.DBF"}, "Comdxo.dbf", "COMDXO.DBF"},
        {{"cota\xc3\xa7\xc3\xa3o.dbf"}, "COTA\xc7\xc3O.DBF", "cota\xc3\xa7\xc3\xa3o.dbf"},
        {{"COMDXO.DBF.OLD"}, "COMDXO.DBF", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wanted);
        test::TempDir dir("lookup");
        for (const auto& n : c.onDisk) test::touch(dir / n, "x");
        const std::string want = c.found.empty() ? "" : (dir / c.found).string();
        EXPECT_EQ(findInFolder(dir.str(), c.wanted).str(), want);
        EXPECT_EQ(dbf::os::findFile((dir / cp1252ToUtf8(c.wanted)).string()).value_or(""), want);
        auto m = matchInFolder(dir.str(), cp1252ToUtf8(c.wanted));
        EXPECT_EQ(m.value_or(""), c.found);
    }
}

// Two writers replacing one shared file never meet on a fixed temporary name:
// a stale "<name>.TMP" left by another program is neither used nor touched.
TEST(FileLookup, ReplaceUsesAFreshTemporaryBesideTheTarget) {
    test::TempDir dir("replace");
    const auto target = dir / "ANA.US1";
    std::filesystem::create_directories(dir / "ANA.US1.TMP");  // in the way of a fixed name
    replaceHostFile(target, "PC-1");
    replaceHostFile(target, "PC-2");
    EXPECT_EQ(test::readFile(target), "PC-2");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "ANA.US1.TMP"));
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 2);  // the file and the stale folder: no temporary left
}
