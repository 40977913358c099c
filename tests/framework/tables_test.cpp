#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "framework/areas.h"
#include "framework/descriptor.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/print/render.h"
#include "platform/text/cp1252.h"
#include "schema/build.h"
#include "tests/framework/fixture.h"
#include "tests/support/child.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using namespace rv;
namespace fs = std::filesystem;

namespace {

std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

const dbf::FieldList kBankFields{{"COD", 'C', 3, 0}, {"NOME", 'C', 30, 0}};

}  // namespace

class TableLayer : public ::testing::Test {
protected:
    test::ScriptedRuntime s;
    test::Folders f;

    // A table with one index file per name, keyed on COD.
    void table(const std::string& folder, const std::string& name, std::vector<std::string> idx = {}) {
        test::makeTable(folder, name, kBankFields, idx, "COD");
    }
    std::string data() const { return rt().DIRE_REDE; }
};

TEST_F(TableLayer, OpensASetIntoNumberedAreasWithTheFirstOrder) {
    table(data(), "DXOBAN", {"DXOBAN", "DXOBAND"});
    table(data(), "DXOPAR");
    ASSERT_TRUE(QVABRIR({"DXOBAN  BANCOS  FDXOBAN  DXOBAND", "DXOPAR  PARAMF  F"}));
    EXPECT_EQ(areas::byAlias("BANCOS"), 1);
    EXPECT_EQ(areas::byAlias("PARAMF"), 2);
    dbf::Table* t = areas::table(1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->orderCount(), 2);
    EXPECT_EQ(t->order(), 1);
    EXPECT_EQ(t->controllingOrder()->name(), "DXOBAN");
    EXPECT_EQ(areas::table(2)->order(), 0);
}

TEST_F(TableLayer, BlankFirstDescriptorClosesNothingAndIsSkipped) {
    table(data(), "DXOBAN", {"DXOBAN"});
    table(data(), "DXOPAR");
    ASSERT_TRUE(QVABRIR({"DXOBAN  BANCOS  FDXOBAN"}));
    ASSERT_TRUE(QVABRIR({"        ", "DXOPAR  PARAMF  F"}));
    EXPECT_EQ(areas::byAlias("BANCOS"), 1);
    EXPECT_EQ(areas::byAlias("PARAMF"), 2);
    // A set whose first descriptor is named replaces what was open.
    ASSERT_TRUE(QVABRIR({"DXOPAR  PARAMF  F"}));
    EXPECT_EQ(areas::byAlias("BANCOS"), 0);
    EXPECT_EQ(areas::byAlias("PARAMF"), 1);
}

TEST_F(TableLayer, AnAreaOpensOneDescriptorBesideTheOthers) {
    table(data(), "DXOBAN", {"DXOBAN"});
    table(data(), "DXOPAR");
    ASSERT_TRUE(QVABRIR({"DXOBAN  BANCOS  FDXOBAN"}));
    ASSERT_TRUE(QVABRIR({"DXOPAR  PARAMF  F"}, 4));
    EXPECT_EQ(areas::byAlias("PARAMF"), 4);
    EXPECT_EQ(areas::byAlias("BANCOS"), 1);
    // Past the end of the set: the first descriptor.
    QVFECHAR();
    ASSERT_TRUE(QVABRIR({"DXOPAR  PARAMF  F", "DXOBAN  BANCOS  FDXOBAN"}, 7));
    EXPECT_EQ(areas::byAlias("PARAMF"), 7);
    EXPECT_EQ(areas::byAlias("BANCOS"), 0);
}

TEST_F(TableLayer, TenIndexesOrNineWhenTheTenthDoesNotMatch) {
    std::vector<std::string> names{"COMDXO",  "COMDXOC", "COMDXOL", "COMDXOP", "COMDXOX", "COMDXOJ",
                                   "COMDXOT", "COMDXOO", "COMDXO1", "COMDXO2", "XPTO2"};
    table(data(), "COMDXO", names);
    const std::string head =
        "COMDXO  DXO     FCOMDXO  COMDXOC COMDXOL COMDXOP COMDXOX COMDXOJ COMDXOT COMDXOO *COMDXO1 ";
    ASSERT_TRUE(QVABRIR({head + "COMDXO2 "}));
    dbf::Table* t = areas::table(1);
    ASSERT_EQ(t->orderCount(), 10);
    EXPECT_EQ(t->orderAt(9)->name(), "COMDXO1");
    EXPECT_EQ(t->orderAt(10)->name(), "COMDXO2");
    ASSERT_TRUE(QVABRIR({head + "XPTO2   "}));
    EXPECT_EQ(areas::table(1)->orderCount(), 9);
}

TEST_F(TableLayer, FolderForms) {
    // A folder under the drive root, and one on drive C: used unchanged.
    std::string zelvo = rt().QVDRIVE + "/SISTEMAS/ZELVO/";
    fs::create_directories(zelvo);
    table(zelvo, "KVRCLI", {"KVRCLI"});
    std::string cTemp = test::driveC() + "/TEMP/DXO/";
    fs::create_directories(cTemp);
    table(cTemp, "WORKT", {"WORKT"});
    ASSERT_TRUE(QVABRIR({pad("KVRCLI  CLIEN   FKVRCLI", 81) + "\\SISTEMAS\\ZELVO\\",
                         pad("WORKT   WK      FWORKT", 81) + "C:\\TEMP\\DXO\\"}));
    EXPECT_EQ(fs::path(areas::table(1)->path()).parent_path(), fs::path(zelvo).parent_path());
    EXPECT_EQ(fs::path(areas::table(2)->path()).parent_path(), fs::path(cTemp).parent_path());
}

TEST_F(TableLayer, AMissingTableOfASetLeavesNoneOpenAfterOneMessage) {
    for (const char* n : {"TAB1", "TAB3", "TAB4", "TAB5"}) table(data(), n);
    table(data(), "OUTRA");
    ASSERT_TRUE(QVABRIR({"OUTRA   OUTRA   F"}, 9));
    s.ui.expectInfo("Tabela não encontrada..."_cp + "\r" + data() + "TAB2");
    EXPECT_FALSE(QVABRIR({"TAB1    T1      F", "TAB2    T2      F", "TAB3    T3      F", "TAB4    T4      F",
                          "TAB5    T5      F"}));
    EXPECT_TRUE(areas::open().empty());
}

TEST_F(TableLayer, ATableInUseElsewhereIsRefused) {
    table(data(), "SEGOPC", {"SEGOPC"});
    auto other = dbf::Table::open(data() + "SEGOPC.DBF", dbf::OpenMode::Exclusive);
    s.ui.expectInfo("Informações em uso por outro usuário"_cp + "\r" + data() + "SEGOPC\rTente depois !");
    EXPECT_FALSE(QVABRIR({"SEGOPC  OPCOES  FSEGOPC"}));
    EXPECT_TRUE(areas::open().empty());
}

TEST_F(TableLayer, AMissingIndexIsReportedAndNeverMade) {
    table(data(), "DXOBAN", {"DXOBAN"});
    s.ui.expectInfo("Índice não encontrado"_cp + "\r" + data() + "DXOBAND.NTX");
    EXPECT_FALSE(QVABRIR({"DXOBAN  BANCOS  FDXOBAN  DXOBAND"}));
    EXPECT_TRUE(areas::open().empty());
    EXPECT_TRUE(findInFolder(data(), "DXOBAND.NTX").empty());
    // A damaged one is named too.
    std::ofstream(data() + "DXOBAND.NTX") << "lixo";
    s.ui.expectInfo("Índice danificado ou ilegível"_cp + "\r" + data() + "DXOBAND.NTX");
    EXPECT_FALSE(QVABRIR({"DXOBAN  BANCOS  FDXOBAN  DXOBAND"}));
    EXPECT_TRUE(areas::open().empty());
}

TEST_F(TableLayer, OtherDriversAreRefusedAsMissingTables) {
    table(data(), "DXOBAN");
    std::ofstream(data() + "DXOBAN.CDX") << "x";
    s.ui.expectInfo("Tabela não encontrada..."_cp + "\r" + data() + "DXOBAN");
    EXPECT_FALSE(QVABRIR({"DXOBAN  BANCOS  F"}));
    fs::remove(data() + "DXOBAN.CDX");
    rt().VIA_CDX = "S";
    s.ui.expectInfo("Tabela não encontrada..."_cp + "\r" + data() + "DXOBAN");
    EXPECT_FALSE(QVABRIR({"DXOBAN  BANCOS  F"}));
    // The SQL mode leaves the workstation's own tables alone.
    table(rt().DIR_TEMP, "QVPRINT");
    EXPECT_TRUE(QVABRIR({pad("QVPRINT QVPRINT F", 81) + rt().DIR_TEMP}));
}

TEST_F(TableLayer, ReadOnlyModeRefusesWrites) {
    table(data(), "DXOBAN");
    ASSERT_TRUE(QVABRIR({"DXOBAN  BANCOS  R"}));
    EXPECT_FALSE(areas::table(1)->writable());
}

TEST_F(TableLayer, SingleTableAttachesExactlyTheNamesOfTwoOrMoreCharacters) {
    table(data(), "DXOBAN", {"DXOBAN", "DXOBAND"});
    areas::select(3);
    ASSERT_TRUE(ABRIR_ARQ("DXOBAN", "BANCOS", false, {"DXOBAN", "X", "DXOBAND"}));
    dbf::Table* t = areas::table(3);
    ASSERT_EQ(t->orderCount(), 2);
    EXPECT_EQ(t->orderAt(2)->name(), "DXOBAND");
    EXPECT_TRUE(t->isShared());
    areas::select(4);
    s.ui.expectInfo("Tabela não encontrada."_cp + "\r" + data() + "NADA");
    EXPECT_FALSE(ABRIR_ARQ("NADA", "NADA", false));
    EXPECT_EQ(areas::byAlias("BANCOS"), 3);  // closes nothing
    // The folder of a name: a host path or a "\" form under the drive root.
    areas::select(5);
    fs::create_directories(rt().QVDRIVE + "/UXE");
    table(rt().QVDRIVE + "/UXE/", "KVRFOR", {"KVRFOR"});
    ASSERT_TRUE(ABRIR_ARQ("\\UXE\\KVRFOR", "FORNEC", true, {"KVRFOR"}));
    EXPECT_FALSE(areas::table(5)->isShared());
}

TEST_F(TableLayer, CloseOneOrAllAndChooseOrders) {
    table(data(), "DXOBAN", {"DXOBAN", "DXOBAND"});
    table(data(), "DXOPAR");
    ASSERT_TRUE(QVABRIR({"DXOBAN  BANCOS  FDXOBAN  DXOBAND", "DXOPAR  PARAMF  F"}));
    areas::select(1);
    QVORD("DXOBAND");
    EXPECT_EQ(areas::table(1)->order(), 2);
    QVORD("");
    EXPECT_EQ(areas::table(1)->order(), 0);
    QVORD(1);
    EXPECT_EQ(areas::table(1)->order(), 1);
    areas::select(2);
    EXPECT_TRUE(QVFECHAR("DXOBAN", 2));
    EXPECT_EQ(areas::open(), std::vector<int>{1});
    EXPECT_TRUE(QVFECHAR());
    EXPECT_TRUE(areas::open().empty());
}

TEST_F(TableLayer, SetsRemoveThePreviewPagesAndTheSearchIndex) {
    rt().MUSU = "CAIXA   ";
    table(data(), "DXOPAR");
    std::ofstream(rt().DIR_TEMP + "CAIXA1.EMF") << "p";
    std::ofstream(rt().DIR_TEMP + "CAIXA.QVX") << "i";
    ASSERT_TRUE(QVABRIR({"DXOPAR  PARAMF  F"}, 0, " ", "S"));
    EXPECT_TRUE(fs::exists(rt().DIR_TEMP + "CAIXA1.EMF"));
    EXPECT_FALSE(fs::exists(rt().DIR_TEMP + "CAIXA.QVX"));
    // The pages of an open preview stay; the others go.
    std::ofstream(rt().DIR_TEMP + "CAIXA2.EMF") << "p";
    rv::print::holdPageFiles({rt().DIR_TEMP + "CAIXA2.EMF"});
    ASSERT_TRUE(QVABRIR({"DXOPAR  PARAMF  F"}));
    EXPECT_FALSE(fs::exists(rt().DIR_TEMP + "CAIXA1.EMF"));
    EXPECT_TRUE(fs::exists(rt().DIR_TEMP + "CAIXA2.EMF"));
    rv::print::releasePageFiles({rt().DIR_TEMP + "CAIXA2.EMF"});
    ASSERT_TRUE(QVABRIR({"DXOPAR  PARAMF  F"}));
    EXPECT_FALSE(fs::exists(rt().DIR_TEMP + "CAIXA2.EMF"));
}

TEST_F(TableLayer, WorkTableNamesAndFiles) {
    rt().MUSU = "CAIXA   ";
    EXPECT_EQ(privateTableName('F'), "CAIXAFFF");
    rt().MUSU = "OPERADOR";
    EXPECT_EQ(privateTableName('W'), "OPERADWW");
    rt().MUSU = "CAIXA   ";
    // A file of that name in the shared data folder is left alone.
    std::ofstream(data() + "CAIXAFFF.DBF") << "old";
    EXPECT_EQ(QVDELETA("F", "", kBankFields, "COD", "NOME"), "CAIXAFFF");
    EXPECT_TRUE(fs::exists(data() + "CAIXAFFF.DBF"));
    for (const char* n : {"CAIXAFFF.DBF", "CAIXAFFF.NTX", "CAIXAFFX.NTX"})
        EXPECT_TRUE(fs::exists(rt().DIR_TEMP + n)) << n;
    // Again: the old files are replaced by empty new ones.
    EXPECT_EQ(QVDELETA("F", "", kBankFields, "COD"), "CAIXAFFF");
    // Without a structure it only deletes.
    EXPECT_EQ(QVDELETA("F"), "CAIXAFFF");
    EXPECT_FALSE(fs::exists(rt().DIR_TEMP + "CAIXAFFF.DBF"));
}

TEST_F(TableLayer, WorkTableFailures) {
    rt().MUSU = "CAIXA   ";
    // A file that cannot be deleted (here a folder in its place).
    fs::create_directories(rt().DIR_TEMP + "CAIXAFFF.DBF/x");
    s.ui.expectInfo("Não foi possível excluir"_cp + "\r" + rt().DIR_TEMP + "CAIXAFFF.DBF");
    EXPECT_EQ(QVDELETA("F", "", kBankFields), " ");
    fs::remove_all(rt().DIR_TEMP + "CAIXAFFF.DBF");
    // A folder that does not exist.
    std::string nowhere = rt().DIR_TEMP + "NAOHA/";
    s.ui.expectInfo("Não foi possível criar"_cp + "\r" + nowhere + "CAIXAFFF.DBF");
    EXPECT_EQ(QVDELETA("F", nowhere, kBankFields), " ");
    // A name that is not letters and digits never reaches a path.
    s.ui.expectInfo("Não foi possível criar"_cp + "\r" + rt().DIR_TEMP + "../X.DBF");
    EXPECT_EQ(QVDELETA("../X", "", kBankFields), " ");
    // A key over a field the table does not have.
    s.ui.expectInfo("Não foi possível classificar"_cp + "\r" + rt().DIR_TEMP + "CAIXAFFF.DBF");
    EXPECT_EQ(QVDELETA("F", "", kBankFields, "COD", "VALOR"), " ");
}

TEST_F(TableLayer, EraseTellsWhenAFileStays) {
    EXPECT_TRUE(QVERASE(data() + "NAOHA.TXT"));
    std::ofstream(data() + "A.TXT") << "a";
    EXPECT_TRUE(QVERASE(data() + "a.txt"));
    EXPECT_FALSE(fs::exists(data() + "A.TXT"));
    fs::create_directories(data() + "B.TXT/x");
    s.ui.expectInfo("Não foi possível DELETAR o arquivo"_cp + "\r" + data() + "B.TXT\rbackup\r" +
                    "Deve ser segurança da rede."_cp);
    EXPECT_FALSE(QVERASE(data() + "B.TXT", true, "backup"));
    EXPECT_FALSE(QVERASE(data() + "B.TXT", false));
}

TEST(Tables, TranAndSqlHooks) {
    EXPECT_EQ(QVTRAN("A&B. C", {"&", ".", " "}, "_"), "A_B__C");
    EXPECT_EQ(QVTRAN("AAA", {"AA"}, "A"), "AA");  // each element once, left to right
    Runtime::reset();
    EXPECT_FALSE(QVSQLBEGIN(true));
    rt().VIA_CDX = "S";
    EXPECT_TRUE(QVSQLBEGIN(false));
}

TEST_F(TableLayer, ShortBlankAndNowhereDescriptorsAreToldNotFound) {
    s.ui.expectInfo("Tabela não encontrada..."_cp + "\r" + data());
    EXPECT_FALSE(QVABRIR({"  "}, 1));
    s.ui.expectInfo("Tabela não encontrada..."_cp + "\r" + rt().QVDRIVE + "/NAOHA/DXOBAN");
    EXPECT_FALSE(QVABRIR({pad("DXOBAN  BANCOS  F", 81) + "\\NAOHA\\"}));
    // A drive with no folder set up.
    s.ui.expectInfo("Tabela não encontrada..."_cp + "\rQ:\\DADOS\\DXOBAN");
    EXPECT_FALSE(QVABRIR({pad("DXOBAN  BANCOS  F", 81) + "Q:\\DADOS\\"}));
    // Only blank descriptors: nothing to open, nothing closed.
    table(data(), "DXOPAR");
    ASSERT_TRUE(QVABRIR({"DXOPAR  PARAMF  F"}));
    EXPECT_TRUE(QVABRIR({"", " "}));
    EXPECT_EQ(areas::byAlias("PARAMF"), 1);
    EXPECT_TRUE(areas::open() == std::vector<int>{1});
}

TEST_F(TableLayer, TheTracingUserSeesEveryStep) {
    rt().MUSU = "VERTIME ";
    table(data(), "DXOPAR");
    s.ui.expectInfo("02 - vou abrir " + data() + "DXOPAR").expectInfo("02 - abri " + data() + "DXOPAR");
    ASSERT_TRUE(QVABRIR({"", "DXOPAR  PARAMF  F"}));
    areas::select(3);
    s.ui.expectInfo("Vou abrir " + data() + "DXOPAR").expectInfo("Abri " + data() + "DXOPAR");
    ASSERT_TRUE(ABRIR_ARQ("DXOPAR", "PARAM2", false));
}

// Every kind of the engine's errors has its own words: no permission is
// never told as damage, a memo file is named as such, a damaged index names
// its file.
TEST(Tables, EveryEngineErrorKindHasItsMessage) {
    using K = dbf::TableError::Kind;
    const std::string name = "F:\\CONTAS\\COMDXO";
    struct Case {
        K kind;
        const char* file;
        std::string starts;
    } cases[] = {
        {K::NoPermission, "/d/COMDXO.DBF", "Sem permissão para gravar em F:\\CONTAS\\COMDXO"_cp},
        {K::ReadOnly, "/d/COMDXO.DBF", "Sem permissão para gravar em F:\\CONTAS\\COMDXO"_cp},
        {K::InUse, "/d/COMDXO.DBF", "Informações em uso por outro usuário\rF:\\CONTAS\\COMDXO\rTente depois !"_cp},
        {K::NotFound, "/d/COMDXO.DBF", "Tabela não encontrada.\rF:\\CONTAS\\COMDXO"_cp},
        {K::NotFound, "/d/COMDXO.DBT", "Arquivo de memo não encontrado\rF:\\CONTAS\\COMDXO.DBT"_cp},
        {K::Corrupt, "/d/COMDXO.DBT", "Arquivo de memo danificado ou ilegível\rF:\\CONTAS\\COMDXO.DBT"_cp},
        {K::Corrupt, "/d/COMDXO.DBF", "Tabela danificada ou ilegível\rF:\\CONTAS\\COMDXO"_cp},
        {K::DamagedIndex, "/d/COMDXO1.NTX", "Índice danificado ou ilegível\rCOMDXO1.NTX"_cp},
        {K::DiskFull, "/d/COMDXO.DBF", "Disco cheio ao gravar F:\\CONTAS\\COMDXO"_cp},
        {K::Io, "/d/COMDXO.DBF", "Não foi possível abrir a tabela\rF:\\CONTAS\\COMDXO\rfalha"_cp},
    };
    for (const Case& c : cases) {
        const std::string text = openFailureText(dbf::TableError(c.kind, c.file, "falha"), name);
        EXPECT_EQ(text.rfind(c.starts, 0), 0u) << text;
    }
    // Only damage is told as damage.
    for (int k = 0; k <= int(K::Usage); ++k) {
        const K kind = K(k);
        const std::string text = openFailureText(dbf::TableError(kind, "/d/COMDXO.DBF", "falha"), name);
        EXPECT_EQ(text.find("danificad") != std::string::npos, kind == K::Corrupt || kind == K::DamagedIndex ||
                                                                     kind == K::BadKey)
            << k << ": " << text;
    }
}

// A damaged index of one of the system's tables (here an index file whose
// key reads a field the table lacks) is told at the opening, naming its
// file; MANAGER is offered the table's rebuild, a user without the right
// is told to call one who has it.
TEST_F(TableLayer, DamagedIndexNamesItsFileAndOffersTheRebuild) {
    test::makeTable(data(), "OUTRA", {{"NOPE", 'C', 3, 0}}, {"DXOBAND"}, "NOPE");
    table(data(), "DXOBAN", {"DXOBAN"});
    table(data(), "SEGOPC");
    std::vector<std::vector<std::string>> calls;
    rt().routines.add("ORDENA", [&](const std::vector<std::string>& a) { calls.push_back(a); });
    const std::string named = "Índice danificado ou ilegível"_cp + "\r" + data() + "DXOBAND.NTX";

    rt().MUSU = "ANA";
    s.ui.expectInfo(named + "\rChame quem tem acesso a \"Classificar Tabelas do Sistema\" para classificar DXOBAN.");
    EXPECT_FALSE(QVABRIR({"DXOBAN  BANCOS  FDXOBAN  DXOBAND"}));
    EXPECT_TRUE(areas::open().empty());
    EXPECT_TRUE(calls.empty());

    rt().MUSU = "MANAGER";
    s.ui.expectQuestion(named + "\rDeseja classificar DXOBAN agora?", false);
    EXPECT_FALSE(QVABRIR({"DXOBAN  BANCOS  FDXOBAN  DXOBAND"}));
    EXPECT_TRUE(calls.empty());
    // The rebuild ends with its word: here it left the index as it was.
    s.ui.expectQuestion(named + "\rDeseja classificar DXOBAN agora?", true)
        .expectInfo(named + "\rA tabela DXOBAN não foi classificada."_cp);
    EXPECT_FALSE(ABRIR_ARQ("DXOBAN", "BANCOS", false, {"DXOBAN", "DXOBAND"}));
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].size(), 3u);  // the mode and the table's two rows
    EXPECT_EQ(calls[0][0], "N");
    EXPECT_EQ(calls[0][1].substr(0, 8), "DXOBAN  ");
    EXPECT_EQ(calls[0][2].substr(36, 8), "DXOBAND ");
    EXPECT_TRUE(s.ui.done());
    // A rebuild that makes the index files sound again says so, and the
    // screen opens the next time.
    rt().routines.add("ORDENA", [&](const std::vector<std::string>&) {
        auto t = dbf::Table::open(data() + "DXOBAN.DBF", dbf::OpenMode::Exclusive);
        for (const char* tag : {"DXOBAN", "DXOBAND"})
            EXPECT_FALSE(schema::buildIndexFile(*t, data() + tag + ".NTX", "COD"));
        t->close();
    });
    s.ui.expectQuestion(named + "\rDeseja classificar DXOBAN agora?", true)
        .expectInfo("Tabela DXOBAN classificada.\rAbra a tela novamente.");
    EXPECT_FALSE(QVABRIR({"DXOBAN  BANCOS  FDXOBAN  DXOBAND"}));
    EXPECT_TRUE(s.ui.done());
    EXPECT_TRUE(QVABRIR({"DXOBAN  BANCOS  FDXOBAN  DXOBAND"}));
    areas::closeAll();
    test::makeTable(data(), "OUTRA", {{"NOPE", 'C', 3, 0}}, {"DXOBAND"}, "NOPE");  // damaged again

    // Opened to read only: the damaged index is still told, the sound one
    // (which takes no writes then) opens.
    rt().MUSU = "ANA";
    s.ui.expectInfo(named + "\rChame quem tem acesso a \"Classificar Tabelas do Sistema\" para classificar DXOBAN.");
    EXPECT_FALSE(ABRIR_ARQ("DXOBAN", "BANCOS", false, {"DXOBAN", "DXOBAND"}, "R"));
    EXPECT_TRUE(ABRIR_ARQ("DXOBAN", "BANCOS", false, {"DXOBAN"}, "R"));
    EXPECT_TRUE(s.ui.done());
}

// A table whose memo file is missing, or empty, is told by the memo file's
// name, and no file is touched.
TEST_F(TableLayer, MissingMemoFileIsNamed) {
    test::makeTable(data(), "COMDXO", {{"DES", 'C', 10, 0}, {"TEXTO", 'M', 10, 0}});
    const std::string dbt = findInFolder(data(), "COMDXO.DBT").str();
    const std::string dbf = findInFolder(data(), "COMDXO.DBF").str();
    const std::string table = test::readFile(dbf);
    fs::remove(dbt);
    s.ui.expectInfo("Arquivo de memo não encontrado"_cp + "\r" + data() + "COMDXO.DBT");
    EXPECT_FALSE(QVABRIR({"COMDXO  DXO     F"}));
    s.ui.expectInfo("Arquivo de memo não encontrado"_cp + "\r" + data() + "COMDXO.DBT");
    EXPECT_FALSE(ABRIR_ARQ("COMDXO", "DXO", false));
    EXPECT_FALSE(fs::exists(dbt));
    test::touch(dbt, "");
    s.ui.expectInfo("Arquivo de memo danificado ou ilegível"_cp + "\r" + data() + "COMDXO.DBT");
    EXPECT_FALSE(QVABRIR({"COMDXO  DXO     F"}));
    EXPECT_TRUE(s.ui.done());
    EXPECT_EQ(test::readFile(dbf), table);
    EXPECT_EQ(fs::file_size(dbt), 0u);
}

// A data folder the user may only read: the tables are good, and the user is
// told so ("Sem permissão para gravar em ..."), never that they are damaged.
TEST_F(TableLayer, ReadOnlyFolderIsToldAsNoPermission) {
    table(data(), "DXOBAN", {"DXOBAN"});
    const fs::path folder = fs::path(findInFolder(data(), "DXOBAN.DBF").str()).parent_path();
    // Every folder on the way open to the plain user.
    for (fs::path p = folder.parent_path(); p != p.root_path(); p = p.parent_path())
        fs::permissions(p, fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
    for (auto& e : fs::directory_iterator(folder)) fs::permissions(e.path(), fs::perms(0444));
    fs::permissions(folder, fs::perms(0555));
    // Root may write anywhere: the user is played by a child without its rights.
    pid_t pid = test::forkChild([&]() -> int {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 5;
        s.ui.expectInfo("Sem permissão para gravar em "_cp + data() +
                        "DXOBAN\rPeça acesso de gravação ao responsável pela rede."_cp);
        if (QVABRIR({"DXOBAN  BANCOS  FDXOBAN"})) return 2;
        return s.ui.done() ? 0 : 3;
    });
    const int code = test::waitChild(pid);
    fs::permissions(folder, fs::perms(0755));
    EXPECT_EQ(code, 0);
}
