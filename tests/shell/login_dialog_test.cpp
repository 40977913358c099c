/*
 * Drives the login from SENHA_ON through scripted dialogs and checks what it leaves behind: the
 * user in the runtime, the password records, the marker files and the routines run by name. A test
 * queues the dialogs, questions and messages it expects before calling SENHA_ON, because that call
 * returns after the dialogs are done. The clock stands still unless a test advances it, and a
 * wrong password starts a wait, so a further try for that user needs the clock moved first. The
 * waits and the work-table names are also tested on their own.
 */
#include <gtest/gtest.h>

#include <QDialog>

#include <fstream>

#include "framework/password.h"
#include "framework/settings.h"
#include "platform/files/fileops.h"
#include "platform/files/filelock.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "shell/login.h"
#include "shell/login_password.h"
#include "shell/login_wait.h"
#include "platform/dbf/table.h"
#include "shell/users_online.h"
#include "tests/shell/memory_users.h"
#include "tests/support/geometry.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using namespace rv;
using rv::test::MemoryUsers;
namespace fs = std::filesystem;

namespace {

// Clears a field as a user does (select all, delete) and types anew.
DialogDriver& retype(DialogDriver& d, const std::string& field, const std::string& text) {
    // Sends real key presses to the field, which also moves the focus there; typeHere then types
    // wherever the focus is.
    d.key(field, Qt::Key_A, Qt::ControlModifier).key(Qt::Key_Delete);
    return d.typeHere(text);
}

// Creates the file or replaces its contents. Without text it makes an empty marker, whose presence
// is what counts.
void touch(const fs::path& p, const std::string& text = {}) { std::ofstream(p, std::ios::binary) << text; }

// Binary mode keeps the bytes as they are. A missing file reads as an empty string.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// SetUp puts this in the settings, and the reset test computes its code from the same value.
const char* kSecret = "segredo-da-instalacao";

// A workstation at its first login: data folder with the QVSEMNET marker (no
// network name pre-filled), a private temporary folder, a users table.
struct LoginFixture : ::testing::Test {
    rv::test::ScriptedRuntime s;
    rv::test::TempDir data{"dados"}, temp{"temp"};
    MemoryUsers users;
    std::vector<std::string> ran;  // routines run by name

    std::string oldPrivateRoot;

    void SetUp() override {
        oldPrivateRoot = pathMapping().privateRoot;
        // Process-wide mapping, moved into the temporary folder for the test and put back in
        // TearDown.
        pathMapping().privateRoot = temp.str() + "/C";
        s.rt.DIRE_REDE = data.str() + "/";
        s.rt.DIR_TEMP = temp.str() + "/";
        s.rt.QVDRIVE = data.str();
        // VELHO's record below is stored with the key VJ, and its test expects it converted to
        // WYK, the end of this value.
        s.rt.WCTR_USU = "01WYK";
        // The wait and reset-code tests depend on this fixed time, and it appears as (05:30) in
        // the event-log rows.
        s.rt.clock.fix(DateTime{Ymd{2026, 12, 17}, 5, 30, 0});
        s.rt.settings.set(kSettingResetSecret, kSecret);
        touch(data / "QVSEMNET");
        for (const char* n : {"BOTINI", "QVSAIR", "DEPOIS"}) {
            // The stub notes its name, so ran shows which routines were called and in what order.
            // The loop variable is captured by value because the lambda outlives the loop.
            s.rt.routines.add(n, [this, n](const std::vector<std::string>&) { ran.push_back(n); });
        }
        // Names are padded to eight characters. Three users have a hash, with a filler in the old
        // password field; VELHO still has the old form, a 0 flag and an empty hash, to exercise
        // the conversion.
        users.recs = {
            {"ANA     ", hashedSenFiller(), 1, hashPassword("ABC", 1000)},
            {"VELHO   ", schemeStoredValue("VELHO", "XYZ", "VJ"), 0, ""},
            {"DIRETOR ", hashedSenFiller(), 1, hashPassword("DIR", 1000)},
            {"MANAGER ", hashedSenFiller(), 1, hashPassword("SENHA", 1000)},
        };
    }
    void TearDown() override {
        // The marker is shared by the process and refers to files in the data folder, so it is
        // released before the fixture's folders are removed.
        workstationMarker().logOff();
        pathMapping().privateRoot = oldPrivateRoot;
    }

    static rv::ScriptedUi::Act logIn(const std::string& user, const std::string& pwd,
                                      const std::string& button = "&Ok") {
        // Copies the arguments, since the action runs later, when the dialog opens, and the
        // caller's temporaries are gone by then.
        return [=](DialogDriver& d) {
            d.type("MUSUARIO", user).type("XSEN", pwd).press(button);
        };
    }
};

}  // namespace

// A complete first login. The routine given first runs before the one given last, the user is set
// in both runtime fields, and the .USU marker stays held while .US1 names the workstation.
TEST_F(LoginFixture, GoodLoginRunsTheStepsAndHoldsTheMarker) {
    s.ui.expectDialog("Entrada no sistema - ZIRirurarozev", [](DialogDriver& d) {
        EXPECT_EQ(d.text("MUSUARIO"), "        ");  // QVSEMNET: nothing pre-filled
        // Nothing covers or cuts anything, and nothing lies outside.
        EXPECT_EQ(test::layoutProblems(d.dialog()), std::vector<std::string>{});
        EXPECT_EQ(d.labels(), (std::vector<std::string>{"Usuário"_cp, "Senha"}));
        EXPECT_EQ(d.buttons(), (std::vector<std::string>{"&Ok", "&Senha", "&Fim"}));
        d.type("MUSUARIO", "ana").type("XSEN", "abc").press("&Ok");  // typed in upper case
    });
    EXPECT_EQ(SENHA_ON(&users, "BOTINI", "DEPOIS"), "ANA     ");
    EXPECT_EQ(s.rt.MUSU, "ANA     ");
    EXPECT_EQ(s.rt.XXUSU, "ANA     ");
    EXPECT_EQ(s.rt.ANDAR, "O");
    EXPECT_EQ(ran, (std::vector<std::string>{"BOTINI", "DEPOIS"}));
    EXPECT_EQ(probeMarker(data / "ANA.USU"), MarkerState::Live);
    EXPECT_EQ(readAll(data / "ANA.US1"), workstationName());
    EXPECT_EQ(s.rt.DIR_TEMP, temp.str() + "/");  // no marker: the folder stays
}

// The focus tells which entry was refused: the user field for an unknown name, the password field
// for a wrong password. The unknown name starts no wait for ANA, who is tried at once.
TEST_F(LoginFixture, WrongPasswordAndUnknownUserKeepTheDialogOpen) {
    s.ui.expectDialog("SENHA", [&](DialogDriver& d) {
            d.type("MUSUARIO", "NINGUEM").type("XSEN", "ABC").press("&Ok");
            EXPECT_EQ(d.dialog().focusWidget(), d.field("MUSUARIO"));
            retype(d, "MUSUARIO", "ANA").type("XSEN", "ABD").press("&Ok");
            EXPECT_EQ(d.dialog().focusWidget(), d.field("XSEN"));
            EXPECT_EQ(d.text("XSEN"), "");  // emptied after the refusal
            // One wrong password costs a wait of one second; without this step the right password
            // would be refused too.
            s.rt.clock.advanceSeconds(1);
            d.type("XSEN", "ABC").press("&Ok");
        })
        .expectInfo("Usuário não cadastrado !!!"_cp)
        .expectInfo("Senha não confere"_cp);
    EXPECT_EQ(SENHA_ON(&users, "BOTINI"), "ANA     ");
    EXPECT_EQ(s.rt.MUSU, "ANA     ");
}

TEST_F(LoginFixture, OldRecordIsRewrittenHashedAfterTheGoodLoginOnly) {
    // A copy, because the login rewrites the record it comes from.
    const std::string old = users.at("VELHO").SEN;
    s.ui.expectDialog("SENHA", [&](DialogDriver& d) {
            // The wrong password shows that the two stages are separate: conversion to the current
            // key happens when the login starts, while the hash waits for a password that matches.
            d.type("MUSUARIO", "VELHO").type("XSEN", "XYW").press("&Ok");
            // Converted to the current key at the start, not yet hashed.
            EXPECT_EQ(users.at("VELHO").SEN, schemeStoredValue("VELHO", "XYZ", "WYK"));
            EXPECT_EQ(users.at("VELHO").HSH, "");
            s.rt.clock.advanceSeconds(1);
            d.type("XSEN", "XYZ").press("&Ok");
        })
        .expectInfo("Senha não confere"_cp);
    EXPECT_EQ(SENHA_ON(&users), "VELHO   ");
    EXPECT_NE(users.at("VELHO").SEN, old);
    EXPECT_EQ(users.at("VELHO").SEN, hashedSenFiller());
    EXPECT_TRUE(verifyPassword("XYZ", users.at("VELHO").HSH));
}

// The call returns the name typed, DIRETOR, but the runtime user and the marker are MANAGER's. The
// first try uses MANAGER's password and must fail, which proves that DIRETOR's own record is the
// one checked.
TEST_F(LoginFixture, DiretorLogsOnAsManagerWithItsOwnPassword) {
    // MANAGER's password is not DIRETOR's.
    s.ui.expectDialog("SENHA", [&](DialogDriver& d) {
            d.type("MUSUARIO", "DIRETOR").type("XSEN", "SENHA").press("&Ok");
            s.rt.clock.advanceSeconds(1);
            d.type("XSEN", "DIR").press("&Ok");
        })
        .expectInfo("Senha não confere"_cp);
    EXPECT_EQ(SENHA_ON(&users), "DIRETOR ");
    EXPECT_EQ(s.rt.MUSU, "MANAGER ");
    EXPECT_EQ(probeMarker(data / "MANAGER.USU"), MarkerState::Live);
}

TEST_F(LoginFixture, ManagerResetCodeLeadsToANewPasswordTypedTwice) {
    // Computed from the same fixed clock and secret that the login uses, so both sides arrive at
    // the same code.
    const std::string code = resetCode(s.rt.clock.now(), kSecret);
    s.ui.expectDialog("SENHA", logIn("MANAGER", code))
        .expectQuestion("Deseja MESMO trocar a senha do MANAGER?", true)
        .expectDialog("Troca de Senha", [](DialogDriver& d) {
            EXPECT_EQ(d.labels()[0], " Usuário: MANAGER "_cp);
            // Each refused &Ok shows its message and leaves the dialog open, so one action can go
            // through blank, different and equal entries in turn.
            d.press("&Ok");  // nothing typed
            d.type("NOVA", "NOVA1").type("CONFIRMA", "NOVA2").press("&Ok");
            d.type("NOVA", "NOVA1").type("CONFIRMA", "NOVA1").press("&Ok");
        })
        .expectInfo("A nova senha não pode ficar em branco"_cp)
        .expectInfo("As senhas digitadas não conferem"_cp);
    EXPECT_EQ(SENHA_ON(&users), "MANAGER ");
    EXPECT_EQ(s.rt.ANDAR, "S");
    EXPECT_TRUE(verifyPassword("NOVA1", users.at("MANAGER").HSH));
    // The code opens the way to a change and must not itself become the password.
    EXPECT_FALSE(verifyPassword(code, users.at("MANAGER").HSH));
}

// The wait doubles from the first failure, 1, 2, 4, 8, 16, and the sixth would be 32 but is cut to
// 30. The case of 20 failures shows that the limit also holds far beyond that point.
TEST(LoginWait, GrowsWithEachWrongPasswordUpToHalfAMinute) {
    const std::vector<std::pair<int, int>> cases = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 8}, {5, 16}, {6, 30}, {20, 30}};
    for (const auto& [failures, wait] : cases) EXPECT_EQ(waitAfterFailures(failures), wait) << failures;
}

// The count of wrong passwords is the user's own: a 0600 file of the
// private folder, never readable by other users of the machine.
TEST(LoginWait, KeptInAPrivateFile) {
    test::ScriptedRuntime s;
    test::TempDir data("waitdata");
    s.rt.DIRE_REDE = data.str() + "/";
    const DateTime now{{2026, 12, 17}, 10, 0, 0};
    EXPECT_EQ(noteWrongPassword("ANA", now), 1);
    EXPECT_EQ(noteWrongPassword("ANA", now), 2);
    // Both failures have the same time, so the whole wait for two of them, 2 seconds, is still
    // left.
    EXPECT_EQ(loginWaitLeft("ANA", now), 2);
    const fs::path file = privateStateFile("LOGIN");
    ASSERT_TRUE(fs::exists(file));
    // Compares all nine permission bits, so an extra right for anyone fails as surely as a missing
    // one.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    clearWrongPasswords("ANA");
    EXPECT_EQ(loginWaitLeft("ANA", now), 0);
}

// In seconds from the start: wrong at 0, wait 1; wrong at 1, wait 2; refused at 2 with 1 left;
// wrong at 3, wait 4; refused at 6 with 1 left; accepted at 7. A try made during the wait neither
// adds to the count nor starts the wait again.
TEST_F(LoginFixture, WrongPasswordsBringGrowingLoggedWaitsAndTheRightOneStillWorks) {
    // Reads the log's texts once the login has finished. No table yet means no rows.
    const auto logRows = [&] {
        std::vector<std::string> rows;
        if (!fs::exists(data / "SEGLOG.DBF")) return rows;
        auto t = dbf::Table::open((data / "SEGLOG.DBF").string());
        for (t->goTop(); !t->eof(); t->skip()) rows.push_back(t->getMemo("DES"));
        return rows;
    };
    s.ui.expectDialog("SENHA", [&](DialogDriver& d) {
            d.type("MUSUARIO", "ANA").type("XSEN", "AB1").press("&Ok");   // wait 1
            s.rt.clock.advanceSeconds(1);
            d.type("XSEN", "AB2").press("&Ok");                           // wait 2
            s.rt.clock.advanceSeconds(1);
            d.type("XSEN", "ABC").press("&Ok");   // too soon: not even checked
            EXPECT_EQ(d.text("XSEN"), "");
            s.rt.clock.advanceSeconds(1);
            d.type("XSEN", "AB3").press("&Ok");                           // wait 4
            s.rt.clock.advanceSeconds(3);
            d.type("XSEN", "ABC").press("&Ok");
            s.rt.clock.advanceSeconds(1);
            d.type("XSEN", "ABC").press("&Ok");
        })
        .expectInfo("Senha não confere"_cp)
        .expectInfo("Senha não confere"_cp)
        .expectInfo("Aguarde 1 segundo antes de tentar de novo a senha de ANA.")
        .expectInfo("Senha não confere"_cp)
        .expectInfo("Aguarde 1 segundo antes de tentar de novo a senha de ANA.");
    EXPECT_EQ(SENHA_ON(&users), "ANA     ");
    // One row of the event log per wrong password, none for the refused tries.
    const auto rows = logRows();
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].rfind("SENHA ERRADA p/ ANA (05:30) ", 0), 0u) << rows[i];
        EXPECT_NE(rows[i].find(workstationName()), std::string::npos) << rows[i];
        // The attempt numbers run 1, 2, 3 without a gap, so the refused tries were not counted.
        EXPECT_NE(rows[i].find("tentativa " + std::to_string(i + 1)), std::string::npos) << rows[i];
    }
    EXPECT_EQ(loginWaitLeft("ANA", s.rt.clock.now()), 0);

    // The good login ended the count; the waits are per user.
    s.ui.expectDialog("SENHA", [&](DialogDriver& d) {
            d.type("MUSUARIO", "ANA").type("XSEN", "XX1").press("&Ok");
            retype(d, "MUSUARIO", "DIRETOR").type("XSEN", "DIR").press("&Ok");  // another user: no wait
        })
        .expectInfo("Senha não confere"_cp);
    // A later login in the same run, marked by INICIO, with blanks where no routine is to be
    // called.
    EXPECT_EQ(SENHA_ON(&users, " ", " ", "INICIO"), "DIRETOR ");
    // DIRETOR's success leaves ANA's own wait in place, one second after her single new failure.
    EXPECT_EQ(loginWaitLeft("ANA", s.rt.clock.now()), 1);
    EXPECT_EQ(loginWaitLeft("DIRETOR", s.rt.clock.now()), 0);
}

TEST_F(LoginFixture, ResetCodeNeverComesFromTheSharedFolder) {
    // Someone who can write the shared folder plants a secret of his own
    // in its settings file and computes the hour's code from it.
    const std::string planted = "segredo-de-quem-le-a-pasta";
    touch(data / kSettingsFileName, std::string(kSettingResetSecret) + "=" + planted + "\n");
    // Both cases matter: the shared file must neither replace the machine's secret nor supply one
    // where the machine has none.
    for (const bool machineHasOne : {true, false}) {
        SCOPED_TRACE(machineHasOne);
        s.rt.settings = Settings{};
        if (machineHasOne) s.rt.settings.set(kSettingResetSecret, kSecret);
        // Loads the planted file with the installation scope. The next check shows that its reset
        // secret was not taken over.
        loadSettings(SettingsScope::Installation, data.str(), s.rt.settings);
        EXPECT_EQ(resetSecret(), machineHasOne ? kSecret : "");
        const std::string forged = resetCode(s.rt.clock.now(), planted);
        s.ui.expectDialog("SENHA", [&](DialogDriver& d) {
                // The forged code counts as an ordinary wrong password, so the dialog stays open
                // and has to be closed with &Fim.
                d.type("MUSUARIO", "MANAGER").type("XSEN", forged).press("&Ok");
                d.press("&Fim");
            })
            .expectInfo("Senha não confere"_cp);
        SENHA_ON(&users);  // no question, no password change dialog
        EXPECT_NE(s.rt.ANDAR, "S");
        EXPECT_TRUE(verifyPassword("SENHA", users.at("MANAGER").HSH));
        // Longer than the greatest wait of 30 seconds, so the second pass is not refused for being
        // too soon.
        s.rt.clock.advanceSeconds(60);
    }
}

// Answering no to the question and giving up in the change dialog both end in a normal login with
// the old password still valid.
TEST_F(LoginFixture, SenhaButtonLogsInWhetherOrNotThePasswordChanged) {
    s.ui.expectDialog("SENHA", logIn("ANA", "ABC", "&Senha"))
        .expectQuestion("Deseja mesmo trocar de SENHA ?", false);
    EXPECT_EQ(SENHA_ON(&users), "ANA     ");
    EXPECT_EQ(s.rt.ANDAR, "S");
    EXPECT_TRUE(verifyPassword("ABC", users.at("ANA").HSH));

    s.ui.expectDialog("SENHA", logIn("ANA", "ABC", "&Senha"))
        .expectQuestion("Deseja mesmo trocar de SENHA ?", true)
        .expectDialog("TROCA", [](DialogDriver& d) { d.press("&Desistir"); });
    EXPECT_EQ(SENHA_ON(&users, " ", " ", "INICIO"), "ANA     ");
    EXPECT_TRUE(verifyPassword("ABC", users.at("ANA").HSH));
}

// Giving up after an earlier login removes the user's marker files and her work tables, whatever
// their extension.
TEST_F(LoginFixture, FimEndsTheProgramAndRemovesTheWorkTables) {
    // ANA is logged on; "Novo usuário" opens the dialog again and she gives up.
    s.ui.expectDialog("SENHA", logIn("ANA", "ABC"));
    SENHA_ON(&users, "BOTINI");
    ASSERT_EQ(probeMarker(data / "ANA.USU"), MarkerState::Live);
    // Three names follow the patterns of userWorkTables for ANA. BETO's table has to survive.
    touch(temp / "ANA.DBF");
    touch(temp / "ANA11111.CDX");
    touch(temp / "AAANAAAA.FPT");
    touch(temp / "BETO.DBF");
    // Drops the BOTINI of the first login, so the list below belongs to the second call alone.
    ran.clear();

    s.ui.expectDialog("SENHA", [](DialogDriver& d) { d.press("&Fim"); });
    // Here the result is eight blanks, while the first-login case in the next test gives an empty
    // string.
    EXPECT_EQ(SENHA_ON(&users, "BOTINI", " ", "INICIO"), "        ");
    EXPECT_EQ(ran, (std::vector<std::string>{"BOTINI", "QVSAIR"}));
    EXPECT_EQ(s.rt.MUSU, "ANA     ");  // the previous user, for the exit
    EXPECT_FALSE(fs::exists(data / "ANA.USU"));
    EXPECT_FALSE(fs::exists(data / "ANA.US1"));
    EXPECT_FALSE(fs::exists(temp / "ANA.DBF"));
    EXPECT_FALSE(fs::exists(temp / "ANA11111.CDX"));
    EXPECT_FALSE(fs::exists(temp / "AAANAAAA.FPT"));
    EXPECT_TRUE(fs::exists(temp / "BETO.DBF"));
}

// Escape ends the program as &Fim does: QVSAIR runs and no user is returned.
TEST_F(LoginFixture, ClosingTheDialogEndsTheProgram) {
    s.ui.expectDialog("SENHA", [](DialogDriver& d) { d.escape(); });
    EXPECT_EQ(SENHA_ON(&users), "");
    EXPECT_EQ(ran, (std::vector<std::string>{"QVSAIR"}));
}

// The script presses &Ok without typing, so the login can succeed only if the password was filled
// in from the setting.
TEST_F(LoginFixture, ManagerMarkerPrefillsTheDefaultPassword) {
    touch(data / "QV_MANAG");
    s.rt.settings.set(kSettingDefaultPassword, "PADRA");
    // Gives MANAGER the default password; the record made in SetUp has another one, which would be
    // refused.
    users.at("MANAGER") = {"MANAGER ", hashedSenFiller(), 1, hashPassword("PADRA", 1000)};
    s.ui.expectDialog("SENHA", [](DialogDriver& d) {
        EXPECT_EQ(d.text("MUSUARIO"), "MANAGER ");
        d.press("&Ok");
    });
    EXPECT_EQ(SENHA_ON(&users), "MANAGER ");
}

TEST_F(LoginFixture, NetworkUserNameIsPrefilledWithoutQvsemnet) {
    // Removing the marker lets the login look at the system user's name, which is offered only
    // when that user has a record.
    fs::remove(data / "QVSEMNET");
    s.ui.expectDialog("SENHA", [](DialogDriver& d) {
        EXPECT_EQ(d.text("MUSUARIO"), "        ");  // the system user has no record here
        d.escape();
    });
    SENHA_ON(&users);
}

// With QVUSTEMP.QVI in the data folder the temporary folder moves to TEMP_ANA and a sub-folder
// below it. QVFUNTEL.QVI has to be carried along with its contents, and the folder must give no
// rights to group or others.
TEST_F(LoginFixture, PerUserTemporaryFolderStaysPrivate) {
    touch(data / "QVUSTEMP.QVI");
    touch(temp / "QVFUNTEL.QVI", "3");
    s.rt.routines.add("SEG900COR", [this](const std::vector<std::string>&) { ran.push_back("SEG900COR"); });
    s.ui.expectDialog("SENHA", logIn("ANA", "ABC"));
    SENHA_ON(&users);
    EXPECT_EQ(ran, (std::vector<std::string>{"SEG900COR"}));  // the user's look, from the new folder
    const std::string own = temp.str() + "/TEMP_ANA/";
    ASSERT_EQ(s.rt.DIR_TEMP.substr(0, own.size()), own);
    EXPECT_EQ(s.rt.DIR_TEMP.size(), own.size() + 4);  // program sub-folder "XXX/"
    EXPECT_EQ(readAll(fs::path(s.rt.DIR_TEMP) / "QVFUNTEL.QVI"), "3");
    EXPECT_EQ(fs::status(own).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

// The trimmed name comes first, then the name filled up to eight characters with a digit or W, as
// in ANA11111, and last a special eight-character form.
TEST(LoginWorkTables, NamesOfAUser) {
    EXPECT_EQ(userWorkTables("ANA     "),
              (std::vector<std::string>{"ANA", "ANA11111", "ANA22222", "ANA33333", "ANA44444", "ANA55555",
                                        "ANA66666", "ANA77777", "ANA88888", "ANA99999", "ANAWWWWW",
                                        "AAANAAAA"}));
    // A name of eight characters leaves no room for the fill, so the second entry equals the name
    // itself.
    EXPECT_EQ(userWorkTables("ROBERTO1")[1], "ROBERTO1");
    // A blank user gives no names at all, so a clean-up with nobody logged on has nothing to
    // delete.
    EXPECT_TRUE(userWorkTables("        ").empty());
}
