/*
 * Checks the text conversions and the ordered lookups: decoding one UTF-8 code point, encoding it
 * as UTF-16, converting whole strings into a limited buffer, comparing by code unit, and binary
 * search with a caller's comparator. The functions under test take pointers with explicit lengths;
 * convert and cmp wrap two of them so that cases can be written with plain strings. The cases keep
 * to the edges: cut input, full buffers, empty or negative counts.
 */
#include <cstring>

#include "common/platform/platform.h"
#include "tests/support/test_support.h"

namespace {

// The capacity includes the terminator: with 4, "ABCD" comes out as "ABC". The returned count
// leaves the terminator out, so it is also the terminator's index.
std::u16string convert(const std::string& in, int capacity) {
    // Filled with a non-zero unit, so that a missing terminator cannot pass as one.
    std::vector<char16_t> out(static_cast<size_t>(capacity) + 1, u'#');
    int n = platUtf8ToUtf16(in.data(), static_cast<int>(in.size()), out.data(), capacity);
    EXPECT_EQ(out[static_cast<size_t>(n)], 0) << "always terminated";
    return std::u16string(out.data(), static_cast<size_t>(n));
}

TEST(PlatText, DecodeTable) {
    struct Row {
        const char* bytes;
        int available;
        int length;
        uint32_t codePoint;
    } rows[] = {
        {"A", 1, 1, 0x41},
        {"\xC3\xA9", 2, 2, 0xE9},
        {"\xE3\x81\x82", 3, 3, 0x3042},
        {"\xF0\x9F\x98\x80", 4, 4, 0x1F600},
        {"\xC0\x80", 2, 2, 0},            // overlong forms are not checked here
        {"\x80", 1, 0, 0},                // stray continuation
        {"\xF8\x80\x80\x80\x80", 5, 0, 0},
        {"\xE3\x81", 2, 0, 0},            // cut short
        {"\xE3\x81\x82", 2, 0, 0},        // fewer bytes available than needed
        {"\xE3\x41\x82", 3, 0, 0},        // bad continuation
        {"A", 0, 0, 0},
    };
    for (const Row& r : rows) {
        // No row expects this value, so a decoder that returned a length without storing a code
        // point would fail.
        uint32_t cp = 0xFFFFFFFF;
        int n = platUtf8Decode(reinterpret_cast<const uint8_t*>(r.bytes), r.available, &cp);
        EXPECT_EQ(n, r.length) << r.bytes;
        // A length of 0 means the bytes were refused, and the code point is then left unchecked.
        if (n) {
            EXPECT_EQ(cp, r.codePoint);
        }
    }
}

TEST(PlatText, EncodeUtf16) {
    char16_t out[2];
    // The result is the number of units written, and 0 when the code point does not fit.
    EXPECT_EQ(platCodePointToUtf16(0x41, out, 0), 0);
    EXPECT_EQ(platCodePointToUtf16(0xFFFF, out, 1), 1);
    EXPECT_EQ(out[0], 0xFFFF);
    EXPECT_EQ(platCodePointToUtf16(0x1F600, out, 1), 0);
    EXPECT_EQ(platCodePointToUtf16(0x1F600, out, 2), 2);
    // 0x1F600 - 0x10000 = 0xF600; its upper ten bits, 0x3D, are added to 0xD800 and its lower ten,
    // 0x200, to 0xDC00.
    EXPECT_EQ(out[0], 0xD83D);
    EXPECT_EQ(out[1], 0xDE00);
}

TEST(PlatText, ConversionStopsAtCapacityAndInvalidInput) {
    EXPECT_EQ(convert("ABCD", 4), u"ABC");
    EXPECT_EQ(convert("ABCD", 5), u"ABCD");
    // The literal is split because C and D would otherwise be read as more hex digits of the
    // escape. Text before the bad byte is kept.
    EXPECT_EQ(convert("AB\xFF" "CD", 10), u"AB");
    EXPECT_EQ(convert("\xE6\x97\xA5\xE6\x9C\xAC", 10), u"\u65E5\u672C");
    // A surrogate pair needs two units: with room for one it stops before it.
    EXPECT_EQ(convert("A\xF0\x9F\x98\x80", 3), u"A");
    EXPECT_EQ(convert("A\xF0\x9F\x98\x80", 4), u"A\U0001F600");
    EXPECT_EQ(convert("", 4), u"");
    char16_t one[1] = {u'#'};
    // Room for one unit is taken by the terminator, so no text is converted.
    EXPECT_EQ(platUtf8ToUtf16("abc", 3, one, 1), 0);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(platUtf8ToUtf16("abc", -1, one, 1), 0);
}

int cmp(const std::u16string& a, const std::u16string& b) {
    return platCompareUtf16(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()));
}

TEST(PlatText, CompareTable) {
    EXPECT_EQ(cmp(u"abc", u"abc"), 0);
    EXPECT_EQ(cmp(u"ab", u"abc"), -1);
    EXPECT_EQ(cmp(u"abc", u"ab"), 1);
    EXPECT_EQ(cmp(u"abd", u"abc"), 1);
    EXPECT_EQ(cmp(u"", u""), 0);
    // Units compare unsigned: 0x8000 orders after 0x7FFF.
    EXPECT_EQ(cmp(u"\u8000", u"\u7FFF"), 1);
    // Full-width A compares as its unit 0xFF21, above 'Z' at 0x5A; width is not folded.
    EXPECT_EQ(cmp(u"\uFF21", u"Z"), 1);
}

TEST(PlatText, CompareNLimitsTheUnits) {
    std::u16string a = u"abX", b = u"abY";
    EXPECT_EQ(platCompareUtf16N(a.data(), 3, b.data(), 3, 2), 0);
    EXPECT_EQ(platCompareUtf16N(a.data(), 3, b.data(), 3, 3), -1);
    // Prefix test: limit = key length.
    std::u16string key = u"ab", name = u"abcdef";
    EXPECT_EQ(platCompareUtf16N(key.data(), 2, name.data(), 6, 2), 0);
    EXPECT_EQ(platCompareUtf16N(name.data(), 6, key.data(), 2, 2), 0);
    // The one-unit string ends before the limit of 2 is reached, so it orders first as in a full
    // comparison.
    EXPECT_EQ(platCompareUtf16N(u"a", 1, name.data(), 6, 2), -1);
}

// The key comes first and the element second. Comparing instead of subtracting avoids overflow for
// values far apart.
int compareInt(const void* key, const void* element) {
    int k = *static_cast<const int*>(key), e = *static_cast<const int*>(element);
    return k < e ? -1 : k > e ? 1 : 0;
}

TEST(PlatSearch, BinarySearch) {
    const int values[] = {1, 3, 5, 7, 9, 11};
    for (int i = 0; i < 6; ++i) {
        const void* hit = platBinarySearch(&values[i], values, 6, sizeof(int), compareInt);
        EXPECT_EQ(hit, &values[i]);
    }
    // Misses below the first element, between two elements and above the last.
    for (int miss : {0, 2, 12, -100}) EXPECT_EQ(platBinarySearch(&miss, values, 6, sizeof(int), compareInt), nullptr);
    // Static so that the lambda can count without a capture and still convert to a function
    // pointer; set to zero again in case the test is repeated in one process.
    static int calls = 0;
    calls = 0;
    // It calls everything equal, so a search that looked at even one element would report a hit.
    auto counting = [](const void*, const void*) -> int { ++calls; return 0; };
    int key = 1;
    EXPECT_EQ(platBinarySearch(&key, values, 0, sizeof(int), counting), nullptr);
    EXPECT_EQ(platBinarySearch(&key, values, -5, sizeof(int), counting), nullptr);
    EXPECT_EQ(calls, 0);
    // A key below the first element drives the upper bound below zero.
    const int one[] = {5};
    EXPECT_EQ(platBinarySearch(&key, one, 1, sizeof(int), compareInt), nullptr);
}

}  // namespace
