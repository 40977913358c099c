// The charts of payables and receivables: their figures from the tables on
// a given date (case tables), a month of payables against the listing by
// due date, income and expenses by cost centre, and both screens end to end
// through the scripted driver, the chart read back from its QChart.
#include "reports/charts.h"

#include <gtest/gtest.h>

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QAction>
#include <QDialog>

#include "framework/areas.h"
#include "framework/dates.h"
#include "framework/descriptor.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "platform/dbf/table.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "reports/by_date.h"
#include "reports/entry_listing.h"
#include "reports/routines.h"
#include "tests/support/first_login.h"
#include "tests/support/installation.h"
#include "tests/support/records.h"
#include "tests/support/scriptedui.h"

namespace rv::reports {
namespace {

using test::Fields;

// Scripted runtime and throwaway data set shared by the tests below. Today is 15/03/2025 unless a
// test calls setToday(), so the month windows worked out in the expectations depend on that date.
struct Folder {
    test::ScriptedRuntime s;
    test::Installation inst{"charts"};

    Folder() {
        setToday(15, 3, 2025);
        registerReportRoutines();
    }
    // Sets the working date text and the clock to the same day, so code gets one answer whichever
    // it reads. strzero pads the text: 5, 1, 2026 gives "05/01/2026".
    void setToday(int d, int m, int y) {
        s.rt.workingDate = strzero(d, 2) + "/" + strzero(m, 2) + "/" + strzero(y, 4);
        s.rt.clock.fix(DateTime{Ymd{y, m, d}, 9, 0, 0});
    }
    void add(const std::string& file, const Fields& f, bool deleted = false) {
        test::addRecord(inst.data, file, f, deleted);
    }
    // Empties both entry tables (and their indexes) for the next case.
    void clearEntries() {
        // Cost centres in DXOCCC are left alone; a test that clears between cases keeps them.
        for (const char* file : {"COMDXO", "COMREC"}) test::openWithIndexes(inst.data, file)->zap();
    }
    // Adds a payable. The defaults go in with emplace, which leaves a key already present
    // untouched, so {{"SIT", "P"}} from the caller wins over the open status "A". `more` is taken
    // by value and can be completed here without changing the caller's fields.
    void pay(const std::string& due, const std::string& val, Fields more = {}, bool deleted = false) {
        more.emplace("DAT", due);
        more.emplace("VAL", val);
        more.emplace("SIT", "A");
        more.emplace("LOC", "1");
        more.emplace("DES", "CONTA " + due);
        add("COMDXO", more, deleted);
    }
    // Counterpart of pay() for receivables, with the same rule that the caller's fields win. A
    // settled receivable has SIT "R" in these tests, where a settled payable has "P".
    void rec(const std::string& due, const std::string& val, Fields more = {}) {
        more.emplace("DAT", due);
        more.emplace("VAL", val);
        more.emplace("SIT", "A");
        more.emplace("LOC", "1");
        more.emplace("DES", "RECEITA " + due);
        add("COMREC", more);
    }
    // Opens the tables the figures read, runs `body`, closes them.
    template <class Body>
    void withTables(Body body) {
        // The third argument lists the names belonging to each table, and the second is the alias
        // by which the open area is found below. If opening fails, ASSERT_TRUE returns from this
        // helper alone: `body` never runs and the calling test goes on with whatever figures it
        // held before.
        ASSERT_TRUE(QVABRIR({formatDescriptor("COMDXO", "DXO", {"COMDXO", "COMDXOL"}),
                             formatDescriptor("COMREC", "REC", {"COMREC", "COMRECL"}),
                             formatDescriptor("DXOCCC", "CCC", {"DXOCCC"})}));
        // The order is payables, receivables, cost centres. The references are for use inside
        // `body` only, since the tables are closed right after it; results have to be copied out,
        // as monthly() does.
        body(*areas::table(areas::byAlias("DXO")), *areas::table(areas::byAlias("REC")),
             *areas::table(areas::byAlias("CCC")));
        QVFECHAR();
    }
    // Kind '1' is payables, '2' receivables, '3' what is overdue and '4' both sides. The date is
    // taken from QVDATE() at the moment of the call, so setToday() has to come first.
    ChartFigures monthly(char kind) {
        ChartFigures f;
        withTables([&](dbf::Table& p, dbf::Table& r, dbf::Table&) { f = monthlyChartFigures(p, r, kind, QVDATE(), ""); });
        return f;
    }
};

// Amounts are compared as text with two decimals, which keeps the check exact to the cent and
// makes a failure readable.
std::vector<std::string> money(const ChartFigures& f) {
    std::vector<std::string> out;
    for (Money m : f.values) out.push_back(m.toString());
    return out;
}

using Strings = std::vector<std::string>;

TEST(MonthlyChart, PayablesOfSixMonthsByDueMonth) {
    // From March 2025 the window runs four months back and one ahead, November to April. November
    // adds 100.00 still open and 9.50 actually paid, giving 109.50; the 10.00 originally due on
    // the paid entry is not used.
    Folder f;
    f.pay("31/10/2024", "999.00");                                  // before the window
    f.pay("10/11/2024", "100.00");                                  // open
    f.pay("28/11/2024", "10.00", {{"SIT", "P"}, {"VAA", "9.50"}});  // paid: what was paid
    f.pay("15/01/2025", "20.00", {{"SIT", "P"}});                   // paid, no amount paid kept: the amount due
    f.pay("16/01/2025", "500.00", {}, true);                        // deleted
    f.pay("30/04/2025", "50.00", {{"LOC", "L"}});                   // every location
    f.pay("01/05/2025", "999.00");                                  // after the window
    f.rec("10/03/2025", "777.00");                                  // the other side
    const ChartFigures c = f.monthly('1');
    EXPECT_EQ(c.title, "CTAS A PAGAR");
    EXPECT_EQ(c.valueTitle, "");
    // Months without entries keep their place with 0.00, so label, value and legend share one
    // index.
    EXPECT_EQ(c.labels, (Strings{"11/2024", "12/2024", "01/2025", "02/2025", "03/2025", "04/2025"}));
    EXPECT_EQ(money(c), (Strings{"109.50", "0.00", "20.00", "0.00", "0.00", "50.00"}));
    EXPECT_EQ(c.legends[0], "11/2024 (R$109.50)");
    EXPECT_EQ(c.legends[1], "12/2024 (R$0.00)");
}

TEST(MonthlyChart, WindowFollowsTheRunTimeDate) {
    struct Case {
        int d, m, y;
        char kind;
        Strings labels;
    };
    // Labels depend on the date and kind alone, not on the entries. The cases cross the year in
    // both directions, and 31/12/2025 starts from a day that November and September lack, so
    // stepping by month must not spill into a neighbouring one. Kind '4' repeats its three months,
    // once for each side.
    const std::vector<Case> cases = {
        {15, 3, 2025, '2', {"11/2024", "12/2024", "01/2025", "02/2025", "03/2025", "04/2025"}},
        {5, 1, 2026, '2', {"09/2025", "10/2025", "11/2025", "12/2025", "01/2026", "02/2026"}},
        {31, 12, 2025, '1', {"08/2025", "09/2025", "10/2025", "11/2025", "12/2025", "01/2026"}},
        {1, 1, 2026, '4', {"12/2025", "01/2026", "02/2026", "12/2025", "01/2026", "02/2026"}},
    };
    Folder f;
    f.rec("01/09/2025", "1.00");
    f.rec("29/02/2024", "1.00");
    for (const Case& k : cases) {
        // One folder serves the whole table of cases; moving the date before each call is what
        // shifts the window.
        f.setToday(k.d, k.m, k.y);
        EXPECT_EQ(f.monthly(k.kind).labels, k.labels) << k.d << "/" << k.m << "/" << k.y << " " << k.kind;
    }
}

TEST(MonthlyChart, ThousandsWhenOneOfTheFirstFiveMonthsPasses99999) {
    struct Case {
        std::string due, amount;
        bool thousands;
    };
    // The limit is tested from both sides: 99999.99 keeps plain reais and 100000.00 switches to
    // thousands. A large sixth month, here April 2025, does not switch the scale even though its
    // own bar is drawn.
    const std::vector<Case> cases = {
        {"20/11/2024", "150000.00", true},  // the first month
        {"20/03/2025", "150000.00", true},  // the fifth
        {"20/04/2025", "150000.00", false}, // the sixth alone
        {"20/02/2025", "99999.99", false},  // not past it
        {"20/02/2025", "100000.00", true},
    };
    Folder f;
    for (const Case& k : cases) {
        // Without emptying the tables, the 150000.00 of the first case would remain and the cases
        // expecting plain reais would come out in thousands.
        f.clearEntries();
        // A small December amount shows that one large month rescales the others too: 1234.56 /
        // 1000 = 1.23456, shown as 1.23.
        f.pay("05/12/2024", "1234.56");
        f.pay(k.due, k.amount);
        const ChartFigures c = f.monthly('1');
        EXPECT_EQ(c.valueTitle, k.thousands ? "(mil R$)" : "") << k.due << " " << k.amount;
        // December in thousands, rounded to cents.
        EXPECT_EQ(c.values[1].toString(), k.thousands ? "1.23" : "1234.56") << k.due;
        EXPECT_EQ(c.legends[1], k.thousands ? "12/2024 (R$1.23)" : "12/2024 (R$1234.56)");
    }
}

TEST(MonthlyChart, BothSidesThreeMonthsEach) {
    // Kind '4' covers last month, this month and next month, so from 15/03/2025 the entries of
    // 31/01 and 01/05 fall just outside. The first three values are payables and the last three
    // receivables.
    Folder f;
    f.pay("01/02/2025", "10.00");
    f.pay("31/03/2025", "20.00", {{"SIT", "P"}, {"VAA", "21.00"}});
    f.pay("31/01/2025", "99.00");  // before
    // Settled without an amount received, so the amount due counts, as it does for payables.
    f.rec("30/04/2025", "40.00", {{"SIT", "R"}});
    f.rec("15/03/2025", "5.00");
    f.rec("01/05/2025", "99.00");  // after
    const ChartFigures c = f.monthly('4');
    EXPECT_EQ(c.title, "CTAS A PAGAR/RECEBER");
    EXPECT_EQ(c.valueTitle, "Contas a Pagar          Contas a Receber");
    EXPECT_EQ(c.labels, (Strings{"02/2025", "03/2025", "04/2025", "02/2025", "03/2025", "04/2025"}));
    EXPECT_EQ(money(c), (Strings{"10.00", "21.00", "0.00", "0.00", "5.00", "40.00"}));
    EXPECT_EQ(c.legends, (Strings{"Pg.02/2025 (R$10.00)", "Pg.03/2025 (R$21.00)", "Pg.04/2025 (R$0.00)",
                                  "Rc.02/2025 (R$0.00)", "Rc.03/2025 (R$5.00)", "Rc.04/2025 (R$40.00)"}));
}

TEST(MonthlyChart, OverdueThisMonthAndAllBeforeToday) {
    // Overdue means still open and due strictly before today. The accumulated bar includes this
    // month's overdue amount: 100.00 + 50.00 = 150.00 for payables and 30.00 + 70.00 = 100.00 for
    // receivables.
    Folder f;
    f.pay("10/03/2025", "100.00");                 // this month
    f.pay("20/12/2024", "50.00");                  // last year
    f.pay("15/03/2025", "999.00");                 // due today: not yet overdue
    f.pay("01/03/2025", "888.00", {{"SIT", "P"}}); // paid
    f.pay("16/03/2025", "777.00");                 // due later
    f.rec("05/03/2025", "30.00");
    f.rec("01/02/2025", "70.00");
    f.rec("02/03/2025", "666.00", {{"SIT", "R"}});  // received
    const ChartFigures c = f.monthly('3');
    EXPECT_EQ(c.title, "PENDENCIAS");
    EXPECT_EQ(c.valueTitle, "Contas a Pagar          Contas a Receber");
    // The payables label ends in a full stop and the receivables one does not, while both legends
    // have it. The comparison is exact, so a change to either text shows up here.
    EXPECT_EQ(c.labels, (Strings{"03/2025", "Acumul.", "03/2025", "Acumul"}));
    EXPECT_EQ(money(c), (Strings{"100.00", "150.00", "30.00", "100.00"}));
    EXPECT_EQ(c.legends, (Strings{"Pag.03/2025 (R$100.00)", "Pag.Acumul. (R$150.00)", "Rec.03/2025 (R$30.00)",
                                  "Rec.Acumul. (R$100.00)"}));
}

TEST(MonthlyChart, PayablesMonthEqualsTheListingByDueDateWithBoth) {
    // Two separate calculations must agree on March: 100.00 open, 58.40 paid, 60.00 paid without a
    // recorded amount and 0.35 open make 218.75. The 44.00 due on 01/04 lies one day past the
    // listing's range.
    Folder f;
    f.pay("03/03/2025", "100.00");
    f.pay("10/03/2025", "60.00", {{"SIT", "P"}, {"VAA", "58.40"}});
    f.pay("12/03/2025", "60.00", {{"SIT", "P"}});
    f.pay("31/03/2025", "0.35", {{"SIT", "A"}});
    f.pay("01/04/2025", "44.00");
    ASSERT_TRUE(QVABRIR(byDateTables('P')));
    dbf::Table& dxo = *areas::table(areas::byAlias("DXO"));
    ByDateQuery q;
    q.side = 'P';
    // In the query 'A' asks for open and settled entries together; in the SIT field of an entry
    // the same letter marks an open one.
    q.status = 'A';  // "&Ambos"
    q.from = "01/03/2025";
    q.to = "31/03/2025";
    const Money listed = selectEntries(dxo, byDueDateDef(q)).total;
    // The payables table is passed for both sides because this set of tables is opened for side
    // 'P' and kind '1' draws payables only. Both results are copied before QVFECHAR closes the
    // table.
    const ChartFigures c = monthlyChartFigures(dxo, dxo, '1', QVDATE(), "");
    QVFECHAR();
    EXPECT_EQ(listed.toString(), "218.75");
    // Index 4 is March, the current month, in the window that starts at November.
    EXPECT_EQ(c.values[4], listed);
}

TEST(CentreChart, IncomeFirstThenExpensesByCostCentreCode) {
    Folder f;
    f.add("DXOCCC", {{"COD", "001"}, {"DES", "ADMINISTRACAO GERAL NORTE"}});
    // Bars are kept apart by code and full name: were names cut to 20 characters, centres 001 and
    // 002 would look like one.
    f.add("DXOCCC", {{"COD", "002"}, {"DES", "ADMINISTRACAO GERAL NORTE 2"}});  // alike in 20 characters
    f.add("DXOCCC", {{"COD", "003"}, {"DES", "VENDAS"}});
    f.rec("05/03/2026", "1000.00", {{"SIT", "R"}, {"CC1", "003"}});
    f.rec("06/03/2026", "30.00", {{"SIT", "R"}, {"CC1", "001"}, {"VAA", "29.00"}});
    f.rec("07/03/2026", "1.00", {{"SIT", "A"}, {"CC1", "001"}});            // open
    f.rec("08/03/2026", "2.00", {{"SIT", "R"}, {"CC1", "001"}, {"LOC", "2"}});  // other location
    f.rec("01/04/2026", "3.00", {{"SIT", "R"}, {"CC1", "001"}});            // after the period
    f.pay("10/03/2026", "-50.00", {{"SIT", "P"}, {"CC1", "001"}});          // a negative payable
    // This entry and the next fall on the first and last day of the period. Both count, giving
    // 20.00 + 5.00 = 25.00 for centre 002.
    f.pay("01/03/2026", "20.00", {{"SIT", "P"}, {"CC1", "002"}});
    f.pay("31/03/2026", "5.00", {{"SIT", "P"}, {"CC1", "002"}});
    f.pay("11/03/2026", "4.00", {{"SIT", "P"}});                           // no cost centre
    f.pay("28/02/2026", "6.00", {{"SIT", "P"}, {"CC1", "002"}});            // before the period
    f.pay("12/03/2026", "7.00", {{"SIT", "P"}, {"CC1", "099"}});            // centre not registered
    ChartFigures c;
    f.withTables([&](dbf::Table& p, dbf::Table& r, dbf::Table& ccc) {
        c = centreChartFigures(p, r, ccc, "1", "01/03/2026", "31/03/2026", "");
    });
    EXPECT_EQ(c.title, "Grafico de Receitas/Despesas");
    EXPECT_EQ(c.valueTitle, "C.Custos");
    // An unregistered cost centre is shown by its code.
    EXPECT_EQ(c.labels, (Strings{"ADMINISTRACAO GERAL NORTE", "VENDAS", "099", "ADMINISTRACAO GERAL NORTE",
                                 "ADMINISTRACAO GERAL NORTE 2"}));
    // The two income bars come first. Among the expenses the unregistered 099 stands before 001
    // and 002, despite its higher code. The payable of -50.00 is shown as 50.00, and the 4.00
    // without a cost centre appears in no bar.
    EXPECT_EQ(money(c), (Strings{"29.00", "1000.00", "7.00", "50.00", "25.00"}));
    // These legends use a decimal comma and a point for thousands, with a leading space, unlike
    // the monthly ones, which print a plain "1234.56".
    EXPECT_EQ(c.legends, (Strings{" (29,00)", " (1.000,00)", " (7,00)", " (50,00)", " (25,00)"}));

    // A period without settled entries: nothing to draw.
    f.withTables([&](dbf::Table& p, dbf::Table& r, dbf::Table& ccc) {
        c = centreChartFigures(p, r, ccc, "1", "01/01/2026", "31/01/2026", "");
    });
    EXPECT_TRUE(c.values.empty());
    EXPECT_TRUE(c.empty());
}

// Counts the tables open in the runtime. Zero after a routine has run shows that it closed what it
// opened, however the user left the screen.
int openAreas() {
    int n = 0;
    rt().areas.forEach([&](int, const std::string&, dbf::Table&) { ++n; });
    return n;
}

// A horizontal axis of another type fails the cast and is skipped, so the result is empty if the
// chart has no category axis.
std::vector<std::string> categoriesOf(QChart* c) {
    std::vector<std::string> out;
    for (QAbstractAxis* a : c->axes(Qt::Horizontal))
        if (auto* cat = qobject_cast<QBarCategoryAxis*>(a))
            for (const QString& t : cat->categories()) out.push_back(fromQ(t));
    return out;
}

// Reads the first bar set of the first series, in bar order. The dialog must hold a chart view
// whose first series is a QBarSeries; the pointers are used without a check.
std::vector<double> shownValues(DialogDriver& d) {
    QChart* c = d.dialog().findChild<QChartView*>()->chart();
    auto* bars = qobject_cast<QBarSeries*>(c->series().at(0));
    std::vector<double> v;
    for (int i = 0; i < bars->barSets()[0]->count(); ++i) v.push_back(bars->barSets()[0]->at(i));
    return v;
}

TEST(ChartScreens, MonthlyChartFromTheMenuRoutine) {
    Folder f;
    f.pay("10/03/2025", "1234.56");
    bool shown = false;
    // The handler is queued before the routine starts, because the routine runs its dialog and
    // returns only once that is closed. `shown` proves that the handler was really called.
    f.s.ui.expectDialog("QV_GRAFICO", [&](DialogDriver& d) {
        shown = true;
        QChart* c = d.dialog().findChild<QChartView*>()->chart();
        EXPECT_EQ(fromQ(c->title()), "CTAS A PAGAR");
        EXPECT_EQ(categoriesOf(c), (Strings{"11/2024", "12/2024", "01/2025", "02/2025", "03/2025", "04/2025"}));
        EXPECT_EQ(shownValues(d), (std::vector<double>{0, 0, 0, 0, 1234.56, 0}));
        d.dialog().reject();
    });
    rt().routines.run("DXO490G", {"1"});
    EXPECT_TRUE(shown);
    EXPECT_TRUE(f.s.ui.done());
    ASSERT_FALSE(f.s.ui.waits().empty());
    // The literal is split because a hex escape takes as many hex digits as follow: written
    // together, the "e" of "es" would become part of \xf5. The same goes for the "f" of "fico"
    // further down.
    EXPECT_EQ(f.s.ui.waits().front(), "Preparando informa\xe7\xf5" "es");
    EXPECT_EQ(openAreas(), 0);  // the tables closed
}

TEST(ChartScreens, CostCentreChartAsksAgainAfterAnEmptyPeriod) {
    Folder f;
    f.setToday(20, 3, 2026);
    f.add("DXOLOC", {{"LOC", "1"}, {"DES", "MATRIZ"}});
    f.add("DXOCCC", {{"COD", "001"}, {"DES", "VENDAS"}});
    f.add("DXOCCC", {{"COD", "002"}, {"DES", "ALUGUEL"}});
    f.rec("05/03/2026", "300.00", {{"SIT", "R"}, {"CC1", "001"}});
    f.pay("06/03/2026", "120.00", {{"SIT", "P"}, {"CC1", "002"}});
    // The script follows the routine's loop: period, message, period again, chart, period again.
    // Only "&Desistir" ends it, so the last expectation is needed for run() to return. The default
    // start crosses February: 20 days back from 20/03 is 28/02, ten more is 18/02.
    f.s.ui.expectDialog("DXO510G", [](DialogDriver& d) {
        EXPECT_EQ(d.text("DE"), "18/02/2026");  // today less 30 days
        EXPECT_EQ(d.text("ATE"), "20/03/2026");
        d.type("DE", "01012026");
        d.type("ATE", "31012026");
        d.press("&Ok");
    });
    f.s.ui.expectInfo("Sem informa\xe7\xf5" "es p/Gr\xe1" "fico");
    f.s.ui.expectDialog("DXO510G", [](DialogDriver& d) {
        EXPECT_EQ(d.text("DE"), "01/01/2026");  // what was typed stays
        d.type("DE", "01032026");
        d.type("ATE", "31032026");
        d.press("&Ok");
    });
    bool shown = false;
    f.s.ui.expectDialog("QV_GRAFICO", [&](DialogDriver& d) {
        shown = true;
        QChart* c = d.dialog().findChild<QChartView*>()->chart();
        EXPECT_EQ(fromQ(c->title()), "Grafico de Receitas/Despesas");
        EXPECT_EQ(categoriesOf(c), (Strings{"VENDAS", "ALUGUEL"}));
        EXPECT_EQ(shownValues(d), (std::vector<double>{300, 120}));
        d.dialog().reject();
    });
    f.s.ui.expectDialog("DXO510G", [](DialogDriver& d) { d.press("&Desistir"); });
    rt().routines.run("DXO510G", {});
    EXPECT_TRUE(shown);
    EXPECT_TRUE(f.s.ui.done());
    EXPECT_EQ(openAreas(), 0);
}

// A new folder from the set-up: both menu items reach their charts; with no
// entries yet each says there is nothing to draw.
TEST(ChartScreens, MenuItemsOnANewFolder) {
    test::ScriptedRuntime s;
    // Folder is not used here, since its data would stand in for what the set-up creates. `ready`
    // has to hold before the login is tried.
    test::FirstLogin first(s);
    ASSERT_TRUE(first.ready);
    registerReportRoutines();
    ASSERT_TRUE(first.logIn("17/12/2026"));
    const std::string none = "Sem informa\xe7\xf5" "es p/Gr\xe1" "fico";
    // The digits in these captions are not the kind characters used by monthly(): the menu lists
    // both sides as 3 and overdue as 4, while kind '4' is both sides and '3' is overdue.
    for (const char* item : {"&1 - Contas a Pagar", "&2 - Contas a Receber", "&3 - Contas a Pag/Rec", "&4 - Atrasos"}) {
        // Menu captions are matched with their padding, so the leading and trailing spaces belong
        // to the path.
        QAction* a = first.menuAction({"   Pesquisa ", "&G - Gr\xe1" "ficos", item});
        ASSERT_NE(a, nullptr) << item;
        ASSERT_TRUE(a->isEnabled()) << item;
        s.ui.expectInfo(none);
        a->trigger();
        // Checked inside the loop, so a message that fails to appear is blamed on its own item and
        // not on a later one.
        EXPECT_TRUE(s.ui.done()) << item;
    }
    QAction* centres = first.menuAction({"  Especiais", "&G - Graficos "});
    ASSERT_NE(centres, nullptr);
    ASSERT_TRUE(centres->isEnabled());
    s.ui.expectDialog("DXO510G", [](DialogDriver& d) { d.press("&Desistir"); });
    centres->trigger();
    EXPECT_TRUE(s.ui.done());
}

}  // namespace
}  // namespace rv::reports
