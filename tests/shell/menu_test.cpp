// The main menu read back from the bar.
#include "shell/menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "platform/text/cp1252.h"
#include "platform/ui/qtext.h"
#include "tests/support/scriptedui.h"

using namespace rv;

namespace {

// The action under a path of captions (menu, sub-menu..., item).
QAction* find(QMenuBar& bar, const std::vector<std::string>& path) {
    // The search starts at the bar's top-level entries; this list is then replaced by the menu
    // found at each step.
    QList<QAction*> actions = bar.actions();
    QAction* found = nullptr;
    for (const auto& caption : path) {
        found = nullptr;
        // The loop has no break, so of equal captions the last one wins. Text must match exactly,
        // with its "&" and padding spaces.
        for (QAction* a : actions)
            if (!a->isSeparator() && a->text() == toQ(caption)) found = a;
        // A missing caption at any depth gives null, and so does an empty path, so a caller can
        // tell a wrong path from an item that is there.
        if (!found) return nullptr;
        // An item without a menu leaves the list unchanged, so such an item has to be the last
        // caption of a path.
        if (found->menu()) actions = found->menu()->actions();
    }
    return found;
}

// Stands in for the program's routines and keeps name and arguments of every call in order. The
// registered functions point back to this object, so it must outlive any triggering of the items.
struct Calls {
    std::vector<std::pair<std::string, std::vector<std::string>>> seen;
    void record(const std::string& name) {
        // The name is captured by value because the caller's string may be gone when the item is
        // chosen.
        rt().routines.add(name, [this, name](const std::vector<std::string>& a) { seen.emplace_back(name, a); });
    }
};

}  // namespace

// Reads the built menu back as text. Padding spaces belong to the captions, and accented ones
// carry _cp so that they compare equal to what fromQ returns.
TEST(MainMenu, BarMenusAndItemsInTheirPlaces) {
    test::ScriptedRuntime s;
    QMenuBar bar;
    GERAMENU(&bar);
    std::vector<std::string> menus;
    for (QAction* a : bar.actions()) menus.push_back(fromQ(a->text()));
    EXPECT_EQ(menus, (std::vector<std::string>{"Ctas a &Pagar    ", "  Ctas a &Receber  ", "   Pesquisa ",
                                               "  Relatorios ", "  Cadastros  ", "  Especiais"}));
    // Entries of a menu in order, separators as "-".
    auto entries = [&](const std::string& menu) {
        std::vector<std::string> v;
        // The menu found is used unchecked, so the caption given must exist and must open a menu.
        for (QAction* a : find(bar, {menu})->menu()->actions()) v.push_back(a->isSeparator() ? "-" : fromQ(a->text()));
        return v;
    };
    EXPECT_EQ(entries("Ctas a &Pagar    "),
              (std::vector<std::string>{"&1 - Lançamentos"_cp, "-", "&2 - Lançamentos Gerais"_cp, "-",
                                        "&2 - Baixas contínuas"_cp, "&3 - Pesquisa por Valor", "-",
                                        "&4 - Transferência Bancária"_cp}));
    EXPECT_EQ(entries("  Cadastros  "),
              (std::vector<std::string>{"&1 - Clientes", "&2 - Fornecedores", "-", "&3 - Centros de Custo",
                                        "&4 - Contas/Sub-Contas", "&5 - Setores", "-", "&6 - Cartoes p/Pagtos", "-",
                                        "&7 - Bancos", "&8 - Saldos Bancários"_cp}));
    // Separators are counted in the 36, since entries returns "-" for them.
    EXPECT_EQ(entries("  Relatorios ").size(), 36u);
}

TEST(MainMenu, ItemsWaitForTheirRoutinesAndCallThemWithTheirArguments) {
    test::ScriptedRuntime s;
    // Set before the menu is used because the folder comes back as the last argument of VAQ035 and
    // VAQ030 below.
    s.rt.MDIRF = "/dados/uxe/";
    QMenuBar bar;
    GERAMENU(&bar);
    Calls calls;
    struct Case {
        std::vector<std::string> path;
        std::string routine;
        std::vector<std::string> args;
    } cases[] = {
        {{"Ctas a &Pagar    ", "&1 - Lançamentos"_cp}, "DXO010", {" "}},
        {{"Ctas a &Pagar    ", "&2 - Lançamentos Gerais"_cp}, "DXO010", {"*"}},
        {{"Ctas a &Pagar    ", "&4 - Transferência Bancária"_cp}, "DXO004", {}},
        {{"  Especiais", "&2 - Transferência Bancária"_cp}, "DXO004", {}},
        {{"   Pesquisa ", "&G - Gráficos"_cp, "&3 - Contas a Pag/Rec"}, "DXO490G", {"4"}},
        {{"   Pesquisa ", "&G - Gráficos"_cp, "&4 - Atrasos"}, "DXO490G", {"3"}},
        {{"  Relatorios ", "&C - Rectos Detalhados          ", "&3 - Por Dt.Emissao NF"}, "DXO633", {"*"}},
        {{"  Relatorios ", "&I - Iss Prestador"}, "DXO633", {"I"}},
        {{"  Relatorios ", "&2 - DRE                 ", "&3 - Simplificado"}, "DXO510DRR", {}},
        {{"  Cadastros  ", "&1 - Clientes"}, "VAQ035", {" ", "", "", "", "", "", "/dados/uxe/"}},
        {{"  Cadastros  ", "&2 - Fornecedores"}, "VAQ030", {" ", "/dados/uxe/"}},
        {{"  Cadastros  ", "&3 - Centros de Custo"}, "DXO160", {}},
        {{"  Especiais", "&6 - Cores dos Botões"_cp}, "SEG9001", {"B", "*"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.routine);
        QAction* a = find(bar, c.path);
        ASSERT_NE(a, nullptr);
        // Not there yet: disabled, and choosing it does nothing.
        if (!rt().routines.has(c.routine)) {
            // Runs at the first row of a routine only. DXO010 stands in two rows: the first finds
            // it missing and registers it, the second goes straight to the enabled check.
            EXPECT_FALSE(a->isEnabled());
            calls.record(c.routine);
        }
        EXPECT_TRUE(a->isEnabled());  // by itself, once registered
        // Cleared before each trigger, so that a size of 1 means exactly one call from this item.
        calls.seen.clear();
        a->trigger();
        // An assertion that stops the test, since the next two checks index the first call.
        ASSERT_EQ(calls.seen.size(), 1u);
        EXPECT_EQ(calls.seen[0].first, c.routine);
        EXPECT_EQ(calls.seen[0].second, c.args);
    }
    // Every item of the bar calls a routine once it is registered.
    std::function<void(QMenu*)> walk = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            if (a->isSeparator()) continue;
            if (a->menu()) {
                // Sub-menus are walked to any depth; std::function is what lets the lambda call
                // itself.
                walk(a->menu());
                continue;
            }
            // Items carry the name of their routine as object name, which lets the walk register
            // what is missing without a table of its own.
            const std::string routine = a->objectName().toStdString();
            if (!rt().routines.has(routine)) calls.record(routine);
            calls.seen.clear();
            a->trigger();
            // Arguments are not compared here; the caption is printed to tell which item failed.
            EXPECT_EQ(calls.seen.size(), 1u) << fromQ(a->text());
        }
    };
    for (QAction* m : bar.actions()) walk(m->menu());
}
