// The transfer engine against a loopback FTP server (tests/support/ftp_server.py):
// the modes of QVFTPUP, the queue, FTPSENDFILES and FTPPEGAFILES with their
// dialogs, the listing parser and masks over real listings.
#include "comms/ftp_engine.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <filesystem>

#include "framework/settings.h"
#include "framework/runtime.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"
#include "tests/support/ftp_server.h"
#include "tests/comms/box_recorder.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using namespace rv;
namespace fs = std::filesystem;
using test::LoopbackFtp;
using test::readFile;
using test::touch;

namespace {

using test::BoxRecorder;

// Exercises the FTP engine end to end: real sockets to a loopback server, real files in temporary
// folders, and dialogs answered by a script. FtpFixture gives each test its own runtime and
// folders, and its helpers point the engine at a server by writing the port file, the settings or
// the ARQFTP.DBF queue. The engine keeps its connection between calls, so a test that opens one
// relies on the closing "F" call in TearDown. Clicks during a transfer come from timers that must
// be armed before the blocking call. The listing, mask and program-running tests need no server.
std::string bytes(std::size_t n) {
    std::string s(n, '\0');
    // The values start 7, 138, 13 and, as 131 is odd, run through all 256 byte values before
    // repeating. Zeros, CR and LF therefore occur in every long file, and a text-mode conversion
    // or a lost block would show in the comparison.
    for (std::size_t i = 0; i < n; ++i) s[i] = char((i * 131 + 7) & 0xff);
    return s;
}

// Clicks a button of the dialog `dialog` once it has been open for a
// while (a transfer runs in it meanwhile).
void clickLater(int ms, const char* dialog, const char* caption) {
    auto* timer = new QTimer;
    // The count is shared because the lambda outlives this function. It grows only on ticks where
    // the dialog is visible, so the wait starts when the dialog opens: with 700 the click comes on
    // the seventh tick of 100 ms.
    auto seen = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [=] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != dialog || !w->isVisible()) continue;
            if ((*seen += 100) < ms) return;
            for (auto* b : w->findChildren<QAbstractButton*>())
                if (b->text() == caption) b->click();
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(100);
}

// Clicks a button of the dialog `dialog` as soon as one of its labels says
// that file number `n` (or a later one) is on its way, whatever the speed of
// the transfers.
void clickAtFile(int n, const char* dialog, const char* caption) {
    // The timer fires inside the event loop of the dialog that the later call opens, which is why
    // this must be called before that call. Until the dialog is there, a tick finds nothing and
    // the timer keeps running.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [=] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != dialog || !w->isVisible()) continue;
            bool reached = false;
            for (auto* l : w->findChildren<QLabel*>()) {
                const QString t = l->text();
                static const QString kSending = QStringLiteral("Enviando arquivo ");
                // What follows the prefix must be a number alone: "Enviando arquivo 3" gives 3,
                // while other text makes toInt return 0 and never reaches an n of 1 or more.
                if (t.startsWith(kSending) && t.mid(kSending.size()).trimmed().toInt() >= n) reached = true;
            }
            if (!reached) return;
            for (auto* b : w->findChildren<QAbstractButton*>())
                if (b->text() == caption) b->click();
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(1);
}

// Two folders play the program's own places: `data` is the shared data folder and `local` the
// temporary one. `driveC` takes the private root, apart from both, so a test can check that
// nothing private lands in the data folder.
struct FtpFixture : ::testing::Test {
    test::ScriptedRuntime s;
    BoxRecorder ui;
    test::TempDir data{"dados"};
    test::TempDir local{"local"};
    test::TempDir driveC{"driveC"};
    std::string D;

    void SetUp() override {
        // A dialog that departs from the script becomes a test failure here. ADD_FAILURE does not
        // stop the test, so the later checks still run.
        ui.onFailure = [](const std::string& why) { ADD_FAILURE() << why; };
        // The runtime is switched from its own scripted driver to the recorder, so dialogs must be
        // scripted on `ui`, not on `s.ui`.
        s.rt.ui = &ui;
        D = data.str() + "/";
        s.rt.DIRE_REDE = D;
        s.rt.DIR_TEMP = local.str() + "/";
        s.rt.settings.set("internet.host", "localhost");
        // Retries follow at once, which keeps the tests of refused transfers short.
        s.rt.settings.set("ftp.retry.ms", "0");
        pathMapping() = PathMapping{};
        pathMapping().currentFolder = D;
        pathMapping().privateRoot = driveC.str();
    }
    // Runs after the test body, when the servers declared in it are already gone. Without it the
    // next test could start with a connection to a dead server.
    void TearDown() override { QVFTPUP("", "", "", "", "  ", "", "F"); }

    // The server's port in the port file and its account allowed in plain FTP
    // (unless it is FTPS, with its CA trusted).
    void use(const LoopbackFtp& server, bool tls = false) {
        // Each server has its own port, so this must be called again for every new server; the
        // last call wins.
        touch(data / "QVPORFTP.QVI", std::to_string(server.port()) + "\r\n");
        if (tls) s.rt.settings.set("ftp.cafile", server.caFile());
        else s.rt.settings.set("ftp.plain.localhost", "S");
    }
    // The maker's account on `server` (FTPS: the maker's account never goes
    // over plain FTP).
    void makerIs(const std::string& login, const LoopbackFtp& server) {
        // The port file is left alone here: the maker's account takes its port from its own
        // setting, and the two can name different servers in one test.
        s.rt.settings.set("ftp.cafile", server.caFile());
        s.rt.settings.set("ftp.maker.port", std::to_string(server.port()));
        s.rt.settings.set("ftp.maker.site", "localhost");
        s.rt.settings.set("ftp.maker.login", login);
        setPrivateSetting("ftp.maker.password", LoopbackFtp::kPassword);
    }
    void queue(const std::vector<std::pair<std::string, std::string>>& rows) {
        // The fields are of fixed width, so a local path must fit in 50 characters and a remote
        // name in 60.
        dbf::Table::create(D + "ARQFTP.DBF", {{"DE", 'C', 50, 0}, {"PA", 'C', 60, 0}});
        auto t = dbf::Table::open(D + "ARQFTP.DBF", dbf::OpenMode::Exclusive);
        for (auto& [de, pa] : rows) {
            t->appendBlank();
            t->setText("DE", de);
            t->setText("PA", pa);
        }
        // The table was opened for exclusive use and has to be closed before the engine can read
        // the queue.
        t->close();
    }
};

}  // namespace

// A line with a year gets the time 00:00, and a line with a time gets the year passed in: "May 17
// 10:30" read with 2026 is 17/05/2026. Names keep their inner spaces. Folders, the total line, an
// empty line and an unknown month give no entry.
TEST(FtpListing, DetailedLines) {
    struct Case {
        const char* line;
        bool entry;
        FtpEntry want;
    } cases[] = {
        {"-rw-r--r--   1 owner    group        1234 May 17  2019 BACKUP.ZIP", true,
         {"BACKUP.ZIP", 1234, "17/05/2019", "00:00"}},
        {"-rw-r--r--   1 owner    group          10 May 17 10:30 ERRO.LOG", true,
         {"ERRO.LOG", 10, "17/05/2026", "10:30"}},
        {"-rw-r--r--   1 owner    group     5000000 Dec  1 23:59 NOME COM ESPACO.TXT", true,
         {"NOME COM ESPACO.TXT", 5000000, "01/12/2026", "23:59"}},
        {"-rw-r--r-- 1 ftp ftp 0 Jan 31 2020 VAZIO", true, {"VAZIO", 0, "31/01/2020", "00:00"}},
        {"drwxr-xr-x   2 owner    group        4096 May 17 10:30 recebe", false, {}},
        {"total 12", false, {}},
        {"", false, {}},
        {"-rw-r--r--   1 owner    group        1234 Foo 17 10:30 X", false, {}},
    };
    for (auto& c : cases) {
        auto e = parseListLine(c.line, 2026);
        ASSERT_EQ(e.has_value(), c.entry) << c.line;
        if (e) { EXPECT_EQ(*e, c.want) << c.line; }
    }
}

// A mask without a star matches as a prefix, so QVERRO keeps QVERRO01.LOG but not XQVERRO.LOG.
// With stars the whole name must fit, and a star may stand for nothing: QV*.LOG keeps QV.LOG. An
// empty mask keeps everything.
TEST(FtpListing, Masks) {
    struct Case {
        const char* name;
        const char* mask;
        bool keep;
    } cases[] = {
        {"QVERRO01.LOG", "*.*", true},       {"QVERRO01.LOG", "", true},
        {"QVERRO01.LOG", "QVERRO", true},    {"XQVERRO.LOG", "QVERRO", false},
        {"QVERRO01.LOG", "QV*RR*.LOG", true}, {"AQVERRO01.LOG", "QV*RR*.LOG", false},
        {"QVERRO01.TXT", "QV*RR*.LOG", false}, {"QVXX.LOG", "QV*RR*.LOG", false},
        {"BACKUP.ZIP", "*.ZIP", true},       {"BACKUP.RAR", "*.ZIP", false},
        {"QV.LOG", "QV*.LOG", true},
    };
    for (auto& c : cases) EXPECT_EQ(ftpMaskMatch(c.name, c.mask), c.keep) << c.name << " " << c.mask;
}

// Without a port file the port is 21. When both files exist, QVPORFTP.QVI wins over QVPORFTP.TXT,
// and the line end after the number does not matter.
TEST_F(FtpFixture, PortFileTakesFiveDigits) {
    EXPECT_EQ(ftpPort(), 21);
    touch(data / "QVPORFTP.TXT", "2121");
    EXPECT_EQ(ftpPort(), 2121);
    touch(data / "QVPORFTP.QVI", "40021\r\n");
    EXPECT_EQ(ftpPort(), 40021);
}

TEST_F(FtpFixture, SendListFetchAndDeleteInBothModes) {
    for (bool active : {false, true}) {
        LoopbackFtp server;
        ASSERT_TRUE(server.running());
        use(server);
        // The mere presence of QVATIVO.QVI selects active mode; the file is empty. Removing it
        // when it is absent does no harm, as in the first round.
        if (active) touch(data / "QVATIVO.QVI");
        else fs::remove(data / "QVATIVO.QVI");
        fs::create_directory(server.file("recebe"));
        touch(local / "ERRO.LOG", bytes(70000));
        EXPECT_TRUE(QVFTPUP("localhost", "ana", LoopbackFtp::kPassword, "recebe/", (local / "ERRO.LOG").string(),
                            "CLIENTE&1.LOG")
                        .ok);
        // The "&" of the requested name arrives as "-", and the later calls have to use the name
        // as stored.
        EXPECT_EQ(readFile(server.file("recebe/CLIENTE-1.LOG")), bytes(70000));

        FtpOutcome list = QVFTPUP("localhost", "ana", LoopbackFtp::kPassword, "recebe/", "CLI*.LOG", "", "L");
        ASSERT_TRUE(list.ok);
        ASSERT_EQ(list.list.size(), 1u);
        EXPECT_EQ(list.list[0].name, "CLIENTE-1.LOG");
        EXPECT_EQ(list.list[0].size, 70000);

        EXPECT_TRUE(QVFTPUP("localhost", "ana", LoopbackFtp::kPassword, "recebe/", "CLIENTE-1.LOG",
                            (local / "VOLTA.LOG").string(), "P")
                        .ok);
        EXPECT_EQ(readFile(local / "VOLTA.LOG"), bytes(70000));

        // Open, delete on the open connection, close.
        ASSERT_TRUE(QVFTPUP("localhost", "ana", LoopbackFtp::kPassword, "recebe/", "  ", "", "A").ok);
        // Host, login and password are empty because this call works on the connection that mode
        // "A" opened. It has to come before "F", which closes it.
        EXPECT_TRUE(QVFTPUP("", "", "", "recebe/", "CLIENTE-1.LOG", "", "D").ok);
        EXPECT_TRUE(QVFTPUP("", "", "", "", "  ", "", "F").ok);
        EXPECT_FALSE(fs::exists(server.file("recebe/CLIENTE-1.LOG")));
        // The streamed text is evaluated only when the check fails, so front() is never called on
        // an empty list.
        EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front();
    }
}

TEST_F(FtpFixture, FtpsWithTheTestCa) {
    LoopbackFtp server({.tls = true});
    ASSERT_TRUE(server.running());
    use(server, true);
    touch(local / "A.TXT", "segredo");
    EXPECT_TRUE(QVFTPUP("localhost", "ana", LoopbackFtp::kPassword, "", (local / "A.TXT").string(), "A.TXT").ok);
    EXPECT_EQ(readFile(server.file("A.TXT")), "segredo");
    // Plain FTP is never used without its setting.
    LoopbackFtp plain;
    // The port file now leads to the plain server, while the setting that allows plain FTP was not
    // made. The upload must fail and leave nothing there.
    touch(data / "QVPORFTP.QVI", std::to_string(plain.port()));
    EXPECT_FALSE(QVFTPUP("localhost", "ana", LoopbackFtp::kPassword, "", (local / "A.TXT").string(), "B.TXT", " ",
                         true, false)
                     .ok);
    EXPECT_FALSE(fs::exists(plain.file("B.TXT")));
}

TEST_F(FtpFixture, QueueGoesOnOneConnection) {
    LoopbackFtp server;
    use(server);
    fs::create_directory(server.file("recebe"));
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 0; i < 25; ++i) {
        std::string name = "F" + std::to_string(i) + ".TXT";
        touch(local / name, "conteudo " + std::to_string(i));
        // A slash in the remote name does not make a folder: "sub/F0.TXT" with the folder
        // "recebe/" is stored as recebe/sub-F0.TXT.
        rows.push_back({(local / name).string(), "sub/" + name});
    }
    queue(rows);
    ui.expectDialog("SENDFILES1", [](DialogDriver&) {});
    // With no file named, QVFTPUP takes its work from the queue table.
    EXPECT_TRUE(QVFTPUP("localhost", "ana", LoopbackFtp::kPassword, "recebe/").ok);
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(readFile(server.file("recebe/sub-F" + std::to_string(i) + ".TXT")), "conteudo " + std::to_string(i));
    EXPECT_LE(server.connections(), 2);
}

// No dialog is scripted here, in contrast to the queue of 25 rows: a single row has to go through
// without SENDFILES1.
TEST_F(FtpFixture, QueueOfOneRowIsSentWithoutTheDialog) {
    LoopbackFtp server;
    use(server);
    touch(local / "UM.TXT", "um");
    queue({{(local / "UM.TXT").string(), "UNICO.TXT"}});
    EXPECT_TRUE(QVFTPUP("localhost", "ana", LoopbackFtp::kPassword, "").ok);
    EXPECT_EQ(readFile(server.file("UNICO.TXT")), "um");
}

TEST_F(FtpFixture, RefusedStoreIsRetriedThenFails) {
    LoopbackFtp server;
    use(server);
    touch(local / "X.TXT", "x");
    // The server refuses stores from the account "leitor", so the login succeeds and the failure
    // comes at the store itself. One box must report it, however many attempts were made.
    FtpOutcome r = QVFTPUP("localhost", "leitor", LoopbackFtp::kPassword, "", (local / "X.TXT").string(), "X.TXT");
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].rfind("Problemas no envio do arquivo \r" + (local / "X.TXT").string(), 0), 0u);
    EXPECT_FALSE(fs::exists(server.file("X.TXT")));

    // A queue with the "stop" choice stops at the first row that fails.
    touch(local / "Y.TXT", "y");
    queue({{(local / "X.TXT").string(), "X.TXT"}, {(local / "Y.TXT").string(), "Y.TXT"}});
    // Emptied so that the count below covers the queue alone, without the box of the single
    // upload.
    ui.boxes.clear();
    ui.expectDialog("SENDFILES1", [](DialogDriver&) {});
    EXPECT_FALSE(QVFTPUP("localhost", "leitor", LoopbackFtp::kPassword, "", " ", "", " ", false).ok);
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_EQ(ui.boxes.back(), "Reiniciar a rotina.");
    EXPECT_EQ(ui.boxes.size(), 4u);  // three reconnections, then the stop
}

TEST_F(FtpFixture, MakersAccountNeverGoesOverPlainFtpWhateverTheSettings) {
    // A plain server that would take the account, every switch pointing at
    // it: the maker's port setting, the data folder's port file and even the
    // machine's plain-FTP switch for the host.
    LoopbackFtp plain;
    ASSERT_TRUE(plain.running());
    fs::create_directories(plain.file("qvversao"));
    touch(plain.file("qvversao/A.TXT"), "arquivo");
    s.rt.settings.set("ftp.maker.site", "localhost");
    s.rt.settings.set("ftp.maker.login", "ana");
    s.rt.settings.set("ftp.maker.port", std::to_string(plain.port()));
    s.rt.settings.set("ftp.plain.localhost", "S");
    setPrivateSetting("ftp.maker.password", LoopbackFtp::kPassword);
    touch(data / "QVPORFTP.QVI", std::to_string(plain.port()) + "\r\n");
    const std::string got = (local / "A.TXT").string();
    // Empty host, login and password select the maker's account. Both ways to download, this one
    // and FTPPEGAFILES, must refuse it.
    EXPECT_FALSE(QVFTPUP("", "", "", "/qvversao/", "A.TXT", got, "P", true, false).ok);
    EXPECT_FALSE(FTPPEGAFILES("", "", "", {"qvversao/A.TXT"}, {got}, "*"));
    EXPECT_FALSE(fs::exists(got));
    // The engine did connect, so the refusal comes after the connection and before PASS. Without
    // this check the two that follow would also pass if the server had never been reached.
    EXPECT_GE(plain.connections(), 1);
    EXPECT_EQ(plain.commands().find("PASS"), std::string::npos) << plain.commands();
    EXPECT_EQ(plain.commands().find(LoopbackFtp::kPassword), std::string::npos);
    // The switch still lets another account through: it is the maker's that is refused.
    EXPECT_TRUE(QVFTPUP("localhost", "ana", LoopbackFtp::kPassword, "/qvversao/", "A.TXT", got, "P", true, false).ok);
    EXPECT_EQ(readFile(fs::path(got)), "arquivo");

    // Over FTPS the maker's account takes the port of its own setting, not
    // the data folder's port file.
    LoopbackFtp ftps({.tls = true});
    ASSERT_TRUE(ftps.running());
    makerIs("ana", ftps);
    fs::create_directories(ftps.file("qvversao"));
    touch(ftps.file("qvversao/A.TXT"), "seguro");
    // The port file still names the plain server, so this download can succeed only through the
    // maker's own port setting.
    EXPECT_TRUE(QVFTPUP("", "", "", "/qvversao/", "A.TXT", got, "P", true, false).ok);
    EXPECT_EQ(readFile(fs::path(got)), "seguro");
}

TEST_F(FtpFixture, StoredCallsMoveFilesOnlyToAndFromTheDataFolder) {
    // A top-bar action is stored text that anyone who writes the shared
    // folder can change: it must not send a private file of this computer
    // out, nor put a download in place elsewhere (a start-up script).
    LoopbackFtp server;
    use(server);
    registerFtpRoutines(s.rt.routines);
    test::TempDir home{"casa"};
    touch(home / "id_chave", "chave-privada");
    touch(server.file("evil.sh"), "#!/bin/sh\necho tomado\n");
    touch(home / ".profile", "perfil");
    fs::create_symlink(home / ".profile", data / "LINK.SH");
    auto run = [&](const std::string& file, const std::string& other, const std::string& mode) {
        // RET_VAL starts at -1, a value that no check expects, so a 0 or a 1 must have been set by
        // this very call. The return value of run() is checked apart from the transfer's result.
        s.rt.RET_VAL = -1;
        EXPECT_TRUE(s.rt.routines.run("QVFTPUP", {"localhost", "ana", LoopbackFtp::kPassword, "", file, other, mode,
                                                  "T", "F"}));
        return s.rt.RET_VAL;
    };
    EXPECT_EQ(run((home / "id_chave").string(), "ROUBADO", " "), 0);
    EXPECT_FALSE(fs::exists(server.file("ROUBADO")));
    EXPECT_EQ(run("evil.sh", (home / ".bashrc").string(), "P"), 0);
    EXPECT_FALSE(fs::exists(home / ".bashrc"));
    // A link of the shared folder to a file outside it leads nowhere.
    EXPECT_EQ(run("evil.sh", (data / "LINK.SH").string(), "P"), 0);
    EXPECT_EQ(readFile(home / ".profile"), "perfil");
    EXPECT_EQ(run((data / "LINK.SH").string(), "VAZOU", " "), 0);
    EXPECT_FALSE(fs::exists(server.file("VAZOU")));
    // Within the program's folders the stored call works, and the program's
    // own callers are not confined.
    EXPECT_EQ(run("evil.sh", D + "EVIL.SH", "P"), 1);
    EXPECT_EQ(readFile(data / "EVIL.SH"), "#!/bin/sh\necho tomado\n");
    touch(local / "R.TXT", "relatorio");
    // The folder `local` is allowed because the fixture made it DIR_TEMP; `home` is known to the
    // program by no setting.
    EXPECT_EQ(run((local / "R.TXT").string(), "R.TXT", " "), 1);
    EXPECT_TRUE(QVFTPUP("localhost", "ana", LoopbackFtp::kPassword, "", "evil.sh", (home / "PROPRIO.SH").string(), "P",
                        true, false)
                    .ok);

    // The shared queue is stored text too: its row naming a private file
    // sends nothing, the others go.
    queue({{(home / "id_chave").string(), "Q.TXT"}, {(local / "R.TXT").string(), "R2.TXT"}});
    ui.expectDialog("SENDFILES1", [](DialogDriver&) {});
    // The answer is false because one row was refused, yet the second row still has to arrive: a
    // refused row does not stop this queue.
    EXPECT_FALSE(QVFTPUP("localhost", "ana", LoopbackFtp::kPassword, "", " ", "", " ").ok);
    EXPECT_FALSE(fs::exists(server.file("Q.TXT")));
    EXPECT_EQ(readFile(server.file("R2.TXT")), "relatorio");
    // A single row takes the path without the dialog, so the confinement has to be checked there
    // as well.
    queue({{(home / "id_chave").string(), "Q.TXT"}});
    EXPECT_FALSE(QVFTPUP("localhost", "ana", LoopbackFtp::kPassword, "", " ", "", " ", true, false).ok);
    EXPECT_FALSE(fs::exists(server.file("Q.TXT")));
    for (auto& b : ui.boxes) EXPECT_EQ(b.find("chave-privada"), std::string::npos);
}

TEST_F(FtpFixture, TestSwitchSendsToTheMakersTestFolder) {
    LoopbackFtp server({.tls = true});
    makerIs("ana", server);
    fs::create_directory(server.file("teste"));
    touch(data / "QVNAOFTP");
    touch(local / "R.TXT", "relatorio");
    // The host given here lies under .invalid, a domain reserved never to resolve. The upload can
    // succeed only if the empty file QVNAOFTP replaces host, account and folder with the maker's
    // and "teste".
    EXPECT_TRUE(QVFTPUP("ftp.cliente.invalid", "cliente", "x", "/pub/", (local / "R.TXT").string(), "R.TXT").ok);
    EXPECT_EQ(readFile(server.file("teste/R.TXT")), "relatorio");
    // The maker's password never lies in the data folder.
    for (auto& e : fs::recursive_directory_iterator(data.path()))
        EXPECT_EQ(readFile(e.path()).find(LoopbackFtp::kPassword), std::string::npos) << e.path();
}

TEST_F(FtpFixture, TruncatedDownloadLeavesNothing) {
    LoopbackFtp server({.lie = 100});
    use(server);
    touch(server.file("V.EXE"), bytes(50000));
    EXPECT_FALSE(QVFTPUP("localhost", "ana", LoopbackFtp::kPassword, "", "V.EXE", (local / "V.EXE").string(), "P",
                         true, false)
                     .ok);
    EXPECT_FALSE(fs::exists(local / "V.EXE"));
    // Looks at the whole folder, not just V.EXE, so that a partial download under a temporary name
    // is found too.
    for (auto& e : fs::directory_iterator(local.path())) ADD_FAILURE() << "left: " << e.path();
}

TEST_F(FtpFixture, DownloadCancelAndTimeOutLeaveNoPartialFile) {
    LoopbackFtp server({.throttle = 20000});
    use(server);
    touch(server.file("A.BIN"), bytes(400000));
    touch(server.file("B.BIN"), bytes(400000));
    // Cancel: the button, pressed while the first file arrives.
    clickLater(700, "GETFILES", "&Cancelar");
    ui.expectDialog("GETFILES", [](DialogDriver&) {});
    EXPECT_FALSE(FTPPEGAFILES("localhost", "ana", LoopbackFtp::kPassword, {"A.BIN", "B.BIN"},
                              {(local / "A.BIN").string(), (local / "B.BIN").string()}));
    EXPECT_TRUE(fs::is_empty(local.path()));

    // Time-out: the whole transfer may take 2 seconds here.
    s.rt.settings.set("ftp.timeout", "2");
    ui.expectDialog("GETFILES", [](DialogDriver&) {});
    EXPECT_FALSE(FTPPEGAFILES("localhost", "ana", LoopbackFtp::kPassword, {"A.BIN"}, {(local / "A.BIN").string()}));
    // The list was not emptied after the cancelled run, so a count of one also shows that
    // cancelling brought up no box. Only the time-out is reported.
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0], "Arquivo A.BIN\rNao recebido corretamente.");
    EXPECT_TRUE(fs::is_empty(local.path()));
}

TEST_F(FtpFixture, GetFilesCancelIsDisabledForOneFile) {
    LoopbackFtp server;
    use(server);
    touch(server.file("A.BIN"), "a");
    ui.expectDialog("GETFILES", [](DialogDriver& d) {
        for (auto* b : d.dialog().findChildren<QAbstractButton*>())
            if (b->text() == "&Cancelar") { EXPECT_FALSE(b->isEnabled()); }
    });
    EXPECT_TRUE(FTPPEGAFILES("localhost", "ana", LoopbackFtp::kPassword, {"A.BIN"}, {(local / "A.BIN").string()}));
    EXPECT_EQ(readFile(local / "A.BIN"), "a");
}

// With QVFTP200 present, 450 rows are split into 200, 200 and 50. That makes three SENDFILES
// dialogs, each started with its Ok button, and three connections.
TEST_F(FtpFixture, SendFilesReconnectsEvery200Files) {
    LoopbackFtp server;
    use(server);
    touch(data / "QVFTP200");
    fs::create_directory(server.file("recebe"));
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 0; i < 450; ++i) {
        std::string name = "N" + std::to_string(i);
        touch(local / name, name);
        rows.push_back({(local / name).string(), name});
    }
    queue(rows);
    for (int i = 0; i < 3; ++i) ui.expectDialog("SENDFILES", [](DialogDriver& d) { d.press("&Ok"); });
    EXPECT_TRUE(FTPSENDFILES("localhost", "ana", LoopbackFtp::kPassword, "recebe/"));
    EXPECT_EQ(server.connections(), 3);
    // Contents are compared for every seventh file only, from N0 to N448; the count below accounts
    // for the rest.
    for (int i = 0; i < 450; i += 7) EXPECT_EQ(readFile(server.file("recebe/N" + std::to_string(i))), "N" + std::to_string(i));
    int count = 0;
    for (auto& e : fs::directory_iterator(server.file("recebe"))) count += e.is_regular_file();
    EXPECT_EQ(count, 450);  // each once, and the write test's file removed
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front();
}

TEST_F(FtpFixture, SendFilesCancelStopsTheQueueAndAnswersFalse) {
    LoopbackFtp server({.throttle = 20000});
    use(server);
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 0; i < 40; ++i) {
        std::string name = "Q" + std::to_string(i);
        touch(local / name, bytes(3000));
        rows.push_back({(local / name).string(), name});
    }
    queue(rows);
    // Tied to the label and not to a time, so the click comes once the third file is on its way,
    // on a slow or a fast machine alike.
    clickAtFile(3, "SENDFILES", "&Cancelar");
    ui.expectDialog("SENDFILES", [](DialogDriver&) {});
    EXPECT_FALSE(FTPSENDFILES("localhost", "ana", LoopbackFtp::kPassword, "", true));
    int sent = 0;
    for (auto& e : fs::directory_iterator(server.file(""))) {
        // PAR1.DBF belongs to the write test and not to the queue, so it is left out of the count
        // if the cancelled run leaves it behind.
        if (e.path().filename() == "PAR1.DBF") continue;
        ++sent;
        EXPECT_EQ(readFile(e.path()), bytes(3000)) << e.path();  // whole files only
    }
    // The lower bound shows that the queue had started, the upper one that the cancel stopped it
    // before its end. The exact number depends on when the click is handled.
    EXPECT_GT(sent, 0);
    EXPECT_LT(sent, 40);
}

TEST_F(FtpFixture, SendFilesWriteTestFailsForAReadOnlyAccount) {
    LoopbackFtp server;
    use(server);
    // Mode "T" performs the write test alone: no queue table exists in this test, and the account
    // that may write gets true below.
    EXPECT_FALSE(FTPSENDFILES("localhost", "leitor", LoopbackFtp::kPassword, "", false, "T"));
    ASSERT_EQ(ui.boxes.size(), 1u);
    // The expected text is in cp1252 bytes, with \xe3 for "ã" and \xed for "í", and its lines are
    // parted by a bare CR.
    EXPECT_EQ(ui.boxes[0], "N\xe3o foi poss\xedvel gravar no servidor FTP.\rlocalhost\rleitor\r");
    ui.boxes.clear();
    EXPECT_TRUE(FTPSENDFILES("localhost", "ana", LoopbackFtp::kPassword, "", false, "T"));
    EXPECT_FALSE(fs::exists(server.file("PAR1.DBF")));
}

// MYRUN answers by the program's exit status, true for zero. /usr/bin/test exits with zero only if
// its first and third arguments are equal strings, so the text with ";" and "$HOME" must arrive as
// one unchanged argument. A program that does not exist gives false.
TEST(FtpRun, ProgramsRunWithoutAShell) {
    test::ScriptedRuntime s;
    EXPECT_TRUE(MYRUN({"/bin/true"}));
    EXPECT_FALSE(MYRUN({"/bin/false"}));
    // Arguments reach the program as they are: no shell reads ";" or "$".
    EXPECT_TRUE(MYRUN({"/usr/bin/test", "a; rm -rf $HOME", "=", "a; rm -rf $HOME"}));
    EXPECT_FALSE(MYRUN({"/nonexistent/program"}));
    EXPECT_TRUE(HANGUP(0));
}
