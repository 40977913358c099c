// The backup end to end: QVSALVA over a fixture data folder, the archive read
// back with 7z (AES) and Python's zipfile, the event log read from the table;
// QVZIP's window and QVUNZIP's safe extraction.
#include "comms/backup.h"

#include <gtest/gtest.h>

#include <set>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <utime.h>

#include <QDialog>
#include <filesystem>
#include <map>
#include <random>

#include "framework/settings.h"
#include "framework/runtime.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "shell/upgrade.h"
#include "tests/comms/box_recorder.h"
#include "tests/support/indexes.h"
#include "tests/support/child.h"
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

// One seed gives the same bytes on every call, so a test can compute a file's expected content
// again instead of keeping it. Such bytes hardly compress, which the test with the file size limit
// depends on.
std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::string s(n, '\0');
    for (char& c : s) c = char(g() & 0xff);
    return s;
}

// Names inside an archive, by 7z.
std::vector<std::string> archiveNames(const fs::path& zip, const std::string& password) {
    std::string out;
    // -slt prints one property on each line and -ba drops the heading, which would otherwise add
    // the archive's own path to the names.
    EXPECT_EQ(runProgram({"/usr/bin/7z", "l", "-ba", "-slt", "-p" + password, zip.string()}, &out), 0);
    std::vector<std::string> names;
    std::size_t p = 0;
    while ((p = out.find("Path = ", p)) != std::string::npos) {
        // "Path = " is seven characters long. With the text "Path = A.TXT" at position 0 the line
        // ends at 12, so the name is the 12 - 0 - 7 = 5 characters from position 7. The search
        // then goes on from that line end.
        auto e = out.find('\n', p);
        names.push_back(out.substr(p + 7, e - p - 7));
        p = e;
    }
    // Callers compare with sorted lists, so the order in which the archive was written does not
    // matter.
    std::sort(names.begin(), names.end());
    return names;
}

// -so sends the entry to standard output, so the captured text is the file's content and nothing
// is written to disk. A wrong password shows as a nonzero exit code.
std::string extracted(const fs::path& zip, const std::string& password, const std::string& name) {
    std::string out;
    EXPECT_EQ(runProgram({"/usr/bin/7z", "x", "-so", "-p" + password, zip.string(), name}, &out), 0) << name;
    return out;
}

struct LogRow {
    std::string date, text;
};
// A data folder without the log table counts as having no rows, so the tests that expect nothing
// logged need no table. Rows come in record order, the oldest first.
std::vector<LogRow> logRows(const std::string& data) {
    std::vector<LogRow> rows;
    if (!fileExists(data + "SEGLOG.DBF")) return rows;
    auto t = dbf::Table::open(data + "SEGLOG.DBF", dbf::OpenMode::ReadOnly);
    for (t->goTop(); !t->eof(); t->skip()) rows.push_back({t->getText("DAT"), t->getMemo("DES")});
    return rows;
}

// The surroundings of a backup, with the data folder, the temporary folder and drive C: as
// separate temporary folders. The texts that the tests expect are derived from the values that
// SetUp puts into the runtime.
struct BackupFixture : ::testing::Test {
    test::ScriptedRuntime s;
    BoxRecorder ui;
    test::TempDir data{"dados"};
    test::TempDir temp{"temp"};
    test::TempDir driveC{"driveC"};
    // Ends in a slash, because file names are appended to it directly.
    std::string D;  // data folder, program form

    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so tests without an archive
        // reader are neither passed nor failed.
        if (!fs::exists("/usr/bin/7z")) GTEST_SKIP() << "7z missing";
        ui.onFailure = [](const std::string& why) { ADD_FAILURE() << why; };
        // The runtime is pointed at this recorder, so the boxes shown during a test collect in
        // ui.boxes and can be counted and compared.
        s.rt.ui = &ui;
        D = data.str() + "/";
        s.rt.DIRE_REDE = D;
        s.rt.DIR_TEMP = temp.str() + "/";
        s.rt.QVDRIVE = data.path().parent_path().string() + "/";
        s.rt.MUSU = "ANA     ";
        s.rt.MTELA = "Padaria & Cia";
        // The fixed time appears in the archive names and the log rows: 17/12/2026 at 14:05 gives
        // HU26121714.ZIP and "(14:05)". Without it the expected texts would change with the hour
        // of the run.
        s.rt.clock.fix({{2026, 12, 17}, 14, 5, 0});
        s.rt.workingDate = "17/12/2026";
        s.rt.settings.set("program.name", "ROVAVOZI");
        // The mapping is shared by the whole process. Starting from a fresh one drops what an
        // earlier test set, such as the folder mapped to drive E:.
        pathMapping() = PathMapping{};
        // Names without a folder, such as "A.TXT" or the mask "QV*.DBF", are looked up here.
        pathMapping().currentFolder = D;
        pathMapping().privateRoot = driveC.str();
    }

    // The twelve files the masks of this program take, and three they leave.
    std::vector<std::string> fixtureFiles() {
        // The memo field brings a second file, DXOBAN.DBT, so the backup has to handle a table
        // made of a pair of files.
        dbf::Table::create(D + "DXOBAN.DBF", {{"BAN", 'C', 2, 0}, {"OBS", 'M', 10, 0}});
        {
            auto t = dbf::Table::open(D + "DXOBAN.DBF", dbf::OpenMode::Exclusive);
            t->appendBlank();
            t->setText("BAN", "01");
            t->setMemo("OBS", "conta principal");
            // Closed before any backup runs, so that the fixture itself does not hold the table in
            // use.
            t->close();
        }
        touch(data / "QVSEMNET", "x");
        // The random files have different seeds, so content stored under another file's name would
        // fail the comparison.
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
        // Ten files written by touch plus the two of DXOBAN. The list is in sorted order, as
        // archiveNames returns its own.
        std::vector<std::string> names = {"COMDXO.DBF", "DIAS.DBF",     "DXOBAN.DBF", "DXOBAN.DBT",
                                          "EMPRESA.TXT", "MANUAL.DBF",  "PAR.DBF",    "QVBACKUP.QVI",
                                          "QVSEMNET",   "QVTOPBAR.DBF", "SEGUSU.DBF", "SEGUSU.NTX"};
        return names;
    }

    // A plan table of the older structure (no QVI) with a stored drive.
    void oldPlan(const std::string& drive) {
        // With just these two columns the table has no place for the product code, so the backup
        // must add QVI and carry this row over.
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

// The cases fix the precedence. An empty, blank or "UXE" stored code gives way to the program's
// code if that is HUV or KEV, while ABC and XYZ fall back to UXE. Another stored code wins, so KEV
// stays KEV under HUV. The answer is in capitals: "tuw" gives "TUW".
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
    // rfind with start position 0 can match only at the beginning, so this tests a prefix: the
    // common masks must open the list whatever the product code is.
    EXPECT_EQ(backupMasks("ZZZ").rfind("QV*. QV*.DBF PAR.DBF", 0), 0u);
    // The name is the first two letters of the code, then year, month, day and hour with two
    // digits each: 27, 01, 05 and 09 here. Hour 9 needs its zero to keep the length fixed.
    EXPECT_EQ(backupArchiveName("HUV", "05/01/2027", 9), "HU27010509.ZIP");
    EXPECT_EQ(backupArchiveName("UXE", "31/12/2026", 23), "UX26123123.ZIP");
}

// Eight characters: the letter, six places from the company name, the letter again. Spaces and "&"
// become the letter, and a short name is filled up with it. "A & B" with Q gives A, Q, Q, Q, B and
// one Q of filling between the two outer ones.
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

// Three steps of precedence: the default letter, a letter from the settings, and a password set
// outright, which replaces the derived one whole.
TEST_F(BackupFixture, PasswordLivesInThePrivateSettingsOnly) {
    EXPECT_EQ(backupPassword(), "QPadariQ");
    s.rt.settings.set("backup.letter", "W");
    EXPECT_EQ(backupPassword(), "WPadariW");
    setPrivateSetting("backup.password", "Outra-Senha-9");
    EXPECT_EQ(backupPassword(), "Outra-Senha-9");
    struct stat st {};
    // The file mode must be exactly 0600, so no other user of the machine can read the stored
    // password. The path check below places the file under the private root.
    ASSERT_EQ(::stat(settingsPath(SettingsScope::User, rt().DIRE_REDE).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(settingsPath(SettingsScope::User, rt().DIRE_REDE).find(defaultPrivateRoot()), std::string::npos);
    // The files of the data folder are searched as raw bytes, so a copy of the password inside a
    // table would be found as well as one in a text file.
    for (auto& e : fs::recursive_directory_iterator(data.path()))
        EXPECT_EQ(readFile(e.path()).find("Outra-Senha-9"), std::string::npos) << e.path();
}

// The silent form, asked for by "*": no dialog is scripted and no box may appear. The test follows
// one run through the archive's names and contents, the log row, the upgraded plan table and the
// staging folder.
TEST_F(BackupFixture, SilentBackupArchivesTheMaskedFilesAndLogsTheRow) {
    auto names = fixtureFiles();
    oldPlan("D");
    // A recent e-invoice protocol under the e-invoice program's folder.
    std::string zib = "C:\\ZIB\\";
    // The C: path is resolved below the driveC folder, so the protocol is found there and the
    // machine's real folders stay out of the test. The folder must exist before touch can write
    // into it.
    makeFolder(zib + "REMESSA\\PROTOCOLOS\\");
    touch(hostPath(zib + "ZIB.EXE"), "exe");
    touch(hostPath(zib + "REMESSA\\PROTOCOLOS\\NFE1.xml"), "<nfe/>");
    // The date is set by hand because the file would otherwise carry the day of the test run,
    // while the backup works from the fixed 17/12/2026. One day old is recent enough to be
    // collected.
    ASSERT_EQ(runProgram({"/usr/bin/touch", "-d", "2026-12-16 10:00", hostPath(zib + "REMESSA\\PROTOCOLOS\\NFE1.xml").string()}), 0);

    std::string name = QVSALVA("", "*");
    EXPECT_EQ(name, "HU26121714.ZIP");
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front();
    fs::path zip = archive(name);
    ASSERT_TRUE(fs::exists(zip));
    // 7z's test command decrypts and checks the entries without writing them out.
    EXPECT_EQ(runProgram({"/usr/bin/7z", "t", "-pQPadariQ", zip.string()}), 0);
    // The plan table and the masks file are themselves taken by "QV*".
    auto want = names;
    // The protocol was written as NFE1.xml but is expected in capitals inside the archive.
    for (const char* n : {"NFE1.XML", "QVSALVA.DBF", "QVSALVAS"}) want.push_back(n);
    std::sort(want.begin(), want.end());
    // The lists must be equal, so taking OUTRO.DBF, DXOBAN.NTX or NOTAS.TXT would fail as surely
    // as missing a file.
    EXPECT_EQ(archiveNames(zip, "QPadariQ"), want);
    for (const auto& n : names) EXPECT_EQ(extracted(zip, "QPadariQ", n), readFile(data / n)) << n;

    auto rows = logRows(D);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].date, "17/12/2026");
    // Only the beginning is compared. The user name appears without the blanks that pad it in
    // MUSU.
    EXPECT_EQ(rows[0].text.rfind("BACKUP feito por ANA (14:05) ", 0), 0u) << rows[0].text;
    // The plan was upgraded: its row kept, the product code stored.
    auto plan = dbf::Table::open(D + "QVSALVA.DBF", dbf::OpenMode::ReadOnly);
    // The code stored in QVI is the one whose first two letters begin the archive's name. The
    // drive letter must come through the change of structure untouched.
    plan->goTop();
    EXPECT_EQ(plan->getText("QVI"), "HUV");
    EXPECT_EQ(plan->getText("DRV"), "D");
    EXPECT_EQ(alltrim(plan->getText("DES")), "QV*.DBF");
    // The staging folder is emptied.
    EXPECT_TRUE(fs::is_empty(temp / "QVSALVA"));
}

// Names are taken from the end of the alphabet until one is too old. D (0 days) and C (10 days)
// are kept and E.txt is passed over; B (11 days) stops the walk, so A is left out although it is
// one day old. With F.xml, 11 days old, the walk stops at once and the list is empty.
TEST_F(BackupFixture, OldProtocolStopsTheXmlCollection) {
    test::TempDir xml("xml");
    Ymd today{2026, 12, 17};
    // Makes a file whose date lies the given number of days before the fixed day. ASSERT inside a
    // lambda leaves only the lambda, so a failed touch is recorded while the test goes on.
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

// An empty name is how QVSALVA reports that no backup was made. Other files may stay in the
// temporary folder, but no archive and no log row.
TEST_F(BackupFixture, CancellingTheDialogMakesNothing) {
    fixtureFiles();
    ui.expectDialog("QVSALVA", [](DialogDriver& d) { d.press("&Desistir"); });
    EXPECT_EQ(QVSALVA(), "");
    EXPECT_TRUE(logRows(D).empty());
    for (auto& e : fs::directory_iterator(temp.path())) EXPECT_NE(e.path().extension(), ".ZIP") << e.path();
}

// One archive goes to three more places: the folder named in QVCOPIAX, the drive chosen in the
// dialog and the folder named in QVDIRSAL.QVI. The first of these also receives the tables as
// plain files.
TEST_F(BackupFixture, DialogCopiesToTheChosenDriveAndTheServerFolders) {
    fixtureFiles();
    test::TempDir drive("driveE");
    // The drive letter needs a folder behind it before the dialog is answered, or the copy to E:
    // would have nowhere to go.
    pathMapping().drives['E'] = drive.str();
    test::TempDir server("servidor"), other("outra");
    // The line end belongs to the text file, not to the folder's name: the box below is expected
    // to show the folder without it.
    touch(data / "QVCOPIAX", server.str() + "\r\n");
    touch(data / "QVDIRSAL.QVI", other.str() + "\r\n");
    ui.expectDialog("QVSALVA", [](DialogDriver& d) {
        // Typed in small letters, yet the box names the drive "E:\".
        d.type("DRV", "e");
        d.press("&Ok");
    });
    std::string name = QVSALVA();
    ASSERT_EQ(name, "HU26121714.ZIP");
    // The user is told where the archive and each copy lie.
    ASSERT_EQ(ui.boxes.size(), 1u);
    // The lines follow the order of copying: the archive, the QVCOPIAX folder, the drive, the
    // QVDIRSAL.QVI folder. \xf3 is an accented o in code page 1252; the escape ends there because
    // the following p is not a hexadecimal digit.
    EXPECT_EQ(ui.boxes[0], "Backup feito em " + temp.str() + "/" + name + "\rC\xf3pia em " + server.str() + "\\" + name +
                               "\rC\xf3pia em E:\\" + name + "\rC\xf3pia em " + other.str() + "\\" + name);
    EXPECT_EQ(readFile(drive / name), readFile(archive(name)));
    EXPECT_EQ(readFile(other / name), readFile(archive(name)));
    // The server folder gets the archive and every table of the data folder.
    EXPECT_EQ(readFile(server / name), readFile(archive(name)));
    EXPECT_EQ(readFile(server / "DXOBAN.DBF"), readFile(data / "DXOBAN.DBF"));
    EXPECT_EQ(readFile(server / "COMDXO.DBF"), readFile(data / "COMDXO.DBF"));
    // One run makes one log row, however many copies it leaves.
    EXPECT_EQ(logRows(D).size(), 1u);
}

// The second argument tells whether a name is taken. Numbering starts at 2 and goes up until a
// free name is found; an archive of another hour, such as 13, does not count.
TEST(BackupNames, AnArchiveOfTheSameHourIsNeverOverwritten) {
    struct Case {
        std::set<std::string> taken;
        const char* want;
    } cases[] = {
        {{}, "HU26121714.ZIP"},
        {{"HU26121714.ZIP"}, "HU26121714_2.ZIP"},
        {{"HU26121714.ZIP", "HU26121714_2.ZIP"}, "HU26121714_3.ZIP"},
        {{"HU26121713.ZIP"}, "HU26121714.ZIP"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(freeArchiveName("HU26121714.ZIP", [&](const std::string& n) { return c.taken.count(n) > 0; }), c.want);
}

TEST_F(BackupFixture, TwoBackupsInOneHourAreBothKeptAndTheUserIsToldWhere) {
    fixtureFiles();
    // The temporary folder inside the user's own C:\TEMP: no second copy there.
    fs::create_directories(driveC / "TEMP" / "ROV");
    // Both runs write here, so the second meets the first one's archive under the name it would
    // have used itself.
    s.rt.DIR_TEMP = (driveC / "TEMP" / "ROV").string() + "/";
    // The backup at start, before anyone logs in: no dialog, no box.
    s.rt.MUSU = "        ";
    // With no user logged in the log row says INICIO in place of a name, as checked at the end.
    EXPECT_EQ(QVSALVA("", "*"), "HU26121714.ZIP");
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front();
    // The bytes are kept before the second run, so that a later change to the first archive can be
    // seen.
    const std::string first = readFile(driveC / "TEMP" / "ROV" / "HU26121714.ZIP");

    // A user backs up again at 14:40, after a change.
    touch(data / "PAR.DBF", randomBytes(100, 99));
    s.rt.MUSU = "ANA     ";
    // Still hour 14, so the archive name comes out the same and the suffix has to keep the two
    // apart. Only the log rows show the minutes.
    s.rt.clock.fix({{2026, 12, 17}, 14, 40, 0});
    ui.expectDialog("QVSALVA", [](DialogDriver& d) { d.press("&Ok"); });
    EXPECT_EQ(QVSALVA(), "HU26121714_2.ZIP");
    ASSERT_EQ(ui.boxes.size(), 1u);
    // The whole text is compared, so a further line about a copy would fail here.
    EXPECT_EQ(ui.boxes[0], "Backup feito em " + s.rt.DIR_TEMP + "HU26121714_2.ZIP");

    const fs::path one = driveC / "TEMP" / "ROV" / "HU26121714.ZIP", two = driveC / "TEMP" / "ROV" / "HU26121714_2.ZIP";
    EXPECT_EQ(readFile(one), first);
    // Seed 2 is the PAR.DBF of the fixture and seed 99 the changed one: each archive must hold the
    // table as it was at its own time.
    EXPECT_EQ(extracted(one, "QPadariQ", "PAR.DBF"), randomBytes(100, 2));
    EXPECT_EQ(extracted(two, "QPadariQ", "PAR.DBF"), randomBytes(100, 99));
    // Directly under TEMP there may be folders but no files, which shows that the archive was not
    // put there a second time.
    for (auto& e : fs::directory_iterator(driveC / "TEMP")) EXPECT_TRUE(e.is_directory()) << e.path();

    auto rows = logRows(D);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text.rfind("BACKUP feito por INICIO (14:05) ", 0), 0u) << rows[0].text;
    EXPECT_EQ(rows[1].text.rfind("BACKUP feito por ANA (14:40) ", 0), 0u) << rows[1].text;
}

// A held table costs the backup that table, not the whole run: the archive is still made and
// logged. This message appears even in the silent form.
TEST_F(BackupFixture, TableHeldByAnotherStationIsReportedNotCopied) {
    auto names = fixtureFiles();
    auto other = dbf::Table::open(D + "DXOBAN.DBF", dbf::OpenMode::Shared);
    other->goTop();
    // The lock lasts until the close at the end of the test, so it covers the entire backup.
    ASSERT_TRUE(other->lockRecord());  // a write in progress
    std::string name = QVSALVA("", "*");
    ASSERT_EQ(name, "HU26121714.ZIP");
    ASSERT_EQ(ui.boxes.size(), 1u);
    // The memo file is left out together with its table, although the lock was taken on the table:
    // one without the other could not be restored.
    EXPECT_EQ(ui.boxes[0], "Arquivos em uso por outra esta\xe7\xe3o, n\xe3o copiados: DXOBAN.DBF, DXOBAN.DBT");
    auto inside = archiveNames(archive(name), "QPadariQ");
    // Twelve fixture files, plus QVSALVA.DBF and QVSALVAS, less the two files of DXOBAN: 12 + 2 -
    // 2 = 12.
    EXPECT_EQ(inside.size(), names.size() + 2 - 2) << ::testing::PrintToString(inside);  // with the plan and its masks
    EXPECT_EQ(std::count(inside.begin(), inside.end(), "DXOBAN.DBF"), 0);
    EXPECT_EQ(std::count(inside.begin(), inside.end(), "DXOBAN.DBT"), 0);
    auto rows = logRows(D);
    ASSERT_EQ(rows.size(), 1u);
    // The log row names the table left out, so the gap can still be seen after the box is closed.
    EXPECT_NE(rows[0].text.find("DXOBAN.DBF"), std::string::npos);
    other->close();
}

TEST_F(BackupFixture, ArchiveThatCannotBeWrittenLogsNoRow) {
    // Three incompressible files that each fit under the size limit, while
    // their archive does not.
    for (int i = 0; i < 3; ++i) touch(data / ("COMX" + std::to_string(i) + ".DBF"), randomBytes(40000, 10 + i));
    std::string name;
    // The limit is 100000 bytes and the three files together have 120000, so writing the archive
    // fails part of the way through. It is in force just during the call, so the checks afterwards
    // can write freely.
    test::withFileSizeLimit(100000, [&] { name = QVSALVA("", "*"); });
    EXPECT_EQ(name, "");
    ASSERT_EQ(ui.boxes.size(), 1u);
    // Only the start is compared, up to the archive's name; what follows it is left open.
    EXPECT_EQ(ui.boxes[0].rfind("Backup n\xe3o foi feito em " + temp.str() + "/HU26121714.ZIP", 0), 0u)
        << ui.boxes[0];
    EXPECT_TRUE(logRows(D).empty());
    // The part already written must be removed, as a cut archive under a normal name would pass
    // for a backup.
    EXPECT_FALSE(fs::exists(archive("HU26121714.ZIP")));
}

// The files come as a list, one by a bare name found in the data folder and one by its full path.
// Both are stored under their bare names, which is how they are read back below.
TEST_F(BackupFixture, ZipWindowCountsAndEncrypts) {
    touch(data / "A.TXT", "alfa");
    touch(temp / "B.TXT", "beta");
    ui.expectDialog("QVZIP", [](DialogDriver& d) { d.press("&Iniciar"); });
    // The archive's name is given without an extension and comes out as SAIDA.ZIP.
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
    // Here a mask chooses the files, so XYZ.DBF stays out, and the "*" makes the call run without
    // its window.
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

// Python's zipfile writes the crafted archives: entries are (name, bytes,
// kind) with kind "file" or "link" (a symbolic link whose target is the bytes).
struct Entry {
    // The default lets the many plain entries be written with just a name and their bytes.
    std::string name, bytes, kind = "file";
};
// An argument of a command cannot hold zero bytes, so each entry's content goes through a file and
// the script gets its path. The function returns void because ASSERT needs that.
void craftZip(const fs::path& zip, const std::vector<Entry>& entries) {
    // System 3 means Unix, where the upper 16 bits of external_attr hold the file mode: 0o120777
    // marks a symbolic link and 0o100644 an ordinary file.
    std::string script =
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
        "args = sys.argv[2:]\n"
        "for i in range(0, len(args), 3):\n"
        "    name, path, kind = args[i], args[i + 1], args[i + 2]\n"
        "    data = open(path, 'rb').read()\n"
        "    info = zipfile.ZipInfo(name, (2026, 12, 17, 10, 0, 0))\n"
        "    info.create_system = 3\n"
        "    info.external_attr = (0o120777 if kind == 'link' else 0o100644) << 16\n"
        "    info.compress_type = zipfile.ZIP_DEFLATED\n"
        "    z.writestr(info, data)\n"
        "z.close()\n";
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", script, zip.string()};
    int n = 0;
    for (const Entry& e : entries) {
        fs::path f = zip.parent_path() / ("entry" + std::to_string(n++));
        // These files lie beside the archive, outside the data folder, so comparisons of that
        // folder do not see them. A later call overwrites them.
        touch(f, e.bytes);
        // Three arguments for each entry, matching the step of three in the script.
        argv.insert(argv.end(), {e.name, f.string(), e.kind});
    }
    ASSERT_EQ(runProgram(argv), 0);
}

using test::folderBytes;

// The payables table with `n` entries (a memo on each) in `dir`, with its
// index files; returns the descriptions in table order.
std::vector<std::string> payables(const fs::path& dir, int n) {
    schema::createTable(*schema::findTable("COMDXO"), dir.string());
    auto t = dbf::Table::open((dir / "COMDXO.DBF").string(), dbf::OpenMode::Exclusive);
    std::vector<std::string> names;
    for (int i = 1; i <= n; ++i) {
        t->appendBlank();
        std::string des = "CONTA " + std::to_string(i);
        t->setText("DES", des);
        // The day is filled to two digits, so entry 5 becomes 05/03/2026. The entry number is the
        // day, so n must stay within the 31 days of March.
        t->setText("DAT", (i < 10 ? "0" : "") + std::to_string(i) + "/03/2026");
        t->setText("LOC", "A");
        t->setMemo("TEXTO", "nota da conta " + std::to_string(i));
        names.push_back(des);
    }
    // The table is closed and opened again before its index files are built, so they are made from
    // the finished records.
    t->close();
    for (const char* f : {"COMDXO"}) {
        auto tt = dbf::Table::open((dir / (std::string(f) + ".DBF")).string(), dbf::OpenMode::Exclusive);
        for (const auto& ix : schema::findTable(f)->indexes)
            schema::buildIndexFile(*tt, (dir / (ix.tag + ".NTX")).string(), ix.key);
        tt->close();
    }
    return names;
}

std::vector<std::string> descriptions(const std::string& dbfPath) {
    std::vector<std::string> out;
    auto t = dbf::Table::open(dbfPath, dbf::OpenMode::ReadOnly);
    // The field is filled with blanks to its width, so the text is trimmed before it is compared.
    for (t->goTop(); !t->eof(); t->skip()) out.push_back(alltrim(t->getText("DES")));
    return out;
}

// Each case restores an archive over a folder of three entries. Success must give the seven
// entries of the source; a refusal must leave the folder byte for byte as it was and say why.
TEST_F(BackupFixture, RestoreTakesWholeTablesOrChangesNothing) {
    test::TempDir src{"origem"};
    const auto seven = payables(src.path(), 7);
    // Read after payables has closed the table, so these bytes are a complete pair. The damaged
    // variants below are cut from them or added to them.
    const std::string goodDbf = readFile(src / "COMDXO.DBF"), goodDbt = readFile(src / "COMDXO.DBT");
    // A memo file cut to its header: the table points past its end.
    const std::string shortDbt = goodDbt.substr(0, 512);
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        bool restores;
        const char* told;  // part of the error box ("" when none)
    } cases[] = {
        {"the program's own backup (no index files)", {{"COMDXO.DBF", goodDbf}, {"COMDXO.DBT", goodDbt}}, true, ""},
        {"a link in the table's name", {{"COMDXO.DBF", "/etc/passwd", "link"}}, false, "link simb"},
        {"17 bytes of text", {{"COMDXO.DBF", "isto nao e tabela"}}, false, "COMDXO.DBF: n\xe3o \xe9 uma tabela"},
        {"half a table", {{"COMDXO.DBF", goodDbf.substr(0, goodDbf.size() / 2)}, {"COMDXO.DBT", goodDbt}},
         false, "COMDXO.DBF"},
        {"a table with bytes to spare", {{"COMDXO.DBF", goodDbf + std::string(700, ' ')}, {"COMDXO.DBT", goodDbt}},
         false, "COMDXO.DBF: tabela incompleta ou com sobra"},
        {"zeros", {{"COMDXO.DBF", std::string(300000, '\0')}}, false, "COMDXO.DBF"},
        {"two entries of one name",
         {{"COMDXO.DBF", goodDbf}, {"COMDXO.DBT", goodDbt}, {"velho/comdxo.dbf", goodDbf}}, false,
         "nome repetido"},
        {"memos past the memo file's end", {{"COMDXO.DBF", goodDbf}, {"COMDXO.DBT", shortDbt}}, false, "COMDXO.DBF"},
        {"a table without its memo file", {{"COMDXO.DBF", goodDbf}}, false, "COMDXO.DBT"},
        {"a memo file without its table", {{"COMDXO.DBT", goodDbt}}, false, "COMDXO.DBF"},
        {"a one-byte system table", {{"QVINTER.DBF", "x"}}, false, "QVINTER.DBF"},
        {"foreign names beside a good table",
         {{"EVIL.SH", "rm -rf /"}, {"COMDXO.DBF", goodDbf}, {"COMDXO.DBT", goodDbt}, {"LEIA.TXT", "x"}}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case: files from an earlier restore would otherwise be taken for
        // results of this one.
        for (auto& e : fs::directory_iterator(data.path())) fs::remove_all(e.path());
        payables(data.path(), 3);
        const auto before = folderBytes(data.path());
        fs::path zip = temp / "VOLTA.ZIP";
        craftZip(zip, c.entries);
        // Cleared so that the count below belongs to this case alone.
        ui.boxes.clear();
        EXPECT_EQ(QVUNZIP(zip.string()), c.restores) << (ui.boxes.empty() ? std::string() : ui.boxes[0]);
        if (c.restores) {
            EXPECT_EQ(descriptions(D + "COMDXO.DBF"), seven);
            // The archive had no index files and the folder's old ones covered three records, so
            // sound indexes here mean that the restore built them again.
            EXPECT_TRUE(test::indexesSound(D, "COMDXO"));
            EXPECT_EQ(readFile(data / "COMDXO.DBF"), goodDbf);
            EXPECT_FALSE(fs::exists(data / "EVIL.SH"));
            EXPECT_FALSE(fs::exists(data / "LEIA.TXT"));
            auto t = dbf::Table::open(D + "COMDXO.DBF", dbf::OpenMode::ReadOnly);
            // The fifth record exists only in the restored set. Its memo proves that the table and
            // the memo file were replaced as a pair.
            t->goTo(5);
            EXPECT_EQ(t->getMemo("TEXTO"), "nota da conta 5");
        } else {
            EXPECT_EQ(folderBytes(data.path()), before);
            ASSERT_EQ(ui.boxes.size(), 1u);
            // The first line of the box names the archive. The cause comes after the line break
            // and must contain the text the case expects.
            EXPECT_EQ(ui.boxes[0].rfind("Erro descompactando arquivo: VOLTA.ZIP\r", 0), 0u) << ui.boxes[0];
            EXPECT_NE(ui.boxes[0].find(c.told), std::string::npos) << ui.boxes[0];
        }
        // No name used in this test has an underscore, a leading dot or the extension TRO, so a
        // file with one of these was left by the restore itself. This is checked after refusals
        // too.
        for (auto& e : fs::directory_iterator(data.path())) {
            const std::string n = e.path().filename().string();
            EXPECT_TRUE(n.find('_') == std::string::npos && e.path().extension() != ".TRO" && n[0] != '.')
                << "work file left: " << n;
        }
    }
    // The names not taken are told once.
    ASSERT_EQ(ui.boxes.size(), 1u);
    // The box still belongs to the last case, the good table with two foreign files: that restore
    // succeeds and names the files it passed over.
    EXPECT_NE(ui.boxes[0].find("EVIL.SH"), std::string::npos);
    EXPECT_NE(ui.boxes[0].find("LEIA.TXT"), std::string::npos);
}

TEST_F(BackupFixture, RestoreReadsSevenZipAesArchives) {
    // 7-Zip writes WinZip AES of the second kind: no CRC, an authentication
    // code in its place.
    test::TempDir src{"origem"};
    const auto seven = payables(src.path(), 7);
    fs::path zip = temp / "SETE.ZIP";
    // 7z stores files given by full path under their bare names, so the entries carry the names
    // the restore looks for.
    ASSERT_EQ(runProgram({"/usr/bin/7z", "a", "-tzip", "-mem=AES256", "-psenha123", zip.string(),
                          (src / "COMDXO.DBF").string(), (src / "COMDXO.DBT").string()}),
              0);
    payables(data.path(), 3);
    const auto before = folderBytes(data.path());
    // The wrong password is tried first, while the folder still holds its three entries: it must
    // fail without changing a byte.
    EXPECT_FALSE(QVUNZIP(zip.string(), {}, "", "", true, "errada"));
    EXPECT_EQ(folderBytes(data.path()), before);
    ui.boxes.clear();
    ASSERT_TRUE(QVUNZIP(zip.string(), {}, "", "", true, "senha123"));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(descriptions(D + "COMDXO.DBF"), seven);
    EXPECT_TRUE(test::indexesSound(D, "COMDXO"));
}

TEST_F(BackupFixture, RestoreWaitsForEveryTableItTouches) {
    test::TempDir src{"origem"};
    payables(src.path(), 7);
    payables(data.path(), 3);
    const auto before = folderBytes(data.path());
    // Opening the table shared is enough to hold off the restore; no record is locked here.
    auto other = dbf::Table::open(D + "COMDXO.DBF", dbf::OpenMode::Shared);
    // The table, and an index file alone: both belong to the table in use.
    fs::path zip = temp / "VOLTA.ZIP";
    craftZip(zip, {{"COMDXO.DBF", readFile(src / "COMDXO.DBF")}, {"COMDXO.DBT", readFile(src / "COMDXO.DBT")}});
    EXPECT_FALSE(QVUNZIP(zip.string()));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].find("em uso por outro usu\xe1rio"), std::string::npos) << ui.boxes[0];
    EXPECT_EQ(folderBytes(data.path()), before);
    ui.boxes.clear();
    craftZip(zip, {{"COMDXO1.NTX", readFile(src / "COMDXO1.NTX")}});
    // An archive with nothing but an index file counts as restored, yet the folder keeps its
    // bytes: the file is not put over the index of a table that is open.
    EXPECT_TRUE(QVUNZIP(zip.string(), {}, "", "", false));
    EXPECT_EQ(folderBytes(data.path()), before);
    other->close();
}

TEST_F(BackupFixture, RestoreOfListedFilesTakesThemAndChecksTables) {
    // The toolbar package names what it brings.
    fs::path zip = temp / "BARRA.ZIP";
    test::TempDir src{"origem"};
    schema::createTable(*schema::findTable("QVTOPBAR"), src.str());
    craftZip(zip, {{"QVTOPBAR.DBF", readFile(src / "QVTOPBAR.DBF")}, {"img/KEVBT.BMP", "bmp"},
                   {"LEIA.TXT", "leia"}});
    // With a list of names the restore takes files it would not take by itself. KEVBT.BMP lands
    // directly in the data folder although the archive has it under img/. LEIA.TXT is not listed
    // and is passed over without a box.
    EXPECT_TRUE(QVUNZIP(zip.string(), {"QVTOPBAR.DBF", "KEVBT.BMP"}));
    EXPECT_EQ(readFile(data / "QVTOPBAR.DBF"), readFile(src / "QVTOPBAR.DBF"));
    EXPECT_EQ(readFile(data / "KEVBT.BMP"), "bmp");
    EXPECT_FALSE(fs::exists(data / "LEIA.TXT"));
    EXPECT_TRUE(ui.boxes.empty());
    // Unsafe names refuse the whole archive.
    fs::path bad = temp / "RUIM.ZIP";
    // The good entry comes first on purpose. It must not be written either, which shows that the
    // names are checked before the first file is put in place.
    craftZip(bad, {{"KEVBR.BMP", "ok"}, {"../FORA.TXT", "fora"}});
    EXPECT_FALSE(QVUNZIP(bad.string(), {"KEVBR.BMP", "FORA.TXT"}));
    ASSERT_EQ(ui.boxes.size(), 1u);
    // FORA.TXT is looked for one level up as well, where its "../" would have led.
    EXPECT_FALSE(fs::exists(data / "KEVBR.BMP"));
    EXPECT_FALSE(fs::exists(data.path().parent_path() / "FORA.TXT"));
}

TEST_F(BackupFixture, RestoreIsReachedByName) {
    test::TempDir src{"origem"};
    const auto seven = payables(src.path(), 7);
    payables(data.path(), 2);
    fs::path zip = temp / "VOLTA.ZIP";
    craftZip(zip, {{"COMDXO.DBF", readFile(src / "COMDXO.DBF")}, {"COMDXO.DBT", readFile(src / "COMDXO.DBT")}});
    // Registration has to come first, because run finds the routine by its name and passes it
    // plain texts as arguments.
    registerBackupRoutines(s.rt.routines);
    EXPECT_TRUE(s.rt.routines.run("QVUNZIP", {zip.string()}));
    EXPECT_EQ(descriptions(D + "COMDXO.DBF"), seven);
}

// A restore of two tables (each with its memo and index files) stopped at
// a write, by a killed program or a failing disk, every fifth write in turn
// (kill and failure alternate; each write at every place passed once, too
// slow for every run with a flush at each): after the next start's
// recovery the data folder is the old set or the restored set, byte for
// byte; never one table old and the other new.
TEST_F(BackupFixture, RestoreStoppedAtAnyWriteLeavesTheOldFolderOrTheRestoredOne) {
    test::TempDir src{"origem"};
    payables(src.path(), 7);
    schema::createTable(*schema::findTable("COMREC"), src.str());
    {
        auto t = dbf::Table::open(src.str() + "/COMREC.DBF", dbf::OpenMode::Exclusive);
        for (int i = 1; i <= 2; ++i) {
            t->appendBlank();
            t->setText("DES", "RECEITA " + std::to_string(i));
        }
        t->close();
    }
    fs::path zip = temp / "VOLTA.ZIP";
    std::vector<Entry> entries;
    for (const char* n : {"COMDXO.DBF", "COMDXO.DBT", "COMREC.DBF"}) entries.push_back({n, readFile(src / n)});
    // The memo file is there only if the layout of COMREC has a memo field, so the test fits
    // either layout.
    if (fs::exists(src / "COMREC.DBT")) entries.push_back({"COMREC.DBT", readFile(src / "COMREC.DBT")});
    craftZip(zip, entries);
    // The starting point: three payables and an empty COMREC, both with index files. The restore
    // replaces both tables, so a mixture of old and new can be recognised.
    auto oldFolder = [&] {
        for (auto& e : fs::directory_iterator(data.path())) fs::remove_all(e.path());
        payables(data.path(), 3);
        schema::createTable(*schema::findTable("COMREC"), data.str());
        for (const auto& ix : schema::findTable("COMREC")->indexes) {
            auto t = dbf::Table::open(D + "COMREC.DBF", dbf::OpenMode::Exclusive);
            schema::buildIndexFile(*t, D + ix.tag + ".NTX", ix.key);
        }
        return folderBytes(data.path());
    };
    // Both reference sets come from runs without a fault: the folder before the restore, and the
    // same folder after one that completes. The stopped runs are compared with these two.
    const auto oldSet = oldFolder();
    ASSERT_TRUE(QVUNZIP(zip.string(), {}, "", "", false));
    const auto newSet = folderBytes(data.path());
    ASSERT_EQ(descriptions(D + "COMREC.DBF"), (std::vector<std::string>{"RECEITA 1", "RECEITA 2"}));
    ASSERT_TRUE(test::indexesSound(D, "COMDXO") && test::indexesSound(D, "COMREC"));
    // Stopped restores are expected to complain from here on, so the handler that fails the test
    // is taken out.
    ui.onFailure = [](const std::string&) {};  // the failure boxes
    int completedAtStart = 0;
    for (const auto fault : {dbf::os::WriteFault::Kill, dbf::os::WriteFault::Fail}) {
        bool finished = false;
        // Kills fall at writes 0, 10, 20 and failures at 5, 15, 25, which together gives every
        // fifth. The loop ends when a restore completes before reaching write k; if none does
        // below 400, the check after the loop fails.
        for (int k = fault == dbf::os::WriteFault::Kill ? 0 : 5; k < 400 && !finished; k += 10) {
            SCOPED_TRACE(std::string(fault == dbf::os::WriteFault::Kill ? "killed" : "failed") + " at write " +
                         std::to_string(k));
            for (auto& e : fs::directory_iterator(data.path())) fs::remove_all(e.path());
            // The saved bytes are written back instead of building the tables again, so each round
            // starts from exactly the set it is compared with.
            for (const auto& [name, bytes] : oldSet) touch(data / name, bytes);
            auto restore = [&] {
                // The counter is armed just before the restore and put back to -1 right after it,
                // so that the recovery and the writes of the test itself are not stopped.
                dbf::os::faultAfterWrites(k, fault);
                const bool ok = QVUNZIP(zip.string(), {}, "", "", false);
                dbf::os::failWritesAfter(-1);
                return ok ? 0 : 7;
            };
            // A kill would end the test program, so that run goes into a child process; a failing
            // write can be met in this one. Code 0 means restored, 7 refused, and 100 + SIGKILL =
            // 109 a killed child.
            const int code = fault == dbf::os::WriteFault::Kill ? test::waitChild(test::forkChild(restore)) : restore();
            finished = code == 0;
            ASSERT_TRUE(code == 0 || code == 7 || code == 100 + SIGKILL) << code;
            // The next start.
            if (!recoverTableSwaps(data.str()).empty()) ++completedAtStart;
            // Read after the recovery, which may either complete the exchange of files or undo it:
            // both ends are accepted.
            const auto now = folderBytes(data.path());
            // The two sets are compared whole, so one new table beside an old one matches neither.
            // On failure the text lists the files that fit neither set, and those missing with a
            // minus sign.
            EXPECT_TRUE(now == oldSet || now == newSet) << [&] {
                std::string d;  // the names that are neither old nor new
                for (const auto& [n, bytes] : now)
                    if (!(oldSet.count(n) && oldSet.at(n) == bytes) && !(newSet.count(n) && newSet.at(n) == bytes)) d += n + " ";
                for (const auto& [n, bytes] : oldSet)
                    if (!now.count(n)) d += "-" + n + " ";
                return d;
            }();
            // A restore that reported success may no longer end in the old set.
            if (finished) { EXPECT_EQ(now, newSet); }
        }
        EXPECT_TRUE(finished);
    }
    // Shows that several stops fell where files were being exchanged and the recovery had work to
    // do. Without this the test could pass with the recovery hardly used.
    EXPECT_GT(completedAtStart, 2);
}
