/*
 * Pins the fixed-point money type: text becomes a signed 64-bit count of cents, halves round away
 * from zero, and a result that does not fit throws instead of wrapping.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/text/money.h"

using namespace rv;

TEST(Money, ParsesAndRoundsHalfAwayFromZero) {
    // 0.0149999 must round once from all its digits: going through 0.015 first would give 2 cents,
    // not 1.
    struct Case { const char* text; long long cents; } cases[] = {
        {"  12.345", 1235}, {"-12.345", -1235}, {"12.344", 1234}, {"0.005", 1},     {"-0.005", -1},
        {"0.015", 2},       {"0.025", 3},       {"1.005", 101},   {"-1.005", -101}, {"2.675", 268},
        {"0.0149999", 1},   {"-0.0049", 0},     {"7", 700},       {".5", 50},       {"", 0},
        {"   ", 0},         {"1234567890123.45", 123456789012345}, {"92233720368547758.07", INT64_MAX},
    };
    for (auto& c : cases) EXPECT_EQ(Money::parse(c.text).cents(), c.cents) << c.text;
    EXPECT_THROW(Money::parse("12a"), NumberFormatError);
}

TEST(Money, RefusesOverflow) {
    EXPECT_THROW(Money::parse("99999999999999999999"), OverflowError);
    // One cent above INT64_MAX, the largest amount the parse table accepts.
    EXPECT_THROW(Money::parse("92233720368547758.08"), OverflowError);
    EXPECT_THROW(Money::fromCents(INT64_MAX) + Money::fromCents(1), OverflowError);
    EXPECT_THROW(Money::fromCents(INT64_MIN) - Money::fromCents(1), OverflowError);
    EXPECT_THROW(-Money::fromCents(INT64_MIN), OverflowError);
    // INT64_MAX / 2 + 1 is 2^62, so doubling it gives 2^63, one past the maximum.
    EXPECT_THROW(Money::fromCents(INT64_MAX / 2 + 1) * 2, OverflowError);
}

// A value that does not fit its field is an error, never asterisks.
TEST(Money, FieldTextExactOrError) {
    struct Case { long long cents; int width, decimals; const char* text; } cases[] = {
        {123450, 10, 2, "   1234.50"}, {-5, 6, 2, " -0.05"}, {250, 4, 0, "   3"},
        {-250, 4, 0, "  -3"},          {12345, 12, 2, "      123.45"},
    };
    for (auto& c : cases)
        EXPECT_EQ(Money::fromCents(c.cents).toFieldText(c.width, c.decimals), c.text) << c.cents;
    // 1000.00 takes seven characters and the field has six.
    EXPECT_THROW(Money::fromCents(100000).toFieldText(6, 2), OverflowError);
    EXPECT_THROW(Money::fromCents(100000000000).toFieldText(12, 2), OverflowError);
}

TEST(Money, MulDivRoundsHalfAwayFromZero) {
    EXPECT_EQ(Money::fromCents(1000).mulDiv(1, 3).cents(), 333);
    // -5 / 2 is -2.5 cents, which goes to -3 where plain integer division would give -2.
    EXPECT_EQ(Money::fromCents(-5).mulDiv(1, 2).cents(), -3);
}
