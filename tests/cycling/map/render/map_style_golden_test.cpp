// A test sheet of the map's look: every area class, the shape groups and
// every road class, by day (left) and night (right), at 1:20000 (top) and
// 1:10000 (bottom), drawn through the style and the painter as the drawer
// does (casings first, then the roads over them).

#include <vector>

#include "cycling/map/render/map_painter.h"
#include "cycling/map/render/map_style.h"
#include "tests/common/ui/golden.h"
#include "tests/cycling/map/render/render_fixture.h"

namespace {

// The sheet holds two panels across and two down: 2 * 120 = 240 and 2 * 200 = 400.
constexpr int kWidth = 240, kHeight = 400, kPanelW = 120, kPanelH = 200;

// Draws one panel with the scheme and scale the style holds at the time of the call. Each getter
// points fill, outline or line at a record, which must be handed to the painter before the shape
// that uses it is drawn.
void drawPanel(CSurface* panel, CSchemedMapStyle& style) {
    CMapPainter painter;
    painter.Attach(panel, 1800.0, 1800.0);
    painter.BeginFrame();
    const MapFillStyle* fill = nullptr;
    style.GetBackgroundStyle(&fill);
    painter.SetBackgroundStyle(fill);
    painter.FillBackground();

    for (uint32_t area = 0; area < 5; ++area) {
        style.GetAreaStyle(area, &fill);
        painter.SetPolygonStyle(fill);
        // The fifth square starts at 6 + 4 * 22 = 94 and ends at 113, inside the 120 pixel panel.
        const int32_t x = 6 + static_cast<int32_t>(area) * 22;
        const UiPoint square[4] = {{x, 6}, {x + 19, 6}, {x + 19, 25}, {x, 25}};
        painter.FillPolygon(4, square);
    }
    const uint32_t shapes[] = {0, 1, 2, 5, 9, 12, 15, 25, 35, 45, 55, 65, 85, 105, 115};
    for (int i = 0; i < 15; ++i) {
        const MapLineStyle* outline = nullptr;
        style.GetShapeStyle(shapes[i], &fill, &outline);
        painter.SetPolygonStyle(fill);
        // Eight squares fit in a row: the last starts at 6 + 7 * 14 = 104 and ends at 115. The
        // other seven go 14 pixels lower.
        const int32_t x = 6 + (i % 8) * 14, y = 32 + (i / 8) * 14;
        // The fifth point repeats the first to close the outline; the fill needs only the four
        // corners.
        const UiPoint square[5] = {{x, y}, {x + 11, y}, {x + 11, y + 11}, {x, y + 11}, {x, y}};
        painter.FillPolygon(4, square);
        painter.SetLineStyle(outline);
        painter.DrawPolyline(5, square);
    }

    auto road = [](uint32_t c, UiPoint* points) {
        // Class 10 lies lowest, at 70 + 120 = 190, and its right half at 196, still inside the
        // panel's 200 rows.
        const int32_t y = 70 + static_cast<int32_t>(c) * 12;
        points[0] = {8, y};
        points[1] = {48, y};
        points[2] = {70, y + 6};
        points[3] = {112, y + 6};
    };
    UiPoint points[4];
    for (uint32_t c = 0; c < 11; ++c) {
        if (!style.HasRoadOuter(c)) continue;
        const MapLineStyle* line = nullptr;
        style.GetRoadOuterStyle(c, &line);
        painter.SetLineStyle(line);
        road(c, points);
        painter.DrawPolyline(4, points);
    }
    for (uint32_t c = 0; c < 11; ++c) {
        if (!style.IsRoadClassDrawn(c)) continue;
        const MapLineStyle* line = nullptr;
        style.GetRoadInnerStyle(c, &line);
        painter.SetLineStyle(line);
        road(c, points);
        painter.DrawPolyline(4, points);
    }
    painter.EndFrame();
}

class MapStyleGolden : public RenderTest {};

TEST_F(MapStyleGolden, RoadAndAreaClassesDayAndNightAtTwoScales) {
    std::vector<Rgb565> pixels(kWidth * kHeight, 0);
    CSurface sheet;
    // The row length is given in bytes, two for each 16-bit pixel.
    sheet.Set(nullptr, pixels.data(), kWidth, kHeight, kWidth * 2, 0, 0);
    CSurface surface;
    CSchemedMapStyle style;
    ASSERT_EQ(style.Load(&surface), 0);
    const uint32_t scales[2] = {20000, 10000};
    for (int row = 0; row < 2; ++row)
        for (int32_t scheme = 0; scheme < 2; ++scheme) {
            style.SetScheme(scheme);
            style.SetScale(scales[row], MAP_VIEW_PLAN);
            CSurface panel;
            // The view draws straight into the sheet's pixels. Scheme picks the column and scale
            // the row, so night at 1:10000 starts at 120, 200.
            ASSERT_EQ(sheet.MakeSubView(&panel, scheme * kPanelW, row * kPanelH, kPanelW, kPanelH), 1);
            drawPanel(&panel, style);
        }
    expectGoldenPixels("map_style_sheet.png", pixels.data(), kWidth, kHeight, kWidth);
}

}  // namespace
