// Register dialogs against another workstation and against an empty choice:
// a record changed or deleted meanwhile is never written over, and a list
// with nothing to choose never opens a record's dialog.
#include <gtest/gtest.h>

#include <QDialog>

#include "framework/areas.h"
#include "framework/runtime.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "registers/chart.h"
#include "tests/registers/chart_fixture.h"
#include "tests/support/geometry.h"

using rv::DialogDriver;
using rv::test::ChartFolder;
using rv::test::Fields;
using rv::test::pick;

namespace {

// Returns nothing to the caller: a routine that reports false is recorded as a failure and the
// checks after it still run. The dialogs a routine opens are answered from the expectations queued
// beforehand, so queue the whole script before calling this.
void run(const std::string& routine) { EXPECT_TRUE(rv::rt().routines.run(routine)); }

// The _cp suffix converts just the literal it is attached to, so each piece carries its own before
// + joins them. The \r characters are part of the expected text.
const std::string kChanged =
    "Este registro foi alterado por outra estação enquanto você o editava.\rNada foi gravado.\r\r"_cp +
    "Deseja carregar os dados gravados pela outra estação?\r"_cp +
    "(Não: continua editando; gravar de novo substitui a alteração dela)"_cp;
const std::string kDeleted =
    "Este registro foi excluído por outra estação enquanto você o editava.\rNada foi gravado."_cp;

}  // namespace

// The search dialog opens from inside the QVEDIT callback and closes back into it, after which the
// last pick ends the list. No expectation is queued for a dialog named after the routine.
TEST(RegisterDialogs, ChoosingFromAnEmptySearchOpensNoRecord) {
    for (const std::string routine : {"DXO160", "DXO160C"}) {
        SCOPED_TRACE(routine);
        ChartFolder f;
        f.add("DXOCCC", {{"COD", "001"}, {"DES", "ADM"}});
        f.add("DXOCTA", {{"DES", "LUZ"}, {"CCC", "ADM"}, {"CC1", "001"}, {"COC", "00001"}});
        f.s.ui.expectDialog("QVEDIT", [](DialogDriver& d) {
            // ZZZ occurs in neither ADM nor LUZ, so the search result is empty for both routines.
            d.type("MMDES2", "ZZZ");
            d.press("&Pesq.Qualquer Posição"_cp);
        });
        f.s.ui.expectDialog("PESQQQL", [](DialogDriver& d) {
            // Nothing found: neither the button nor Enter chooses.
            d.press("&Selecionar");
            d.key(Qt::Key_Return);
            EXPECT_TRUE(d.dialog().isVisible());
            d.press("&Voltar");
        });
        pick(f.s.ui, "", "&Encerrar");
        run(routine);
        // Both tables are counted in both passes, so a row added or lost in the register that was
        // not opened would show too.
        EXPECT_EQ(f.read("DXOCCC", {"DES"}).size(), 1u);
        EXPECT_EQ(f.read("DXOCTA", {"DES"}).size(), 1u);
    }
}

// Here the main list itself is empty, since no row is added to the folder, whereas the previous
// test empties just the search result.
TEST(RegisterDialogs, ChoosingFromAnEmptyRegisterOpensNoRecord) {
    for (const std::string routine : {"DXO160", "DXO160C"}) {
        SCOPED_TRACE(routine);
        ChartFolder f;
        f.s.ui.expectDialog("QVEDIT", [](DialogDriver& d) {
            d.press("&Selecionar");
            d.key(Qt::Key_Return);
            EXPECT_TRUE(d.dialog().isVisible());
            d.press("&Encerrar");
        });
        run(routine);
        EXPECT_TRUE(f.read("DXOCCC", {"DES"}).empty());
        EXPECT_TRUE(f.read("DXOCTA", {"DES"}).empty());
    }
}

// The two passes answer the same question differently. Yes takes over the other workstation's
// values; No keeps the card as typed and lets a second save replace them.
TEST(RegisterDialogs, ChangeByAnotherWorkstationIsNeverOverwrittenUnasked) {
    for (bool reload : {true, false}) {
        SCOPED_TRACE(reload);
        ChartFolder f;
        f.add("DXOCCC", {{"COD", "001"}, {"DES", "VENDAS"}, {"FES", "V1"}});
        pick(f.s.ui, "VENDAS", "&Selecionar");
        // The change must happen inside this callback. By then the card has loaded VENDAS, so its
        // copy is out of date when &Ok is pressed; a change made before run would simply be loaded
        // with the record.
        f.s.ui.expectDialog("DXO160", [&](DialogDriver& d) {
            // Workstation A renames it while this dialog is open.
            f.change("DXOCCC", 1, {{"DES", "VENDAS LOJA"}});
            d.type("FES", "V2");
            d.press("&Ok");  // refused, asked
            if (reload) {
                // Reloading replaces the whole card: DES shows the other workstation's name and
                // the typed V2 gives way to the stored V1.
                EXPECT_EQ(rv::trim(d.text("DES")), "VENDAS LOJA");
                EXPECT_EQ(rv::trim(d.text("FES")), "V1");
                d.press("&Desistir");
            } else {
                EXPECT_EQ(rv::trim(d.text("FES")), "V2");  // still what was typed
                // One question is queued for two presses of &Ok, so the second save has to go
                // through without asking again.
                d.press("&Ok");                             // now by the user's decision
            }
        });
        // Queued after the dialog but asked while its callback is still running, at the first &Ok.
        // The flag is the answer given: true for Yes, false for No.
        f.s.ui.expectQuestion(kChanged, reload);
        pick(f.s.ui, "", "&Encerrar");
        run("DXO160");
        auto rows = f.read("DXOCCC", {"DES", "FES"});
        ASSERT_EQ(rows.size(), 1u);
        // Saving after No writes the whole card, not just the edited field: DES goes back from
        // VENDAS LOJA to VENDAS, although the user typed only in FES.
        EXPECT_EQ(rows[0]["DES"], reload ? "VENDAS LOJA" : "VENDAS");
        EXPECT_EQ(rows[0]["FES"], reload ? "V1" : "V2");
        EXPECT_TRUE(f.indexesSound("DXOCCC"));
    }
}

// Covers saving and deleting. In both the record is gone before the button is pressed, and the
// user gets the kDeleted message.
TEST(RegisterDialogs, RecordDeletedMeanwhileIsNeverSavedInto) {
    // The record must have VENDAS in DES, because the list is searched by that name and the last
    // check expects it unchanged.
    struct Case {
        std::string routine, file, button;
        Fields record;
    };
    const Fields cc{{"COD", "001"}, {"DES", "VENDAS"}};
    for (const Case& c : {Case{"DXO160", "DXOCCC", "&Ok", cc}, Case{"DXO160", "DXOCCC", "&Excluir", cc},
                          Case{"DXO160C", "DXOCTA", "&Ok", {{"DES", "VENDAS"}, {"COC", "00001"}}},
                          Case{"DXO160ST", "DXOSET", "&Ok", {{"COD", "01"}, {"DES", "VENDAS"}}}}) {
        SCOPED_TRACE(c.routine + c.button);
        ChartFolder f;
        f.add(c.file, c.record);
        pick(f.s.ui, "VENDAS", "&Selecionar");
        f.s.ui.expectDialog(c.routine, [&](DialogDriver& d) {
            // The empty field list with true marks record 1 deleted and leaves its values alone,
            // which is why DES can still be compared at the end.
            f.change(c.file, 1, {}, true);
            d.type("DES", "OUTRO NOME");
            d.press(c.button);
        });
        // Deletion asks for confirmation first, and even a Yes ends in the kDeleted message. The
        // cases that press &Ok have no such question.
        if (c.button == "&Excluir") f.s.ui.expectQuestion("Deseja mesmo EXCLUIR este Centro de Custo?", true);
        f.s.ui.expectInfo(kDeleted);
        pick(f.s.ui, "", "&Encerrar");
        run(c.routine);
        // read leaves deleted records out, so the file looks empty here although record 1 is still
        // in it.
        EXPECT_TRUE(f.read(c.file, {"DES"}).empty());
        // Nothing was written into the deleted record either.
        rv::rt().areas.closeAll();
        // Going to record 1 by number reaches it despite the deletion mark. OUTRO NOME in DES
        // would mean that the refused save had written into it.
        auto t = rv::dbf::Table::open(f.data + c.file + ".DBF", rv::dbf::OpenMode::ReadOnly);
        t->goTo(1);
        EXPECT_TRUE(t->deleted());
        EXPECT_EQ(rv::trim(t->getText("DES")), "VENDAS");
    }
}

// A new card with a blank name must be refused and stay open. Leaving it with &Desistir must then
// add no row.
TEST(RegisterDialogs, BlankNamesAreRefused) {
    struct Case {
        std::string routine, file, message;
    };
    for (const Case& c : {Case{"DXO160", "DXOCCC", "Informe o nome do Centro de Custo."},
                          Case{"DXO160C", "DXOCTA", "Informe o nome da Conta."},
                          Case{"DXO160ST", "DXOSET", "Informe o nome do Setor."},
                          Case{"DXO160CT", "DXOCAR", "Informe o nome do Cartao."}}) {
        SCOPED_TRACE(c.routine);
        ChartFolder f;
        pick(f.s.ui, "", "&Novo");
        f.s.ui.expectDialog(c.routine, [&](DialogDriver& d) {
            EXPECT_TRUE(rv::isBlank(d.text("DES")));
            d.press("&Ok");
            EXPECT_TRUE(d.dialog().isVisible());
            d.press("&Desistir");
        });
        f.s.ui.expectInfo(c.message);
        pick(f.s.ui, "", "&Encerrar");
        run(c.routine);
        EXPECT_TRUE(f.read(c.file, {"DES"}).empty());
    }
}

// Runs two registers in one folder: first the proposed account code and its replacement, then the
// same uniqueness rule for cost centres.
TEST(RegisterDialogs, CodesAreUniqueAndTypedCodesReplaceTheProposedOne) {
    ChartFolder f;
    f.add("DXOCTA", {{"DES", "LUZ"}, {"COC", "00001"}});
    // The counter matches the stored code 00001, so the next proposal is 1 + 1 = 2, shown as
    // 00002.
    f.setCounter("COC", 1);
    pick(f.s.ui, "", "&Novo");
    f.s.ui.expectDialog("DXO160C", [&](DialogDriver& d) {
        EXPECT_EQ(rv::trim(d.text("COC")), "00002");  // proposed, the field has the focus
        // typeHere types into whatever has the focus. The result 9, not 000029, shows that the
        // proposed code was selected as a whole.
        d.typeHere("9");                              // replaces the whole proposed code
        EXPECT_EQ(rv::trim(d.text("COC")), "9");
        d.type("DES", "AGUA");
        // Shift+Tab goes back from DES to COC. Entering the field selects its content again, so
        // the result is 00001 and not 900001.
        d.key(Qt::Key_Tab, Qt::ShiftModifier);  // back into the code: typing replaces it again
        d.typeHere("00001");
        EXPECT_EQ(rv::trim(d.text("COC")), "00001");
        d.press("&Ok");  // the code of LUZ: refused
        EXPECT_TRUE(d.dialog().isVisible());
        // Selects the code explicitly, so this step does not depend on the selection left by the
        // refusal.
        d.key("COC", Qt::Key_A, Qt::ControlModifier);
        d.typeHere("7");
        d.press("&Ok");
    });
    f.s.ui.expectInfo("Já existe uma Conta com o código 00001."_cp);
    pick(f.s.ui, "", "&Encerrar");
    run("DXO160C");
    auto rows = f.read("DXOCTA", {"DES", "COC"});
    ASSERT_EQ(rows.size(), 2u);
    // The typed code is stored as 7, without being padded to 00007.
    EXPECT_EQ(rows[1], (Fields{{"DES", "AGUA"}, {"COC", "7"}}));

    // Cost centres: the user's code is unique too.
    f.add("DXOCCC", {{"COD", "001"}, {"DES", "ADM"}, {"FES", "A1"}, {"COC", "A1"}});
    pick(f.s.ui, "", "&Novo");
    f.s.ui.expectDialog("DXO160", [&](DialogDriver& d) {
        d.type("FES", "A1");
        d.type("DES", "LOJA");
        d.press("&Ok");
        d.press("&Desistir");
    });
    f.s.ui.expectInfo("Já existe um Centro de Custo com o código A1."_cp);
    pick(f.s.ui, "", "&Encerrar");
    run("DXO160");
    // The single row is ADM: LOJA was refused for its code A1 and then given up.
    EXPECT_EQ(f.read("DXOCCC", {"DES"}).size(), 1u);
}

// Tries a value on either side of the range 1 to 31 and then its upper end. 45 and 00 each bring
// one message and leave the card open; 31 is saved.
TEST(RegisterDialogs, CardClosingDayIsADayOfTheMonth) {
    ChartFolder f;
    pick(f.s.ui, "", "&Novo");
    f.s.ui.expectDialog("DXO160CT", [&](DialogDriver& d) {
        d.type("DES", "VISA");
        d.type("DAT", "45");
        d.press("&Ok");
        EXPECT_TRUE(d.dialog().isVisible());
        d.type("DAT", "00");
        d.press("&Ok");
        EXPECT_TRUE(d.dialog().isVisible());
        d.type("DAT", "31");
        d.press("&Ok");
    });
    f.s.ui.expectInfo("Dia do mês inválido: informe um dia de 1 a 31."_cp);
    f.s.ui.expectInfo("Dia do mês inválido: informe um dia de 1 a 31."_cp);
    pick(f.s.ui, "", "&Encerrar");
    run("DXO160CT");
    auto rows = f.read("DXOCAR", {"DES", "DAT"});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["DAT"], "31");
}

// The 24-character name gives columns and fields a long text to fit, in the list first and then in
// the card opened from it.
TEST(RegisterDialogs, NoControlCoversOrCutsAnotherInTheListsAndDialogs) {
    for (const std::string routine : {"DXO160", "DXO160C"}) {
        SCOPED_TRACE(routine);
        ChartFolder f;
        f.add("DXOCCC", {{"COD", "001"}, {"DES", "ENERGIA ELETRICA DA LOJA"}});
        f.add("DXOCTA", {{"DES", "ENERGIA ELETRICA DA LOJA"}, {"CCC", "ENERGIA ELETRICA DA LOJA"},
                         {"CC1", "001"}, {"COC", "00001"}});
        f.s.ui.expectDialog("QVEDIT", [](DialogDriver& d) {
            // Comparing with an empty list, instead of testing for emptiness, makes a failure
            // print the layout problems found.
            EXPECT_EQ(rv::test::layoutProblems(d.dialog()), std::vector<std::string>{});
            d.press("&Selecionar");
        });
        f.s.ui.expectDialog(routine, [](DialogDriver& d) {
            EXPECT_EQ(rv::test::layoutProblems(d.dialog()), std::vector<std::string>{});
            // Escape leaves the card and returns to the list, which the last pick closes.
            d.escape();
        });
        pick(f.s.ui, "", "&Encerrar");
        run(routine);
    }
}
