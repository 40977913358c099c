#include "framework/codes.h"

#include <gtest/gtest.h>

#include "framework/runtime.h"
#include "platform/dbf/memory_order.h"
#include "platform/dbf/osfile.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "schema/registry.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using rv::rt;

namespace {

// A register of the system in a work area of the run-time state, with its
// registry orders held in memory.
rv::dbf::Table& openRegister(const rv::test::TempDir& dir, const std::string& file,
                             const std::vector<std::vector<std::pair<std::string, std::string>>>& rows) {
    const rv::schema::TableDef* def = rv::schema::findTable(file);
    std::string path = rv::dbf::Table::create(dir.str() + "/" + def->fileName(), def->fields);
    rt().areas.select(0);
    rv::dbf::Table& t = rt().areas.open(path, def->alias);
    for (const auto& r : rows) {
        EXPECT_TRUE(t.appendBlank());
        for (const auto& [f, v] : r) {
            if (t.field(t.fieldIndex(f)).type == 'N') t.setNumber(f, v);
            else t.setText(f, v);
        }
    }
    t.unlock();
    for (const auto& ix : def->indexes) {
        rv::dbf::MemoryOrder::Options o;
        o.name = ix.tag;
        t.addOrder(rv::dbf::MemoryOrder::build(t, ix.key, o));
    }
    if (t.orderCount()) t.setOrder(1);
    return t;
}

}  // namespace

TEST(Codes, KeysMatchAtTheirWholeWidth) {
    rv::test::TempDir dir("codes");
    rv::test::ScriptedRuntime s;
    auto& t = openRegister(dir, "DXOSET", {{{"COD", "01"}, {"DES", "ALUGUEL SALA"}}, {{"COD", "02"}, {"DES", "ALUGUEL"}}});
    const std::string name = rv::padr("ALUGUEL", 30);
    EXPECT_EQ(rv::recordsWithKey(t, name), (std::vector<std::uint32_t>{2}));
    EXPECT_FALSE(rv::keyHeldByOther(t, name, 2));
    EXPECT_TRUE(rv::keyHeldByOther(t, name, 0));
    EXPECT_TRUE(rv::recordsWithKey(t, rv::padr("ALUGUE", 30)).empty());
    rt().areas.closeAll();
}

TEST(Codes, NextCodeInAnyFieldUpToTheFullRange) {
    rv::test::TempDir dir("codes");
    rv::test::ScriptedRuntime s;
    openRegister(dir, "DXOPAR", {{{"COC", "0"}}});
    auto& loc = openRegister(dir, "DXOLOC", {{{"LOC", "7"}, {"DES", "MATRIZ"}}});
    auto fill = [](rv::dbf::Table& t) { t.setText("DES", "FILIAL"); };
    EXPECT_EQ(rv::appendWithNextCode("LOCAIS", "DXOLOC", 1, "Local", fill, "LOC"), "8");
    EXPECT_EQ(rv::appendWithNextCode("LOCAIS", "DXOLOC", 1, "Local", fill, "LOC"), "9");
    s.ui.expectInfo("Não há mais códigos livres para Local (o último é 9)."_cp);
    EXPECT_EQ(rv::appendWithNextCode("LOCAIS", "DXOLOC", 1, "Local", fill, "LOC"), "");
    EXPECT_EQ(loc.recCount(), 3u);
    loc.goTo(3);
    EXPECT_EQ(loc.getText("DES"), rv::padr("FILIAL", 20));
    EXPECT_FALSE(loc.lockedRecord().has_value());

    EXPECT_EQ(rv::advanceCounter("COC", 2, "Conta"), 1);
    EXPECT_EQ(rv::advanceCounter("COC", 2, "Conta"), 2);
    s.ui.expectInfo("Não há mais códigos livres para Conta (o último é 2)."_cp);
    EXPECT_EQ(rv::advanceCounter("COC", 2, "Conta"), std::nullopt);
    rt().areas.closeAll();
}

// A counter whose new value cannot be committed is not handed out: another
// workstation could be given the same number.
TEST(Codes, ACounterThatCannotBeCommittedIsNotTaken) {
    rv::test::TempDir dir("codes");
    rv::test::ScriptedRuntime s;
    auto& par = openRegister(dir, "DXOPAR", {{{"COC", "4"}}});
    rt().ui = nullptr;  // the failure's box is not what is tested here
    rv::dbf::os::failWritesAfter(1);  // the record is written, its commit fails
    std::optional<std::int64_t> got;
    EXPECT_NO_THROW(got = rv::advanceCounter("COC", 99, "Conta"));
    rv::dbf::os::failWritesAfter(-1);
    rt().ui = &s.ui;
    EXPECT_EQ(got, std::nullopt);
    EXPECT_FALSE(par.lockedRecord().has_value());
    rt().areas.closeAll();
}

// A parameter table without its record (a new folder, a table another
// program emptied) gets the record at the first code drawn, once: the codes
// go on from it and no second record is ever appended.
TEST(Codes, AnEmptyParameterTableGetsItsRecord) {
    rv::test::TempDir dir("codes");
    rv::test::ScriptedRuntime s;
    auto& par = openRegister(dir, "DXOPAR", {});
    openRegister(dir, "DXOLOC", {});
    auto fill = [](rv::dbf::Table& t) { t.setText("DES", "MATRIZ"); };
    EXPECT_EQ(rv::appendWithNextCode("LOCAIS", "DXOLOC", 1, "Local", fill, "LOC"), "1");
    EXPECT_EQ(par.recCount(), 1u);
    EXPECT_EQ(rv::advanceCounter("COC", 99, "Conta"), 1);
    EXPECT_EQ(rv::advanceCounter("COC", 99, "Conta"), 2);
    EXPECT_EQ(par.recCount(), 1u);
    EXPECT_FALSE(par.lockedRecord().has_value());
    EXPECT_TRUE(s.ui.done());
    rt().areas.closeAll();
}
