#include "framework/msgbox.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include "framework/house.h"
#include "platform/text/cp1252.h"
#include "platform/ui/qtext.h"
#include "tests/support/scriptedui.h"

using rv::DialogDriver;
using rv::rt;

TEST(MessageBox, QuestionAnswers) {
    rv::test::ScriptedRuntime s;
    s.ui.expectQuestion("Confirma?", true).expectQuestion("Confirma?", false).expectBox("Confirma?",
                                                                                        [](DialogDriver& d) {
                                                                                            d.escape();
                                                                                        });
    EXPECT_EQ(rv::QV_ENTER(3, "Confirma?"), 1);
    EXPECT_EQ(rt().RET_VAL, 1);
    EXPECT_EQ(rt().ANDAR, "S");
    EXPECT_EQ(rv::QV_ENTER(3, "Confirma?"), 0);
    EXPECT_EQ(rt().ANDAR, "N");
    rt().RET_VAL = 7;
    EXPECT_EQ(rv::QV_ENTER(3, "Confirma?"), 0);  // Esc
    EXPECT_EQ(rt().RET_VAL, 0);
    EXPECT_EQ(rt().ANDAR, "O");
}

// Enter answers with the button that has the focus: Tab to "Não" and Enter
// is a no, never the default yes.
TEST(MessageBox, EnterAnswersWithTheFocusedButton) {
    rv::test::ScriptedRuntime s;
    s.ui.expectBox("Exclui?", [](DialogDriver& d) { d.key(Qt::Key_Return); })
        .expectBox("Exclui?", [](DialogDriver& d) { d.key(Qt::Key_Tab).key(Qt::Key_Return); })
        .expectBox("Exclui?", [](DialogDriver& d) { d.key(Qt::Key_Tab).key(Qt::Key_Tab).key(Qt::Key_Enter); });
    EXPECT_EQ(rv::QV_ENTER(3, "Exclui?"), 1);
    EXPECT_EQ(rt().ANDAR, "S");
    EXPECT_EQ(rv::QV_ENTER(3, "Exclui?"), 0);
    EXPECT_EQ(rt().ANDAR, "N");
    EXPECT_EQ(rv::QV_ENTER(3, "Exclui?"), 1);
    EXPECT_EQ(rt().ANDAR, "S");
}

TEST(MessageBox, InformationDropsEnterSuffixAndShowsOk) {
    rv::test::ScriptedRuntime s;
    std::vector<std::string> labels, buttons;
    s.ui.expectBox("Arquivo gravado - ENTER", [&](DialogDriver& d) {
        labels = d.labels();
        buttons = d.buttons();
        EXPECT_EQ(d.dialog().windowTitle(), rv::toQ("Atenção"_cp));
        d.press("&OK");
    });
    rt().RET_VAL = 5;
    EXPECT_EQ(rv::QV_ENTER(2, "Arquivo gravado - ENTER"), 0);
    EXPECT_EQ(labels, std::vector<std::string>{"Arquivo gravado"});
    EXPECT_EQ(buttons, std::vector<std::string>{"&OK"});  // the icon has no caption
    // The script may name the box by the lines as shown, too.
    s.ui.expectInfo("Arquivo gravado");
    rv::QV_ENTER(2, "Arquivo gravado - ENTER");
}

TEST(MessageBox, LinesWidthAndMarkup) {
    using rv::BoxLine;
    rv::Rgb black{0, 0, 0};
    // 12 lines: the first 10.
    std::string twelve;
    for (int i = 1; i <= 12; ++i) twelve += "Linha " + std::to_string(i) + (i < 12 ? "\r" : "");
    auto lines = rv::splitBoxText(twelve, black);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[9].text, "Linha 10");
    // A carriage return followed by one character drops it.
    lines = rv::splitBoxText("Fim da linha\rX", black);
    ASSERT_EQ(lines.size(), 1u);
    // Widths: at least 20, at most 80.
    EXPECT_EQ(rv::boxWidth(rv::splitBoxText("Curto", black)), 20);
    EXPECT_EQ(rv::boxWidth(rv::splitBoxText(std::string(30, 'a'), black)), 30);
    EXPECT_EQ(rv::boxWidth(rv::splitBoxText(std::string(120, 'a'), black)), 80);
    // Colours end their line; the character after is skipped, the rest trimmed.
    lines = rv::splitBoxText("Erro grave<<R+>>\r  Azul<<b>>\rNormal", black);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "Erro grave");
    EXPECT_EQ(lines[0].colour, (rv::Rgb{255, 0, 0}));
    EXPECT_EQ(lines[1].text, "Azul");
    EXPECT_EQ(lines[1].colour, (rv::Rgb{0, 0, 128}));
    EXPECT_EQ(lines[2].colour, black);
    // Unterminated markup is plain text; an unknown colour keeps the box's.
    lines = rv::splitBoxText("Valor <<abc\rSegunda", black);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "Valor <<abc");
    lines = rv::splitBoxText("Texto<<XYZ>>\rMais", black);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "Texto");
    EXPECT_EQ(lines[0].colour, black);
    lines = rv::splitBoxText("<<", black);
    EXPECT_EQ(lines.size(), 1u);
    lines = rv::splitBoxText("a<<>>", black);
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(rv::parseColourText("W+/B"), (rv::Rgb{255, 255, 255}));
    EXPECT_EQ(rv::parseColourText("GR+"), (rv::Rgb{255, 255, 0}));
    EXPECT_FALSE(rv::parseColourText("").has_value());
}

namespace {
// The dialogs the tool below shows are saved in the folder RV_SHOTS names.
void shoot(QWidget& w, const char* name) {
    if (const char* dir = std::getenv("RV_SHOTS")) w.grab().save(QString(dir) + "/" + name + ".png");
}
}  // namespace

// Not a test: a tool that saves pictures of the message boxes and the wait
// window to look at. Run it with
//   RV_SHOTS=/tmp/shots test_framework --gtest_also_run_disabled_tests --gtest_filter='*Shots'
TEST(MessageBox, DISABLED_Shots) {
    if (!std::getenv("RV_SHOTS")) GTEST_SKIP() << "RV_SHOTS not set";
    rv::test::ScriptedRuntime s;
    rt().BTNCOR = 1;
    s.ui.expectBox("Confirma a exclusão do lançamento?\rEsta operação não pode ser desfeita."_cp,
                   [](DialogDriver& d) {
                       shoot(d.dialog(), "question");
                       d.press("&Sim");
                   })
        .expectBox("Arquivo gravado<<G>>\rSaldo atualizado<<R+>>\rFim", [](DialogDriver& d) {
            shoot(d.dialog(), "info");
            d.press("&OK");
        });
    rv::QV_ENTER(3, "Confirma a exclusão do lançamento?\rEsta operação não pode ser desfeita."_cp);
    rv::QV_ENTER(2, "Arquivo gravado<<G>>\rSaldo atualizado<<R+>>\rFim");
    rv::QV_AGUARDE("Processando os lançamentos"_cp, 8, "otelao", " ", 10);
    for (int i = 0; i < 4; ++i) rv::QV_AGUARDE("", 81, "otelao", " ", 10);
    shoot(*rt().FOL5, "wait");
    rv::QV_AGUARDE("", 0);
}

TEST(MessageBox, RealBoxGeometryAndColours) {
    rv::test::ScriptedRuntime s;
    QRect geo;
    std::vector<QColor> colours;
    int labelCount = 0;
    s.ui.expectBox("Abc<<R+>>\rdef", [&](DialogDriver& d) {
        geo = d.dialog().geometry();
        for (auto* l : d.dialog().findChildren<QLabel*>()) {
            colours.push_back(l->palette().color(QPalette::WindowText));
            ++labelCount;
        }
        d.press("&OK");
    });
    rv::QV_ENTER(2, "Abc<<R+>>\rdef");
    EXPECT_EQ(labelCount, 2);
    // Two lines, 20 columns: rows 0..6, columns 0..32.
    EXPECT_EQ(geo.width(), 252);
    EXPECT_EQ(geo.height(), 90);
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[0], QColor(255, 0, 0));
    EXPECT_EQ(colours[1], QColor(0, 0, 0));
}

TEST(MessageBox, OtherKindsShowNothing) {
    rv::test::ScriptedRuntime s;  // no step: a box would fail the test
    rt().RET_VAL = 9;
    EXPECT_EQ(rv::QV_ENTER(1, "nada"), 0);
    EXPECT_EQ(rt().RET_VAL, 9);
}

namespace {
QProgressBar* meterOf() { return rt().FOL5 ? rt().FOL5->findChild<QProgressBar*>() : nullptr; }
}  // namespace

TEST(WaitWindow, MeterStepsNeverFallBack) {
    rv::test::ScriptedRuntime s;
    rv::QV_AGUARDE("Processando", 8, "otelao", " ", 200);
    ASSERT_TRUE(rt().FOL5_ON);
    ASSERT_NE(meterOf(), nullptr);
    EXPECT_EQ(meterOf()->value(), 1);
    std::vector<int> shown;
    for (int i = 0; i < 6; ++i) {
        rv::QV_AGUARDE("", 81, "otelao", " ", 200);
        shown.push_back(meterOf()->value());
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 1, 1, 2, 2, 3}));
    rv::QV_AGUARDE("150", 81, "otelao", " ", 200);  // a value given
    EXPECT_EQ(meterOf()->value(), 75);
    rv::QV_AGUARDE("10", 81, "otelao", " ", 200);  // lower: no fall back
    EXPECT_EQ(meterOf()->value(), 75);
    rv::QV_AGUARDE("", 0);
    EXPECT_FALSE(rt().FOL5_ON);
    EXPECT_EQ(rt().FOL5, nullptr);
    EXPECT_EQ(s.ui.waits(), std::vector<std::string>{"Processando"});
}

TEST(WaitWindow, TotalOfZeroOrLessNeverDivides) {
    rv::test::ScriptedRuntime s;
    for (double total : {0.0, -5.0}) {
        rv::QV_AGUARDE("Lendo", 8, "otelao", " ", total);
        for (int i = 0; i < 5; ++i) rv::QV_AGUARDE("", 81, "otelao", " ", total);
        EXPECT_EQ(meterOf()->value(), 1);
        rv::QV_AGUARDE("Lendo", 9, "otelao", " ", total);
        for (int i = 0; i < 3; ++i) rv::QV_AGUARDE("", 91, "otelao", " ", total);
        EXPECT_EQ(rt().QV_AGUA1, "3");
        rv::QV_AGUARDE("", 82);
    }
    EXPECT_FALSE(rt().FOL5_ON);
}

TEST(WaitWindow, CounterEveryTotalthStep) {
    rv::test::ScriptedRuntime s;
    rv::QV_AGUARDE("Registros", 9, "otelao", " ", 50);
    auto* field = rt().FOL5->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    std::vector<std::string> seen;
    for (int i = 1; i <= 120; ++i) {
        rv::QV_AGUARDE("", 91, "otelao", " ", 50);
        if (i == 49 || i == 50 || i == 99 || i == 100 || i == 120) seen.push_back(rv::fromQ(field->text()));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"", "50", "50", "100", "100"}));
    rv::QV_AGUARDE("", 0);
}

TEST(WaitWindow, HoldsInputWhileOpenAndANewOneEndsTheOld) {
    rv::test::ScriptedRuntime s;
    QWidget main;
    auto* v = new QVBoxLayout(&main);
    auto* menu = new QPushButton("Menu", &main);
    v->addWidget(menu);
    int opened = 0;
    QObject::connect(menu, &QPushButton::clicked, [&] { ++opened; });
    main.show();
    rt().OTELAO = &main;

    rv::QV_AGUARDE("Um", 1);
    QWidget* first = rt().FOL5;
    rv::QV_AGUARDE("Dois", 2);
    EXPECT_NE(rt().FOL5, first);
    QTest::mouseClick(menu, Qt::LeftButton);
    EXPECT_EQ(opened, 0);
    // A question asked under the wait window is answered.
    s.ui.expectQuestion("Interromper?", true);
    EXPECT_EQ(rv::QV_ENTER(3, "Interromper?"), 1);
    rv::QV_AGUARD7("Aguardando o registro", 1);
    rv::QV_AGUARDE("", 0);
    QTest::mouseClick(menu, Qt::LeftButton);
    EXPECT_EQ(opened, 0);  // the second window still holds
    rv::QV_AGUARD7("", 0);
    QTest::mouseClick(menu, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    // Closing when none is open only resets.
    rt().AC_FOL5 = 3;
    rv::QV_AGUARDE("", 0);
    EXPECT_FALSE(rt().FOL5_ON);
    rt().OTELAO = nullptr;
}

TEST(Closers, LeaveTheLetterInAndarAndEndTheDialog) {
    rv::test::ScriptedRuntime s;
    rv::HouseDialog dlg("Tela", 0, 0, 10, 40);
    dlg.setObjectName("TELA");
    rt().OJANELA1 = &dlg;
    rv::houseButton(&dlg, 5, 2, "&Gravar", [] { rv::FECHA1("G"); });
    s.ui.expectDialog("TELA", [](DialogDriver& d) { d.press("&Gravar"); });
    rt().ui->runDialog(dlg);
    EXPECT_EQ(rt().ANDAR, "G");
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(rv::FECHAW(nullptr, "X"), "X");
    EXPECT_EQ(rt().ANDAR, "X");
}

TEST(Choosers, MenuMouse) {
    rv::test::ScriptedRuntime s;
    s.ui.expectInfo("SEM Bancos");
    rt().RET_VAL = 4;
    EXPECT_EQ(rv::MENU_MOUSE({}, 0, "Bancos", "Banco"), 0);
    EXPECT_EQ(rt().RET_VAL, 0);

    std::vector<std::string> items{"001 Banco A", "002 Banco B", "003 Banco C"};
    s.ui.expectDialog("MENU_MOUSE", [](DialogDriver& d) {
        d.key(Qt::Key_Down);
        d.key(Qt::Key_Return);
    });
    EXPECT_EQ(rv::MENU_MOUSE(items, 3, "Bancos", "Banco"), 1);
    EXPECT_EQ(rt().QV_OPCAO, "002 Banco B");

    s.ui.expectDialog("Bancos", [](DialogDriver& d) { d.press("&Desistir"); });
    EXPECT_EQ(rv::MENU_MOUSE(items, 2, "Bancos", "Banco"), 0);
    EXPECT_EQ(rt().QV_OPCAO, std::string(10, ' '));

    // The count cuts the list.
    s.ui.expectDialog("Bancos", [](DialogDriver& d) {
        d.key(Qt::Key_End, Qt::ControlModifier);
        d.press("&Ok");
    });
    EXPECT_EQ(rv::MENU_MOUSE(items, 2, "Bancos", "Banco"), 1);
    EXPECT_EQ(rt().QV_OPCAO, "002 Banco B");
}

TEST(Choosers, MenuBotao) {
    rv::test::ScriptedRuntime s;
    std::vector<std::string> caps{"&Alterar", "&Excluir", "&Consultar"};
    rv::MenuBotaoPlace p = rv::menuBotaoPlace(caps, 3, 0, 0);
    EXPECT_NEAR(p.top, 22.88, 1e-9);
    EXPECT_NEAR(p.bottom, 28.50, 1e-9);
    EXPECT_NEAR(p.right, 79, 1e-9);
    EXPECT_NEAR(p.left, 79 - 8 - 1.5, 1e-9);
    p = rv::menuBotaoPlace(caps, 3, 5, 40);
    EXPECT_NEAR(p.bottom, 5 + 4.92 + 0.7, 1e-9);

    s.ui.expectDialog("MENU_BOTAO", [](DialogDriver& d) {
        EXPECT_EQ(d.buttons(), (std::vector<std::string>{"&Alterar", "&Excluir", "&Consultar"}));
        d.press("&Excluir");
    });
    EXPECT_EQ(rv::MENU_BOTAO(caps, 3), 2);
    EXPECT_EQ(rt().QV_OPCAO, "&Excluir");

    rt().QV_OPCAO = "D";
    rt().RET_VAL = 0;
    s.ui.expectDialog("MENU_BOTAO", [](DialogDriver& d) { d.escape(); });
    EXPECT_EQ(rv::MENU_BOTAO(caps, 3), 0);
    EXPECT_EQ(rt().QV_OPCAO, "D");
}
