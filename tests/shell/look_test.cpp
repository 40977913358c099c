// The look of a user: the code in QVBTNCOR.DBF, the marker files, and the
// look dialog driven as a user does.
#include "shell/look.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QtTest/QTest>

#include <filesystem>

#include "framework/house.h"
#include "framework/runtime.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "shell/users_admin.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using namespace rv;
namespace fs = std::filesystem;

namespace {

struct LookFolder : ::testing::Test {
    test::ScriptedRuntime s;
    test::TempDir data{"dados"}, temp{"temp"};
    void SetUp() override {
        s.rt.DIRE_REDE = data.str() + "/";
        s.rt.DIR_TEMP = temp.str() + "/";
        s.rt.MUSU = "ANA     ";
        registerUserAdministration();
    }
    int storedCode() {
        auto t = dbf::Table::open((temp / "QVBTNCOR.DBF").string());
        t->goTop();
        return int(t->getInt("COR"));
    }
    bool inTemp(const char* n) { return fs::exists(temp / n); }
    bool inData(const char* n) { return fs::exists(data / n); }
    // The look dialog from the menu, with the choices clicked.
    void choose(int theme, int background, int fields, int typing) {
        s.ui.expectDialog("SEG900C", [=](DialogDriver& d) {
                for (auto [name, v] : {std::pair{"BOTOES", theme}, {"FUNDO", background}, {"GETS", fields},
                                       {"DIGITACAO", typing}}) {
                    auto* g = d.dialog().findChild<RadioGroup*>(name);
                    ASSERT_NE(g, nullptr) << name;
                    g->item(v)->click();  // as a click on the choice
                    EXPECT_EQ(g->value(), v) << name;
                }
                d.press("&OK");
            })
            .expectInfo("Em algumas situações será preciso\rsair do sistema e entrar novamente\rpara efetivar as alterações"_cp);
        EXPECT_TRUE(s.rt.routines.run("SEG9001", {"B", "*"}));
        EXPECT_EQ(s.rt.ANDAR, "D");
    }
};

}  // namespace

TEST(LookCode, EncodeAndDecode) {
    struct Case {
        int theme, group, code;
    };
    for (const Case& c : std::vector<Case>{{0, 0, 0}, {5, 0, 5}, {0, 1, 6}, {2, 2, 14}, {1, 3, 19}, {5, 3, 23}}) {
        EXPECT_EQ(encodeLook(c.theme, c.group), c.code);
        EXPECT_EQ(decodeLook(c.code).theme, c.theme) << c.code;
        EXPECT_EQ(decodeLook(c.code).group, c.group) << c.code;
    }
    // Background -> group, and back to the background shown.
    const int groups[] = {0, 1, 2, 0, 1, 2, 0, 3, 0};
    for (int b = 1; b <= 9; ++b) EXPECT_EQ(backgroundGroup(b), groups[b - 1]) << b;
    for (int b : {1, 2, 3, 8}) EXPECT_EQ(groupBackground(backgroundGroup(b)), b) << b;
}

TEST_F(LookFolder, ANewWorkstationGetsThePlainLookAndTheWhiteMarkerWins) {
    EXPECT_EQ(SEG900COR(), kPlainLook);
    EXPECT_EQ(storedCode(), kPlainLook);
    // Registered: it sets the workstation's button theme.
    s.rt.BTNCOR = 0;
    s.rt.routines.run("SEG900COR");
    EXPECT_EQ(s.rt.BTNCOR, kPlainLook);

    test::touch(data / "QVBRANCO.QVI");
    test::touch(data / "QVPRETO.QVI");
    test::touch(temp / "QVGETAZU.QVI", "AZUL");
    EXPECT_EQ(SEG900COR(), kWhiteLook);
    EXPECT_FALSE(inData("QVPRETO.QVI"));
    EXPECT_FALSE(inTemp("QVGETAZU.QVI"));
    EXPECT_EQ(test::readFile(temp / "QVGETBRA.QVI"), "BRANCO");
    EXPECT_EQ(storedCode(), decodeLook(kPlainLook).theme + kWhiteLook);
}

TEST_F(LookFolder, BlackBackgroundMarksTheDataFolderUntilAnotherIsChosen) {
    test::touch(data / "qvfundo1.JPG", "azul");
    choose(3, 7, 2, 3);  // "Verdes", "Preto", edit fields "Amarelo", typing red
    EXPECT_EQ(storedCode(), encodeLook(2, 0));
    EXPECT_TRUE(inData("QVPRETO.QVI"));
    EXPECT_EQ(test::readFile(temp / "QVFUNTEL.QVI"), "7");
    EXPECT_EQ(test::readFile(temp / "QVGETAMA.QVI"), "AMARELO");
    for (const char* n : {"QVGETAZU.QVI", "QVGETCIN.QVI", "QVGETBRA.QVI", "QVCORGTB", "QVFUNDO.JPG"})
        EXPECT_FALSE(inTemp(n)) << n;
    EXPECT_TRUE(inTemp("QVCORGTR"));
    EXPECT_EQ(s.rt.CORVGET, "R");

    // The dialog opens on what was stored.
    LookChoices now = currentLookChoices();
    EXPECT_EQ(now.theme, 3);
    EXPECT_EQ(now.background, 7);
    EXPECT_EQ(now.fields, 2);
    EXPECT_EQ(now.typing, 3);

    choose(1, 1, 4, 2);  // "Azul": the marker goes, the wallpaper comes
    EXPECT_FALSE(inData("QVPRETO.QVI"));
    EXPECT_EQ(storedCode(), encodeLook(0, 0));
    EXPECT_EQ(test::readFile(temp / "QVFUNDO.JPG"), "azul");
    EXPECT_TRUE(inTemp("QVCORGTB"));
    EXPECT_FALSE(inTemp("QVCORGTR"));
    EXPECT_EQ(test::readFile(temp / "QVGETBRA.QVI"), "BRANCO");
    EXPECT_FALSE(inTemp("QVGETAMA.QVI"));
}

TEST_F(LookFolder, CloudsComeBackAsCloudsWithoutTheBackgroundFile) {
    choose(6, 8, 3, 1);
    EXPECT_EQ(storedCode(), encodeLook(5, 3));
    fs::remove(temp / "QVFUNTEL.QVI");
    EXPECT_EQ(currentLookChoices().background, 8);
    EXPECT_EQ(currentLookChoices().theme, 6);
}

TEST_F(LookFolder, PdfFolderIsMadeAndKept) {
    const std::string target = (temp / "PDFS").string();
    s.ui.expectDialog("DIR_PDF", [&](DialogDriver& d) {
        EXPECT_EQ(d.text("PASTA").substr(0, s.rt.DIR_TEMP.size()), s.rt.DIR_TEMP);  // nothing chosen yet
        d.type("PASTA", target).press("&Ok");
    });
    s.rt.routines.run("DIR_PDF");
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(test::readFile(data / "QVEMAIL.QVI"), target + "/");
    EXPECT_EQ(pdfFolderText(), target + "/");
}

TEST_F(LookFolder, MainWallpaperKeepsThePreviousAndTurnsTheMonthPictureOff) {
    test::touch(data / "QVTELAO.JPG", "antigo");
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    const fs::path chosen = temp / "novo.jpg";
    ASSERT_TRUE(img.save(QString::fromStdString(chosen.string()), "JPG"));
    EXPECT_TRUE(setMainWallpaper(chosen.string()));
    EXPECT_EQ(test::readFile(data / "QVTELAO.JP1"), "antigo");
    EXPECT_EQ(test::readFile(data / "QVTELAO.JPG"), test::readFile(chosen));
    EXPECT_TRUE(inData("QVSEMMES.QVI"));

    // Not a picture: told, nothing replaced.
    test::touch(temp / "texto.jpg", "isto nao e imagem");
    s.ui.expectInfo("O arquivo escolhido não é uma imagem que o sistema leia."_cp);
    EXPECT_FALSE(setMainWallpaper((temp / "texto.jpg").string()));
    EXPECT_EQ(test::readFile(data / "QVTELAO.JPG"), test::readFile(chosen));
}
