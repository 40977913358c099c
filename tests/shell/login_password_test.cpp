/*
 * Works up from the parts of a stored password to the login decision: the scrambling, the
 * 15-character text fed to it, the scheme that supplies its keys, then the check of a typed
 * password against a record. A record may carry a hash in HSH or a scrambled value in SEN under
 * one of two keys, and the outcome tells the forms apart. The clock goes in as a plain value, so
 * codes that depend on the hour come out the same on each run. One test changes the shared Runtime
 * and resets it at both ends; the others work on values of their own.
 */
#include <gtest/gtest.h>

#include "framework/password.h"
#include "platform/crypto/crypto.h"
#include "shell/login_password.h"

using namespace rv;

namespace {

DateTime at(int y, int m, int d, int h, int min = 0) {
    DateTime t;
    t.date = Ymd{y, m, d};
    t.hour = h;
    t.minute = min;
    return t;
}

// The reference codes further down were computed from this exact text, so changing it invalidates
// them.
const char* kSecret = "segredo-da-instalacao";

// Scheme number first, then the current key, then the older one. Swapping the keys would turn the
// CTR_USU cases of the table around.
PasswordScheme scheme() { return PasswordScheme{1, "WYK", "VJ"}; }

}  // namespace

TEST(LoginScrambler, KnownValuesAndRoundTrips) {
    // By hand: L = 2; 'A'^2 = 0x43, ^'K' = 0x08; 'B'^2 = 0x40, rotl 1 = 0x80, ^'K' = 0xCB.
    EXPECT_EQ(crypto::toHex(scrambleText("AB", "K")), "08cb");
    // With no key the last XOR drops out, which leaves the intermediate bytes worked out above:
    // 0x43 and 0x80.
    EXPECT_EQ(crypto::toHex(scrambleText("AB")), "4380");
    EXPECT_EQ(scrambleText(""), "");
    EXPECT_EQ(crypto::toHex(scrambleText("ANAAB     C  B ", "WYK")), "19db72258dae9cce64096832a5f080");

    // The lengths sit on both sides of 8, the bits in a byte being rotated, and of 256, where the
    // length no longer fits in one byte.
    for (std::size_t n : {1u, 7u, 8u, 9u, 15u, 255u, 256u, 300u}) {
        std::string t;
        // 37 is odd, so 256 consecutive steps reach each byte value once, zero included; the text
        // must therefore be handled by size, not by a terminator.
        for (std::size_t i = 0; i < n; ++i) t += char((i * 37 + n) & 0xFF);
        for (const char* k : {"", "VJ", "WYK"}) {
            std::string s = scrambleText(t, k);
            ASSERT_EQ(s.size(), t.size());
            EXPECT_EQ(unscrambleText(s, k), t) << "n=" << n << " key=" << k;
        }
    }
}

TEST(LoginScheme, PlainTextOfAShortNameAndPassword) {
    // The layout is name 1-3, password 1-2, name 4-8, password 3-5, password 2, name 5, with short
    // values padded by blanks. For ROBERTO1 and XYZWV that is ROB, XY, ERTO1, ZWV, Y, R: 15
    // characters, the width of SEN.
    EXPECT_EQ(schemePlainText("ANA", "ABC"), "ANAAB     C  B ");
    EXPECT_EQ(schemePlainText("ROBERTO1", "XYZWV"), "ROBXYERTO1ZWVYR");
    EXPECT_EQ(schemeStoredValue("ANA", "ABC", "WYK"), scrambleText("ANAAB     C  B ", "WYK"));
}

TEST(LoginScheme, SchemeComesFromWctrUsuAndSettings) {
    // Settings live in the shared Runtime, so it is reset here and again at the end; otherwise the
    // keys set below would reach other tests.
    Runtime::reset();
    EXPECT_EQ(defaultWCTR_USU(), "01WYK");
    rt().settings.set(kSettingSchemeKey, "QPR");
    rt().settings.set(kSettingOlderKey, "ZZ");
    rt().WCTR_USU = defaultWCTR_USU();
    PasswordScheme s = passwordScheme();
    EXPECT_EQ(s.number, 1);
    EXPECT_EQ(s.currentKey, "QPR");
    EXPECT_EQ(s.olderKey, "ZZ");
    EXPECT_EQ(defaultPassword(), "KRQZT");
    // A configured default password takes precedence over the built-in one returned just before.
    rt().settings.set(kSettingDefaultPassword, "ABCDE");
    EXPECT_EQ(defaultPassword(), "ABCDE");
    Runtime::reset();
}

// TESTA's password check as a table: stored record, typed password, outcome.
TEST(LoginCheck, CaseTable) {
    const DateTime now = at(2026, 12, 17, 5, 30);
    const std::string reset = resetCode(now, kSecret);
    // Only the hour differs from the other code in a way that counts: 5:30 against 6:00 on the
    // same day.
    const std::string resetOtherHour = resetCode(at(2026, 12, 17, 6), kSecret);
    ASSERT_NE(reset, resetOtherHour);
    const std::string anaHash = hashPassword("ABC", 1000);
    const std::string mgrHash = hashPassword("SENHA", 1000);
    const std::string dirHash = hashPassword("XYZ", 1000);
    const std::string sp = std::string(15, ' ');
    const std::string senAnaNew = schemeStoredValue("ANA", "ABC", "WYK");
    // The same name and password under the older key. Records with CTR_USU 0 are compared with
    // this form, those with 1 with the form above.
    const std::string senAnaOld = schemeStoredValue("ANA", "ABC", "VJ");

    // The record is filled in the order USU, SEN, CTR_USU, HSH. PassedOldForm means the password
    // is right but still held scrambled, which lets the login rewrite it hashed.
    struct Case {
        const char* what;
        UserPassword rec;
        std::string typed;
        LoginCheck expect;
    };
    // A filled HSH decides alone, so a blank SEN beside it does not admit a blank password. With
    // HSH empty, a blank SEN admits only a blank password, and not for MANAGER, who passes with a
    // blank one only if an empty password was stored scrambled.
    const Case cases[] = {
        {"hashed, right", {"ANA     ", hashedSenFiller(), 1, anaHash}, "ABC  ", LoginCheck::Passed},
        {"hashed, wrong", {"ANA     ", hashedSenFiller(), 1, anaHash}, "ABD  ", LoginCheck::Refused},
        {"hashed, blank", {"ANA     ", hashedSenFiller(), 1, anaHash}, "     ", LoginCheck::Refused},
        {"hashed, SEN blank, typed blank", {"ANA     ", sp, 1, anaHash}, "", LoginCheck::Refused},
        {"hashed, padded field", {"ANA     ", hashedSenFiller(), 1, anaHash + "    "}, "ABC", LoginCheck::Passed},
        {"current key, right", {"ANA     ", senAnaNew, 1, ""}, "ABC  ", LoginCheck::PassedOldForm},
        {"current key, wide SEN", {"ANA     ", senAnaNew + "     ", 1, ""}, "ABC", LoginCheck::PassedOldForm},
        {"current key, wrong", {"ANA     ", senAnaNew, 1, ""}, "ABX  ", LoginCheck::Refused},
        {"current key, blank typed", {"ANA     ", senAnaNew, 1, ""}, "     ", LoginCheck::Refused},
        {"older key, right", {"ANA     ", senAnaOld, 0, ""}, "ABC  ", LoginCheck::PassedOldForm},
        {"older key expected for CTR 0", {"ANA     ", senAnaNew, 0, ""}, "ABC  ", LoginCheck::Refused},
        {"blank SEN, blank typed", {"BETO    ", sp, 1, ""}, "     ", LoginCheck::Passed},
        {"blank SEN, typed something", {"BETO    ", sp, 1, ""}, "X    ", LoginCheck::Refused},
        {"MANAGER blank SEN, blank typed", {"MANAGER ", sp, 1, ""}, "     ", LoginCheck::Refused},
        {"MANAGER stored empty, blank typed",
         {"MANAGER ", schemeStoredValue("MANAGER", "", "WYK"), 1, ""}, "     ", LoginCheck::PassedOldForm},
        {"MANAGER hashed, right", {"MANAGER ", hashedSenFiller(), 1, mgrHash}, "SENHA", LoginCheck::Passed},
        {"MANAGER reset code", {"MANAGER ", hashedSenFiller(), 1, mgrHash}, reset, LoginCheck::ResetCode},
        {"MANAGER reset code of another hour", {"MANAGER ", hashedSenFiller(), 1, mgrHash}, resetOtherHour,
         LoginCheck::Refused},
        {"MANAGER2 is not the administrator", {"MANAGER2", hashedSenFiller(), 1, mgrHash}, reset,
         LoginCheck::Refused},
        {"DIRETOR own password", {"DIRETOR ", hashedSenFiller(), 1, dirHash}, "XYZ  ", LoginCheck::Passed},
        {"DIRETOR has no reset code", {"DIRETOR ", hashedSenFiller(), 1, dirHash}, reset, LoginCheck::Refused},
        {"DIRETOR old form", {"DIRETOR ", schemeStoredValue("DIRETOR", "XYZ", "WYK"), 1, ""}, "XYZ",
         LoginCheck::PassedOldForm},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checkLogin(c.rec, c.typed, scheme(), now, kSecret), c.expect) << c.what;
    }
    // Without an installation secret there is no reset code at all.
    EXPECT_EQ(resetCode(now, ""), "");
    // Trailing blanks do not count, so five blanks amount to an empty text, which is also what
    // resetCode gives without a secret. The two must not be taken as a match.
    EXPECT_EQ(checkLogin({"MANAGER ", hashedSenFiller(), 1, mgrHash}, "     ", scheme(), now, ""),
              LoginCheck::Refused);
}

TEST(LoginCheck, ResetCodeIsFixedForAClockAndSecret) {
    // Reference values from an independent HMAC-SHA256 (Python's hmac module).
    EXPECT_EQ(resetCode(at(2026, 12, 17, 5, 0), kSecret), "M77D6");
    // Minutes do not enter the code: 5:00 and 5:59 agree, while 6:00 gives another.
    EXPECT_EQ(resetCode(at(2026, 12, 17, 5, 59), kSecret), "M77D6");
    EXPECT_EQ(resetCode(at(2026, 12, 17, 6, 0), kSecret), "RW7K8");
    EXPECT_NE(resetCode(at(2026, 12, 17, 5, 0), "outro"), "M77D6");
    EXPECT_TRUE(isResetCode("M77D6", at(2026, 12, 17, 5, 10), kSecret));
    // The whole code is required; its first four characters are not enough.
    EXPECT_FALSE(isResetCode("M77D", at(2026, 12, 17, 5, 10), kSecret));
    const std::string s = newResetSecret();
    EXPECT_EQ(s.size(), 64u);
    EXPECT_NE(s, newResetSecret());
}

// What storedPasswordFields returns must work as a record straight away. The trailing blank of
// "NOVA " is dropped before hashing, so "NOVA" verifies.
TEST(LoginCheck, StoredFieldsVerifyAndRefuseEmpty) {
    StoredPassword f = storedPasswordFields("NOVA ", scheme());
    EXPECT_EQ(f.SEN, hashedSenFiller());
    EXPECT_EQ(f.CTR_USU, 1);
    EXPECT_EQ(checkLogin({"ANA", f.SEN, f.CTR_USU, f.HSH}, "NOVA", scheme(), at(2026, 1, 1, 1), kSecret),
              LoginCheck::Passed);
    // A leading blank is part of the password, as in the old form.
    EXPECT_EQ(checkLogin({"ANA", f.SEN, f.CTR_USU, f.HSH}, " NOVA", scheme(), at(2026, 1, 1, 1), kSecret),
              LoginCheck::Refused);
    // Blanks alone count as empty, and both throw rather than produce a hash.
    EXPECT_THROW(storedPasswordFields("     ", scheme()), std::invalid_argument);
    EXPECT_THROW(storedPasswordFields("", scheme()), std::invalid_argument);
    // The filler is no old-form value of any password for that user.
    EXPECT_NE(schemeStoredValue("ANA", "NOVA", "WYK"), f.SEN);
}

// Trailing blanks are padding but leading ones count, so " MANAGER" is an ordinary user. Anything
// starting with DIRETOR logs on as MANAGER, DIRETORA included, though isManager stays false for
// it. The resulting name is padded to 8 characters.
TEST(LoginNames, ManagerExactDiretorAndSafeCodes) {
    struct {
        const char* name;
        bool manager;
        const char* logsOnAs;
    } cases[] = {
        {"MANAGER ", true, "MANAGER "}, {"MANAGER", true, "MANAGER "},  {"MANAGER2", false, "MANAGER2"},
        {"MANAGE  ", false, "MANAGE  "}, {"DIRETOR ", false, "MANAGER "}, {"DIRETORA", false, "MANAGER "},
        {"DIRETO  ", false, "DIRETO  "}, {" MANAGER", false, " MANAGER"}, {"ANA     ", false, "ANA     "},
    };
    for (auto& c : cases) {
        EXPECT_EQ(isManager(c.name), c.manager) << c.name;
        EXPECT_EQ(loginUserName(c.name), c.logsOnAs) << c.name;
    }
    // The code becomes a file name, as in ANA.USU, so dots, slashes and inner or leading blanks
    // are refused. ROBERTO12 fails for its length: 9 characters against the 8 of USU.
    EXPECT_TRUE(isSafeUserCode("ANA     "));
    EXPECT_TRUE(isSafeUserCode("ROBERTO1"));
    EXPECT_FALSE(isSafeUserCode("        "));
    EXPECT_FALSE(isSafeUserCode("../X    "));
    EXPECT_FALSE(isSafeUserCode("ANA.B   "));
    EXPECT_FALSE(isSafeUserCode(" ANA    "));
    EXPECT_FALSE(isSafeUserCode("ANA MARI"));
    EXPECT_FALSE(isSafeUserCode("ROBERTO12"));
}
