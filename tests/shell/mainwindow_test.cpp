// The start-up and the main window.
#include "shell/mainwindow.h"

#include <gtest/gtest.h>

#include "framework/areas.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QtTest/QTest>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "framework/password.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/ui/qtext.h"
#include "shell/login.h"
#include "shell/setup.h"
#include "shell/startup.h"
#include "shell/startup_tables.h"
#include "shell/users_online.h"
#include "tests/support/geometry.h"
#include "tests/support/scriptedui.h"
#include "platform/text/xbase.h"
#include "tests/support/tempdir.h"

using namespace rv;
namespace fs = std::filesystem;

namespace {

using rv::test::touch;

void makeBanks(const fs::path& folder, const std::vector<std::pair<std::string, bool>>& banks) {
    auto path = dbf::Table::create((folder / "DXOBAN.DBF").string(), {{"COD", 'C', 2, 0}, {"NOM", 'C', 30, 0}});
    auto t = dbf::Table::open(path, dbf::OpenMode::Exclusive);
    for (const auto& [cod, deleted] : banks) {
        ASSERT_TRUE(t->appendBlank());
        t->setText("COD", cod);
        t->setText("NOM", "Banco " + cod);
        if (deleted) t->deleteRecord();
    }
    t->close();
}

void makeTopBar(const fs::path& folder, const std::vector<TopBarRecord>& recs) {
    auto path = dbf::Table::create((folder / "QVTOPBAR.DBF").string(), {{"FILE_T", 'C', 12, 0},
                                                                         {"MENS_T", 'C', 40, 0},
                                                                         {"ACAO_T", 'C', 60, 0},
                                                                         {"GRUP_T", 'C', 1, 0}});
    auto t = dbf::Table::open(path, dbf::OpenMode::Exclusive);
    for (const auto& r : recs) {
        ASSERT_TRUE(t->appendBlank());
        t->setText("FILE_T", r.file);
        t->setText("MENS_T", r.message);
        t->setText("ACAO_T", r.action);
        t->setText("GRUP_T", r.group);
    }
    t->close();
}

std::vector<TopBarRecord> records(int n) {
    std::vector<TopBarRecord> v;
    for (int i = 1; i <= n; ++i) v.push_back({"", "Tela " + std::to_string(i), "TELA(" + std::to_string(i) + ")", ""});
    return v;
}

struct Shell : ::testing::Test {
    rv::test::ScriptedRuntime s;
    rv::test::TempDir data{"dados"}, priv{"priv"};
    std::string oldRoot;
    std::vector<std::string> ran;

    void SetUp() override {
        oldRoot = pathMapping().privateRoot;
        pathMapping().privateRoot = priv.str() + "/C";
        startSettings(data.str());
        setScreenSize(1024, 768);
        s.rt.WCTR_USU = "01WYK";
        touch(data / "QVSEMNET");
        auto path = dbf::Table::create((data / "SEGUSU.DBF").string(), {{"USU", 'C', 8, 0}, {"SEN", 'C', 15, 0}});
        auto t = dbf::Table::open(path, dbf::OpenMode::Exclusive);
        ASSERT_TRUE(t->appendBlank());
        t->setText("USU", "ANA");
        t->setText("SEN", schemeStoredValue("ANA", "ABC", "VJ"));
        t->close();
        ASSERT_TRUE(areas::buildIndex(path, (data / "SEGUSU.NTX").string(), "USU"));
    }
    void TearDown() override {
        endMainWindow();
        workstationMarker().logOff();
        pathMapping().privateRoot = oldRoot;
    }
    void record(const std::string& name) {
        s.rt.routines.add(name, [this, name](const std::vector<std::string>& args) {
            std::string r = name;
            for (auto& a : args) r += " " + a;
            ran.push_back(r);
        });
    }
};

}  // namespace

TEST(TopBarAction, PlanOfTwentyFiveRecordsOnA1024Screen) {
    auto plan = topBarPlan(records(25), 1024);
    ASSERT_EQ(plan.size(), 20u);
    for (const auto& slot : plan) {
        SCOPED_TRACE(slot.recno);
        EXPECT_EQ(slot.inBar, slot.recno <= 13);
        if (!slot.inBar) {
            EXPECT_EQ(slot.freeRow, 72 + 76 * (slot.recno - 14));
        }
    }
    EXPECT_EQ(plan[12].barX, 12 * 76);
    // An empty action makes no button but keeps its number; a group start
    // makes a gap of 8 and pushes the overflow one button earlier.
    auto recs = records(15);
    recs[4].action = "";
    recs[2].group = "S";
    recs[10].group = "S";
    plan = topBarPlan(recs, 1024);
    ASSERT_EQ(plan.size(), 14u);
    EXPECT_EQ(plan[2].recno, 3);
    EXPECT_EQ(plan[2].barX, 2 * 76 + 8);
    EXPECT_EQ(plan[4].recno, 6);
    // 760 + 8 after ten, then 11 (group: +8), 12 -> 936, 13 -> 1012 joins, 14 -> 1088 free.
    EXPECT_TRUE(plan[11].inBar);   // record 13
    EXPECT_FALSE(plan[12].inBar);  // record 14
    EXPECT_EQ(plan[12].freeRow, 72);
}

TEST_F(Shell, DefaultBankIsTheOnlyActiveOne) {
    makeBanks(data.path(), {{"07", false}, {"09", true}});
    EXPECT_EQ(defaultBank(s.rt.DIRE_REDE), "07");
    fs::remove(data / "DXOBAN.DBF");
    makeBanks(data.path(), {{"07", false}, {"09", false}});
    EXPECT_EQ(defaultBank(s.rt.DIRE_REDE), "  ");
}

TEST_F(Shell, WithoutTheBanksTableTheProgramEnds) {
    s.ui.expectInfo("Tabela não encontrada."_cp + "\r" + s.rt.DIRE_REDE + "DXOBAN");
    EXPECT_FALSE(TELAO());
    EXPECT_EQ(mainWindow(), nullptr);
}

TEST_F(Shell, TopBarOfTwentyFiveRecordsMakesTwentyButtons) {
    makeBanks(data.path(), {{"01", false}});
    makeTopBar(data.path(), records(25));
    record("TELA");
    s.ui.expectDialog("SENHA", [](DialogDriver& d) { d.press("&Fim"); });
    ASSERT_TRUE(QVTELAO("Rovavozi Deviduzede"));
    MainWindow* w = mainWindow();
    ASSERT_NE(w, nullptr);
    int inBar = int(w->topBar()->findChildren<QToolButton*>(QRegularExpression("^TOP")).size());
    EXPECT_EQ(inBar, 13);
    ASSERT_EQ(w->freeButtons().size(), 7u);
    EXPECT_EQ(inBar + int(w->freeButtons().size()), 20);
    EXPECT_EQ(w->WLINB, 80);
    QApplication::processEvents();  // the login step
    // A button runs its routine with its literal argument.
    w->topBar()->findChild<QToolButton*>("TOP03")->click();
    w->freeButtons().back()->click();
    EXPECT_EQ(ran, (std::vector<std::string>{"TELA 3", "TELA 20"}));

    if (const char* dir = std::getenv("RV_SHOTS")) {
        w->showNormal();
        w->resize(1024, 768);
        QApplication::processEvents();
        w->grab().save(QString(dir) + "/main.png");
    }
}

TEST_F(Shell, ARefusedTopBarActionNamesTheButton) {
    makeBanks(data.path(), {{"01", false}});
    makeTopBar(data.path(), {{"", "Tela", "TELA('x')", ""},
                             {"", "Fechamento", "DXO350", "S"},
                             {"", "Apagar", "DXO350();ERASE('QVTOPBAR.DBF')", ""}});
    record("TELA");
    s.ui.expectDialog("SENHA", [](DialogDriver& d) { d.press("&Fim"); })
        .expectInfo("O botão 2 (Fechamento) chama uma rotina que não está disponível:\rDXO350"_cp)
        .expectInfo("O botão 3 (Apagar) tem uma ação que não pode ser executada:\rDXO350();ERASE('QVTOPBAR.DBF')"_cp);
    ASSERT_TRUE(QVTELAO("Rovavozi Deviduzede"));
    QApplication::processEvents();
    MainWindow* w = mainWindow();
    w->topBar()->findChild<QToolButton*>("TOP02")->click();
    w->topBar()->findChild<QToolButton*>("TOP03")->click();
    w->topBar()->findChild<QToolButton*>("TOP01")->click();
    EXPECT_EQ(ran, std::vector<std::string>{"TELA x"});
    EXPECT_TRUE(fs::exists(data / "QVTOPBAR.DBF"));
}

TEST_F(Shell, ASecondStartOnTheSameDataFolderIsToldAndBringsTheFirstForward) {
    makeBanks(data.path(), {{"01", false}});
    s.ui.expectDialog("SENHA", [](DialogDriver& d) { d.press("&Fim"); });
    ASSERT_TRUE(QVTELAO("Caixa"));
    QApplication::processEvents();
    MainWindow* first = mainWindow();
    {
        InstanceLock again(instanceKey());
        EXPECT_FALSE(again.acquired());
        // Another company (data folder) may run beside it, whatever its caption.
        const std::string mine = s.rt.DIRE_REDE;
        s.rt.DIRE_REDE = priv.str() + "/OUTRA/";
        InstanceLock other(instanceKey());
        EXPECT_TRUE(other.acquired());
        s.rt.DIRE_REDE = mine;
    }
    first->setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
    s.ui.expectInfo("O sistema já está aberto nesta estação com a pasta de dados"_cp + "\r" + s.rt.DIRE_REDE +
                    "\rA janela aberta foi trazida para a frente."_cp);
    EXPECT_FALSE(QVTELAO("Rovavozi Deviduzede"));  // asks the first to come forward
    EXPECT_EQ(mainWindow(), first);
    EXPECT_TRUE(QTest::qWaitFor([first] { return !first->isMinimized(); }, 3000));
    EXPECT_TRUE(first->windowState() & Qt::WindowMaximized);  // in the state it had
}

TEST_F(Shell, RightBarToolsWaitForTheirRoutines) {
    makeBanks(data.path(), {{"01", false}});
    s.ui.expectDialog("SENHA", [](DialogDriver& d) { d.press("&Fim"); });
    ASSERT_TRUE(QVTELAO("Rovavozi Deviduzede"));
    QApplication::processEvents();
    MainWindow* w = mainWindow();
    auto* cal = w->rightBar()->findChild<QToolButton*>("BAR_Calcula");
    ASSERT_NE(cal, nullptr);
    EXPECT_FALSE(cal->isEnabled());
    EXPECT_TRUE(w->rightBar()->findChild<QToolButton*>("BAR_Conserto")->isEnabled());  // the shell's own
    record("CAL");
    EXPECT_TRUE(cal->isEnabled());
    cal->click();
    EXPECT_EQ(ran, std::vector<std::string>{"CAL"});
}

TEST_F(Shell, StartRunsInicioBeforeShowingThenBackupCheckThenLoginThenBotini) {
    makeBanks(data.path(), {{"05", false}});
    bool shownAtInicio = true;
    s.rt.routines.add("INICIO", [&](const std::vector<std::string>&) {
        shownAtInicio = mainWindow() && mainWindow()->isVisible();
        ran.push_back("INICIO");
    });
    record("VER_BACKUP");
    record("BOTINI");
    s.ui.expectDialog("SENHA", [&](DialogDriver& d) {
        ran.push_back("SENHA");
        d.type("MUSUARIO", "ANA").type("XSEN", "ABC").press("&Ok");
    });
    ASSERT_TRUE(TELAO());
    EXPECT_EQ(s.rt.UM_BANCO, "05");
    EXPECT_FALSE(shownAtInicio);
    EXPECT_TRUE(mainWindow()->isVisible());
    EXPECT_EQ(mainWindow()->windowTitle(), "Rovavozi Deviduzede");
    QApplication::processEvents();
    EXPECT_EQ(ran, (std::vector<std::string>{"INICIO", "VER_BACKUP SALHUV", "SENHA", "BOTINI"}));
    EXPECT_EQ(mainWindow()->userButton()->text(), "ANA");
    auto sitew = readFile(s.rt.DIRE_REDE + "QVSITEW.QVI");
    ASSERT_TRUE(sitew.has_value());
    EXPECT_EQ(*sitew, "Rovavozi Deviduzede" + std::string(40, ' '));
}

TEST_F(Shell, ExitRemovesExactlyTheUsersWorkFiles) {
    s.rt.MUSU = "ANA     ";
    const fs::path temp = s.rt.DIR_TEMP;
    for (const char* f : {"ANA.DBF", "ANA11111.DBF", "ANA99999.CDX", "ANAWWWWW.DBF", "AAANAAAA.DBF", "ANA.NTX",
                          "BETO.DBF", "ANA2.DBF", "QVPRINT.DBF"})
        touch(temp / f);
    for (const char* f : {"SEGLOG.DBF", "SEGLOG.DBT", "SEGLOG.FPT", "SEGLOG.OLD", "seglog1.dbf", "FTP01.LOG",
                          "FTP.TXT", "X.61", "ANA.DBF", "DXOBAN.DBF"})
        touch(data / f);
    exitCleanUp();
    std::vector<std::string> left = listFiles(s.rt.DIR_TEMP);
    EXPECT_EQ(left, (std::vector<std::string>{"ANA.NTX", "ANA2.DBF", "BETO.DBF", "QVPRINT.DBF"}));
    left = listFiles(s.rt.DIRE_REDE);
    EXPECT_EQ(left, (std::vector<std::string>{"ANA.DBF", "DXOBAN.DBF", "FTP.TXT", "QVSEMNET", "SEGLOG.DBF",
                                              "SEGLOG.DBT", "SEGLOG.FPT", "SEGUSU.DBF", "SEGUSU.NTX"}));
}

TEST_F(Shell, ExitNeverDeletesWorkTablesInTheDataFolder) {
    s.rt.MUSU = "DXOBAN";
    s.rt.DIR_TEMP = s.rt.DIRE_REDE;
    touch(data / "DXOBAN.DBF");
    exitCleanUp();
    EXPECT_TRUE(fs::exists(data / "DXOBAN.DBF"));
}

TEST_F(Shell, MonthPicture) {
    struct Case {
        const char* date;
        const char* want;
    } withFiles[] = {{"24/12/2026", "NAT.BMP"}, {"27/12/2026", "ANO.BMP"}, {"10/12/2026", "DEZ.BMP"},
                     {"19/12/2026", "DEZ.BMP"}, {"20/12/2026", "NAT.BMP"}, {"26/12/2026", "ANO.BMP"},
                     {"15/03/2026", "MAR.BMP"}, {"01/01/2026", "JAN.BMP"}};
    touch(data / "NAT.BMP");
    touch(data / "ano.bmp");
    for (const auto& c : withFiles) {
        s.rt.workingDate = c.date;
        EXPECT_EQ(QVMES(), c.want) << c.date;
    }
    fs::remove(data / "NAT.BMP");
    s.rt.workingDate = "24/12/2026";
    EXPECT_EQ(QVMES(), "DEZ.BMP");
    touch(data / "QVSEMMES.QVI");
    s.rt.workingDate = "15/03/2026";
    EXPECT_EQ(QVMES(), "AAA.AAA");
    EXPECT_EQ(QVMES("X"), "MAR.BMP");
}

TEST_F(Shell, WallpaperJpgWinsAndTheBmpIsPutAside) {
    makeBanks(data.path(), {{"01", false}});
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(Qt::blue);
    img.save(QString::fromStdString((data / "QVTELAO.JPG").string()), "JPG");
    img.save(QString::fromStdString((data / "QVTELAO.BMP").string()), "BMP");
    s.ui.expectDialog("SENHA", [](DialogDriver& d) { d.press("&Fim"); });
    ASSERT_TRUE(QVTELAO("Rovavozi Deviduzede"));
    QApplication::processEvents();
    EXPECT_FALSE(fs::exists(data / "QVTELAO.BMP"));
    EXPECT_TRUE(fs::exists(data / "QVTELAO.BM1"));
    EXPECT_EQ(mainWindow()->wallpaper(), "*****");
}

TEST_F(Shell, F2OpensTheCalculatorAndClosingTheWindowCleansUp) {
    makeBanks(data.path(), {{"01", false}});
    record("MSGCALC");
    s.ui.expectDialog("SENHA", [](DialogDriver& d) { d.press("&Fim"); });
    ASSERT_TRUE(QVTELAO("Rovavozi Deviduzede"));
    QApplication::processEvents();
    MainWindow* w = mainWindow();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    QTest::keyClick(w, Qt::Key_F2);
    EXPECT_EQ(ran, std::vector<std::string>{"MSGCALC"});

    s.rt.MUSU = "ANA     ";
    touch(fs::path(s.rt.DIR_TEMP) / "ANA.DBF");
    touch(data / "SEGLOG.OLD");
    w->close();
    EXPECT_FALSE(fs::exists(fs::path(s.rt.DIR_TEMP) / "ANA.DBF"));
    EXPECT_FALSE(fs::exists(data / "SEGLOG.OLD"));
    // The instance lock went with it: a new start on the folder is free.
    InstanceLock again(instanceKey());
    EXPECT_TRUE(again.acquired());
}

TEST(StartUp, AFolderFromInitReachesTheLoginAndTheWindow) {
    rv::test::ScriptedRuntime s;
    rv::test::TempDir base{"novo"}, priv{"priv"};
    const std::string oldRoot = pathMapping().privateRoot;
    pathMapping().privateRoot = priv.str() + "/C";
    const std::string dir = base.str() + "/DADOS";
    std::istringstream in("ABC\n");
    std::ostringstream out, err;
    ASSERT_EQ(runInit(dir, in, out, err), 0) << err.str();

    startSettings(dir);
    touch(fs::path(dir) / "QVSEMNET");
    setScreenSize(1024, 768);
    std::vector<std::string> ran;
    s.rt.routines.add("BOTINI", [&](const std::vector<std::string>&) { ran.push_back("BOTINI"); });
    s.ui.expectDialog("SENHA", [](DialogDriver& d) {
        if (const char* shots = std::getenv("RV_SHOTS")) d.dialog().grab().save(QString(shots) + "/login.png");
        d.type("MUSUARIO", "MANAGER").type("XSEN", "ABC").press("&Ok");
    });
    ASSERT_TRUE(TELAO());
    QApplication::processEvents();
    EXPECT_EQ(ran, std::vector<std::string>{"BOTINI"});
    EXPECT_EQ(alltrim(s.rt.MUSU), "MANAGER");
    EXPECT_EQ(mainWindow()->userButton()->text(), "MANAGER");
    EXPECT_TRUE(mainWindow()->isVisible());
    endMainWindow();
    workstationMarker().logOff();
    pathMapping().privateRoot = oldRoot;
}

TEST_F(Shell, TheMainWindowShowsEveryControlWholeAndApart) {
    makeBanks(data.path(), {{"01", false}});
    makeTopBar(data.path(), {{"", "Centros de Custo", "TELA(1)", ""},
                             {"", "Cartões p/ Pagamento"_cp, "TELA(2)", ""},
                             {"", "Contas a Pagar", "TELA(3)", ""}});
    s.ui.expectDialog("SENHA", [](DialogDriver& d) { d.press("&Fim"); });
    ASSERT_TRUE(QVTELAO("Rovavozi Deviduzede"));
    MainWindow* w = mainWindow();
    for (QSize size : {QSize(1280, 1024), QSize(1024, 768)}) {
        SCOPED_TRACE(size.width());
        w->resize(size);
        QApplication::processEvents();
        EXPECT_EQ(test::layoutProblems(*w), std::vector<std::string>{});
    }
    w->close();
}
