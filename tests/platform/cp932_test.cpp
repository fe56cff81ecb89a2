#include "platform/text/cp932.h"

#include <gtest/gtest.h>

TEST(Cp932, LeadBytes) {
    const char* s = "表";  // 0x95 0x5C: the trail byte is a backslash
    EXPECT_TRUE(plat::IsLeadByte(static_cast<unsigned char>(s[0])));
    EXPECT_EQ(0x5C, static_cast<unsigned char>(s[1]));
    EXPECT_FALSE(plat::IsLeadByte('A'));
    EXPECT_FALSE(plat::IsLeadByte(0xA6));  // half-width katakana is one byte
}
