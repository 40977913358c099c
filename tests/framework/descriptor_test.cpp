#include <gtest/gtest.h>

#include "framework/descriptor.h"
#include "framework/runtime.h"
#include "platform/files/paths.h"
#include "tests/support/tempdir.h"

using namespace rv;

namespace {
std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}
}  // namespace

TEST(Descriptor, ColumnsAndIndexCounts) {
    struct Case {
        std::string text;
        std::string file, alias;
        char mode;
        std::vector<std::string> indexes;
        std::string folder;
        bool skip;
    };
    const std::string ten =
        "COMDXO  DXO     FCOMDXO  COMDXOC COMDXOL COMDXOP COMDXOX COMDXOJ COMDXOT COMDXOO *COMDXO1 COMDXO2 ";
    const std::string nine =
        "COMDXO  DXO     FCOMDXO  COMDXOC COMDXOL COMDXOP COMDXOX COMDXOJ COMDXOT COMDXOO *COMDXO1 XYZW2   ";
    const std::vector<std::string> eight{"COMDXO", "COMDXOC", "COMDXOL", "COMDXOP",
                                         "COMDXOX", "COMDXOJ", "COMDXOT", "COMDXOO"};
    auto plus = [](std::vector<std::string> v, std::initializer_list<std::string> more) {
        v.insert(v.end(), more);
        return v;
    };
    const Case cases[] = {
        {"DXOBAN  BANCOS  FDXOBAN  DXOBAND", "DXOBAN", "BANCOS", 'F', {"DXOBAN", "DXOBAND"}, "", false},
        {"DXOPAR  PARAMF  F", "DXOPAR", "PARAMF", 'F', {}, "", false},
        {"DXOPAR  PARAMF", "DXOPAR", "PARAMF", ' ', {}, "", false},
        {ten, "COMDXO", "DXO", 'F', plus(eight, {"COMDXO1", "COMDXO2"}), "", false},
        {nine, "COMDXO", "DXO", 'F', plus(eight, {"COMDXO1"}), "", false},
        // a one-character name does not count; the last counting name decides the list
        {"TAB     T       TTAB1    X", "TAB", "T", 'T', {"TAB1"}, "", false},
        {"TAB     T       R        TAB2", "TAB", "T", 'R', {"TAB2"}, "", false},
        {pad("KVRCLI  CLIEN   FKVRCLI", 81) + "\\SISTEMAS\\ZELVO\\", "KVRCLI", "CLIEN", 'F', {"KVRCLI"},
         "\\SISTEMAS\\ZELVO\\", false},
        {pad("COMDXO  DXO     FCOMDXO", 81) + "*COMDXO1 COMDXO2 C:\\TEMP\\DXO\\", "COMDXO", "DXO", 'F',
         {"COMDXO", "COMDXO1", "COMDXO2"}, "C:\\TEMP\\DXO\\", false},
        {"  XPTO  X       F", "XPTO", "X", 'F', {}, "", true},
        {" XPTO   X       F", "XPTO", "X", 'F', {}, "", false},
        {"", "", "", ' ', {}, "", true},
        {pad("TAB     T       F", 81) + "/" + std::string(70, 'x') + "/", "TAB", "T", 'F', {},
         "/" + std::string(70, 'x') + "/", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TableDescriptor d = parseDescriptor(c.text);
        EXPECT_EQ(d.file, c.file);
        EXPECT_EQ(d.alias, c.alias);
        EXPECT_EQ(d.mode, c.mode);
        EXPECT_EQ(d.indexes, c.indexes);
        EXPECT_EQ(d.folder, c.folder);
        EXPECT_EQ(d.skipInSet, c.skip);
    }
}

TEST(Descriptor, FolderRules) {
    Runtime::reset();
    test::TempDir c("rvc");
    PathMapping saved = pathMapping();
    pathMapping().privateRoot = c.str() + "/C";
    pathMapping().drives['F'] = "/srv/f";
    struct Case {
        std::string text, expected;
    } cases[] = {
        {"", "/data/contas/"},
        {"   ", "/data/contas/"},
        {"\\SISTEMAS\\ZELVO\\", "/data/SISTEMAS/ZELVO/"},
        {"SISTEMAS\\ZELVO", "/data/SISTEMAS/ZELVO/"},
        {"C:\\TEMP\\DXO\\", c.str() + "/C/TEMP/DXO/"},
        {"f:\\UXE\\", "/srv/f/UXE/"},
        {"/srv/zelvo", "/srv/zelvo/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(descriptorFolder(c.text, "/data/contas/", "/data"), c.expected);
    }
    // The drive root of a data folder directly under the host root is empty.
    EXPECT_EQ(descriptorFolder("\\ZELVO\\", "/contas/", ""), "/ZELVO/");
    pathMapping() = saved;
}

TEST(Descriptor, FormattedTextReadsBackAsGiven) {
    struct Case {
        std::vector<std::string> indexes;
        std::string folder;
    };
    const std::vector<Case> cases = {
        {{}, ""},
        {{"DXOBAN", "DXOBAND"}, ""},
        {{"KVRFOR", "KVRFORG", "KVRFORR"}, "/srv/compartilhado/"},
        {{"COMDXO", "COMDXOC", "COMDXOL", "COMDXOP", "COMDXOX", "COMDXOJ", "COMDXOT", "COMDXOO", "COMDXO1", "COMDXO2"},
         "F:\\ZELVO\\"},
    };
    for (const Case& c : cases) {
        const std::string text = formatDescriptor("COMDXO", "DXO", c.indexes, c.folder);
        TableDescriptor d = parseDescriptor(text);
        EXPECT_EQ(d.file, "COMDXO");
        EXPECT_EQ(d.alias, "DXO");
        EXPECT_EQ(d.mode, 'F');
        EXPECT_EQ(d.indexes, c.indexes) << text;
        EXPECT_EQ(d.folder, c.folder) << text;
    }
}
