#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/runtime.h"
#include "platform/text/cp1252.h"
#include "tests/support/tempdir.h"

using rv::Settings;

TEST(SettingsFile, SavedValuesComeBackInAnotherProcessState) {
    rv::test::TempDir dir("settings");
    const std::string path = (dir / rv::kSettingsFileName).string();
    Settings a;
    a.set("login.resetSecret", "abc=def\\x");
    a.set("receipt.town", "São Paulo"_cp);
    a.set("multi", "one\ntwo");
    ASSERT_TRUE(a.save(path));

    Settings b;
    b.set("kept", "1");
    b.set("multi", "old");
    ASSERT_TRUE(b.load(path));
    EXPECT_EQ(b.get("login.resetSecret"), "abc=def\\x");
    EXPECT_EQ(b.get("receipt.town"), "São Paulo"_cp);
    EXPECT_EQ(b.get("multi"), "one\ntwo");
    EXPECT_EQ(b.get("kept"), "1");

    // The file is UTF-8 text.
    std::ifstream in(path);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(all.find("receipt.town=S\xc3\xa3o Paulo"), std::string::npos);
}

TEST(SettingsFile, MissingFileIsNoErrorUnwritableFolderIs) {
    rv::test::TempDir dir("settings");
    Settings s;
    EXPECT_TRUE(s.load((dir / "none.qvi").string()));
    EXPECT_TRUE(s.all().empty());
    s.set("k", "v");
    EXPECT_FALSE(s.save((dir / "no" / "such" / "f").string()));
    // A directory where the file should be cannot be read as one.
    EXPECT_FALSE(s.load(dir.str()));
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
    const std::string told = rv::loadInstallationSettings(s, data.str());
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
    rv::loadInstallationSettings(m, data.str());
    EXPECT_EQ(m.get("ftp.maker.site"), "ftp.fabricante.com.br");
    EXPECT_EQ(m.get("company.name"), "Da Maquina");
    EXPECT_EQ(m.get("update.installer"), "");

    // A machine file that other users may change is not read, and that is told.
    std::filesystem::permissions(machine, std::filesystem::perms(0666), std::filesystem::perm_options::replace);
    Settings w;
    const std::string notes = rv::loadInstallationSettings(w, data.str());
    EXPECT_NE(notes.find(machine), std::string::npos) << notes;
    EXPECT_EQ(w.get("ftp.maker.site"), "");
}
