#include "platform/crypto/crypto.h"

#include <gtest/gtest.h>

using namespace rv::crypto;

TEST(Crypto, KnownVectors) {
    // RFC 4231, case 2; RFC 7914 section 11 style PBKDF2-HMAC-SHA256 (1 and 2 iterations).
    EXPECT_EQ(toHex(hmacSha256("Jefe", "what do ya want for nothing?")),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(toHex(pbkdf2Sha256("password", "salt", 1)),
              "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
    EXPECT_EQ(toHex(pbkdf2Sha256("password", "salt", 2)),
              "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43");
}

TEST(Crypto, Base64AndHexTexts) {
    struct Case { std::string bytes, b64, hex; } cases[] = {
        {"", "", ""},
        {"f", "Zg==", "66"},
        {"fo", "Zm8=", "666f"},
        {"foo", "Zm9v", "666f6f"},
        {std::string("\x00\xff\x10", 3), "AP8Q", "00ff10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(toBase64(c.bytes), c.b64);
        EXPECT_EQ(toHex(c.bytes), c.hex);
        std::string back;
        if (c.b64.empty()) continue;
        ASSERT_TRUE(fromBase64(c.b64, back));
        EXPECT_EQ(back, c.bytes);
    }
    std::string out;
    EXPECT_FALSE(fromBase64("", out));
    EXPECT_FALSE(fromBase64("Zm9", out));
    EXPECT_FALSE(fromBase64("Zm9*", out));
}

TEST(Crypto, RandomAndComparison) {
    std::string a = randomBytes(32), b = randomBytes(32);
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
    EXPECT_TRUE(constantTimeEquals(a, a));
    EXPECT_FALSE(constantTimeEquals(a, b));
    EXPECT_FALSE(constantTimeEquals("abc", "ab"));
}
