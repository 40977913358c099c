// The list reads a page in one pass: the entries and records of the page
// read ahead together (a few calls, not several per row), each look-up of a
// column made once per key, deleted records left out, and what another
// handle wrote shown by the next page read.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <cstdio>
#include <set>

#include "framework/browse.h"
#include "framework/runtime.h"
#include "platform/dbf/index_build.h"
#include "platform/dbf/ntx_order.h"
#include "platform/dbf/osfile.h"
#include "platform/dbf/table.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using namespace rv;

namespace {

std::string code(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "C%05d", n);
    return b;
}

struct ListTable {
    test::TempDir dir{"browse"};
    std::string path, ntx;
    ListTable() {
        path = dbf::Table::create(dir.str() + "/ROWS", {{"COD", 'C', 6, 0}, {"GRP", 'C', 2, 0}, {"DES", 'C', 30, 0}});
        ntx = dir.str() + "/ROWS.NTX";
        auto t = dbf::Table::open(path, dbf::OpenMode::Exclusive);
        for (int i = 1; i <= 400; ++i) {
            t->appendBlank();
            t->setText("COD", code(i));
            t->setText("GRP", std::to_string(i / 5 % 100));
            t->setText("DES", "LINHA " + std::to_string(i));
            if (i % 7 == 0) t->deleteRecord();
        }
        dbf::indexOn(*t, "COD", ntx);
        t->close();
    }
    std::unique_ptr<dbf::Table> open() const {
        auto t = dbf::Table::open(path, dbf::OpenMode::Shared);
        t->addOrder(dbf::NtxOrder::open(ntx, *t));
        t->setOrder(1);
        return t;
    }
};

}  // namespace

TEST(QvBrowsePage, OnePassPerPageWithLookUpsOncePerKey) {
    test::ScriptedRuntime s;
    ListTable lt;
    auto t = lt.open();
    int looks = 0;
    QWidget w;
    auto* b = new QvBrowse(&w, *t, t->controllingOrder());
    b->setGeometry(0, 0, 400, 300);
    b->holdRows(true);
    b->setColumns({{"COD", "Codigo"},
                   QvColumn(
                       [&looks](const dbf::Table& r) {
                           const std::string g = r.getText("GRP");
                           return pageLookup("GRUPO", g, [&] {
                               ++looks;
                               return "GRUPO " + g;
                           });
                       },
                       "Grupo")});
    b->holdRows(false);
    ASSERT_TRUE(b->goTop());
    const int rows = b->visibleRows();
    ASSERT_GE(rows, 6);

    // The rows the order gives, deleted ones left out, each group looked up once.
    auto expected = [&](int from) {
        std::vector<std::string> want;
        for (int i = from; int(want.size()) < rows && i <= 400; ++i)
            if (i % 7 != 0) want.push_back(code(i) + " | GRUPO " + std::to_string(i / 5 % 100));
        return want;
    };
    auto shown = b->shownRows();
    for (std::string& r : shown) r.erase(r.find_last_not_of(' ') + 1);
    EXPECT_EQ(shown, expected(1));
    std::set<std::string> groups;
    for (int i = 1, n = 0; n < rows; ++i)
        if (i % 7 != 0) groups.insert(std::to_string(i / 5 % 100)), ++n;
    EXPECT_EQ(looks, int(groups.size()));

    // A page down (the first goes to the last row, the second reads the
    // next page): a handful of calls for the whole page, not calls per row.
    QKeyEvent pd(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(b, &pd);
    dbf::os::resetCallCounts();
    QApplication::sendEvent(b, &pd);
    const auto c = dbf::os::callCounts();
    EXPECT_LE(c.total(), 6u) << c.reads << " reads, " << c.locks << " locks for a page of " << rows << " rows";
    EXPECT_EQ(t->recNo(), b->currentEntry()->recno) << "the table stands on the current row";
    const std::string last = b->shownRows().back().substr(0, 6);

    // Another handle writes a record of the next page: the next page read shows it.
    auto other = lt.open();
    int next = std::stoi(last.substr(1)) + 1;
    if (next % 7 == 0) ++next;
    ASSERT_TRUE(other->lockRecord(std::uint32_t(next)));
    other->goTo(std::uint32_t(next));
    other->setText("GRP", "XX");
    other->commit();
    other->unlock();
    QApplication::sendEvent(b, &pd);
    bool seen = false;
    for (const std::string& r : b->shownRows()) seen = seen || r.find("GRUPO XX") != std::string::npos;
    EXPECT_TRUE(seen);
}

// An incremental search reads the page it lands on and nothing else.
TEST(QvBrowsePage, SearchReadsOnlyThePageItLandsOn) {
    test::ScriptedRuntime s;
    ListTable lt;
    auto t = lt.open();
    QWidget w;
    auto* b = new QvBrowse(&w, *t, t->controllingOrder());
    b->setGeometry(0, 0, 400, 300);
    b->setColumns({{"COD", "Codigo"}, {"DES", "Descricao"}});
    ASSERT_TRUE(b->seekNear("C002"));
    EXPECT_EQ(b->shownRows().front().substr(0, 6), "C00200");
    dbf::os::resetCallCounts();
    ASSERT_TRUE(b->seekNear("C0021"));
    EXPECT_LE(dbf::os::callCounts().total(), 6u);
    EXPECT_EQ(b->shownRows().front().substr(0, 6), "C00211") << "C00210 is deleted";
    EXPECT_EQ(t->getText("COD"), "C00211");
}
