#include "framework/qvedit.h"
#include "platform/dbf/list_orders.h"

#include "framework/house.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <fstream>

#include "platform/text/cp1252.h"
#include "tests/framework/qvedit_fixture.h"
#include "tests/support/geometry.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using rv::DialogDriver;
using rv::QvEditArgs;
using rv::rt;

namespace {

std::unique_ptr<rv::dbf::Table> names(const rv::test::TempDir& dir,
                                      std::vector<std::vector<std::string>> rows = {
                                          {"1", "ANA"}, {"2", "BETO"}, {"3", "CARLA"}}) {
    return rv::test::makeTable(dir.str(), "NOMES.DBF", {{"COD", 'N', 3, 0}, {"DES", 'C', 20, 0}}, rows, {"DES"});
}

QvEditArgs args(int layout) {
    QvEditArgs a;
    a.layout = layout;
    a.columns = {{"DES", "Nome"}, {"str(COD,3)", "Cod"}};
    return a;
}

rv::QvBrowse* listOf(DialogDriver& d) { return d.dialog().findChild<rv::QvBrowse*>("QVLIST"); }

void doubleClickRow(DialogDriver& d, int row) {
    auto* v = listOf(d);
    QRect r = v->visualRect(v->model()->index(row, 0));
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, r.center());
}

struct Case {
    int layout;
    std::string action;  // a caption, "enter", "dbl", "esc", "close"
    int code;
};

// Buttons and codes of each layout, and the codes of Enter, double click,
// Esc and closing the window. Code 0 of "&Novo" (11, 12, 14, 18, 22) and of
// "&OK" (15) is never reached by Esc or closing.
const Case kCases[] = {
    {2, "&OK", 1}, {2, "&Encerrar", 0}, {2, "enter", 1}, {2, "dbl", 1}, {2, "esc", 0}, {2, "close", 0},
    {3, "&Selecionar", 1}, {3, "&OK", 1}, {3, "&Encerrar", 2}, {3, "esc", 2}, {3, "close", 2},
    {4, "&Selecionar", 1}, {4, "&Novo", 0}, {4, "&Encerrar", 2}, {4, "enter", 1}, {4, "esc", 2}, {4, "close", 2},
    {14, "&Excluir", 1}, {14, "&Novo", 0}, {14, "&Encerrar", 2}, {14, "esc", 2}, {14, "close", 2},
    {5, "&Selecionar", 1}, {5, "&Encerrar", 0}, {5, "enter", 1}, {5, "dbl", 1}, {5, "esc", 0}, {5, "close", 0},
    {6, "&Encerrar", 1}, {6, "esc", 0}, {6, "close", 0},
    {7, "&Consultar", 1}, {7, "&Encerrar", 0}, {7, "esc", 0},
    {8, "&Selecionar", 1}, {8, "&Novo", 0}, {8, "&Alterar", 3}, {8, "&Encerrar", 2}, {8, "esc", 2}, {8, "close", 2},
    {18, "&Excluir", 1}, {18, "&Novo", 0}, {18, "&Alterar", 3}, {18, "&Encerrar", 2}, {18, "esc", 2}, {18, "close", 2},
    {9, "&Baixar", 1}, {9, "&Receber Sem Custo+Recibo", 2}, {9, "&Encerrar", 0}, {9, "esc", 0}, {9, "close", 0},
    {10, "&Selecionar", 1}, {10, "&Encerrar", 2}, {10, "enter", 1}, {10, "esc", 0}, {10, "close", 0},
    {11, "&Selecionar", 1}, {11, "&Novo", 0}, {11, "&Encerrar", 2}, {11, "dbl", 1}, {11, "esc", 2}, {11, "close", 2},
    {12, "&Selecionar", 1}, {12, "&Novo", 0}, {12, "&Alterar", 3}, {12, "&Encerrar", 2}, {12, "esc", 2}, {12, "close", 2},
    {15, "&Alterar", 1}, {15, "&OK", 0}, {15, "&Encerrar", 2}, {15, "enter", 1}, {15, "esc", 2}, {15, "close", 2},
    {22, "&Consultar", 1}, {22, "&Novo", 0}, {22, "&Alterar", 3}, {22, "E&xcluir", 5}, {22, "Novo(&=)", 6},
    {22, "&Encerrar", 2}, {22, "esc", 2}, {22, "close", 2},
    {1, "&OK", 1}, {1, "esc", 0}, {1, "close", 0}, {13, "&OK", 1},
};

}  // namespace

TEST(Qvedit, LayoutsActionsCodesAndTheChosenRecord) {
    rv::test::TempDir dir("qv");
    for (const Case& c : kCases) {
        SCOPED_TRACE("layout " + std::to_string(c.layout) + " " + c.action);
        rv::test::ScriptedRuntime s;
        auto t = names(dir);
        rt().NOME = "Nomes";
        rt().RET_VAL = 77;
        s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) {
            EXPECT_EQ(d.dialog().windowTitle(), "Nomes");
            d.key("MMDES2", Qt::Key_Down);  // the second record
            if (c.action == "enter") d.key("MMDES2", Qt::Key_Return);
            else if (c.action == "dbl") doubleClickRow(d, 1);
            else if (c.action == "esc") d.escape();
            else if (c.action == "close") d.dialog().close();
            else d.press(c.action);
        });
        int code = rv::QVEDIT(*t, args(c.layout));
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(rt().RET_VAL, c.code);
        EXPECT_EQ(t->recNo(), 2u);
        EXPECT_EQ(rt().MMDES2, "");
    }
}

TEST(Qvedit, EveryLayoutHasItsButtonsInOrder) {
    rv::test::TempDir dir("qv");
    const std::vector<std::pair<int, std::vector<std::string>>> layouts = {
        {2, {"&OK", "&Fim"}},
        {9, {"&Baixar", "&Receber Sem Custo+Recibo", "&Fim"}},
        {12, {"&Selecionar", "&Novo", "&Alterar", "&Pesq.Qualquer Posição"_cp, "&Fim"}},
        // "&Apagar" after "&Alterar": the next free letter of its caption.
        {22, {"&Consultar", "&Novo", "&Alterar", "&QQ", "A&pagar", "&Outro", "&Fim"}},
        {31, {"&OK"}},
    };
    for (const auto& [layout, captions] : layouts) {
        rv::test::ScriptedRuntime s;
        auto t = names(dir);
        QvEditArgs a = args(layout);
        a.exitCaption = "&Fim";
        a.caption5 = "&Apagar";
        a.caption6 = "&Outro";
        s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) {
            EXPECT_EQ(d.buttons(), captions) << layout;
            d.escape();
        });
        rv::QVEDIT(*t, a);
    }
}

TEST(Qvedit, NewAndSearchButtonsHandTheTypedTextOver) {
    rv::test::TempDir dir("qv");
    rv::test::ScriptedRuntime s;
    auto t = names(dir);
    rt().NOMM = "old";
    s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) {
        d.type("MMDES2", "bet");  // capitals in the box
        EXPECT_EQ(d.text("MMDES2"), "BET");
        EXPECT_EQ(rt().MMDES2, "BET");
        d.press("&Novo");
    });
    EXPECT_EQ(rv::QVEDIT(*t, args(4)), 0);
    EXPECT_EQ(rt().NOMM, "BET");
    EXPECT_EQ(rt().MMDES2, "");
    EXPECT_EQ(t->getText("DES").substr(0, 4), "BETO");
}

TEST(Qvedit, IncrementalSearchByNearestKeyAndBackspace) {
    rv::test::TempDir dir("qv");
    rv::test::ScriptedRuntime s;
    auto t = names(dir, {{"1", "ANA"}, {"2", "BRUNO"}, {"3", "BETO"}, {"4", "CARLA"}, {"5", "BIANCA"}});
    s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) {
        auto* l = listOf(d);
        d.type("MMDES2", "BI");
        EXPECT_EQ(t->getText("DES").substr(0, 6), "BIANCA");
        d.key("MMDES2", Qt::Key_Backspace);
        EXPECT_EQ(t->getText("DES").substr(0, 4), "BETO");  // first name from "B" on
        d.typeHere("Z");  // "BZ": none begins with it, the next in order
        EXPECT_EQ(t->getText("DES").substr(0, 5), "CARLA");
        d.key("MMDES2", Qt::Key_Backspace).key("MMDES2", Qt::Key_Backspace);
        EXPECT_EQ(t->getText("DES").substr(0, 3), "ANA");
        d.typeHere("ZZ");  // past the end: the last one
        EXPECT_EQ(t->getText("DES").substr(0, 5), "CARLA");
        EXPECT_FALSE(l->empty());
        d.press("&Selecionar");
    });
    EXPECT_EQ(rv::QVEDIT(*t, args(5)), 1);
    EXPECT_EQ(t->recNo(), 4u);
}

TEST(Qvedit, LowerCaseSearchWhenAsked) {
    rv::test::TempDir dir("qv");
    rv::test::ScriptedRuntime s;
    auto t = names(dir);
    QvEditArgs a = args(5);
    a.searchCase = "a";
    s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) {
        d.type("MMDES2", "be");
        EXPECT_EQ(d.text("MMDES2"), "be");
        d.escape();
    });
    rv::QVEDIT(*t, a);
}

TEST(Qvedit, EmptyScopeOpensNoWindow) {
    rv::test::TempDir dir("qv");
    rv::test::ScriptedRuntime s;
    auto t = names(dir);
    QvEditArgs a = args(5);
    a.scope = "X";
    a.scopeExpr = "DES";
    rt().RET_VAL = 5;
    EXPECT_EQ(rv::QVEDIT(*t, a), 0);
    EXPECT_EQ(rt().RET_VAL, 0);
}

TEST(Qvedit, ScopeShowsOnlyItsKeysAndSearchesInsideIt) {
    rv::test::TempDir dir("qv");
    rv::test::ScriptedRuntime s;
    auto t = rv::test::makeTable(dir.str(), "LANC.DBF",
                                 {{"LOC", 'C', 1, 0}, {"DAT", 'D', 8, 0}, {"DES", 'C', 10, 0}},
                                 {{"1", "01/02/2024", "A1"},
                                  {"2", "01/02/2024", "B1"},
                                  {"2", "01/02/2024", "B2"},
                                  {"2", "02/02/2024", "B3"},
                                  {"3", "01/02/2024", "C1"}},
                                 {"LOC+DAT"});
    QvEditArgs a = args(5);
    a.columns = {{"DES", "Desc"}};
    a.scope = "2";
    a.scopeExpr = "LOC";
    s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) {
        auto* l = listOf(d);
        EXPECT_EQ(l->shownRows(), (std::vector<std::string>{"B1        ", "B2        ", "B3        "}));
        d.key("MMDES2", Qt::Key_PageDown).key("MMDES2", Qt::Key_Down);
        EXPECT_EQ(t->getText("DES"), "B3        ");  // stays inside the scope
        d.type("MMDES2", "9");  // beyond the scope: its last record
        EXPECT_EQ(t->getText("DES"), "B3        ");
        d.key("MMDES2", Qt::Key_Backspace).typeHere("0");  // below: the first of the scope
        EXPECT_EQ(t->getText("DES"), "B1        ");
        d.escape();
    });
    rv::QVEDIT(*t, a);

    // A second value written as a date.
    a.scope2 = "02/02/2024";
    a.scope2Expr = "DAT";
    s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) {
        EXPECT_EQ(listOf(d)->shownRows(), std::vector<std::string>{"B3        "});
        d.press("&Selecionar");
    });
    EXPECT_EQ(rv::QVEDIT(*t, a), 1);
    EXPECT_EQ(t->recNo(), 4u);
    EXPECT_EQ(rv::qveditScopeKey(a), "220240202");
}

TEST(Qvedit, ScopeValueWithoutExpressionOnlyPositions) {
    rv::test::TempDir dir("qv");
    rv::test::ScriptedRuntime s;
    auto t = names(dir);
    QvEditArgs a = args(5);
    a.scope = "BA";  // nearest key
    s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) {
        EXPECT_EQ(listOf(d)->shownRows().size(), 3u);
        EXPECT_EQ(t->getText("DES").substr(0, 4), "BETO");
        d.key("MMDES2", Qt::Key_Return);
    });
    EXPECT_EQ(rv::QVEDIT(*t, a), 1);
    EXPECT_EQ(t->recNo(), 2u);
}

TEST(Qvedit, TypeAbove900StartsAtTheLastRecord) {
    rv::test::TempDir dir("qv");
    rv::test::ScriptedRuntime s;
    auto t = names(dir);
    QvEditArgs a = args(5);
    a.type = 905;
    s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) { d.key("MMDES2", Qt::Key_Return); });
    rv::QVEDIT(*t, a);
    EXPECT_EQ(t->recNo(), 3u);
    EXPECT_EQ(rv::qveditWindow(a).type, 5);
    a.type = 999;
    EXPECT_EQ(rv::qveditWindow(a).type, 10);
}

TEST(Qvedit, EmptyTableWithoutScopeStillOpens) {
    rv::test::TempDir dir("qv");
    rv::test::ScriptedRuntime s;
    auto t = names(dir, {});
    s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) {
        EXPECT_TRUE(listOf(d)->empty());
        d.key("MMDES2", Qt::Key_Down).typeHere("A");
        // Nothing to choose: the choice is refused, the window stays.
        d.press("&Selecionar");
        d.key(Qt::Key_Return);
        EXPECT_TRUE(d.dialog().isVisible());
        d.press("&Encerrar");
    });
    EXPECT_EQ(rv::QVEDIT(*t, args(5)), 0);
    EXPECT_TRUE(t->eof());
    // Buttons that need no record still act on an empty list.
    for (const auto& [layout, caption, code] : {std::tuple{11, "&Novo", 0}, {6, "&Encerrar", 1}, {22, "Novo(&=)", 6}}) {
        SCOPED_TRACE(layout);
        s.ui.expectDialog("QVEDIT", [&, caption = caption](DialogDriver& d) { d.press(caption); });
        EXPECT_EQ(rv::QVEDIT(*t, args(layout)), code);
    }
}

TEST(Qvedit, AnywhereSearchThenBackToTheRecordTheListWasOn) {
    rv::test::TempDir dir("qv");
    rv::test::ScriptedRuntime s;
    // Names with "SIL" in the middle, at the very end of the key, and nowhere;
    // "*" and "?" in the typed text are characters, not a pattern.
    auto t = rv::test::makeTable(dir.str(), "NOMES.DBF", {{"DES", 'C', 8, 0}},
                                 {{"ANA SILA"}, {"BRASIL"}, {"CARLOS"}, {"DOUGSILX"}, {"EDU"}, {"A*B?"}, {"AXB!"},
                                  {"XXXXXSIL"}},
                                 {"DES"});
    auto* base = t->controllingOrder();
    auto names = [&](rv::QvBrowse* l) { return l->shownRows(); };
    QvEditArgs a = args(10);
    a.columns = {{"DES", "Nome"}};
    std::uint32_t before = 0;
    s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) {
        d.type("MMDES2", "SIL");  // nearest key: XXXXXSIL
        d.key("MMDES2", Qt::Key_Up);  // one back: EDU
        before = t->recNo();
        EXPECT_EQ(t->getText("DES"), "EDU     ");
        d.press("&Pesq.Qualquer Posição"_cp);
    });
    s.ui.expectDialog("PESQQQL", [&](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle().toStdString(), "Nomes c/'SIL'");
        // "BRASIL  " holds SIL followed by blanks; "DOUGSILX" has X after it;
        // "XXXXXSIL" ends with it and does not count.
        EXPECT_EQ(names(listOf(d)), (std::vector<std::string>{"ANA SILA", "BRASIL  ", "DOUGSILX"}));
        d.press("&Voltar");
    });
    s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) {
        EXPECT_EQ(t->recNo(), before);  // back on the record the list was on
        EXPECT_EQ(listOf(d)->currentEntry()->recno, before);
        EXPECT_EQ(d.text("MMDES2"), "SIL");
        d.press("&Pesq.Qualquer Posição"_cp);
    });
    s.ui.expectDialog("PESQQQL", [&](DialogDriver& d) {
        d.key(Qt::Key_Down).key(Qt::Key_Down);
        d.press("&Selecionar");
    });
    rt().NOME = "Nomes";
    EXPECT_EQ(rv::QVEDIT(*t, a), 1);
    EXPECT_EQ(t->getText("DES"), "DOUGSILX");
    EXPECT_EQ(t->controllingOrder(), base);  // the list's order again
    s.ui.clear();

    // Literal text: "*B?" finds only A*B?... no: the key ends right after it.
    auto hits = rv::dbf::anywhereMatches(*t, *base, "*B");
    ASSERT_EQ(hits.size(), 1u);
    t->goTo(hits[0].recno);
    EXPECT_EQ(t->getText("DES"), "A*B?    ");
    EXPECT_TRUE(rv::dbf::anywhereMatches(*t, *base, "B?").size() == 1);
    EXPECT_TRUE(rv::dbf::anywhereMatches(*t, *base, "X?").empty());
}

TEST(Qvedit, AnywhereSearchCodesAndNewInLayout11) {
    rv::test::TempDir dir("qv");
    for (auto [caption, code] : std::vector<std::pair<std::string, int>>{
             {"&Novo", 0}, {"&Encerrar", 2}, {"esc", 2}}) {
        rv::test::ScriptedRuntime s;
        auto t = names(dir);
        s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) {
            d.type("MMDES2", "AR");
            d.press("&Pesq.Qualquer Posição"_cp);
        });
        s.ui.expectDialog("PESQQQL", [&](DialogDriver& d) {
            EXPECT_EQ(d.hasButton("&Novo"), true);
            if (caption == "esc") d.escape();
            else d.press(caption);
        });
        EXPECT_EQ(rv::QVEDIT(*t, args(11)), code) << caption;
        EXPECT_EQ(rt().NOMM, "AR");
    }
}

TEST(Qvedit, BlankAnywhereSearchShowsTheWholeTable) {
    rv::test::TempDir dir("qv");
    rv::test::ScriptedRuntime s;
    auto t = names(dir);
    s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) { d.press("&QQ"); });
    s.ui.expectDialog("PESQQQL", [&](DialogDriver& d) {
        EXPECT_EQ(listOf(d)->shownRows().size(), 3u);
        EXPECT_FALSE(d.hasButton("&Novo"));
        d.dialog().close();
    });
    EXPECT_EQ(rv::QVEDIT(*t, args(22)), 2);
}

TEST(Qvedit, ManyRecordsOnlyTheVisibleRowsAreRead) {
    rv::test::TempDir dir("qv");
    rv::test::ScriptedRuntime s;
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 500; ++i) {
        char b[16];
        std::snprintf(b, sizeof b, "N%04d", i);
        rows.push_back({std::to_string(i % 999), b});
    }
    auto t = names(dir, rows);
    rt().QV_LINES = true;
    s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) {
        auto* l = listOf(d);
        EXPECT_LE(int(l->shownRows().size()), l->visibleRows());
        EXPECT_GE(l->visibleRows(), 3);
        for (int i = 0; i < 30; ++i) d.key("MMDES2", Qt::Key_Down);
        EXPECT_EQ(t->getText("DES").substr(0, 5), "N0030");
        // Zebra by position: the current row keeps its parity as the window scrolls.
        auto bg = l->model()->data(l->currentIndex(), Qt::BackgroundRole).value<QColor>();
        EXPECT_EQ(bg, QColor(230, 230, 230));
        d.key("MMDES2", Qt::Key_Down);
        bg = l->model()->data(l->currentIndex(), Qt::BackgroundRole).value<QColor>();
        EXPECT_EQ(bg, QColor(238, 243, 247));
        auto header = l->model()->headerData(0, Qt::Horizontal, Qt::ForegroundRole).value<QColor>();
        EXPECT_EQ(header, QColor(0, 0, 255));
        d.key("MMDES2", Qt::Key_PageUp).key("MMDES2", Qt::Key_PageUp);
        d.type("MMDES2", "N0400");
        EXPECT_EQ(t->getText("DES").substr(0, 5), "N0400");
        d.key("MMDES2", Qt::Key_Return);
    });
    EXPECT_EQ(rv::QVEDIT(*t, args(5)), 1);
    EXPECT_EQ(t->getText("DES").substr(0, 5), "N0400");
}

TEST(Qvedit, RowColourExpressionAndColumnForms) {
    rv::test::TempDir dir("qv");
    rv::test::ScriptedRuntime s;
    auto t = names(dir);
    QvEditArgs a = args(5);
    a.columns = {{"DES+'-'+str(COD,2)", "Nome"},
                 {rv::QvColumn::Fn([](const rv::dbf::Table& tt) { return std::to_string(tt.getInt("COD") * 10); }), "Calc", 0, 1},
                 {"NOPE->X", "Bad"}};
    // Red (255) for code 2, else the zebra.
    a.rowColour = "IIF(COD=2, 255, 0)";
    s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) {
        auto* l = listOf(d);
        auto rows = l->shownRows();
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[1], "BETO                - 2 | 20 | ");
        EXPECT_EQ(l->model()->data(l->model()->index(1, 0), Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
        EXPECT_EQ(l->model()->data(l->model()->index(0, 0), Qt::BackgroundRole).value<QColor>(),
                  QColor(230, 230, 230));
        d.escape();
    });
    rv::QVEDIT(*t, a);
}

TEST(Qvedit, WindowSizes) {
    QvEditArgs a;
    a.layout = 5;
    auto w = rv::qveditWindow(a);
    EXPECT_EQ(w.left, 23);
    EXPECT_EQ(w.right, 69);
    a.layout = 12;
    w = rv::qveditWindow(a);
    EXPECT_EQ(w.left, 15);
    EXPECT_EQ(w.right, 79);
    a.layout = 10;  // type 10 by default: wide
    EXPECT_EQ(rv::qveditWindow(a).left, 15);
    a.layout = 5;
    a.type = 55;
    EXPECT_EQ(rv::qveditWindow(a).left, 23);
    a.layout = 11;
    EXPECT_EQ(rv::qveditWindow(a).left, 15);
    a.layout = 5;
    a.type = 0;
    a.rightCol = 100;
    a.tall = true;
    w = rv::qveditWindow(a);
    EXPECT_EQ(w.right, 100);
    EXPECT_EQ(w.bottom, 34);
    a.tall = false;
    a.rightCol = -3;
    w = rv::qveditWindow(a);
    EXPECT_EQ(w.top, 3);
    EXPECT_EQ(w.bottom, 12);
    EXPECT_EQ(w.left, 1);
    EXPECT_EQ(w.right, 65);
}

TEST(QvFiltr, RangeKeepersAndTheirKeys) {
    rv::test::TempDir dir("qv");
    rv::test::ScriptedRuntime s;
    auto t = names(dir, {{"1", "A1"}, {"2", "B1"}, {"3", "B2"}, {"4", "C1"}, {"5", "C2"}});
    int ran = 0;
    rt().routines.add("MOSTRA", [&](const std::vector<std::string>&) { ++ran; });
    rv::HouseDialog dlg("Lista", 0, 0, 20, 60);
    dlg.setObjectName("LISTA");
    auto* b = new rv::QvBrowse(&dlg, *t, t->controllingOrder());
    b->setObjectName("B");
    b->setGeometry(10, 10, 300, 150);
    b->setColumns({{"DES", "Nome"}});
    rv::QV_FILTR1("DES", "B", "B", &dlg, b, "MOSTRA");
    EXPECT_EQ(b->shownRows().size(), 2u);
    EXPECT_EQ(t->getText("DES").substr(0, 2), "B1");
    s.ui.expectDialog("LISTA", [&](DialogDriver& d) {
        d.key("B", Qt::Key_End);
        EXPECT_EQ(t->getText("DES").substr(0, 2), "B2");
        rt().RET_VAL = 9;
        d.key("B", Qt::Key_Return);
        EXPECT_EQ(rt().RET_VAL, 1);
        EXPECT_EQ(ran, 1);
        d.escape();
    });
    rt().ui->runDialog(dlg);
    EXPECT_EQ(rt().RET_VAL, 0);

    rv::QV_FILTR9("DES", "B", "C", 5, b, &dlg);
    EXPECT_EQ(b->shownRows().size(), 4u);
    rv::QV_FILTR9(" ", "B", "C", 5, b, &dlg);
    EXPECT_EQ(b->shownRows().size(), 5u);
}

TEST(Qvedit, CurrentWorkAreaInRecordOrderAndColumnsOfOtherAreas) {
    rv::test::TempDir dir("qv");
    rv::test::ScriptedRuntime s;
    auto& areas = rt().areas;
    areas.select(1);
    auto& setor = areas.open(rv::dbf::Table::create(dir.str() + "/SETOR.DBF", {{"NOM", 'C', 10, 0}}), "SETOR");
    ASSERT_TRUE(setor.appendBlank());
    setor.setText("NOM", "Vendas");
    setor.unlock();
    areas.select(2);
    {
        auto t = names(dir);  // builds NOMES.DBF
    }
    auto& t = areas.open(dir.str() + "/NOMES.DBF", "NOMES");
    ASSERT_EQ(t.recCount(), 3u);
    QvEditArgs a = args(5);
    a.columns = {{"NOMES->DES", "Nome"}, {"SETOR->NOM", "Setor"}};
    // No index: the list walks the records in their order.
    s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) {
        EXPECT_EQ(listOf(d)->shownRows()[0], "ANA                  | Vendas    ");
        d.key("MMDES2", Qt::Key_Down).key("MMDES2", Qt::Key_Down).key("MMDES2", Qt::Key_Return);
    });
    EXPECT_EQ(rv::QVEDIT(a), 1);
    EXPECT_EQ(t.recNo(), 3u);
    EXPECT_EQ(areas.current(), 2);
    rv::dbf::RecordOrder o(t);
    EXPECT_EQ(o.seek("0000000002")->recno, 2u);
    EXPECT_EQ(o.seek("000000000")->recno, 1u);
    EXPECT_FALSE(o.seek("A"));
    EXPECT_EQ(o.seekLast("0000000002")->recno, 2u);
    EXPECT_EQ(o.seekLast("A")->recno, 3u);
    EXPECT_FALSE(o.prev(*o.first()));
    EXPECT_FALSE(o.next(*o.last()));
    // An empty work area: nothing shown.
    areas.select(7);
    EXPECT_EQ(rv::QVEDIT(a), 0);
}

TEST(Qvedit, CodeEntryLooksTheCodeUp) {
    rv::test::TempDir dir("qv");
    rv::test::ScriptedRuntime s;
    // Codes kept as right-aligned texts of 6 in the second order.
    auto t = rv::test::makeTable(dir.str(), "FORN.DBF", {{"COD", 'C', 6, 0}, {"GUE", 'C', 20, 0}},
                                 {{"    12", "ACME"}, {"000345", "BETA"}, {"    77", "GAMA"}}, {"GUE", "COD"});
    QvEditArgs a = args(5);
    a.columns = {{"GUE", "Nome"}};
    a.codeDigits = 6;
    a.codeOrder = 2;
    std::string code;
    a.typedCode = &code;
    s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) {
        d.type("MCODIGO", "99").key("MCODIGO", Qt::Key_Tab);  // not there: the box keeps the focus
        EXPECT_EQ(d.dialog().focusWidget(), d.field("MCODIGO"));
        d.key(Qt::Key_Backspace).key(Qt::Key_Backspace).typeHere("345").key(Qt::Key_Return);  // zero-padded
    });
    s.ui.expectInfo("Código não encontrado"_cp);
    EXPECT_EQ(rv::QVEDIT(*t, a), 1);
    EXPECT_EQ(code, "345");
    EXPECT_EQ(t->getText("GUE").substr(0, 4), "BETA");

    code.clear();
    s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) {
        d.type("MCODIGO", "12").key("MCODIGO", Qt::Key_Tab);  // right-aligned
    });
    EXPECT_EQ(rv::QVEDIT(*t, a), 1);
    EXPECT_EQ(t->getText("GUE").substr(0, 4), "ACME");
    // An empty box moves on; the list works as ever.
    s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) {
        d.key("MCODIGO", Qt::Key_Tab);
        d.type("MMDES2", "GA").key("MMDES2", Qt::Key_Return);
    });
    code.clear();
    EXPECT_EQ(rv::QVEDIT(*t, a), 1);
    EXPECT_EQ(code, "");
    EXPECT_EQ(t->getText("GUE").substr(0, 4), "GAMA");
}

TEST(Qvedit, EveryLayoutShowsItsControlsWholeAndApart) {
    rv::test::TempDir dir("qv");
    rv::test::ScriptedRuntime s;
    auto t = names(dir);
    for (int layout : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 18, 22}) {
        for (bool tall : {false, true}) {
            SCOPED_TRACE(std::to_string(layout) + (tall ? " tall" : ""));
            QvEditArgs a = args(layout);
            a.tall = tall;
            s.ui.expectDialog("QVEDIT", [](DialogDriver& d) {
                EXPECT_EQ(rv::test::layoutProblems(d.dialog()), std::vector<std::string>{});
                d.escape();
            });
            rv::QVEDIT(*t, a);
        }
    }
    // The anywhere search's window too.
    s.ui.expectDialog("QVEDIT", [](DialogDriver& d) { d.type("MMDES2", "A").press("&Pesq.Qualquer Posição"_cp); });
    s.ui.expectDialog("PESQQQL", [](DialogDriver& d) {
        EXPECT_EQ(rv::test::layoutProblems(d.dialog()), std::vector<std::string>{});
        d.press("&Encerrar");
    });
    rv::QVEDIT(*t, args(10));
    QvEditArgs code = args(5);
    code.codeDigits = 6;
    s.ui.expectDialog("QVEDIT", [](DialogDriver& d) {
        EXPECT_EQ(rv::test::layoutProblems(d.dialog()), std::vector<std::string>{});
        d.escape();
    });
    rv::QVEDIT(*t, code);
}

TEST(Qvedit, ColumnsFitTheirTextsAndKeepTheWidthsTheUserSet) {
    rv::test::TempDir dir("qv");
    rv::test::ScriptedRuntime s;
    auto t = names(dir, {{"1", "ENERGIA ELETRICA LOJA"}, {"2", "AGUA"}});
    QvEditArgs a = args(5);
    a.columns = {{"DES", "Nome"}, {"str(COD,3)", "Dia Desconto"}, {"DES", "Outro"}};
    int chosen = 0;
    s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) {
        auto* l = listOf(d);
        const QFontMetrics fm(l->font()), hm(l->horizontalHeader()->font());
        EXPECT_GE(l->columnWidth(0), fm.horizontalAdvance("ENERGIA ELETRICA LOJA"));
        EXPECT_GE(l->columnWidth(1), hm.horizontalAdvance("Dia Desconto"));
        chosen = l->columnWidth(0) + 37;
        l->horizontalHeader()->resizeSection(0, chosen);  // as the mouse does
        d.escape();
    });
    rv::QVEDIT(*t, a);
    // The same list again: the width the user chose. Another list: its own.
    s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) {
        EXPECT_EQ(listOf(d)->columnWidth(0), chosen);
        d.escape();
    });
    rv::QVEDIT(*t, a);
    QvEditArgs other = a;
    other.columns[2].header = "Nome de novo";
    s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) {
        EXPECT_NE(listOf(d)->columnWidth(0), chosen);
        d.escape();
    });
    rv::QVEDIT(*t, other);
}
