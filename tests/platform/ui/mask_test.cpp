// The masked-input buffer as case tables: every mask the screens use, and the
// rules R1-R15 of mask.h (each case names the rule it shows).
#include "platform/ui/mask.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <vector>

#include "platform/text/cp1252.h"

namespace rv {
namespace {

// Plays a key script on a buffer: plain characters are typed; {L} {R} {H} {E}
// left, right, home, end; {w} {W} word left/right; {D} delete; {B} backspace;
// {.} the decimal jump; {Sa-b} selects places a..b-1; {A} selects all.
// Returns how many keys were refused (the field would beep).
int play(MaskBuffer& b, const std::string& keys, bool insert) {
    // Counts the keys that the buffer answers with false; each test compares the total with the
    // refused column of its row.
    int refused = 0;
    // A plain character takes one turn of the loop and a braced key one turn for its whole text. A
    // script therefore cannot type a '{' itself, and each '{' needs its '}'.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] != '{') {
            // The cast keeps Windows-1252 letters positive: where char is signed, the byte 0xE3 of
            // ã would otherwise arrive as -29 instead of 227.
            if (!b.type((unsigned char)keys[i], insert)) ++refused;
            continue;
        }
        auto close = keys.find('}', i);
        // In "{S1-5}" at i = 0 the closing brace is at 5, so 5 - 0 - 1 = 4 characters are taken:
        // S1-5.
        std::string k = keys.substr(i + 1, close - i - 1);
        // Leaves i on the closing brace, so the loop's own step goes on to the character behind
        // it.
        i = close;
        // Moves and selections have no result to test and leave this true; among the braced keys
        // only {D}, {B} and {.} can be refused.
        bool ok = true;
        if (k == "L") b.left();
        else if (k == "R") b.right();
        else if (k == "H") b.home();
        else if (k == "E") b.end();
        else if (k == "w") b.wordLeft();
        else if (k == "W") b.wordRight();
        else if (k == "D") ok = b.del();
        else if (k == "B") ok = b.backspace();
        else if (k == ".") ok = b.toDecimalPos();
        else if (k == "A") b.selectAll();
        else if (k[0] == 'S') {
            // In "S3-5" the dash is at 2, so 2 - 1 = 1 character after the S gives 3 and the text
            // behind the dash gives 5. Both are places counted from 0, unlike the cursor column of
            // the tables, which counts from 1.
            auto dash = k.find('-');
            b.select(std::stoi(k.substr(1, dash - 1)), std::stoi(k.substr(dash + 1)));
        } else ADD_FAILURE() << "unknown key " << k;
        // An unknown key has already failed the test at this point; it is not counted as refused,
        // and the rest of the script still runs.
        if (!ok) ++refused;
    }
    return refused;
}

// Must stay above the case tables, which copy it while they are built: globals of one file are
// initialised from top to bottom.
const std::string kTypedOut = "past end";

// Being typed out is a state of its own, not a place, so it is asked first. {E} in a full
// "9999999.99" gives "10", while typing the last digit there gives "past end".
std::string where(const MaskBuffer& b) {
    return b.typedOut() ? kTypedOut : std::to_string(b.pos() + 1);
}

// Filled by position, so the order of the fields is the order of the columns in each row; a field
// added in the middle shifts all the rows.
struct TextCase {
    // Read again by EveryRuleOfTheHeaderHasACase, so it must be spelled exactly as in the header.
    const char* rule;
    std::string picture;
    std::string value;
    std::string keys;
    bool insert;
    std::string shown;     // buffer afterwards
    std::string cursor;    // 1-based place, or "past end"
    // Can differ from shown: with "@R 99999-999" the field shows 91310-100 and gives back
    // 91310100.
    std::string result;    // textValue()
    int refused;
};

// Empty but needed: TEST_P gets its row through a fixture derived from TestWithParam.
class TextCases : public ::testing::TestWithParam<TextCase> {};

// The buffer is built anew for each row, so no row depends on another. The four outcomes use
// EXPECT rather than ASSERT, so a row that goes wrong reports all its differences at once.
TEST_P(TextCases, TypingGivesShownTextAndValue) {
    const TextCase& c = GetParam();
    MaskBuffer b = MaskBuffer::forText(c.value, c.picture);
    int refused = play(b, c.keys, c.insert);
    EXPECT_EQ(b.buffer(), c.shown);
    EXPECT_EQ(where(b), c.cursor);
    EXPECT_EQ(b.textValue(), c.result);
    EXPECT_EQ(refused, c.refused);
}

// Ten blanks make a field ten wide, since without a template the length of the value sets the
// width. Like kTypedOut it must be defined before the table that copies it.
const std::string k10 = std::string(10, ' ');

// In "{E}{B}{B}" on 17/12/2026, End puts the cursor on place 10. Each backspace removes the
// character before the cursor and closes up: 17/12/206 with the cursor on 9, then 17/12/26 on 8.
// Closing up stops at the next literal, so {D} turns the day 17 into "7 " and leaves the month
// alone. "{S1-5}{D}" empties places 2 to 5, which keeps the 1 of the day and the whole year.
const std::vector<TextCase> kTextCases = {
    // "@!": the whole text in capitals, shown at once, stored when edited.
    TextCase{"R13", "@!", "abc       ", "", false, "ABC       ", "1", "abc       ", 0},
    TextCase{"R13", "@!", k10, "são paulo"_cp, false, "SÃO PAULO "_cp, "10", "SÃO PAULO "_cp, 0},
    TextCase{"R13", "@!", std::string(18, ' '), "ãáâàéêèíîìõóôòúûùç"_cp, false,
             "ÃÁÂÀÉÊÈÍÎÌÕÓÔÒÚÛÙÇ"_cp, kTypedOut, "ÃÁÂÀÉÊÈÍÎÌÕÓÔÒÚÛÙÇ"_cp, 0},
    TextCase{"R13", "@!", "  ", "ñä"_cp, false, "ñä"_cp, kTypedOut, "ñä"_cp, 0},
    TextCase{"R15", "@!", "  ", "a\tb", false, "AB", kTypedOut, "AB", 1},
    // "!": one capital; in insert mode the last place is overwritten (R8).
    TextCase{"R10", "!", "S", "n", false, "N", kTypedOut, "N", 0},
    TextCase{"R8", "!", "S", "n", true, "N", kTypedOut, "N", 0},
    // Dates "99/99/9999": literals skipped, stored, auto-skip at the end.
    TextCase{"R10", "99/99/9999", "", "17122026", false, "17/12/2026", kTypedOut, "17/12/2026", 0},
    TextCase{"R10", "99/99/9999", "", "1a7", false, "17/  /    ", "4", "17/  /    ", 1},
    TextCase{"R8", "99/99/9999", "17/12/2026", "3", true, "37/12/2026", "2", "37/12/2026", 0},
    TextCase{"R9", "99/99/9999", "17/12/2026", "{D}", false, "7 /12/2026", "1", "7 /12/2026", 0},
    TextCase{"R9", "99/99/9999", "17/12/2026", "{E}{B}{B}", false, "17/12/26  ", "8", "17/12/26  ", 0},
    TextCase{"R9", "99/99/9999", "17/12/2026", "{S1-5}{D}", false, "1 /  /2026", "2", "1 /  /2026", 0},
    TextCase{"R9", "99/99/9999", "17/12/2026", "{A}0", false, "0 /  /    ", "2", "0 /  /    ", 0},
    TextCase{"R10", "99/99/9999", "", "1712202{L}{L}{R}", false, "17/12/202 ", "9", "17/12/202 ", 0},
    // Month, time, postal code, the slashed capitals.
    TextCase{"R10", "99/9999", "", "122026", false, "12/2026", kTypedOut, "12/2026", 0},
    TextCase{"R10", "99:99", "", "0930", false, "09:30", kTypedOut, "09:30", 0},
    TextCase{"R10", "99999-999", "", "01310100", false, "01310-100", kTypedOut, "01310-100", 0},
    TextCase{"R10", "!!/!!/!!!!", "", "ab1cdefgh", false, "AB/1C/DEFG", kTypedOut, "AB/1C/DEFG", 1},
    // Digit texts: codes, tax numbers, days.
    TextCase{"R10", "99", "  ", "5", false, "5 ", "2", "5 ", 0},
    TextCase{"R10", "99999999999999", std::string(14, ' '), "123abc", false,
             "123           ", "4", "123           ", 3},
    // R7: the tail beyond the template is kept; a short value is padded.
    TextCase{"R7", "99999-999", "01310-100XY", "9", false, "91310-100", "2", "91310-100XY", 0},
    TextCase{"R7", "99/99/9999", "", "", false, "  /  /    ", "1", "", 0},
    TextCase{"R7", "99/99/9999", "1", "{E}1", false, "11/  /    ", "4", "11/  /    ", 0},
    // "@R": literals shown, not stored.
    TextCase{"R7", "@R 99999-999", "01310100", "9", false, "91310-100", "2", "91310100", 0},
    // R8: free-text insert shifts right and never pushes a character out.
    TextCase{"R8", "@!", "ab   ", "x", true, "XAB  ", "2", "XAB  ", 0},
    TextCase{"R8", "@!", "abcde", "x", true, "ABCDE", "1", "abcde", 1},
    TextCase{"R8", "@!", "abcde", "{E}x", true, "ABCDX", kTypedOut, "ABCDX", 0},
    TextCase{"R8", "@!", "", "x", true, "", kTypedOut, "", 1},
    // R9: delete, backspace, selections.
    TextCase{"R9", "@!", "abcdef", "{S1-3}{D}", false, "ADEF  ", "2", "ADEF  ", 0},
    TextCase{"R9", "@!", "abcdef", "{A}x", false, "X     ", "2", "X     ", 0},
    TextCase{"R9", "@!", "abcdef", "{B}", false, "ABCDEF", "1", "abcdef", 1},
    TextCase{"R9", "@!", "abcdef", "{R}{R}{B}", false, "ACDEF ", "2", "ACDEF ", 0},
    // "@K": the first key clears a text (R1); a move first cancels that.
    TextCase{"R1", "@K", "abc", "x", false, "x  ", "2", "x  ", 0},
    TextCase{"R1", "@K", "abc", "{R}x", false, "axc", "3", "axc", 0},
    // Moves: words, end, never past the end.
    TextCase{"R10", "@!", "ab cd ef", "{W}{W}x", false, "AB CD XF", "8", "AB CD XF", 0},
    TextCase{"R10", "@!", "ab cd ef", "{E}{w}{w}x", false, "AB XD EF", "5", "AB XD EF", 0},
    TextCase{"R10", "", "ab   ", "{E}c", false, "abc  ", "4", "abc  ", 0},
    TextCase{"R10", "99", "12", "{R}{R}{R}", false, "12", "2", "12", 0}};

// The test names end in the row's index from 0, as in
// Masks/TextCases.TypingGivesShownTextAndValue/0, so a row put in the middle renumbers those after
// it.
INSTANTIATE_TEST_SUITE_P(Masks, TextCases, ::testing::ValuesIn(kTextCases));

// Has no insert column because each row is played in both modes.
struct NumberCase {
    const char* rule;
    std::string picture;
    Decimal value;
    std::string keys;
    std::string shown;
    std::string cursor;
    Decimal result;
    int refused;
};

class NumberCases : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberCases, TypingGivesShownTextAndValue) {
    const NumberCase& c = GetParam();
    MaskBuffer b = MaskBuffer::forNumber(c.value, c.picture);
    int refused = play(b, c.keys, false);
    EXPECT_EQ(b.buffer(), c.shown);
    EXPECT_EQ(where(b), c.cursor);
    EXPECT_EQ(b.numberValue(), c.result) << b.numberValue().toString();
    EXPECT_EQ(refused, c.refused);
    // Insert mode never changes how a number is typed (R8).
    MaskBuffer i = MaskBuffer::forNumber(c.value, c.picture);
    // Needs a second buffer because the first has already taken the keys. Only the shown text is
    // compared here; the cursor, the value and the refused count are not.
    play(i, c.keys, true);
    EXPECT_EQ(i.buffer(), c.shown);
}

// Whole units and the number of decimals: d(123456, 2) is 1234.56 and d(1005, 3) is 1.005.
Decimal d(std::int64_t units, int scale) { return Decimal(units, scale); }

// A loaded amount is aligned right, while typing starts at the left. In "12,5" the digits give "12
// .  ", the comma moves them up to the point and fills in zeros, 12.00 with the cursor on place 9,
// and the 5 replaces the first zero: 12.50. A minus takes an integer place, so -12345.67 needs six
// in "99999.99" and shows stars. Blanks among the digits are skipped: "1  2   .  " is 12.00. A
// backspace ends the first-key clear, so "{E}{B}7" gives 1234.7 and not 7.
const std::vector<NumberCase> kNumberCases = {
    // Amounts "9999999.99".
    NumberCase{"R12", "9999999.99", d(0, 2), "", "      0.00", "1", d(0, 2), 0},
    NumberCase{"R1", "9999999.99", d(123456, 2), "", "   1234.56", "1", d(123456, 2), 0},
    NumberCase{"R1", "9999999.99", d(123456, 2), "5", "5      .  ", "2", d(500, 2), 0},
    NumberCase{"R1", "9999999.99", d(123456, 2), "x", "   1234.56", "1", d(123456, 2), 1},
    NumberCase{"R1", "9999999.99", d(123456, 2), "{E}7", "7      .  ", "2", d(700, 2), 0},
    NumberCase{"R1", "9999999.99", d(0, 2), "{E}{L}{L}50", "50     .  ", "3", d(5000, 2), 0},
    NumberCase{"R1", "9999999.99", d(123456, 2), "{S3-5}5", "5      .  ", "2", d(500, 2), 0},
    NumberCase{"R1", "9999999.99", d(123456, 2), "{E}-5", "-5     .  ", "3", d(-500, 2), 0},
    NumberCase{"R1", "9999999.99", d(123456, 2), "{E}{B}7", "   1234.7 ", "10", d(123470, 2), 0},
    NumberCase{"R1", "999", d(0, 0), "{E}50", "50 ", "3", d(50, 0), 0},
    NumberCase{"R1", "99", d(3, 0), "{R}5", "5 ", "2", d(5, 0), 0},
    NumberCase{"R1", "9999999.99", d(0, 2), "{H}5000,00", "   5000.00", kTypedOut, d(500000, 2), 0},
    NumberCase{"R1", "9999999.99", d(123456, 2), "{R}{L}9", "9      .  ", "2", d(900, 2), 0},
    NumberCase{"R1", "9999999.99", d(123456, 2), "{H},5", "      0.50", "10", d(50, 2), 0},
    NumberCase{"R1", "9999999.99", d(123456, 2), "1{H}2", "2      .  ", "2", d(200, 2), 0},
    NumberCase{"R3", "9999999.99", d(0, 2), "12,5", "     12.50", "10", d(1250, 2), 0},
    NumberCase{"R3", "9999999.99", d(0, 2), "12.34", "     12.34", kTypedOut, d(1234, 2), 0},
    NumberCase{"R3", "9999999.99", d(0, 2), ",", "      0.00", "9", d(0, 2), 0},
    NumberCase{"R3", "9999999.99", d(0, 2), "1{.}", "      1.00", "9", d(100, 2), 0},
    NumberCase{"R10", "9999999.99", d(0, 2), "123456789", "1234567.89", kTypedOut, d(123456789, 2), 0},
    NumberCase{"R2", "9999999.99", d(0, 2), "-12,5", "    -12.50", "10", d(-1250, 2), 0},
    NumberCase{"R2", "9999999.99", d(0, 2), "-1-", "-1     .  ", "3", d(-100, 2), 1},
    NumberCase{"R2", "9999999.99", d(0, 2), "1-+", "1      .  ", "2", d(100, 2), 2},
    NumberCase{"R2", "99999.99", d(-500, 2), "", "   -5.00", "1", d(-500, 2), 0},
    NumberCase{"R2", "99999.99", d(-1234567, 2), "", "*****.**", "1", d(-1234567, 2), 0},
    NumberCase{"R4", "99999999", d(0, 0), "1,2", "12      ", "3", d(12, 0), 1},
    NumberCase{"R5", "9999999.99", d(12345678900, 2), "", "*******.**", "1", d(12345678900, 2), 0},
    NumberCase{"R5", "9999999.99", d(12345678900, 2), "{E}1", "1      .  ", "2", d(100, 2), 0},
    NumberCase{"R5", "9999999.99", d(12345678900, 2), "{E}x", "*******.**", "10", d(12345678900, 2), 1},
    NumberCase{"R6", "9999999.99", d(1005, 3), "", "      1.01", "1", d(1005, 3), 0},
    NumberCase{"R6", "9999999.99", d(-1005, 3), "", "     -1.01", "1", d(-1005, 3), 0},
    NumberCase{"R12", "9999999.99", d(0, 2), "1{R}{R}2", "1  2   .  ", "5", d(1200, 2), 0},
    NumberCase{"R12", "9999999.99", d(0, 2), "1,{R}5", "      1.05", kTypedOut, d(105, 2), 0},
    NumberCase{"R12", "9999999.99", d(0, 2), " ", "       .  ", "2", d(0, 2), 0},
    NumberCase{"R9", "9999999.99", d(123456, 2), "{H}{D}", "  1234 .56", "1", d(123456, 2), 0},
    NumberCase{"R9", "9999999.99", d(123456, 2), "{E}{B}", "   1234.6 ", "9", d(123460, 2), 0},
    // Other number pictures of the screens.
    NumberCase{"R10", "9.9", d(0, 1), "25", "2.5", kTypedOut, d(25, 1), 0},
    NumberCase{"R12", "99.9", d(15, 1), "", " 1.5", "1", d(15, 1), 0},
    NumberCase{"R12", "99.99", d(450, 2), "8", "8 .  ", "2", d(800, 2), 0},
    NumberCase{"R3", "999.99", d(0, 2), "7,25", "  7.25", kTypedOut, d(725, 2), 0},
    NumberCase{"R3", "99999.99", d(0, 2), "150,", "  150.00", "7", d(15000, 2), 0},
    NumberCase{"R3", "999999.99", d(0, 2), "1000,", "  1000.00", "8", d(100000, 2), 0},
    NumberCase{"R3", "99999.99999", d(0, 5), "12,34567", "   12.34567", kTypedOut, d(1234567, 5), 0},
    NumberCase{"R3", "9999.99999", d(0, 5), ",5", "   0.50000", "7", d(50000, 5), 0},
    NumberCase{"R10", "99999999", d(0, 0), "42", "42      ", "3", d(42, 0), 0},
    NumberCase{"R10", "99999999999999", d(12345678901234, 0), "", "12345678901234", "1",
               d(12345678901234, 0), 0},
    NumberCase{"R10", "9999", d(2026, 0), "2027", "2027", kTypedOut, d(2027, 0), 0},
    NumberCase{"R1", "9999", d(2026, 0), "a", "2026", "1", d(2026, 0), 1},
    NumberCase{"R10", "999", d(5, 0), "", "  5", "1", d(5, 0), 0},
    NumberCase{"R10", "99999", d(0, 0), "12345", "12345", kTypedOut, d(12345, 0), 0},
    NumberCase{"R10", "999999", d(7, 0), "", "     7", "1", d(7, 0), 0},
    NumberCase{"R10", "99", d(3, 0), "1", "1 ", "2", d(1, 0), 0},
    NumberCase{"R10", "9", d(0, 0), "9", "9", kTypedOut, d(9, 0), 0},
    // No template: ten integer places and the value's decimals.
    NumberCase{"R12", "", d(250, 2), "", "         2.50", "1", d(250, 2), 0}};

INSTANTIATE_TEST_SUITE_P(Masks, NumberCases, ::testing::ValuesIn(kNumberCases));

// Carries no rule column, so these rows take no part in the comparison with the header's rules at
// the end.
struct FormatCase {
    std::string picture;
    Decimal value;
    std::string shown;
};

class FormatCases : public ::testing::TestWithParam<FormatCase> {};

// Calls formatNumber directly, without a buffer, so only the text matters here: no cursor, no keys
// and no edited state.
TEST_P(FormatCases, NumberShownThroughPicture) {
    EXPECT_EQ(formatNumber(GetParam().value, GetParam().picture), GetParam().shown);
}

// A picture with @E swaps the point and the comma, and 1234567.50 becomes 1.234.567,50. The sign
// needs a place of its own: -1.5 just fits "99.9", but -1234 needs five places where "9999.99" has
// four, hence stars. In "9,999" the unused comma's place can hold the sign, giving " -123". With
// @Z a zero becomes seven blanks, while 0.01 is still shown. Rounding -0.004 gives 0.00 without a
// sign.
INSTANTIATE_TEST_SUITE_P(Pictures, FormatCases, ::testing::Values(
    FormatCase{"@E999,999,999,999.99", d(123456750, 2), "      1.234.567,50"},
    FormatCase{"@E999,999,999,999.99", d(-123450, 2), "         -1.234,50"},
    FormatCase{"@E999,999,999,999.99", d(0, 2), "              0,00"},
    FormatCase{"9,999,999 bytes", d(1234, 0), "    1,234 bytes"},
    FormatCase{"9,999,999 bytes", d(12345678, 0), "********* bytes"},
    FormatCase{"9,999", d(-123, 0), " -123"},
    FormatCase{"99.9", d(123, 0), "**.*"},
    FormatCase{"99.9", d(-15, 1), "-1.5"},
    FormatCase{"9999.99", d(-1234, 0), "****.**"},
    FormatCase{"@Z 9999.99", d(0, 2), "       "},
    FormatCase{"@Z 9999.99", d(1, 2), "   0.01"},
    FormatCase{"9999999.99", d(5, 3), "      0.01"},
    FormatCase{"9999999.99", d(-4, 3), "      0.00"}));

// Here refused is what paste returns, not a count made by play.
struct PasteCase {
    const char* rule;
    std::string picture;
    std::string value;
    bool insert;
    std::string clip;
    std::string shown;
    int refused;
};

class TextPasteCases : public ::testing::TestWithParam<PasteCase> {};

TEST_P(TextPasteCases, PasteGoesThroughTheMask) {
    const PasteCase& c = GetParam();
    MaskBuffer b = MaskBuffer::forText(c.value, c.picture);
    // Must come before the checks below, which look at the buffer that the paste leaves. No key is
    // played first, so the clip goes in at the first place.
    EXPECT_EQ(b.paste(c.clip, c.insert), c.refused);
    EXPECT_EQ(b.buffer(), c.shown);
    // Holds even for 17/12/2026, which fills all ten places; typing the same digits would end
    // "past end".
    EXPECT_FALSE(b.typedOut()) << "a paste never moves on by itself";
}

// In " 17-12-2026 " the two dashes are refused but the digits still go in, and the outer blanks do
// not count. Text beyond the width is dropped without being counted: "abcdefgh" leaves ABCDE and
// 0. In insert mode "ab   " has three free places, so only x, y and z enter and give XYZAB. A tab
// or line break inside the clip is dropped uncounted, whereas a typed tab is refused.
const std::vector<PasteCase> kPasteCases = {
    PasteCase{"R14", "99/99/9999", "", false, "17/12/2026", "17/12/2026", 0},
    PasteCase{"R14", "99/99/9999", "", false, "17122026\r\n", "17/12/2026", 0},
    PasteCase{"R14", "99/99/9999", "", false, " 17-12-2026 ", "17/12/2026", 2},
    PasteCase{"R14", "99999-999", "", false, "01310-100", "01310-100", 0},
    PasteCase{"R14", "@!", "     ", false, "abcdefgh", "ABCDE", 0},
    PasteCase{"R14", "@!", "     ", false, "a\tb\r\nc", "ABC  ", 0},
    PasteCase{"R14", "@!", "ab   ", true, "xyz12", "XYZAB", 0},
    PasteCase{"R14", "@!", "abcde", true, "xyz", "ABCDE", 0},
    PasteCase{"R14", "@!", "     ", false, "   \r\n ", "     ", 0}};

INSTANTIATE_TEST_SUITE_P(Paste, TextPasteCases, ::testing::ValuesIn(kPasteCases));

// Here refused is 0 or -1: the clip is read as one number or rejected as a whole, so single
// characters are not counted.
struct NumberPasteCase {
    std::string clip;
    int refused;
    Decimal result;
};

class NumberPasteCases : public ::testing::TestWithParam<NumberPasteCase> {};

TEST_P(NumberPasteCases, PasteReadsTheWholeNumber) {
    const NumberPasteCase& c = GetParam();
    // Starts from 0.99, which none of the accepted rows gives, so finding 0.99 afterwards proves
    // that a rejected clip changed nothing.
    MaskBuffer b = MaskBuffer::forNumber(d(99, 2), "9999999.99");
    EXPECT_EQ(b.paste(c.clip, false), c.refused);
    EXPECT_EQ(b.numberValue(), c.result) << c.clip;
}

// With both separators present the later one marks the decimals, so "1.234,56" and "1,234.56" are
// the same amount. A separator that repeats groups thousands: "1.234.567" is 1234567. A single one
// marks decimals, so "1.005" is rounded to 1.01 and not read as 1005. A currency sign may stand
// before the number but not after it. "12345678" has eight integer digits for seven places and is
// rejected.
INSTANTIATE_TEST_SUITE_P(Paste, NumberPasteCases, ::testing::Values(
    NumberPasteCase{"1.234,56", 0, d(123456, 2)},
    NumberPasteCase{"1,234.56", 0, d(123456, 2)},
    NumberPasteCase{"12.5", 0, d(1250, 2)},
    NumberPasteCase{"12,5", 0, d(1250, 2)},
    NumberPasteCase{"1.234.567", 0, d(123456700, 2)},
    NumberPasteCase{" -7 \n", 0, d(-700, 2)},
    NumberPasteCase{"1.005", 0, d(101, 2)},
    NumberPasteCase{"R$ 1.234,56", 0, d(123456, 2)},
    NumberPasteCase{" 1234.56 ", 0, d(123456, 2)},
    NumberPasteCase{"1234,56", 0, d(123456, 2)},
    NumberPasteCase{"-R$ 5,00", 0, d(-500, 2)},
    NumberPasteCase{"US$ 10", 0, d(1000, 2)},
    NumberPasteCase{"R$", -1, d(99, 2)},
    NumberPasteCase{"12 R$", -1, d(99, 2)},
    NumberPasteCase{"abc", -1, d(99, 2)},
    NumberPasteCase{"1,2,3.4.5", -1, d(99, 2)},
    NumberPasteCase{"12345678", -1, d(99, 2)},
    NumberPasteCase{"99999999999999999999999", -1, d(99, 2)}));

// R16: a whole text given to a text field of digits (a port, a code, a
// postal code, a tax number), as a picker or the calculator gives it.
struct DigitsCase {
    const char* rule;
    // The three texts are filled in this order: the mask, the content before, and the text handed
    // over in one piece.
    std::string picture, value, given;
    // What assignDigits returns. On false, shown must equal the field as it was before.
    bool taken;
    std::string shown;  // the buffer afterwards
};

// A text that fits the mask as it stands is kept character for character, so "000123" keeps its
// zeros and "  587" its blanks. One that does not fit is read as a number: "0025,00" is too long
// for five places, becomes 25 and goes in from the left. That works only for whole numbers that
// are not negative and not too long, so 25.50 and -3 are refused.
const std::vector<DigitsCase> kDigitsCases = {
    {"R16", "99999", "25   ", "     25.00", true, "25   "},  // the calculator's text of 25
    {"R16", "99999", "", "587", true, "587  "},
    {"R16", "99999", "", "  587", true, "  587"},             // shown as given
    {"R16", "999999", "", "000123", true, "000123"},          // a code keeps its zeros
    {"R16", "99999", "", "0025,00", true, "25   "},
    {"R16", "99999999999999", "", "R$ 1.234,00", true, "1234          "},
    {"R16", "99999-999", "", "01310-100", true, "01310-100"},
    {"R16", "@R 99999-999", "", "01310100", true, "01310-100"},  // the stored form
    {"R16", "99999", "587  ", "25.50", false, "587  "},          // decimals it cannot hold
    {"R16", "99999", "587  ", "-3", false, "587  "},
    {"R16", "99999", "587  ", "123456", false, "587  "},         // more digits than places
    {"R16", "99999", "587  ", "abc", false, "587  "},
    {"R16", "99999-999", "", "0131-0100", false, "     -   "},
};

TEST(MaskDigits, AFieldOfDigitsTakesWhatItCanShowOrNothing) {
    for (const DigitsCase& c : kDigitsCases) {
        // All rows share one test, so this puts the mask and the given text into each failure
        // message.
        SCOPED_TRACE(c.picture + " <- '" + c.given + "'");
        MaskBuffer b = MaskBuffer::forText(c.value, c.picture);
        // A failure here ends the whole test, and the rows after it are not tried.
        ASSERT_TRUE(b.digitsOnly());
        EXPECT_EQ(b.assignDigits(c.given), c.taken);
        EXPECT_EQ(b.buffer(), c.shown);
    }
    // One place that is not a digit is enough to say no, as the X at the end of the last mask
    // shows. The date mask holds only digits and slashes and is still not a field of digits.
    for (const char* other : {"@!", "XXXXX", "99/99/9999", "(999) 9999-9999X"}) {
        MaskBuffer b = MaskBuffer::forText("     ", other);
        EXPECT_FALSE(b.digitsOnly()) << other;
    }
}

struct DateCase {
    const char* rule;
    std::string keys;
    bool valid;
};
// 29022024 passes because 2024 is a leap year and 29022026 fails because 2026 is not; April has no
// 31st, and day 00 does not exist. "12" and "1712" leave places blank, which is allowed only when
// the whole date is blank.
const std::vector<DateCase> kDateCases = {
    {"R11", "", true},          {"R11", "17122026", true}, {"R11", "29022024", true},
    {"R11", "29022026", false}, {"R11", "31042026", false}, {"R11", "12", false},
    {"R11", "1712", false},     {"R11", "00012026", false}};

TEST(MaskDates, BlankIsValidPartOrImpossibleIsNot) {
    for (const auto& c : kDateCases) {
        MaskBuffer b = MaskBuffer::forText("", "99/99/9999");
        // The count of refused keys is dropped: an impossible date is still typed without
        // complaint, and only dateValid tells.
        play(b, c.keys, false);
        EXPECT_EQ(b.dateValid(), c.valid) << c.keys;
    }
    EXPECT_TRUE(MaskBuffer::forText("", "99/9999").dateValid()) << "months are not dates";
    // The kind follows from the mask alone, as both values are empty here.
    EXPECT_EQ(MaskBuffer::forText("", "99/99/9999").kind(), MaskKind::Date);
    EXPECT_EQ(MaskBuffer::forText("", "99/9999").kind(), MaskKind::Text);
}

TEST(MaskBufferState, ReloadAndFocusRearmTheFirstKeyClear) {
    MaskBuffer b = MaskBuffer::forNumber(d(100, 2), "9999999.99");
    // After End the 5 still replaces the whole 1.00, so the buffer is edited before the reload.
    play(b, "{E}5", false);
    EXPECT_TRUE(b.edited());
    // Loading a value must also forget the edit, or numberValue could still answer from the typed
    // text.
    b.setNumber(d(4200, 2));
    EXPECT_FALSE(b.edited());
    EXPECT_EQ(b.buffer(), "     42.00");
    EXPECT_EQ(b.numberValue(), d(4200, 2));
    // Moves off the first place so that reset has a cursor to bring back; the 7 then replaces all
    // of 42.00 and starts at the left.
    b.right();
    b.reset();  // focus again
    play(b, "7", false);
    EXPECT_EQ(b.buffer(), "7      .  ");

    MaskBuffer t = MaskBuffer::forText("abc", "@!");
    // Goes from three to four characters, which a field of fixed width could not show.
    t.setText("wxyz");
    EXPECT_EQ(t.buffer(), "WXYZ") << "without a template the width follows the value";
    EXPECT_EQ(t.textValue(), "wxyz");
}

// Every rule of the header's table is shown by at least one case above, and
// every case names a rule of that table.
TEST(MaskRules, EveryRuleOfTheHeaderHasACase) {
    // Reads the header's source text at run time, so the source tree must be present where the
    // test runs.
    std::ifstream in(std::string(RV_SOURCE_DIR) + "/platform/ui/mask.h");
    ASSERT_TRUE(in);
    std::set<std::string> documented;
    // Matches only comment lines that begin with a rule number followed by a blank. A rule
    // mentioned inside a sentence is not taken for a definition.
    const std::regex rule(R"(^//\s+(R\d+)\s)");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        // The match points into line, so its text is copied into the set before the next getline
        // overwrites it.
        if (std::regex_search(line, m, rule)) documented.insert(m[1]);
    }
    // Reports plainly that the table was not recognised, for instance after a change of its
    // layout, before the sets are compared.
    ASSERT_GE(documented.size(), 10u);
    std::set<std::string> shown;
    // The five tables with a rule column are gathered here; a new one has to be added, or its
    // rules do not count.
    for (const auto& c : kTextCases) shown.insert(c.rule);
    for (const auto& c : kNumberCases) shown.insert(c.rule);
    for (const auto& c : kPasteCases) shown.insert(c.rule);
    for (const auto& c : kDateCases) shown.insert(c.rule);
    for (const auto& c : kDigitsCases) shown.insert(c.rule);
    // Fails in both directions: for a header rule without a row and for a row whose rule the
    // header does not have.
    EXPECT_EQ(shown, documented);
}

}  // namespace
}  // namespace rv
