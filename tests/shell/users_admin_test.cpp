// The user administration driven as the administrator uses it: the window,
// its dialogs, and the users table and rights read back from the files.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QTableView>
#include <QtTest/QTest>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "framework/areas.h"
#include "framework/browse.h"
#include "framework/rights.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "shell/login.h"
#include "shell/login_password.h"
#include "shell/setup.h"
#include "shell/startup.h"
#include "shell/users_online.h"
#include "shell/users_admin.h"
#include "tests/support/installation.h"
#include "tests/support/scriptedui.h"

using namespace rv;
namespace fs = std::filesystem;

namespace {

// One live record of SEGUSU as users() reads it back: the trimmed HSH text, and whether TROCA
// holds "S", the mark of a password that must be changed at the next login.
struct UserRow {
    std::string HSH;
    bool temporary = false;
};

// A data folder with its own scripted runtime, and helpers that read results back from the DBF
// files instead of from the window under test. The destructor body runs before the members go, so
// the work areas are closed while both the folder and the runtime still exist.
struct AdminFolder {
    test::ScriptedRuntime s;
    test::Installation inst{"users"};

    AdminFolder() {
        s.rt.WCTR_USU = defaultWCTR_USU();
        // An empty routine under this name lets code that runs QVSAIR go on without any effect on
        // the test process.
        s.rt.routines.add("QVSAIR", [](const std::vector<std::string>&) {});
        // The unnamed stream creates the file empty and closes it at the end of the statement, so
        // nothing but its presence in the data folder can matter.
        std::ofstream(fs::path(inst.data) / "QVSEMNET");
    }
    ~AdminFolder() { rt().areas.closeAll(); }

    // Users and rights as the files hold them.
    std::map<std::string, UserRow> users() {
        // Work areas are closed first, so the table is opened and read apart from them. A test
        // that calls a helper such as this one in mid-course must call openUserTables() again
        // before it uses the user functions.
        rt().areas.closeAll();
        std::map<std::string, UserRow> out;
        auto t = dbf::Table::open(inst.data + "SEGUSU.DBF");
        for (t->goTop(); !t->eof(); t->skip()) {
            // A deleted record stays in the file until it is packed, so it has to be skipped for a
            // removed user to count as absent.
            if (t->deleted()) continue;
            // Names lose their padding here, so the tests look up "ANA" and not "ANA     ". If two
            // live records had the same name, the later one would replace the earlier in the map.
            out[alltrim(t->getText("USU"))] = {alltrim(t->getText("HSH")), t->getText("TROCA") == "S"};
        }
        return out;
    }
    // The option codes one user holds, in a set: the order of the records does not matter, and a
    // code recorded twice would show once. COD is kept as the field gives it, without trimming.
    std::set<std::string> rights(const std::string& usu) {
        rt().areas.closeAll();
        std::set<std::string> out;
        auto t = dbf::Table::open(inst.data + "SEGOPC.DBF");
        for (t->goTop(); !t->eof(); t->skip())
            if (!t->deleted() && alltrim(t->getText("USU")) == usu) out.insert(t->getText("COD"));
        return out;
    }
    // A user with a password and rights, written as the administration does.
    void addUser(const std::string& usu, const std::string& pwd, const std::vector<std::string>& codes) {
        // A failed ASSERT leaves this helper and not the calling test, which would then go on with
        // an incomplete user.
        ASSERT_TRUE(openUserTables());
        // The rv:: prefix is needed because the member of the same name hides the free function.
        ASSERT_TRUE(rv::addUser(usu, pwd));
        for (const auto& c : codes) ASSERT_TRUE(grantRight(usu, c));
        // Leaves no area open, so that the window which follows opens its tables itself.
        rt().areas.closeAll();
    }
    // Checks a password with the same matchPassword the program provides, on the hash read from
    // the file. A missing user yields an empty row through operator[], so existence has to be
    // checked with users().
    bool passwordIs(const std::string& usu, const std::string& pwd) {
        auto u = users();
        // The name is padded to eight characters, the width user codes have elsewhere in these
        // tests: "ANA" becomes "ANA     ".
        UserPassword rec{padr(usu, 8), hashedSenFiller(), 1, u[usu].HSH};
        return matchPassword(rec, pwd, passwordScheme()) == PasswordMatch::Matched;
    }
};

// Gives null when the dialog has no list of that name, so callers assert the result before they
// use it.
QvBrowse* listOf(DialogDriver& d, const char* name) { return d.dialog().findChild<QvBrowse*>(name); }

// In the window: the user's row chosen, then a button.
ScriptedUi::Act onUser(const std::string& usu, const std::string& button) {
    // The action runs only later, when the scripted dialog opens, so the name and the button are
    // captured by value; references to temporary strings would be dead by then.
    return [=](DialogDriver& d) {
        QvBrowse* list = listOf(d, "USUARIOS");
        ASSERT_NE(list, nullptr);
        // The key is padded to full width, so "MANAGER" is sought with its trailing blank and
        // differs from a longer code such as "MANAGER2".
        ASSERT_TRUE(list->seekNear(padr(usu, 8)));
        d.press(button);
    };
}
ScriptedUi::Act press(const std::string& button) {
    return [=](DialogDriver& d) { d.press(button); };
}
ScriptedUi::Act typeName(const std::string& name) {
    return [=](DialogDriver& d) { d.type("NOME", name).press("&Ok"); };
}
ScriptedUi::Act typePasswords(const std::string& a, const std::string& b) {
    return [=](DialogDriver& d) { d.type("NOVA", a).type("CONFIRMA", b).press("&Ok"); };
}

}  // namespace

// "MANAGER2" fills all eight characters and begins with the manager's name, so a comparison of the
// first seven would let it in. No dialog is scripted: the refusal has to come before the window,
// and no table may stay open.
TEST(UserAdministration, OnlyTheManagerOpensIt) {
    AdminFolder f;
    f.s.rt.MUSU = "MANAGER2";
    f.s.ui.expectInfo("Somente o MANAGER pode\racessar esta opção !!!"_cp);
    SEG900();
    EXPECT_TRUE(areas::open().empty());
}

TEST(UserAdministration, OffersTheMailAccountAndComesBack) {
    AdminFolder f;
    int runs = 0;
    f.s.rt.routines.add("SEG900SM", [&](const std::vector<std::string>&) { ++runs; });
    // SEG900 is expected twice because the button closes the window, the routine runs, and the
    // window comes back. The second showing is the one that is left with "&Sair".
    f.s.ui.expectDialog("SEG900", press("&Internet")).expectDialog("SEG900", press("&Sair"));
    SEG900();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(f.s.ui.done());
}

TEST(UserAdministration, NewUserGetsATemporaryPasswordAndTheRightsChosen) {
    AdminFolder f;
    const auto& codes = optionCodes();
    // The script follows the order in which windows and messages open. The mismatch message
    // appears while SEG9001S is still on screen, so it is listed after that dialog and before the
    // first option dialog.
    f.s.ui.expectDialog("SEG900", press("&Novo"))
        .expectDialog("SEG9001N", typeName("ana"))  // taken in capitals
        .expectDialog("SEG9001S", [](DialogDriver& d) {
            EXPECT_EQ(fromQ(d.dialog().windowTitle()), "Nova Senha p/ ANA");
            d.type("NOVA", "AB1").type("CONFIRMA", "AB2").press("&Ok");  // told, stays
            d.type("NOVA", "AB1").type("CONFIRMA", "AB1").press("&Ok");
        })
        .expectInfo("As senhas digitadas não conferem"_cp)
        // One dialog per option, in code order: yes, yes, no, then stop.
        .expectDialog("SEG9001O", press("&Sim"))
        .expectDialog("SEG9001O", press("&Sim"))
        .expectDialog("SEG9001O", press("&Não"_cp))
        .expectDialog("SEG9001O", press("&Encerrar"))
        .expectDialog("SEG900", press("&Sair"));
    SEG900();
    EXPECT_TRUE(f.s.ui.done());

    auto users = f.users();
    ASSERT_TRUE(users.count("ANA"));
    EXPECT_TRUE(users["ANA"].temporary);
    EXPECT_TRUE(f.passwordIs("ANA", "AB1"));
    EXPECT_FALSE(f.passwordIs("ANA", defaultPassword()));
    // Two options accepted, the third declined, and the fourth dialog used to stop: only the first
    // two codes are recorded. Stopping keeps what was already granted.
    EXPECT_EQ(f.rights("ANA"), (std::set<std::string>{codes[0].first, codes[1].first}));
    EXPECT_TRUE(areas::open().empty());
}

TEST(UserAdministration, UserCodesThatCannotNameFilesOrImitateTheAdministratorAreRefused) {
    struct Case {
        std::string typed;
        std::string message;  // empty: nothing happens (blank name)
    };
    const std::string letters = "Usuário deve ter somente letras e números"_cp;
    const std::string reserved = "Este nome é reservado pelo sistema; escolha outro"_cp;
    // Six codes fail on a character, with the blank inside "A B" counted as one. Four are made of
    // valid characters but are reserved. MANAGER gets the message for an existing user and not the
    // reserved one, and an empty name gives no message.
    const std::vector<Case> cases = {
        {"AN.A", letters},      {"A/B", letters},         {"A-B", letters},    {"A&B", letters},
        {"A B", letters},       {"A_B", letters},         {"MANAGER2", reserved}, {"DIRETORA", reserved},
        {"SEGUSU", reserved},   {"COMDXO", reserved},     {"MANAGER", "Usuário ja cadastrado"_cp}, {"", ""},
    };
    AdminFolder f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        f.s.ui.expectDialog("SEG900", press("&Novo")).expectDialog("SEG9001N", typeName(c.typed));
        if (!c.message.empty()) f.s.ui.expectInfo(c.message);
        // After a refusal or a blank name control returns to the main window, with no password
        // dialog between, so the next thing scripted is leaving it.
        f.s.ui.expectDialog("SEG900", press("&Sair"));
        SEG900();
        EXPECT_TRUE(f.s.ui.done());
    }
    // One folder serves all twelve attempts, so this single count shows that none of them added a
    // user.
    EXPECT_EQ(f.users().size(), 1u);  // MANAGER alone
}

TEST(UserAdministration, CopyGivesTheRightsOfTheSourceAndLeavesItAlone) {
    AdminFolder f;
    f.addUser("ANA", "PW1", {"01", "36", "51"});
    // BIA holds a different right, to show that the copy takes the chosen user's codes and leaves
    // other users' records unchanged.
    f.addUser("BIA", "PW2", {"60"});
    f.s.ui.expectDialog("SEG900", onUser("ANA", "&Copiar"))
        .expectDialog("SEG9001N", typeName("CAIXA"))
        .expectQuestion("Deseja mesmo copiar as seguranças\rde ANA para CAIXA?"_cp, true)
        .expectDialog("SEG9001S", typePasswords("XY9", "XY9"))
        .expectInfo("Criado CAIXA com as mesmas\rpermissões de ANA\rA senha provisória será trocada no primeiro acesso"_cp)
        .expectDialog("SEG900", press("&Sair"));
    SEG900();
    // The copied user receives exactly ANA's three codes, but the password typed in the dialog and
    // a temporary mark of its own; ANA keeps PW1.
    EXPECT_EQ(f.rights("CAIXA"), (std::set<std::string>{"01", "36", "51"}));
    EXPECT_EQ(f.rights("ANA"), (std::set<std::string>{"01", "36", "51"}));
    EXPECT_EQ(f.rights("BIA"), (std::set<std::string>{"60"}));
    EXPECT_TRUE(f.passwordIs("ANA", "PW1"));
    EXPECT_TRUE(f.passwordIs("CAIXA", "XY9"));
    EXPECT_TRUE(f.users()["CAIXA"].temporary);

    // Said no: nothing is made.
    f.s.ui.expectDialog("SEG900", onUser("ANA", "&Copiar"))
        .expectDialog("SEG9001N", typeName("DUDU"))
        .expectQuestion("Deseja mesmo copiar as seguranças\rde ANA para DUDU?"_cp, false)
        .expectDialog("SEG900", press("&Sair"));
    // The question comes before the password dialog, so after "no" no SEG9001S is scripted and the
    // window simply returns.
    SEG900();
    EXPECT_FALSE(f.users().count("DUDU"));
}

TEST(UserAdministration, DeletingKeepsTheLastAdministrator) {
    struct Case {
        std::vector<std::string> others;  // users besides MANAGER
        std::string target;
        std::string refusal;  // empty: confirmed and deleted
    };
    // MANAGER and DIRETOR both count as administrators, and one may go while the other stays. With
    // only ANA besides, MANAGER is refused; with DIRETOR present, MANAGER can be deleted. An
    // ordinary user can always go in these cases.
    const std::vector<Case> cases = {
        {{}, "MANAGER", "MANAGER não pode ser ELIMINADO"_cp},
        {{"ANA"}, "MANAGER", "MANAGER não pode ser ELIMINADO"_cp},
        {{"DIRETOR"}, "MANAGER", ""},
        {{"DIRETOR"}, "DIRETOR", ""},
        {{"ANA"}, "ANA", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // A new folder for each case, since a deletion would change who is left for the next one.
        AdminFolder f;
        for (const auto& o : c.others) f.addUser(o, "PW1", {"01", "36"});
        f.s.ui.expectDialog("SEG900", onUser(c.target, "&Excluir"));
        if (!c.refusal.empty()) {
            f.s.ui.expectInfo(c.refusal);
        } else {
            f.s.ui.expectQuestion("Deseja mesmo ELIMINAR este Usuário?"_cp, true);
        }
        f.s.ui.expectDialog("SEG900", press("&Sair"));
        SEG900();
        EXPECT_EQ(f.users().count(c.target), c.refusal.empty() ? 0u : 1u);
        // Deleting a user must take the rights along, or a later user of the same name would
        // inherit them.
        if (c.refusal.empty()) { EXPECT_TRUE(f.rights(c.target).empty()); }
        // The administrator's own rights stay whoever was deleted.
        if (c.target != "MANAGER") { EXPECT_EQ(f.rights("MANAGER").size(), optionCodes().size()); }
    }

    // DIRETOR alone (an older folder): it stays.
    AdminFolder f;
    f.addUser("DIRETOR", "PW1", {});
    // These functions work on the open user tables. MANAGER can be deleted here only because
    // DIRETOR was added just before, which leaves DIRETOR as the last administrator.
    ASSERT_TRUE(openUserTables());
    ASSERT_TRUE(deleteUser("MANAGER"));
    EXPECT_EQ(deleteRefusal("DIRETOR"), "DIRETOR pode ser ELIMINADO se existir MANAGER");
    // The deletion itself refuses too, so the rule holds for callers that never asked
    // deleteRefusal() for the message.
    EXPECT_FALSE(deleteUser("DIRETOR"));
    rt().areas.closeAll();
    EXPECT_EQ(f.users().count("DIRETOR"), 1u);
}

TEST(UserAdministration, RightsGrantedAndWithdrawnAreWhatTheRightsCheckSees) {
    AdminFolder f;
    // ANA starts with 01 and 36. In the window 36 is withdrawn, 51 and 60 are granted and 01 is
    // withdrawn, which leaves 51 and 60.
    f.addUser("ANA", "PW1", {"01", "36"});
    f.s.ui.expectDialog("SEG900", onUser("ANA", "&Alterar"))
        .expectDialog("SEG9001A", [&](DialogDriver& d) {
            EXPECT_EQ(fromQ(d.dialog().windowTitle()), "Altera Usuário ANA"_cp);
            QvBrowse* list = listOf(d, "DESCRI");
            ASSERT_NE(list, nullptr);
            ASSERT_TRUE(list->seekNear("36"));
            d.press("&Não"_cp);             // withdrawn
            ASSERT_TRUE(list->seekNear("51"));
            d.press("&Sim");                 // granted
            ASSERT_TRUE(list->seekNear("60"));
            QTest::keyClick(list, Qt::Key_Return);  // toggled: granted
            ASSERT_TRUE(list->seekNear("01"));
            QTest::keyClick(list, Qt::Key_Return);  // toggled: withdrawn
            // The picture column follows the rights.
            list->refreshRows();
            ASSERT_TRUE(list->seekNear("51"));
            // SEG9004 answers for the row the list stands on, so each call needs the seek before
            // it: 1 where the user holds the option, 2 where not.
            EXPECT_EQ(SEG9004("ANA"), 1);
            ASSERT_TRUE(list->seekNear("36"));
            EXPECT_EQ(SEG9004("ANA"), 2);
            d.press("&Encerrar");
        })
        .expectDialog("SEG900", press("&Sair"));
    SEG900();
    EXPECT_EQ(f.rights("ANA"), (std::set<std::string>{"51", "60"}));

    // What the guarded screens see.
    struct Check {
        const char* code;
        bool granted;
    };
    // The logged-on user is held padded to eight characters, as SENHA() returns it.
    f.s.rt.MUSU = "ANA     ";
    for (const Check& c : std::vector<Check>{{"51", true}, {"60", true}, {"36", false}, {"01", false}}) {
        SCOPED_TRACE(c.code);
        if (!c.granted) f.s.ui.expectInfo("Acesso não permitido para ANA"_cp);
        SEGURANCA(c.code);
        // SEGURANCA reports through ENCERRA and not through a return value: false lets the screen
        // go on, true follows the refusal message.
        EXPECT_EQ(f.s.rt.ENCERRA, !c.granted);
    }
}

TEST(UserAdministration, WhoHoldsAnOption) {
    AdminFolder f;
    // ZECA is added before ANA, so the alphabetical result below cannot come from the order of the
    // records. MANAGER appears in it without being set up here, because the installation gives
    // that user every option.
    f.addUser("ZECA", "PW1", {"36"});
    f.addUser("ANA", "PW1", {"36", "01"});
    f.addUser("BIA", "PW1", {"01"});
    ASSERT_TRUE(openUserTables());
    EXPECT_EQ(usersHolding("36"), (std::vector<std::string>{"ANA", "MANAGER", "ZECA"}));
    // The second argument limits the answer: three users hold "36", and two are returned.
    EXPECT_EQ(usersHolding("36", 2).size(), 2u);

    // Through the window: the list of options, then the users of the one chosen.
    rt().areas.closeAll();
    f.s.ui.expectDialog("SEG900", press("&Acessos"))
        .expectDialog("QVEDIT", [](DialogDriver& d) {
            auto* list = d.dialog().findChild<QvBrowse*>("QVLIST");
            ASSERT_NE(list, nullptr);
            ASSERT_TRUE(list->seekNear("36"));  // "RELATORIOS DE CONTAS"
            d.press("&OK");
        })
        .expectDialog("MENU_MOUSE", [](DialogDriver& d) {
            EXPECT_EQ(d.dialog().windowTitle().toStdString(), "RELATORIOS DE CONTAS");
            auto* view = d.dialog().findChild<QTableView*>();
            ASSERT_NE(view, nullptr);
            std::vector<std::string> shown;
            // The names are read from the view's model, so rows scrolled out of sight are counted
            // as well.
            for (int i = 0; i < view->model()->rowCount(); ++i)
                shown.push_back(view->model()->index(i, 0).data().toString().toStdString());
            EXPECT_EQ(shown, (std::vector<std::string>{"ANA", "MANAGER", "ZECA"}));
            EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString().toStdString(), "Acesso permitido p/");
            d.press("&Desistir");
        })
        .expectDialog("SEG900", press("&Sair"));
    SEG900();
}

TEST(UserAdministration, APasswordResetForcesAChangeAtTheNextLogin) {
    AdminFolder f;
    f.addUser("ANA", "PW1", {"01"});
    // ANA chose her own password at her first login: no mark left.
    {
        // Stores the new password through the same function a password change uses. find() has to
        // place the record before read() can hand it to storeNewPassword().
        ASSERT_TRUE(openUserTables());
        auto users = userRecordsIn(areas::byAlias("USUARIOS"));
        ASSERT_TRUE(users->find("ANA     "));
        ASSERT_TRUE(storeNewPassword(*users, users->read(), "MINHA", passwordScheme()));
        rt().areas.closeAll();
    }
    ASSERT_FALSE(f.users()["ANA"].temporary);

    f.s.ui.expectDialog("SEG900", onUser("ANA", "&s"))
        .expectQuestion("Deseja mesmo trocar a SENHA de ANA?", true)
        .expectDialog("SEG9001S", typePasswords("TMP1", "TMP1"))
        .expectInfo("Senha de ANA trocada")
        .expectDialog("SEG900", press("&Sair"));
    SEG900();
    EXPECT_TRUE(f.users()["ANA"].temporary);
    EXPECT_TRUE(f.passwordIs("ANA", "TMP1"));
    EXPECT_FALSE(f.passwordIs("ANA", "MINHA"));

    // The login: the temporary password lets ANA in only through a change.
    auto login = [](const std::string& pwd) {
        return [=](DialogDriver& d) { d.type("MUSUARIO", "ANA").type("XSEN", pwd).press("&Ok"); };
    };
    const std::string told = "Sua senha é provisória: escolha agora uma senha nova."_cp;
    // Given up: no login.
    f.s.ui.expectDialog("SENHA", [&](DialogDriver& d) {
            // Here "&Ok" itself opens the notice and the change dialog. When the change is given
            // up, SENHA is still on screen, so "&Fim" is needed to end it.
            login("TMP1")(d);
            d.press("&Fim");
        })
        .expectInfo(told)
        .expectDialog("Troca de Senha", press("&Desistir"))
        .expectInfo("Sem a troca da senha provisória o acesso não é liberado."_cp);
    SENHA();
    EXPECT_EQ(f.s.rt.MUSU, "MANAGER ");  // still the one logged on before
    EXPECT_TRUE(f.users()["ANA"].temporary);

    // The same password again is refused; a new one logs in.
    f.s.ui.expectDialog("SENHA", login("TMP1"))
        .expectInfo(told)
        .expectDialog("Troca de Senha", [](DialogDriver& d) {
            // The first attempt repeats the temporary password, is refused and leaves the dialog
            // open. The second succeeds; its password happens to have the same text as the field
            // name, "NOVA".
            d.type("NOVA", "TMP1").type("CONFIRMA", "TMP1").press("&Ok");
            d.type("NOVA", "NOVA").type("CONFIRMA", "NOVA").press("&Ok");
        })
        .expectInfo("A nova senha deve ser diferente da senha provisória"_cp);
    EXPECT_EQ(SENHA(), "ANA     ");
    EXPECT_EQ(f.s.rt.MUSU, "ANA     ");
    EXPECT_FALSE(f.users()["ANA"].temporary);
    EXPECT_TRUE(f.passwordIs("ANA", "NOVA"));

    // From then on the new password opens as usual.
    f.s.ui.expectDialog("SENHA", login("NOVA"));
    EXPECT_EQ(SENHA(), "ANA     ");
    workstationMarker().logOff();
}

TEST(UserAdministration, ANewUserLogsInOnAnotherWorkstationAndWorksWithinTheRights) {
    // The folder is declared outside both runtimes, so what the administrator's station writes is
    // what the second station reads. Each runtime has to enter() it for itself.
    test::Installation inst("second");
    std::ofstream(fs::path(inst.data) / "QVSEMNET");
    {
        // The administrator's workstation: CAIXA with the first option only.
        test::ScriptedRuntime s;
        inst.enter();
        s.ui.expectDialog("SEG900", press("&Novo"))
            .expectDialog("SEG9001N", typeName("CAIXA"))
            .expectDialog("SEG9001S", typePasswords("TEMP1", "TEMP1"))
            .expectDialog("SEG9001O", press("&Sim"))
            .expectDialog("SEG9001O", press("&Encerrar"))
            .expectDialog("SEG900", press("&Sair"));
        registerShellRoutines();
        EXPECT_TRUE(s.rt.routines.run("SEG900"));
    }
    // Another workstation: the login, the forced change, a screen refused.
    test::ScriptedRuntime s;
    inst.enter();
    // Eight blanks stand for nobody logged on, so the name checked after SENHA() can only come
    // from this login.
    s.rt.MUSU = std::string(8, ' ');
    s.rt.WCTR_USU = defaultWCTR_USU();
    registerShellRoutines();
    s.rt.routines.add("QVSAIR", [](const std::vector<std::string>&) {});
    s.ui.expectDialog("SENHA", [](DialogDriver& d) { d.type("MUSUARIO", "CAIXA").type("XSEN", "TEMP1").press("&Ok"); })
        .expectInfo("Sua senha é provisória: escolha agora uma senha nova."_cp)
        .expectDialog("Troca de Senha", typePasswords("CX123", "CX123"));
    EXPECT_EQ(SENHA(), "CAIXA   ");
    EXPECT_EQ(s.rt.MUSU, "CAIXA   ");

    SEGURANCA(optionCodes()[0].first);  // granted
    EXPECT_FALSE(s.rt.ENCERRA);
    // The rebuild of the tables needs "25": refused, nothing asked.
    s.ui.expectInfo("Acesso não permitido para CAIXA"_cp);
    // A true result says that the routine was found and run, not that the user was let in: here it
    // is true although access is refused.
    EXPECT_TRUE(s.rt.routines.run("DXO320", {" "}));
    EXPECT_TRUE(s.ui.done());
    // The administration is the manager's only.
    s.ui.expectInfo("Somente o MANAGER pode\racessar esta opção !!!"_cp);
    EXPECT_TRUE(s.rt.routines.run("SEG900"));
    workstationMarker().logOff();
}

TEST(UserAdministration, WithStoresEachUserBelongsToOne) {
    AdminFolder f;
    {
        // A KVRPAR table with stores makes the user dialogs offer the LOJA box; the tests above
        // work without it.
        const std::string path = dbf::Table::create(f.inst.data + "KVRPAR.DBF", {{"LOJA", 'C', 3, 0}, {"DESLOJ", 'C', 20, 0}});
        auto t = dbf::Table::open(path, dbf::OpenMode::Exclusive);
        for (auto [code, name] : {std::pair{"001", "MATRIZ"}, {"002", "FILIAL"}}) {
            ASSERT_TRUE(t->appendBlank());
            t->setText("LOJA", code);
            t->setText("DESLOJ", name);
        }
        t->close();
    }
    // Reads the store of each user from the file. Deleted records are not skipped here, and LOJA
    // is compared at its full three characters.
    auto stores = [&] {
        rt().areas.closeAll();
        std::map<std::string, std::string> out;
        auto t = dbf::Table::open(f.inst.data + "SEGUSU.DBF");
        for (t->goTop(); !t->eof(); t->skip()) out[alltrim(t->getText("USU"))] = t->getText("LOJA");
        return out;
    };
    auto pick = [](const std::string& shown) {
        return [=](DialogDriver& d) {
            auto* box = qobject_cast<QComboBox*>(d.field("LOJA"));
            ASSERT_NE(box, nullptr);
            // findText gives -1 for a text that is not in the list, which would leave the box with
            // nothing chosen, so the text must be exactly "code - name".
            box->setCurrentIndex(box->findText(toQ(shown)));
            d.press("&Ok");
        };
    };
    f.s.ui.expectDialog("SEG900", onUser("MANAGER", "&Novo"))
        .expectDialog("SEG9001N", [](DialogDriver& d) {
            auto* box = qobject_cast<QComboBox*>(d.field("LOJA"));
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(fromQ(box->currentText()), "001 - MATRIZ");  // the manager's store, given at once
            // Index 1 is the second store, "002 - FILIAL", so ANA differs from the store shown at
            // first.
            box->setCurrentIndex(1);
            d.type("NOME", "ANA").press("&Ok");
        })
        .expectDialog("SEG9001S", typePasswords("PW1", "PW1"))
        .expectDialog("SEG9001O", press("&Encerrar"))
        .expectDialog("SEG900", press("&Sair"));
    SEG900();
    // MANAGER holds "001" although no step chose it: the window assigned it on opening. ANA has
    // the store picked in the dialog.
    EXPECT_EQ(stores(), (std::map<std::string, std::string>{{"MANAGER", "001"}, {"ANA", "002"}}));

    // "&L": the store of a user.
    f.s.ui.expectDialog("SEG900", onUser("ANA", "&L"))
        .expectDialog("SEG9001N", [&](DialogDriver& d) {
            // The name dialog serves for changing a store too, with the user's name already filled
            // in. ANA goes from "002" to "001".
            EXPECT_EQ(alltrim(d.text("NOME")), "ANA");
            pick("001 - MATRIZ")(d);
        })
        .expectDialog("SEG900", press("&Sair"));
    SEG900();
    EXPECT_EQ(stores()["ANA"], "001");
}
