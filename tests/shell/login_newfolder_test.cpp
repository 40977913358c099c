// A data folder made by `rovavozi --init`, then the login as a new user meets it.
#include <gtest/gtest.h>

#include <fstream>

#include "framework/password.h"
#include "framework/tables.h"
#include "platform/files/filelock.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "shell/login.h"
#include "shell/login_password.h"
#include "shell/users_online.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using namespace rv;
namespace fs = std::filesystem;

TEST(LoginNewFolder, ManagerLogsInWithThePasswordGivenAtSetUp) {
    rv::test::TempDir base{"nova"}, temp{"temp"};
    const std::string folder = (base.path() / "DADOS").string();
    std::string out;
    ASSERT_EQ(rv::test::runProgram({std::string(RV_BINARY_DIR) + "/app/rovavozi", "--init", folder}, &out,
                                   "segre\n"),
              0)
        << out;

    rv::test::ScriptedRuntime s;
    const std::string oldRoot = pathMapping().privateRoot;
    pathMapping().privateRoot = temp.str() + "/C";
    s.rt.DIRE_REDE = folder + "/";
    s.rt.DIR_TEMP = temp.str() + "/";
    // The secret behind the reset code was made at set-up, in the private
    // settings of whoever made the folder (this user), not in the folder.
    ASSERT_FALSE(resetSecret().empty());
    ASSERT_TRUE(s.rt.settings.load(folder + "/" + kSettingsFileName, true));
    EXPECT_EQ(s.rt.settings.get(kSettingResetSecret), "");
    s.rt.clock.fix(DateTime{Ymd{2026, 12, 17}, 5, 0, 0});
    std::ofstream(fs::path(folder) / "QVSEMNET");

    // A wrong password first, then (after the wait it brings) the one given at set-up.
    s.ui.expectDialog("SENHA", [&](DialogDriver& d) {
            d.type("MUSUARIO", "MANAGER").type("XSEN", "SEGRA").press("&Ok");
            s.rt.clock.advanceSeconds(1);
            d.type("XSEN", "segre").press("&Ok");
        })
        .expectInfo("Senha não confere"_cp);
    EXPECT_EQ(SENHA(), "MANAGER ");
    EXPECT_EQ(s.rt.MUSU, "MANAGER ");
    EXPECT_EQ(probeMarker(fs::path(folder) / "MANAGER.USU"), MarkerState::Live);

    // The reset code of this hour, with the secret the set-up made.
    const std::string code = resetCode(s.rt.clock.now(), resetSecret());
    s.ui.expectDialog("SENHA", [&](DialogDriver& d) {
            d.type("MUSUARIO", "MANAGER").type("XSEN", code).press("&Ok");
        })
        .expectQuestion("Deseja MESMO trocar a senha do MANAGER?", true)
        .expectDialog("Troca de Senha", [](DialogDriver& d) {
            d.type("NOVA", "NOVA").type("CONFIRMA", "NOVA").press("&Ok");
        });
    EXPECT_EQ(SENHA(" ", "BOTINI", " ", "INICIO"), "MANAGER ");

    s.ui.expectDialog("SENHA", [&](DialogDriver& d) {
            d.type("MUSUARIO", "MANAGER").type("XSEN", "SEGRE").press("&Ok");
            s.rt.clock.advanceSeconds(1);
            d.type("XSEN", "NOVA").press("&Ok");
        })
        .expectInfo("Senha não confere"_cp);
    EXPECT_EQ(SENHA(), "MANAGER ");

    workstationMarker().logOff();
    QVFECHAR("", 0);
    pathMapping().privateRoot = oldRoot;
}
