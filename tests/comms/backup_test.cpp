// The backup end to end: QVSALVA over a fixture data folder, the archive read
// back with 7z (AES) and Python's zipfile, the event log read from the table;
// QVZIP's window and QVUNZIP's safe extraction.
#include "comms/backup.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <utime.h>

#include <QDialog>
#include <filesystem>
#include <random>

#include "comms/private_settings.h"
#include "framework/runtime.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"
#include "tests/comms/box_recorder.h"
#include "tests/support/file_limit.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using namespace rv;
namespace fs = std::filesystem;
using test::readFile;
using test::runProgram;
using test::touch;

namespace {

using test::BoxRecorder;

std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::string s(n, '\0');
    for (char& c : s) c = char(g() & 0xff);
    return s;
}

// Names inside an archive, by 7z.
std::vector<std::string> archiveNames(const fs::path& zip, const std::string& password) {
    std::string out;
    EXPECT_EQ(runProgram({"/usr/bin/7z", "l", "-ba", "-slt", "-p" + password, zip.string()}, &out), 0);
    std::vector<std::string> names;
    std::size_t p = 0;
    while ((p = out.find("Path = ", p)) != std::string::npos) {
        auto e = out.find('\n', p);
        names.push_back(out.substr(p + 7, e - p - 7));
        p = e;
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string extracted(const fs::path& zip, const std::string& password, const std::string& name) {
    std::string out;
    EXPECT_EQ(runProgram({"/usr/bin/7z", "x", "-so", "-p" + password, zip.string(), name}, &out), 0) << name;
    return out;
}

struct LogRow {
    std::string date, text;
};
std::vector<LogRow> logRows(const std::string& data) {
    std::vector<LogRow> rows;
    if (!fileExists(data + "SEGLOG.DBF")) return rows;
    auto t = dbf::Table::open(data + "SEGLOG.DBF", dbf::OpenMode::ReadOnly);
    for (t->goTop(); !t->eof(); t->skip()) rows.push_back({t->getText("DAT"), t->getMemo("DES")});
    return rows;
}

struct BackupFixture : ::testing::Test {
    test::ScriptedRuntime s;
    BoxRecorder ui;
    test::TempDir data{"dados"};
    test::TempDir temp{"temp"};
    test::TempDir driveC{"driveC"};
    std::string D;  // data folder, program form

    void SetUp() override {
        if (!fs::exists("/usr/bin/7z")) GTEST_SKIP() << "7z missing";
        ui.onFailure = [](const std::string& why) { ADD_FAILURE() << why; };
        s.rt.ui = &ui;
        D = data.str() + "/";
        s.rt.DIRE_REDE = D;
        s.rt.DIR_TEMP = temp.str() + "/";
        s.rt.QVDRIVE = data.path().parent_path().string() + "/";
        s.rt.MUSU = "ANA     ";
        s.rt.MTELA = "Padaria & Cia";
        s.rt.clock.fix({{2026, 12, 17}, 14, 5, 0});
        s.rt.workingDate = "17/12/2026";
        s.rt.settings.set("program.name", "ROVAVOZI");
        pathMapping() = PathMapping{};
        pathMapping().currentFolder = D;
        pathMapping().privateRoot = driveC.str();
    }

    // The twelve files the masks of this program take, and three they leave.
    std::vector<std::string> fixtureFiles() {
        dbf::Table::create(D + "DXOBAN.DBF", {{"BAN", 'C', 2, 0}, {"OBS", 'M', 10, 0}});
        {
            auto t = dbf::Table::open(D + "DXOBAN.DBF", dbf::OpenMode::Exclusive);
            t->appendBlank();
            t->setText("BAN", "01");
            t->setMemo("OBS", "conta principal");
            t->close();
        }
        touch(data / "QVSEMNET", "x");
        touch(data / "QVTOPBAR.DBF", randomBytes(3000, 1));
        touch(data / "PAR.DBF", randomBytes(100, 2));
        touch(data / "QVBACKUP.QVI", "S");
        touch(data / "DIAS.DBF", randomBytes(200, 3));
        touch(data / "EMPRESA.TXT", "Padaria");
        touch(data / "SEGUSU.DBF", randomBytes(300, 4));
        touch(data / "SEGUSU.NTX", randomBytes(1024, 5));
        touch(data / "COMDXO.DBF", randomBytes(5000, 6));
        touch(data / "MANUAL.DBF", randomBytes(50, 7));
        // Not taken: another product's tables, an index of DXO, a text.
        touch(data / "OUTRO.DBF", "o");
        touch(data / "DXOBAN.NTX", randomBytes(1024, 8));
        touch(data / "NOTAS.TXT", "n");
        std::vector<std::string> names = {"COMDXO.DBF", "DIAS.DBF",     "DXOBAN.DBF", "DXOBAN.DBT",
                                          "EMPRESA.TXT", "MANUAL.DBF",  "PAR.DBF",    "QVBACKUP.QVI",
                                          "QVSEMNET",   "QVTOPBAR.DBF", "SEGUSU.DBF", "SEGUSU.NTX"};
        return names;
    }

    // A plan table of the older structure (no QVI) with a stored drive.
    void oldPlan(const std::string& drive) {
        dbf::Table::create(D + "QVSALVA.DBF", {{"DES", 'C', 100, 0}, {"DRV", 'C', 1, 0}});
        auto t = dbf::Table::open(D + "QVSALVA.DBF", dbf::OpenMode::Exclusive);
        t->appendBlank();
        t->setText("DES", "QV*.DBF");
        t->setText("DRV", drive);
        t->close();
    }

    fs::path archive(const std::string& name) { return temp / name; }
};

}  // namespace

TEST(BackupRules, StoredProductCode) {
    struct Case {
        const char* stored;
        const char* exe;
        const char* want;
    } cases[] = {
        {"UXE", "HUV", "HUV"}, {"", "HUV", "HUV"},  {"   ", "KEV", "KEV"}, {"", "ABC", "UXE"},
        {"UXE", "XYZ", "UXE"}, {"KEV", "HUV", "KEV"}, {"tuw", "HUV", "TUW"},
    };
    for (auto& c : cases) EXPECT_EQ(backupStoredCode(c.stored, c.exe), c.want) << c.stored << "/" << c.exe;
}

TEST(BackupRules, MasksAndNames) {
    EXPECT_NE(backupMasks("HUV").find("DXO*.DBF DXO*.FPT DXO*.DBT"), std::string::npos);
    EXPECT_NE(backupMasks("ZZZ").find("KVR*.DBF"), std::string::npos);
    EXPECT_EQ(backupMasks("ZZZ").rfind("QV*. QV*.DBF PAR.DBF", 0), 0u);
    EXPECT_EQ(backupArchiveName("HUV", "05/01/2027", 9), "HU27010509.ZIP");
    EXPECT_EQ(backupArchiveName("UXE", "31/12/2026", 23), "UX26123123.ZIP");
}

TEST(BackupRules, DerivedPassword) {
    struct Case {
        const char* company;
        char letter;
        const char* want;
    } cases[] = {
        {"Padaria & Cia", 'Q', "QPadariQ"},
        {"A & B", 'Q', "QAQQQBQQ"},
        {"", 'Z', "ZZZZZZZZ"},
        {"Mercado Central", 'K', "KMercadK"},
    };
    for (auto& c : cases) EXPECT_EQ(derivedBackupPassword(c.company, c.letter), c.want) << c.company;
}

TEST_F(BackupFixture, PasswordLivesInThePrivateSettingsOnly) {
    EXPECT_EQ(backupPassword(), "QPadariQ");
    s.rt.settings.set("backup.letter", "W");
    EXPECT_EQ(backupPassword(), "WPadariW");
    setPrivateSetting("backup.password", "Outra-Senha-9");
    EXPECT_EQ(backupPassword(), "Outra-Senha-9");
    struct stat st {};
    ASSERT_EQ(::stat(privateSettingsPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(privateSettingsPath().find(defaultPrivateRoot()), std::string::npos);
    for (auto& e : fs::recursive_directory_iterator(data.path()))
        EXPECT_EQ(readFile(e.path()).find("Outra-Senha-9"), std::string::npos) << e.path();
}

TEST_F(BackupFixture, SilentBackupArchivesTheMaskedFilesAndLogsTheRow) {
    auto names = fixtureFiles();
    oldPlan("D");
    // A recent e-invoice protocol under the e-invoice program's folder.
    std::string zib = "C:\\ZIB\\";
    makeFolder(zib + "REMESSA\\PROTOCOLOS\\");
    touch(hostPath(zib + "ZIB.EXE"), "exe");
    touch(hostPath(zib + "REMESSA\\PROTOCOLOS\\NFE1.xml"), "<nfe/>");
    ASSERT_EQ(runProgram({"/usr/bin/touch", "-d", "2026-12-16 10:00", hostPath(zib + "REMESSA\\PROTOCOLOS\\NFE1.xml").string()}), 0);

    std::string name = QVSALVA("", "*");
    EXPECT_EQ(name, "HU26121714.ZIP");
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front();
    fs::path zip = archive(name);
    ASSERT_TRUE(fs::exists(zip));
    EXPECT_EQ(runProgram({"/usr/bin/7z", "t", "-pQPadariQ", zip.string()}), 0);
    // The plan table and the masks file are themselves taken by "QV*".
    auto want = names;
    for (const char* n : {"NFE1.XML", "QVSALVA.DBF", "QVSALVAS"}) want.push_back(n);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(archiveNames(zip, "QPadariQ"), want);
    for (const auto& n : names) EXPECT_EQ(extracted(zip, "QPadariQ", n), readFile(data / n)) << n;

    auto rows = logRows(D);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].date, "17/12/2026");
    EXPECT_EQ(rows[0].text.rfind("BACKUP feito por ANA (14:05) ", 0), 0u) << rows[0].text;
    // The plan was upgraded: its row kept, the product code stored.
    auto plan = dbf::Table::open(D + "QVSALVA.DBF", dbf::OpenMode::ReadOnly);
    plan->goTop();
    EXPECT_EQ(plan->getText("QVI"), "HUV");
    EXPECT_EQ(plan->getText("DRV"), "D");
    EXPECT_EQ(alltrim(plan->getText("DES")), "QV*.DBF");
    // The staging folder is emptied.
    EXPECT_TRUE(fs::is_empty(temp / "QVSALVA"));
}

TEST_F(BackupFixture, OldProtocolStopsTheXmlCollection) {
    test::TempDir xml("xml");
    Ymd today{2026, 12, 17};
    auto at = [&](const std::string& name, int daysAgo) {
        touch(xml / name, name);
        Ymd d = addDays(today, -daysAgo);
        std::string stamp = std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day) + " 12:00";
        ASSERT_EQ(runProgram({"/usr/bin/touch", "-d", stamp, (xml / name).string()}), 0);
    };
    at("A.xml", 1);
    at("B.xml", 11);
    at("C.xml", 10);
    at("D.xml", 0);
    at("E.txt", 0);
    EXPECT_EQ(recentXmlProtocols(xml.str() + "/", today), (std::vector<std::string>{"D.xml", "C.xml"}));
    at("F.xml", 11);  // listed last
    EXPECT_TRUE(recentXmlProtocols(xml.str() + "/", today).empty());
}

TEST_F(BackupFixture, CancellingTheDialogMakesNothing) {
    fixtureFiles();
    ui.expectDialog("QVSALVA", [](DialogDriver& d) { d.press("&Desistir"); });
    EXPECT_EQ(QVSALVA(), "");
    EXPECT_TRUE(logRows(D).empty());
    for (auto& e : fs::directory_iterator(temp.path())) EXPECT_NE(e.path().extension(), ".ZIP") << e.path();
}

TEST_F(BackupFixture, DialogCopiesToTheChosenDriveAndTheServerFolders) {
    fixtureFiles();
    test::TempDir drive("driveE");
    pathMapping().drives['E'] = drive.str();
    test::TempDir server("servidor"), other("outra");
    touch(data / "QVCOPIAX", server.str() + "\r\n");
    touch(data / "QVDIRSAL.QVI", other.str() + "\r\n");
    ui.expectDialog("QVSALVA", [](DialogDriver& d) {
        d.type("DRV", "e");
        d.press("&Ok");
    });
    std::string name = QVSALVA();
    ASSERT_EQ(name, "HU26121714.ZIP");
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front();
    EXPECT_EQ(readFile(drive / name), readFile(archive(name)));
    EXPECT_EQ(readFile(other / name), readFile(archive(name)));
    // The server folder gets the archive and every table of the data folder.
    EXPECT_EQ(readFile(server / name), readFile(archive(name)));
    EXPECT_EQ(readFile(server / "DXOBAN.DBF"), readFile(data / "DXOBAN.DBF"));
    EXPECT_EQ(readFile(server / "COMDXO.DBF"), readFile(data / "COMDXO.DBF"));
    EXPECT_EQ(logRows(D).size(), 1u);
}

TEST_F(BackupFixture, TableHeldByAnotherStationIsReportedNotCopied) {
    auto names = fixtureFiles();
    auto other = dbf::Table::open(D + "DXOBAN.DBF", dbf::OpenMode::Shared);
    other->goTop();
    ASSERT_TRUE(other->lockRecord());  // a write in progress
    std::string name = QVSALVA("", "*");
    ASSERT_EQ(name, "HU26121714.ZIP");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0], "Arquivos em uso por outra esta\xe7\xe3o, n\xe3o copiados: DXOBAN.DBF, DXOBAN.DBT");
    auto inside = archiveNames(archive(name), "QPadariQ");
    EXPECT_EQ(inside.size(), names.size() + 2 - 2) << ::testing::PrintToString(inside);  // with the plan and its masks
    EXPECT_EQ(std::count(inside.begin(), inside.end(), "DXOBAN.DBF"), 0);
    EXPECT_EQ(std::count(inside.begin(), inside.end(), "DXOBAN.DBT"), 0);
    auto rows = logRows(D);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0].text.find("DXOBAN.DBF"), std::string::npos);
    other->close();
}

TEST_F(BackupFixture, ArchiveThatCannotBeWrittenLogsNoRow) {
    // Three incompressible files that each fit under the size limit, while
    // their archive does not.
    for (int i = 0; i < 3; ++i) touch(data / ("COMX" + std::to_string(i) + ".DBF"), randomBytes(40000, 10 + i));
    std::string name;
    test::withFileSizeLimit(100000, [&] { name = QVSALVA("", "*"); });
    EXPECT_EQ(name, "");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].rfind("Backup n\xe3o foi feito em " + temp.str() + "/HU26121714.ZIP", 0), 0u)
        << ui.boxes[0];
    EXPECT_TRUE(logRows(D).empty());
    EXPECT_FALSE(fs::exists(archive("HU26121714.ZIP")));
}

TEST_F(BackupFixture, ZipWindowCountsAndEncrypts) {
    touch(data / "A.TXT", "alfa");
    touch(temp / "B.TXT", "beta");
    ui.expectDialog("QVZIP", [](DialogDriver& d) { d.press("&Iniciar"); });
    EXPECT_TRUE(QVZIP(temp.str() + "/SAIDA", "", "chave123", "C", " ", " ", {"A.TXT", temp.str() + "/B.TXT"}));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0], "2 arquivos compactados\re criptografados (com senha)");
    fs::path zip = temp / "SAIDA.ZIP";
    EXPECT_EQ(runProgram({"/usr/bin/7z", "t", "-pchave123", zip.string()}), 0);
    EXPECT_EQ(extracted(zip, "chave123", "A.TXT"), "alfa");
    EXPECT_EQ(extracted(zip, "chave123", "B.TXT"), "beta");
}

TEST_F(BackupFixture, ZipWithoutPasswordIsReadByPython) {
    touch(data / "QVA.DBF", "a");
    touch(data / "QVB.DBF", "bb");
    touch(data / "XYZ.DBF", "c");
    EXPECT_TRUE(QVZIP(temp.str() + "/LISTA.ZIP", "QV*.DBF", "", "C", "*"));
    std::string out;
    ASSERT_EQ(runProgram({"/usr/bin/python3", "-c",
                          "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\nassert z.testzip() is None\n"
                          "print(sorted((n, z.read(n).decode()) for n in z.namelist()))",
                          (temp / "LISTA.ZIP").string()},
                         &out),
              0);
    EXPECT_EQ(out, "[('QVA.DBF', 'a'), ('QVB.DBF', 'bb')]\n");
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(BackupFixture, UnzipPutsEveryFileInTheDataFolder) {
    fs::path zip = temp / "BARRA.ZIP";
    ASSERT_EQ(runProgram({"/usr/bin/python3", "-c",
                          "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n"
                          "z.writestr('QVTOPBAR.DBF', 'bar')\nz.writestr('img/KEVBT.BMP', 'bmp')\n"
                          "z.writestr('LEIA.TXT', 'leia')\nz.close()",
                          zip.string()}),
              0);
    EXPECT_TRUE(QVUNZIP(zip.string()));
    EXPECT_EQ(readFile(data / "QVTOPBAR.DBF"), "bar");
    EXPECT_EQ(readFile(data / "KEVBT.BMP"), "bmp");
    EXPECT_EQ(readFile(data / "LEIA.TXT"), "leia");
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(BackupFixture, UnzipRefusesUnsafeNamesAndTablesInUse) {
    fs::path bad = temp / "RUIM.ZIP";
    ASSERT_EQ(runProgram({"/usr/bin/python3", "-c",
                          "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n"
                          "z.writestr('BOM.TXT', 'ok')\nz.writestr('../FORA.TXT', 'fora')\nz.close()",
                          bad.string()}),
              0);
    EXPECT_FALSE(QVUNZIP(bad.string()));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].rfind("Erro descompactando arquivo: RUIM.ZIP", 0), 0u);
    EXPECT_TRUE(fs::is_empty(data.path()));
    EXPECT_FALSE(fs::exists(data.path().parent_path() / "FORA.TXT"));

    // A table open at another station is not replaced under it.
    dbf::Table::create(D + "QVTOPBAR.DBF", {{"FILE_T", 'C', 30, 0}});
    std::string before = readFile(data / "QVTOPBAR.DBF");
    auto other = dbf::Table::open(D + "QVTOPBAR.DBF", dbf::OpenMode::Shared);
    fs::path zip = temp / "BARRA.ZIP";
    ASSERT_EQ(runProgram({"/usr/bin/python3", "-c",
                          "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n"
                          "z.writestr('QVTOPBAR.DBF', 'novo')\nz.writestr('LEIA.TXT', 'leia')\nz.close()",
                          zip.string()}),
              0);
    ui.boxes.clear();
    EXPECT_FALSE(QVUNZIP(zip.string(), {}, "", "", false));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(readFile(data / "QVTOPBAR.DBF"), before);
    EXPECT_EQ(readFile(data / "LEIA.TXT"), "leia");
    other->close();
}
