// The monthly closing: its cut-off and what it purges.
#include <gtest/gtest.h>

#include "shell/closing.h"

using namespace rv;

namespace {

TEST(ClosingCutoff, FirstDayOfTheMonthSixtyDaysBack) {
    struct Case {
        const char* today;
        const char* cutoff;
    } cases[] = {
        {"15/03/2025", "01/01/2025"},  // 14/01
        {"15/03/2024", "01/01/2024"},  // 15/01 in a leap year
        {"29/02/2024", "01/12/2023"},  // 31/12 of the year before
        {"01/01/2025", "01/11/2024"},  // 02/11
        {"01/03/2025", "01/12/2024"},  // 30/12
        {"31/12/2025", "01/11/2025"},  // 01/11 itself
    };
    for (const auto& c : cases) EXPECT_EQ(closingCutoff(c.today), c.cutoff) << c.today;
}

TEST(ClosingCutoff, TypedDate) {
    struct Case {
        const char* typed;
        std::optional<std::string> used;
    } cases[] = {
        {"10/02/2025", "01/01/2025"},  // later than the latest cut-off: replaced
        {"15/03/2025", "01/01/2025"},
        {"01/01/2025", "01/01/2025"},  // the latest itself
        {"20/12/2024", "20/12/2024"},  // earlier: kept
        {"01/01/1990", "01/01/1990"},
        {"31/02/2025", std::nullopt},  // no calendar date
        {"29/02/2023", std::nullopt},
        {"  /  /    ", std::nullopt},
        {"1/2/2025", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(closingDate(c.typed, "15/03/2025"), c.used) << c.typed;
}

// Side x status x date: only a settled entry of the table's own side with a
// calendar DAT before the cut-off goes; a settled one without a readable
// date stays and is counted.
TEST(ClosingPurge, OnlySettledEntriesOfTheirSideBeforeTheCutoff) {
    const std::string cutoff = "20210101";
    enum When { Before, On, After, Blank, Impossible };
    const std::pair<When, std::string> dates[] = {
        {Before, "31/12/2020"}, {Before, "01/01/1999"}, {On, "01/01/2021"}, {After, "02/01/2021"},
        {Blank, "          "},  {Blank, "  /  /    "},  {Impossible, "31/02/2020"}, {Impossible, "00/00/0000"},
    };
    for (const ClosingBook* book : {&receivablesBook(), &payablesBook()}) {
        for (const std::string sit : {"R", "P", "A", " "}) {
            for (const auto& [when, dat] : dates) {
                PurgeVerdict want = PurgeVerdict::Keep;
                if (sit == book->settled) {
                    if (when == Before) want = PurgeVerdict::Purge;
                    if (when == Blank || when == Impossible) want = PurgeVerdict::KeepUnreadable;
                }
                EXPECT_EQ(purgeVerdict(*book, sit, dat, cutoff), want) << book->file << " SIT '" << sit << "' DAT '" << dat << "'";
            }
        }
    }
    EXPECT_EQ(receivablesBook().settled, "R");
    EXPECT_EQ(payablesBook().settled, "P");
}

}  // namespace
