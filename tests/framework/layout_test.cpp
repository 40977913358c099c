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

// --- fitting a window to its fonts ---------------------------------------------

namespace {

FitItem item(FitItem::Kind kind, int x, int y, int w, int h, double row = -1, int minH = 0) {
    FitItem it;
    it.kind = kind;
    it.x = x, it.y = y, it.w = w, it.h = h;
    it.row = row;
    it.minH = minH;
    return it;
}

bool overlaps(const FitItem& a, const FitItem& b) {
    return a.nx < b.nx + b.nw && b.nx < a.nx + a.nw && a.ny < b.ny + b.nh && b.ny < a.ny + a.nh;
}

}  // namespace

// A caption drawn over another row's field moves past it and stands just
// left of its own field, centred on its row; its field does not move.
TEST(Fit, CaptionLeavesTheFieldItCoversForItsOwn) {
    std::vector<FitItem> v{
        item(FitItem::Field, 96, 82, 162, 22, 3.16),     // the bank, left column
        item(FitItem::Button, 265, 82, 18, 16),          // its picker
        item(FitItem::Caption, 222, 80, 71, 15, 3.16),   // "Data Pagto", drawn over the picker
        item(FitItem::Field, 416, 82, 82, 22, 3.16),     // its field
        item(FitItem::Field, 96, 103, 162, 22, 3.95),    // a field of the next row
    };
    fitControls(v);
    EXPECT_EQ(v[2].partner, 3);
    EXPECT_GE(v[2].nx, 265 + 18 + kFitGap);
    EXPECT_EQ(v[2].nx + v[2].nw + kFitGap, v[3].nx);  // as close to its field as it goes
    EXPECT_EQ(v[3].nx, 416);
    EXPECT_EQ(v[2].ny, 82 + (22 - 15) / 2);
    for (size_t i = 0; i < v.size(); ++i)
        for (size_t j = i + 1; j < v.size(); ++j) EXPECT_FALSE(overlaps(v[i], v[j])) << i << " " << j;
}

// A caption wider than the room before its field pushes the field right and
// the rest of its row with it, keeping the picker beside its field; the
// field below in the same column moves along, so the column stays one.
TEST(Fit, WideCaptionPushesItsRowAndKeepsTheColumn) {
    std::vector<FitItem> v{
        item(FitItem::Caption, 11, 4, 150, 15, 0),   // a long caption (a larger font)
        item(FitItem::Field, 96, 0, 162, 22, 0),
        item(FitItem::Button, 260, 0, 18, 16),       // 2 pixels from its field
        item(FitItem::Field, 300, 0, 60, 22, 0),     // further on the row
        item(FitItem::Caption, 11, 30, 40, 15, 1),
        item(FitItem::Field, 96, 26, 82, 22, 1),     // the column's next field
        item(FitItem::Button, 11, 80, 60, 24),       // a button below: not on those rows
    };
    fitControls(v);
    EXPECT_EQ(v[1].nx, v[0].nx + 150 + kFitGap);
    EXPECT_EQ(v[2].nx, v[1].nx + 162 + 2);
    EXPECT_EQ(v[3].nx, v[2].nx + 18 + kFitGap);
    EXPECT_EQ(v[5].nx, v[1].nx);
    EXPECT_EQ(v[4].nx, v[0].nx);  // captions of one column stay aligned
    EXPECT_EQ(v[6].nx, 11);
    EXPECT_GE(v[0].nx, 0);
}

// Captions pair with the field of their own row, not with a field of the
// row above that they were drawn nearer to, nor with a field left of them.
TEST(Fit, CaptionsPairByTheirRow) {
    std::vector<FitItem> v{
        item(FitItem::Caption, 11, 220, 20, 15, 9.00),   // "BV"
        item(FitItem::Field, 96, 234, 66, 22, 9.00),
        item(FitItem::Caption, 11, 240, 24, 15, 9.85),   // "ISS", drawn on the BV field's row
        item(FitItem::Field, 96, 256, 66, 22, 9.85),
        item(FitItem::Caption, 222, 240, 70, 15, 9.85),  // "Dt.Emissão"
        item(FitItem::Field, 424, 256, 82, 22, 9.85),
    };
    fitControls(v);
    EXPECT_EQ(v[0].partner, 1);
    EXPECT_EQ(v[2].partner, 3);
    EXPECT_EQ(v[4].partner, 5);
    EXPECT_EQ(v[2].ny, 256 + 3);
    EXPECT_GT(v[4].nx, v[3].nx + v[3].nw);
}

// A frame keeps what it holds: a caption drawn outside it moves in, the
// frame grows to the pushed field and pushes what stands right of it.
TEST(Fit, FramesHoldTheirControls) {
    std::vector<FitItem> v{
        item(FitItem::Frame, 100, 40, 150, 80),
        item(FitItem::Caption, 60, 64, 90, 15, 2),      // outside the frame, its field inside
        item(FitItem::Field, 150, 60, 82, 22, 2),
        item(FitItem::Field, 270, 60, 82, 22, 2),       // right of the frame
    };
    fitControls(v);
    EXPECT_EQ(v[1].frame, 0);
    EXPECT_GE(v[1].nx, v[0].nx + kFramePad);
    EXPECT_EQ(v[2].nx, v[1].nx + 90 + kFitGap);
    EXPECT_GE(v[0].nx + v[0].nw, v[2].nx + 82);
    EXPECT_GE(v[3].nx, v[0].nx + v[0].nw + kFitGap);
}

// Rows drawn closer than the controls are high: the upper one is made lower
// while it still shows whole, else the lower one moves down.
TEST(Fit, RowsCloserThanTheirControls) {
    std::vector<FitItem> v{item(FitItem::Field, 96, 21, 322, 22, -1, 16), item(FitItem::Field, 96, 41, 82, 22)};
    fitControls(v);
    EXPECT_EQ(v[0].nh, 20);
    EXPECT_EQ(v[1].ny, 41);
    v = {item(FitItem::Field, 96, 21, 322, 22, -1, 22), item(FitItem::Field, 96, 41, 82, 22)};
    fitControls(v);
    EXPECT_EQ(v[0].nh, 22);
    EXPECT_EQ(v[1].ny, 43);
}
