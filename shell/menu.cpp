#include "shell/menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "framework/house.h"
#include "framework/runtime.h"
#include "platform/text/cp1252.h"
#include "platform/ui/qtext.h"
#include "shell/mainwindow.h"

namespace rv {

namespace {

MenuEntry item(std::string caption, std::string routine, std::vector<std::string> args = {}, std::string bitmap = {}) {
    return MenuEntry{std::move(caption), std::move(routine), std::move(args), std::move(bitmap), {}};
}
MenuEntry submenu(std::string caption, std::vector<MenuEntry> entries) {
    return MenuEntry{std::move(caption), {}, {}, {}, std::move(entries)};
}
MenuEntry separator() { return MenuEntry{}; }

std::vector<MenuEntry> buildTable() {
    return {
        submenu("Ctas a &Pagar    ",
                {item("&1 - Lançamentos"_cp, "DXO010", {" "}), separator(),
                 item("&2 - Lançamentos Gerais"_cp, "DXO010", {"*"}), separator(),
                 item("&2 - Baixas contínuas"_cp, "DXO030"),
                 item("&3 - Pesquisa por Valor", "DXO010VA", {}, "MAO2"), separator(),
                 item("&4 - Transferência Bancária"_cp, "DXO004")}),
        submenu("  Ctas a &Receber  ",
                {item("&1 - Lançamentos"_cp, "DXO040", {" "}), separator(),
                 item("&2 - Lançamentos Gerais"_cp, "DXO040", {"*"}), separator(),
                 item("&2 - Pesquisa por Valor", "DXO040VA", {}, "MAO2"),
                 item("&3 - Baixas contínuas"_cp, "DXO060"), separator(),
                 item("&4 - Notas Fiscais", "DXO210", {" "}), item("&5 - Boletos", "DXO230")}),
        submenu("   Pesquisa ",
                {item("&1 - US$", "DXO490"), item("&2 - Empresas", "DXO490L"),
                 item("&3 - Plano de Contas", "DXO490C"), item("&4 - Bancos", "DXO490B"),
                 item("&5 - Saldos Bancários"_cp, "DXO430"), item("&6 - Indice de Reajuste", "DXO500"),
                 separator(),
                 submenu("&G - Gráficos"_cp,
                         {item("&1 - Contas a Pagar", "DXO490G", {"1"}),
                          item("&2 - Contas a Receber", "DXO490G", {"2"}),
                          item("&3 - Contas a Pag/Rec", "DXO490G", {"4"}),
                          item("&4 - Atrasos", "DXO490G", {"3"})})}),
        submenu("  Relatorios ",
                {submenu("&1 - Fluxo de Caixa      ",
                         {item("&1 - Resumido", "DXO510FLU"), item("&2 - Detalhado", "DXO511FLU")}),
                 submenu("&2 - DRE                 ",
                         {item("&1 - Resumido", "DXO510DRE"), item("&2 - Detalhado", "DXO511DRE"),
                          item("&3 - Simplificado", "DXO510DRR")}),
                 separator(),
                 item("&3 - Ctas a Pagar (Dt.Pagto)  ", "DXO620", {"P"}),
                 item("&4 - Ctas a Receber (Dt.Recto)", "DXO620", {"R"}), separator(),
                 item("&5 - Ctas a Pagar (Dt.Vcto)  ", "DXO620S", {"P"}),
                 item("&6 - Ctas a Receber (Dt.Vcto)", "DXO620S", {"R"}), separator(),
                 item("&7 - Ctas a Pagar/Fornecedor  ", "DXO620CL", {"P"}),
                 item("&8 - Ctas a Receber/Cliente   ", "DXO620CL", {"R"}), separator(),
                 item("&9 - Ctas a Pagar (Dt.Efetivada)    ", "DXO624", {"P"}), separator(),
                 item("&A - Ctas a Pagar (Dt.Emissão)    "_cp, "DXO627", {"P"}),
                 item("&B - Ctas a Receber (Dt.Emissão)  "_cp, "DXO627", {"R"}), separator(),
                 submenu("&C - Rectos Detalhados          ",
                         {item("&1 - Por Dt.Recto", "DXO633", {" "}), item("&2 - Por NF", "DXO633", {"N"}),
                          item("&3 - Por Dt.Emissao NF", "DXO633", {"*"})}),
                 separator(), item("&D - Fechamento dos Cartoes    ", "DXO620CT", {"P"}), separator(),
                 item("&I - Iss Prestador", "DXO633", {"I"}), separator(),
                 item("&E - Receitas/Despesas (C.Custo)      ", "DXO510Y"),
                 item("&F - Receitas/Despesas (C.Custo/Conta)", "DXO510"),
                 item("&G - Receitas/Despesas (Conta)", "DXO510Z"),
                 item("&H - Receitas/Despesas (Conta/Sub-Conta)", "DXO510W"), separator(),
                 item("&J - Pendências"_cp, "DXO520P"), separator(),
                 item("&K - NFs Pendentes(Fornec.)           ", "DXO622", {"P"}), separator(),
                 submenu("&L - Eventos                  ",
                         {item("&1 - Por Pedido", "DXO625"), item("&2 - Por Periodo", "DXO626")}),
                 separator(), item("&M - Plano de Contas", "DXO580X"),
                 item("&N - Saldos Bancários"_cp, "DXO520")}),
        submenu("  Cadastros  ",
                {item("&1 - Clientes", "VAQ035", {" ", "", "", "", "", "", "@MDIRF"}),
                 item("&2 - Fornecedores", "VAQ030", {" ", "@MDIRF"}), separator(),
                 item("&3 - Centros de Custo", "DXO160"), item("&4 - Contas/Sub-Contas", "DXO160C"),
                 item("&5 - Setores", "DXO160ST"), separator(), item("&6 - Cartoes p/Pagtos", "DXO160CT"),
                 separator(), item("&7 - Bancos", "DXO170"), item("&8 - Saldos Bancários"_cp, "DXO020")}),
        submenu("  Especiais",
                {item("&G - Graficos ", "DXO510G"), separator(),
                 item("&1 - Projetar Lançamentos automáticos"_cp, "DXO160L", {" "}),
                 item("&2 - Transferência Bancária"_cp, "DXO004"),
                 item("&3 - Transferência Conta/C.Custo"_cp, "DXO004X"), separator(),
                 item("&4 - Classificar Tabelas do Sistema", "DXO320"), separator(),
                 item("&5 - Segurança"_cp, "SEG900"), item("&6 - Cores dos Botões"_cp, "SEG9001", {"B", "*"})}),
    };
}

// The items of a bar, each with its routine, to enable as routines come.
using Items = std::vector<std::pair<QPointer<QAction>, std::string>>;

void fill(QMenu* menu, const std::vector<MenuEntry>& entries, Items& items) {
    for (const MenuEntry& e : entries) {
        if (e.separator()) {
            menu->addSeparator();
            continue;
        }
        if (!e.sub.empty()) {
            fill(menu->addMenu(toQ(e.caption)), e.sub, items);
            continue;
        }
        QAction* a = menu->addAction(toQ(e.caption));
        if (!e.bitmap.empty()) a->setIcon(houseIcon(e.bitmap));
        a->setObjectName(QString::fromStdString(e.routine));
        QObject::connect(a, &QAction::triggered, a, [routine = e.routine, args = e.args] {
            std::vector<std::string> given = args;
            for (auto& g : given)
                if (g == "@MDIRF") g = rt().MDIRF;
            rt().routines.run(routine, given);
        });
        items.emplace_back(a, e.routine);
    }
}

}  // namespace

const std::vector<MenuEntry>& mainMenu() {
    static const std::vector<MenuEntry> table = buildTable();
    return table;
}

void GERAMENU(QMenuBar* bar) {
    auto items = std::make_shared<Items>();
    for (const MenuEntry& m : mainMenu()) fill(bar->addMenu(toQ(m.caption)), m.sub, *items);
    auto enable = [items] {
        for (auto& [a, routine] : *items)
            if (a) a->setEnabled(rt().routines.has(routine));
    };
    enable();
    rt().routines.watch(enable);
}

void registerMainMenu() { setMenuBuilder(GERAMENU); }

}  // namespace rv
