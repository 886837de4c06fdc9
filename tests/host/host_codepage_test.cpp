#include "host/host_codepage.h"

#include <gtest/gtest.h>

namespace {

// "ソ表" in code page 932: both characters end in the byte 0x5C, which
// alone would be a backslash.
const char kSoHyo[] = "\x83\x5C\x95\x5C";

TEST(HostCodepage, TrailBytesAreNotSeparators) {
    std::u16string wide;
    ASSERT_TRUE(hostCp932ToUtf16(kSoHyo, 4, &wide));
    EXPECT_EQ(wide, u"\u30BD\u8868");
    std::string back;
    ASSERT_TRUE(hostUtf16ToCp932(wide.data(), wide.size(), &back));
    EXPECT_EQ(back, std::string(kSoHyo, 4));
}

TEST(HostCodepage, HalfWidthKanaAndAscii) {
    std::u16string wide;
    ASSERT_TRUE(hostCp932ToUtf16("\xB1\xDC a\\", 5, &wide));
    EXPECT_EQ(wide, u"\uFF71\uFF9C a\\");
    ASSERT_TRUE(hostCp932ToUtf16("", 0, &wide));
    EXPECT_TRUE(wide.empty());
}

TEST(HostCodepage, RefusesWhatDoesNotConvert) {
    std::u16string wide = u"old";
    EXPECT_FALSE(hostCp932ToUtf16("\x83", 1, &wide));  // a lead byte cut short
    EXPECT_TRUE(wide.empty());
    std::string narrow;
    const char16_t emoji[] = u"\U0001F600";
    EXPECT_FALSE(hostUtf16ToCp932(emoji, 2, &narrow));
}

}  // namespace
