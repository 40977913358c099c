// The login on a real users table.
#include <gtest/gtest.h>

#include <fstream>

#include "framework/areas.h"
#include "framework/locks.h"
#include "framework/password.h"
#include "framework/tables.h"
#include "platform/dbf/table.h"
#include "platform/files/filelock.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "shell/login.h"
#include "shell/users_online.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using namespace rv;
namespace fs = std::filesystem;

namespace {

// Each test gets a fresh fixture with its own folders and users table. The path mapping and lock
// timing are shared by the whole process, so they are put back in TearDown.
struct LoginTable : ::testing::Test {
    rv::test::ScriptedRuntime s;
    rv::test::TempDir data{"dados"}, temp{"temp"};
    std::vector<std::string> ran;
    std::string oldPrivateRoot;

    void SetUp() override {
        oldPrivateRoot = pathMapping().privateRoot;
        pathMapping().privateRoot = temp.str() + "/C";
        // The trailing slash is needed because file names are appended directly to these two
        // values.
        s.rt.DIRE_REDE = data.str() + "/";
        s.rt.DIR_TEMP = temp.str() + "/";
        // Scheme number 1 with current key WYK, which is why converted records end up with CTR_USU
        // 1.
        s.rt.WCTR_USU = "01WYK";
        std::ofstream(data / "QVSEMNET");
        // Only records that it was called, so a test can see that the login ended the program.
        s.rt.routines.add("QVSAIR", [this](const std::vector<std::string>&) { ran.push_back("QVSAIR"); });
        // A users table as older installations have it: no CTR_USU, no HSH;
        // passwords scrambled with the older key.
        auto path = dbf::Table::create((data / "SEGUSU.DBF").string(), {{"USU", 'C', 8, 0}, {"SEN", 'C', 15, 0}});
        auto t = dbf::Table::open(path, dbf::OpenMode::Exclusive);
        // ASSERT_TRUE needs a function returning void and leaves only this lambda when it fails,
        // not SetUp.
        auto add = [&](const std::string& usu, const std::string& sen, bool del = false) {
            ASSERT_TRUE(t->appendBlank());
            t->setText("USU", usu);
            t->setText("SEN", sen);
            if (del) t->deleteRecord();
        };
        // The order fixes the record numbers the tests go to: 1 is ANA, 2 the deleted APAGADO, 3
        // BETO, who has no password.
        add("ANA", schemeStoredValue("ANA", "ABC", "VJ"));
        add("APAGADO", schemeStoredValue("APAGADO", "X", "VJ"), true);
        add("BETO", std::string(15, ' '));
        t->close();
        ASSERT_TRUE(areas::buildIndex(path, (data / "SEGUSU.NTX").string(), "USU"));
        // Keeps the tests that meet a lock short; the retries wait 10 ms each.
        lockTiming().retryWait = std::chrono::milliseconds(10);
    }
    // Runs even when an ASSERT ends the test early. The folders are removed only afterwards, with
    // the fixture's members, so the marker is logged off while they still exist.
    void TearDown() override {
        workstationMarker().logOff();
        pathMapping().privateRoot = oldPrivateRoot;
        lockTiming() = LockTiming();
        QVFECHAR("", 0);
    }

    // A second, shared handle, separate from the one the login uses; it can inspect the result or
    // play another workstation. The caller owns it.
    std::unique_ptr<dbf::Table> users() {
        return dbf::Table::open((data / "SEGUSU.DBF").string(), dbf::OpenMode::Shared);
    }
};

}  // namespace

// A single login takes ANA through two steps: SEN goes from the older key to the current one when
// the fields are added, then the password typed correctly is replaced by its hash.
TEST_F(LoginTable, OlderTableGetsItsFieldsAndTheRecordIsRewrittenHashed) {
    s.ui.expectDialog("SENHA", [](DialogDriver& d) { d.type("MUSUARIO", "ANA").type("XSEN", "ABC").press("&Ok"); });
    EXPECT_EQ(SENHA(), "ANA     ");
    EXPECT_EQ(s.rt.MUSU, "ANA     ");
    EXPECT_EQ(probeMarker(data / "ANA.USU"), MarkerState::Live);

    auto t = users();
    ASSERT_EQ(t->fieldCount(), 5);
    EXPECT_EQ(t->field(2), (dbf::FieldDef{"CTR_USU", 'N', 2, 0}));
    EXPECT_EQ(t->field(3), (dbf::FieldDef{"HSH", 'C', 100, 0}));
    EXPECT_EQ(t->field(4), (dbf::FieldDef{"TROCA", 'C', 1, 0}));
    EXPECT_EQ(t->recCount(), 3u);
    t->goTo(1);
    EXPECT_EQ(t->getText("SEN"), hashedSenFiller());
    EXPECT_EQ(t->getText("TROCA"), " ");  // no temporary password
    EXPECT_EQ(t->getInt("CTR_USU"), 1);
    // HSH comes back padded to its 100 characters, and verifyPassword has to accept it so.
    EXPECT_TRUE(verifyPassword("ABC", t->getText("HSH")));
    t->goTo(2);  // the deleted record keeps its place and its mark
    EXPECT_TRUE(t->deleted());
    EXPECT_EQ(t->getText("USU"), "APAGADO ");
    t->goTo(3);
    // A blank SEN means no password, so the conversion leaves it blank instead of scrambling it,
    // yet still marks the record with CTR_USU 1.
    EXPECT_EQ(t->getText("SEN"), std::string(15, ' '));
    EXPECT_EQ(t->getInt("CTR_USU"), 1);
    t->close();

    // An independent reader sees the same table.
    std::string out;
    // dbfread keeps deleted records out of t.records, so APAGADO is not printed. Only the first 15
    // characters of HSH are shown, exactly the length of the "$pbkdf2-sha256$" prefix, since the
    // rest is not fixed.
    ASSERT_EQ(rv::test::runProgram({"/usr/bin/python3", "-c",
                                    "import dbfread,sys\n"
                                    "t=dbfread.DBF(sys.argv[1],load=True,encoding='cp1252')\n"
                                    "print(t.field_names)\n"
                                    "for r in t.records: print(r['USU'], r['CTR_USU'], r['HSH'][:15])\n",
                                    (data / "SEGUSU.DBF").string()},
                                   &out),
              0);
    EXPECT_EQ(out,
              "['USU', 'SEN', 'CTR_USU', 'HSH', 'TROCA']\n"
              "ANA 1 $pbkdf2-sha256$\n"
              "BETO 1 \n");
}

TEST_F(LoginTable, ALockedRecordKeepsTheOldFormAndTheLoginGoesOn) {
    // Fields added by a first login that gives up.
    s.ui.expectDialog("SENHA", [](DialogDriver& d) { d.press("&Fim"); });
    // Giving up still converts the table, but with no password typed nothing can be hashed. This
    // must be finished before the record is locked below.
    SENHA();
    auto other = users();  // another workstation holds ANA's record
    other->goTo(1);
    ASSERT_TRUE(other->lockRecord());
    const std::string sen = other->getText("SEN");
    ASSERT_EQ(sen, schemeStoredValue("ANA", "ABC", "WYK"));  // converted to the current key

    // The password matches in its old form, so the login tries to rewrite the record and meets the
    // lock. The false answers no to trying again, and the user is let in all the same.
    s.ui.expectDialog("SENHA", [](DialogDriver& d) { d.type("MUSUARIO", "ANA").type("XSEN", "ABC").press("&Ok"); })
        .expectQuestion("Informações em uso por outro usuário"_cp + "\r(USUARIO)\rTenta atualizar novamente?",
                        false);
    EXPECT_EQ(SENHA(), "ANA     ");
    // Reads the record again, so the comparison is with the file and not with this handle's
    // earlier copy.
    other->refresh();
    EXPECT_EQ(other->getText("SEN"), sen);
    EXPECT_EQ(other->getText("HSH"), std::string(100, ' '));
    other->close();
}

TEST_F(LoginTable, TableInUseExclusivelyMeansNoLogin) {
    // Held open until the end of the test, so the login cannot open the table at any point.
    auto rebuild = dbf::Table::open((data / "SEGUSU.DBF").string(), dbf::OpenMode::Exclusive);
    // No SENHA dialog is scripted: the message comes before any name is asked for. It names the
    // table by its path without the extension.
    s.ui.expectInfo("Informações em uso por outro usuário"_cp + "\r" + data.str() + "/SEGUSU\rTente depois !");
    // An empty name is how SENHA reports that nobody logged in; QVSAIR must then have run exactly
    // once.
    EXPECT_EQ(SENHA(), "");
    EXPECT_EQ(ran, (std::vector<std::string>{"QVSAIR"}));
    EXPECT_FALSE(fs::exists(data / "ANA.USU"));
    rebuild->close();
}
