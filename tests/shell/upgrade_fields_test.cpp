// CRIACAMPO: structure changes by a crash-safe rebuild of the table.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "framework/runtime.h"
#include "platform/dbf/osfile.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "shell/upgrade.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using namespace rv;
namespace fs = std::filesystem;
using dbf::FieldDef;
using dbf::OpenMode;
using dbf::Table;

namespace {

struct Folder {
    Folder() {
        s.rt.DIRE_REDE = dir.str() + "/";
        s.rt.clock.fix(DateTime{Ymd{2026, 12, 17}, 9, 0, 0});
        // Three records, the second deleted, each with a memo.
        const std::string p = Table::create((dir / "CLI").string(),
                                            {{"NOM", 'C', 10, 0}, {"VAL", 'N', 8, 2}, {"TEXTO", 'M', 10, 0}});
        auto t = Table::open(p, OpenMode::Exclusive);
        for (int i = 1; i <= 3; ++i) {
            t->appendBlank();
            t->setText("NOM", "nome " + std::to_string(i));
            t->setNumber("VAL", std::to_string(i * 1000) + ".25");
            t->setMemo("TEXTO", "memo " + std::to_string(i) + std::string(600, 'x'));
            if (i == 2) t->deleteRecord();
        }
        t->close();
    }
    dbf::FieldList fields() {
        auto t = Table::open((dir / "CLI.DBF").string(), OpenMode::ReadOnly);
        return t->fields();
    }
    // Every record, its delete flag and its memo as they were made.
    void expectRecordsKept() {
        auto t = Table::open((dir / "CLI.DBF").string(), OpenMode::ReadOnly);
        ASSERT_EQ(t->recCount(), 3u);
        for (std::uint32_t i = 1; i <= 3; ++i) {
            t->goTo(i);
            EXPECT_EQ(t->deleted(), i == 2);
            EXPECT_EQ(alltrimmed(t->getText("NOM")), "nome " + std::to_string(i));
            if (t->hasField("VAL")) { EXPECT_EQ(t->getScaled("VAL", 2), std::int64_t(i) * 100000 + 25); }
            EXPECT_EQ(t->getMemo("TEXTO"), "memo " + std::to_string(i) + std::string(600, 'x'));
        }
    }
    static std::string alltrimmed(std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    test::TempDir dir{"upg"};
    test::ScriptedRuntime s;
};

}  // namespace

TEST(CriaCampo, ChangesByMode) {
    struct Case {
        const char* what;
        const char* mode;
        const char* field;
        char type;
        int length, decimals;
        FieldChange result;
        std::vector<FieldDef> after;  // the fields after NOM (NOM first)
    };
    const FieldDef nom{"NOM", 'C', 10, 0}, val{"VAL", 'N', 8, 2}, memo{"TEXTO", 'M', 10, 0};
    const std::vector<Case> cases = {
        {"add", "N", "NEW", 'C', 5, 0, FieldChange::Changed, {nom, val, memo, {"NEW", 'C', 5, 0}}},
        {"same length", "N", "NOM", 'C', 10, 0, FieldChange::Unchanged, {nom, val, memo}},
        {"widen", "N", "NOM", 'C', 20, 0, FieldChange::Changed, {{"NOM", 'C', 20, 0}, val, memo}},
        {"never shrinks", "N", "NOM", 'C', 5, 0, FieldChange::Unchanged, {nom, val, memo}},
        {"more decimals keep the digits", "N", "VAL", 'N', 8, 3, FieldChange::Changed, {nom, {"VAL", 'N', 9, 3}, memo}},
        {"fewer digits and decimals: unchanged", "N", "VAL", 'N', 6, 1, FieldChange::Unchanged, {nom, val, memo}},
        {"more integer digits keep the decimals", "N", "VAL", 'N', 7, 0, FieldChange::Changed, {nom, {"VAL", 'N', 10, 2}, memo}},
        {"exact name, not a prefix", "N", "NO", 'C', 3, 0, FieldChange::Changed, {nom, val, memo, {"NO", 'C', 3, 0}}},
        {"alter widens", "A", "NOM", 'C', 30, 0, FieldChange::Changed, {{"NOM", 'C', 30, 0}, val, memo}},
        {"alter never shrinks", "A", "NOM", 'C', 4, 0, FieldChange::Unchanged, {nom, val, memo}},
        {"alter a missing field", "A", "XYZ", 'C', 4, 0, FieldChange::Unchanged, {nom, val, memo}},
        {"remove", "E", "VAL", 'N', 0, 0, FieldChange::Changed, {nom, memo}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        EXPECT_EQ(CRIACAMPO("CLI", c.field, std::string(1, c.type), c.length, c.decimals, "(teste)", c.mode),
                  c.result);
        EXPECT_EQ(f.fields(), c.after);
        f.expectRecordsKept();
        const bool changed = c.result == FieldChange::Changed;
        EXPECT_EQ(fs::exists(f.dir / "CLI.OLD"), changed);
        EXPECT_EQ(fs::exists(f.dir / "CLI.OLT"), changed);
        EXPECT_EQ(fs::exists(f.dir / "CLI261217.XBF"), changed);
        EXPECT_EQ(f.s.rt.MCLASSIF, changed);
        // Nothing else is left beside the table.
        for (const auto& e : fs::directory_iterator(f.dir.path())) {
            const std::string ext = e.path().extension().string();
            EXPECT_TRUE(ext == ".DBF" || ext == ".DBT" || ext == ".OLD" || ext == ".OLT" || ext == ".XBF" ||
                        ext == ".XBT" || ext == ".IXP")
                << e.path();
        }
    }
}

TEST(CriaCampo, ListFormMakesOneRebuild) {
    Folder f;
    EXPECT_EQ(CRIACAMPO("CLI", "", "C", 0, 0, "(lista)", "N", "",
                        {fieldText({"NOM", 'C', 40, 0}), fieldText({"DAT", 'C', 10, 0}),
                         fieldText({"QTD", 'N', 6, 2})}),
              FieldChange::Changed);
    EXPECT_EQ(f.fields(), (dbf::FieldList{{"NOM", 'C', 40, 0}, {"VAL", 'N', 8, 2}, {"TEXTO", 'M', 10, 0},
                                          {"DAT", 'C', 10, 0}, {"QTD", 'N', 6, 2}}));
    f.expectRecordsKept();
    // T.OLD is the table as it was before this one rebuild.
    auto old = Table::open((f.dir / "CLI.OLD").string(), OpenMode::ReadOnly);
    EXPECT_EQ(old->fieldCount(), 3);
    EXPECT_EQ(fieldText({"VAL", 'N', 8, 2}), "VAL       N  82");
    EXPECT_EQ(parseFieldText("VAL       N  82"), (FieldDef{"VAL", 'N', 8, 2}));
    EXPECT_FALSE(parseFieldText("VAL       X  82"));
}

TEST(CriaCampo, OneDailyCopyPerDayAndOldOnesPruned) {
    Folder f;
    const std::string before = test::readFile(f.dir / "CLI.DBF");
    ASSERT_EQ(CRIACAMPO("CLI", "A1", "C", 1), FieldChange::Changed);
    ASSERT_EQ(CRIACAMPO("CLI", "A2", "C", 1), FieldChange::Changed);
    // The day's copy is the table before the first change; T.OLD before the last.
    EXPECT_EQ(test::readFile(f.dir / "CLI261217.XBF"), before);
    EXPECT_TRUE(fs::exists(f.dir / "CLI261217.XBT"));
    auto old = Table::open((f.dir / "CLI.OLD").string(), OpenMode::ReadOnly);
    EXPECT_TRUE(old->hasField("A1") && !old->hasField("A2"));
    old.reset();

    // Eight days later the copy of the 17th goes (a week is kept), the other
    // files of similar names stay.
    test::touch(f.dir / "CLI261201.DBF", "not a copy");
    test::touch(f.dir / "CLIX61201.XBF", "not a copy");
    f.s.rt.clock.fix(DateTime{Ymd{2026, 12, 25}, 9, 0, 0});
    ASSERT_EQ(CRIACAMPO("CLI", "A3", "C", 1), FieldChange::Changed);
    EXPECT_TRUE(fs::exists(f.dir / "CLI261225.XBF"));
    EXPECT_FALSE(fs::exists(f.dir / "CLI261217.XBF"));
    EXPECT_FALSE(fs::exists(f.dir / "CLI261217.XBT"));
    EXPECT_TRUE(fs::exists(f.dir / "CLI261201.DBF"));
    EXPECT_TRUE(fs::exists(f.dir / "CLIX61201.XBF"));

    // Kept for ever with the setting at 0.
    f.s.rt.settings.set("upgrade.dailyCopyDays", "0");
    f.s.rt.clock.fix(DateTime{Ymd{2027, 3, 1}, 9, 0, 0});
    ASSERT_EQ(CRIACAMPO("CLI", "A4", "C", 1), FieldChange::Changed);
    EXPECT_TRUE(fs::exists(f.dir / "CLI261225.XBF"));
}

TEST(CriaCampo, MissingTableAndTableInUse) {
    Folder f;
    f.s.ui.expectInfo("Arquivo " + f.s.rt.DIRE_REDE + "NADA não existe"_cp);
    EXPECT_EQ(CRIACAMPO("NADA", "A1", "C", 1), FieldChange::Missing);

    const std::string before = test::readFile(f.dir / "CLI.DBF");
    {
        auto other = Table::open((f.dir / "CLI.DBF").string(), OpenMode::Shared);
        EXPECT_EQ(CRIACAMPO("CLI", "A1", "C", 1), FieldChange::InUse);
    }
    EXPECT_EQ(test::readFile(f.dir / "CLI.DBF"), before);
    EXPECT_FALSE(fs::exists(f.dir / "CLI261217.XBF"));
}

TEST(CriaCampo, MarkerShowsEachChange) {
    Folder f;
    test::touch(f.dir / "QVCRIACC");
    f.s.ui.expectInfo("CLI\r(aviso)");
    EXPECT_EQ(CRIACAMPO("CLI", "NOM", "C", 10, 0, "(aviso)"), FieldChange::Unchanged);
}

// The program stops at every write of a rebuild in turn (adding a memo
// field to a table without one, and widening one with a memo); the next
// start finds the folder whole, with the old table or the new one.
TEST(CriaCampo, StopAtAnyWriteLosesNothing) {
    for (const bool addMemo : {false, true}) {
        SCOPED_TRACE(addMemo ? "add a memo" : "widen");
        bool finished = false;
        for (int k = 0; k < 200 && !finished; ++k) {
            SCOPED_TRACE(k);
            Folder f;
            f.s.ui.onFailure = [](const std::string&) {};  // the failure box
            if (addMemo) CRIACAMPO("CLI", "TEXTO", "M", 10, 0, "", "E");
            dbf::os::failWritesAfter(k);
            const FieldChange r = addMemo ? CRIACAMPO("CLI", "OBS", "M", 10) : CRIACAMPO("CLI", "NOM", "C", 25);
            dbf::os::failWritesAfter(-1);
            finished = r == FieldChange::Changed;
            // The next start.
            recoverTableSwaps(f.dir.str());
            auto t = Table::open((f.dir / "CLI.DBF").string(), OpenMode::ReadOnly);
            ASSERT_EQ(t->recCount(), 3u);
            const bool isNew = addMemo ? t->hasField("OBS") : t->field(0).length == 25;
            if (finished) { EXPECT_TRUE(isNew); }
            for (std::uint32_t i = 1; i <= 3; ++i) {
                t->goTo(i);
                EXPECT_EQ(t->deleted(), i == 2);
                EXPECT_EQ(Folder::alltrimmed(t->getText("NOM")), "nome " + std::to_string(i));
                if (!addMemo) { EXPECT_EQ(t->getMemo("TEXTO"), "memo " + std::to_string(i) + std::string(600, 'x')); }
                if (addMemo && isNew) { EXPECT_EQ(t->getMemo("OBS"), ""); }
            }
            t.reset();
            // No work file or journal is left over.
            for (const auto& e : fs::directory_iterator(f.dir.path())) {
                const std::string n = e.path().filename().string();
                EXPECT_TRUE(n.find('_') == std::string::npos && e.path().extension() != ".TRO" && n[0] != '.') << n;
            }
        }
        EXPECT_TRUE(finished);
    }
}

namespace {

// Writes `bytes` as a new file through the engine's file layer (so the
// write hook counts it), flushed.
void writeWhole(const std::string& path, const std::string& bytes) {
    dbf::os::File f = dbf::os::File::create(path);
    f.writeAt(0, bytes.data(), bytes.size());
    f.sync();
    f.close();
}

}  // namespace

// A swap of several files (a table, its memo in another case, an index file
// replaced, one made, one removed) stopped at every write in turn: after
// the next start's recovery the folder is the old set or the new set, byte
// for byte, with no work file or journal left.
TEST(FileSwap, StopAtAnyWriteLeavesTheOldSetOrTheNewSet) {
    const std::map<std::string, std::string> newSet = {
        {"CLI.DBF", "nova tabela"}, {"cli.dbt", "novo memo"}, {"CLI1.NTX", "novo indice 1"},
        {"CLI2.NTX", "novo indice 2"}, {"OUTRA.DBF", "outra"}};
    bool finished = false;
    int completedAtStart = 0;  // stops after the journal was ready, between renames
    for (int k = 0; k < 100 && !finished; ++k) {
        SCOPED_TRACE(k);
        test::TempDir dir{"swp"};
        for (const auto& [name, bytes] : std::map<std::string, std::string>{
                 {"CLI.DBF", "tabela"}, {"cli.dbt", "memo"}, {"CLI1.NTX", "indice 1"}, {"CLI.OLX", "resto"},
                 {"OUTRA.DBF", "outra"}})
            test::touch(dir / name, bytes);
        const auto oldSet = test::folderBytes(dir.path());
        dbf::os::failWritesAfter(k);
        try {
            FileSwap swap(dir.str(), {"CLI.DBF", "CLI.DBT", "CLI1.NTX", "CLI2.NTX"}, {"CLI.OLX"});
            // A table's work memo lies beside its work table.
            EXPECT_EQ(fs::path(swap.work("CLI.DBT")).stem(), fs::path(swap.work("CLI.DBF")).stem());
            for (const auto& [name, bytes] : newSet)
                if (name != "OUTRA.DBF") writeWhole(swap.work(asciiUpper(name)), bytes);
            swap.commit();
            finished = true;
        } catch (const dbf::TableError&) {
        }
        dbf::os::failWritesAfter(-1);
        if (!recoverTableSwaps(dir.str()).empty()) ++completedAtStart;
        const auto now = test::folderBytes(dir.path());
        EXPECT_TRUE(now == oldSet || now == newSet) << now.size() << " files";
        if (finished) { EXPECT_EQ(now, newSet); }
    }
    EXPECT_TRUE(finished);
    EXPECT_GE(completedAtStart, 4);
}

// A journal in the shared folder steers renames and removals: one that
// names a file outside its work form, or a path, is left alone whole.
TEST(FileSwap, JournalNamingOtherFilesIsLeftAlone) {
    for (const char* text : {"CRIANDO\nMARCA -\nARQUIVO CLI.DBF CLI.DBF\n",
                             "PRONTO\nMARCA -\nARQUIVO CLI_ABCDEF.NTX CLI.DBF\n",
                             "CRIANDO\nMARCA -\nARQUIVO ../CLI_ABCDEF.DBF ../CLI.DBF\n",
                             "PRONTO\nMARCA -\nARQUIVO - ../CLI.DBF\n"}) {
        SCOPED_TRACE(text);
        test::TempDir dir{"swj"};
        test::touch(dir / "CLI.DBF", "tabela");
        test::touch(dir / "CLI_ABCDEF.DBF", "outra");
        test::touch(dir / "X.TRO", text);
        const auto before = test::folderBytes(dir.path());
        EXPECT_TRUE(recoverTableSwaps(dir.str()).empty());
        EXPECT_EQ(test::folderBytes(dir.path()), before);
        EXPECT_EQ(test::readFile(dir.path().parent_path() / "CLI.DBF"), "");
    }
}
