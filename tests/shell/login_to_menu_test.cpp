// A new data folder from `--init`, the first login as a user meets it: the
// main window with the menu bar, and the panel of the entries due today.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenuBar>

#include <map>

#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/money.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "shell/after_login.h"
#include "shell/mainwindow.h"
#include "shell/menu.h"
#include "tests/support/first_login.h"
#include "tests/support/scriptedui.h"

using namespace rv;

namespace {

void addRows(const std::string& folder, const char* file, const std::vector<std::map<std::string, std::string>>& rows) {
    auto t = dbf::Table::open(folder + file + std::string(".DBF"), dbf::OpenMode::Exclusive);
    for (const auto& row : rows) {
        ASSERT_TRUE(t->appendBlank());
        for (const auto& [field, value] : row) {
            if (field == "VAL") t->setMoney(field, Money::parse(value));
            else if (t->field(t->fieldIndex(field)).type == 'N') t->setNumber(field, value);
            else t->setText(field, value);
        }
    }
    t->close();
}

}  // namespace

TEST(LoginToMenu, AFolderFromInitEndsWithTheMenuAndTheDuePanel) {
    test::ScriptedRuntime s;
    test::FirstLogin first(s);
    ASSERT_TRUE(first.ready);
    const std::string& data = first.data;

    // Today's entries, with their partners in the shared product's registers
    // that the set-up made beside the data.
    addRows(data, "KVRFOR", {{{"COD", "7"}, {"GUE", "LUZ E FORCA"}}});
    addRows(data, "KVRCLI", {{{"COD", "9"}, {"GUE", "MERCADO BOM"}}});
    addRows(data, "COMDXO", {{{"DAT", "17/12/2026"}, {"SIT", " "}, {"DES", "CONTA DE LUZ"}, {"FOR", "7"}, {"VAL", "150.25"}},
                             {{"DAT", "17/12/2026"}, {"SIT", "P"}, {"DES", "JA PAGA"}, {"FOR", "7"}, {"VAL", "10"}}});
    addRows(data, "COMREC", {{{"DAT", "17/12/2026"}, {"SIT", " "}, {"DES", "VENDA"}, {"CLI", "9"}, {"VAL", "1000"}}});
    // The indexes over the rows now there.
    for (const char* f : {"KVRFOR", "KVRCLI", "COMDXO", "COMREC"}) {
        const schema::TableDef& def = *schema::findTable(f);
        auto t = dbf::Table::open(data + def.fileName(), dbf::OpenMode::Exclusive);
        for (const auto& i : def.indexes) ASSERT_FALSE(schema::buildIndexFile(*t, data + i.tag + ".NTX", i.key).has_value());
        t->close();
    }

    ASSERT_TRUE(first.logIn("17/12/2026"));
    EXPECT_EQ(alltrim(s.rt.MUSU), "MANAGER");
    EXPECT_EQ(s.rt.DIR_UXE, data);

    // The menu bar, with its six menus, attached to the main window.
    ASSERT_NE(mainWindow(), nullptr);
    QMenuBar* bar = mainWindow()->menuBar();
    std::vector<std::string> titles;
    for (QAction* a : bar->actions()) titles.push_back(fromQ(a->text()));
    std::vector<std::string> expected;
    for (const MenuEntry& m : mainMenu()) expected.push_back(m.caption);
    EXPECT_EQ(titles, expected);
    QAction* security = first.menuAction({"  Especiais", "&5 - Segurança"_cp});
    ASSERT_NE(security, nullptr);
    EXPECT_TRUE(security->isEnabled());

    // The panel: the open entries due today with their partners.
    QDialog* panel = duePanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(fromQ(panel->windowTitle()), s.rt.MTELA + " - 17/12/2026");
    auto row = [&](int k) { return fromQ(panel->findChild<QLabel*>(QString("LINHA%1").arg(k))->text()); };
    EXPECT_EQ(row(1), "    Data            Valor  Forn./Cliente");
    EXPECT_EQ(rtrim(row(2)), "(-) 17/12/2026     150,25  LUZ E FORCA");
    EXPECT_EQ(rtrim(row(3)), "(-) Total          150,25");
    EXPECT_EQ(rtrim(row(5)), "(+) 17/12/2026   1.000,00  MERCADO BOM");
    EXPECT_EQ(rtrim(row(6)), "(+) Total        1.000,00");

    // An item of the menu opens its screen.
    s.ui.expectDialog("SEG900", [](DialogDriver& d) { d.press("&Sair"); });
    security->trigger();
    EXPECT_TRUE(s.ui.done());
}
