#include <gtest/gtest.h>

#include <QLabel>

#include <QDialog>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "framework/areas.h"
#include "framework/password.h"
#include "framework/settings.h"
#include "framework/runtime.h"
#include "platform/dbf/ntx_file.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "schema/registry.h"
#include "shell/login_password.h"
#include "shell/setup.h"
#include "tests/support/scriptedui.h"
#include "tests/support/secrets.h"
#include "tests/support/tempdir.h"

using namespace rv;
using dbf::OpenMode;
using dbf::Table;
namespace fs = std::filesystem;

namespace {

using rv::test::readFile;

// Every table of a new folder (the shared product's too) opens with the
// registry's fields, and every index file passes the engine's checker with
// one entry per record.
void expectSoundFolder(const std::string& folder) {
    for (const auto* layout : schema::newFolderTables()) {
        SCOPED_TRACE(layout->file);
        auto t = Table::open(folder + "/" + layout->fileName(), OpenMode::Shared);
        EXPECT_EQ(t->fields(), layout->fields);
        const auto records = t->recCount();
        for (const auto& i : layout->indexes) {
            const std::string ntx = folder + "/" + i.tag + ".NTX";
            auto chk = dbf::checkNtx(ntx);
            EXPECT_TRUE(chk.ok()) << i.tag << (chk.ok() ? "" : ": " + chk.problems[0]);
            EXPECT_EQ(chk.entries, records) << i.tag;
            EXPECT_EQ(dbf::NtxFile::open(ntx, true)->header().expression, i.key);
        }
        t->close();
    }
}

// The company's name in the lines the letterheads and receipts print it
// from (CA1 and CA5), in the installation's parameter record and in the
// shared product's, which the entry screens open as PARAM.
void expectCompany(const std::string& folder, const std::string& name) {
    for (const char* file : {"DXOPAR.DBF", "KVRPAR.DBF"}) {
        SCOPED_TRACE(file);
        auto par = Table::open(folder + "/" + file);
        ASSERT_EQ(par->recCount(), 1u);
        par->goTop();
        for (const char* line : {"CA1", "CA5"}) EXPECT_EQ(alltrim(par->getText(line)), name) << line;
    }
}

}  // namespace

// The company's name asked by the set-up: given on the line after the
// password, stored in upper case; not given, the lines stay blank and the
// set-up says so; too long or not storable, nothing is made.
TEST(Setup, TheCompanyNameGoesIntoTheParameterRecords) {
    Runtime::reset();
    test::TempDir dir("setup");
    std::ostringstream out, err;
    std::istringstream named("abc\nPadaria Estrela Ltda\n");
    ASSERT_EQ(runInit((dir / "a").string(), named, out, err), 0) << err.str();
    expectCompany((dir / "a").string(), "PADARIA ESTRELA LTDA");
    EXPECT_EQ(out.str().find("Nome da empresa"), std::string::npos) << out.str();

    std::ostringstream out2;
    std::istringstream unnamed("abc\n");
    ASSERT_EQ(runInit((dir / "b").string(), unnamed, out2, err), 0) << err.str();
    expectCompany((dir / "b").string(), "");
    EXPECT_NE(out2.str().find("Nome da empresa não informado"), std::string::npos) << out2.str();

    std::string error;
    EXPECT_FALSE(setupDataFolder((dir / "c").string(), "abc", &error, std::string(51, 'X')));
    EXPECT_EQ(error, "O nome da empresa tem no máximo 50 caracteres."_cp);
    EXPECT_TRUE(needsSetup((dir / "c").string()));
    std::istringstream unstorable("abc\nEmpresa \xe2\x82\xac\xe2\x84\xa2\xf0\x9f\x98\x80\n");
    EXPECT_EQ(runInit((dir / "d").string(), unstorable, out, err), 2);
    EXPECT_TRUE(needsSetup((dir / "d").string()));
}

TEST(Setup, NewFolderHasEveryTableTheRecordsAndTheMarkers) {
    Runtime::reset();
    rt().clock.fix({Ymd{2026, 3, 14}, 10, 0, 0});
    test::TempDir dir("setup");
    const std::string folder = (dir / "dados").string();
    EXPECT_TRUE(needsSetup(folder));
    std::string error;
    ASSERT_TRUE(setupDataFolder(folder, "seg12", &error)) << error;
    EXPECT_FALSE(needsSetup(folder));
    expectSoundFolder(folder);

    // Tables that are not the system's to make are left out.
    for (const char* f : {"QVSEND.DBF", "QVSALVA.DBF", "QVFONTES.DBF"})
        EXPECT_FALSE(fs::exists(fs::path(folder) / f)) << f;
    // The top bar reaches the mail account and the monthly closing, which
    // have no menu entry.
    {
        auto bar = Table::open(folder + "/QVTOPBAR.DBF");
        ASSERT_EQ(bar->recCount(), 2u);
        const char* const want[][2] = {{"SEG900SM()", "Acesso a Internet"}, {"DXO350()", "Fechamento Mensal"}};
        for (std::uint32_t i = 1; i <= 2; ++i) {
            bar->goTo(i);
            EXPECT_EQ(rv::alltrim(bar->getText("ACAO_T")), want[i - 1][0]);
            EXPECT_EQ(rv::alltrim(bar->getText("MENS_T")), want[i - 1][1]);
        }
    }

    auto par = Table::open(folder + "/DXOPAR.DBF");
    ASSERT_EQ(par->recCount(), 1u);
    par->goTop();
    EXPECT_EQ(par->getText("AUT"), "01/03/2026");
    EXPECT_EQ(par->getNumber("ETIL1"), "3.5");
    EXPECT_EQ(par->getInt("COC"), 0);

    auto des = Table::open(folder + "/SEGDES.DBF");
    EXPECT_EQ(des->recCount(), optionCodes().size());
    for (const char* code : {"01", "25", "36", "51", "60", "61", "99"}) {
        bool found = false;
        for (des->goTop(); !des->eof(); des->skip()) found |= des->getText("COD") == code;
        EXPECT_TRUE(found) << code;
    }

    // MANAGER holds every option, found through the rights index as the
    // screens look it up.
    auto opc = Table::open(folder + "/SEGOPC.DBF");
    opc->addOrder(areas::openIndex(*opc, folder + "/SEGOPC.NTX"));
    opc->setOrder(1);
    EXPECT_EQ(opc->recCount(), optionCodes().size());
    for (const auto& [code, text] : optionCodes()) EXPECT_TRUE(opc->seek("MANAGER " + code, false)) << code;
    EXPECT_FALSE(opc->seek("ANA     01", false));

    auto usu = Table::open(folder + "/SEGUSU.DBF");
    ASSERT_EQ(usu->recCount(), 1u);
    usu->goTop();
    UserPassword rec{usu->getText("USU"), usu->getText("SEN"), int(usu->getInt("CTR_USU")),
                     usu->getText("HSH")};
    EXPECT_EQ(rec.USU, "MANAGER ");
    EXPECT_TRUE(isPasswordHash(rec.HSH.substr(0, rec.HSH.find_last_not_of(' ') + 1)));
    // Taken in upper case, as the login types it.
    EXPECT_EQ(matchPassword(rec, "SEG12", passwordScheme()), PasswordMatch::Matched);
    EXPECT_EQ(matchPassword(rec, "SEG13", passwordScheme()), PasswordMatch::Refused);

    for (const auto& m : oneShotMarkers()) EXPECT_TRUE(fs::exists(fs::path(folder) / m)) << m;

    // The secret behind the reset code is kept in the private settings of
    // whoever made the folder, never in the shared folder.
    const std::string secret = privateSettingFor(resetSecretFolder(folder), kSettingResetSecret);
    EXPECT_GE(secret.size(), 16u);
    EXPECT_EQ(settingsPath(SettingsScope::User, resetSecretFolder(folder)).find(folder), std::string::npos);

    // Neither the password nor the secret lies in the shared folder, in any form.
    EXPECT_EQ(test::filesHoldingSecret(folder, "SEG12"), std::vector<std::string>{});
    EXPECT_EQ(test::filesHoldingSecret(folder, secret), std::vector<std::string>{});
}

TEST(Setup, RefusesWhatWouldLoseDataOrCannotBeTyped) {
    Runtime::reset();
    test::TempDir dir("setup");
    std::string error;

    // A folder that already holds a table of the system (in any case).
    const fs::path used = dir / "usada";
    fs::create_directories(used);
    std::ofstream(used / "dxoban.dbf") << "old contents";
    EXPECT_FALSE(setupDataFolder(used.string(), "ABC", &error));
    EXPECT_NE(error.find("tabelas do sistema"), std::string::npos) << error;
    EXPECT_EQ(readFile(used / "dxoban.dbf"), "old contents");
    EXPECT_EQ(std::distance(fs::directory_iterator(used), {}), 1);

    // Files of an installation that the set-up does not make, and a register
    // of the shared product already there, stay as they are.
    const fs::path supplied = dir / "fornecida";
    fs::create_directories(supplied);
    std::ofstream(supplied / "QVTOPBAR.DBF") << "top bar";
    std::ofstream(supplied / "kvrfor.dbf") << "suppliers";
    std::ofstream(supplied / "KVRFORG.NTX") << "their index";
    EXPECT_TRUE(setupDataFolder(supplied.string(), "ABC", &error)) << error;
    EXPECT_EQ(readFile(supplied / "QVTOPBAR.DBF"), "top bar");
    EXPECT_EQ(readFile(supplied / "kvrfor.dbf"), "suppliers");
    EXPECT_EQ(readFile(supplied / "KVRFORG.NTX"), "their index");
    EXPECT_FALSE(fs::exists(supplied / "KVRFOR.DBF"));
    EXPECT_TRUE(fs::exists(supplied / "KVRCLI.DBF"));

    // Passwords the login could never match.
    for (const char* bad : {"", "     ", "ABCDEF"}) {
        EXPECT_FALSE(setupDataFolder((dir / "nova").string(), bad, &error)) << bad;
        EXPECT_NE(error.find("1 a 5"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(dir / "nova"));

    // A file where the folder should be.
    std::ofstream(dir / "arquivo") << "x";
    EXPECT_FALSE(setupDataFolder((dir / "arquivo").string(), "ABC", &error));
    EXPECT_NE(error.find("não é uma pasta"_cp), std::string::npos);
}

TEST(Setup, InitReadsThePasswordFromItsInput) {
    Runtime::reset();
    test::TempDir dir("setup");
    std::ostringstream out, err;
    std::istringstream none("");
    EXPECT_EQ(runInit((dir / "a").string(), none, out, err), 2);
    EXPECT_FALSE(fs::exists(dir / "a"));

    std::istringstream in("abc\n");
    EXPECT_EQ(runInit((dir / "a").string(), in, out, err), 0) << err.str();
    EXPECT_TRUE(fs::exists(dir / "a" / "SEGUSU.DBF"));

    std::istringstream again("abc\n");
    EXPECT_EQ(runInit((dir / "a").string(), again, out, err), 1);
    EXPECT_NE(err.str().find("nada foi feito"), std::string::npos);
}

TEST(Setup, StartingOnAnEmptyFolderOffersTheSetUp) {
    test::ScriptedRuntime s;
    test::TempDir dir("setup");
    const std::string folder = dir.str();
    auto typeBoth = [](const char* a, const char* b) {
        return [a, b](DialogDriver& d) {
            d.type("SENHA", a);
            d.type("SENHA2", b);
            d.press("&Criar");
        };
    };
    // Given up: nothing is made and the program ends.
    s.ui.expectDialog("SETUP", [](DialogDriver& d) { d.press("&Sair"); });
    EXPECT_FALSE(offerSetup(folder));
    EXPECT_TRUE(needsSetup(folder));

    // Without the company's name: asked for, nothing made.
    s.ui.expectDialog("SETUP", [](DialogDriver& d) {
        d.type("SENHA", "abc");
        d.type("SENHA2", "abc");
        d.press("&Criar");
        EXPECT_TRUE(d.dialog().isVisible());
        d.press("&Sair");
    });
    s.ui.expectInfo("Informe o nome da empresa."_cp);
    EXPECT_FALSE(offerSetup(folder));
    EXPECT_TRUE(needsSetup(folder));

    // The two passwords differ: told so, then typed again.
    s.ui.expectDialog("SETUP", [&](DialogDriver& d) {
        d.type("EMPRESA", "Padaria Estrela Ltda");
        typeBoth("ABC", "ABD")(d);
        EXPECT_TRUE(d.dialog().isVisible());
        typeBoth("abc", "abc")(d);
    });
    s.ui.expectInfo("As senhas não conferem."_cp);
    EXPECT_TRUE(offerSetup(folder));
    expectSoundFolder(folder);
    expectCompany(folder, "PADARIA ESTRELA LTDA");

    // A folder with tables is not offered again.
    EXPECT_TRUE(offerSetup(folder));
}

TEST(Setup, APasswordLongerThanStoredIsRefusedVisibly) {
    test::ScriptedRuntime s;
    test::TempDir dir("setup");
    s.ui.expectDialog("SETUP", [](DialogDriver& d) {
        auto* limit = d.dialog().findChild<QLabel*>("LIMITE");
        ASSERT_NE(limit, nullptr);
        EXPECT_FALSE(limit->isVisible());
        d.type("SENHA", "ABCDEFGH");
        EXPECT_EQ(d.text("SENHA"), "ABCDE");
        EXPECT_TRUE(limit->isVisible());
        d.press("&Sair");
    });
    EXPECT_FALSE(offerSetup(dir.str()));
}
