// The segment markup of button and label texts.
#include <gtest/gtest.h>

#include <string>

#include "common/ui/widgets/markup.h"

namespace {

// One row of the parsing table. The expected value is written positionally, so its eight numbers
// follow the member order of UiMarkup.
struct Case {
    const char16_t* text;
    UiMarkup expected;  // plain start, plain length, p start, s start, b start, p length, s length, b length
    const char* why;
};

TEST(Markup, ParsesSegmentsAndThePlainText) {
    // In the first row each closed segment costs its length plus three characters for the two
    // ampersands and the letter: 12 - (3 + 3) - (2 + 3) leaves a plain length of 1.
    const Case cases[] = {
        {u"&pNo.&5&skm&", {6, 1, 2, 9, 0, 3, 2, 0}, "p, plain, s"},
        {u"plain text", {0, 10, 0, 0, 0, 0, 0, 0}, "no ampersand"},
        {u"a&xb&c", {0, 6, 0, 0, 0, 0, 0, 0}, "another letter is plain text"},
        {u"&Pab&", {0, 5, 0, 0, 0, 0, 0, 0}, "letters are lower case"},
        {u"&pabc", {0, 5, 2, 0, 0, 0, 0, 0}, "not closed: start kept, plain is the whole text"},
        {u"&pab&&bcd&12", {10, 2, 2, 0, 7, 2, 0, 2}, "p and b before the plain text"},
        {u"12&skm&", {0, 2, 0, 4, 0, 0, 2, 0}, "s only"},
        {u"&bB&x", {4, 1, 0, 0, 2, 0, 0, 1}, "b only"},
        {u"&p&x&y", {5, 1, 2, 0, 0, 2, 0, 0}, "the closing ampersand is looked for from the segment's second character"},
        {u"&sab&&pcd", {0, 4, 7, 2, 0, 0, 2, 0}, "an unclosed segment ends the scan"},
        {u"&", {0, 1, 0, 0, 0, 0, 0, 0}, "a lone ampersand"},
        {u"", {0, 0, 0, 0, 0, 0, 0, 0}, "empty"},
    };
    for (const Case& c : cases) {
        UiMarkup m{};
        uiParseMarkup(c.text, static_cast<int32_t>(std::u16string(c.text).size()), &m);
        const UiMarkup& e = c.expected;
        // Comparing whole vectors makes a failure print the eight numbers together.
        EXPECT_EQ(std::vector<int32_t>({m.plainStart, m.plainLength, m.pStart, m.sStart, m.bStart, m.pLength,
                                        m.sLength, m.bLength}),
                  std::vector<int32_t>({e.plainStart, e.plainLength, e.pStart, e.sStart, e.bStart, e.pLength,
                                        e.sLength, e.bLength}))
            << c.why;
    }
    // Starting from ones shows that the parser writes the result even for a null text, instead of
    // returning early and leaving old values.
    UiMarkup m{1, 1, 1, 1, 1, 1, 1, 1};
    uiParseMarkup(nullptr, 5, &m);
    EXPECT_EQ(m.plainLength, 0) << "a null text parses as empty";
}

TEST(Markup, SlicesNeverReachPastTheText) {
    // A letter used twice leaves a plain text that would run past the end.
    const std::u16string text = u"&pab&&pcd&";
    UiMarkup m{};
    uiParseMarkup(text.data(), static_cast<int32_t>(text.size()), &m);
    // If the plain range stayed inside the text, the next check would prove nothing, so the test
    // stops here.
    ASSERT_GT(m.plainStart + m.plainLength, static_cast<int32_t>(text.size()));
    const char16_t* slice = nullptr;
    EXPECT_EQ(uiMarkupSlice(text.data(), static_cast<int32_t>(text.size()), m.plainStart, m.plainLength, &slice), 0);
    EXPECT_EQ(uiMarkupSlice(text.data(), 10, 7, 2, &slice), 2);
    EXPECT_EQ(std::u16string(slice, 2), u"cd");
    // Only 10 - 8 = 2 characters remain from index 8, so the requested 5 become 2. A negative
    // start or a null text gives 0 instead.
    EXPECT_EQ(uiMarkupSlice(text.data(), 10, 8, 5, &slice), 2) << "cut at the end";
    EXPECT_EQ(uiMarkupSlice(text.data(), 10, -1, 3, &slice), 0);
    EXPECT_EQ(uiMarkupSlice(nullptr, 10, 0, 3, &slice), 0);
}

}  // namespace
