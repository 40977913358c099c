#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/settings.h"
#include "platform/files/fileops.h"
#include "platform/text/cp1252.h"
#include "tests/support/tempdir.h"

using rv::Settings;
using rv::SettingsScope;

// The user's scope: each value stored at once in the user's 0600 file of
// that data folder, read back whole by another process state; an empty
// value removes the setting.
TEST(SettingsFile, StoredValuesComeBackInAnotherProcessState) {
    rv::test::TempDir data("dados"), other("outros");
    const std::vector<std::pair<std::string, std::string>> values = {
        {"login.resetSecret", "abc=def\\x"}, {"receipt.town", "São Paulo"_cp}, {"multi", "one\ntwo\r"}};
    for (const auto& [k, v] : values) rv::storeSetting(SettingsScope::User, data.str(), k, v);
    rv::storeSetting(SettingsScope::User, data.str(), "gone", "soon");
    rv::storeSetting(SettingsScope::User, data.str(), "gone", "");

    Settings b;
    b.set("kept", "1");
    b.set("multi", "old");
    EXPECT_EQ(rv::loadSettings(SettingsScope::User, data.str(), b), "");
    for (const auto& [k, v] : values) EXPECT_EQ(b.get(k), v) << k;
    EXPECT_EQ(b.get("kept"), "1");
    EXPECT_FALSE(b.has("gone"));
    // Another data folder's private settings are its own.
    EXPECT_EQ(rv::privateSettingFor(other.str(), "receipt.town"), "");

    // The file is UTF-8 text, the user's only, and never in the data folder.
    const std::string path = rv::settingsPath(SettingsScope::User, data.str());
    EXPECT_EQ(path.find(data.str()), std::string::npos);
    EXPECT_EQ(rv::statFile(path).mode & 0777, 0600u);
    const std::string all = rv::readHostFile(path).value_or("");
    EXPECT_NE(all.find("receipt.town=S\xc3\xa3o Paulo\n"), std::string::npos) << all;
    EXPECT_NE(all.find("multi=one\\ntwo\\r\n"), std::string::npos) << all;
}

TEST(SettingsFile, MissingFileIsNoErrorUnreadableOrUnwritableIs) {
    rv::test::TempDir dir("settings"), data("dados");
    Settings s;
    EXPECT_TRUE(s.load((dir / "none.qvi").string()));
    EXPECT_TRUE(s.all().empty());
    // A directory where the file should be cannot be read as one.
    EXPECT_FALSE(s.load(dir.str()));

    // The installation's scope belongs to its administrator: the program
    // never writes it.
    EXPECT_THROW(rv::storeSetting(SettingsScope::Installation, data.str(), "company.name", "X"), rv::FileError);
    EXPECT_FALSE(std::filesystem::exists(data / rv::kSettingsFileName));

    // A user's file that cannot be read is told, and never overwritten.
    const std::string path = rv::settingsPath(SettingsScope::User, data.str());
    std::filesystem::create_directories(path + "/x");
    EXPECT_NE(rv::loadSettings(SettingsScope::User, data.str(), s), "");
    EXPECT_EQ(rv::privateSettingFor(data.str(), "k", "padrao"), "padrao");
    EXPECT_THROW(rv::storeSetting(SettingsScope::User, data.str(), "k", "v"), rv::FileError);
    EXPECT_TRUE(std::filesystem::exists(path + "/x"));
}

// What decides what runs or where a secret goes is never taken from the
// shared data folder's file; the machine's own file gives it, and wins.
TEST(SettingsFile, SharedFileNeverGivesMachineOnlySettings) {
    rv::test::TempDir data("dados");
    const std::string machineDir = rv::machineConfigFolder();
    ASSERT_NE(machineDir.rfind("/etc", 0), 0u) << "tests never touch /etc";
    std::filesystem::create_directories(machineDir);
    const std::string machine = machineDir + "/" + rv::kMachineSettingsFileName;
    struct Cleanup {
        std::string p;
        ~Cleanup() { std::filesystem::remove(p); }
    } cleanup{machine};

    const std::vector<std::pair<std::string, bool>> keys = {
        {"ftp.maker.site", true},         {"ftp.maker.port", true},     {"ftp.plain.localhost", true},
        {"update.installer", true},       {"update.installer.sha256", true},
        {"remote.program", true},         {"remote.sha256", true},      {"program.agenda", true},
        {"mail.desktopProgram", true},    {"mail.caFile", true},        {"drive.C", true},
        {"textPrinter.lpt1", true},       {"login.resetSecret", true},  {"maps.key", true},
        {"net.caFile", true},
        {"company.name", false},          {"receipt.town", false},      {"login.schemeKey", false},
        {"internet.host", false},
    };
    std::ofstream shared(data / rv::kSettingsFileName);
    for (const auto& [k, machineOnly] : keys) {
        EXPECT_EQ(rv::isMachineOnlySetting(k), machineOnly) << k;
        shared << k << "=do-compartilhado\n";
    }
    shared.close();

    Settings s;
    const std::string told = rv::loadSettings(SettingsScope::Installation, data.str(), s);
    for (const auto& [k, machineOnly] : keys) {
        EXPECT_EQ(s.get(k), machineOnly ? "" : "do-compartilhado") << k;
        // The administrator is told which lines of the shared file count for nothing.
        const bool listed = told.find(" " + k + " ") != std::string::npos || told.find(" " + k + "\r") != std::string::npos;
        EXPECT_EQ(listed, machineOnly) << k << told;
    }

    // The machine's file gives them, and its values win over the shared ones.
    std::ofstream(machine) << "ftp.maker.site=ftp.fabricante.com.br\ncompany.name=Da Maquina\n";
    std::filesystem::permissions(machine, std::filesystem::perms(0644), std::filesystem::perm_options::replace);
    Settings m;
    rv::loadSettings(SettingsScope::Installation, data.str(), m);
    EXPECT_EQ(m.get("ftp.maker.site"), "ftp.fabricante.com.br");
    EXPECT_EQ(m.get("company.name"), "Da Maquina");
    EXPECT_EQ(m.get("update.installer"), "");

    // A machine file that other users may change is not read, and that is told.
    std::filesystem::permissions(machine, std::filesystem::perms(0666), std::filesystem::perm_options::replace);
    Settings w;
    const std::string notes = rv::loadSettings(SettingsScope::Installation, data.str(), w);
    EXPECT_NE(notes.find(machine), std::string::npos) << notes;
    EXPECT_EQ(w.get("ftp.maker.site"), "");
}
