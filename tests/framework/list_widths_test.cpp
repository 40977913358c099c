#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "framework/browse.h"
#include "framework/settings.h"
#include "framework/runtime.h"
#include "platform/files/fileops.h"
#include "tests/framework/fixture.h"
#include "tests/framework/qvedit_fixture.h"
#include "tests/support/scriptedui.h"

using namespace rv;

namespace {

// The list's key in the user's settings: the one "list." key stored.
std::string storedListKey() {
    Settings s;
    s.load(settingsPath(SettingsScope::User, rt().DIRE_REDE));
    for (const auto& [k, v] : s.all())
        if (k.rfind("list.", 0) == 0) return k;
    return {};
}

struct ListWidths : ::testing::Test {
    test::ScriptedRuntime s;
    test::Folders folders;
    std::unique_ptr<dbf::Table> t = test::makeTable(rt().DIRE_REDE, "NOMES.DBF",
                                                    {{"COD", 'N', 3, 0}, {"DES", 'C', 20, 0}},
                                                    std::vector<std::vector<std::string>>{{"1", "ANA"}, {"2", "BETO"}},
                                                    std::vector<std::string>{});
    const std::vector<QvColumn> cols = {{"DES", "Nome"}, {"str(COD,3)", "Cod"}, {"DES", "Fim"}};

    std::unique_ptr<QvBrowse> open() {
        auto b = std::make_unique<QvBrowse>(nullptr, *t, nullptr);
        b->setColumns(cols);
        return b;
    }
};

}  // namespace

// Widths set by hand come back the next time the list opens, from the
// user's private settings (0600), and are no secret.
TEST_F(ListWidths, HandSetWidthsComeBackFromTheUsersSettings) {
    {
        auto b = open();
        b->setColumnWidth(0, 211);
        b->setColumnWidth(1, 97);
    }
    const std::string key = storedListKey();
    ASSERT_FALSE(key.empty());
    EXPECT_EQ(privateSetting(key), "211,97");
    struct stat st{};
    ASSERT_EQ(::stat(settingsPath(SettingsScope::User, rt().DIRE_REDE).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(isUserChoiceSetting("backup.password"));
    EXPECT_TRUE(isUserChoiceSetting(key));

    auto again = open();
    EXPECT_EQ(again->columnWidth(0), 211);
    EXPECT_EQ(again->columnWidth(1), 97);
}

// Widths an earlier version kept in the user's configuration folder are
// read for a list the user's settings do not know yet, and kept there.
TEST_F(ListWidths, WidthsOfTheFormerFileAreTakenOver) {
    {
        auto b = open();
        b->setColumnWidth(0, 150);
    }
    const std::string key = storedListKey();
    ASSERT_FALSE(key.empty());
    setPrivateSetting(key, "");
    const std::string config = std::getenv("XDG_CONFIG_HOME");
    makeFolders(config + "/Rovavozi");
    replaceHostFile(config + "/Rovavozi/listas.conf",
                    "[General]\nOUTRA_123=5, 5\n" + key.substr(5) + "=133, 88\n\n[Outro]\n" + key.substr(5) + "=1, 1\n");

    auto b = open();
    EXPECT_EQ(b->columnWidth(0), 133);
    EXPECT_EQ(b->columnWidth(1), 88);
    EXPECT_EQ(privateSetting(key), "133,88");
}
