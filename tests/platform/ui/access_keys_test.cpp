#include "platform/ui/access_keys.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "tests/support/geometry.h"
#include "tests/support/scriptedui.h"

// The second control with a taken letter gets the next free letter of its
// caption (after its own, then from the start); with none free it has none.
TEST(AccessKeys, EachLetterOpensOneControl) {
    rv::test::qtApp();
    QWidget w;
    const std::vector<std::pair<QString, QString>> cases{
        {"&Buscar p/Descr.", "&Buscar p/Descr."},
        {"&Baixar", "B&aixar"},
        {"&Sair", "&Sair"},
        {"&Selecionar Página", "S&elecionar Página"},
        {"&Via Nome", "&Via Nome"},
        {"&Via CPF", "V&ia CPF"},
        {"&Via Fone", "Via &Fone"},
        {"Ab&c", "Ab&c"},
        {"Ge&aT", "Gea&T"},      // after its own letter first
        {"Ho&B", "&HoB"},        // then from the start
        {"&Ba", "Ba"},           // every letter taken: none
        {"P&&D &Ok", "P&&D &Ok"},
        {"S&&&O", "S&&O"},       // "S&O": S and O taken
        {"Sem letra", "Sem letra"},
    };
    std::vector<QAbstractButton*> buttons;
    for (const auto& [given, _] : cases) buttons.push_back(new QPushButton(given, &w));
    auto* hidden = new QCheckBox("&Nome", &w);  // shown later, so it counts
    hidden->hide();
    auto* field = new QLineEdit(&w);
    auto* label = new QLabel("&Valor", &w);     // a field's label opens the field
    label->setBuddy(field);
    rv::uniqueAccessKeys(w);
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(buttons[i]->text(), cases[i].second) << i;
    EXPECT_EQ(hidden->text(), "&Nome");
    EXPECT_EQ(label->text(), "Va&lor");
    EXPECT_EQ(rv::test::accessKeyProblems(w), std::vector<std::string>{});
    EXPECT_EQ(rv::accessKeyOf("P&&D &ok"), QChar('O'));
    EXPECT_TRUE(rv::accessKeyOf("P&&D").isNull());
}
