// Two workstations drawing cost-centre codes at the same moment: two
// processes of this test program save new cost centres into one folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QDialog>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>

#include "framework/locks.h"
#include "framework/records.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"
#include "registers/chart.h"
#include "tests/registers/chart_fixture.h"
#include "tests/support/workers.h"

namespace {

// Two workers at 20 records each make 40 codes, well inside the three digits a code has.
constexpr int kPerWorker = 20;
const char* const kFolderVar = "RV_CHART_WORKER_FOLDER";

}  // namespace

// Run only as a worker of the test below.
TEST(RegistersWorker, DrawCostCentres) {
    // Without the variable the test skips, so a plain run of the suite does not start drawing
    // codes here.
    const char* folder = std::getenv(kFolderVar);
    if (!folder) GTEST_SKIP();
    rv::test::ScriptedRuntime s;
    rv::test::PatientUser user;
    s.rt.ui = &user;
    s.rt.DIRE_REDE = folder;
    s.rt.DIR_TEMP = std::string(folder) + "TEMP/";
    s.rt.MUSU = "MANAGER ";
    // Both processes contend for the same locks; a 1 ms wait between attempts keeps that from
    // slowing the test.
    rv::lockTiming().retryWait = std::chrono::milliseconds(1);
    ASSERT_TRUE(rv::QVABRIR(rv::descriptors({"DXOCCC", "DXOCTA", "DXOPAR"})));
    // Both workers start drawing together.
    rv::test::meetWorkers(folder);
    for (int i = 0; i < kPerWorker; ++i) {
        rv::CostCentreEdit e;
        // The process id and the loop index keep names distinct across both workers. A repeated
        // name would be refused as a duplicate, and the save would fail for a reason unrelated to
        // codes.
        e.des = rv::padr("W" + std::to_string(getpid()) + "-" + std::to_string(i), 50);
        e.fes = std::string(10, ' ');
        EXPECT_TRUE(rv::DXO1601("O", e));
        EXPECT_EQ(e.cod.size(), 3u);
    }
    rv::QVFECHAR();
    EXPECT_EQ(user.informs, 0);
}

TEST(Registers, TwoProcessesDrawDifferentCostCentreCodes) {
    rv::test::ChartFolder f;
    auto [ra, rb] = rv::test::runTwoWorkers("RegistersWorker.DrawCostCentres", kFolderVar, f.data);
    EXPECT_EQ(ra.first, 0) << ra.second;
    EXPECT_EQ(rb.first, 0) << rb.second;

    auto rows = f.read("DXOCCC", {"COD"});
    ASSERT_EQ(rows.size(), size_t(2 * kPerWorker));
    std::set<std::string> codes;
    for (auto& r : rows) codes.insert(r["COD"]);
    // The set drops repeats, so it is as large as the rows only if no code was drawn twice.
    EXPECT_EQ(codes.size(), rows.size());
    EXPECT_EQ(*codes.begin(), "001");
    // With 40 distinct codes, a lowest of "001" and a highest of "040" also show that no number
    // was passed over.
    EXPECT_EQ(*codes.rbegin(), rv::strzero(2 * kPerWorker, 3));
    EXPECT_TRUE(f.indexesSound("DXOCCC"));
}
