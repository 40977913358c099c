/*
 * Checks two date pickers, the month grid PEGADATA and the button calendar DLG_CALENDAR, from
 * plain date arithmetic up to whole dialogs, and the special-days browser QVDIAS. A dialog test
 * queues handlers with expectDialog and then makes the call that opens the dialog; the handler
 * presses buttons and reads labels while that call waits, and the returned text or bound string is
 * compared afterwards. Handlers must therefore be queued first, in the order the dialogs appear.
 * Clock, working date and settings sit in the shared runtime behind rt(), so today is fixed once
 * the ScriptedRuntime exists.
 */
#include "shell/calendar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <filesystem>

#include "framework/house.h"
#include "framework/tvget.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/ui/qtext.h"
#include "schema/registry.h"
#include "shell/startup.h"
#include "tests/support/geometry.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using rv::DialogDriver;
using rv::rt;
using rv::Ymd;

namespace {

// Sets the clock and the working date to the same day, because the runtime holds them separately.
// A fixed today keeps the expected labels, colours and grid positions constant.
void fixToday(int y, int m, int d) {
    rv::DateTime t;
    t.date = Ymd{y, m, d};
    t.hour = 10;
    rt().clock.fix(t);
    rt().workingDate = rv::formatDate(t.date);
}

// The number is a cell of the grid counted from 0, not a day of the month. findChild gives null
// when no button has that name.
QPushButton* day(DialogDriver& d, int i) {
    return d.dialog().findChild<QPushButton*>(QString("D%1").arg(i));
}

}  // namespace

TEST(Calendar, GridStartsOnTheSundayOnOrBeforeTheFirst) {
    auto g = rv::monthGrid(2000, 2);  // 01/02/2000 was a Tuesday
    EXPECT_EQ(g[0], (Ymd{2000, 1, 30}));
    EXPECT_EQ(g[2], (Ymd{2000, 2, 1}));
    // Counting the February cells proves the leap rule: 2000 divides by 400 and has 29 days, while
    // 2100 divides by 100 but not by 400 and has 28.
    int feb = 0;
    for (const auto& d : g) feb += d.month == 2;
    EXPECT_EQ(feb, 29);
    EXPECT_EQ(g[30], (Ymd{2000, 2, 29}));
    EXPECT_EQ(g[31], (Ymd{2000, 3, 1}));
    // A month that starts on a Sunday starts the grid.
    EXPECT_EQ(rv::monthGrid(2023, 10)[0], (Ymd{2023, 10, 1}));
    EXPECT_EQ(rv::monthGrid(2100, 2)[0], (Ymd{2100, 1, 31}));
    int feb2100 = 0;
    for (const auto& d : rv::monthGrid(2100, 2)) feb2100 += d.month == 2;
    EXPECT_EQ(feb2100, 28);
    EXPECT_EQ(rv::longDate(Ymd{2000, 2, 1}), "Terca 1, Fevereiro, 2000");
}

// A step keeps the day and changes the month or year. If that date does not exist the result is
// today, not the last day of the shorter month: 31/03/2001 with April chosen gives 07/05/2024,
// while 30/03/2001 gives 30/04/2001.
TEST(Calendar, MonthAndYearSteps) {
    const Ymd today{2024, 5, 7};
    struct Case {
        Ymd from;
        int action;
        int month;
        Ymd to;
    } cases[] = {
        {{2024, 1, 31}, rv::kCalNextMonth, 0, today},  // 31/02 does not exist
        {{2023, 12, 15}, rv::kCalNextMonth, 0, {2024, 1, 15}},
        {{2024, 1, 15}, rv::kCalPrevMonth, 0, {2023, 12, 15}},
        {{2000, 2, 29}, rv::kCalNextYear, 0, today},
        {{2000, 2, 29}, rv::kCalPrevYear, 0, today},
        {{2004, 2, 29}, rv::kCalNextYear, 0, today},
        {{2001, 3, 10}, rv::kCalPrevYear, 0, {2000, 3, 10}},
        {{2001, 3, 31}, rv::kCalMonthChosen, 4, today},
        {{2001, 3, 30}, rv::kCalMonthChosen, 4, {2001, 4, 30}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rv::moveCalendar(c.from, c.action, today, c.month), c.to) << rv::formatDate(c.from) << " " << c.action;
}

TEST(Calendar, KeysThatOpenThePicker) {
    for (int k = '0'; k <= '9'; ++k) EXPECT_FALSE(rv::pegadataOpens(k)) << k;
    EXPECT_FALSE(rv::pegadataOpens('.'));
    EXPECT_TRUE(rv::pegadataOpens(999));
    EXPECT_TRUE(rv::pegadataOpens(' '));
    EXPECT_TRUE(rv::pegadataOpens('-'));
    EXPECT_TRUE(rv::pegadataOpens('/'));
    EXPECT_TRUE(rv::pegadataOpens('a'));
    EXPECT_TRUE(rv::pegadataOpens('+'));
    // Code 13 opens the picker when the second argument is "*" but not by default; code 9 stays
    // closed even then. The next test finds the same mark in NOMM after a pick.
    EXPECT_FALSE(rv::pegadataOpens(13));
    EXPECT_TRUE(rv::pegadataOpens(13, "*"));
    EXPECT_FALSE(rv::pegadataOpens(9, "*"));
}

// The picker opens inside typeHere("a"), so its handler runs while the DATAS handler is still
// active. That is why DATAS is queued first and why the picked date can be checked in the very
// next statement.
TEST(Calendar, TypingADigitDoesNotOpenTypingALetterDoes) {
    rv::test::ScriptedRuntime s;
    fixToday(2024, 5, 7);
    std::string date = "10/01/2024";
    rt().NOMM = " ";
    rv::HouseDialog dlg("Datas", 0, 0, 10, 40);
    dlg.setObjectName("DATAS");
    rv::TVGetOptions o;
    o.value = rv::GetBinding::of(date);
    o.picture = "99/99/9999";
    o.name = "MDAT";
    o.change = rv::pegadataKeys();
    new rv::TVGet(&dlg, o);
    rv::houseButton(&dlg, 4, 2, "&OK", [&] { dlg.accept(); });
    s.ui.expectDialog("DATAS", [&](DialogDriver& d) {
        d.focus("MDAT").typeHere("1");  // a digit is typed, no picker
        EXPECT_EQ(d.text("MDAT").substr(0, 1), "1");
        d.typeHere("a");  // the picker opens; "a" is not typed
        EXPECT_EQ(d.text("MDAT"), "14/01/2024");
        EXPECT_EQ(rt().NOMM, "*");
        d.press("&OK");
    });
    s.ui.expectDialog("PEGADATA", [&](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle(), "Selecione a Data");
        EXPECT_EQ(d.label("LDATA"), "Quarta 10, Janeiro, 2024");
        // January 2024 starts on a Monday: the grid from Sunday 31/12/2023.
        EXPECT_EQ(day(d, 0)->text(), "31");
        EXPECT_EQ(day(d, 0)->toolTip(), "31/12/2023");
        EXPECT_TRUE(day(d, 0)->styleSheet().contains("128,128,128"));
        // Cell 0 is 31/12/2023, so in this month the cell number equals the day of January: D10 is
        // 10/01 and D14 is 14/01.
        EXPECT_TRUE(day(d, 10)->isChecked());  // 10/01
        EXPECT_EQ(day(d, 10)->toolTip(), "Selected");
        d.press("D14");  // 14/01: selects and closes
    });
    rt().ui->runDialog(dlg);
    EXPECT_EQ(date.substr(0, 2), "14");
}

// The field's own dialog is never run: Calendario and PEGADATA are called directly. The first part
// steps and accepts, the later ones give up and expect the text passed in.
TEST(Calendar, CalendarButtonAndDirectCallsStepAndGiveUp) {
    rv::test::ScriptedRuntime s;
    fixToday(2024, 5, 7);
    // Calendario uses the picker registered with TVGet, so the registration comes before the call.
    rv::registerCalendar();
    std::string date = "31/01/2024";
    rv::HouseDialog dlg("Datas", 0, 0, 10, 40);
    dlg.setObjectName("DATAS");
    rv::TVGetOptions o;
    o.value = rv::GetBinding::of(date);
    o.picture = "99/99/9999";
    o.name = "MDAT";
    o.calendar = true;
    auto* f = new rv::TVGet(&dlg, o);
    s.ui.expectDialog("PEGADATA", [&](DialogDriver& d) {
        d.press("MESPROX");  // 31/02 does not exist: today
        EXPECT_EQ(d.label("LDATA"), "Terca 7, Maio, 2024");
        // 01/05 is cell 3, so 07/05 is cell 9. The day is both today and selected, and the
        // selection's tooltip wins.
        EXPECT_EQ(day(d, 9)->toolTip(), "Selected");  // May 2024 starts on a Wednesday
        d.press("MESANT").press("ANOPROX");
        EXPECT_EQ(d.label("LDATA"), "Segunda 7, Abril, 2025");
        d.press("&Ok");
    });
    f->Calendario();
    EXPECT_EQ(f->cText(), "07/04/2025");

    s.ui.expectDialog("PEGADATA", [&](DialogDriver& d) {
        EXPECT_EQ(day(d, 9)->toolTip(), "Today");  // the working date 07/05/2024, in red
        EXPECT_TRUE(day(d, 9)->styleSheet().contains("255,0,0"));
        EXPECT_EQ(day(d, 22)->toolTip(), "Selected");
        EXPECT_TRUE(day(d, 22)->styleSheet().contains("0,0,255"));
        EXPECT_TRUE(day(d, 21)->styleSheet().contains("0,0,0"));
        d.press("&Desistir");
    });
    EXPECT_EQ(rv::PEGADATA(nullptr, "20/05/2024"), "20/05/2024");
    // A blank date starts on today; giving up hands the text back.
    s.ui.expectDialog("PEGADATA", [&](DialogDriver& d) {
        EXPECT_EQ(d.label("LDATA"), "Terca 7, Maio, 2024");
        d.dialog().close();
    });
    EXPECT_EQ(rv::PEGADATA(nullptr, "  /  /    "), "  /  /    ");
    // Keys that do not open it: nothing shown.
    EXPECT_EQ(rv::PEGADATA(nullptr, "01/01/2020", '5'), "01/01/2020");
}

// The records are appended out of date order and without indexes, so the routine has to build
// both. With today 10/03 it lands on 08/03, the first date in March, although 15/03 was appended
// earlier and lies ahead.
TEST(Calendar, SpecialDaysBuildTheirIndexesAndOpenOnTheMonth) {
    rv::test::ScriptedRuntime s;
    rv::test::TempDir data("dias");
    rt().DIRE_REDE = data.str() + "/";
    fixToday(2024, 3, 10);
    const auto* def = rv::schema::findTable("DIAS");
    {
        auto t = rv::dbf::Table::open(rv::dbf::Table::create(data.str() + "/DIAS.DBF", def->fields));
        for (auto [dat, desc] : std::vector<std::pair<std::string, std::string>>{
                 {"25/12", "Natal"}, {"15/03", "Dia do Consumidor"}, {"08/03", "Dia da Mulher"}, {"01/01", "Ano Novo"}}) {
            ASSERT_TRUE(t->appendBlank());
            t->setText("DAT", dat);
            t->setText("DESC", desc);
        }
        t->close();
    }
    s.ui.expectDialog("QVDIAS", [&](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle().toStdString(), "Dias Especiais do Ano");
        EXPECT_EQ(rv::test::layoutProblems(d.dialog()), std::vector<std::string>{});
        EXPECT_EQ(rt().areas.cur().getText("DAT"), "08/03");
        d.press("&Localizar");
    });
    s.ui.expectDialog("QVEDIT", [&](DialogDriver& d) {
        // NAT finds Natal, so the search ignores case; QVDIAS then opens a second time, placed on
        // that record.
        d.type("MMDES2", "NAT");
        d.press("&Selecionar");
    });
    s.ui.expectDialog("QVDIAS", [&](DialogDriver& d) {
        EXPECT_EQ(rt().areas.cur().getText("DAT"), "25/12");
        d.press("&Bodas");
    });
    s.ui.expectDialog("BODAS", [&](DialogDriver& d) {
        EXPECT_EQ(rv::test::layoutProblems(d.dialog()), std::vector<std::string>{});
        auto labels = d.labels();
        ASSERT_EQ(labels.size(), 18u);
        EXPECT_EQ(labels[0], "01 Algodão "_cp);
        EXPECT_EQ(labels[17], "75 Brilhante ");
        d.press("&Sair");
    });
    rv::QVDIAS();
    EXPECT_FALSE(rv::findInFolder(data.str() + "/", "DIAS.NTX").empty());
    EXPECT_FALSE(rv::findInFolder(data.str() + "/", "DIASD.NTX").empty());
    EXPECT_EQ(rt().areas.areaOf("DIAS"), 0);  // closed again
}

TEST(ResourceCalendar, CaptionEpochAndFebruary2000) {
    EXPECT_EQ(rv::calendarCaption(2024, 3), "Março  2024"_cp);
    EXPECT_EQ(rv::calendarCaption(2000, 2), "Fevereiro  2000");
    // A two-digit year from 50 up means 19yy and one below 50 means 20yy. An impossible date gives
    // no value instead of a neighbouring day.
    EXPECT_EQ(rv::parseDateEpoch1950("01/01/49"), (Ymd{2049, 1, 1}));
    EXPECT_EQ(rv::parseDateEpoch1950("01/01/50"), (Ymd{1950, 1, 1}));
    EXPECT_EQ(rv::parseDateEpoch1950("31/02/50"), std::nullopt);

    rv::test::ScriptedRuntime s;
    fixToday(2024, 5, 7);
    s.ui.expectDialog("DLG_CALENDAR", [&](DialogDriver& d) {
        EXPECT_EQ(d.label("C1001"), "Fevereiro  2000");
        // 01/02/2000 was a Tuesday: buttons 1011 .. 1039 hold the 29 days.
        auto b = [&](int id) { return d.dialog().findChild<QPushButton*>(QString("C%1").arg(id)); };
        // Button 1009 is the first Sunday, so a Tuesday start puts day 1 at 1011 and day 29 at
        // 1011 + 28 = 1039. The buttons just outside the month are hidden, where PEGADATA shows
        // such days in grey.
        EXPECT_FALSE(b(1010)->isVisible());
        EXPECT_EQ(b(1011)->text(), "1");
        EXPECT_EQ(b(1039)->text(), "29");
        EXPECT_FALSE(b(1040)->isVisible());
        EXPECT_EQ(b(1011)->toolTip().toStdString(), "Clique um dia para selecionar");
        d.press("C1051");  // next month: March 2000 from the first
        EXPECT_EQ(d.label("C1001"), "Março  2000"_cp);
        d.press("&OK");
    });
    // Year 00 is read as 2000. No day was clicked, yet OK returns 01/03/2000, because going to the
    // next month also moves the selection to its first day.
    EXPECT_EQ(rv::SHOWCALENDAR("15/02/00"), "01/03/2000");
}

// SHOWCALENDAR holds one date, which a new click replaces. GETDATES toggles dates and keeps those
// picked in another month. Giving up returns the input in both.
TEST(ResourceCalendar, SinglePickAndMultiplePicksSortedCancelKeeps) {
    rv::test::ScriptedRuntime s;
    fixToday(2024, 5, 7);
    // March 2024 starts on a Friday: day n is button 1009 + 4 + n.
    s.ui.expectDialog("DLG_CALENDAR", [&](DialogDriver& d) {
        d.press("C1018");  // 05/03
        d.press("C1020");  // 07/03 replaces it
        auto* b5 = d.dialog().findChild<QPushButton*>("C1018");
        auto* b7 = d.dialog().findChild<QPushButton*>("C1020");
        EXPECT_TRUE(b7->styleSheet().contains("128,0,0"));
        EXPECT_FALSE(b5->styleSheet().contains("128,0,0"));
        d.press("&OK");
    });
    EXPECT_EQ(rv::SHOWCALENDAR("10/03/2024"), "07/03/2024");
    s.ui.expectDialog("DLG_CALENDAR", [&](DialogDriver& d) { d.press("&Cancelar"); });
    EXPECT_EQ(rv::SHOWCALENDAR("10/03/2024"), "10/03/2024");

    s.ui.expectDialog("DLG_CALENDAR", [&](DialogDriver& d) {
        d.press("C1033");  // 20/03
        d.press("C1015");  // 02/03
        d.press("C1023");  // 10/03 again: unpicked
        d.press("C1053");  // back to February
        d.press("C1039");  // 27/02 (February 2024 starts on a Thursday)
        d.press("&OK");
    });
    // The clicks came as 20/03, 02/03, 27/02 and the result is in date order; text order would
    // have put 02/03/2024 first.
    EXPECT_EQ(rv::GETDATES({"10/03/2024"}, "10/03/2024"),
              (std::vector<std::string>{"27/02/2024", "02/03/2024", "20/03/2024"}));
    s.ui.expectDialog("DLG_CALENDAR", [&](DialogDriver& d) {
        d.press("C1033");
        d.dialog().close();
    });
    EXPECT_EQ(rv::GETDATES({"10/03/2024"}), std::vector<std::string>{"10/03/2024"});
}

TEST(Calendar, StartUpRegistersThePickerAndTheSpecialDays) {
    rv::test::ScriptedRuntime s;
    fixToday(2024, 5, 7);
    // The picker is a static setting of TVGet that an earlier test may have filled; clearing it
    // proves that registerShellRoutines installs it.
    rv::TVGet::setDatePicker(nullptr);
    rv::registerShellRoutines();
    EXPECT_TRUE(rt().routines.has("QVDIAS"));
    std::string date = "01/05/2024";
    rv::HouseDialog dlg("Datas", 0, 0, 10, 40);
    rv::TVGetOptions o;
    o.value = rv::GetBinding::of(date);
    o.picture = "99/99/9999";
    o.calendar = true;
    auto* f = new rv::TVGet(&dlg, o);
    s.ui.expectDialog("PEGADATA", [&](DialogDriver& d) { d.press("D10"); });  // 08/05/2024
    f->Calendario();
    EXPECT_EQ(f->cText(), "08/05/2024");
}
