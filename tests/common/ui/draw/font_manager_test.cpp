#include "common/ui/draw/font_manager.h"

#include <cstring>
#include <string>

#include "tests/support/test_support.h"

namespace {

class FontManager : public ::testing::Test {
protected:
    int width(FontHandle h, const char16_t* text) {
        int w = 0, cell = 0;
        hostTextExtent(fonts.Entry(h)->font, text, static_cast<int>(std::char_traits<char16_t>::length(text)), &w,
                       &cell);
        return w;
    }
    CFontManager fonts;
};

TEST_F(FontManager, FamilyKeysSelectWeightAndItalicOfTheSystemFace) {
    struct Row {
        const char* key;
        int weight;
        bool italic;
    } table[] = {{"VL_GOTHIC_N", 400, false},
                 {"VL_GOTHIC_B", 700, false},
                 {"VERA_SANS_N", 400, true},
                 {"VERA_SANS_B", 700, true}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(table[i].key);
        const FontHandle h = fonts.Open(table[i].key);
        ASSERT_EQ(h, i);
        const FontFamily* family = fonts.Family(i);
        EXPECT_EQ(family->description.weight, table[i].weight);
        EXPECT_EQ(family->description.italic, table[i].italic);
        EXPECT_EQ(family->description.escapement, 0);
        const FontSizeEntry* entry = fonts.Entry(h);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->width, 14);
        EXPECT_EQ(entry->height, 14);
        EXPECT_EQ(entry->angle, 0u);
        // A character height of 14 pixels: the cell is taller by the leading.
        HostFontMetrics m{};
        hostFontGetMetrics(entry->font, &m);
        EXPECT_EQ(m.height - m.internalLeading, 14);
    }
    // Bold is wider; italic of the same weight is not.
    EXPECT_GT(width(1, u"WWWWWW"), width(0, u"WWWWWW"));
    EXPECT_EQ(width(2, u"WWWWWW"), width(0, u"WWWWWW"));
    EXPECT_EQ(width(3, u"WWWWWW"), width(1, u"WWWWWW"));
    for (const char* key : {"", "vl_gothic_n", "VL_GOTHIC", "VL_GOTHIC_N ", "Tahoma"}) EXPECT_EQ(fonts.Open(key), -1);
    EXPECT_EQ(fonts.Open(nullptr), -1);
}

TEST_F(FontManager, HandlesAreReusedInOrderAndTheTableGrows) {
    for (int i = 0; i < 10; ++i) ASSERT_EQ(fonts.Open("VL_GOTHIC_N"), i);
    EXPECT_EQ(fonts.HandleCount(), 10);
    fonts.Close(6);
    fonts.Close(2);
    EXPECT_EQ(fonts.Entry(2), nullptr);
    EXPECT_EQ(fonts.SetSize(2, 16, 16), -1);
    EXPECT_EQ(fonts.SetAngle(2, 30), -1);
    EXPECT_EQ(fonts.Open("VERA_SANS_B"), 2);
    EXPECT_EQ(fonts.Open("VERA_SANS_B"), 6);
    EXPECT_EQ(fonts.Open("VERA_SANS_B"), 10);
    for (FontHandle h : {-1, 11, 1000, INT32_MIN}) {
        fonts.Close(h);
        EXPECT_EQ(fonts.Entry(h), nullptr);
        EXPECT_EQ(fonts.SetSize(h, 16, 16), -1);
    }
}

TEST_F(FontManager, SizesAreCachedPerFamilyBySmallerSide) {
    const FontHandle a = fonts.Open("VL_GOTHIC_N"), b = fonts.Open("VL_GOTHIC_N"), c = fonts.Open("VL_GOTHIC_B");
    EXPECT_EQ(fonts.SetSize(a, 16, 16), 1);
    EXPECT_EQ(fonts.SetSize(a, 16, 16), 0);
    // Entries keep min(width, height) on both sides, so unequal sides always
    // report a change, though the entry is the same.
    const FontSizeEntry* sixteen = fonts.Entry(a);
    EXPECT_EQ(fonts.SetSize(a, 20, 16), 1);
    EXPECT_EQ(fonts.SetSize(a, 20, 16), 1);
    EXPECT_EQ(fonts.Entry(a), sixteen);
    EXPECT_EQ(sixteen->width, 16);
    // One entry per family and size.
    EXPECT_EQ(fonts.SetSize(b, 16, 30), 1);
    EXPECT_EQ(fonts.Entry(b), sixteen);
    EXPECT_EQ(fonts.SetSize(c, 16, 16), 1);
    EXPECT_NE(fonts.Entry(c), sixteen);
    EXPECT_NE(fonts.Entry(c)->font, sixteen->font);
    EXPECT_EQ(fonts.Family(0)->entries.size(), 2u);  // 14 and 16
    EXPECT_EQ(fonts.Family(1)->entries.size(), 2u);
    // Sizes no font can have fail and leave the handle as it was.
    for (int32_t size : {0, -5, INT32_MIN}) {
        EXPECT_EQ(fonts.SetSize(a, size, 20), -1) << size;
        EXPECT_EQ(fonts.SetSize(a, 70000, 70000), -1);
        EXPECT_EQ(fonts.Entry(a), sixteen);
    }
}

TEST_F(FontManager, AnglesPickOneOfSeventyTwoTurnedFonts) {
    const FontHandle h = fonts.Open("VL_GOTHIC_B");
    // Reference fonts: the entry's font after setting each multiple of 5.
    HostFont* turned[72];
    for (int i = 0; i < 72; ++i) {
        ASSERT_EQ(fonts.SetAngle(h, 5 * i), 1);
        turned[i] = fonts.Entry(h)->font;
        ASSERT_NE(turned[i], nullptr);
        if (i > 0) {
            ASSERT_NE(turned[i], turned[i - 1]);
        }
    }
    struct Row {
        int32_t angle;
        uint32_t reduced;
    } table[] = {{7, 7},      {360, 0},   {-90, 270},   {-1, 359},        {-360, 0},
                 {-725, 355}, {719, 359}, {3600005, 5}, {INT32_MIN, 232}, {INT32_MAX, 127}};
    for (const Row& r : table) {
        SCOPED_TRACE(r.angle);
        ASSERT_EQ(fonts.SetAngle(h, r.angle), 1);
        const FontSizeEntry* entry = fonts.Entry(h);
        EXPECT_EQ(entry->angle, r.reduced);
        EXPECT_EQ(entry->font, turned[r.reduced / 5]);
        EXPECT_EQ(entry->height, uiRotatedFontSize);
    }
}

TEST_F(FontManager, TurnedHandlesShareOneEntryUntilTheirSizeIsSet) {
    const FontHandle label = fonts.Open("VL_GOTHIC_B"), other = fonts.Open("VERA_SANS_N");
    const FontSizeEntry* bold14 = fonts.Entry(label);
    fonts.SetAngle(label, 30);
    fonts.SetAngle(other, 90);
    EXPECT_EQ(fonts.Entry(label), fonts.Entry(other));
    EXPECT_EQ(fonts.Entry(label)->angle, 90u);
    // Angle 0 keeps the turned (regular) font; setting the size returns to
    // the family's, even at the turned fonts' own size.
    fonts.SetAngle(label, 0);
    EXPECT_NE(fonts.Entry(label), bold14);
    EXPECT_EQ(fonts.SetSize(label, uiRotatedFontSize, uiRotatedFontSize), 1);
    EXPECT_EQ(fonts.Entry(label)->angle, 0u);
    EXPECT_EQ(fonts.Entry(label)->font, fonts.GetSize(fonts.Family(1), uiRotatedFontSize, uiRotatedFontSize)->font);
    EXPECT_EQ(fonts.SetSize(label, 14, 14), 1);
    EXPECT_EQ(fonts.Entry(label), bold14);
}

TEST(FontManagerSize, TurnedFontsTakeTheProgramsSize) {
    const int32_t saved = uiRotatedFontSize;
    uiRotatedFontSize = 16;
    {
        CFontManager fonts;
        const FontHandle h = fonts.Open("VL_GOTHIC_N");
        fonts.SetAngle(h, 45);
        const FontSizeEntry* entry = fonts.Entry(h);
        EXPECT_EQ(entry->width, 16);
        EXPECT_EQ(entry->height, 16);
        HostFontMetrics m{};
        hostFontGetMetrics(entry->font, &m);
        EXPECT_EQ(m.height - m.internalLeading, 16);
    }
    uiRotatedFontSize = saved;
    EXPECT_EQ(uiRotatedFontSize, 12);
}

// Every family, size and turn reads the font file through one descriptor,
// which goes with the last font, and the file is never mapped more than
// once: the programs hold some hundred fonts, and a mapping of its own per
// font made each of them fault in the file again.
TEST(FontManagerFile, EveryHandleSizeAndAngleReadsTheFontFileOnce) {
    const std::string file = hostFontFile();
    ASSERT_FALSE(file.empty());
    {
        CFontManager fonts;
        std::vector<FontHandle> handles;
        for (const char* key : uiFontFamilyKeys) {
            for (int32_t size : {10, 12, 14, 16, 20, 24, 32}) {
                const FontHandle h = fonts.Open(key);
                ASSERT_GE(h, 0);
                ASSERT_GE(fonts.SetSize(h, size, size), 0);
                handles.push_back(h);
            }
        }
        int w = 0, cell = 0;
        // Glyphs loaded in every face, the turned ones included.
        for (FontHandle h : handles) ASSERT_TRUE(hostTextExtent(fonts.Entry(h)->font, u"地図 Map", 6, &w, &cell));
        for (int32_t angle = 0; angle < 360; angle += UI_ROTATED_FONT_STEP) {
            ASSERT_EQ(fonts.SetAngle(handles[0], angle), 1);
            ASSERT_TRUE(hostTextExtent(fonts.Entry(handles[0])->font, u"京都駅", 3, &w, &cell));
        }
        EXPECT_LE(mappingsOfFile(file), 1);
        EXPECT_EQ(descriptorsOfFile(file), 1);
    }
    EXPECT_EQ(mappingsOfFile(file), 0);
    EXPECT_EQ(descriptorsOfFile(file), 0);
}

}  // namespace
