// The system's own supplier and client registers (DXO120, DXO130) driven
// from their routines, with the tables read back; the store pick lists.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>

#include "framework/records.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "registers/older.h"
#include "tests/registers/chart_fixture.h"

using rv::DialogDriver;
using rv::test::ChartFolder;
using rv::test::Fields;
using rv::test::pick;

namespace {

// Dialogs open while the routine is running, so the answers to them have to be queued before this
// call.
void run(const std::string& routine) { EXPECT_TRUE(rv::rt().routines.run(routine)); }

// COD alone is stripped of blanks here, which lets a code compare as "1" or "42" whatever its
// padding in the table; the other columns compare as f.read returns them.
std::vector<Fields> rows(ChartFolder& f, const std::string& file) {
    auto r = f.read(file, {"COD", "GUE", "RAZ", "CGC", "EST", "CID", "DD1", "END", "BAI", "CEP"});
    for (auto& row : r) row["COD"] = rv::alltrim(row["COD"]);
    return r;
}

const std::string kCnpj = "11222333000181";  // check digits right
// Eleven digits against the fourteen of kCnpj: the CGC field takes either length. Its last two are
// check digits as well, and the case with 52998224700 below expects the message to quote 25.
const std::string kCpf = "52998224725";

}  // namespace

// The new code is counted as a number: 7 and 41 give 42, where an order by text would put 7
// highest. 999 goes on to four digits, and an empty table starts at 1.
TEST(OlderRegisters, NewRecordsTakeTheHighestCodePlusOneAndTheDefaults) {
    struct Case {
        std::string routine, file;
        std::vector<std::string> codes;
        std::string code;
    };
    for (const Case& c : {Case{"DXO120", "DXOFOR", {}, "1"}, Case{"DXO120", "DXOFOR", {"7", "41"}, "42"},
                          Case{"DXO130", "DXOCLI", {"999"}, "1000"}}) {
        SCOPED_TRACE(c.routine + " " + c.code);
        ChartFolder f;
        for (const auto& code : c.codes) f.add(c.file, {{"COD", code}, {"GUE", "OUTRO " + code}, {"RAZ", "OUTRO " + code}});
        // The text typed in the list goes into the new card in capitals, as nickname and as
        // company name.
        pick(f.s.ui, "padaria central", "&Novo");
        f.s.ui.expectDialog(c.routine, [](DialogDriver& d) {
            EXPECT_EQ(rv::trim(d.text("GUE")), "PADARIA CENTRAL");
            EXPECT_EQ(rv::trim(d.text("RAZ")), "PADARIA CENTRAL");
            EXPECT_EQ(d.text("EST"), "SP");
            d.type("CGC", kCnpj);
            d.press("&OK");
        });
        // The register returns to its list once a card closes, so a last pick has to end the
        // routine.
        pick(f.s.ui, "", "&Encerrar");
        run(c.routine);
        auto r = rows(f, c.file);
        ASSERT_EQ(r.size(), c.codes.size() + 1);
        EXPECT_EQ(r.back().at("COD"), c.code);
        EXPECT_EQ(r.back().at("GUE"), "PADARIA CENTRAL");
        EXPECT_EQ(r.back().at("CGC"), kCnpj);
        EXPECT_EQ(r.back().at("CID"), "SAO PAULO");
        EXPECT_EQ(r.back().at("DD1"), "019");
        EXPECT_TRUE(f.indexesSound(c.file));
    }
}

// Each case puts one bad value in a card that is otherwise acceptable, against a table holding one
// record. The refusal must show its message, leave the card open and write nothing. "ACME INDUXXX"
// clashes with "ACME INDUSTRIA" because both begin with the nine characters "ACME INDU".
TEST(OlderRegisters, FieldChecksRefuseWhatTheyMust) {
    struct Case {
        const char* what;
        std::string routine, file, field, value, message;
    };
    // One above the last digit of kCnpj, so the message must quote 81 as the right pair.
    const std::string wrongDigits = "11222333000182";
    for (const Case& c : {
             Case{"nickname held", "DXO120", "DXOFOR", "GUE", "ACME", "Nome Fantasia ja cadastrado"},
             Case{"name's first nine held", "DXO130", "DXOCLI", "RAZ", "ACME INDUXXX", "Razao Social ja cadastrada"},
             Case{"supplier's tax number held", "DXO120", "DXOFOR", "CGC", kCnpj, "CNPJ ja cadastrado p/\rACME."},
             Case{"check digits", "DXO120", "DXOFOR", "CGC", wrongDigits, "CNPJ errado (Digito verificador\rcalculado = 81)"},
             Case{"client check digits", "DXO130", "DXOCLI", "CGC", "52998224700", "CNPJ errado (Digito verificador\rcalculado = 25)"},
             Case{"state", "DXO120", "DXOFOR", "EST", "XX", "Estado inválido: informe a sigla de um dos 27 estados."_cp},
             Case{"client state", "DXO130", "DXOCLI", "EST", "ZZ", "Estado inválido: informe a sigla de um dos 27 estados."_cp},
             Case{"billing state", "DXO130", "DXOCLI", "EES", "S1", "Estado inválido: informe a sigla de um dos 27 estados."_cp},
         }) {
        SCOPED_TRACE(c.what);
        ChartFolder f;
        f.add(c.file, {{"COD", "1"}, {"GUE", "ACME"}, {"RAZ", "ACME INDUSTRIA"}, {"CGC", kCnpj}});
        pick(f.s.ui, "NOVA", "&Novo");
        f.s.ui.expectDialog(c.routine, [&](DialogDriver& d) {
            // Another company name is typed unless RAZ is itself under test, so that the field of
            // the case is the one cause of the refusal.
            if (c.field != "RAZ") d.type("RAZ", "NOVA EMPRESA");
            d.type(c.field, c.value);
            d.press("&OK");  // refused by the check
            EXPECT_TRUE(d.dialog().isVisible());
            d.press("&Desistir");
        });
        // Queued after the card because the message comes up while the card is still open, during
        // its &OK.
        f.s.ui.expectInfo(c.message);
        pick(f.s.ui, "", "&Encerrar");
        run(c.routine);
        EXPECT_EQ(rows(f, c.file).size(), 1u);
    }
}

// The client register asks and saves a second record with the same number on a yes; a no goes back
// to the open card. The supplier side is among the cases above, where a plain message refuses the
// number.
TEST(OlderRegisters, RepeatedTaxNumberIsAskedForClientsAndRefusedForSuppliers) {
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        ChartFolder f;
        f.add("DXOCLI", {{"COD", "1"}, {"GUE", "ACME"}, {"RAZ", "ACME INDUSTRIA"}, {"CGC", kCnpj}});
        pick(f.s.ui, "", "&Novo");
        f.s.ui.expectDialog("DXO130", [&](DialogDriver& d) {
            d.type("GUE", "FILIAL");
            d.type("RAZ", "ACME FILIAL");
            d.type("CGC", kCnpj);
            d.press("&OK");
            // After a yes the card has saved and closed; after a no it must be left by &Desistir
            // before the list comes back.
            if (!yes) {
                EXPECT_TRUE(d.dialog().isVisible());
                d.press("&Desistir");
            }
        });
        f.s.ui.expectQuestion("CNPJ ja cadastrado p/\rACME.\rDeseja continuar?", yes);
        pick(f.s.ui, "", "&Encerrar");
        run("DXO130");
        auto r = rows(f, "DXOCLI");
        ASSERT_EQ(r.size(), yes ? 2u : 1u);
        if (yes) { EXPECT_EQ(r[1].at("CGC"), kCnpj); }
    }
}

TEST(OlderRegisters, ExistingNicknameOnNewAndIncompleteCards) {
    ChartFolder f;
    f.add("DXOFOR", {{"COD", "1"}, {"GUE", "ACME"}, {"RAZ", "ACME INDUSTRIA"}});
    // A nickname already held stops &Novo at the list, so no card is queued for this pick.
    pick(f.s.ui, "ACME", "&Novo");
    f.s.ui.expectInfo("Ja tem Fornecedor\rcom este nome Fantasia.");
    pick(f.s.ui, "", "&Novo");
    // The first &OK is refused because the company name is missing. The card keeps the nickname
    // typed before, so filling in the rest lets the second &OK save.
    f.s.ui.expectDialog("DXO120", [](DialogDriver& d) {
        d.type("GUE", "SO APELIDO");
        d.press("&OK");
        EXPECT_TRUE(d.dialog().isVisible());
        d.type("RAZ", "SO APELIDO LTDA");
        d.type("CGC", kCpf);
        d.type("EST", "DF");
        d.press("&OK");
    });
    f.s.ui.expectInfo("Completar os dados do Fornecedor");
    pick(f.s.ui, "", "&Encerrar");
    run("DXO120");
    auto r = rows(f, "DXOFOR");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].at("RAZ"), "SO APELIDO LTDA");
    EXPECT_EQ(r[1].at("EST"), "DF");
    EXPECT_EQ(r[1].at("COD"), "2");
}

TEST(OlderRegisters, AlterKeepsTheCodeAndDeleteAsks) {
    ChartFolder f;
    f.add("DXOFOR", {{"COD", "5"}, {"GUE", "ACME"}, {"RAZ", "ACME INDUSTRIA"}});
    f.add("DXOFOR", {{"COD", "6"}, {"GUE", "BETA"}, {"RAZ", "BETA COMERCIO"}});
    pick(f.s.ui, "ACME", "&Selecionar");
    f.s.ui.expectDialog("DXO120", [](DialogDriver& d) {
        d.type("GUE", "ACME SA");  // its own name is no clash
        d.press("&OK");
    });
    pick(f.s.ui, "BETA", "&Selecionar");
    f.s.ui.expectDialog("DXO120", [](DialogDriver& d) { d.press("&Excluir"); });
    // The question comes up during &Excluir, before the record is deleted; the yes is what takes
    // BETA out of the table.
    f.s.ui.expectQuestion("Deseja mesmo EXCLUIR este Fornecedor?", true);
    pick(f.s.ui, "", "&Encerrar");
    run("DXO120");
    auto r = rows(f, "DXOFOR");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].at("COD"), "5");
    EXPECT_EQ(r[0].at("GUE"), "ACME SA");
    EXPECT_TRUE(f.indexesSound("DXOFOR"));
}

TEST(OlderRegisters, StreetPickerFillsTheAddressGroup) {
    ChartFolder f;
    f.add("CEP", {{"TIPO", "R"}, {"ENDERECO", "DAS FLORES"}, {"BAIRRO", "CENTRO"}, {"CIDADE", "CAMPINAS"},
                  {"UF", "SP"}, {"CEP", "13010-001"}});
    pick(f.s.ui, "", "&Novo");
    f.s.ui.expectDialog("DXO120", [](DialogDriver& d) {
        d.type("GUE", "LOJA");
        d.type("RAZ", "LOJA DAS FLORES");
        d.press("END?");
        EXPECT_EQ(rv::trim(d.text("END")), "R.DAS FLORES, ??");
        d.press("&OK");
    });
    pick(f.s.ui, "DAS FLORES", "&Selecionar");
    pick(f.s.ui, "", "&Encerrar");
    run("DXO120");
    auto r = rows(f, "DXOFOR");
    ASSERT_EQ(r.size(), 1u);
    // Comparing the whole row shows what the picker wrote: address, district, city and postal
    // code, the last without its hyphen. DD1 keeps the "019" that a new card starts with.
    EXPECT_EQ(r[0], (Fields{{"COD", "1"}, {"GUE", "LOJA"}, {"RAZ", "LOJA DAS FLORES"}, {"CGC", ""}, {"EST", "SP"},
                            {"CID", "CAMPINAS"}, {"DD1", "019"}, {"END", "R.DAS FLORES, ??"}, {"BAI", "CENTRO"},
                            {"CEP", "13010001"}}));
}

TEST(OlderRegisters, PickerModeReturnsTheChosenRecord) {
    ChartFolder f;
    f.add("DXOCLI", {{"COD", "1"}, {"GUE", "ACME"}, {"RAZ", "ACME INDUSTRIA"}, {"CGC", kCnpj}});
    ASSERT_TRUE(rv::QVABRIR(rv::descriptors({"DXOCLI"})));
    pick(f.s.ui, "ACME", "&Selecionar");
    // With "P" the register serves as a picker: &Selecionar ends it and hands the record back, so
    // neither a card nor &Encerrar is queued.
    const rv::OlderChoice c = rv::DXO130("P");
    EXPECT_TRUE(c.chosen);
    EXPECT_EQ(c.cgc, kCnpj);
    EXPECT_NE(rv::rt().areas.byAlias("CLIENTES"), nullptr);  // the caller's table stays open
}
