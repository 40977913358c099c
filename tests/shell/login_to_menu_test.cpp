// A new data folder from `--init`, the first login as a user meets it: the
// main window with the menu bar, and the panel of the entries due today.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include <sstream>

#include "framework/tables.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/money.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "shell/after_login.h"
#include "shell/mainwindow.h"
#include "shell/menu.h"
#include "shell/setup.h"
#include "shell/startup.h"
#include "shell/users_online.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using namespace rv;
namespace fs = std::filesystem;

namespace {

// The action of a menu path (captions in 1252, as the menu table holds them).
QAction* actionAt(QMenuBar* bar, const std::vector<std::string>& path) {
    QList<QAction*> actions = bar->actions();
    QAction* found = nullptr;
    for (const std::string& caption : path) {
        found = nullptr;
        for (QAction* a : actions)
            if (fromQ(a->text()) == caption) found = a;
        if (!found) return nullptr;
        if (found->menu()) actions = found->menu()->actions();
    }
    return found;
}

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
    test::TempDir base{"novo"}, priv{"priv"};
    const std::string oldRoot = pathMapping().privateRoot;
    pathMapping().privateRoot = priv.str() + "/C";
    const std::string dir = base.str() + "/DADOS";
    std::istringstream in("ABC\n");
    std::ostringstream out, err;
    ASSERT_EQ(runInit(dir, in, out, err), 0) << err.str();
    const std::string data = dir + "/";

    // The shared product's registers beside the data, and today's entries.
    for (const char* f : {"KVRFOR", "KVRCLI"}) schema::createTable(*schema::findTable(f), data);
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

    startSettings(dir);
    s.rt.clock.fix(DateTime{Ymd{2026, 12, 17}, 9, 0, 0});
    s.rt.workingDate = "17/12/2026";
    test::touch(fs::path(dir) / "QVSEMNET");
    setScreenSize(1024, 768);
    registerShellRoutines();
    s.rt.routines.add("QVSAIR", [](const std::vector<std::string>&) {});
    s.ui.expectDialog("SENHA", [](DialogDriver& d) { d.type("MUSUARIO", "MANAGER").type("XSEN", "ABC").press("&Ok"); });
    ASSERT_TRUE(TELAO());
    QApplication::processEvents();
    ASSERT_TRUE(s.ui.done());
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
    QAction* security = actionAt(bar, {"  Especiais", "&5 - Segurança"_cp});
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

    panel->close();
    endMainWindow();
    workstationMarker().logOff();
    QVFECHAR("", 0);
    pathMapping().privateRoot = oldRoot;
}
