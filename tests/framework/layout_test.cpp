#include "framework/layout.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/text/cp1252.h"

using namespace rv::layout;

// Every kind of control moves down with its row and right with its column,
// keeps the size it was given, and stays clear of a neighbour one row below.
TEST(Layout, ControlsFollowTheirRowsAndColumns) {
    struct Kind {
        const char* name;
        std::function<Box(double row, double col)> place;
    } kinds[] = {
        {"label", [](double r, double c) { return sayBox({.row = r, .col = c, .width = 60, .textWidth = 30}); }},
        {"label with font",
         [](double r, double c) { return sayBox({.row = r, .col = c, .fontHeight = 14, .textWidth = 40}); }},
        {"boxed label",
         [](double r, double c) { return sayBox({.row = r, .col = c, .width = 60, .height = 20, .boxed = true}); }},
        {"button", [](double r, double c) { return buttonBox(r, c, 40, 12, "&OK"); }},
        {"picker", [](double r, double c) { return pickerButtonBox(r, c, 8); }},
        {"picture button", [](double r, double c) { return pictureButtonBox(r, c, 16, 16); }},
        {"radio group", [](double r, double c) { return radioGroupBox(r, c, 50, 0, 1); }},
        {"check box", [](double r, double c) { return checkBoxBox(r, c, 0, 0, "Ativo"); }},
        {"radio button", [](double r, double c) { return radioButtonBox(r, c, 0, 0, "Sim"); }},
        {"browse", [](double r, double c) { return browseBox(r, c, 200, 72); }},
        {"box", [](double r, double c) { return tvBoxBox(r, c, 100, 40); }},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        for (double row : {1.0, 2.5, 10.0}) {
            for (double col : {1.0, 8.0, 40.0}) {
                Box b = k.place(row, col);
                EXPECT_GT(b.width(), 0);
                EXPECT_GT(b.height(), 0);
                Box below = k.place(row + 10, col), right = k.place(row, col + 10);
                EXPECT_GT(below.top, b.top);
                EXPECT_DOUBLE_EQ(below.left, b.left);
                EXPECT_GT(right.left, b.left);
                EXPECT_DOUBLE_EQ(right.top, b.top);
                // Moving never changes the size.
                EXPECT_NEAR(below.width(), b.width(), 1e-9);
                EXPECT_NEAR(right.height(), b.height(), 1e-9);
            }
        }
    }
    // Buttons one row apart do not overlap.
    EXPECT_LE(buttonBox(1, 1, 40, 12, "&OK").bottom, buttonBox(2, 1, 40, 12, "&OK").top);
}

// Sizes: a given size wins, a default button grows with its caption, and a
// place given in pixels is kept as given.
TEST(Layout, SizesAndPixelPlaces) {
    EXPECT_DOUBLE_EQ(buttonBox(3, 3, 40, 12, "&OK").width(), 40);
    EXPECT_DOUBLE_EQ(buttonBox(3, 3, 40, 12, "&Imprimir").height(), 12);
    EXPECT_GT(buttonBox(3, 3, 0, 0, "&Imprimir").width(), buttonBox(3, 3, 0, 0, "&OK").width());
    EXPECT_DOUBLE_EQ(buttonBox(0, 0, 0, 0, "&OK").height() * kUnitPx, 20);
    EXPECT_GT(checkBoxBox(1, 1, 0, 0, "Ativo e pago").width(), checkBoxBox(1, 1, 0, 0, "Ativo").width());
    EXPECT_EQ(dialogRect(5, 6, 105, 206, true), (PxRect{6, 5, 200, 100}));
    EXPECT_EQ(toPixels(buttonBox(30, 40, 50, 20, "&OK", true)), (PxRect{int(40 * kUnitPx), int(30 * kUnitPx), int(50 * kUnitPx), int(20 * kUnitPx)}));
    Box said = sayBox({.row = 30, .col = 40, .width = 100, .height = 20, .pixels = true});
    EXPECT_DOUBLE_EQ(said.top, 30);
    EXPECT_DOUBLE_EQ(said.left, 40);
    // A dialog grows with its last row and column.
    PxRect small = dialogRect(0, 0, 5, 32), big = dialogRect(0, 0, 20, 66);
    EXPECT_GT(big.w, small.w);
    EXPECT_GT(big.h, small.h);
}

TEST(Layout, ButtonFacesByThemeAndCaption) {
    struct Case {
        int theme;
        const char* caption;
        Face face;
        std::string shown;
    } cases[] = {
        {1, "&OK", Face::Green, "&OK"},
        {1, "ok", Face::Green, "ok"},
        {1, "&Novo", Face::Green, "&Novo"},
        {1, "&Sim", Face::Green, "&Sim"},
        {1, "&Imprimir", Face::Green, "&Imprimir"},
        {1, "&Sair", Face::Red, "&Sair"},
        {1, "&Desistir", Face::Red, "&Desistir"},
        {1, "&Fim", Face::Red, "&Fim"},
        {1, "&Encerrar", Face::Red, "&Encerrar"},
        {1, "&Anterior", Face::Blue, "&Anterior"},
        {1, "&Posterior", Face::Blue, "&Posterior"},
        {1, "&Gravar", Face::Gold, "&Gravar"},
        {1, "Listar (Azul)", Face::Blue, "Listar"},
        {1, "Listar (Verde)", Face::Green, "Listar"},
        {1, "Listar (Verme)", Face::Red, "Listar"},
        {7, "&Sair", Face::Red, "&Sair"},
        {14, "&Sair", Face::Green, "&Sair"},
        {3, "&OK", Face::Red, "&OK"},
        {22, "&OK", Face::Blue, "&OK"},
        {5, "&OK", Face::Gold, "&OK"},
        {99, "&OK", Face::Gold, "&OK"},
        {12, "&OK", Face::System, "&OK"},
        {1, " Limpar", Face::System, "Limpar"},
        {14, " Limpar", Face::System, "Limpar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.theme) + " " + c.caption);
        ButtonLook l = buttonLook(c.theme, c.caption);
        EXPECT_EQ(l.face, c.face);
        EXPECT_EQ(l.caption, c.shown);
    }
    EXPECT_EQ(buttonLook(1, "&Não"_cp).face, Face::Red);
    EXPECT_EQ(buttonLook(1, "Último"_cp).face, Face::Blue);  // "imo" as its 4th to 6th characters
    EXPECT_EQ(buttonLook(1, "&OK").colour, (rv::Rgb{125, 193, 128}));
    EXPECT_EQ(buttonLook(1, "&Sair").colour, (rv::Rgb{226, 156, 156}));
    EXPECT_EQ(buttonLook(1, "&Anterior").colour, (rv::Rgb{166, 202, 240}));
    EXPECT_EQ(buttonLook(1, "&Gravar").colour, (rv::Rgb{198, 184, 85}));
    EXPECT_FALSE(buttonLook(0, "&OK").gradient);
    rv::Rgb given{1, 2, 3};
    EXPECT_EQ(buttonLook(14, "&OK", &given).colour, given);
    EXPECT_EQ(pictureButtonLook(1, "print").colour, (rv::Rgb{192, 220, 192}));
    EXPECT_EQ(pictureButtonLook(6, "print").face, Face::System);
    EXPECT_EQ(pictureButtonLook(1, "seta").face, Face::System);
}

TEST(Layout, AutoResizeScale) {
    Scale s = autoResizeScale(1024, 768);
    EXPECT_DOUBLE_EQ(s.fx, 1.28);
    EXPECT_DOUBLE_EQ(s.fy, 1.28);
    EXPECT_FALSE(autoResizeScale(800, 600).grows());
    EXPECT_FALSE(autoResizeScale(640, 480).grows());
}
