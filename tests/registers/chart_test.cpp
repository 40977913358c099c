// The register screens driven from the routines the menu runs, with the
// tables read back afterwards.
#include <gtest/gtest.h>

#include <QDialog>

#include "framework/areas.h"
#include "framework/qvedit.h"
#include "framework/runtime.h"
#include "platform/text/xbase.h"
#include "framework/tvget.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "registers/chart.h"
#include "tests/registers/chart_fixture.h"

using rv::DialogDriver;
using rv::test::ChartFolder;
using rv::test::Fields;
using rv::test::pick;

namespace {

// The routine answers its windows from the script while it runs, so every expected dialog,
// question and message has to be queued before this call. Table checks come after it.
void run(const std::string& routine) { EXPECT_TRUE(rv::rt().routines.run(routine)); }

// An entry of the payables or receivables.
void entry(ChartFolder& f, const std::string& file, const std::string& des, const std::string& ccc,
           const std::string& cc1, const std::string& dat = "10/01/2026") {
    // In an entry CCC holds the account's name and CC1 the cost centre's code. In DXOCTA the same
    // CCC field holds the cost centre's name instead, so the two must not be mixed up when adding
    // test data.
    f.add(file, {{"DES", des}, {"CCC", ccc}, {"CC1", cc1}, {"DAT", dat}});
}

// Types over the whole text of a field that may have the focus already.
void retype(DialogDriver& d, const std::string& field, const std::string& text) {
    // Ctrl+A selects the old text so that the typing replaces it; otherwise a shorter name could
    // keep the tail of the longer one.
    d.key(field, Qt::Key_A, Qt::ControlModifier);
    d.typeHere(text);
}

std::vector<Fields> entries(ChartFolder& f, const std::string& file) {
    return f.read(file, {"DES", "CCC", "CC1"});
}

}  // namespace

TEST(Registers, FirstCodesOfEachRegister) {
    struct Case {
        std::string routine, file, name, code;
        bool card;
    };
    // Code width depends on the register: the first cost centre gets three digits, "001", while
    // the first sector and the first card get two, "01".
    for (const Case& c : {Case{"DXO160", "DXOCCC", "ADMINISTRATIVO", "001", false},
                          Case{"DXO160ST", "DXOSET", "VENDAS", "01", false},
                          Case{"DXO160CT", "DXOCAR", "VISA EMPRESA", "01", true}}) {
        SCOPED_TRACE(c.routine);
        // A new folder for each case starts its register empty, which is what makes the first code
        // predictable.
        ChartFolder f;
        // The search text becomes the new record's name.
        pick(f.s.ui, c.name.substr(0, 4), "&Novo");
        // Capturing the loop's case by reference works because the routine runs, and the handler
        // with it, before this iteration ends.
        f.s.ui.expectDialog(c.routine, [&](DialogDriver& d) {
            EXPECT_EQ(rv::trim(d.text("DES")), c.name.substr(0, 4));
            // A record not saved yet has nothing to delete, so the button must be missing.
            EXPECT_FALSE(d.hasButton("&Excluir"));
            d.type("DES", c.name);
            if (c.routine == "DXO160") d.type("FES", "ADM");
            if (c.card) d.type("DAT", "25");
            d.press("&Ok");
        });
        // The list comes back after the dialog closes, so a second answer is needed to leave the
        // routine.
        pick(f.s.ui, "", "&Encerrar");
        run(c.routine);
        auto rows = f.read(c.file, {"COD", "DES"});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]["COD"], c.code);
        EXPECT_EQ(rows[0]["DES"], c.name);
        if (c.routine == "DXO160") {
            auto cc = f.read("DXOCCC", {"FES", "COC"});
            EXPECT_EQ(cc[0]["FES"], "ADM");
            // Only FES was typed, yet COC must hold the same "ADM": saving a new cost centre fills
            // both.
            EXPECT_EQ(cc[0]["COC"], "ADM");
        }
        if (c.card) {
            EXPECT_EQ(f.read("DXOCAR", {"DAT"})[0]["DAT"], "25");
        }
        EXPECT_TRUE(f.indexesSound(c.file));
        // The routine has to close each work area it opened, or the next one would start with
        // leftovers.
        EXPECT_TRUE(rv::areas::open().empty());
    }
}

TEST(Registers, DuplicateNamesRefusedAtFullWidth) {
    ChartFolder f;
    // The two names share their first seven letters, so a comparison that stops at the shorter
    // length would confuse them. Compared at full padded width, "ALUGUEL" and "ALUGUEL SALA"
    // differ.
    f.add("DXOCCC", {{"COD", "001"}, {"DES", "ALUGUEL SALA"}});
    f.add("DXOCCC", {{"COD", "002"}, {"DES", "ALUGUEL"}});
    // A second "ALUGUEL" is refused, the dialog keeps it; "ALUGUE" is another name.
    pick(f.s.ui, "", "&Novo");
    f.s.ui.expectDialog("DXO160", [&](DialogDriver& d) {
        d.type("DES", "ALUGUEL");
        d.press("&Ok");
        EXPECT_EQ(rv::trim(d.text("DES")), "ALUGUEL");
        // "ALUGUE" is a prefix of both stored names and equal to neither, so this second Ok must
        // save.
        retype(d, "DES", "ALUGUE ");
        d.press("&Ok");
    });
    // One message is queued for two presses of Ok: the first is refused, the second goes through
    // in silence.
    f.s.ui.expectInfo("Centro de Custo ja cadastrado");
    // Renaming "ALUGUEL" to "ALUGUEL SALA" is refused; to its own name accepted.
    pick(f.s.ui, "ALUGUEL", "&Selecionar");
    f.s.ui.expectDialog("DXO160", [&](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle().toStdString(), "Manutenção de C.Custo");
        EXPECT_EQ(rv::trim(d.text("DES")), "ALUGUEL");
        d.type("DES", "ALUGUEL SALA");
        d.press("&Ok");
        // The record's own name is found in the table too. The duplicate check must not count the
        // record being edited, or saving it without a rename would be impossible.
        retype(d, "DES", "ALUGUEL     ");
        d.press("&Ok");
    });
    f.s.ui.expectInfo("Ja existe este Centro de Custo");
    pick(f.s.ui, "", "&Encerrar");
    run("DXO160");
    auto rows = f.read("DXOCCC", {"COD", "DES"});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1]["DES"], "ALUGUEL");
    // The refused attempt used up no number: the highest code was "002", and the one record saved
    // gets "003".
    EXPECT_EQ(rows[2]["COD"], "003");
    EXPECT_EQ(rows[2]["DES"], "ALUGUE");
}

TEST(Registers, CostCentreRenameAndDeleteInUse) {
    ChartFolder f;
    f.add("DXOCCC", {{"COD", "001"}, {"DES", "ADM"}});
    // "ADM LOJA" begins with the name about to be changed, so a rename that matched by prefix
    // would rewrite its account as well.
    f.add("DXOCCC", {{"COD", "002"}, {"DES", "ADM LOJA"}});
    f.add("DXOCTA", {{"DES", "LUZ"}, {"CCC", "ADM"}, {"CC1", "001"}});
    f.add("DXOCTA", {{"DES", "AGUA"}, {"CCC", "ADM LOJA"}, {"CC1", "002"}});
    entry(f, "COMDXO", "CONTA DE LUZ", "LUZ", "001");
    pick(f.s.ui, "ADM", "&Selecionar");
    f.s.ui.expectDialog("DXO160", [&](DialogDriver& d) {
        d.type("DES", "ADMINISTRACAO");
        d.press("&Ok");
    });
    // In use by LUZ: asked, and "Sim" leaves LUZ with a name no longer registered.
    pick(f.s.ui, "ADMI", "&Selecionar");
    f.s.ui.expectDialog("DXO160", [&](DialogDriver& d) { d.press("&Excluir"); });
    // The \r characters break the question into lines and belong to the text being matched. The
    // final true answers "Sim".
    f.s.ui.expectQuestion("C.Custo ADMINISTRACAO\resta sendo usado!\rPode EXCLUIR?", true);
    pick(f.s.ui, "", "&Encerrar");
    run("DXO160");
    auto accounts = f.read("DXOCTA", {"DES", "CCC", "CC1"});
    // The rename carried the new name into the account's CCC and left the code in CC1 alone.
    // Deleting the cost centre afterwards did not clear either field.
    EXPECT_EQ(accounts[0], (Fields{{"DES", "LUZ"}, {"CCC", "ADMINISTRACAO"}, {"CC1", "001"}}));
    EXPECT_EQ(accounts[1]["CCC"], "ADM LOJA");
    auto cc = f.read("DXOCCC", {"DES"});
    ASSERT_EQ(cc.size(), 1u);
    EXPECT_EQ(cc[0]["DES"], "ADM LOJA");
    EXPECT_EQ(entries(f, "COMDXO")[0]["CCC"], "LUZ");  // entries hold account names
    EXPECT_TRUE(f.indexesSound("DXOCTA"));
}

TEST(Registers, AccountRenameRewritesOnlyItsOwnEntries) {
    ChartFolder f;
    f.add("DXOCCC", {{"COD", "001"}, {"DES", "ADM"}});
    f.add("DXOCCC", {{"COD", "002"}, {"DES", "LOJA"}});
    // The accounts share a cost centre and a name prefix, so only a full-width comparison of names
    // tells their entries apart.
    f.add("DXOCTA", {{"DES", "ALUGUEL"}, {"CCC", "ADM"}, {"CC1", "001"}, {"COC", "00001"}});
    f.add("DXOCTA", {{"DES", "ALUGUEL SALA"}, {"CCC", "ADM"}, {"CC1", "001"}, {"COC", "00002"}});
    // Each file gets two entries that match on name and cost centre, one that differs only in cost
    // centre, and one that differs only in name. Two matches are needed to catch a pass that stops
    // after its first rewrite.
    for (const std::string file : {"COMDXO", "COMREC"}) {
        entry(f, file, "JANEIRO", "ALUGUEL", "001", "10/01/2026");
        entry(f, file, "FEVEREIRO", "ALUGUEL", "001", "10/02/2026");
        entry(f, file, "OUTRO CC", "ALUGUEL", "002");
        entry(f, file, "SALA", "ALUGUEL SALA", "001");
    }
    pick(f.s.ui, "ALUGUEL", "&Selecionar");
    f.s.ui.expectDialog("DXO160C", [&](DialogDriver& d) {
        EXPECT_EQ(rv::trim(d.text("COC")), "00001");
        EXPECT_EQ(rv::trim(d.text("CCC")), "ADM");
        d.type("DES", "ALUGUEIS");
        d.press("&Ok");
    });
    pick(f.s.ui, "", "&Encerrar");
    run("DXO160C");
    for (const std::string file : {"COMDXO", "COMREC"}) {
        SCOPED_TRACE(file);
        auto e = entries(f, file);
        ASSERT_EQ(e.size(), 4u);
        EXPECT_EQ(e[0]["CCC"], "ALUGUEIS");
        EXPECT_EQ(e[1]["CCC"], "ALUGUEIS");
        EXPECT_EQ(e[2]["CCC"], "ALUGUEL");       // another cost centre
        EXPECT_EQ(e[3]["CCC"], "ALUGUEL SALA");  // a longer name
        // CCC is rewritten in place, so index files with keys built on it have to follow; this
        // check fails if an old key stays behind.
        EXPECT_TRUE(f.indexesSound(file));
    }
    EXPECT_EQ(f.read("DXOCTA", {"DES"})[0]["DES"], "ALUGUEIS");
    // The wait window showed the passes.
    ASSERT_FALSE(f.s.ui.waits().empty());
    // The first wait text must name the adjustment of entries, which shows that the user was told
    // while the rewriting ran.
    EXPECT_NE(f.s.ui.waits()[0].find("Acertando Lanctos"), std::string::npos);
}

TEST(Registers, AccountMoveTakesEveryEntry) {
    ChartFolder f;
    f.add("DXOCTA", {{"DES", "ALUGUEL"}, {"CCC", "ADM"}, {"CC1", "001"}, {"COC", "00001"}});
    f.add("DXOCTA", {{"DES", "ALUGUEL SALA"}, {"CCC", "ADM"}, {"CC1", "001"}, {"COC", "00002"}});
    f.add("DXOCTA", {{"DES", "LUZ"}, {"CCC", "LOJA"}, {"CC1", "002"}, {"COC", "00003"}});
    for (const std::string file : {"COMDXO", "COMREC"}) {
        entry(f, file, "A", "ALUGUEL", "001", "01/01/2026");
        // B sits under cost centre "003", not the account's own "001". A rename would leave it
        // alone, but a transfer takes entries by account name whatever their cost centre.
        entry(f, file, "B", "ALUGUEL", "003", "02/01/2026");
        entry(f, file, "C", "ALUGUEL", "001", "03/01/2026");
        entry(f, file, "D", "ALUGUEL SALA", "001");
    }
    pick(f.s.ui, "ALUGUEL", "&Selecionar");
    f.s.ui.expectDialog("DXO160C", [&](DialogDriver& d) {
        // Each press opens the account list again, and the answers queued below are used in the
        // order the windows appear. The first press picks ALUGUEL itself and gets the message; the
        // second picks LUZ and gets the two questions.
        d.press("&Transferir p/outra Conta");  // onto itself: refused, the dialog stays
        d.press("&Transferir p/outra Conta");
    });
    pick(f.s.ui, "ALUGUEL", "&Selecionar");
    f.s.ui.expectInfo("A conta escolhida é a própria conta: escolha outra."_cp);
    pick(f.s.ui, "LUZ", "&Selecionar");
    f.s.ui.expectQuestion("Deseja mesmo TRANSFERIR TODOS os LACTOS para esta nova conta?", true);
    // The second question offers to remove the emptied account; answering yes is why two accounts,
    // not three, remain at the end.
    f.s.ui.expectQuestion("Deseja ELIMINAR esta Conta Transferida? (ALUGUEL)", true);
    pick(f.s.ui, "", "&Encerrar");
    run("DXO160C");
    for (const std::string file : {"COMDXO", "COMREC"}) {
        SCOPED_TRACE(file);
        auto e = entries(f, file);
        ASSERT_EQ(e.size(), 4u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(e[size_t(i)]["CCC"], "LUZ");
            // The cost centre moves along with the name: A, B and C all end up with LUZ's "002",
            // although they started from "001" and "003".
            EXPECT_EQ(e[size_t(i)]["CC1"], "002");
        }
        EXPECT_EQ(e[3]["CCC"], "ALUGUEL SALA");
        EXPECT_TRUE(f.indexesSound(file));
    }
    auto accounts = f.read("DXOCTA", {"DES"});
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0]["DES"], "ALUGUEL SALA");
}

TEST(Registers, AbandonedNewAccountStillAdvancesTheCounter) {
    ChartFolder f;
    f.add("DXOCCC", {{"COD", "007"}, {"DES", "ADM"}});
    pick(f.s.ui, "", "&Novo");
    f.s.ui.expectDialog("DXO160C", [&](DialogDriver& d) {
        // Compared untrimmed on purpose: the five-digit code is held in a field of ten characters.
        // The number is already drawn when the dialog opens, before anything is saved.
        EXPECT_EQ(d.text("COC"), "00001     ");
        d.press("&Desistir");
    });
    pick(f.s.ui, "", "&Novo");
    f.s.ui.expectDialog("DXO160C", [&](DialogDriver& d) {
        EXPECT_EQ(rv::trim(d.text("COC")), "00002");
        d.type("DES", "TELEFONE");
        // "?" abandoned leaves the cost centre blank; chosen, it is ADM.
        d.press("DXO010YY");
        EXPECT_EQ(rv::trim(d.text("CCC")), "");
        d.press("DXO010YY");
        EXPECT_EQ(rv::trim(d.text("CCC")), "ADM");
        d.press("&Ok");
    });
    pick(f.s.ui, "", "&Encerrar");
    pick(f.s.ui, "", "&Selecionar");
    pick(f.s.ui, "", "&Encerrar");
    run("DXO160C");
    // Two codes were drawn and one account saved. "00001" went to the abandoned dialog and is not
    // handed out again, so the saved account has "00002".
    EXPECT_EQ(f.counter("COC"), 2);
    auto accounts = f.read("DXOCTA", {"DES", "CCC", "CC1", "COC"});
    ASSERT_EQ(accounts.size(), 1u);
    // Picking ADM filled both fields, the name in CCC and its code "007" in CC1.
    EXPECT_EQ(accounts[0], (Fields{{"DES", "TELEFONE"}, {"CCC", "ADM"}, {"CC1", "007"}, {"COC", "00002"}}));
}

TEST(Registers, SubAccountsOfAnAccount) {
    ChartFolder f;
    // The next sub-account code is one above the stored counter, so 41 leads to "00042".
    f.setCounter("SUB", 41);
    f.add("DXOCTA", {{"DES", "LUZ"}, {"CCC", "ADM"}, {"CC1", "001"}, {"COC", "00003"}});
    // This record has the account's code "00003" but cost centre "009". The list must match on
    // both fields, otherwise it would show up under LUZ.
    f.add("DXOSCT", {{"CCC", "009"}, {"COD", "00003"}, {"NOM", "DE OUTRA CONTA"}, {"SUB", "00001"}});
    pick(f.s.ui, "", "&Selecionar");
    f.s.ui.expectDialog("DXO160C", [&](DialogDriver& d) {
        // This press returns only after the sub-account window has been worked through and closed,
        // so the account dialog is then still there to be abandoned.
        d.press("&Sub-Contas");
        d.press("&Desistir");
    });
    f.s.ui.expectDialog("DXO160S", [&](DialogDriver& s) {
        EXPECT_EQ(s.dialog().windowTitle().toStdString(), "Sub-Contas - LUZ");
        auto* list = s.dialog().findChild<rv::QvBrowse*>("SUBCONTAS");
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->shownRows().empty());  // the other account's is not shown
        // The press runs the whole entry dialog scripted below, so the list can be checked for the
        // new row straight afterwards.
        s.press("&Novo");
        ASSERT_EQ(list->shownRows().size(), 1u);
        EXPECT_EQ(rv::trim(list->shownRows()[0]), "MATRIZ");
        s.press("&Sair");
    });
    f.s.ui.expectDialog("VAQTIP3", [&](DialogDriver& v) {
        EXPECT_EQ(v.dialog().windowTitle().toStdString(), "Sub-Conta - LUZ");
        EXPECT_EQ(rv::trim(v.text("SUB")), "00042");
        v.type("NOM", "MATRIZ");
        v.press("&Ok");
    });
    pick(f.s.ui, "", "&Encerrar");
    run("DXO160C");
    auto subs = f.read("DXOSCT", {"CCC", "COD", "NOM", "SUB"});
    ASSERT_EQ(subs.size(), 2u);
    // Here CCC holds the cost centre's code "001", taken from the account's CC1, and COD holds the
    // account's code.
    EXPECT_EQ(subs[1], (Fields{{"CCC", "001"}, {"COD", "00003"}, {"NOM", "MATRIZ"}, {"SUB", "00042"}}));
    EXPECT_EQ(f.counter("SUB"), 42);
}

TEST(Registers, FullCodeRangesRefused) {
    ChartFolder f;
    // The next sector code follows the highest one in use, not the first gap: "01" to "98" are
    // unused here and a new sector is still refused, since 100 does not fit two digits.
    f.add("DXOSET", {{"COD", "99"}, {"DES", "ULTIMO"}});
    f.setCounter("COC", 99999);
    pick(f.s.ui, "", "&Novo");
    f.s.ui.expectDialog("DXO160ST", [&](DialogDriver& d) {
        d.type("DES", "NOVO");
        d.press("&Ok");
        // A refused save must leave the dialog open with the typed name, so the user loses
        // nothing; it then has to be abandoned explicitly.
        EXPECT_EQ(rv::trim(d.text("DES")), "NOVO");
        d.press("&Desistir");
    });
    f.s.ui.expectInfo("Não há mais códigos livres para Setor (o último é 99)."_cp);
    pick(f.s.ui, "", "&Encerrar");
    run("DXO160ST");
    EXPECT_EQ(f.read("DXOSET", {"DES"}).size(), 1u);
    // No account code left: no dialog for a new account.
    pick(f.s.ui, "", "&Novo");
    f.s.ui.expectInfo("Não há mais códigos livres para Conta (o último é 99999)."_cp);
    pick(f.s.ui, "", "&Encerrar");
    run("DXO160C");
    // The refused draw must not move the counter, because 100000 would no longer fit the five
    // digits of a code.
    EXPECT_EQ(f.counter("COC"), 99999);
}

TEST(Registers, RefusedRightEndsTheScreenBeforeOpening) {
    ChartFolder f;
    // The user name is padded to eight characters, while the message shows it trimmed. No list
    // answer is queued for these three routines, since they must end before a list opens.
    f.s.rt.MUSU = "ANA     ";
    for (const std::string routine : {"DXO160", "DXO160C", "DXO160ST"}) {
        f.s.ui.expectInfo("Acesso não permitido para ANA"_cp);
        run(routine);
        EXPECT_TRUE(rv::areas::open().empty());
    }
    // Cards ask for no right.
    pick(f.s.ui, "", "&Encerrar");
    run("DXO160CT");
}

TEST(Registers, RenameCountsAndReportsEntriesItCouldNotLock) {
    ChartFolder f;
    f.add("DXOCTA", {{"DES", "ALUGUEL"}, {"CCC", "ADM"}, {"CC1", "001"}, {"COC", "00001"}});
    entry(f, "COMDXO", "JANEIRO", "ALUGUEL", "001", "10/01/2026");
    entry(f, "COMDXO", "FEVEREIRO", "ALUGUEL", "001", "10/02/2026");
    entry(f, "COMREC", "MARCO", "ALUGUEL", "001", "10/03/2026");
    // Another workstation holds the January payable.
    auto other = rv::dbf::Table::open(f.data + "COMDXO.DBF", rv::dbf::OpenMode::Shared);
    ASSERT_TRUE(other->lockRecord(1));
    pick(f.s.ui, "ALUGUEL", "&Selecionar");
    f.s.ui.expectDialog("DXO160C", [&](DialogDriver& d) {
        d.type("DES", "ALUGUEIS");
        d.press("&Ok");
    });
    // Answering no to the retry gives up on that one record and lets the pass go on; the records
    // skipped this way are counted for the closing message.
    f.s.ui.expectQuestion("Informações em uso por outro usuário\r(DXO)\rTenta atualizar novamente?"_cp, false);
    f.s.ui.expectInfo("1 registro(s) em uso por outro usuário não foram alterados.\rRepita a operação mais tarde."_cp);
    pick(f.s.ui, "", "&Encerrar");
    run("DXO160C");
    other->close();
    auto e = entries(f, "COMDXO");
    EXPECT_EQ(e[0]["CCC"], "ALUGUEL");  // the one it could not lock, told
    // The pass carried on beyond the locked record, through the rest of the payables and on to the
    // receivables.
    EXPECT_EQ(e[1]["CCC"], "ALUGUEIS");
    EXPECT_EQ(entries(f, "COMREC")[0]["CCC"], "ALUGUEIS");
}

TEST(Registers, DeletesAskFirst) {
    ChartFolder f;
    f.add("DXOCCC", {{"COD", "001"}, {"DES", "SEM USO"}});
    // LUZ carries the code "001" of the cost centre deleted here, but the name "ADM". The plain
    // question is expected and not the one about being in use, so use is judged by name, not by
    // code.
    f.add("DXOCTA", {{"DES", "LUZ"}, {"CCC", "ADM"}, {"CC1", "001"}, {"COC", "00001"}});
    f.add("DXOSET", {{"COD", "01"}, {"DES", "VENDAS"}});
    f.add("DXOCAR", {{"COD", "01"}, {"DES", "VISA"}, {"DAT", "10"}});
    struct Case {
        std::string routine, dialog, question, file;
    };
    for (const Case& c : {Case{"DXO160", "DXO160", "Deseja mesmo EXCLUIR este Centro de Custo?", "DXOCCC"},
                          Case{"DXO160C", "DXO160C", "Deseja mesmo EXCLUIR esta Conta?", "DXOCTA"},
                          Case{"DXO160ST", "DXO160ST", "Deseja mesmo EXCLUIR este Setor?", "DXOSET"},
                          Case{"DXO160CT", "DXO160CT", "Deseja mesmo EXCLUIR este Cartao?", "DXOCAR"}}) {
        SCOPED_TRACE(c.routine);
        // "Não" keeps the dialog open; "Sim" deletes and closes it.
        pick(f.s.ui, "", "&Selecionar");
        f.s.ui.expectDialog(c.dialog, [&](DialogDriver& d) {
            // Two presses match the two questions queued below: the first is answered no and must
            // leave the dialog usable for the second.
            d.press("&Excluir");
            d.press("&Excluir");
        });
        f.s.ui.expectQuestion(c.question, false);
        f.s.ui.expectQuestion(c.question, true);
        pick(f.s.ui, "", "&Encerrar");
        run(c.routine);
        EXPECT_TRUE(f.read(c.file, {"DES"}).empty());
        EXPECT_TRUE(f.indexesSound(c.file));
    }
}

TEST(Registers, SubAccountAlteredAndDeleted) {
    ChartFolder f;
    f.add("DXOCTA", {{"DES", "LUZ"}, {"CCC", "ADM"}, {"CC1", "001"}, {"COC", "00003"}});
    // The blank SUB makes the edit dialog draw a code. The counter has not been advanced in this
    // folder, so the draw gives "00001".
    f.add("DXOSCT", {{"CCC", "001"}, {"COD", "00003"}, {"NOM", "FILIAL"}, {"SUB", ""}});
    f.add("DXOSCT", {{"CCC", "001"}, {"COD", "00003"}, {"NOM", "MATRIZ"}, {"SUB", "00007"}});
    pick(f.s.ui, "", "&Selecionar");
    f.s.ui.expectDialog("DXO160C", [&](DialogDriver& d) {
        d.press("&Sub-Contas");
        d.press("&Desistir");
    });
    f.s.ui.expectDialog("DXO160S", [&](DialogDriver& s) {
        s.key("SUBCONTAS", Qt::Key_Return);  // alters FILIAL (blank code: a new one)
        // Down moves from FILIAL to MATRIZ, so the delete that follows hits the second row. It
        // relies on the list keeping its position after the edit.
        s.key("SUBCONTAS", Qt::Key_Down);
        s.press("&Excluir");                 // MATRIZ
        s.press("&Sair");
    });
    f.s.ui.expectDialog("VAQTIP3", [&](DialogDriver& v) {
        EXPECT_EQ(rv::trim(v.text("NOM")), "FILIAL");
        // The code already shows when the dialog opens, so it is drawn before Ok is pressed.
        EXPECT_EQ(rv::trim(v.text("SUB")), "00001");
        v.type("NOM", "FILIAL NORTE");
        v.press("&Ok");
    });
    f.s.ui.expectQuestion("Deseja mesmo EXCLUIR esta Sub-Conta?", true);
    pick(f.s.ui, "", "&Encerrar");
    run("DXO160C");
    auto subs = f.read("DXOSCT", {"NOM", "SUB"});
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_EQ(subs[0], (Fields{{"NOM", "FILIAL NORTE"}, {"SUB", "00001"}}));
    EXPECT_TRUE(f.indexesSound("DXOSCT"));
}

TEST(Registers, AccountDuplicatesByNameAndCostCentre) {
    ChartFolder f;
    f.add("DXOCCC", {{"COD", "001"}, {"DES", "ADM"}});
    f.add("DXOCCC", {{"COD", "002"}, {"DES", "LOJA"}});
    f.add("DXOCTA", {{"DES", "LUZ"}, {"CCC", "ADM"}, {"CC1", "001"}, {"COC", "00001"}});
    f.add("DXOCTA", {{"DES", "LUZ LOJA"}, {"CCC", "LOJA"}, {"CC1", "002"}, {"COC", "00002"}});
    // The accounts above were added directly, which does not move the counter. Setting it to 2
    // makes the next draw "00003" instead of repeating "00001".
    f.setCounter("COC", 2);
    // A new LUZ under ADM is refused; under LOJA it is another account.
    pick(f.s.ui, "", "&Novo");
    f.s.ui.expectDialog("DXO160C", [&](DialogDriver& d) {
        d.type("DES", "LUZ");
        // The same new account is tried twice. The first press picks ADM, where LUZ exists, so Ok
        // is refused; the second picks LOJA, where that name is free, so Ok saves.
        d.press("DXO010YY");
        d.press("&Ok");
        d.press("DXO010YY");
        d.press("&Ok");
    });
    pick(f.s.ui, "ADM", "&Selecionar");
    f.s.ui.expectInfo("Conta/C.Custo ja cadastrada");
    pick(f.s.ui, "LOJA", "&Selecionar");
    // Renaming "LUZ LOJA" to "LUZ" under LOJA now clashes with the new one.
    pick(f.s.ui, "LUZ LOJA", "&Selecionar");
    f.s.ui.expectDialog("DXO160C", [&](DialogDriver& d) {
        // The clash is with the account saved a moment ago, so the check must see records added
        // earlier in the same run.
        retype(d, "DES", "LUZ");
        d.press("&Ok");
        // The refusal keeps the dialog open; abandoning it must leave the stored name as it was.
        d.press("&Desistir");
    });
    f.s.ui.expectInfo("Ja existe esta Conta/C.Custo");
    pick(f.s.ui, "", "&Encerrar");
    run("DXO160C");
    auto accounts = f.read("DXOCTA", {"DES", "CC1"});
    ASSERT_EQ(accounts.size(), 3u);
    EXPECT_EQ(accounts[1], (Fields{{"DES", "LUZ LOJA"}, {"CC1", "002"}}));
    EXPECT_EQ(accounts[2], (Fields{{"DES", "LUZ"}, {"CC1", "002"}}));
    // The refused Ok and the accepted one belong to the same dialog, so the counter goes from 2 to
    // 3 and no further.
    EXPECT_EQ(f.counter("COC"), 3);  // one code drawn: the new account's
}
