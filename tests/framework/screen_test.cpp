/*
 * Checks TableUse, which turns a registry entry into a descriptor string, and ScreenScope, which
 * checks the right, opens the tables and undoes its work when it ends. TableUse is tested through
 * parseDescriptor, without opening a table. The Scope tests build real tables, run a screen to one
 * of its ends and then look at the areas, fonts and record locks left behind. Refusals and failed
 * opens need their message queued on the scripted UI beforehand.
 */
#include "framework/screen.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/areas.h"
#include "framework/descriptor.h"
#include "framework/fonts.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "tests/framework/fixture.h"
#include "tests/support/scriptedui.h"

using namespace rv;

TEST(TableUse, TakesAliasAndOrdersFromTheRegistry) {
    const schema::TableDef* sal = schema::findTable("DXOSAL");
    ASSERT_NE(sal, nullptr);
    EXPECT_EQ(TableUse("dxosal.dbf").descriptor(), schema::descriptor(*sal));

    struct Case {
        TableUse use;
        std::string file, alias, folder;
        std::vector<std::string> orders;
    };
    const Case cases[] = {
        {TableUse("DXOSAL").as("SALDOS"), "DXOSAL", "SALDOS", "", {"DXOSAL"}},
        {TableUse("DXOPAR").as("PARAMF").orders({}), "DXOPAR", "PARAMF", "", {}},
        {TableUse("DXOLOC").orders({"DXOLOCD"}).in("\\SHARED\\"), "DXOLOC", schema::findTable("DXOLOC")->alias,
         "\\SHARED\\", {"DXOLOCD"}},
    };
    for (const Case& c : cases) {
        const TableDescriptor d = parseDescriptor(c.use.descriptor());
        EXPECT_EQ(d.file, c.file);
        EXPECT_EQ(d.alias, c.alias);
        EXPECT_EQ(d.folder, c.folder) << c.file;
        EXPECT_EQ(d.indexes, c.orders) << c.file;
        EXPECT_NE(d.mode, 'T');
        EXPECT_NE(d.mode, 'R');
    }
}

// The listings and documents reach a partner by order number: order 1 is
// the code and partnerNameOrder() the trade name, in either register.
TEST(TableUse, PartnerRegisterKeepsTheOrdersItsReadersCount) {
    test::ScriptedRuntime s;
    // With DIR_UXE empty the register is a DXO table with no folder in its descriptor; with a
    // folder set it is the KVR table there.
    for (const std::string uxe : {"", "\\SERVIDOR\\KVR\\"}) {
        rt().DIR_UXE = uxe;
        for (char side : {'R', 'P'}) {
            SCOPED_TRACE(std::string(1, side) + " in '" + uxe + "'");
            const TableDescriptor d = parseDescriptor(partnerTable(side, "FORNEC").descriptor());
            const schema::TableDef* def = schema::findTable(d.file);
            ASSERT_NE(def, nullptr);
            EXPECT_EQ(d.file.substr(0, 3), uxe.empty() ? "DXO" : "KVR");
            EXPECT_EQ(d.alias, "FORNEC");
            EXPECT_EQ(d.folder, uxe);
            // Guards the two lookups below. Order numbers start at 1 and the list at 0, so order
            // 2, say, is d.indexes[1].
            ASSERT_GE(int(d.indexes.size()), partnerNameOrder());
            EXPECT_EQ(def->index(d.indexes[0])->key, "str(COD,6)");
            EXPECT_EQ(def->index(d.indexes[std::size_t(partnerNameOrder() - 1)])->key, "GUE");
            EXPECT_EQ(partnerRegister(side, "FORNEC"), partnerTable(side, "FORNEC").descriptor());
        }
    }
    // Another product's table this system only reads keeps its folder.
    const TableDescriptor ped = parseDescriptor(TableUse("KVRPED").in("\\SERVIDOR\\KVR\\").readOnly().descriptor());
    EXPECT_EQ(ped.mode, 'R');
    EXPECT_EQ(ped.folder, "\\SERVIDOR\\KVR\\");
    EXPECT_EQ(ped.indexes.size(), schema::findTable("KVRPED")->indexes.size());
}

TEST(TableUse, RefusesWhatTheRegistryDoesNotKnow) {
    EXPECT_THROW(TableUse("NOSUCH"), std::logic_error);
    // DXOSAL exists, but DXOSALX is not one of its orders, so the mistake surfaces when the use is
    // written and not when the table is opened.
    EXPECT_THROW(TableUse("DXOSAL").orders({"DXOSALX"}), std::logic_error);
}

namespace {

// Sets up DXOSET with two records, DXOPAR with one, and a single right, code 20 for CAIXA, then
// makes CAIXA the current user. Code 20 therefore passes, and 21 is refused.
class Scope : public ::testing::Test {
protected:
    test::ScriptedRuntime s;
    test::Folders f;

    void SetUp() override {
        for (const char* file : {"DXOSET", "DXOPAR", "SEGOPC"})
            schema::createTable(*schema::findTable(file), rt().DIRE_REDE);
        auto set = dbf::Table::open(rt().DIRE_REDE + "DXOSET.DBF", dbf::OpenMode::Shared);
        for (const char* name : {"VENDAS", "COMPRAS"}) {
            set->appendBlank();
            set->setText("DES", name);
            set->unlock();
        }
        auto par = dbf::Table::open(rt().DIRE_REDE + "DXOPAR.DBF", dbf::OpenMode::Shared);
        par->appendBlank();
        par->unlock();
        auto rights = dbf::Table::open(rt().DIRE_REDE + "SEGOPC.DBF", dbf::OpenMode::Shared);
        rights->appendBlank();
        rights->setText("USU", "CAIXA");
        rights->setText("COD", "20");
        rights->unlock();
        rights->close();
        set->close();
        // The index files over the records now there.
        for (const char* file : {"DXOSET", "SEGOPC"})
            for (const auto& i : schema::findTable(file)->indexes)
                areas::buildIndex(rt().DIRE_REDE + file + ".DBF", rt().DIRE_REDE + i.tag + ".NTX", i.key);
        rt().MUSU = "CAIXA   ";
    }

    // Whether another workstation could lock record n of `file` now.
    bool freeForOthers(const char* file, std::uint32_t n) {
        // The probe has its own handle, so it meets the locks held through the screen's handle,
        // and it lets go of what it gained before returning.
        auto other = dbf::Table::open(rt().DIRE_REDE + file, dbf::OpenMode::Shared);
        const bool free = other->lockRecord(n);
        other->unlock();
        return free;
    }
};

// Refused has no branch in screen(): the test passes a right the user lacks, and the scope comes
// out false.
enum class Exit { Normal, Early, Thrown, Refused };

// A screen over the sectors that locks the first sector, then leaves its way.
void screen(Exit how, const std::string& right, ScreenScope::Opening opening) {
    ScreenScope scope(right, {"DXOSET"}, opening);
    if (!scope) return;
    dbf::Table* set = rt().areas.byAlias("SETOR");
    // A logic_error marks a broken setup. It is not a runtime_error, so the Thrown case cannot
    // take it for the exit it expects.
    if (!set) throw std::logic_error("SETOR fechado");
    rt().areas.select("SETOR");
    set->goTo(1);
    // Left locked on every path below, with SETOR selected, so that it falls to the scope to
    // release the lock and bring back the caller's area.
    if (!set->lockRecord()) throw std::logic_error("sem bloqueio");
    if (how == Exit::Early) return;
    if (how == Exit::Thrown) throw std::runtime_error("falhou");
    rt().areas.select("SETOR");
}

}  // namespace

TEST_F(Scope, EveryWayOutRestoresTheAreaAndFontsAndReleasesTheLocks) {
    struct Case {
        Exit how;
        ScreenScope::Opening opening;
    };
    const Case cases[] = {
        {Exit::Normal, ScreenScope::Opening::Set},    {Exit::Early, ScreenScope::Opening::Set},
        {Exit::Thrown, ScreenScope::Opening::Set},    {Exit::Refused, ScreenScope::Opening::Set},
        {Exit::Normal, ScreenScope::Opening::Beside}, {Exit::Thrown, ScreenScope::Opening::Beside},
    };
    for (const Case& c : cases) {
        // Names the case in a failure: tens for the exit, units for the opening, so Thrown, which
        // is 2, gives 20 plus the opening's value.
        const int trace = int(c.how) * 10 + int(c.opening);
        // The caller: the parameter record locked in area 5, area 7 selected.
        rt().areas.closeAll();
        rt().areas.select(5);
        // The reference is read after the screen only for Beside, where the table has to be still
        // open.
        dbf::Table& par = rt().areas.open(rt().DIRE_REDE + "DXOPAR.DBF", "PARAMF", dbf::OpenMode::Shared);
        par.goTo(1);
        ASSERT_TRUE(par.lockRecord());
        rt().areas.select(7);
        const int fonts = fontsBuilt();

        if (c.how == Exit::Refused) s.ui.expectInfo("Acesso não permitido para CAIXA"_cp);
        // A picker opening beside its caller's tables checks no right.
        const std::string right =
            c.how == Exit::Refused ? "21" : c.opening == ScreenScope::Opening::Beside ? "" : "20";
        if (c.how == Exit::Thrown)
            EXPECT_THROW(screen(c.how, right, c.opening), std::runtime_error) << trace;
        else
            screen(c.how, right, c.opening);

        EXPECT_EQ(rt().areas.current(), 7) << trace;
        EXPECT_EQ(fontsBuilt(), fonts) << trace;
        EXPECT_EQ(rt().areas.byAlias("SETOR"), nullptr) << trace;
        EXPECT_TRUE(freeForOthers("DXOSET.DBF", 1)) << trace;
        if (c.opening == ScreenScope::Opening::Beside && c.how != Exit::Refused) {
            // Beside the caller's tables: the caller's table and its lock stay.
            ASSERT_EQ(rt().areas.byAlias("PARAMF"), &par) << trace;
            EXPECT_TRUE(par.isRecordLocked(1)) << trace;
            // Asked through a second handle as well, because what par reports about its lock does
            // not by itself show that others are kept out.
            EXPECT_FALSE(freeForOthers("DXOPAR.DBF", 1)) << trace;
        }
    }
}

TEST_F(Scope, ATableThatCannotBeOpenedEndsTheScreenAndClosesWhatOpened) {
    // The manager passes the right check, so what ends the screen here is the table that cannot be
    // opened.
    rt().MUSU = "MANAGER ";
    auto elsewhere = dbf::Table::open(rt().DIRE_REDE + "DXOPAR.DBF", dbf::OpenMode::Exclusive);
    rt().areas.select(3);
    const int fonts = fontsBuilt();
    s.ui.expectInfo("Informações em uso por outro usuário"_cp + "\r" + rt().DIRE_REDE + "DXOPAR\rTente depois !");
    {
        // DXOSET comes first and opens, then DXOPAR fails; in the other order there would be
        // nothing to close again.
        ScreenScope scope("20", {"DXOSET", "DXOPAR"});
        EXPECT_FALSE(scope);
        // Checked inside the block: the fonts are already put back when the constructor gives up,
        // before the destructor runs.
        EXPECT_EQ(fontsBuilt(), fonts);
    }
    EXPECT_TRUE(rt().areas.byAlias("SETOR") == nullptr);
    EXPECT_EQ(rt().areas.current(), 3);
}

TEST_F(Scope, BesideLeavesATableTheCallerHasOpen) {
    rt().MUSU = "MANAGER ";
    rt().areas.select(2);
    dbf::Table& mine = rt().areas.open(rt().DIRE_REDE + "DXOSET.DBF", "SETOR", dbf::OpenMode::Shared);
    {
        ScreenScope scope("", {"DXOSET", "DXOPAR"}, ScreenScope::Opening::Beside);
        ASSERT_TRUE(scope);
        EXPECT_EQ(rt().areas.byAlias("SETOR"), &mine);
        EXPECT_NE(rt().areas.byAlias("PARAM"), nullptr);
        EXPECT_EQ(rt().areas.current(), 2);
    }
    // The scope closes PARAM, which it opened, and leaves SETOR, which it found open.
    EXPECT_EQ(rt().areas.byAlias("SETOR"), &mine);
    EXPECT_EQ(rt().areas.byAlias("PARAM"), nullptr);
}
