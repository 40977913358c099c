#include <gtest/gtest.h>

#include "platform/text/date.h"

using namespace rv;

TEST(Date, MonthsClampToTheLastDay) {
    struct Case { const char* from; int months; const char* to; } cases[] = {
        {"31/01/2023", 1, "28/02/2023"}, {"31/01/2024", 1, "29/02/2024"}, {"29/02/2024", 1, "29/03/2024"},
        {"29/02/2024", 12, "28/02/2025"}, {"29/02/2024", 48, "29/02/2028"}, {"31/03/2024", -1, "29/02/2024"},
        {"31/03/2023", -1, "28/02/2023"}, {"31/05/2024", 1, "30/06/2024"}, {"15/12/2024", 1, "15/01/2025"},
        {"31/01/2100", 1, "28/02/2100"}, {"31/01/2000", 1, "29/02/2000"}, {"  /  /    ", 1, "  /  /    "},
    };
    for (auto& c : cases) EXPECT_EQ(addMonths(c.from, c.months), c.to) << c.from << " + " << c.months;
}

TEST(Date, DaysCrossMonthsAndYears) {
    struct Case { const char* from; int days; const char* to; } cases[] = {
        {"28/02/2023", 1, "01/03/2023"}, {"28/02/2024", 1, "29/02/2024"}, {"01/03/2024", -1, "29/02/2024"},
        {"31/12/2024", 1, "01/01/2025"},
    };
    for (auto& c : cases) EXPECT_EQ(addDays(c.from, c.days), c.to) << c.from << " + " << c.days;
}

TEST(Date, ValidityAndMonthLengths) {
    struct Case { const char* d; bool ok; } cases[] = {
        {"29/02/2024", true},  {"29/02/2023", false}, {"29/02/2000", true},  {"29/02/2100", false},
        {"29/02/1900", false}, {"31/04/2024", false}, {"00/01/2024", false}, {"01/00/2024", false},
        {"1/01/2024 ", false}, {"01-01-2024", false}, {"  /  /    ", false},
    };
    for (auto& c : cases) EXPECT_EQ(isValidDate(c.d), c.ok) << c.d;
    EXPECT_EQ(daysInMonth(2024, 2), 29);
    EXPECT_EQ(daysInMonth(2023, 2), 28);
    EXPECT_EQ(monthOf("17/12/2026"), "12/2026");
}

TEST(Date, KeysWeekdaysAndSerials) {
    EXPECT_EQ(dateToKey("05/03/2024"), "20240305");
    EXPECT_EQ(keyToDate("20240305"), "05/03/2024");
    EXPECT_EQ(dateToKey(kBlankDate), "        ");
    EXPECT_EQ(dayOfWeek(*parseDate("17/12/2026")), 5);  // a Thursday
    for (long s = 1; s < 800000; s += 997) EXPECT_EQ(toSerial(fromSerial(s)), s);
}
