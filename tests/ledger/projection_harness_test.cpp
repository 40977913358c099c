// The projection of automatic monthly entries among the money actions: it
// never touches a balance, and a readjusted receivable settled afterwards
// through the entry dialog's form moves its readjusted amount.
#include <gtest/gtest.h>

#include "framework/runtime.h"
#include "framework/tables.h"
#include "ledger/entry_form.h"
#include "platform/dbf/table.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "registers/projection.h"
#include "schema/build.h"
#include "tests/ledger/money_harness.h"

namespace {

using rv::ledger::EntrySide;

TEST(MoneyHarness, ProjectionAmongTheEntryActions) {
    for (unsigned seed : {21u, 22u}) {
        rv::test::MoneyFolder f;
        f.seed(60);
        rv::test::MoneyHarness h(f);
        h.addStandardActions();
        h.addEntryFormActions(EntrySide::Receivable);
        h.addProjectionAction();
        EXPECT_GT(h.run(seed, 80), 20);
        EXPECT_TRUE(f.indexesSound());
    }
}

// A bank's balance on a day: its latest row up to that day.
rv::Money bankDay(const std::string& data, const std::string& bank, const std::string& date) {
    auto t = rv::dbf::Table::open(rv::schema::fileIn(data, "DXOSAL", ".DBF"), rv::dbf::OpenMode::ReadOnly);
    rv::Money m;
    std::string latest;
    for (t->goTop(); !t->eof(); t->skip()) {
        const std::string day = rv::dateToKey(t->getText("DAT"));
        if (t->getText("BAN") == bank && day <= rv::dateToKey(date) && day >= latest) {
            latest = day;
            m = t->getMoney("VAL");
        }
    }
    return m;
}

TEST(MoneyHarness, ReadjustedReceivableSettlesItsReadjustedValue) {
    rv::test::MoneyFolder f;
    f.seed(60);
    rv::test::MoneyHarness h(f);
    h.addProjectionAction();  // marks the entries and writes the rates
    f.close();
    ASSERT_TRUE(rv::openProjectionTables());
    EXPECT_EQ(rv::runProjection("03/2026", "04/2026").skipped.size(), 0u);
    rv::QVFECHAR();
    f.open();
    EXPECT_EQ(rv::test::checkBalances(f.data, h.expected()), "");
    // An open receivable readjusted by IGPM's 1.5 %.
    rv::dbf::Table& rec = *rv::rt().areas.byAlias("REC");
    std::uint32_t n = 0;
    for (std::uint32_t i = 1; i <= rec.recCount() && !n; ++i) {
        rec.goTo(i);
        if (rv::trim(rec.getText("JUR")) == "IGPM" && rec.getText("SIT") == "A" && !rv::isBlank(rec.getText("DTU")) &&
            rec.getMoney("VAL") != rec.getMoney("VAA"))
            n = i;
    }
    ASSERT_NE(n, 0u) << "no readjusted receivable";
    rec.goTo(n);
    const rv::Money readjusted = rec.getMoney("VAL");
    const std::string bank = rec.getText("BAN"), date = rec.getText("DAT");
    const rv::Money before = bankDay(f.data, bank, date);
    rv::EntryForm form = rv::loadEntryForm(EntrySide::Receivable, rec, "B");
    form.MSIT = true;
    form.MDTP = date;
    ASSERT_TRUE(rv::saveChangedEntry(form, false).ok);
    EXPECT_EQ((bankDay(f.data, bank, date) - before).toString(), readjusted.toString());
    rec.goTo(n);
    EXPECT_EQ(rec.getText("SIT"), "R");
    EXPECT_EQ(rec.getMoney("VAL"), readjusted);
    EXPECT_EQ(rv::test::checkBalances(f.data, h.expected()), "");
    EXPECT_TRUE(f.indexesSound());
}

}  // namespace
