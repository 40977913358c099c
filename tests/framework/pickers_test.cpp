#include "framework/pickers.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "framework/house.h"
#include "framework/msgbox.h"
#include "framework/qvedit.h"
#include "framework/tvget.h"
#include "platform/dbf/memory_order.h"
#include "platform/text/cp1252.h"
#include "schema/registry.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using rv::DialogDriver;
using rv::FilterPair;
using rv::rt;

namespace {

// Opens a register of the system (layout and orders from the schema) in a
// new work area under its alias, with the given records (field texts by
// name). Orders are held in memory.
rv::dbf::Table& openRegister(rv::dbf::WorkAreas& areas, const rv::test::TempDir& dir, const std::string& file,
                             const std::vector<std::vector<std::pair<std::string, std::string>>>& rows) {
    const rv::schema::TableDef* def = rv::schema::findTable(file);
    std::string path = rv::dbf::Table::create(dir.str() + "/" + def->fileName(), def->fields);
    areas.select(0);
    rv::dbf::Table& t = areas.open(path, def->alias);
    for (const auto& r : rows) {
        EXPECT_TRUE(t.appendBlank());
        for (const auto& [f, v] : r) t.setText(f, v);
        t.commit();
    }
    t.unlock();
    for (const auto& ix : def->indexes) {
        rv::dbf::MemoryOrder::Options o;
        o.name = ix.tag;
        t.addOrder(rv::dbf::MemoryOrder::build(t, ix.key, o));
    }
    t.setOrder(1);
    t.goTop();
    return t;
}

std::string padded(const std::string& s, size_t n) { return s + std::string(n - s.size(), ' '); }

}  // namespace

TEST(Pickers, LocationWithNoneOneAndTwoLocations) {
    rv::test::TempDir dir("pk");
    struct Case {
        std::vector<std::vector<std::pair<std::string, std::string>>> rows;
        bool window;
        std::string name, code;
        int retVal;
    };
    const std::vector<Case> cases = {
        {{}, false, std::string(15, ' '), " ", 0},
        {{{{"LOC", "1"}, {"DES", "Matriz"}}}, false, padded("Matriz", 20), "1", 1},
        {{{{"LOC", "1"}, {"DES", "Matriz"}}, {{"LOC", "2"}, {"DES", "Filial"}}}, true, padded("Matriz", 20), "1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows.size());
        rv::test::ScriptedRuntime s;
        rv::dbf::WorkAreas areas;
        openRegister(areas, dir, "DXOLOC", c.rows);
        openRegister(areas, dir, "COMDXO", {});
        if (c.window) {
            s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) {
                EXPECT_EQ(d.dialog().windowTitle(), "Locais");
                // By description: Filial, Matriz.
                d.key("MMDES2", Qt::Key_Down);
                d.press("&Selecionar");
            });
        }
        FilterPair loc{"old", "9"};
        EXPECT_EQ(rv::DXO495XL(loc, nullptr, " ", areas), c.code);
        EXPECT_EQ(loc.name, c.name);
        EXPECT_EQ(loc.code, c.code);
        EXPECT_EQ(rt().RET_VAL, c.retVal);
        EXPECT_EQ(areas.byAlias("LOCAIS")->order(), 1);  // first order again
        EXPECT_EQ(areas.alias(areas.current()), "DXO");
    }
}

TEST(Pickers, LeavingTheBankListBlanksTheFilter) {
    rv::test::TempDir dir("pk");
    rv::test::ScriptedRuntime s;
    rv::dbf::WorkAreas areas;
    openRegister(areas, dir, "DXOBAN", {{{"COD", "01"}, {"DES", "Caixa"}}, {{"COD", "02"}, {"DES", "Banco do Povo"}}});
    s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle(), "Bancos");
        EXPECT_EQ(d.buttons(), (std::vector<std::string>{"&Selecionar", "&Encerrar"}));
        d.press("&Encerrar");
    });
    FilterPair bank{"Caixa", "01"};
    EXPECT_EQ(rv::DXO495XB(bank, nullptr, areas), "  ");
    EXPECT_EQ(bank.name, std::string(15, ' '));
    EXPECT_EQ(rt().RET_VAL, 0);

    s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) {
        // Order 2 (by name) from the top: "Banco do Povo" first.
        d.key("MMDES2", Qt::Key_Return);
    });
    EXPECT_EQ(rv::DXO495XB(bank, nullptr, areas), "02");
    EXPECT_EQ(bank.name, padded("Banco do Povo", 20));
    EXPECT_EQ(areas.byAlias("BANCOS")->order(), 1);
}

TEST(Pickers, AccountRedrawsTheCostCentreOnlyWithAFlag) {
    rv::test::TempDir dir("pk");
    for (std::string flag : {" ", "*"}) {
        rv::test::ScriptedRuntime s;
        rv::dbf::WorkAreas areas;
        openRegister(areas, dir, "DXOCTA", {{{"DES", "Aluguel"}, {"CCC", "Administrativo"}, {"CC1", "001"}}});
        FilterPair account{std::string(15, ' '), std::string(15, ' ')}, cc{std::string(15, ' '), "   "};
        rv::HouseDialog dlg("Relatorio", 0, 0, 10, 60);
        rv::TVGetOptions oa;
        oa.value = rv::GetBinding::of(account.name);
        oa.name = "OCCC";
        auto* occc = new rv::TVGet(&dlg, oa);
        rv::TVGetOptions oc;
        oc.value = rv::GetBinding::of(cc.name);
        oc.name = "OCC1";
        oc.row = 2;
        auto* occ1 = new rv::TVGet(&dlg, oc);
        s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) {
            EXPECT_EQ(d.dialog().windowTitle(), "Plano de Contas");
            d.press("&Selecionar");
        });
        EXPECT_EQ(rv::DXO495XC(flag, account, cc, occc, occ1, areas), padded("Aluguel", 50));
        EXPECT_EQ(account.name, padded("Aluguel", 50));
        EXPECT_EQ(cc.code, "001");
        EXPECT_EQ(cc.name, padded("Administrativo", 50));
        EXPECT_EQ(occc->cText().substr(0, 7), "Aluguel");
        if (flag == " ")
            EXPECT_EQ(occ1->cText().substr(0, 5), "     ");
        else
            EXPECT_EQ(occ1->cText().substr(0, 14), "Administrativo");
    }
}

TEST(Pickers, LeavingTheCardListKeepsThePreviousCard) {
    rv::test::TempDir dir("pk");
    rv::test::ScriptedRuntime s;
    rv::dbf::WorkAreas areas;
    openRegister(areas, dir, "DXOCAR", {{{"COD", "01"}, {"DES", "Visa"}}, {{"COD", "02"}, {"DES", "Master"}}});
    s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle(), "Cartoes p/Pagto");
        EXPECT_TRUE(d.hasButton("&Pesq.Qualquer Posição"_cp));
        d.escape();  // layout 10: 0
    });
    FilterPair card{"Visa", "01"};
    EXPECT_EQ(rv::DXO495CT(card, nullptr, areas), "01");
    EXPECT_EQ(card.name, "Visa");
    s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) { d.press("&Encerrar"); });
    EXPECT_EQ(rv::DXO495CT(card, nullptr, areas), "01");
}

TEST(Pickers, SectorCostCentreAndSubAccountBlanksAndChoices) {
    rv::test::TempDir dir("pk");
    rv::test::ScriptedRuntime s;
    rv::dbf::WorkAreas areas;
    openRegister(areas, dir, "DXOSET", {{{"COD", "07"}, {"DES", "Vendas"}}});
    openRegister(areas, dir, "DXOCCC", {{{"COD", "003"}, {"DES", "Obras"}}});
    s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) { d.escape(); });
    FilterPair set{"x", "y"};
    EXPECT_EQ(rv::DXO495ST(set, nullptr, areas), "  ");
    EXPECT_EQ(set.name, std::string(20, ' '));
    s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle(), "Setores");
        d.press("&Selecionar");
    });
    EXPECT_EQ(rv::DXO495ST(set, nullptr, areas), "07");
    s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle(), "Centros de Custo");
        d.escape();
    });
    FilterPair cc{"x", "y"};
    EXPECT_EQ(rv::DXO495XT(cc, nullptr, areas), "   ");
    EXPECT_EQ(cc.name, std::string(15, ' '));
    // A register that is not open: nothing shown, nothing chosen.
    rt().RET_VAL = 7;
    rv::DXO001S(5, areas);
    EXPECT_EQ(rt().RET_VAL, 0);
}

TEST(Pickers, EntriesOfALocationOnADate) {
    rv::test::TempDir dir("pk");
    rv::test::ScriptedRuntime s;
    rv::dbf::WorkAreas areas;
    auto& t = openRegister(areas, dir, "COMDXO",
                           {{{"LOC", "1"}, {"DAT", "05/03/2024"}, {"DES", "Luz"}},
                            {{"LOC", "2"}, {"DAT", "05/03/2024"}, {"DES", "Agua"}},
                            {{"LOC", "1"}, {"DAT", "06/03/2024"}, {"DES", "Gas"}},
                            {{"LOC", "1"}, {"DAT", "05/03/2024"}, {"DES", "Aluguel"}}});
    ASSERT_TRUE(t.setOrder("COMDXOL"));
    s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle().toStdString(), "Lançamentos");
        auto* l = d.dialog().findChild<rv::QvBrowse*>("QVLIST");
        ASSERT_EQ(l->shownRows().size(), 2u);  // Aluguel, Luz
        d.key("MMDES2", Qt::Key_Down);
        d.press("&Alterar");
    });
    rv::DXO007("1", "05/03/2024", areas);
    EXPECT_EQ(rt().RET_VAL, 3);
    EXPECT_EQ(t.getText("DES").substr(0, 3), "Luz");
    // No entry for location 3 on that date: no window.
    rv::DXO007("3", "05/03/2024", areas);
    EXPECT_EQ(rt().RET_VAL, 0);
}

// The picker as a report dialog uses it: the "&?" button beside the field,
// the choice read back in the field, the focus moved on.
TEST(Pickers, DrivenFromADialogTheChoiceIsReadBack) {
    rv::test::TempDir dir("pk");
    rv::test::ScriptedRuntime s;
    rv::dbf::WorkAreas& areas = rt().areas;  // the program's work areas
    openRegister(areas, dir, "DXOBAN",
                 {{{"COD", "01"}, {"DES", "Caixa"}}, {{"COD", "02"}, {"DES", "Banco Sul"}}, {{"COD", "03"}, {"DES", "Banco Norte"}}});
    FilterPair bank{std::string(15, ' '), "  "};
    std::string other = "     ";
    rv::HouseDialog dlg("Relatorio", 0, 0, 12, 60);
    dlg.setObjectName("DXO495");
    rv::TVGetOptions ob;
    ob.value = rv::GetBinding::of(bank.name);
    ob.name = "OBAN";
    ob.row = 1;
    ob.col = 2;
    ob.width = 80;
    auto* oban = new rv::TVGet(&dlg, ob);
    auto* pick = rv::houseButton(&dlg, 1, 30, "&?", [&] { rv::DXO495XB(bank, oban); }, 10, 12);
    rv::TVGetOptions oo;
    oo.value = rv::GetBinding::of(other);
    oo.name = "OUTRO";
    oo.row = 3;
    oo.col = 2;
    new rv::TVGet(&dlg, oo);
    std::string report;
    rv::houseButton(&dlg, 6, 2, "&OK", [&] {
        report = bank.code;
        rv::FECHAW(&dlg, "O");
    });
    (void)pick;
    s.ui.expectDialog("DXO495", [&](DialogDriver& d) {
        d.press("&?");
        QApplication::processEvents();
        EXPECT_EQ(d.text("OBAN").substr(0, 11), "Banco Norte");
        auto* f = d.dialog().focusWidget();
        EXPECT_TRUE(f && f->objectName() == "OUTRO") << (f ? f->objectName().toStdString() : "none");
        d.press("&OK");
    });
    s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) {
        d.type("MMDES2", "BANCO N");
        d.press("&Selecionar");
    });
    rt().ui->runDialog(dlg);
    EXPECT_EQ(report, "03");
    EXPECT_EQ(bank.name, padded("Banco Norte", 20));
}
