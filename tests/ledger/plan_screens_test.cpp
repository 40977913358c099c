// Instalment plans offered from both entry dialogs, in both screen modes,
// driven end to end from the payables and receivables screens: the button,
// the plan dialog with its index picker, "&Desistir" and "&Ok", then one
// instalment settled from the list; a refused append lock and a write
// failing midway leave no instalment.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <filesystem>

#include "framework/runtime.h"
#include "ledger/core/posting.h"
#include "ledger/entry_form.h"
#include "ledger/payables.h"
#include "ledger/receivables.h"
#include "platform/dbf/error.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "tests/ledger/ledger_fixture.h"
#include "tests/ledger/money_harness.h"
#include "tests/registers/chart_fixture.h"

using rv::DialogDriver;
using rv::EntrySide;
using rv::test::Fields;

namespace {

constexpr const char* kToday = "15/03/2026";

struct PlanScreenFolder : rv::test::ChartFolder {
    PlanScreenFolder() {
        s.rt.workingDate = kToday;
        s.rt.clock.fix({rv::Ymd{2026, 3, 15}, 10, 30, 0});
        rv::registerPayablesRoutines();
        rv::registerReceivablesRoutines();
        rv::test::makeReceivablesScreenTables(data);
        add("DXOLOC", {{"LOC", "1"}, {"DES", "MATRIZ"}});
        add("DXOBAN", {{"COD", "01"}, {"DES", "BRADESCO"}});  // the only bank: every new entry's
        add("DXOCTA", {{"DES", "ALUGUEL"}, {"CC1", "001"}, {"CCC", "ADMINISTRACAO"}, {"COC", "00001"}});
        add("DXOTIP", {{"DES", "IGPM"}});
        add("DXOTIP", {{"DES", "INPC"}});
        for (const char* right : {"51", "53", "54", "56"}) add("SEGOPC", {{"USU", "MANAGER"}, {"COD", right}});
    }
    static const char* file(EntrySide side) { return side == EntrySide::Payable ? "COMDXO" : "COMREC"; }
    std::string balances() { return rv::test::checkBalances(data, rv::test::fromEntries(data)); }
    std::vector<Fields> entries(EntrySide side) {
        auto rows = read(file(side), {"DES", "DAT", "VAL", "SIT", "LOC", "DOC", "BAN", "CCC"});
        for (auto& r : rows) r["VAL"] = rv::alltrim(r["VAL"]);
        return rows;
    }
};

struct Side {
    EntrySide side;
    const char* screen;  // DXO010, DXO040
    const char* entry;   // DXO0101A, DXO0401A
    const char* plan;    // DXO0101P, DXO0401P
    const char* tick;    // "&Pago", "&Recebido"
    const char* settled; // "P", "R"
};
const Side kSides[] = {{EntrySide::Payable, "DXO010", "DXO0101A", "DXO0101P", "&Pago", "P"},
                       {EntrySide::Receivable, "DXO040", "DXO0401A", "DXO0401P", "&Recebido", "R"}};

// The new entry of 300,00 in 3 instalments on ALUGUEL, ticked settled; in
// the all-locations mode the location is picked (the only one).
void typeEntry(DialogDriver& d, const Side& s, bool allLocations) {
    d.type("MDES", "aluguel sala");
    d.type("MVAL", "300,00").key(Qt::Key_Tab);
    d.type("MQTD", "3");
    d.press(s.tick);
    d.press("XC?");
    if (allLocations) d.press("XL?");
    EXPECT_EQ(rv::trim(d.text("TTLOC")), "MATRIZ              1");
}

}  // namespace

TEST(PlanScreens, PlanFromEachEntryDialogThenOneInstalmentSettled) {
    for (const Side& side : kSides) {
        for (const char* mode : {" ", "*"}) {
            SCOPED_TRACE(std::string(side.screen) + " mode '" + mode + "'");
            const bool all = std::string(mode) == "*";
            PlanScreenFolder f;
            auto& ui = f.s.ui;
            ui.expectDialog(side.screen, [](DialogDriver& d) {
                d.press("&Novo");
                d.press("&Baixar");  // the list stands on the last group's first instalment
                d.press("&Encerrar");
            });
            ui.expectDialog(side.entry, [&side, all](DialogDriver& d) {
                // "Parcela&mento" runs the checks of "&Ok" first.
                d.alt('m');
                typeEntry(d, side, all);
                d.press("Parcela&mento");
                d.press("Parcela&mento");
            });
            ui.expectInfo("Completar os dados do Lançamento"_cp);
            rv::test::pick(ui, "ALUGUEL", "&Selecionar");
            // First opening: the first group from the entry; a second group,
            // the index and a month picked; then given up.
            ui.expectDialog(side.plan, [](DialogDriver& d) {
                EXPECT_EQ(rv::fromQ(d.dialog().windowTitle()), "Dezudiruvo - MATRIZ");
                EXPECT_EQ(rv::alltrim(d.text("PDE1")), "1");
                EXPECT_EQ(rv::alltrim(d.text("PATE1")), "3");
                EXPECT_EQ(rv::alltrim(d.text("PVAL1")), "300.00");
                d.type("PATE1", "2");
                d.type("PDE2", "3");
                d.type("PATE2", "4");
                d.type("PVAL2", "150,00").key(Qt::Key_Tab);
                d.press("XX1");
                EXPECT_EQ(rv::trim(d.text("PIND")), "INPC");
                d.press("Mar");
                d.press("&Desistir");
            });
            rv::test::pick(ui, "INPC", "");
            ui.expectDialog(side.plan, [](DialogDriver& d) {
                // As left: the groups, the index and the month.
                EXPECT_EQ(rv::alltrim(d.text("PATE1")), "2");
                EXPECT_EQ(rv::alltrim(d.text("PVAL2")), "150.00");
                EXPECT_EQ(rv::trim(d.text("PIND")), "INPC");
                EXPECT_TRUE(d.dialog().findChild<QCheckBox*>("PMES3")->isChecked());
                d.press("&Ok");
            });
            ui.expectInfo("Dar Baixa das Parcelas ja Pagas");
            ui.expectDialog(side.entry, [](DialogDriver& d) {
                EXPECT_TRUE(rv::fromQ(d.dialog().windowTitle()).rfind("Baixa de Lan", 0) == 0);
                EXPECT_FALSE(d.hasButton("Parcela&mento"));
                EXPECT_EQ(rv::alltrim(d.text("MVAL")), "150.00");
                EXPECT_EQ(rv::trim(d.text("MDAT")), "15/05/2026");
                d.press("&Ok");
            });
            EXPECT_TRUE(rv::rt().routines.run(side.screen, {mode}));
            EXPECT_EQ(ui.waits(), std::vector<std::string>{"Gerando parcelas"});
            rv::rt().areas.closeAll();
            const auto rows = f.entries(side.side);
            ASSERT_EQ(rows.size(), 4u);
            const char* dues[] = {"15/03/2026", "15/04/2026", "15/05/2026", "15/06/2026"};
            for (std::size_t i = 0; i < 4; ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(rows[i], (Fields{{"DES", "ALUGUEL SALA"}, {"DAT", dues[i]}, {"VAL", i < 2 ? "300.00" : "150.00"},
                                           {"SIT", i == 2 ? side.settled : "A"}, {"LOC", "1"},
                                           {"DOC", "Parc: " + std::to_string(i + 1)}, {"BAN", "01"},
                                           {"CCC", "ALUGUEL"}}));
            }
            // Only the settled instalment is in the balances.
            EXPECT_EQ(f.balances(), "");
            auto saldos = f.read("DXOSAL", {"BAN", "DAT", "VAL"});
            ASSERT_EQ(saldos.size(), 1u);
            saldos[0]["VAL"] = rv::alltrim(saldos[0]["VAL"]);
            EXPECT_EQ(saldos[0], (Fields{{"BAN", "01"}, {"DAT", "15/05/2026"},
                                         {"VAL", side.side == EntrySide::Payable ? "-150.00" : "150.00"}}));
            EXPECT_TRUE(f.indexesSound("COMDXO"));
            EXPECT_TRUE(f.indexesSound("COMREC"));
        }
    }
}

// A refused append lock (another workstation holds it) and a write that
// fails midway: told in the plan dialog, nothing written; the user gives up
// the plan and the entry.
TEST(PlanScreens, RefusedLockAndFailedWriteLeaveNoInstalment) {
    for (const Side& side : kSides) {
        for (bool lockHeld : {true, false}) {
            SCOPED_TRACE(std::string(side.screen) + (lockHeld ? " lock held" : " write failed"));
            PlanScreenFolder f;
            auto& ui = f.s.ui;
            const std::string alias = side.side == EntrySide::Payable ? "DXO" : "REC";
            std::unique_ptr<rv::dbf::Table> other;
            if (lockHeld) {
                other = rv::dbf::Table::open(f.data + PlanScreenFolder::file(side.side) + ".DBF",
                                             rv::dbf::OpenMode::Shared);
                ASSERT_TRUE(other->holdAppend());
            } else {
                const std::string table = std::string(PlanScreenFolder::file(side.side)) + ".DBF";
                rv::ledger::pauseHook() = [n = 0, table](const std::string& at) mutable {
                    if (at == "plan instalment written" && ++n == 2)
                        throw rv::dbf::TableError(rv::dbf::TableError::Kind::DiskFull, table, "disco cheio");
                };
            }
            ui.expectDialog(side.screen, [](DialogDriver& d) {
                d.press("&Novo");
                d.press("&Encerrar");
            });
            ui.expectDialog(side.entry, [&side](DialogDriver& d) {
                typeEntry(d, side, false);
                d.press("Parcela&mento");
                d.press("&Desistir");
            });
            rv::test::pick(ui, "ALUGUEL", "&Selecionar");
            ui.expectDialog(side.plan, [](DialogDriver& d) {
                d.press("&Ok");
                EXPECT_TRUE(d.dialog().isVisible());  // still open: the user may try again or give up
                d.press("&Desistir");
            });
            if (lockHeld) {
                ui.expectQuestion("Informações em uso por outro usuário\r("_cp + alias + ")\rTenta atualizar novamente?",
                                  false);
                ui.expectInfo("Informações em uso por outro usuário ("_cp + alias + ").\rNenhuma parcela foi gravada.");
            } else {
                ui.expectInfo("Erro de gravação em "_cp + PlanScreenFolder::file(side.side) +
                              ".DBF: disco cheio. Nada foi lançado."_cp);
            }
            EXPECT_TRUE(rv::rt().routines.run(side.screen, {" "}));
            rv::ledger::pauseHook() = nullptr;
            if (other) other->close();
            rv::rt().areas.closeAll();
            EXPECT_TRUE(f.entries(side.side).empty());
            EXPECT_TRUE(f.read("DXOSAL", {"BAN"}).empty());
            EXPECT_TRUE(f.indexesSound(PlanScreenFolder::file(side.side)));
        }
    }
}
