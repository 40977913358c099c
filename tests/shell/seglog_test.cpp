// The event log SEGLOG.DBF and the backup check at start.
#include "shell/seglog.h"
#include "shell/startup.h"

#include <gtest/gtest.h>

#include "framework/areas.h"
#include "platform/dbf/osfile.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using namespace rv;
namespace fs = std::filesystem;
using test::touch;

namespace {

// Seconds are zero, which shows later in the names of logs set aside: 9:00 gives "090000".
DateTime at(int y, int m, int d, int hh, int mm) { return {{y, m, d}, hh, mm, 0}; }

// Builds a log row such as "BACKUP feito por ANA (17:00) ESTACAO1". The length of the user name
// shifts the place of the time.
LogRow backupRow(const std::string& date, const std::string& hhmm, const std::string& user = "ANA") {
    return {date, "BACKUP feito por " + user + " (" + hhmm + ") ESTACAO1"};
}

struct LogFixture : ::testing::Test {
    test::ScriptedRuntime s;
    test::TempDir data{"dados"}, priv{"priv"};
    std::string oldRoot;
    std::vector<std::string> backups;

    void SetUp() override {
        // The path mapping is global, so the old root is kept and put back in TearDown.
        oldRoot = pathMapping().privateRoot;
        // Paths on drive C: now lead to a folder "C" inside the private one, which does not exist
        // until a test makes it.
        pathMapping().privateRoot = priv.str() + "/C";
        s.rt.DIRE_REDE = data.str() + "/";
        s.rt.clock.fix(at(2026, 12, 14, 9, 0));  // a Monday
        // Keeps the two arguments as "first|second". at() throws if the routine is called with
        // fewer.
        s.rt.routines.add("QVSALVA", [this](const std::vector<std::string>& a) {
            backups.push_back(a.at(0) + "|" + a.at(1));
        });
    }
    void TearDown() override {
        // Tables left open in areas are closed while the runtime and the temporary folders still
        // exist, since members are destroyed after TearDown.
        areas::closeAll();
        pathMapping().privateRoot = oldRoot;
    }
    void writeLog(const std::vector<LogRow>& rows) {
        // The memo field DES makes this a pair of files, SEGLOG.DBF and SEGLOG.DBT; some tests
        // damage or remove one of them.
        auto path = dbf::Table::create((data / "SEGLOG.DBF").string(), {{"DAT", 'C', 10, 0}, {"DES", 'M', 10, 0}});
        auto t = dbf::Table::open(path, dbf::OpenMode::Exclusive);
        for (const LogRow& r : rows) {
            ASSERT_TRUE(t->appendBlank());
            t->setText("DAT", r.DAT);
            t->setMemo("DES", r.DES);
        }
        t->close();
    }
    std::vector<LogRow> readLog(const fs::path& file) {
        std::vector<LogRow> rows;
        // Opened directly and not through an area, so that reading the log leaves the areas under
        // test as they are.
        auto t = dbf::Table::open(file.string(), dbf::OpenMode::ReadOnly);
        for (t->goTop(); !t->eof(); t->skip()) rows.push_back({alltrimmed(t->getText("DAT")), t->getMemo("DES")});
        return rows;
    }
    // Cuts trailing blanks only, because a text field comes back padded to its width.
    static std::string alltrimmed(std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    // Files of the data folder whose name begins with "LOG" (logs set aside).
    std::vector<std::string> setAside() {
        std::vector<std::string> v;
        for (auto& e : fs::directory_iterator(data.path()))
            if (e.path().filename().string().rfind("LOG", 0) == 0) v.push_back(e.path().filename().string());
        // A directory is listed in no set order, so the names are sorted to be comparable.
        std::sort(v.begin(), v.end());
        return v;
    }
};

}  // namespace

// Checks the decision alone, with clock, marker, log state and rows passed in and no files
// involved. The limit is 17:00 on the previous working day: at 17:00 the backup counts, at 16:59
// it is too old.
TEST(BackupCheck, DecisionByClockMarkerAndRows) {
    using A = BackupCheck::Action;
    std::vector<LogRow> fridayLate{backupRow("11/12/2026", "17:00")};
    std::vector<LogRow> fridayEarly{backupRow("11/12/2026", "16:59")};
    // 200 other rows after the last backup: it is out of sight.
    std::vector<LogRow> buried = fridayLate;
    // With 200 rows after it the backup is the 201st from the end, one beyond the 200 looked at.
    for (int i = 0; i < 200; ++i) buried.push_back({"11/12/2026", "(5) BASE/1340  Erro qualquer"});
    std::vector<LogRow> within = fridayLate;
    // With 199 it is the 200th from the end and still counts.
    for (int i = 0; i < 199; ++i) within.push_back({"11/12/2026", "(5) BASE/1340  Erro qualquer"});
    // The row is quoted from "por" on for 20 characters, so the station ESTACAO1 is cut to "ESTA".
    const std::string oldFriday = "Último BACKUP feito em 11/12/2026 por ANA (16:59) ESTA\rFAZER BACKUP do sistema."_cp;
    struct Case {
        const char* name;
        DateTime now;
        bool reminder, opened;
        std::vector<LogRow> rows;
        A action;
        std::string message;
    } cases[] = {
        {"friday 17:00 seen on monday", at(2026, 12, 14, 8, 0), false, true, fridayLate, A::Nothing, ""},
        {"friday 16:59 seen on monday", at(2026, 12, 14, 8, 0), false, true, fridayEarly, A::Backup, ""},
        {"friday 16:59, reminder mode", at(2026, 12, 14, 8, 0), true, true, fridayEarly, A::Remind, oldFriday},
        {"friday 17:00 seen on tuesday", at(2026, 12, 15, 8, 0), false, true, fridayLate, A::Backup, ""},
        {"made today", at(2026, 12, 15, 8, 0), false, true, {backupRow("15/12/2026", "07:10")}, A::Nothing, ""},
        {"no backup in the last 200 rows", at(2026, 12, 14, 8, 0), false, true, buried, A::Backup, ""},
        {"backup is the 200th row from the end", at(2026, 12, 14, 8, 0), false, true, within, A::Nothing, ""},
        {"no backup, reminder mode", at(2026, 12, 14, 8, 0), true, true, buried, A::Remind, "FAZER BACKUP do sistema"},
        {"empty log", at(2026, 12, 14, 8, 0), false, true, {}, A::Backup, ""},
        {"log not available", at(2026, 12, 14, 8, 0), false, false, fridayLate, A::Backup, ""},
        {"log not available, reminder mode", at(2026, 12, 14, 8, 0), true, false, {}, A::Nothing, ""},
        // Dates compare as dates: "31/12/2026" is before "04/01/2027".
        {"across the year", at(2027, 1, 5, 8, 0), false, true, {backupRow("31/12/2026", "18:00")}, A::Backup, ""},
        {"friday of the new year", at(2027, 1, 4, 8, 0), false, true, {backupRow("01/01/2027", "18:00")},
         A::Nothing, ""},
        // A row without a readable time counts as old.
        {"time missing", at(2026, 12, 14, 8, 0), false, true, {{"11/12/2026", "BACKUP feito por ANA () X"}},
         A::Backup, ""},
        {"date unreadable", at(2026, 12, 14, 8, 0), false, true, {backupRow("  /  /    ", "18:00")}, A::Backup, ""},
        // A long user name moves the time; it is found up to character 39.
        {"long user", at(2026, 12, 14, 8, 0), false, true, {backupRow("11/12/2026", "18:00", "USUARIO8")},
         A::Nothing, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // When the log is not available the rows do not matter: one case passes a good Friday row
        // and still expects a backup.
        BackupCheck got = decideBackup(c.now, c.reminder, c.opened, c.rows);
        EXPECT_EQ(got.action, c.action);
        // The message is empty unless the action is a reminder.
        EXPECT_EQ(got.message, c.message);
    }
}

TEST(BackupCheck, PreviousWorkingDay) {
    EXPECT_EQ(previousWorkingDay({2026, 12, 14}), (Ymd{2026, 12, 11}));  // Monday -> Friday
    EXPECT_EQ(previousWorkingDay({2026, 12, 13}), (Ymd{2026, 12, 11}));  // Sunday -> Friday
    EXPECT_EQ(previousWorkingDay({2026, 12, 15}), (Ymd{2026, 12, 14}));
    // The step back crosses both month and year.
    EXPECT_EQ(previousWorkingDay({2027, 1, 1}), (Ymd{2026, 12, 31}));
}

// A backup at 16:59 on Friday is too old on Monday morning. Without a marker file the routine is
// called at once, with no box scripted.
TEST_F(LogFixture, CheckWithoutMarkerMakesTheSilentBackup) {
    writeLog({backupRow("11/12/2026", "16:59")});
    VER_BACKUP("SALHUV");
    EXPECT_EQ(backups, (std::vector<std::string>{"SALHUV|*"}));
    // The check must leave no area open, the log's own included.
    EXPECT_TRUE(areas::open().empty());
}

TEST_F(LogFixture, MarkerOnlyInTheStationsPrivateFolderReminds) {
    writeLog({backupRow("11/12/2026", "16:59")});
    // The mapped folder has to be made first, or the marker could not be written into it.
    ASSERT_TRUE(makeFolder("C:\\"));
    touch(hostPath("C:\\QVBACKUP.QVI"));
    s.ui.expectInfo("Último BACKUP feito em 11/12/2026 por ANA (16:59) ESTA\rFAZER BACKUP do sistema."_cp);
    VER_BACKUP("SALHUV");
    // The reminder replaces the backup; it does not come on top of it.
    EXPECT_TRUE(backups.empty());
}

TEST_F(LogFixture, RecentBackupAsksNothing) {
    writeLog({backupRow("11/12/2026", "17:00")});
    // Here the marker lies in the data folder. With a recent backup neither a box nor a backup is
    // expected.
    touch(data / "QVBACKUP.QVI");
    VER_BACKUP("SALHUV");
    EXPECT_TRUE(backups.empty());
}

TEST_F(LogFixture, LogWithoutMemoFileIsSetAsideWithItsRows) {
    writeLog({backupRow("11/12/2026", "17:00"), {"12/12/2026", "erro"}});
    const std::string before = test::readFile(data / "SEGLOG.DBF");
    // Without the memo file the texts in DES are lost, though the table itself is intact.
    fs::remove(data / "SEGLOG.DBT");
    // Seconds are set so that the whole time shows in the new name: 14/12/2026 at 9:05:07 gives
    // LOG261214090507.
    s.rt.clock.fix({{2026, 12, 14}, 9, 5, 7});
    VER_BACKUP("SALHUV");
    // Without a readable log the backup is made, and the old table is kept.
    EXPECT_EQ(backups, (std::vector<std::string>{"SALHUV|*"}));
    // Just the table is set aside, since there was no memo file to go with it.
    EXPECT_EQ(setAside(), (std::vector<std::string>{"LOG261214090507.DBF"}));
    EXPECT_EQ(test::readFile(data / "LOG261214090507.DBF"), before);
    // A new, empty log has taken the place of the old one.
    EXPECT_TRUE(readLog(data / "SEGLOG.DBF").empty());
    EXPECT_TRUE(fs::exists(data / "SEGLOG.DBT"));
}

TEST_F(LogFixture, DamagedLogIsSetAsideAndANewOneTakesRows) {
    touch(data / "SEGLOG.DBF", "not a table at all");
    touch(data / "SEGLOG.DBT", "memo bytes");
    // The append itself notices the damage, sets the files aside and writes into a new log, so the
    // caller just sees success.
    ASSERT_TRUE(appendLogRow("14/12/2026", "primeira linha"));
    // Both files get the same stamp and so stay together as a pair.
    EXPECT_EQ(setAside(), (std::vector<std::string>{"LOG261214090000.DBF", "LOG261214090000.DBT"}));
    EXPECT_EQ(test::readFile(data / "LOG261214090000.DBF"), "not a table at all");
    EXPECT_EQ(test::readFile(data / "LOG261214090000.DBT"), "memo bytes");
    auto rows = readLog(data / "SEGLOG.DBF");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].DAT, "14/12/2026");
    EXPECT_EQ(rows[0].DES, "primeira linha");
}

TEST_F(LogFixture, DamagedLogHeldElsewhereIsLeftAlone) {
    touch(data / "SEGLOG.DBF", "not a table at all");
    touch(data / "SEGLOG.DBT", "memo bytes");
    // Another workstation has the file open (every opener holds this byte shared).
    dbf::os::File other = dbf::os::File::open((data / "SEGLOG.DBF").string(), false);
    // The last argument asks for a shared lock. It lasts until the test ends, so the log counts as
    // in use during the append.
    ASSERT_TRUE(other.tryLock(dbf::kExclusiveByte, 1, false));
    // The row is given up rather than moving a file that someone else has open.
    EXPECT_FALSE(appendLogRow("14/12/2026", "linha"));
    EXPECT_TRUE(setAside().empty());
    EXPECT_EQ(test::readFile(data / "SEGLOG.DBF"), "not a table at all");
}

TEST_F(LogFixture, AppendKeepsTheCurrentAreaAndOtherTables) {
    auto path = dbf::Table::create((data / "OUTRA.DBF").string(), {{"A", 'C', 3, 0}});
    // Area 1 is taken by another table first, to show that the log does not disturb it.
    areas::select(1);
    areas::open(path, "OUTRA", dbf::OpenMode::Shared);
    writeLog({{"10/12/2026", "antes"}});
    ASSERT_TRUE(appendLogRow("14/12/2026", "depois"));
    EXPECT_EQ(areas::current(), 1);
    EXPECT_EQ(areas::alias(1), "OUTRA");
    // Zero means that no area has the alias, so the log was closed again after the append.
    EXPECT_EQ(areas::byAlias("LOGS"), 0);
    auto rows = readLog(data / "SEGLOG.DBF");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].DES, "depois");
}

TEST_F(LogFixture, OpenLeavesTheLogAsLogs) {
    // No log exists yet, so this call has to create the table and its memo file as well as open
    // them.
    ASSERT_TRUE(ABRIU_SEGLOG());
    EXPECT_EQ(areas::alias(areas::current()), "LOGS");
    EXPECT_TRUE(fs::exists(data / "SEGLOG.DBF"));
    EXPECT_TRUE(fs::exists(data / "SEGLOG.DBT"));
    // Opened again: the same area.
    int a = areas::current();
    // Moves away from the log's area, so that the last check proves the second call comes back to
    // it.
    areas::select(0);
    ASSERT_TRUE(ABRIU_SEGLOG());
    EXPECT_EQ(areas::current(), a);
}

// A damaged number reads as 0 as before, but is told once per table and
// field: a log row and a box with the record and the bytes. A blank number
// is no damage.
TEST_F(LogFixture, DamagedNumberIsToldOncePerTableAndField) {
    writeLog({});
    const std::string p = dbf::Table::create((data / "COMDXO.DBF").string(),
                                             {{"VAL", 'N', 10, 2}, {"VAA", 'N', 10, 2}});
    {
        auto t = dbf::Table::open(p, dbf::OpenMode::Exclusive);
        // All four records start blank; the first gets 10.00 in VAL and the last stays blank to
        // show that blanks raise no notice.
        for (int i = 0; i < 4; ++i) t->appendBlank();
        t->goTo(1);
        t->setMoney(0, Money::fromCents(1000));
        t->close();
    }
    // Records 2 and 3 carry garbage in VAL, record 3 in VAA too; record 4 is blank.
    {
        std::string bytes = test::readFile(data / "COMDXO.DBF");
        // Bytes 8 and 9 of a DBF hold the header length, low byte first. The casts keep bytes
        // above 127 from turning negative. A record takes 21 bytes: the deletion mark and two
        // fields of 10.
        const std::size_t header = std::uint8_t(bytes[8]) | std::uint8_t(bytes[9]) << 8, rec = 21;
        // Record 2 begins one record length after the header; the added 1 skips its deletion mark
        // and lands on VAL.
        bytes.replace(header + rec * 1 + 1, 10, "  1O0.OO!!");
        bytes.replace(header + rec * 2 + 1, 10, "  1O0.OO!!");
        // VAA starts 11 bytes into the record, after the mark and the 10 bytes of VAL. Each
        // replacement is exactly as long as the field, so nothing after it moves.
        bytes.replace(header + rec * 2 + 11, 10, "abc       ");
        test::touch(data / "COMDXO.DBF", bytes);
    }
    installDamagedNumberNotice();
    // Names record 2, the first damaged VAL met. The same damage in record 3 gives no second
    // notice.
    const std::string told = "Número inválido na tabela COMDXO, campo VAL, registro 2: \"  1O0.OO!!\" foi lido como 0."
                             "\rCorrija o valor desse registro: totais e saldos não o incluem."_cp;
    s.ui.expectInfo(told);
    s.ui.expectInfo("Número inválido na tabela COMDXO, campo VAA, registro 3: \"abc       \" foi lido como 0."
                    "\rCorrija o valor desse registro: totais e saldos não o incluem."_cp);
    Money total;
    {
        auto t = dbf::Table::open(p, dbf::OpenMode::ReadOnly);
        // The table is read twice to show that the notices do not come again on the second pass.
        for (int pass = 0; pass < 2; ++pass)
            for (t->goTop(); !t->eof(); t->skip()) total = total + t->getMoney("VAL") + t->getMoney("VAA");
    }
    EXPECT_TRUE(s.ui.done());
    // Each pass adds 10.00 from record 1 and 0 for the damaged and blank values, so two passes
    // give 2000 cents.
    EXPECT_EQ(total, Money::fromCents(2000));
    const auto rows = readLog(data / "SEGLOG.DBF");
    // One row per box: VAL first, then VAA, in the order the scan meets them.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].DES, told);
    EXPECT_EQ(rows[0].DAT, "14/12/2026");
    // The handler is global and is taken out again, so that it does not stay in force for later
    // tests.
    dbf::setDamagedNumberHandler({});
}
