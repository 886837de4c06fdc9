// The drawer's frame: pass order, overlays, tile ranges, the choice of the
// feature section, box lists and the place labels and icons.

#include <algorithm>

#include "cycling/map/render/map_drawer.h"
#include "tests/cycling/map/render/drawer_fixture.h"

namespace {

// Edges are inclusive: a covers x 10 to 30 and y 10 to 20, so a box starting at x = 30 hits it and
// one starting at 31 misses. The last case guards the arithmetic: INT32_MAX - 1 plus a width of 10
// does not fit in 32 bits, and a wrapped, negative right edge would give a wrong answer.
TEST(ScreenBoxes, TouchingBoxesOverlap) {
    const ScreenBox a{10, 10, 20, 10};
    const struct {
        ScreenBox b;
        bool overlap;
    } cases[] = {
        {{30, 10, 5, 5}, true},    // touches the right edge
        {{31, 10, 5, 5}, false},   // one pixel apart
        {{10, 20, 5, 5}, true},    // touches the bottom edge
        {{0, 0, 9, 9}, false},     // above and left, apart
        {{0, 0, 10, 10}, true},    // corner on corner
        {{15, 12, 2, 2}, true},    // inside
        {{INT32_MAX - 1, 0, 10, 10}, false},  // far right, sums beyond 32 bits
    };
    for (const auto& c : cases) {
        // Both argument orders are tried, since overlap must be symmetric and a comparison
        // mistyped for one side shows up in one order alone.
        EXPECT_EQ(mapBoxesOverlap(a, c.b), c.overlap) << c.b.x << "," << c.b.y;
        EXPECT_EQ(mapBoxesOverlap(c.b, a), c.overlap);
    }
}

// Lists the corners in order round the rectangle, starting at (x0, y0), so that neighbouring
// entries share an edge.
GeoQuad rectQuad(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return GeoQuad{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
}

// Range fields count cells, while Min and Max give the view's part inside a cell, measured from
// that cell's own origin. At level 0 a cell is 4000 units wide: 4100 lies in cell 1 at 100, and
// the top edge 7500 in cell 1 at 3500.
TEST(TileRanges, CellsAndTheViewsPartInEach) {
    TileRange range;
    ASSERT_EQ(range.Compute(0, rectQuad(4100, 4200, 7000, 7500), MapPoint{5000, 5000}), 1);
    EXPECT_EQ(range.x0, 1);
    EXPECT_EQ(range.y0, 1);
    EXPECT_EQ(range.width, 1);
    EXPECT_EQ(range.height, 1);
    EXPECT_TRUE(range.Touches(0));
    EXPECT_EQ(range.Min(0).x, 100);
    EXPECT_EQ(range.Max(0).y, 3500);

    // Across the corner of four cells at level 1 (cells of 20000 units).
    ASSERT_EQ(range.Compute(1, rectQuad(39000, 38000, 41000, 45000), MapPoint{40000, 40000}), 1);
    // 39000 / 20000 is cell 1 and 41000 / 20000 is cell 2, hence two cells each way although the
    // view is just 2000 units wide.
    EXPECT_EQ(range.x0, 1);
    EXPECT_EQ(range.y0, 1);
    EXPECT_EQ(range.width, 2);
    EXPECT_EQ(range.height, 2);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(range.Touches(i));
    // Index takes absolute cell numbers and counts row by row from the range's first cell: (2 - 1)
    // + (2 - 1) * 2 = 3. Cells outside the range, such as column 0 or 3, give -1.
    const int32_t ne = range.Index(2, 2);
    EXPECT_EQ(ne, 3);
    EXPECT_EQ(range.Min(ne).x, 0);
    EXPECT_EQ(range.Max(ne).x, 200);   // 1000 units in steps of 5
    // The cell begins at 40000, so the view's top edge at 45000 is 5000 units in, or 1000 steps of
    // 5.
    EXPECT_EQ(range.Max(ne).y, 1000);
    EXPECT_EQ(range.Index(0, 1), -1);
    EXPECT_EQ(range.Index(3, 2), -1);

    // A diagonal strip leaves two of the four cells untouched.
    const GeoQuad strip{{{3900, 3900}, {4000, 3800}, {8100, 7900}, {7900, 8100}}};
    // The strip reaches from 3800 to 8100 on both axes, so its bounding range is cells 0 to 2 each
    // way, nine in all. The range keeps its rectangular shape; cells the strip passes by, such as
    // (2, 0) and (0, 2), are told apart by Touches alone.
    ASSERT_EQ(range.Compute(0, strip, MapPoint{4000, 4000}), 1);
    EXPECT_EQ(range.Count(), 9);
    EXPECT_TRUE(range.Touches(range.Index(0, 0)));
    EXPECT_FALSE(range.Touches(range.Index(2, 0)));
    EXPECT_FALSE(range.Touches(range.Index(0, 2)));
}

// The view is 200 cells wide, more than a range may hold, so the width is cut to the limit while
// cell 150, which holds the centre, stays inside. The height is 4 and not 3, because the top edge
// at 12000 already belongs to cell 3.
TEST(TileRanges, AHugeViewIsCutRoundTheCentre) {
    TileRange range;
    bool cut = false;
    ASSERT_EQ(range.Compute(0, rectQuad(0, 0, 4000 * 200, 4000 * 3), MapPoint{4000 * 150, 4000}, &cut), 1);
    EXPECT_TRUE(cut);
    EXPECT_EQ(range.width, MAP_TILE_RANGE_MAX_SIDE);
    EXPECT_EQ(range.height, 4);
    EXPECT_LE(range.x0, 150);
    EXPECT_GT(range.x0 + range.width, 150);
    // The same flag variable is passed again, still true from the call before, so this shows that
    // Compute also clears it when nothing is cut.
    ASSERT_EQ(range.Compute(0, rectQuad(0, 0, 4000, 4000), MapPoint{0, 0}, &cut), 1);
    EXPECT_FALSE(cut);
}

TEST(MapPerspective, WidthGrowsTowardTheViewer) {
    CMapTransform t(1, 100, MapScreenPoint{120, 200}, MapPoint{0, 0}, 0, 10000, 1800, 1800, 1, 0, 0, 1);
    EXPECT_EQ(mapPerspectiveWidth(t, 200, 3), 3 * 256);
    EXPECT_EQ(mapPerspectiveWidth(t, 300, 3), (100 * 3 * 307) / 100 + 3 * 256);
    EXPECT_EQ(mapPerspectiveWidth(t, 150, 2), (-50 * 2 * 307) / 100 + 512);
    EXPECT_EQ(mapPerspectiveWidth(t, -1000, 3), 0);
}

class MapDrawer : public DrawerTest {};

TEST_F(MapDrawer, InitSizesTheBuffersAndReserveGrowsInSteps) {
    EXPECT_GE(drawer.PointCapacity(), MAP_DRAWER_POINTS);
    EXPECT_EQ(drawer.LimitA(), 40u);
    EXPECT_EQ(drawer.ReservePoints(100), 1);
    EXPECT_EQ(drawer.PointCapacity(), MAP_DRAWER_POINTS);
    // A request equal to the capacity already makes the buffer grow. The new size is the next
    // multiple of 1024 above twice the old one, so it is larger than the doubled size even when
    // that is itself a multiple of 1024.
    EXPECT_EQ(drawer.ReservePoints(MAP_DRAWER_POINTS), 1);
    EXPECT_EQ(drawer.PointCapacity(), ((MAP_DRAWER_POINTS * 2) & ~1023u) + 1024);

    // Starts with very small capacities, so that the lower bound for points and the growth of the
    // box lists are both exercised.
    CMapDrawer small;
    ASSERT_EQ(small.Init(&detailed, &coarse, &junctions, &links, &lines, &painter, &style, 40, 40, 4, 1), 0);
    // The largest link always fits.
    EXPECT_GT(small.PointCapacity(), static_cast<uint32_t>(links.MaxRecords()) + 16);
    // Box lists grow past their first size.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(small.AddLabelBox(ScreenBox{i * 100, 0, 10, 10}), 1);
    EXPECT_EQ(small.LabelBoxCount(), 5u);
    // The fifth box starts at x = 400 and ends at (410, 10). A box starting on that corner touches
    // it and counts as a hit; one pixel further out on both axes does not.
    EXPECT_EQ(small.HitsLabelBox(410, 10, 3, 3), 1);
    EXPECT_EQ(small.HitsLabelBox(411, 11, 3, 3), 0);
    for (int i = 0; i < 60; ++i) EXPECT_EQ(small.AddShieldBox(ScreenBox{i * 100, 0, 10, 10}), 1);
    EXPECT_EQ(small.ShieldBoxCount(), 60u);
}

// Each call makes one of the two capacities huge and keeps the other ordinary, so each refusal has
// a single cause.
TEST_F(MapDrawer, CapacitiesBeyondReachAreRefused) {
    CMapDrawer d;
    EXPECT_EQ(d.Init(&detailed, &coarse, &junctions, &links, &lines, &painter, &style, 40, 40, 0x40000000u, 16),
              MAP_ERR_NOMEM);
    EXPECT_EQ(d.Init(&detailed, &coarse, &junctions, &links, &lines, &painter, &style, 40, 40, 1024, 0x20000000u),
              MAP_ERR_NOMEM);
    // A failed growth keeps the recorded capacity.
    EXPECT_EQ(drawer.ReservePoints(UINT32_MAX - 5), 0);
    EXPECT_EQ(drawer.PointCapacity(), MAP_DRAWER_POINTS);
    // A small request still succeeds, so the failed growth has left the old buffer in use.
    EXPECT_EQ(drawer.ReservePoints(8), 1);
}

// Overlays are added in the order 2, 0, 1, 1 but drawn by level, so the order of registration must
// not show in the log. Level 0 belongs to the lower passes, levels 1 and 2 to the upper ones.
TEST_F(MapDrawer, PassesRunInOrderWithTheOverlaysAtTheirLevels) {
    std::vector<std::string> log;
    LoggingOverlay a(&log, "a"), b(&log, "b");
    ASSERT_EQ(drawer.AddOverlay(&a, 2), 1);
    ASSERT_EQ(drawer.AddOverlay(&b, 0), 1);
    ASSERT_EQ(drawer.AddOverlay(&a, 1), 1);
    ASSERT_EQ(drawer.AddOverlay(&a, 1), 1);  // twice: drawn twice
    ASSERT_EQ(Draw(5000), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"b0", "a1", "a1", "a2"}));
    EXPECT_EQ(a.seenPainter, &painter);
    EXPECT_EQ(drawer.Transform().level, 0);

    // Removal matches overlay and level together and takes out one entry: of the two a's at level
    // 1 one stays, and b at level 2 matches nothing. That leaves 4 - 1 = 3 entries.
    EXPECT_EQ(drawer.RemoveOverlay(&a, 1), 1);
    EXPECT_EQ(drawer.RemoveOverlay(&b, 2), 0);
    EXPECT_EQ(drawer.OverlayCount(), 3);
    log.clear();
    ASSERT_EQ(Draw(5000, MAP_VIEW_PLAN, Town(), MAP_PASSES_LOWER), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"b0"}));
    log.clear();
    ASSERT_EQ(Draw(5000, MAP_VIEW_PLAN, Town(), MAP_PASSES_UPPER), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "a2"}));
}

// Drawing the halves separately must give each its own share: background and shapes below, names
// and icons above. In bird's-eye view the sky is painted in both halves, and an upper half on its
// own is still bracketed by begin and end.
TEST_F(MapDrawer, LowerAndUpperPassesSplitTheFrame) {
    for (int32_t view : {MAP_VIEW_PLAN, MAP_VIEW_BIRDS_EYE}) {
        painter.calls.clear();
        Draw(5000, view, Town(), MAP_PASSES_LOWER);
        EXPECT_EQ(painter.Count("background"), 1);
        EXPECT_GT(painter.Count("polygon"), 0);
        EXPECT_EQ(painter.Count("text") + painter.Count("icon") + painter.Count("label"), 0);
        EXPECT_EQ(painter.Count("sky"), view == MAP_VIEW_BIRDS_EYE ? 1 : 0);
        EXPECT_EQ(painter.Count("top"), view == MAP_VIEW_BIRDS_EYE ? 1 : 0);

        painter.calls.clear();
        Draw(5000, view, Town(), MAP_PASSES_UPPER);
        EXPECT_EQ(painter.Count("background") + painter.Count("polygon"), 0);
        EXPECT_GT(painter.Count("text") + painter.Count("icon"), 0);
        EXPECT_EQ(painter.Count("sky"), view == MAP_VIEW_BIRDS_EYE ? 1 : 0);
        EXPECT_EQ(painter.calls.front().what, "begin");
        EXPECT_EQ(painter.calls.back().what, "end");
    }
}

TEST_F(MapDrawer, NothingIsDrawnOutsideTheImage) {
    for (int32_t view : {MAP_VIEW_PLAN, MAP_VIEW_BIRDS_EYE})
        for (uint32_t scale : {1000u, 5000u, 20000u, 100000u, 1000000u}) {
            Draw(scale, view, Town(), 0, 30);
            EXPECT_TRUE(MarginUntouched()) << scale << " " << view;
        }
}

// For a text call the logged count is its length, so the two names are recognised by their 9 and
// 11 units. The night frame must show names first, or finding none under scheme 2 would prove
// nothing.
TEST_F(MapDrawer, SchemesAboveNightDrawLikeNightWithoutNamesOrLandUse) {
    auto frame = [this](int32_t scheme, int* names, int* polygons) {
        style.SetScheme(scheme);
        painter.calls.clear();
        Draw(5000, MAP_VIEW_PLAN, Town(-300, 150));
        EXPECT_TRUE(MarginUntouched()) << scheme;
        *names = *polygons = 0;
        for (const auto& c : painter.calls) {
            *names += c.what == "text" && (c.count == 9 || c.count == 11);  // "Kamo Park", "Shimo River"
            *polygons += c.what == "polygon";
        }
    };
    int nightNames, nightPolygons, names, polygons;
    frame(MAP_SCHEME_NIGHT, &nightNames, &nightPolygons);
    // Read before the next frame is drawn, because both frames share one image.
    const Rgb565 nightBackground = Pixel(0, 0);
    frame(2, &names, &polygons);
    EXPECT_GT(nightNames, 0);
    EXPECT_EQ(names, 0);
    EXPECT_LT(polygons, nightPolygons);  // fields, parks and sand are gone
    EXPECT_GT(polygons, 0);              // water and buildings stay
    EXPECT_EQ(Pixel(0, 0), nightBackground);
}

// Compares every pair of boxes after each frame. Since touching counts as overlapping, placed
// objects must be at least a pixel apart. The total at the end keeps the test from passing on
// empty lists.
TEST_F(MapDrawer, PlacedObjectsNeverOverlap) {
    uint32_t placed = 0;
    for (int32_t view : {MAP_VIEW_PLAN, MAP_VIEW_BIRDS_EYE})
        for (uint32_t scale : {2500u, 5000u, 10000u, 20000u}) {
            Draw(scale, view, Town(300, -200));
            const uint32_t n = drawer.LabelBoxCount();
            placed += n;
            const ScreenBox* boxes = drawer.LabelBoxes();
            for (uint32_t i = 0; i < n; ++i)
                for (uint32_t j = i + 1; j < n; ++j)
                    EXPECT_FALSE(mapBoxesOverlap(boxes[i], boxes[j])) << scale << " boxes " << i << " " << j;
        }
    EXPECT_GT(placed, 20u);
}

TEST_F(MapDrawer, TheSkyLimitComesAfterTheShapesAndBeforeTheLabels) {
    Draw(5000, MAP_VIEW_BIRDS_EYE, Town(0, -300));
    // firstPlaced starts at the size of the log, a position no call has, so a frame without any
    // icon fails the last comparison.
    size_t top = 0, lastShape = 0, firstPlaced = painter.calls.size();
    for (size_t i = 0; i < painter.calls.size(); ++i) {
        const auto& c = painter.calls[i];
        if (c.what == "top") {
            top = i;
            EXPECT_EQ(c.point.y, style.GetSkyHeight());
        }
        if (c.what == "polygon" || c.what == "polyline" || c.what == "patterned") lastShape = i;
        if (c.what == "icon" && i < firstPlaced) firstPlaced = i;  // route numbers may come before
    }
    EXPECT_GT(painter.Count("patterned"), 0);  // roads widen toward the viewer
    EXPECT_LT(lastShape, top);
    EXPECT_LT(top, firstPlaced);
    EXPECT_LT(firstPlaced, painter.calls.size());
    // Nothing placed is left in the sky's rows.
    for (int y = 0; y < style.GetSkyHeight() + 30 - 16; ++y)
        for (int x = 0; x < kImageW; ++x) {
            // The painter holds back anchors less than 30 rows below the limit it is given. The
            // scan stops 16 rows short of that line and looks for the colours of two pictures.
            const Rgb565 p = Pixel(x, y);
            ASSERT_FALSE(p == pictureColour(0, 0) || p == pictureColour(0, 12)) << x << "," << y;
        }
}

// The bird's-eye view loses its icons at half the plan's scale, 10000 against 20000, and in both
// views the limit itself is already without icons.
TEST_F(MapDrawer, IconsStopAtTheEffectiveIconScale) {
    const struct {
        uint32_t scale;
        int32_t view;
        bool icons;
    } cases[] = {
        {19999, MAP_VIEW_PLAN, true},
        {20000, MAP_VIEW_PLAN, false},
        {9999, MAP_VIEW_BIRDS_EYE, true},
        {10000, MAP_VIEW_BIRDS_EYE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        painter.calls.clear();
        Draw(c.scale, c.view, Town(400, 100));
        int icons = 0;  // symbols of names come from the other set
        // For an icon call the logged count is compared with the image set's handle, not with a
        // length.
        for (const auto& call : painter.calls) icons += call.what == "icon" && call.count == theMapIconImages;
        EXPECT_EQ(icons > 0, c.icons);
    }
}

// ---- The choice of the feature section --------------------------------------------------------

TEST_F(MapDrawer, TheTownsTilesCarryTheDetailedSection) {
    Draw(5000);
    EXPECT_EQ(drawer.Level(), 0);
    EXPECT_EQ(drawer.DetailedCovers(), 1u);
    EXPECT_EQ(drawer.Features(), &detailed);
    // This scale moves the frame to level 1, where the section has to be chosen anew for larger
    // cells.
    Draw(100000);
    EXPECT_EQ(drawer.Level(), 1);
    EXPECT_EQ(drawer.Features(), &detailed);
}

// These lookups write rectangles in in-tile units, 0 to 4000 each way, and return how many they
// wrote. A count of 0 says nothing about the tile and leaves the detailed section in use, just as
// having no lookup does.
int32_t coverNone(int16_t, int16_t, MapTileRect*, int32_t) { return 0; }
// Leaves the northern strip from 3000 to 4000 uncovered.
int32_t coverAllButTheTop(int16_t, int16_t, MapTileRect* rects, int32_t) {
    rects[0] = MapTileRect{0, 0, 4000, 3000};
    return 1;
}
// Neither half covers the tile alone, so the rectangles have to be judged together.
int32_t coverAll(int16_t, int16_t, MapTileRect* rects, int32_t) {
    rects[0] = MapTileRect{0, 0, 2000, 4000};
    rects[1] = MapTileRect{2000, 0, 4000, 4000};
    return 2;
}

TEST_F(MapDrawer, CoverageRectanglesDecideTheSection) {
    // The view round the town centre reaches the top of the southern
    // cells; rectangles that stop short of it switch to the coarse section.
    const struct {
        MapRegionLookup lookup;
        uint32_t covers;
    } cases[] = {{nullptr, 1}, {coverNone, 1}, {coverAllButTheTop, 0}, {coverAll, 1}};
    for (const auto& c : cases) {
        theRegionLookup = c.lookup;
        Draw(5000);
        EXPECT_EQ(drawer.DetailedCovers(), c.covers);
        EXPECT_EQ(drawer.Features(), c.covers ? &detailed : &coarse);
    }
}

// A town whose detailed section has a single empty tile among the four round the centre, used to
// show that one gap decides for the whole view.
class PatchyDrawer : public DrawerTest {
protected:
    MapDescription Description() override {
        MapDescription d = mapDescribeTown();
        // The detailed section loses every record of the cell north-east of
        // the centre (tile 10, 10), at level 0 and 1 alike.
        auto outside = [](const std::vector<MapPoint>& ps) {
            // One point beyond 40000 on either axis is enough to drop a record, so this also thins
            // out the tiles north-west and south-east. Points exactly on 40000 stay.
            for (MapPoint p : ps)
                if (p.x > 40000 || p.y > 40000) return true;
            return false;
        };
        MapDescFeatures& f = d.detailed;
        std::erase_if(f.areas, [&](const MapDescArea& a) { return a.level == 0 && outside(a.ring); });
        std::erase_if(f.shapes, [&](const MapDescShape& s) { return s.level == 0 && outside(s.points); });
        std::erase_if(f.points, [&](const MapDescPoint& p) { return outside({p.at}); });
        std::erase_if(f.names, [&](const MapDescName& n) { return n.level == 0 && outside({n.at}); });
        // Refills the tiles that should still count as present: this area spans (9, 9) and (9,
        // 10), the next one (10, 9). Without them those tiles could be empty too, and the gap
        // would no longer be (10, 10) alone.
        f.areas.push_back(MapDescArea{0, 0, {{36000, 36000}, {40000, 36000}, {40000, 44000}, {36000, 44000}}, {}});
        f.areas.push_back(MapDescArea{0, 0, {{40000, 36000}, {44000, 36000}, {44000, 40000}, {40000, 40000}}, {}});
        return d;
    }
};

TEST_F(PatchyDrawer, AMissingDetailedTileSwitchesToTheCoarseSectionAndItsRoads) {
    Draw(5000, MAP_VIEW_PLAN, Town(-1000, -1000));  // the view stays out of tile (10, 10)
    EXPECT_EQ(drawer.DetailedCovers(), 1u);
    // Centred on the town the view reaches all four tiles, and the one empty tile switches the
    // whole frame, not just its own part.
    Draw(5000);
    EXPECT_EQ(drawer.DetailedCovers(), 0u);
    EXPECT_EQ(drawer.Features(), &coarse);
    // With the coarse section the road network is drawn at every scale.
    painter.calls.clear();
    // Called on its own after Draw, which has set up the transform and the section it uses. With
    // the log cleared, the polylines counted are the road network's.
    drawer.DrawRoads();
    EXPECT_GT(painter.Count("polyline"), 0);
    EXPECT_TRUE(MarginUntouched());
}

TEST_F(MapDrawer, TheRoadNetworkShowsFromItsScaleWhileTheDetailedSectionCovers) {
    const struct {
        uint32_t scale;
        bool network;
    } cases[] = {{5000, false}, {9999, false}, {10000, true}, {20000, true}};
    for (const auto& c : cases) {
        Draw(c.scale);
        // Needed for the case to mean anything: with the coarse section the network would show at
        // 5000 as well.
        ASSERT_EQ(drawer.DetailedCovers(), 1u);
        painter.calls.clear();
        drawer.DrawRoads();
        EXPECT_EQ(painter.Count("polyline") > 0, c.network) << c.scale;
    }
}

}  // namespace
