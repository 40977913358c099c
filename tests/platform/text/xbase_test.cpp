/*
 * Pins the helpers that turn numbers into fixed-width text and back, and those that cut, pad and
 * change the case of single-byte code page 1252 text. Numbers go out through str, strzero or
 * transform, which fill the field with asterisks when the value does not fit; val and valMoney
 * read the leading number back and take such a field as zero. The Decimal tests cover exact scaled
 * integers, where an overflow throws instead. The tests share no state, and the number tables
 * print the failing case.
 */
#include <gtest/gtest.h>

#include "platform/text/cp1252.h"
#include "platform/text/decimal.h"
#include "platform/text/xbase.h"

using namespace rv;

TEST(Str, RoundsHalfAwayFromZeroAndFillsWithAsterisks) {
    struct Case { double v; int w, d; const char* out; } cases[] = {
        {1234.5, 10, 2, "   1234.50"}, {-1234.5, 10, 2, "  -1234.50"},
        {2.675, 6, 2, "  2.68"},      // the decimal written, not the binary neighbour
        {-2.675, 6, 2, " -2.68"},     {0.125, 5, 2, " 0.13"}, {2.5, 3, 0, "  3"}, {-2.5, 3, 0, " -3"},
        {-0.4, 3, 0, "  0"},          // no "-0"
        {999.995, 6, 2, "******"},    // rounds up into a seventh character
        {999.994, 6, 2, "999.99"},    {123456, 5, 0, "*****"}, {-12345, 5, 0, "*****"},
        {7, 10, 0, "         7"},     {0.5, 4, 2, "0.50"}, {1e20, 25, 0, "    100000000000000000000"},
        {1e300, 10, 0, "**********"},
    };
    for (auto& c : cases) EXPECT_EQ(str(c.v, c.w, c.d), c.out) << c.v << " " << c.w << " " << c.d;
    EXPECT_EQ(str(Money::fromCents(123455), 10, 1), "    1234.6");
    EXPECT_EQ(str(Money::fromCents(-5), 6, 1), "  -0.1");
    // -0.04 rounds to zero at one decimal, and the minus sign goes with it; -0.05 above rounds to
    // -0.1 and keeps it.
    EXPECT_EQ(str(Money::fromCents(-4), 6, 1), "   0.0");
    EXPECT_EQ(str(Money::fromCents(INT64_MAX), 30, 2), "          92233720368547758.07");
    EXPECT_EQ(str(Money::fromCents(INT64_MIN), 30, 0), "            -92233720368547758");
    EXPECT_EQ(str(Decimal(123456, 4), 8, 2), "   12.35");
    EXPECT_EQ(str(std::int64_t(42), 6), "    42");
    // The decimals count toward the width even for an integer: 42.0 needs four characters, not
    // three.
    EXPECT_EQ(str(42, 3, 1), "***");
    // The quotient is infinity, which no width can hold, so it takes the same path as a number
    // that is too wide.
    EXPECT_EQ(str(1.0 / 0.0, 5, 0), "*****");
}

TEST(Str, ZeroFilled) {
    EXPECT_EQ(strzero(7, 3), "007");
    // The sign counts in the width and stands before the zeros, so -7 in four characters is a
    // minus and three digits.
    EXPECT_EQ(strzero(-7, 4), "-007");
    EXPECT_EQ(strzero(3.14159, 7, 2), "0003.14");
    EXPECT_EQ(strzero(1234, 3), "***");
    EXPECT_EQ(strzero(Money::fromCents(505), 6, 2), "005.05");
}

TEST(Val, ReadsTheLeadingNumber) {
    // Reading stops at the first character that cannot continue the number. A comma is such a
    // character, so "1,5" gives 1, and text that starts with no number gives 0.
    struct Case { const char* s; double v; } cases[] = {
        {"  12.5abc", 12.5}, {"abc", 0}, {"1,5", 1}, {"-3", -3}, {"+4.25", 4.25}, {"", 0},
        {"  -0.05", -0.05}, {"1.2.3", 1.2}, {"**********", 0}, {"12.", 12}, {".5", 0.5},
    };
    for (auto& c : cases) EXPECT_DOUBLE_EQ(val(c.s), c.v) << c.s;
    EXPECT_EQ(valMoney("  1234.565").cents(), 123457);
    EXPECT_EQ(valMoney("************").cents(), 0);
    // Trailing text is ignored here, whereas Money::parse throws on it; the half cent still rounds
    // away from zero.
    EXPECT_EQ(valMoney("-0.005xyz").cents(), -1);
    EXPECT_EQ(valDecimal("1.23456", 4), Decimal(12346, 4));
}

TEST(Text, PadsTrimsAndCuts) {
    EXPECT_EQ(padr("ab", 4), "ab  ");
    EXPECT_EQ(padl("ab", 4), "  ab");
    EXPECT_EQ(padl("7", 3, '0'), "007");
    // Three spaces are left over: one goes in front and the odd one behind.
    EXPECT_EQ(padc("ab", 5), " ab  ");
    EXPECT_EQ(padr("abcdef", 3), "abc");
    // When the text is too long, padl keeps the left end just as padr does, so the last characters
    // are lost.
    EXPECT_EQ(padl("abcdef", 3), "abc");
    EXPECT_EQ(padr("ab", -1), "");
    EXPECT_EQ(alltrim("  a b  "), "a b");
    EXPECT_EQ(trim("  a  "), "  a");
    EXPECT_EQ(ltrim("  a  "), "a  ");
    EXPECT_EQ(replicate("-=", 3), "-=-=-=");
    EXPECT_EQ(replicate("x", 0), "");
    EXPECT_EQ(space(3), "   ");
    // Positions count from 1, which leaves 0 free to mean not found.
    EXPECT_EQ(at("b", "abcb"), 2);
    EXPECT_EQ(at("z", "abc"), 0);
    EXPECT_EQ(right("abcdef", 2), "ef");
    EXPECT_EQ(left("abc", 5), "abc");
    EXPECT_TRUE(isBlank(" \t\r\n"));
    // The second argument must be a prefix of the first, so the order matters: swapping in a
    // shorter first text fails.
    EXPECT_TRUE(prefixEquals("MANAGER ", "MANA"));
    EXPECT_FALSE(prefixEquals("MA", "MANA"));

    // Starts count from 1, and 0 acts as 1. A negative start counts from the end, so -3 begins at
    // "d", and -10 stops at the first character. A length past the end is cut, and one of zero or
    // less gives an empty text.
    struct Case { int start, len; const char* out; } cases[] = {
        {1, 3, "abc"}, {2, 2, "bc"}, {0, 2, "ab"}, {6, 1, "f"}, {7, 1, ""}, {100, 5, ""},
        {4, 100, "def"}, {2, 0, ""}, {2, -1, ""}, {-1, 1, "f"}, {-3, 2, "de"}, {-6, 2, "ab"},
        {-10, 2, "ab"},
    };
    for (auto& c : cases) EXPECT_EQ(substr("abcdef", c.start, c.len), c.out) << c.start << "," << c.len;
    EXPECT_EQ(substr("abcdef", 3), "cdef");
    EXPECT_EQ(substr("abcdef", -2), "ef");
    EXPECT_EQ(substr("", 1, 1), "");
}

TEST(Text, CaseWithAccents) {
    // The division sign \xf7 sits among the lower-case letters but has no capital, so it must
    // stay; \xff has its capital far from the others, at \x9f, so a fixed offset of 0x20 is not
    // enough.
    EXPECT_EQ(upper("a\xe7\xe3o \xe1\xe9\xed\xf3\xfa \xe0\xe2\xea\xf4\xf5 \xfc \xf7 \xff"),
              "A\xc7\xc3O \xc1\xc9\xcd\xd3\xda \xc0\xc2\xca\xd4\xd5 \xdc \xf7 \x9f");
    EXPECT_EQ(lower("A\xc7\xc3O \xd7 \x8a"), "a\xe7\xe3o \xd7 \x9a");
    EXPECT_EQ(upper("Atenção"_cp), "ATENÇÃO"_cp);
    EXPECT_EQ(asciiUpper("a\xe7"), "A\xe7");
    EXPECT_EQ(asciiLower("A\xc7"), "a\xc7");
    // Every byte comes back from a round trip through upper and lower when it is a letter pair.
    for (int b = 0; b < 256; ++b) {
        char c = char(b);
        // Only bytes with a different upper-case form are checked; the rest have no pair to return
        // from.
        if (upperChar(c) != c) {
            EXPECT_EQ(lowerChar(upperChar(c)), c) << b;
        }
    }
}

TEST(Transform, BrazilianPicturesAndLiterals) {
    // The picture sets the width, and @E swaps the roles of comma and point in the output. A minus
    // sign needs a place of its own: -234 in "99,999" puts it where the unused comma was, while
    // -1234 in "9,999" needs six places and has five.
    struct Case { double v; const char* pic; const char* out; } cases[] = {
        {1234567.891, "@E999,999,999,999.99", "      1.234.567,89"},
        {-1234.5, "@E999,999,999,999.99", "         -1.234,50"},
        {0.5, "@E999,999.99", "      0,50"},
        {0, "@E999,999.99", "      0,00"},
        {0, "@EZ 999,999.99", "          "},
        {1234567, "9,999,999 bytes", "1,234,567 bytes"},
        {512, "9,999,999 bytes", "      512 bytes"},
        {-234, "99,999", "  -234"},
        {-1234, "99,999", "-1,234"},
        {-1234, "9,999", "*****"},
        {12345678, "@E 999,999.99", "**********"},
        {1234.567, "9999.99", "1234.57"},
        {0.5, ".99", ".50"},
        {12.5, "@E 999.99 %", " 12,50 %"},
        {12.5, "@B 9999", "13  "},
        {1234.5, "@E", "1234,5"},
    };
    for (auto& c : cases) EXPECT_EQ(transform(c.v, c.pic), c.out) << c.v << " " << c.pic;
    EXPECT_EQ(transform(Money::fromCents(123456789), "@E999,999,999,999.99"), "      1.234.567,89");
    EXPECT_EQ(transform(Decimal(15, 1), "@E 99.999"), " 1,500");
    EXPECT_EQ(transform("abc\xe7", "@!"), "ABC\xc7");
    // With @R the dash is inserted between the characters, so no digit is lost.
    EXPECT_EQ(transform("1234567", "@R 999-9999"), "123-4567");
    // Without @R the dash takes the place of the character at its position: the 6 is dropped, and
    // the ninth place has no input left and stays blank.
    EXPECT_EQ(transform("12345678", "99999-999"), "12345-78 ");
    EXPECT_EQ(transform("ab", "!X"), "Ab");
}

// Division is exact at any scales, rounds half away from zero, and raises
// OverflowError when the quotient does not fit (never a wrapped value).
TEST(Decimal, DivisionTable) {
    // A Decimal is built from its units and its number of decimals, so Decimal(123456, 4) is
    // 12.3456; scale is the number of decimals wanted in the quotient.
    struct Case {
        Decimal a, b;
        int scale;
        const char* out;  // nullptr: OverflowError
    };
    const std::int64_t max = INT64_MAX, min = INT64_MIN;
    const Case cases[] = {
        {Decimal(1, 0), Decimal(3, 0), 4, "0.3333"},
        {Decimal(2, 0), Decimal(3, 0), 2, "0.67"},
        {Decimal(-2, 0), Decimal(3, 0), 2, "-0.67"},
        {Decimal(2, 0), Decimal(-3, 0), 2, "-0.67"},
        {Decimal(-2, 0), Decimal(-3, 0), 2, "0.67"},
        {Decimal(1, 0), Decimal(8, 0), 2, "0.13"},    // 0.125: half away from zero
        {Decimal(-1, 0), Decimal(8, 0), 2, "-0.13"},
        {Decimal(1, 0), Decimal(0, 0), 2, "0.00"},    // division by zero answers 0
        {Decimal(123456, 4), Decimal(2, 0), 0, "6"},  // 6.1728
        {Decimal(5, 12), Decimal(1, 0), 0, "0"},
        // 10^-12 / 10^-12 at 12 decimals: the scales alone ask for 10^24.
        {Decimal(1, 12), Decimal(1, 12), 12, "1.000000000000"},
        {Decimal(max, 12), Decimal(max, 12), 12, "1.000000000000"},
        {Decimal(max, 0), Decimal(1, 0), 0, "9223372036854775807"},
        {Decimal(min, 0), Decimal(1, 0), 0, "-9223372036854775808"},
        {Decimal(max, 0), Decimal(10, 0), 1, "922337203685477580.7"},
        {Decimal(max, 0), Decimal(3, 12), 0, nullptr},
        {Decimal(1000000000000000, 0), Decimal(1, 12), 12, nullptr},
        {Decimal(max, 0), Decimal(1, 0), 1, nullptr},
        {Decimal(min, 0), Decimal(-1, 0), 0, nullptr},
        {Decimal(1, 0), Decimal(max, 12), 12, "0.000000108420"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.toString() + " / " + c.b.toString() + " @" + std::to_string(c.scale));
        if (c.out) EXPECT_EQ(c.a.divide(c.b, c.scale).toString(), c.out);
        else EXPECT_THROW(c.a.divide(c.b, c.scale), OverflowError);
    }
    // Twelve decimals is the limit, as in the table above; thirteen is refused as a bad argument,
    // not as an overflow.
    EXPECT_THROW(Decimal(1, 0).divide(Decimal(1, 0), 13), std::invalid_argument);
}

TEST(Decimal, ExactRatesAndPercentages) {
    Decimal rate = Decimal::parse("1.5", 4);  // 1.5 %
    EXPECT_EQ(rate.units(), 15000);
    // 1.5 / 100 is 0.015 at six decimals, and 123.45 times that is 1.85175, so 185 cents.
    EXPECT_EQ(rate.divide(Decimal::fromInt(100), 6).applyTo(Money::fromCents(12345)).cents(), 185);  // 1.85175
    EXPECT_EQ(Decimal(5, 3).toMoney().cents(), 1);     // 0.005 -> 0.01
    EXPECT_EQ(Decimal(-5, 3).toMoney().cents(), -1);   // half away from zero
    EXPECT_EQ(Decimal(-4, 3).toMoney().cents(), 0);
    // The operand with fewer decimals is widened first: 0.1 becomes 0.10, and 10 + 25 units give
    // 0.35.
    EXPECT_EQ((Decimal(1, 1) + Decimal(25, 2)).toString(), "0.35");
    EXPECT_EQ((Decimal(1, 1) - Decimal(25, 2)).toString(), "-0.15");
    // A product adds the decimals of both factors: 15 * 15 is 225 units at two decimals.
    EXPECT_EQ((Decimal(15, 1) * Decimal(15, 1)).toString(), "2.25");
    EXPECT_EQ(Decimal(1, 0).divide(Decimal(3, 0), 4).toString(), "0.3333");
    EXPECT_EQ(Decimal(2, 0).divide(Decimal(3, 0), 2).toString(), "0.67");
    EXPECT_EQ(Decimal(1, 0).divide(Decimal(0, 0), 2).toString(), "0.00");  // division by zero answers 0
    // Equality goes by value, not by stored units: 1 at one decimal equals 10 at two.
    EXPECT_EQ(Decimal(1, 1), Decimal(10, 2));
    EXPECT_LT(Decimal(-1, 0), Decimal(1, 6));
    EXPECT_EQ(Decimal(123456, 4).rescaled(2).units(), 1235);
    EXPECT_EQ(Decimal(123456, 4).toFieldText(8, 3), "  12.346");
    EXPECT_THROW(Decimal(1, 13), std::invalid_argument);
    EXPECT_THROW(Decimal(INT64_MAX, 0) + Decimal(1, 0), OverflowError);
    // Two more decimals multiply the units by 100, which INT64_MAX cannot take.
    EXPECT_THROW(Decimal(INT64_MAX, 0).rescaled(2), OverflowError);
    EXPECT_DOUBLE_EQ(Decimal(25, 2).toDouble(), 0.25);
}
