// Tile geometry and route numbers of the drawer's passes.

#include "tests/cycling/map/render/drawer_fixture.h"

namespace {

class DrawerPasses : public DrawerTest {
protected:
    // A plan frame at 1:5000, with the transform left at the town's
    // south-west cell (9, 9).
    void PlanAtCell() {
        Draw(5000);
        painter.calls.clear();
    }
    static MapLineStyle Outline() { return MapLineStyle{0xF800, 1, UI_LINE_SOLID}; }
};

TEST_F(DrawerPasses, PolygonEdgesOnTheTileBorderAreNotOutlined) {
    PlanAtCell();
    const MapFillStyle fill{0, 0x001F, -1, -1};
    const MapLineStyle outline = Outline();
    const struct {
        MapTilePoint a, b;
        int outlined;
    } cases[] = {
        {{0, 10}, {0, 500}, 0},        // along the west border
        {{0, 10}, {5, 500}, 1},        // leaves it
        {{3999, 10}, {3999, 500}, 0},  // east
        {{10, 0}, {500, 0}, 0},        // south
        {{10, 3999}, {500, 3999}, 0},  // north
    };
    for (const auto& c : cases) {
        painter.calls.clear();
        const MapTilePoint ring[3] = {c.a, c.b, {2000, 2000}};
        drawer.DrawTilePolygon(3, ring, &fill, &outline, 0, nullptr, 0);
        EXPECT_EQ(painter.Count("polygon"), 1);
        EXPECT_EQ(painter.Count("polyline"), 2 + c.outlined) << c.a.x << "," << c.a.y;
    }
    // A masked edge is not outlined either.
    painter.calls.clear();
    const MapTilePoint ring[3] = {{100, 100}, {900, 100}, {500, 900}};
    const uint8_t mask = 0x02;
    drawer.DrawTilePolygon(3, ring, &fill, &outline, 1, &mask, 0);
    EXPECT_EQ(painter.Count("polyline"), 2);
    painter.calls.clear();
    drawer.DrawTilePolygon(2, ring, &fill, &outline, 0, nullptr, 0);
    EXPECT_EQ(painter.calls.size(), 0u);
}

TEST_F(DrawerPasses, BirdsEyeRepairsPointsBehindTheHorizon) {
    Draw(5000, MAP_VIEW_BIRDS_EYE, Town());
    painter.calls.clear();
    const CMapTransform& t = drawer.Transform();
    // In-tile points of the cell south-east of the centre: one near it, one
    // so far down the image that it lies beyond the projection's reach.
    MapTilePoint near{2000, 3900}, far{2000, 0};
    MapScreenPoint s;
    MapPoint farMap{t.cellOriginX + far.x * static_cast<int32_t>(t.step), t.cellOriginY + far.y * static_cast<int32_t>(t.step)};
    CMapTransform probe;
    probe.Assign(t);
    probe.cellX = 10;
    probe.cellY = 9;
    probe.Update();
    farMap = MapPoint{probe.cellOriginX + far.x, probe.cellOriginY + far.y};
    ASSERT_EQ(probe.MapToScreen(farMap, &s), 0) << "the far point should lie beyond the horizon";
    // The segment is drawn from the first walked position that maps.
    const MapPoint nearMap{probe.cellOriginX + near.x, probe.cellOriginY + near.y};
    MapScreenPoint expected{};
    for (int k = 1; k < 50; ++k) {
        const MapPoint p{farMap.x + (nearMap.x - farMap.x) * k / 50, farMap.y + (nearMap.y - farMap.y) * k / 50};
        if (probe.MapToScreen(p, &expected)) break;
    }
    // Draw through the drawer's own geometry at that cell.
    drawer.DrawTileShields(MapCell{10, 9}, 0);  // points the transform at the cell
    painter.calls.clear();
    const MapLineStyle line{0xF800, 2, UI_LINE_SOLID};
    painter.SetLineStyle(&line);
    const MapTilePoint road[2] = {far, near};
    drawer.DrawTileRoad(2, road, 0, 0);
    ASSERT_EQ(painter.Count("patterned"), 1);
    EXPECT_EQ(painter.calls[0].point.x, expected.x);
    EXPECT_EQ(painter.calls[0].point.y, expected.y);
    // A polygon with that corner keeps all its points, the far one moved.
    painter.calls.clear();
    const MapFillStyle fill{0, 0x001F, -1, -1};
    const MapTilePoint ring[3] = {far, near, {2500, 3900}};
    drawer.DrawTilePolygon(3, ring, &fill, nullptr, 0, nullptr, 0);
    ASSERT_EQ(painter.Count("polygon"), 1);
    EXPECT_EQ(painter.calls[0].count, 3);
}

TEST_F(DrawerPasses, RouteNumbersKeepClearOfPlacedBoxes) {
    Draw(5000, MAP_VIEW_PLAN, Town(15000, 15000));  // fields only: nothing placed
    const uint32_t labels = drawer.LabelBoxCount(), shields = drawer.ShieldBoxCount();
    // A framed number whose box would touch a placed label is not drawn
    // and changes neither list.
    ASSERT_EQ(drawer.AddLabelBox(ScreenBox{115, 295, 10, 10}), 1);
    painter.calls.clear();
    EXPECT_EQ(drawer.DrawShield(UiPoint{120, 300}, 42, 3), 0);
    EXPECT_EQ(drawer.LabelBoxCount(), labels + 1);
    EXPECT_EQ(drawer.ShieldBoxCount(), shields);
    EXPECT_EQ(painter.Count("label"), 0);
    // Clear of it, it is drawn, and a second one within 30 pixels is not.
    EXPECT_EQ(drawer.DrawShield(UiPoint{120, 200}, 42, 3), 2);
    EXPECT_EQ(drawer.ShieldBoxCount(), shields + 1);
    EXPECT_EQ(drawer.DrawShield(UiPoint{120, 250}, 7, 3), 0);
    EXPECT_EQ(painter.Count("label"), 1);
    // Frameless numbers must lie below the sky row plus 15, in either view.
    painter.calls.clear();
    EXPECT_EQ(drawer.DrawShield(UiPoint{40, 30}, 5, 0), 0);
    EXPECT_EQ(drawer.DrawShield(UiPoint{40, 80}, 5, 0), 1);
    EXPECT_EQ(painter.Count("text"), 1);
}

class ShieldTown : public DrawerTest {
protected:
    MapDescription Description() override {
        MapDescription d = mapDescribeTown();
        // A numbered link with three intermediate points, and one without.
        const int a = static_cast<int>(d.junctions.size());
        d.junctions.push_back(MapDescJunction{Town(-300, -500), {}, 1, {}});
        d.junctions.push_back(MapDescJunction{Town(-100, -500), {}, 1, {}});
        // Inside one cell: a link across a cell border is cut there, and
        // each piece takes the midpoint of its own ends.
        d.junctions.push_back(MapDescJunction{Town(-300, -300), {}, 1, {}});
        d.junctions.push_back(MapDescJunction{Town(-300, -100), {}, 1, {}});
        MapDescLink bent;
        bent.from = a;
        bent.to = a + 1;
        bent.cls = 3;
        bent.route = 77;
        bent.shape = {Town(-260, -560), Town(-200, -580), Town(-140, -560)};
        d.links.push_back(bent);
        MapDescLink straight;
        straight.from = a + 2;
        straight.to = a + 3;
        straight.cls = 3;
        straight.route = 88;
        d.links.push_back(straight);
        return d;
    }
};

TEST_F(ShieldTown, NumbersSitOnTheMiddleShapePointOrTheJunctionsMidpoint) {
    Draw(5000, MAP_VIEW_PLAN, Town(-200, -200));
    MapScreenPoint bent, mid;
    drawer.Transform().MapToScreen(Town(-200, -580), &bent);
    drawer.Transform().MapToScreen(Town(-300, -200), &mid);
    int atBent = 0, atMid = 0;
    for (const auto& c : painter.calls) {
        if (c.what != "label" || c.count != 2) continue;
        // The label is drawn centred on its anchor.
        atBent += std::abs(c.point.x - bent.x) <= 1 && std::abs(c.point.y - bent.y) <= 1;
        atMid += std::abs(c.point.x - mid.x) <= 1 && std::abs(c.point.y - mid.y) <= 1;
    }
    EXPECT_EQ(atBent, 1);
    EXPECT_EQ(atMid, 1);
}

// The avenue bends across the border x = 0 (between its shape points at
// town units (-100, 220) and (150, 160), map units two fifths of those),
// and the street of column x = 300 runs straight across y = 0: each is
// walked along its course in steps finer than a pixel (short of the
// junction squares at its ends), and every step must
// land on its colour, on either side of the border.
TEST_F(DrawerPasses, ARoadAcrossATileBorderJoinsWithoutAGap) {
    const MapLineStyle* avenue = nullptr;
    style.GetRoadInnerStyle(1, &avenue);
    const MapFillStyle* streetSurface = nullptr;
    const MapLineStyle* outline = nullptr;
    style.GetShapeStyle(25, &streetSurface, &outline);
    const struct {
        const char* what;
        uint32_t scale;
        int32_t view;
        MapPoint centre, from, to;
        Rgb565 colour;
    } cases[] = {
        // The road network: plan at its scale, bird's-eye from half of it.
        {"network plan", 10000, MAP_VIEW_PLAN, Town(0, 60), Town(-40, 88), Town(60, 64), avenue->colour},
        {"network bird's-eye", 5000, MAP_VIEW_BIRDS_EYE, Town(0, -40), Town(-40, 88), Town(60, 64), avenue->colour},
        // Road surfaces of the detailed section at the finest scales.
        {"surface plan", 1000, MAP_VIEW_PLAN, Town(120, 0), Town(120, -25), Town(120, 25), streetSurface->colour},
        {"surface bird's-eye", 1000, MAP_VIEW_BIRDS_EYE, Town(120, -20), Town(120, -25), Town(120, 25),
         streetSurface->colour},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Draw(c.scale, c.view, c.centre, MAP_PASSES_LOWER);
        int onImage = 0;
        for (int k = 0; k <= 400; ++k) {
            const MapPoint p{c.from.x + (c.to.x - c.from.x) * k / 400, c.from.y + (c.to.y - c.from.y) * k / 400};
            MapScreenPoint s;
            ASSERT_TRUE(drawer.Transform().MapToScreen(p, &s));
            if (s.x < 0 || s.y < 0 || s.x >= kImageW || s.y >= kImageH) continue;
            ++onImage;
            EXPECT_EQ(Pixel(s.x, s.y), c.colour) << "at " << p.x << "," << p.y << " (" << s.x << "," << s.y << ")";
        }
        EXPECT_GT(onImage, 300);
    }
}

}  // namespace

namespace {

// One tile with a polygon under the view, one just beyond its edge and one
// far off in the same tile.
class FarShapes : public DrawerTest {
protected:
    MapDescription Description() override {
        MapDescription d;
        d.junctions = {MapDescJunction{{40100, 40100}, {}, 1, {}}, MapDescJunction{{40200, 40100}, {}, 1, {}}};
        MapDescLink l;
        l.from = 0;
        l.to = 1;
        d.links.push_back(l);
        auto square = [&d](int32_t x, int32_t y, int32_t side) {
            MapDescShape s;
            s.cls = 90;
            s.polygon = true;
            s.points = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
            d.detailed.shapes.push_back(s);
        };
        square(42000, 42000, 20);  // under the view's centre
        square(42088, 42000, 5);   // just beyond the image's east edge (73 units east of the centre)
        square(40500, 43500, 20);  // far off, in the same tile
        d.detailed.coverage.push_back(MapDescCoverage{0, {40000, 40000}, {44000, 44000}});
        return d;
    }
};

TEST_F(FarShapes, ShapesOutsideTheViewAreNotMapped) {
    Draw(1000, MAP_VIEW_PLAN, MapPoint{42010, 42010}, MAP_PASSES_LOWER);
    ASSERT_EQ(drawer.DetailedCovers(), 1u);
    // The square beyond the image's edge is still handed over (its outline
    // could reach in), the far one is not.
    EXPECT_EQ(painter.Count("polygon"), 2);
}

}  // namespace
