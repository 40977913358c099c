#include <gtest/gtest.h>

#include "platform/text/cp1252.h"

using namespace rv;

TEST(Cp1252, AllBytesRoundTrip) {
    for (int b = 0; b < 256; ++b) {
        std::string one(1, char(b));
        EXPECT_EQ(utf8ToCp1252(cp1252ToUtf8(one)), one) << b;
    }
}

TEST(Cp1252, RefusesWhatItCannotHold) {
    EXPECT_THROW(utf8ToCp1252("\xe2\x82\xa1"), EncodingError);  // colon sign
    EXPECT_THROW(utf8ToCp1252("\xc3"), EncodingError);          // cut sequence
    EXPECT_EQ("Atenção"_cp, std::string("Aten\xe7\xe3o"));
    EXPECT_EQ(cp1252ToUtf8("\x80"), "\xe2\x82\xac");
}
