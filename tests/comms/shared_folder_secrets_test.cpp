// What someone who can only read the shared data folder learns: after a new
// folder is made, a backup, a mail send and an FTP transfer, no secret typed
// or made along the way lies in the folder, in the clear, in base64 or in hex.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "comms/backup.h"
#include "comms/ftp_engine.h"
#include "comms/mailaccount.h"
#include "comms/sendmail.h"
#include "framework/settings.h"
#include "framework/runtime.h"
#include "platform/files/paths.h"
#include "shell/login_password.h"
#include "shell/setup.h"
#include "tests/comms/box_recorder.h"
#include "tests/support/ftp_server.h"
#include "tests/support/mailpeer.h"
#include "tests/support/scriptedui.h"
#include "tests/support/secrets.h"
#include "tests/support/tempdir.h"

using namespace rv;
namespace fs = std::filesystem;

// Runs a backup, a mail send and an FTP upload against one data folder made by setupDataFolder,
// keeping each password used or generated on the way, then searches that folder for all five.
// Temporary files and the private root lie in separate directories, outside the part that is
// searched. Each step is also checked for success, because a step that stopped early would write
// nothing and the search would then pass without proving anything.
TEST(SharedFolder, HoldsNoSecretAfterInitBackupMailAndFtp) {
    test::ScriptedRuntime s;
    test::BoxRecorder ui;
    ui.onFailure = [](const std::string& why) { ADD_FAILURE() << why; };
    s.rt.ui = &ui;
    test::TempDir base{"base"}, temp{"temp"}, driveC{"driveC"};
    const std::string folder = (base / "DADOS").string();
    const std::string managerPassword = "SG7K2";
    std::string error;
    ASSERT_TRUE(setupDataFolder(folder, managerPassword, &error)) << error;

    s.rt.DIRE_REDE = folder + "/";
    s.rt.DIR_TEMP = temp.str() + "/";
    s.rt.QVDRIVE = base.str();
    s.rt.MUSU = "ANA     ";
    s.rt.MTELA = "Padaria Sol";
    s.rt.clock.fix({{2026, 12, 17}, 14, 5, 0});
    s.rt.workingDate = "17/12/2026";
    s.rt.settings.set("program.name", "ROVAVOZI");
    // pathMapping() hands out state that outlives this test, so it starts from defaults here and
    // is reset at the end.
    pathMapping() = PathMapping{};
    pathMapping().currentFolder = s.rt.DIRE_REDE;
    pathMapping().privateRoot = driveC.str();
    // Nobody types this secret, so the generated value is kept for the search; an empty one would
    // make that search meaningless.
    const std::string resetSecretMade = resetSecret();
    ASSERT_FALSE(resetSecretMade.empty());

    // A backup with its own password.
    const std::string backupSecret = "Bkp-Sigilo-71";
    setPrivateSetting("backup.password", backupSecret);
    EXPECT_FALSE(QVSALVA("", "*").empty()) << (ui.boxes.empty() ? "" : ui.boxes.front());

    // A mail send with a login (over STARTTLS).
    const std::string mailSecret = "Correio-Sigilo-5";
    test::MailPeer peer({"--tls", "starttls", "--auth", "login", "--user", "ana", "--password", mailSecret});
    ASSERT_TRUE(peer.ready());
    s.rt.settings.set("mail.caFile", peer.caFile());
    MailAccount acc;
    acc.sender = "ana@exemplo.com.br";
    acc.server = "127.0.0.1";
    acc.login = "ana";
    acc.password = mailSecret;
    acc.port = peer.smtpPort();
    acc.ssl = "F";
    // Stored under ANA, the user in MUSU without its padding. The request below names neither
    // server nor password, so the send depends on this stored account.
    writeMailAccount("ANA", acc);
    MailRequest m;
    m.to = "cliente@exemplo.com.br";
    m.subject = "Previsao";
    m.text = "Segue.";
    m.mode = "1";
    EXPECT_TRUE(QVSENDMAIL(m));
    EXPECT_EQ(peer.messages().size(), 1u);

    // An FTP transfer on the maker's account.
    test::LoopbackFtp ftp({.tls = true});
    ASSERT_TRUE(ftp.running());
    s.rt.settings.set("internet.host", "localhost");
    s.rt.settings.set("ftp.cafile", ftp.caFile());
    s.rt.settings.set("ftp.maker.site", "localhost");
    s.rt.settings.set("ftp.maker.port", std::to_string(ftp.port()));
    s.rt.settings.set("ftp.maker.login", "ana");
    setPrivateSetting("ftp.maker.password", test::LoopbackFtp::kPassword);
    test::touch(temp / "R.TXT", "relatorio");
    // The three empty leading arguments leave the site and login to the ftp.maker settings above.
    EXPECT_TRUE(QVFTPUP("", "", "", "/", (temp / "R.TXT").string(), "R.TXT", " ", true, false).ok);
    EXPECT_EQ(test::readFile(ftp.file("R.TXT")), "relatorio");
    QVFTPUP("", "", "", "", "  ", "", "F");

    // Comparing with an empty list, not a count, makes a failure print what was found.
    for (const std::string& secret :
         {managerPassword, resetSecretMade, backupSecret, mailSecret, std::string(test::LoopbackFtp::kPassword)})
        EXPECT_EQ(test::filesHoldingSecret(folder, secret), std::vector<std::string>{}) << secret;
    // The peer is still alive at this point; it is destroyed when the test body ends.
    closeMailConnection();
    pathMapping() = PathMapping{};
    // The recorder is destroyed before s, so the runtime must stop pointing at it first.
    s.rt.ui = &s.ui;
}
