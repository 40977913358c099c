#include "output/document_run.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/areas.h"
#include "framework/fonts.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "platform/dbf/table.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "tests/output/fixture.h"

using namespace rv;

namespace {

enum class End { Finished, Early, Thrown };

// A run ended one way. From the menu (" ") it opened its tables with the
// wait box; for one entry ("2") it works beside the caller's tables. Both
// open a parameter table of their own.
void run(const std::string& mode, End end) {
    docs::DocumentRun r(mode);
    if (r.menu) {
        ASSERT_TRUE(r.open({"COMREC", "DXOPAR"}, "Selecionando"));
        ASSERT_GT(fontsBuilt(), 0);
    }
    ASSERT_TRUE(r.openOwnParam("PARAMNF"));
    ASSERT_GT(areas::byAlias("REC"), 0);
    ASSERT_GT(areas::byAlias("PARAMNF"), 0);
    if (end == End::Finished) r.finish(nullptr);
    if (end == End::Thrown) throw std::runtime_error("disco cheio");
}

}  // namespace

TEST(DocumentRun, EveryWayOutClosesWhatTheRunOpenedAndTheWaitBox) {
    test::PrintFixture f;
    for (const char* file : {"COMREC", "DXOPAR"}) schema::createTable(*schema::findTable(file), rt().DIRE_REDE);
    for (const std::string mode : {" ", "2"}) {
        for (End end : {End::Finished, End::Early, End::Thrown}) {
            SCOPED_TRACE("mode '" + mode + "', end " + std::to_string(int(end)));
            // The caller's screen (the receivables) has its entries open.
            ASSERT_TRUE(QVABRIR({TableUse("COMREC").descriptor()}));
            if (end == End::Thrown) EXPECT_THROW(run(mode, end), std::runtime_error);
            else run(mode, end);
            EXPECT_EQ(areas::byAlias("PARAMNF"), 0);
            // From the menu the run's set replaced every table; for one entry
            // the caller's stay.
            EXPECT_EQ(areas::open().size(), mode == " " ? 0u : 1u);
            EXPECT_EQ(areas::byAlias("REC") > 0, mode == "2");
            EXPECT_EQ(fontsBuilt(), 0);
            areas::closeAll();
        }
    }
}
