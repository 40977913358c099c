/*
 * Runs ORDENA on real tables in temporary folders and reads the resulting index files back, by the
 * project's own checker and by a Perl reader. A test points DIRE_REDE at its folder, scripts the
 * boxes it expects before the call, and then compares the result and the files. The result has
 * three values: true when the run went through, even with tables missing or skipped; false when an
 * index could not be built; and empty when the run stopped before its first row. The SEGUSU table
 * serves as a guard against other users in the forms that are given rows with mode "N" or "".
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/dbf/ntx_file.h"
#include "platform/dbf/osfile.h"
#include "platform/dbf/table.h"
#include "platform/expr/expr.h"
#include "platform/text/cp1252.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "shell/reindex.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using namespace rv;
using dbf::OpenMode;
using dbf::Table;

namespace {

// Gives a dictionary row in the text form ORDENA takes: table, alias, description, index file and
// key, with the last field left empty.
std::string row(const char* file, const char* alias, const char* desc, const char* tag, const char* key) {
    return schema::DictionaryRow{file, alias, desc, tag, key, ""}.text();
}

// A data folder that lives as long as the test; its files go with the TempDir.
struct Folder {
    test::TempDir dir{"reindex"};
    // Ends in a slash because file names are appended to it directly, as the expected message for
    // DXOIND.DBF shows.
    std::string path() const { return dir.str() + "/"; }

    // The name must be one the schema knows, since the pointer found is used unchecked. The
    // table's index files are created with it, still empty.
    void make(const char* file) { schema::createTable(*schema::findTable(file), dir.str()); }

    // Three banks whose record order differs from both key orders: by code the records run 2, 1, 3
    // and by name 2, 3, 1. An index left in record order would therefore show up.
    void banks() {
        make("SEGUSU");
        make("DXOBAN");
        // Opened without its orders, so the appends do not reach the index files. These stay at 0
        // entries, which later tests take as the sign that nothing was rebuilt.
        auto t = Table::open((dir / "DXOBAN.DBF").string(), OpenMode::Exclusive);
        const char* rows[][2] = {{"02", "ITAU"}, {"01", "BRADESCO"}, {"03", "CAIXA"}};
        for (auto& r : rows) {
            // A failed assertion here leaves banks() but not the calling test.
            ASSERT_TRUE(t->appendBlank());
            t->setText("COD", r[0]);
            t->setText("DES", r[1]);
        }
        t->goTo(3);
        t->deleteRecord();  // deleted records keep their entries
        t->close();
    }

    // The raw bytes of a file, for before-and-after comparison. A file that cannot be opened gives
    // an empty string.
    std::string read(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
};

// Keys and record numbers as Perl's XBase::Index walks the file.
std::string perlListing(const std::string& path) {
    // Trailing spaces are cut because keys are padded to the field width. Each line is key, bar,
    // record number, as in "ITAU|1"; an index that cannot be opened ends the script with an error.
    const char* script =
        "use XBase::Index; my $i = XBase::Index->new($ARGV[0], type => 'C') or die XBase::Index->errstr;"
        "$i->prepare_select; while (my ($k, $r) = $i->fetch) { $k =~ s/ +$//; print \"$k|$r\\n\"; }";
    std::string out;
    // Needs perl with XBase::Index on the machine; the program's output is shown when it fails.
    EXPECT_EQ(test::runProgram({"perl", "-e", script, path}, &out), 0) << out;
    return out;
}

// Two indexes over one table, by code and by name, so that a run with both has to handle
// consecutive rows of the same file.
const std::string kBanks = row("DXOBAN", "BANCOS", "Bancos", "DXOBAN", "COD");
const std::string kBanksByName = row("DXOBAN", "BANCOS", "Bancos", "DXOBAND", "DES");

}  // namespace

TEST(Reindex, BuildsIndexFilesThatAnotherReaderWalksInOrder) {
    test::ScriptedRuntime s;
    Folder f;
    f.banks();
    s.rt.DIRE_REDE = f.path();
    // Mode "N" starts without the question, so no answer is scripted.
    EXPECT_EQ(ORDENA("N", {kBanks, kBanksByName}), std::optional<bool>(true));
    // CAIXA is the deleted record 3 and still has to appear.
    EXPECT_EQ(perlListing((f.dir / "DXOBAND.NTX").string()), "BRADESCO|2\nCAIXA|3\nITAU|1\n");
    EXPECT_EQ(perlListing((f.dir / "DXOBAN.NTX").string()), "01|2\n02|1\n03|3\n");
    auto chk = dbf::checkNtx((f.dir / "DXOBAND.NTX").string());
    EXPECT_TRUE(chk.ok());
    EXPECT_EQ(chk.entries, 3u);
    auto ntx = dbf::NtxFile::open((f.dir / "DXOBAND.NTX").string(), true);
    EXPECT_EQ(ntx->header().expression, "DES");
    // The key is the plain DES field, so its size is the field's width.
    EXPECT_EQ(ntx->header().keySize, 20);
    ASSERT_EQ(s.rt.ui, &s.ui);
    // Stops the test here because front() on an empty list is undefined.
    ASSERT_FALSE(s.ui.waits().empty());
    EXPECT_NE(s.ui.waits().front().find("Classificando Bancos"), std::string::npos);
}

TEST(Reindex, AsksFirstAndDoesNothingWhenDeclined) {
    test::ScriptedRuntime s;
    Folder f;
    f.banks();
    s.rt.DIRE_REDE = f.path();
    s.ui.expectQuestion("Deseja mesmo classificar os Cadastros?", false);
    // A refusal gives the empty result, which differs from the false of a failed build.
    EXPECT_EQ(ORDENA("", {kBanks}), std::nullopt);
    // The index is still the empty one made with the table.
    EXPECT_EQ(dbf::checkNtx((f.dir / "DXOBAN.NTX").string()).entries, 0u);
    s.ui.expectQuestion("Deseja mesmo classificar os Cadastros?", true);
    EXPECT_EQ(ORDENA("", {kBanks}), std::optional<bool>(true));
    EXPECT_EQ(dbf::checkNtx((f.dir / "DXOBAN.NTX").string()).entries, 3u);
}

TEST(Reindex, MissingTableGivesOneMessagePerRowAndTheOthersGoOn) {
    test::ScriptedRuntime s;
    Folder f;
    f.banks();
    s.rt.DIRE_REDE = f.path();
    const std::string missing = f.path() + "DXOIND.DBF não encontrado.\rAvisar a ZIRirurarozev"_cp;
    // Expected twice, because both DXOIND rows name the missing table and each reports it.
    s.ui.expectInfo(missing).expectInfo(missing);
    // The missing table does not turn the result to false, and the bank row after it is still
    // built.
    EXPECT_EQ(ORDENA("N", {row("DXOIND", "TRD", "Dolar", "DXOIND", "DAT"),
                           row("DXOIND", "TRD", "Dolar", "DXOINDX", "DAT"), kBanksByName}),
              std::optional<bool>(true));
    EXPECT_EQ(dbf::checkNtx((f.dir / "DXOBAND.NTX").string()).entries, 3u);
}

TEST(Reindex, KeyNamingAMissingFieldIsReportedAndBuildsNothing) {
    test::ScriptedRuntime s;
    Folder f;
    f.banks();
    s.rt.DIRE_REDE = f.path();
    // The whole file is kept, since an entry count would not show a rewritten header.
    const std::string before = f.read("DXOBAN.NTX");
    // The message shows the key as written and, in brackets, the field that does not exist.
    s.ui.expectInfo("Arquivo: DXOBAN\rIndice: DXOBAN\rChave: COD+NOPE\rPassar estas informacoes p/QV (NOPE)");
    EXPECT_EQ(ORDENA("N", {row("DXOBAN", "BANCOS", "Bancos", "DXOBAN", "COD+NOPE"), kBanksByName}),
              std::optional<bool>(false));
    EXPECT_EQ(f.read("DXOBAN.NTX"), before);
    // Nothing half-made is left behind.
    for (const auto& e : std::filesystem::directory_iterator(f.dir.path()))
        EXPECT_TRUE(e.path().extension() == ".DBF" || e.path().extension() == ".NTX") << e.path();

    // Mode "*" reports it the same way.
    s.ui.expectInfo("Arquivo: DXOBAN\rIndice: DXOBANX\rChave: subs(XYZ,1,2)\rPassar estas informacoes p/QV (XYZ)");
    // In mode "*" the folder comes as the third argument. DXOBANX did not exist before, so here
    // the proof is that no file appears.
    EXPECT_EQ(ORDENA("*", {row("DXOBAN", "WORK", "Work", "DXOBANX", "subs(XYZ,1,2)")}, f.path()),
              std::optional<bool>(false));
    EXPECT_FALSE(std::filesystem::exists(f.dir / "DXOBANX.NTX"));
}

TEST(Reindex, GuardHeldElsewhereStopsEverything) {
    test::ScriptedRuntime s;
    Folder f;
    f.banks();
    s.rt.DIRE_REDE = f.path();
    // Even a shared opening is enough to stop the run, because the guard wants SEGUSU exclusively.
    auto other = Table::open((f.dir / "SEGUSU.DBF").string(), OpenMode::Shared);  // someone at the login
    s.ui.expectInfo("Não foi possível iniciar este processo.\rTente depois."_cp);
    EXPECT_EQ(ORDENA("N", {kBanks}), std::nullopt);
    EXPECT_EQ(dbf::checkNtx((f.dir / "DXOBAN.NTX").string()).entries, 0u);

    // With MANAGER.QVI the guard opens shared, and SEGUSU's own index is built
    // on the guard's handle.
    std::ofstream(f.dir / "MANAGER.QVI").close();
    // The other handle is still open here, so an exclusive guard would fail again; the marker file
    // alone makes the difference.
    EXPECT_EQ(ORDENA("N", {kBanks, row("SEGUSU", "USUARIOS", "Seg", "SEGUSU", "USU")}),
              std::optional<bool>(true));
    EXPECT_EQ(dbf::checkNtx((f.dir / "DXOBAN.NTX").string()).entries, 3u);
    EXPECT_TRUE(dbf::checkNtx((f.dir / "SEGUSU.NTX").string()).ok());
}

TEST(Reindex, TableInUseIsRetriedOrSkipped) {
    test::ScriptedRuntime s;
    Folder f;
    f.banks();
    f.make("DXOSAL");
    s.rt.DIRE_REDE = f.path();
    // A second handle in the same process plays the other workstation. It is kept in a variable so
    // that the question's script can release it later.
    auto other = Table::open((f.dir / "DXOBAN.DBF").string(), OpenMode::Shared);
    const std::string inUse = "Tab.DXOBAN em uso\rDeseja tentar novamente?";
    // Declined: the bank rows are skipped, the balances are built.
    s.ui.expectQuestion(inUse, false);
    // One question covers both bank rows: the answer holds for the table, not for the single
    // index. Skipping them still gives true.
    EXPECT_EQ(ORDENA("N", {kBanks, kBanksByName, row("DXOSAL", "SALDOS", "Saldos", "DXOSAL", "BAN+DAT")}),
              std::optional<bool>(true));
    EXPECT_EQ(dbf::checkNtx((f.dir / "DXOBAN.NTX").string()).entries, 0u);
    EXPECT_TRUE(std::filesystem::exists(f.dir / "DXOSAL.NTX"));

    // Retried after the other workstation left.
    s.ui.expectBox(inUse, [&](DialogDriver& d) {
        // The table is released while the question is on the screen and before the button is
        // pressed, so the next attempt can open it.
        other.reset();
        d.press("&Sim");
    });
    EXPECT_EQ(ORDENA("N", {kBanks, kBanksByName}), std::optional<bool>(true));
    EXPECT_EQ(dbf::checkNtx((f.dir / "DXOBAND.NTX").string()).entries, 3u);
}

TEST(Reindex, WorkTableModeBuildsTwoIndexesInOneSharedOpening) {
    test::ScriptedRuntime s;
    Folder work;  // stands for the user's temporary folder
    Folder data;
    data.make("SEGUSU");
    s.rt.DIRE_REDE = data.path();
    // Held exclusively, SEGUSU would stop a run in mode "N".
    auto guard = Table::open((data.dir / "SEGUSU.DBF").string(), OpenMode::Exclusive);  // no guard in "*"
    const std::string path = Table::create((work.dir / "FANAFFFF").string(),
                                           {{"VAL", 'N', 10, 2}, {"DAT", 'C', 10, 0}});
    {
        auto t = Table::open(path, OpenMode::Exclusive);
        // Records 1, 2 and 3 get 12.50, -3.00 and 7.25, so that numeric order and text order
        // differ.
        for (const char* v : {"12.50", "-3.00", "7.25"}) {
            ASSERT_TRUE(t->appendBlank());
            t->setNumber("VAL", v);
            t->setText("DAT", "01/02/2026");
        }
        t->close();
    }
    // Stays open during the call, so ORDENA has to open the table shared too.
    auto caller = Table::open(path, OpenMode::Shared);  // the screen keeps it open
    // The second key turns the day-first date round so that it sorts by time: "01/02/2026" gives
    // "20260201" after the ten characters of the value.
    EXPECT_EQ(ORDENA("*",
                     {row("FANAFFFF", "WOR1", "Wor1", "FANAFFFF", "str(val,10,2)"),
                      row("FANAFFFF", "WOR1", "Wor1", "FANAFFFX",
                          "str(val,10,2)+subs(dat,7,4)+subs(dat,4,2)+subs(dat,1,2)")},
                     work.path()),
              std::optional<bool>(true));
    auto a = dbf::NtxFile::open((work.dir / "FANAFFFF.NTX").string(), true);
    std::vector<std::uint32_t> order;
    // entries() is taken to give the keys in index order, and the record numbers are what is
    // compared.
    for (const auto& e : a->entries()) order.push_back(e.recno);
    // str() makes a text key: "      7.25" < "     -3.00" < "     12.50".
    EXPECT_EQ(order, (std::vector<std::uint32_t>{3, 2, 1}));
    EXPECT_EQ(dbf::checkNtx((work.dir / "FANAFFFX.NTX").string()).entries, 3u);
    ASSERT_FALSE(s.ui.waits().empty());
    // This mode shows another waiting text than the "Classificando" of mode "N".
    EXPECT_NE(s.ui.waits().front().find("Preparando informações"_cp), std::string::npos);
}

TEST(Reindex, DictionaryOfTheInstalledTablesBuildsEveryIndex) {
    test::ScriptedRuntime s;
    Folder f;
    for (const auto* t : schema::setupTables()) schema::createTable(*t, f.dir.str());
    s.rt.DIRE_REDE = f.path();
    const auto rows = DXO320_ROWS();
    ASSERT_EQ(rows.size(), 52u);
    // The columns are of fixed width: 8 for the table, 8 for the alias, 20 for the description and
    // 8 for the index file make the 44 characters compared.
    EXPECT_EQ(rows[6].substr(0, 44), "COMDXO  DXO     Ctas a Pagar        COMDXO  ");
    // The index files made with the tables are removed first, so each one found afterwards was
    // built by this run.
    for (const auto& r : schema::indexDictionary()) std::filesystem::remove(f.dir / (r.tag + ".NTX"));
    EXPECT_EQ(ORDENA("N", rows), std::optional<bool>(true));
    for (const auto& r : schema::indexDictionary()) {
        auto chk = dbf::checkNtx((f.dir / (r.tag + ".NTX")).string());
        EXPECT_TRUE(chk.ok()) << r.tag << (chk.ok() ? "" : chk.problems[0]);
        // The header must hold the key exactly as the dictionary writes it.
        EXPECT_EQ(dbf::NtxFile::open((f.dir / (r.tag + ".NTX")).string(), true)->header().expression, r.key);
    }
}

TEST(Reindex, WithoutRowsTheDictionaryTableIsRead) {
    test::ScriptedRuntime s;
    Folder f;
    f.banks();
    s.rt.DIRE_REDE = f.path();
    // No dictionary table: nothing happens.
    EXPECT_EQ(ORDENA("N"), std::nullopt);
    f.make("QVDBF");
    {
        auto t = Table::open((f.dir / "QVDBF.DBF").string(), OpenMode::Exclusive);
        for (const char* tag : {"DXOBAN", "DXOBAND"}) {
            ASSERT_TRUE(t->appendBlank());
            t->setText("TAB", "DXOBAN");
            t->setText("ALI", "BANCOS");
            t->setText("DES", "Bancos");
            t->setText("IND", tag);
            // The index named after the table goes by code, the other by name, as in the rows used
            // above.
            t->setText("CHA", std::string(tag) == "DXOBAN" ? "COD" : "DES");
        }
        t->close();
    }
    // No guard in this form: SEGUSU held elsewhere does not stop it.
    auto other = Table::open((f.dir / "SEGUSU.DBF").string(), OpenMode::Exclusive);
    // The rows come from QVDBF this time.
    EXPECT_EQ(ORDENA("N"), std::optional<bool>(true));
    EXPECT_EQ(perlListing((f.dir / "DXOBAND.NTX").string()), "BRADESCO|2\nCAIXA|3\nITAU|1\n");
}

TEST(Reindex, KeyTheEvaluatorRefusesIsReportedInItsWords) {
    test::ScriptedRuntime s;
    Folder f;
    f.banks();
    s.rt.DIRE_REDE = f.path();
    std::string why;
    try {
        // The evaluator is asked directly for its words, so the test does not depend on their
        // exact text.
        expr::Expression::compile("COD+(");
    } catch (const expr::ExprError& e) {
        why = e.what();
    }
    // An empty text would mean that the key compiled, and the expected box below would prove
    // nothing.
    ASSERT_FALSE(why.empty());
    s.ui.expectInfo("Arquivo: DXOBAN\rIndice: DXOBAN\rChave: COD+(\rPassar estas informacoes p/QV (" + why + ")");
    EXPECT_EQ(ORDENA("N", {row("DXOBAN", "BANCOS", "Bancos", "DXOBAN", "COD+(")}), std::optional<bool>(false));
}

TEST(Reindex, UnreadableTableIsReportedAndTheResultSaysSo) {
    test::ScriptedRuntime s;
    Folder f;
    f.banks();
    f.make("DXOSAL");
    s.rt.DIRE_REDE = f.path();
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // table is opened.
    std::ofstream(f.dir / "DXOBAN.DBF", std::ios::trunc) << "not a table";
    std::string why;
    try {
        // The cause is taken from a direct opening, to be compared with the one quoted in the box.
        Table::open((f.dir / "DXOBAN.DBF").string(), OpenMode::Exclusive);
    } catch (const dbf::TableError& e) {
        why = e.what();
    }
    ASSERT_FALSE(why.empty());
    s.ui.expectInfo("Não foi possível classificar: DXOBAN.NTX\r"_cp + why + "\rOs índices anteriores foram mantidos."_cp);
    // One bad table makes the whole result false.
    EXPECT_EQ(ORDENA("N", {kBanks, row("DXOSAL", "SALDOS", "Saldos", "DXOSAL", "BAN+DAT")}),
              std::optional<bool>(false));
    EXPECT_TRUE(std::filesystem::exists(f.dir / "DXOSAL.NTX"));  // the others go on
}

// A rebuild that cannot write (a full or failing disk) says so once, naming
// the index files and the cause, and every old index file stays as it was.
TEST(Reindex, FailedWritesAreToldOnceAndTheOldFilesStay) {
    test::ScriptedRuntime s;
    Folder f;
    f.banks();
    f.make("DXOSAL");
    s.rt.DIRE_REDE = f.path();
    const std::string before[] = {f.read("DXOBAN.NTX"), f.read("DXOBAND.NTX"), f.read("DXOSAL.NTX")};
    // A single box for three rows: the names are gathered in row order and told together at the
    // end.
    s.ui.expectInfo("Não foi possível classificar: DXOBAN.NTX, DXOBAND.NTX, DXOSAL.NTX\rErro de gravação no disco em "_cp +
                    f.path() + "\rOs índices anteriores foram mantidos."_cp);
    // From here on writes fail at the first one.
    dbf::os::failWritesAfter(0);
    const auto result = ORDENA("N", {kBanks, kBanksByName, row("DXOSAL", "SALDOS", "Saldos", "DXOSAL", "BAN+DAT")});
    // Turned off before anything is checked, because the switch is not tied to this test's objects
    // and would go on failing later writes.
    dbf::os::failWritesAfter(-1);
    EXPECT_EQ(result, std::optional<bool>(false));
    // Proves that the scripted box really came up.
    EXPECT_TRUE(s.ui.done());
    EXPECT_EQ(f.read("DXOBAN.NTX"), before[0]);
    EXPECT_EQ(f.read("DXOBAND.NTX"), before[1]);
    EXPECT_EQ(f.read("DXOSAL.NTX"), before[2]);
    // A name beginning with a dot would be a work file left over from the failed build.
    for (auto& e : std::filesystem::directory_iterator(f.dir.path()))
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}
