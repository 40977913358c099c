// The version check against a loopback FTP server: the listing's verdicts,
// and the installer that runs only when its digest is the expected one.
#include "comms/support.h"

#include <gtest/gtest.h>

#include <QDialog>

#include <chrono>
#include <filesystem>
#include <thread>

#include "comms/ftp_engine.h"
#include "framework/settings.h"
#include "framework/runtime.h"
#include "platform/crypto/crypto.h"
#include "platform/dbf/table.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/text/xbase.h"
#include "platform/text/cp1252.h"
#include "tests/support/ftp_server.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using namespace rv;
namespace fs = std::filesystem;
using test::LoopbackFtp;
using test::readFile;
using test::touch;

namespace {

const char* kInstaller = "#!/bin/sh\necho rodou > RODOU.TXT\n";

// Every message box recorded and answered: "&Sim" (yes) or "&Não".
class Answering : public ScriptedUi {
public:
    explicit Answering(bool yes) : yes_(yes) {}
    std::vector<std::string> boxes;
    int runDialog(QDialog& dlg) override {
        if (isBox(dlg)) {
            boxes.push_back(boxText(dlg));
            // The house box leaves the button's letter in ANDAR ("S" for "&Sim").
            rt().ANDAR = yes_ ? "S" : "N";
            return yes_ ? 1 : 0;
        }
        return ScriptedUi::runDialog(dlg);
    }

private:
    bool yes_;
};

struct Version : ::testing::Test {
    test::ScriptedRuntime s;
    test::TempDir data{"dados"};
    LoopbackFtp ftp{{.tls = true}};  // the maker's account goes over FTPS only
    int quits = 0;

    void SetUp() override {
        s.rt.DIRE_REDE = data.str() + "/";
        s.rt.MTELA = "Padaria Sol";
        pathMapping() = PathMapping{};
        pathMapping().currentFolder = s.rt.DIRE_REDE;
        touch(data / "QVTEMINT.QVI");
        useServer(ftp);
        s.rt.settings.set("ftp.maker.site", "localhost");
        s.rt.settings.set("ftp.maker.login", "ana");
        setPrivateSetting("ftp.maker.password", LoopbackFtp::kPassword);
        fs::create_directories(ftp.file("qvversao"));
        touch(data / "HUVFIN.EXE", "programa");
        s.rt.routines.add("QVSAIR", [this](const std::vector<std::string>&) { ++quits; });
    }
    void TearDown() override {
        QVFTPUP("", "", "", "", "  ", "", "F");
        pathMapping() = PathMapping{};
    }
    // The maker's account points at this loopback server, which has its
    // folder for what the users send.
    void useServer(LoopbackFtp& server) {
        ASSERT_TRUE(server.running());
        s.rt.settings.set("ftp.cafile", server.caFile());
        s.rt.settings.set("ftp.maker.port", std::to_string(server.port()));
        fs::create_directories(server.file("recebe"));
    }
};

}  // namespace

TEST(VersionBox, CompanyUnderlinedStampAndName) {
    EXPECT_EQ(versionBoxText(" Padaria Sol ", "01/02/2026", "10:30", "HUVFIN.EXE"),
              "Padaria Sol\r-----------\rVersão em uso: 01/02/2026 10:30\r(HUVFIN.EXE)"_cp);
}

TEST_F(Version, ListingVerdicts) {
    Answering rec(false);
    s.rt.ui = &rec;
    QVVERSAO("C:\\SISTEMAS\\HUVFIN.EXE");
    touch(ftp.file("qvversao/HUVOUTRO.EXE"), "x");
    QVVERSAO("HUVFIN.EXE");
    touch(ftp.file("qvversao/HUVFIN.EXE"), "novo");
    fs::remove(ftp.file("qvversao/HUVOUTRO.EXE"));
    QVVERSAO("HUVFIN.EXE");
    ASSERT_EQ(rec.boxes.size(), 3u);
    const std::string head = rec.boxes[0].substr(0, rec.boxes[0].rfind('\r'));
    EXPECT_EQ(head.rfind("Padaria Sol\r-----------\rVersão em uso: "_cp, 0), 0u);
    EXPECT_EQ(rec.boxes[0], head + "\r(Sem EXE no FTP)");
    // The mask takes names beginning with the program's name only.
    EXPECT_EQ(rec.boxes[1], head + "\r(Sem EXE no FTP)");
    EXPECT_EQ(rec.boxes[2], head + "\rDeseja atualizar versão?"_cp);
    EXPECT_EQ(quits, 0);
    s.rt.ui = &s.ui;
}

TEST_F(Version, InstallerRunsOnlyWithItsDigest) {
    touch(ftp.file("qvversao/HUVFIN.EXE"), "novo");
    touch(ftp.file("qvversao/instalar.sh"), kInstaller);
    s.rt.settings.set("update.installer", "instalar.sh");
    // A wrong digest: the copy is refused and removed, nothing runs.
    s.rt.settings.set("update.installer.sha256", std::string(64, 'a'));
    Answering ui(true);
    s.rt.ui = &ui;
    QVVERSAO("HUVFIN.EXE");
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[1], "Programa Instalador não encontrado.\rAcionar a ZIRirurarozev."_cp);
    EXPECT_FALSE(fs::exists(privateFolder("UPDATE") + "/INSTALAR.SH"));
    EXPECT_FALSE(fs::exists(data / "QVSITE.QVI"));
    EXPECT_EQ(quits, 0);

    // The right digest: QVSITE.QVI names the program, the verified copy runs, the program ends.
    s.rt.settings.set("update.installer.sha256", crypto::toHex(crypto::sha256(kInstaller)));
    ui.boxes.clear();
    QVVERSAO("HUVFIN.EXE");
    EXPECT_EQ(ui.boxes.size(), 1u) << ui.boxes.back();
    EXPECT_EQ(readFile(data / "QVSITE.QVI"), "HUVFIN.EXE" + std::string(40, ' '));
    EXPECT_EQ(quits, 1);
    for (int i = 0; i < 200 && !fs::exists(data / "RODOU.TXT"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(readFile(data / "RODOU.TXT"), "rodou\n");
    s.rt.ui = &s.ui;
}

TEST_F(Version, NoInstallerConfiguredSaysSo) {
    touch(ftp.file("qvversao/HUVFIN.EXE"), "novo");
    Answering ui(true);
    s.rt.ui = &ui;
    QVVERSAO("HUVFIN.EXE");
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[1], "Não há instalador configurado para esta instalação."_cp);
    EXPECT_EQ(quits, 0);
    s.rt.ui = &s.ui;
}

// --- QVMAIL ---------------------------------------------------------------------

namespace {

const char* kLongText = "O relatorio de contas a pagar nao fecha com o banco.";

struct SupportMail : Version {
    test::TempDir temp{"temp"}, driveC{"driveC"};

    void SetUp() override {
        Version::SetUp();
        s.rt.DIR_TEMP = temp.str() + "/";
        s.rt.MUSU = "ANA     ";
        s.rt.MTELA = "Padaria & Sol.";
        s.rt.workingDate = "17/12/2026";
        s.rt.clock.fix({{2026, 12, 17}, 14, 5, 0});
        s.rt.settings.set("program.name", "ROVAVOZI");
        s.rt.settings.set("ftp.retry.ms", "10");
        // The test server's data connections work in passive mode only: a
        // try in active mode ends at this limit.
        s.rt.settings.set("ftp.timeout", "8");
        pathMapping().privateRoot = driveC.str();
        touch(data / "PAR.DBF", "parametros");
    }
    // The user answers the support dialog with kLongText and sends it.
    static void writeSupportText(Answering& ui) {
        ui.expectDialog("QVMAIL", [](DialogDriver& d) {
            d.type("TEXTO", kLongText);
            d.press("&OK");
        });
    }
    std::vector<std::pair<std::string, std::string>> queue() {
        std::vector<std::pair<std::string, std::string>> rows;
        auto t = dbf::Table::open((data / "ARQFTP.DBF").string(), dbf::OpenMode::ReadOnly);
        for (t->goTop(); !t->eof(); t->skip()) rows.push_back({alltrim(t->getText("DE")), alltrim(t->getText("PA"))});
        return rows;
    }
};

}  // namespace

TEST(SupportNames, TextFileAndRemoteName) {
    EXPECT_EQ(supportTextFile("MARIANA1"), "TTMARIAN.txt");
    EXPECT_EQ(supportTextFile(" "), "");
    EXPECT_EQ(supportTextFile("../X"), "");
    EXPECT_EQ(supportRemoteName("Padaria & Sol.", "HUV", ".QVI"), "Padaria___Sol_HUV.QVI");
    EXPECT_EQ(supportRemoteName("../../etc/x", "HUV", ".TXT"), "____etcxHUV.TXT");
}

TEST_F(SupportMail, TextAndBackupSentToTheMaker) {
    Answering ui(true);
    s.rt.ui = &ui;
    ui.expectDialog("QVMAIL", [](DialogDriver& d) {
        EXPECT_EQ(d.text("TEXTO"), "Verificar o(s) item(ns) abaixo:");
        d.type("TEXTO", kLongText);
        d.press("&OK");
    });
    QVMAIL("SALHUV");
    EXPECT_NE(readFile(data / "TTANA.TXT").find(kLongText), std::string::npos);
    std::vector<fs::path> got;
    for (auto& e : fs::directory_iterator(ftp.file("recebe"))) got.push_back(e.path());
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].filename().string(), "Padaria___Sol_HUV.QVI");
    // The archive sent is the backup just made.
    EXPECT_EQ(readFile(got[0]).substr(0, 2), "PK");
    EXPECT_FALSE(fs::exists(data / "ARQFTP.DBF"));
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_EQ(ui.boxes.back(), "Endereço de e-mail do suporte não configurado.\rO arquivo foi enviado por FTP."_cp);
    s.rt.ui = &s.ui;
}

TEST_F(SupportMail, RefusedUploadGoesToTheQueue) {
    // An account that may not write: the direct upload fails.
    s.rt.settings.set("ftp.maker.login", "leitor");
    Answering ui(true);
    s.rt.ui = &ui;
    writeSupportText(ui);
    QVMAIL("SALHUV");
    auto rows = queue();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].second, "Padaria___Sol_HUV.TXT");
    EXPECT_EQ(upperName(fs::path(rows[0].first).filename().string()), "TTANA.TXT");
    EXPECT_EQ(rows[1].second, "Padaria___Sol_HUV.QVI");
    EXPECT_TRUE(fs::is_directory(ftp.file("recebe")));
    EXPECT_TRUE(fs::is_empty(ftp.file("recebe")));
    s.rt.ui = &s.ui;
}

TEST_F(SupportMail, QueuedBackupArrivesOnTheSecondTryFromALongHomeFolder) {
    // A server that refuses the uploads of its first session, and a user
    // whose home folder makes every path longer than the queue's field.
    LoopbackFtp busy{{.tls = true, .refuseSessions = 1}};
    useServer(busy);
    touch(data / "QVPASSIV.TXT");  // the queue's sender starts in passive mode
    // No outside name service: only the FTP server's own name resolves.
    s.rt.settings.set("internet.host", "sem-dns.invalid");
    const fs::path home = temp.path() / "Documentos e configuracoes de Maria Aparecida da Silva";
    fs::create_directories(home / "C" / "TEMP" / "ROV");
    s.rt.DIR_TEMP = (home / "C" / "TEMP" / "ROV").string() + "/";
    ASSERT_GT(s.rt.DIR_TEMP.size(), 50u);

    Answering ui(true);
    s.rt.ui = &ui;
    writeSupportText(ui);
    ui.expectDialog("SENDFILES", [](DialogDriver& d) { d.press("&Ok"); });
    QVMAIL("SALHUV");

    // The queue keeps paths that fit its field and name files that exist.
    auto rows = queue();
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& [local, remote] : rows) {
        EXPECT_LE(local.size(), 50u) << local;
        EXPECT_TRUE(fileExists(local.find(':') == 1 ? local : s.rt.DIRE_REDE + local)) << local;
    }
    // Both arrived on the queue's own connection.
    EXPECT_EQ(readFile(busy.file("recebe/Padaria___Sol_HUV.QVI")).substr(0, 2), "PK");
    EXPECT_NE(readFile(busy.file("recebe/Padaria___Sol_HUV.TXT")).find(kLongText), std::string::npos);
    EXPECT_FALSE(fs::exists(busy.file("recebe/PAR1.DBF")));
    // The direct upload's failure was shown; nothing says the backup was lost.
    int directFailures = 0;
    for (const std::string& b : ui.boxes) {
        directFailures += b.rfind("Problemas no envio do arquivo ", 0) == 0;
        EXPECT_EQ(b.find("chegou ao suporte"), std::string::npos) << b;
    }
    EXPECT_EQ(directFailures, 1);
    EXPECT_TRUE(ui.done()) << ui.pending().front();
    s.rt.ui = &s.ui;
}

TEST_F(SupportMail, BackupThatReachesNoServerIsToldToTheUser) {
    // No server at all where the maker's account points.
    s.rt.settings.set("ftp.maker.port", "1");
    s.rt.settings.set("ftp.fallback.site", "");
    Answering ui(true);
    s.rt.ui = &ui;
    writeSupportText(ui);
    QVMAIL("SALHUV");
    bool told = false;
    for (const std::string& b : ui.boxes)
        told = told || b.rfind("O backup não chegou ao suporte por FTP:\r"_cp, 0) == 0;
    EXPECT_TRUE(told);
    s.rt.ui = &s.ui;
}

TEST_F(SupportMail, NoWithoutQuestionEndsAtOnce) {
    Answering ui(false);
    s.rt.ui = &ui;
    QVMAIL("SALHUV");
    EXPECT_EQ(ui.boxes, (std::vector<std::string>{"Deseja mesmo enviar Email p/ a QV?"}));
    EXPECT_FALSE(fs::exists(data / "TTANA.TXT"));
    s.rt.ui = &s.ui;
}
