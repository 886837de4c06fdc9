/*
 * Pins what the map style answers for given schemes, scales and class numbers. The fixture loads
 * one CSchemedMapStyle and sets it to day; a test then changes scheme or scale and reads style
 * records through getters that fill in a pointer. Many expected values are literals, so a change
 * to the style's tables has to be repeated here. Class numbers beyond a table are tried as well,
 * since they must lead to a default record.
 */
#include "cycling/map/render/map_style.h"

#include <sstream>

#include "cycling/map/archive/map_genre_icons.h"
#include "tests/cycling/map/render/render_fixture.h"

namespace {

// Every test starts from a freshly loaded style in the day scheme. No scale is chosen here, so a
// test that depends on road widths has to call SetScale first.
class MapStyle : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        ASSERT_EQ(style.Load(&surface), 0);
        style.SetScheme(MAP_SCHEME_DAY);
    }
    // "inner.outer" road widths of classes 0 to 10 at the current scale.
    std::string roadWidths() {
        // Puts the widths of all eleven classes into one string, so that a whole scale can be
        // compared at once and a failure prints the full row.
        std::ostringstream s;
        for (uint32_t c = 0; c < 11; ++c) {
            const MapLineStyle *inner = nullptr, *outer = nullptr;
            style.GetRoadInnerStyle(c, &inner);
            style.GetRoadOuterStyle(c, &outer);
            s << (c ? " " : "") << inner->width << "." << outer->width;
            // What the drawer asks before it draws must agree with the widths.
            EXPECT_EQ(style.IsRoadClassDrawn(c), inner->width != 0) << c;
            // A pair such as 0.1 has a casing but no inner line: the class counts as not drawn and
            // still has an outer line.
            EXPECT_EQ(style.HasRoadOuter(c), outer->width > inner->width) << c;
        }
        return s.str();
    }

    // Declared before style and so destroyed after it; style was loaded with this surface's
    // address.
    CSurface surface;
    CSchemedMapStyle style;
};

TEST(MapLadder, ScalesAndIndexesAtTheEnds) {
    EXPECT_EQ(CMapStyle::ScaleAt(0), 20000000u);
    EXPECT_EQ(CMapStyle::ScaleAt(13), 1000u);
    // Positions outside the ladder are held at its ends: 20 gives the last scale, 1000, and -1 the
    // first, 20000000.
    EXPECT_EQ(CMapStyle::ScaleAt(20), 1000u);
    EXPECT_EQ(CMapStyle::ScaleAt(-1), 20000000u);
    // 99 is held at the finest step too, and its detail level is 0; higher levels belong to
    // coarser scales.
    EXPECT_EQ(CMapStyle::DetailLevelAt(99), 0u);
    // Every ladder scale finds itself.
    for (int32_t i = 0; i < MAP_LADDER_LENGTH; ++i) EXPECT_EQ(CMapStyle::LadderIndex(CMapStyle::ScaleAt(i)), i);
}

// Every scale in both views: the ladder index, the detail level, whether
// route numbers show, and the road widths of each class.
TEST_F(MapStyle, ScaleChoicesInPlanAndBirdsEyeView) {
    // Each string lists classes 0 to 10 in order. At this level only classes 1 and 2 have a width,
    // 1 inside a casing of 3.
    const char* const coarse = "0.0 1.3 1.3 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0";
    const char* const regional = "0.0 1.3 1.3 1.3 0.0 0.0 0.0 0.0 0.0 0.0 0.0";
    // Classes 4, 5 and 10 join here, and 6 and 7 in the next string.
    const char* const district = "0.0 1.3 1.3 1.3 1.3 1.3 0.0 0.0 0.0 0.0 1.3";
    const char* const town = "0.0 1.3 1.3 1.3 1.3 1.3 1.3 1.3 0.0 0.0 1.3";
    // From here on the roads grow as well, to 2 in 4 and then 3 in 5. Class 8 gets a casing
    // without an inner line, and in the last string classes 0 and 9 do too.
    const char* const quarter = "0.0 2.4 2.4 2.4 2.4 2.4 2.4 2.4 0.1 0.0 2.4";
    const char* const street = "0.1 3.5 3.5 3.5 3.5 3.5 3.5 3.5 0.1 0.1 3.5";
    // Several rows sit right beside a switch. 7500 is half-way between 10000 and 5000 and gives
    // index 11, while 7501 stays at 10. The detailed flag does not follow the index: 10001 and
    // 10000 both give index 10, but only 10000 is detailed. In the bird's-eye rows 5000 counts as
    // 10000 and so gives index 10 as well.
    struct Case {
        uint32_t scale;
        int32_t view;
        int32_t index;
        uint32_t level;
        bool detailed;
        const char* roads;
    } cases[] = {
        {UINT32_MAX, MAP_VIEW_PLAN, 0, 4, false, coarse},
        {20000000, MAP_VIEW_PLAN, 0, 4, false, coarse},
        {15000000, MAP_VIEW_PLAN, 1, 4, false, coarse},  // a midpoint goes to the finer step
        {15000001, MAP_VIEW_PLAN, 0, 4, false, coarse},
        {10000000, MAP_VIEW_PLAN, 1, 4, false, coarse},
        {5000000, MAP_VIEW_PLAN, 2, 4, false, coarse},
        {2000000, MAP_VIEW_PLAN, 3, 3, false, coarse},
        {1000000, MAP_VIEW_PLAN, 4, 3, false, coarse},
        {500000, MAP_VIEW_PLAN, 5, 2, false, regional},
        {250000, MAP_VIEW_PLAN, 6, 2, false, district},
        {100000, MAP_VIEW_PLAN, 7, 1, false, district},
        {50000, MAP_VIEW_PLAN, 8, 1, false, town},
        {20000, MAP_VIEW_PLAN, 9, 0, false, quarter},
        {10001, MAP_VIEW_PLAN, 10, 0, false, street},
        {10000, MAP_VIEW_PLAN, 10, 0, true, street},
        {7501, MAP_VIEW_PLAN, 10, 0, true, street},
        {7500, MAP_VIEW_PLAN, 11, 0, true, street},
        {5000, MAP_VIEW_PLAN, 11, 0, true, street},
        {2500, MAP_VIEW_PLAN, 12, 0, true, street},
        {1000, MAP_VIEW_PLAN, 13, 0, true, street},
        {500, MAP_VIEW_PLAN, 13, 0, true, street},
        {0, MAP_VIEW_PLAN, 13, 0, true, street},
        // The bird's-eye view doubles the scale for every choice.
        {UINT32_MAX, MAP_VIEW_BIRDS_EYE, 0, 4, false, coarse},
        {10000000, MAP_VIEW_BIRDS_EYE, 0, 4, false, coarse},
        {250000, MAP_VIEW_BIRDS_EYE, 5, 2, false, regional},
        {25000, MAP_VIEW_BIRDS_EYE, 8, 1, false, town},
        {10000, MAP_VIEW_BIRDS_EYE, 9, 0, false, quarter},
        {5000, MAP_VIEW_BIRDS_EYE, 10, 0, true, street},
        {2500, MAP_VIEW_BIRDS_EYE, 11, 0, true, street},
        {500, MAP_VIEW_BIRDS_EYE, 13, 0, true, street},
        // Any other view value is the plan view.
        {10000, 2, 10, 0, true, street},
    };
    // The same rows are run in both schemes, because the scheme must not affect any choice made by
    // scale.
    for (int32_t scheme : {MAP_SCHEME_DAY, MAP_SCHEME_NIGHT}) {
        style.SetScheme(scheme);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "scheme " << scheme << " scale " << c.scale << " view " << c.view);
            // This has to come before the checks below, which all read the scale it sets.
            EXPECT_EQ(style.SetScale(c.scale, c.view), 1);
            EXPECT_EQ(style.LadderPosition(), c.index);
            EXPECT_EQ(style.GetDetailLevel(), c.level);
            EXPECT_EQ(style.IsDetailedScale(), c.detailed);
            // roadWidths returns a std::string, so this compares the text and not the pointers.
            EXPECT_EQ(roadWidths(), c.roads);
        }
    }
}

// What the scheme decides: colours, and which areas, classes and texts show.
TEST_F(MapStyle, SchemeChoices) {
    // set is the value passed to SetScheme and stored the one GetScheme must return. They differ
    // only in the row for -5, which is stored as 1.
    struct Case {
        int32_t set, stored;
        Rgb565 background, road1, special, area0, shape1;
        bool areas, texts, class11, class12;
    } cases[] = {
        {0, 0, 0xF7DF, 0x359F, 0x03B7, 0xE7DF, 0xE7F3, true, true, true, true},
        {1, 1, 0x4209, 0x6E79, 0x359F, 0x10E6, 0x3200, false, true, true, true},
        // Not used by the system: negative is night; above 1 colours like
        // night and keeps only the classes from 12 on, without texts.
        {-5, 1, 0x4209, 0x6E79, 0x359F, 0x10E6, 0x3200, false, true, true, true},
        {2, 2, 0x4209, 0x6E79, 0x359F, 0x10E6, 0x3200, false, false, false, true},
    };
    // One scale serves every row; the loop changes the scheme alone.
    style.SetScale(10000, MAP_VIEW_PLAN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        style.SetScheme(c.set);
        EXPECT_EQ(style.GetScheme(), c.stored);
        const MapFillStyle *background = nullptr, *area = nullptr, *shape = nullptr;
        const MapLineStyle *road = nullptr, *special = nullptr, *outline = nullptr;
        style.GetBackgroundStyle(&background);
        EXPECT_EQ(background->colour, c.background);
        EXPECT_EQ(background->mode, 0u);
        style.GetRoadInnerStyle(1, &road);
        EXPECT_EQ(road->colour, c.road1);
        style.GetSpecialRoadStyle(1, &special);
        EXPECT_EQ(special->colour, c.special);
        // The getter gives a colour even where areas are hidden: the night row expects 0x10E6
        // although ShowsAreas is false. Whether to draw is a separate question to the style.
        style.GetAreaStyle(0, &area);
        EXPECT_EQ(area->colour, c.area0);
        style.GetShapeStyle(1, &shape, &outline);
        EXPECT_EQ(shape->colour, c.shape1);
        EXPECT_EQ(outline->colour, 0xE7F3);  // the day colour in every scheme
        EXPECT_EQ(outline->width, 1);
        EXPECT_EQ(style.ShowsAreas(), c.areas);
        EXPECT_EQ(style.ShowsTexts(), c.texts);
        EXPECT_EQ(style.ShowsClass(11), c.class11);
        EXPECT_EQ(style.ShowsClass(12), c.class12);
    }
}

TEST_F(MapStyle, ShapesFromFifteenOnLookTheSameDayAndNight) {
    const MapFillStyle* fill = nullptr;
    const MapLineStyle* outline = nullptr;
    // The colours are copied out because fill and outline are pointed at other records, or at
    // changed ones, once the scheme is night.
    Rgb565 day[125], dayOutline[125];
    for (uint32_t c = 0; c < 125; ++c) {
        style.GetShapeStyle(c, &fill, &outline);
        day[c] = fill->colour;
        dayOutline[c] = outline->colour;
    }
    style.SetScheme(MAP_SCHEME_NIGHT);
    for (uint32_t c = 0; c < 125; ++c) {
        style.GetShapeStyle(c, &fill, &outline);
        EXPECT_EQ(outline->colour, dayOutline[c]) << c;
        // Classes 1 to 14 must change their fill at night and those from 15 on must keep it. Class
        // 0 is left open: neither branch checks it.
        if (c >= 15) {
            EXPECT_EQ(fill->colour, day[c]) << c;
        } else if (c >= 1) {
            EXPECT_NE(fill->colour, day[c]) << c;
        }
    }
    // The scheme is still night here, so this is the night fill of class 13.
    style.GetShapeStyle(13, &fill, &outline);
    EXPECT_EQ(fill->colour, 0x02F1);
}

TEST_F(MapStyle, LineClassesMapToFiveLines) {
    // The rows stand at both ends of each range: 1 and 2 share a thin line, 3 and 14 the double
    // one, 15 and 20 the ticked one, 21 and 41 a plain one. 42 and above fall back to the zero
    // width of class 0. Only the line of 1 and 2 changes colour with the scheme.
    struct Case {
        uint32_t lineClass;
        int32_t width;
        uint32_t kind;
        Rgb565 day, night;
    } cases[] = {
        {0, 0, UI_LINE_SOLID, 0x8410, 0x8410},        {1, 1, UI_LINE_SOLID, 0x857B, 0x02F1},
        {2, 1, UI_LINE_SOLID, 0x857B, 0x02F1},        {3, 2, UI_LINE_DOUBLE, 0x39C7, 0x39C7},
        {14, 2, UI_LINE_DOUBLE, 0x39C7, 0x39C7},      {15, 1, UI_LINE_TICKED, 0x39C7, 0x39C7},
        {20, 1, UI_LINE_TICKED, 0x39C7, 0x39C7},      {21, 1, UI_LINE_SOLID, 0x39C7, 0x39C7},
        {41, 1, UI_LINE_SOLID, 0x39C7, 0x39C7},       {42, 0, UI_LINE_SOLID, 0x8410, 0x8410},
        {0xFFFFFFFF, 0, UI_LINE_SOLID, 0x8410, 0x8410},
    };
    for (int32_t scheme : {0, 1}) {
        style.SetScheme(scheme);
        for (const Case& c : cases) {
            const MapLineStyle* line = nullptr;
            style.GetLineStyle(c.lineClass, &line);
            EXPECT_EQ(line->width, c.width) << c.lineClass;
            EXPECT_EQ(line->kind, c.kind) << c.lineClass;
            EXPECT_EQ(line->colour, scheme ? c.night : c.day) << c.lineClass;
        }
    }
}

// Classes, kinds and indexes from the archive beyond a table get its
// default record and never read past it.
TEST_F(MapStyle, ValuesBeyondTheTablesGetTheDefaults) {
    style.SetScale(5000, MAP_VIEW_PLAN);
    // 11 is the first number past road classes 0 to 10. 0xFFFFFFFF would be -1 as a signed number
    // and so would pass an upper bound checked with signed values.
    for (uint32_t beyond : {11u, 255u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(beyond);
        const MapLineStyle *inner = nullptr, *outer = nullptr, *special = nullptr, *casing = nullptr;
        style.GetRoadInnerStyle(beyond, &inner);
        style.GetRoadOuterStyle(beyond, &outer);
        // The pointers themselves are compared: both getters must return the same record, not two
        // equal ones.
        EXPECT_EQ(inner, outer);  // the one road default
        EXPECT_EQ(inner->width, 1);
        EXPECT_EQ(inner->colour, 0x0000);
        // The default record is 1 wide, yet the class is not drawn. The rule that a width means a
        // drawn road, checked in roadWidths, holds only for classes inside the table.
        EXPECT_FALSE(style.IsRoadClassDrawn(beyond));
        EXPECT_FALSE(style.HasRoadOuter(beyond));
        style.GetSpecialRoadStyle(beyond, &special);
        style.GetSpecialRoadOuterStyle(beyond, &casing);
        EXPECT_EQ(special->width, 0);
        EXPECT_EQ(casing->width, 0);
    }
    const MapFillStyle *area = nullptr, *shape = nullptr;
    const MapLineStyle* outline = nullptr;
    // Areas 0 to 4 have records of their own, so 5 is the first to get the default.
    style.GetAreaStyle(5, &area);
    EXPECT_EQ(area->colour, 0x0000);
    EXPECT_EQ(area->imageSet, -1);
    // 125 comes right after the last class compared in the day and night test. Its outline has no
    // width.
    style.GetShapeStyle(125, &shape, &outline);
    EXPECT_EQ(outline->width, 0);

    const MapIconStyle *icon0 = nullptr, *icon = nullptr, *symbol0 = nullptr, *symbol = nullptr;
    style.GetIconStyle(0, &icon0);
    // Icon classes 0 and 1 have their own pictures; from 2 on the picture of class 0 is used. The
    // fields are compared, not the pointers.
    style.GetIconStyle(2, &icon);
    EXPECT_EQ(icon->imageIndex, icon0->imageIndex);
    EXPECT_EQ(icon->width, icon0->width);
    style.GetSymbolStyle(0, &symbol0);
    style.GetSymbolStyle(130, &symbol);
    EXPECT_EQ(symbol->imageIndex, symbol0->imageIndex);
    EXPECT_EQ(symbol->height, symbol0->height);

    const MapTextStyle *text0 = nullptr, *text = nullptr;
    style.GetTextStyle(0, &text0);
    style.GetTextStyle(1, &text);
    EXPECT_EQ(text0->outlined, 0u);
    EXPECT_EQ(text->outlined, 1u);
    // 0xFFFF is white in RGB565.
    EXPECT_EQ(text->outlineColour, 0xFFFF);
    EXPECT_NE(text0->font, -1);
    EXPECT_NE(text->font, -1);
}

TEST_F(MapStyle, SpecialRoadsTakeTheirWidthsFromTheTables) {
    const MapLineStyle *special = nullptr, *casing = nullptr;
    style.SetScale(20000, MAP_VIEW_PLAN);
    style.GetSpecialRoadStyle(1, &special);
    style.GetSpecialRoadOuterStyle(1, &casing);
    // Here the casing is narrower than the road, 1 against 2, unlike the ordinary classes, where
    // it is the wider of the two.
    EXPECT_EQ(special->width, 2);
    EXPECT_EQ(casing->width, 1);
    EXPECT_EQ(casing->colour, 0xAD55);
    style.SetScale(10000, MAP_VIEW_PLAN);
    style.GetSpecialRoadStyle(8, &special);
    EXPECT_EQ(special->width, 1);
    style.SetScheme(MAP_SCHEME_NIGHT);
    // The scale stays at 10000 across the change of scheme, so only the night table is new here.
    style.GetSpecialRoadOuterStyle(8, &casing);
    EXPECT_EQ(casing->width, 0);
    // The record keeps its colour even though a width of 0 leaves nothing to draw.
    EXPECT_EQ(casing->colour, 0x0399);
}

TEST_F(MapStyle, LabelStyles) {
    // Several indexes share a picture: 1 and 2 use image 1, 4 and 10 use image 5. From 11 on a
    // plain rectangle replaces the picture, and the image column is not compared for those rows.
    struct Case {
        uint32_t index;
        uint8_t frameType;  // 0: no frame given
        int32_t image;
    } cases[] = {{0, 0, 0},  {1, MAP_FRAME_IMAGE, 1}, {2, MAP_FRAME_IMAGE, 1},  {3, MAP_FRAME_IMAGE, 3},
                 {4, MAP_FRAME_IMAGE, 5}, {10, MAP_FRAME_IMAGE, 5}, {11, MAP_FRAME_RECT, -1},
                 {0xFFFFFFFF, MAP_FRAME_RECT, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Starts as nullptr, so the row without a frame passes whether the getter clears the
        // pointer or leaves it alone.
        const MapLabelBoxStyle* frame = nullptr;
        const MapTextStyle* text = nullptr;
        style.GetLabelStyle(c.index, &frame, &text);
        ASSERT_NE(text, nullptr);
        if (c.frameType == 0) {
            EXPECT_EQ(frame, nullptr);
            EXPECT_EQ(text->outlined, 1u);
            EXPECT_EQ(text->font, style.LabelFont(1));
            // The checks below read through frame, which is nullptr in this row.
            continue;
        }
        // ASSERT leaves the test here on a null frame, before the lines below would read through
        // it.
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->frameType, c.frameType);
        if (c.frameType == MAP_FRAME_IMAGE) {
            EXPECT_EQ(frame->imageSet, theMapIconImages);
            EXPECT_EQ(frame->imageIndex, c.image);
            EXPECT_EQ(text->colour, 0xFFFF);
            // Labels on a picture use label font 0 without an outline, while the label without a
            // frame uses font 1 with one.
            EXPECT_EQ(text->font, style.LabelFont(0));
            EXPECT_EQ(text->outlined, 0u);
        } else {
            // A white box with a black border and black text.
            EXPECT_EQ(frame->fillColour, 0xFFFF);
            EXPECT_EQ(frame->borderColour, 0x0000);
            EXPECT_EQ(frame->borderCount, 2);
            EXPECT_EQ(text->colour, 0x0000);
            EXPECT_EQ(text->outlined, 1u);
            EXPECT_EQ(text->outlineColour, 0xFFFF);
        }
    }
}

TEST_F(MapStyle, IconsAndSymbolsAreSizedFromTheArchiveAndCentred) {
    // symbol chooses which getter, picture set and size function a row uses. The expected size is
    // asked of the archive by image number, so a style that looked up the wrong picture fails on
    // its index.
    struct Case {
        bool symbol;
        uint32_t cls;
        int32_t image;
    } cases[] = {{false, 0, 0}, {false, 1, 12}, {true, 0, 0},   {true, 23, 38},  {true, 52, 69},
                 {true, 69, 43}, {true, 127, 49}, {true, 129, 0}, {true, 500, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.symbol << " " << c.cls);
        const MapIconStyle* icon = nullptr;
        int w = 0, h = 0;
        if (c.symbol) {
            style.GetSymbolStyle(c.cls, &icon);
            EXPECT_EQ(icon->imageSet, theTextSymbolImages);
            textSymbolSize(c.image, &w, &h);
        } else {
            style.GetIconStyle(c.cls, &icon);
            EXPECT_EQ(icon->imageSet, theMapIconImages);
            mapIconSize(c.image, &w, &h);
        }
        EXPECT_EQ(icon->imageIndex, c.image);
        EXPECT_EQ(icon->width, w);
        EXPECT_EQ(icon->height, h);
        // Whole-number division: a picture 15 wide has its anchor at 7.
        EXPECT_EQ(icon->anchorX, w / 2);
        EXPECT_EQ(icon->anchorY, h / 2);
    }
    // Every symbol class follows the genre icon table.
    for (uint32_t c = 0; c < MAP_GENRE_ICON_COUNT; ++c) {
        const MapIconStyle* icon = nullptr;
        style.GetSymbolStyle(c, &icon);
        // The expected index comes from the table itself, which covers every entry; the rows above
        // tie a few of them to fixed numbers.
        EXPECT_EQ(icon->imageIndex, theGenreIconTable[c]) << c;
    }
}

TEST_F(MapStyle, WithoutPictureSetsIconsHaveNoSize) {
    // Both sets are removed before bare is loaded. The fixture's own style was loaded earlier, in
    // SetUp, so the test needs a second one.
    theMapIconImages = -1;
    theTextSymbolImages = -1;
    CSchemedMapStyle bare;
    ASSERT_EQ(bare.Load(&surface), 0);
    const MapIconStyle* icon = nullptr;
    bare.GetIconStyle(0, &icon);
    EXPECT_EQ(icon->width, 0);
    // With its picture set in place this class has image 38 and that picture's size; without the
    // set the height must be 0, and the anchor, half of the size, is 0 too.
    bare.GetSymbolStyle(23, &icon);
    EXPECT_EQ(icon->height, 0);
    EXPECT_EQ(icon->anchorX, 0);
}

TEST_F(MapStyle, FontsOpenOnceAndCloseWithTheStyle) {
    int32_t w = 0, h = 0;
    const int32_t sizes[3] = {12, 14, 16};
    for (int i = 0; i < 3; ++i) {
        // Only the height is compared; the width is fetched because the call returns both.
        surface.GetFontSize(style.LabelFont(i), &w, &h);
        EXPECT_EQ(h, sizes[i]);
    }
    const int open = openFonts();
    // An exact count, so nothing but the fixture's style may hold a font open at this point.
    EXPECT_EQ(open, 6);  // three label fonts, three text fonts
    // Twenty switches between day and night: a font opened at a switch and not closed again would
    // raise the count.
    for (int i = 0; i < 20; ++i) style.SetScheme(i % 2);
    EXPECT_EQ(openFonts(), open);
    {
        // The inner block ends this style's life before the last check.
        CSchemedMapStyle other;
        other.Load(&surface);
        other.SetScheme(1);
        // Each style opens its own six fonts and shares none, which makes 12 while both exist.
        EXPECT_EQ(openFonts(), 2 * open);
    }
    EXPECT_EQ(openFonts(), open);
}

}  // namespace
