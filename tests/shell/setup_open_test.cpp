// A new folder opens through the table layer exactly as the screens open it.
#include <gtest/gtest.h>

#include "framework/runtime.h"
#include "framework/tables.h"
#include "platform/dbf/ntx_order.h"
#include "schema/registry.h"
#include "tests/support/installation.h"
#include "tests/support/scriptedui.h"

using namespace rv;

TEST(SetupOpen, EveryTableOfANewFolderOpensWithAllItsIndexes) {
    test::ScriptedRuntime s;
    test::Installation inst("setupopen");
    for (const auto* t : schema::setupTables()) {
        SCOPED_TRACE(t->file);
        ASSERT_TRUE(QVABRIR({schema::descriptor(*t)}));
        dbf::Table* open = s.rt.areas.byAlias(t->alias);
        // Fatal, unlike the checks below it, because they all go through this pointer.
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->orderCount(), int(t->indexes.size()));
        EXPECT_TRUE(open->writable());
        // Opening leaves the first index in control: a table with three indexes reports order 1,
        // one with none reports 0.
        EXPECT_EQ(open->order(), t->indexes.empty() ? 0 : 1);
        // Closes this table before the next pass, so that each one is opened on its own.
        QVFECHAR();
    }
}
