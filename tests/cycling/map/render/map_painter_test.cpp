/*
 * Checks the map painter by drawing into a small view and reading the pixels back, by colour
 * count, bounding box or comparison with the same text drawn straight on the surface. The fixture
 * attaches the painter to the view and opens a font; a test then sets a style and calls the
 * drawing method that uses it. Styles are handed over by address and several tests change them in
 * place afterwards, so a style has to outlive the drawing that relies on it. Guard pixels round
 * the view reveal writes outside it.
 */
#include "cycling/map/render/map_painter.h"

#include <functional>
#include <string>

#include "tests/common/ui/text_fixture.h"
#include "tests/cycling/map/render/render_fixture.h"

namespace {

// Colours are 5-6-5: the top five bits are red, the bottom five blue. Full values make them easy
// to tell from the ink and the pictures.
constexpr Rgb565 kRed = 0xF800;
constexpr Rgb565 kBlue = 0x001F;

// A painter attached to a 60 x 80 view with a guard margin round it.
class MapPainterTest : public RenderTest {
protected:
    // The base fixture comes first because the font is opened after it, and the text style can be
    // built only once the font handle is known.
    void SetUp() override {
        RenderTest::SetUp();
        painter.Attach(&view.surface(), 1800.0, 1800.0);
        font = view->OpenFont("VL_GOTHIC_B");
        ASSERT_GE(font, 0);
        text = MapTextStyle{kInk, font, 0, kRed};
        painter.SetTextStyle(&text);
    }
    // Closes the font before the base fixture is taken down, the reverse of the order in SetUp.
    void TearDown() override {
        view->CloseFont(font);
        RenderTest::TearDown();
    }
    // Pixels of one colour.
    int count(Rgb565 colour) {
        int n = 0;
        for (int y = 0; y < view.height(); ++y)
            for (int x = 0; x < view.width(); ++x) n += view.at(x, y) == colour;
        return n;
    }
    // Pixels of none of the colours.
    int others(std::initializer_list<Rgb565> colours) {
        int n = 0;
        for (int y = 0; y < view.height(); ++y)
            for (int x = 0; x < view.width(); ++x)
                n += std::find(colours.begin(), colours.end(), view.at(x, y)) == colours.end();
        return n;
    }
    // The smallest rectangle holding every pixel of the colour.
    MapBox boxOf(Rgb565 colour) {
        // The starting values lie outside any view, so the first match replaces all four. If right
        // is still -1, no pixel matched and the box is empty. Both end pixels belong to the box,
        // hence the + 1: columns 25 to 35 give a width of 11.
        int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
        for (int y = 0; y < view.height(); ++y)
            for (int x = 0; x < view.width(); ++x)
                if (view.at(x, y) == colour) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return right < 0 ? MapBox{0, 0, 0, 0} : MapBox{left, top, right - left + 1, bottom - top + 1};
    }
    // Puts the anchor at the picture's centre and keeps its natural size, so a 30 x 24 picture
    // gets the anchor (15, 12).
    MapIconStyle iconStyle(int32_t image) {
        int w, h;
        mapIconSize(image, &w, &h);
        return MapIconStyle{w / 2, h / 2, w, h, theMapIconImages, image};
    }

    TextView view{60, 80};
    CMapPainter painter;
    FontHandle font = -1;
    // A member and not a local, because the painter goes on reading it after SetUp; tests change
    // its fields without setting the style again.
    MapTextStyle text{};
};

TEST_F(MapPainterTest, AttachAndResizeCutViewsOfTheCanvas) {
    EXPECT_EQ(painter.GetWidth(), 60);
    EXPECT_EQ(painter.GetHeight(), 80);
    EXPECT_EQ(painter.GetFactorX(), 1800.0);
    EXPECT_EQ(painter.GetFactorY(), 1800.0);
    CSurface* first = painter.Surface();
    // Asking for the size it already has must leave the surface alone, so the pointer stays the
    // same. A real change of size follows.
    painter.Resize(60, 80);
    EXPECT_EQ(painter.Surface(), first);
    painter.Resize(40, 30);
    EXPECT_EQ(painter.GetWidth(), 40);
    EXPECT_EQ(painter.GetHeight(), 30);
    // Drawing stays inside the smaller image.
    const MapFillStyle fill{0, kBlue, -1, -1};
    // The canvas is still 60 x 80, so a fill that ignored the new size would show up as a larger
    // blue box.
    painter.SetBackgroundStyle(&fill);
    painter.FillBackground();
    EXPECT_EQ(boxOf(kBlue).width, 40);
    EXPECT_EQ(boxOf(kBlue).height, 30);

    // A turned canvas: the painter's size is the logical one.
    TestView turned(50, 20, true);
    CMapPainter other;
    other.Attach(&turned.surface(), 1.0, 2.0);
    EXPECT_EQ(other.GetWidth(), 50);
    EXPECT_EQ(other.GetHeight(), 20);
}

TEST_F(MapPainterTest, BackgroundFillsOrTiles) {
    // This style names a picture as well, yet without the tiled flag the plain colour is used. The
    // second style differs in that flag alone.
    const MapFillStyle plain{0, kBlue, theMapIconImages, 0};
    painter.SetBackgroundStyle(&plain);
    painter.FillBackground();
    EXPECT_EQ(count(kBlue), 60 * 80);
    const MapFillStyle tiled{MAP_FILL_TILED, kBlue, theMapIconImages, 0};
    painter.SetBackgroundStyle(&tiled);
    painter.FillBackground();
    EXPECT_EQ(count(pictureColour(0, 0)), 60 * 80);
    EXPECT_TRUE(view.guardIntact());
}

TEST_F(MapPainterTest, PolygonsTakeThePolygonColour) {
    const MapFillStyle fill{0, kBlue, -1, -1};
    painter.SetPolygonStyle(&fill);
    // The corner pixels are part of the shape: 10 to 29 is 20 columns and 20 rows, hence 400
    // pixels.
    const UiPoint square[4] = {{10, 10}, {29, 10}, {29, 29}, {10, 29}};
    painter.FillPolygon(4, square);
    EXPECT_EQ(count(kBlue), 400);
    // A ring with a hole: the hole keeps what was under it.
    view.Fill(0);
    // Both rings lie one after the other in one array, and counts tells where each ends. (5, 5) is
    // inside the outer ring alone and is filled; (20, 20) is inside both and stays as it was.
    const UiPoint rings[8] = {{0, 0}, {40, 0}, {40, 40}, {0, 40}, {10, 10}, {30, 10}, {30, 30}, {10, 30}};
    const uint16_t counts[2] = {4, 4};
    painter.FillPolyPolygon(2, counts, rings);
    EXPECT_EQ(view.at(5, 5), kBlue);
    EXPECT_EQ(view.at(20, 20), 0);
    EXPECT_TRUE(view.guardIntact());
}

// A style width of 0 or less suppresses both kinds of line. Column 30 lies well inside the line's
// ends, so its inked rows give the thickness.
TEST_F(MapPainterTest, LinesDrawOnlyWithAWidth) {
    const UiPoint line[2] = {{5, 20}, {54, 20}};
    struct Case {
        int32_t width;
        int rows;
    } cases[] = {{0, 0}, {-3, 0}, {1, 1}, {3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        view.Fill(0);
        const MapLineStyle style{kInk, c.width, UI_LINE_SOLID};
        painter.SetLineStyle(&style);
        painter.DrawPolyline(2, line);
        EXPECT_EQ(view.columnCount(30), c.rows);
        view.Fill(0);
        // The patterned line takes its width from the function, not the style.
        painter.DrawPatternedPolyline(2, line, [](int32_t, int32_t, int32_t, void*) { return 5 * 256; }, nullptr);
        EXPECT_EQ(view.columnCount(30), c.rows ? 5 : 0);
    }
    const MapLineStyle style{kInk, 7, UI_LINE_SOLID};
    painter.SetLineStyle(&style);
    int seen[4] = {};
    // ForPoint passes the point and the style's width to the function and hands back its result.
    // The lambda captures nothing, so its output goes through the context pointer.
    const int32_t result = painter.ForPoint(
        UiPoint{11, 12},
        [](int32_t x, int32_t y, int32_t width, void* context) {
            int* out = static_cast<int*>(context);
            out[0] = x, out[1] = y, out[2] = width;
            return 99;
        },
        seen);
    EXPECT_EQ(result, 99);
    EXPECT_EQ(seen[0], 11);
    EXPECT_EQ(seen[1], 12);
    EXPECT_EQ(seen[2], 7);
}

TEST_F(MapPainterTest, IconsStretchedAndPlain) {
    MapIconStyle icon = iconStyle(1);  // 30 x 24; 2 follows, then 3
    painter.SetIconStyle(&icon);
    UiPoint anchor{}, size{};
    painter.GetIconBox(&anchor, &size);
    EXPECT_EQ(anchor.x, 15);
    EXPECT_EQ(anchor.y, 12);
    EXPECT_EQ(size.x, 30);
    EXPECT_EQ(size.y, 24);

    // The given point is the picture's top left corner. The anchor reported by GetIconBox is not
    // subtracted here, so a caller who wants the picture centred has to do that first.
    painter.DrawIcon(UiPoint{2, 3}, 0, 0);
    EXPECT_EQ(boxOf(pictureColour(0, 1)).x, 2);
    EXPECT_EQ(boxOf(pictureColour(0, 1)).y, 3);
    EXPECT_EQ(count(pictureColour(0, 1)), 30 * 24);

    // Repeat 0: the right piece right after the left one.
    icon = iconStyle(4);  // 44 x 20, then 5 and 6
    // The left piece is cut to the style's width and not drawn at its natural 44, so it fills
    // columns 0 to 9 and the next piece starts at 10. The style is changed in place, without
    // setting it again.
    icon.width = 10;
    view.Fill(0);
    painter.DrawIcon(UiPoint{0, 0}, 1, 0);
    EXPECT_EQ(view.at(9, 0), pictureColour(0, 4));
    EXPECT_EQ(view.at(10, 0), pictureColour(0, 6));
    EXPECT_EQ(count(pictureColour(0, 5)), 0);
    // Repeat 3: the middle piece once per column, then the right piece.
    view.Fill(0);
    // The middle piece is laid down at columns 10, 11 and 12, and the right piece then starts at
    // 10 + 3 = 13, covering what the middle pieces left beyond that.
    painter.DrawIcon(UiPoint{0, 0}, 1, 3);
    EXPECT_EQ(view.at(9, 0), pictureColour(0, 4));
    EXPECT_EQ(view.at(10, 0), pictureColour(0, 5));
    EXPECT_EQ(view.at(12, 0), pictureColour(0, 5));
    EXPECT_EQ(view.at(13, 0), pictureColour(0, 6));
    EXPECT_TRUE(view.guardIntact());

    view.Fill(0);
    painter.DrawIconBlended(UiPoint{5, 5});
    EXPECT_EQ(boxOf(pictureColour(0, 4)).x, 5);
}

// Radius 5 reaches five pixels to each side of the centre column: 25 to 35, which is 11. A full
// disc has about 78 pixels, so more than 70 rules out a mere outline.
TEST_F(MapPainterTest, CircleInThePenColour) {
    const Rgb565 pen = kRed;
    painter.SetPen(&pen);
    painter.FillCircle(UiPoint{30, 40}, 5);
    const MapBox box = boxOf(kRed);
    EXPECT_EQ(box.x, 25);
    EXPECT_EQ(box.width, 11);
    EXPECT_GT(count(kRed), 70);
}

// Texts, icons and labels anchored above the top limit are not drawn.
TEST_F(MapPainterTest, TopLimitHoldsBackTextsIconsAndLabels) {
    MapIconStyle icon = iconStyle(0);
    painter.SetIconStyle(&icon);
    const MapLabelBoxStyle frame{MAP_FRAME_RECT, kBlue, kRed, 1, -1, -1};
    painter.SetLabelBoxStyle(&frame);
    // A label is held back by its text's start point too: the anchor that
    // puts the start point on row y.
    UiPoint start{}, corners[4] = {};
    // Measured once at row 60 to learn how far the start point lies above the anchor. Adding that
    // distance to y puts a label's start point on row y, so the same two rows can test all four
    // kinds of drawing.
    painter.MeasureText(UiPoint{30, 60}, u"Ab", 2, 0, &start, corners);
    const int32_t above = 60 - start.y;
    ASSERT_GT(above, 0);
    struct Step {
        const char* what;
        std::function<void(int32_t y)> draw;
    } steps[] = {
        {"text", [&](int32_t y) { painter.DrawText(UiPoint{5, y}, u"Ab", 2, 0); }},
        {"icon", [&](int32_t y) { painter.DrawIcon(UiPoint{5, y}, 0, 0); }},
        {"blended icon", [&](int32_t y) { painter.DrawIconBlended(UiPoint{5, y}); }},
        {"label", [&](int32_t y) { painter.DrawLabel(UiPoint{30, y + above}, u"Ab", 2); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(painter.BeginFrame(), 1);
        // The limit in force is 30 rows below the one given: 20 becomes 50. Row 49 is therefore
        // the last one held back and row 50 the first one drawn.
        painter.SetTopLimit(20);
        EXPECT_EQ(painter.TopLimit(), 50);
        view.Fill(0);
        step.draw(49);
        EXPECT_TRUE(inkOf(view).empty());
        step.draw(50);
        EXPECT_FALSE(inkOf(view).empty());
        // Ending the frame clears the limit, so row 10, well above the old one, is drawn again.
        painter.EndFrame();
        EXPECT_EQ(painter.TopLimit(), 0);
        view.Fill(0);
        step.draw(10);
        EXPECT_FALSE(inkOf(view).empty());
    }
}

// The painter's text is the surface's, in the style's colours, at the
// angle asked for; the font's angle is 0 again afterwards.
TEST_F(MapPainterTest, TextsOutlinedOrPlainAndTheAngleGoesBack) {
    // The picture is returned by value, so it survives the next Fill and can be compared with a
    // later one.
    auto snapshot = [&](const std::function<void()>& draw) {
        view.Fill(0);
        draw();
        return view.buffer();
    };
    const auto plain = snapshot([&] { painter.DrawText(UiPoint{5, 30}, u"Map", 3, 0); });
    EXPECT_EQ(plain, snapshot([&] { view->DrawText(5, 30, u"Map", 3, font, kInk); }));
    EXPECT_FALSE(inkOf(view).empty());
    EXPECT_EQ(count(kRed), 0);

    // Takes effect without another SetTextStyle, since the painter reads the fixture's own style.
    text.outlined = 1;
    const auto turned = snapshot([&] { painter.DrawText(UiPoint{20, 60}, u"Map", 3, 90); });
    // The font is shared with the view, so an angle left behind would turn texts drawn by others.
    // The reference picture below has to set and reset the angle by hand for the same reason.
    EXPECT_EQ(fonts.Entry(font)->angle, 0u);
    EXPECT_EQ(turned, snapshot([&] {
                  view->SetFontAngle(font, 90);
                  view->DrawTextOutlined(20, 60, u"Map", 3, font, kInk, kRed);
                  view->SetFontAngle(font, 0);
              }));
    text.outlined = 0;
    // Shows that the outline makes a difference, without which the match above could hold for
    // plain text too.
    EXPECT_NE(turned, snapshot([&] { painter.DrawText(UiPoint{20, 60}, u"Map", 3, 90); }));

    UiPoint start{}, corners[4] = {};
    // The start point is the first corner. At 45 degrees the first two corners, the ends of one
    // edge, can no longer share a row.
    painter.MeasureText(UiPoint{30, 40}, u"Map", 3, 45, &start, corners);
    EXPECT_EQ(fonts.Entry(font)->angle, 0u);
    EXPECT_EQ(start.x, corners[0].x);
    EXPECT_EQ(start.y, corners[0].y);
    EXPECT_NE(corners[0].y, corners[1].y);  // turned
    EXPECT_TRUE(view.guardIntact());
}

// Lengths are kept in 8 bits: a longer text is cut at 255 units, never
// wrapped round to a short one.
TEST_F(MapPainterTest, LongTextsAreCutAt255Units) {
    // 300 is chosen because it would wrap to 300 - 256 = 44 in 8 bits. Matching the width of 255
    // units, and being more than four times that of 44, shows a cut and no wrap. A length of -1
    // counts as an empty text and must not turn into 255.
    const std::u16string longText(300, u'8');
    auto width = [&](int32_t length) {
        UiPoint start{}, corners[4] = {};
        painter.MeasureText(UiPoint{30, 40}, longText.c_str(), length, 0, &start, corners);
        return corners[1].x - corners[0].x;
    };
    EXPECT_EQ(width(300), width(255));
    EXPECT_GT(width(300), 4 * width(44));
    EXPECT_EQ(width(-1), 0);
}

// Rectangle frames: filled two pixels round the text, then border count
// outlines in the border colour, one pixel further out each.
TEST_F(MapPainterTest, RectangleLabel) {
    const MapLabelBoxStyle frame{MAP_FRAME_RECT, kBlue, kRed, 2, -1, -1};
    painter.SetLabelBoxStyle(&frame);
    const UiPoint at{30, 40};
    UiPoint start{}, corners[4] = {};
    painter.MeasureText(at, u"Ab", 2, 0, &start, corners);
    const MapBox textBox = mapQuadBox(corners);
    MapBox box{};
    painter.GetLabelBox(at, u"Ab", 2, &box);
    // Two pixels of filling and two outlines of one pixel make 4 on each side, so width and height
    // grow by 8. With a border count of 1 the margin would be 3.
    EXPECT_EQ(box.x, textBox.x - 4);
    EXPECT_EQ(box.y, textBox.y - 4);
    EXPECT_EQ(box.width, textBox.width + 8);
    EXPECT_EQ(box.height, textBox.height + 8);

    painter.DrawLabel(at, u"Ab", 2);
    const MapBox border = boxOf(kRed);
    EXPECT_EQ(border.x, box.x);
    EXPECT_EQ(border.y, box.y);
    EXPECT_EQ(border.width, box.width);
    EXPECT_EQ(border.height, box.height);
    // Two outlines: the two outermost rings are border, the next is fill.
    EXPECT_EQ(view.at(box.x, at.y), kRed);
    EXPECT_EQ(view.at(box.x + 1, at.y), kRed);
    EXPECT_EQ(view.at(box.x + 2, at.y), kBlue);
    EXPECT_GT(others({0, kRed, kBlue}), 0);  // the text

    view.Fill(0);
    // An empty text draws nothing at all, not even its frame.
    painter.DrawLabel(at, u"Ab", 0);
    EXPECT_TRUE(inkOf(view).empty());
}

// The style still asks for two border outlines and has both colours set, but without a frame they
// are ignored: the box is the text's own, and neither colour appears.
TEST_F(MapPainterTest, LabelWithoutFrameIsTheTextAlone) {
    const MapLabelBoxStyle frame{MAP_FRAME_NONE, kBlue, kRed, 2, -1, -1};
    painter.SetLabelBoxStyle(&frame);
    const UiPoint at{30, 40};
    MapBox box{};
    painter.GetLabelBox(at, u"Ab", 2, &box);
    UiPoint start{}, corners[4] = {};
    painter.MeasureText(at, u"Ab", 2, 0, &start, corners);
    const MapBox textBox = mapQuadBox(corners);
    EXPECT_EQ(box.x, textBox.x);
    EXPECT_EQ(box.width, textBox.width);
    painter.DrawLabel(at, u"Ab", 2);
    EXPECT_FALSE(inkOf(view).empty());
    EXPECT_EQ(count(kBlue) + count(kRed), 0);
}

// Image frames (route numbers): centred on the text box, two pixels above it
// (frames 3 and 4 level with it); longer texts take the next picture, one
// pixel further left.
TEST_F(MapPainterTest, ImageFrameLabels) {
    // image is the picture in the style, used the one expected on screen, and dy and dx are its
    // offsets from the centred position. One digit keeps picture 1, while "42" moves on to picture
    // 2 and one pixel left; picture 3 gives way to 4 for "123".
    struct Case {
        int32_t image;
        const char16_t* number;
        int32_t used;
        int dy;
        int dx;
    } cases[] = {{1, u"7", 1, -2, 0}, {1, u"42", 2, -2, -1}, {3, u"7", 3, 0, 0}, {3, u"123", 4, 0, -1},
                 {5, u"9", 5, -2, 0}};
    text = MapTextStyle{kInk, font, 0, kInk};
    const UiPoint at{30, 40};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.used);
        view.Fill(0);
        const MapLabelBoxStyle frame{MAP_FRAME_IMAGE, 0, 0, 0, theMapIconImages, c.image};
        painter.SetLabelBoxStyle(&frame);
        const int32_t length = static_cast<int32_t>(std::char_traits<char16_t>::length(c.number));
        UiPoint start{}, corners[4] = {};
        painter.MeasureText(at, c.number, length, 0, &start, corners);
        const MapBox textBox = mapQuadBox(corners);
        MapBox box{};
        painter.GetLabelBox(at, c.number, length, &box);
        int w, h, w1, h1;
        mapIconSize(c.image, &w1, &h1);
        mapIconSize(c.used, &w, &h);
        // The box is the configured picture's size wherever the text is.
        EXPECT_EQ(box.x, textBox.x);
        // The reported box starts at the text's corner and has the size of the configured picture,
        // even when the next picture is drawn. It is therefore not the area the frame covers, and
        // code that uses it for placing has to allow for that.
        EXPECT_EQ(box.y, textBox.y);
        EXPECT_EQ(box.width, w1);
        EXPECT_EQ(box.height, h1);

        painter.DrawLabel(at, c.number, length);
        const MapBox drawn = boxOf(pictureColour(0, c.used));
        // Half the width by which the picture exceeds the text goes to its left, then dx is added.
        // Vertically nothing is centred: the picture starts at the top of the text box, moved by
        // dy.
        EXPECT_EQ(drawn.x, textBox.x - (w - textBox.width) / 2 + c.dx);
        EXPECT_EQ(drawn.y, textBox.y + c.dy);
        EXPECT_EQ(drawn.width, w);
        EXPECT_EQ(drawn.height, h);
        // Pixels that are neither background nor frame can come from the number alone, so it was
        // drawn after the picture and not hidden by it.
        EXPECT_GT(others({0, pictureColour(0, c.used)}), 0);  // the number over the frame
    }
}

}  // namespace
