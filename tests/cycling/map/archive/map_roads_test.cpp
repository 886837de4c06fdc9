/*
 * Describes small road networks, writes them as map archives and checks that the junction and link
 * tables read back what was described. A description passes through MapFiles, which cuts links at
 * tile borders and keeps in built where each piece and junction ended up. The tables are then
 * opened on the file's cache, and a tile must be loaded before an accessor can answer about it.
 * Link and junction numbers hold only within their tile, so the tests take them from built and
 * load the matching cell first. Other tests change the written bytes between describing and
 * opening, and expect a refusal.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cycling/map/archive/map_roads.h"
#include "tests/cycling/map/map_desc_fixture.h"

namespace {

using descfixture::Builder;
using descfixture::getU16;
using descfixture::getU32;
using descfixture::MapFiles;
using descfixture::mapOf;
using descfixture::putU16;
using descfixture::putU32;

// A small network over four tiles:
//   tile (0,0): j0 -L0- j1 -L1- j2 (dead end), j1 -L2- across x = 4000 into tile (1,0);
//               j0 -L4- (level 2) north across y = 4000 into tile (0,1)
//   tile (1,0): L2 ends at j3; j3 -L3- j4 (level 1, one way, dead end)
//   tile (0,1): L4 ends at j5; j5 -L5- j6 (level 3, 300 shape points)
//   tile (2,2): j7 -L6- j8 at level 4 only
struct Net {
    // The numbers below are indices into the description's own lists. They are not the numbers
    // stored in a tile, which the tests look up in files.built.
    Builder b;
    int j0, j1, j2, j3, j4, j5, j6, j7, j8;
    int l0, l1, l2, l3, l4, l5, l6;
};

// Lays out the network drawn above. Tiles are 4000 units wide and high, so x = 6000 falls in
// column 1 and y = 9000 in row 2.
Net sampleNetwork() {
    Net n;
    Builder& b = n.b;
    b.d.originLon = 13900000;
    b.d.originLat = 3500000;
    n.j0 = b.Junction(1000, 1000);
    n.j1 = b.Junction(2000, 1000);
    n.j2 = b.Junction(2000, 2000);
    n.j3 = b.Junction(6000, 1000);
    n.j4 = b.Junction(6000, 3000);
    n.j5 = b.Junction(2000, 6000);
    n.j6 = b.Junction(3000, 7000);
    n.j7 = b.Junction(9000, 9000);
    n.j8 = b.Junction(9500, 9600);

    MapDescLink& l0 = b.Link(n.j0, n.j1);
    l0.cls = 3;
    l0.kind = 2;
    l0.route = 12;
    l0.linkBit = true;
    l0.length = 150;
    n.l0 = b.LastLink();
    MapDescLink& l1 = b.Link(n.j1, n.j2);
    l1.cls = 5;
    l1.shape = {{2100, 1500}};
    n.l1 = b.LastLink();
    MapDescLink& l2 = b.Link(n.j1, n.j3);
    l2.cls = 7;
    l2.kind = 0x24;
    l2.route = 305;
    l2.shape = {{3000, 1200}, {5000, 1200}};
    n.l2 = b.LastLink();
    MapDescLink& l3 = b.Link(n.j3, n.j4, 1);
    l3.cls = 2;
    l3.directions = MAP_LINK_FORWARD;
    l3.startFlags = 0x4000;
    l3.linkByte = 4;
    n.l3 = b.LastLink();
    MapDescLink& l4 = b.Link(n.j0, n.j5, 2);
    l4.kind = 0x48;
    l4.directions = MAP_LINK_FORWARD;
    // The line runs straight up from y = 1000 to 4500 and so is cut at y = 4000. The southern
    // piece has no shape point, and the northern one gets this one.
    l4.shape = {{1000, 4500}};
    n.l4 = b.LastLink();
    MapDescLink& l5 = b.Link(n.j5, n.j6, 3);
    // 300 points pass the 255 that a byte can count, and each is only 3 units right and 5 up or
    // down from the last, so no step has to be split.
    for (int i = 1; i <= 300; ++i) l5.shape.push_back({2000 + 3 * i, 6000 + (i % 2) * 5});
    n.l5 = b.LastLink();
    b.Link(n.j7, n.j8, 4);
    n.l6 = b.LastLink();

    MapDescJunction& j1 = b.d.junctions[n.j1];
    // One entry for each ordered pair of different links: from, to, turn value. The 8 in 5 | 8 is
    // a flag on top of turn 5 and comes back separately.
    j1.turns = {{n.l0, n.l1, 3}, {n.l0, n.l2, 5 | 8}, {n.l1, n.l0, 2}, {n.l1, n.l2, 0}, {n.l2, n.l0, 6}, {n.l2, n.l1, 7}};
    j1.flaggedLinks = {n.l0};
    return n;
}

using Tables = descfixture::RoadTables;

// The sample network written, opened and read through both tables.
class RoadNetwork : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(files.Describe(n.b.d));
        ASSERT_EQ(files.Open(), 0);
        ASSERT_EQ(t.Open(&files.cache), 0);
    }

    Net n = sampleNetwork();
    MapFiles files;
    Tables t;
};

// The polyline of a tile link in map units: first junction, shape points, second junction.
std::vector<MapPoint> polyline(Tables& t, uint16_t link, MapCell cell) {
    std::vector<MapPoint> out;
    const int32_t start = t.junctions.GetLinkStart(link), end = t.junctions.GetLinkEnd(link);
    // The junctions at the ends may belong to other levels than the link itself, so each may need
    // its own reader.
    const CLinkLevelReader* r = t.links.ReaderOfLink(link);
    const CLinkLevelReader* rs = t.links.ReaderOfJunction(static_cast<uint16_t>(start));
    const CLinkLevelReader* re = t.links.ReaderOfJunction(static_cast<uint16_t>(end));
    // A missing junction is -1 and a missing level has no reader. Both give an empty line, and the
    // check must stand before the readers are used.
    if (start < 0 || end < 0 || !r || !rs || !re) return out;
    MapTilePoint p, q;
    rs->GetJunctionPosition(static_cast<uint16_t>(start), &p);
    re->GetJunctionPosition(static_cast<uint16_t>(end), &q);
    out.push_back(mapOf(cell, p));
    // Shape points are stored as signed byte steps, each from the point before, beginning at the
    // first junction. Steps of (3, 5) and (3, -5) from (2000, 2000) give (2003, 2005) and (2006,
    // 2000).
    const int8_t* d = r->GetShapeDeltas(link);
    int x = p.x, y = p.y;
    for (int i = 0; i < r->GetShapeCount(link); ++i) {
        x += d[2 * i];
        y += d[2 * i + 1];
        out.push_back(mapOf(cell, MapTilePoint{static_cast<uint16_t>(x), static_cast<uint16_t>(y)}));
    }
    out.push_back(mapOf(cell, q));
    return out;
}

// Projects p onto the line through a and b and clamps the result to the segment. For a = (0, 0)
// and b = (10, 0), p = (5, 3) gives t = 0.5 and distance 3, while p = (13, 4) gives t = 1.3,
// clamped to 1, and distance 5. If a equals b, t stays 0 and the distance to a is returned.
double distanceToSegment(MapPoint p, MapPoint a, MapPoint b) {
    const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

// Every link, piece by piece: its junctions, attributes and geometry as
// the description gave them.
TEST_F(RoadNetwork, EveryLinkReadsBackAsDescribed) {
    EXPECT_EQ(files.built.tiles.size(), 4u);
    EXPECT_GE(t.links.MaxRecords(), 302);

    for (size_t li = 0; li < n.b.d.links.size(); ++li) {
        SCOPED_TRACE("link " + std::to_string(li));
        const MapDescLink& desc = n.b.d.links[li];
        const auto& pieces = files.built.links[li];
        ASSERT_FALSE(pieces.empty());
        std::vector<MapPoint> line;
        for (size_t k = 0; k < pieces.size(); ++k) {
            // Numbers hold only within a tile, so the piece's own tile has to be loaded before its
            // number means anything.
            ASSERT_EQ(t.Load(pieces[k].cell), 0);
            const uint16_t link = pieces[k].number;
            EXPECT_EQ(t.junctions.LinkLevel(link), desc.level);
            EXPECT_EQ(t.junctions.GetLinkFlags(link), desc.directions);
            EXPECT_EQ(t.junctions.GetLinkStartWord(link) & MAP_LINK_DIRECTIONS, desc.startFlags);
            EXPECT_EQ(t.junctions.GetLinkByte(link), desc.linkByte);
            const CLinkLevelReader* r = t.links.ReaderOfLink(link);
            ASSERT_NE(r, nullptr);
            uint8_t cls = 99;
            ASSERT_EQ(r->GetLinkClass(link, &cls), 0);
            EXPECT_EQ(cls, desc.cls);
            EXPECT_EQ(r->GetKindByte(link), desc.kind);
            EXPECT_EQ(r->GetLinkBit(link), desc.linkBit ? 1 : 0);
            uint16_t number = 0;
            EXPECT_EQ(r->GetRouteNumber(link, &number, &cls), desc.route >= 0 ? 0 : -1);
            if (desc.route >= 0) {
                EXPECT_EQ(number, desc.route);
            }
            // The ends: the described junctions at the link's ends, border
            // junctions where it was cut.
            const int32_t start = t.junctions.GetLinkStart(link), end = t.junctions.GetLinkEnd(link);
            // Only the start of the first piece and the end of the last are real junctions. At a
            // cut the junction has degree 0, since the link goes on in the other tile.
            if (k == 0)
                EXPECT_EQ(start, files.built.junctions[desc.from].number);
            else
                EXPECT_EQ(t.junctions.GetDegree(static_cast<uint16_t>(start)), 0);
            if (k + 1 == pieces.size())
                EXPECT_EQ(end, files.built.junctions[desc.to].number);
            else
                EXPECT_EQ(t.junctions.GetDegree(static_cast<uint16_t>(end)), 0);
            std::vector<MapPoint> part = polyline(t, link, pieces[k].cell);
            ASSERT_GE(part.size(), 2u);
            if (!line.empty()) {
                // The two border junctions of a cut lie a unit apart at most.
                EXPECT_LE(std::abs(line.back().x - part.front().x) + std::abs(line.back().y - part.front().y), 1);
                line.pop_back();
            }
            line.insert(line.end(), part.begin(), part.end());
        }
        std::vector<MapPoint> described{n.b.d.junctions[desc.from].at};
        described.insert(described.end(), desc.shape.begin(), desc.shape.end());
        described.push_back(n.b.d.junctions[desc.to].at);
        EXPECT_EQ(line.front().x, described.front().x);
        EXPECT_EQ(line.front().y, described.front().y);
        EXPECT_EQ(line.back().x, described.back().x);
        EXPECT_EQ(line.back().y, described.back().y);
        // Every described point is there in order, and every point read
        // lies on the described line.
        size_t at = 0;
        // The search never steps back, so the points must appear in the described order as well as
        // exist.
        for (MapPoint p : described) {
            while (at < line.size() && (line[at].x != p.x || line[at].y != p.y)) ++at;
            EXPECT_LT(at, line.size()) << "point " << p.x << "," << p.y << " missing";
        }
        for (MapPoint p : line) {
            double best = 1e9;
            for (size_t i = 0; i + 1 < described.size(); ++i)
                best = std::min(best, distanceToSegment(p, described[i], described[i + 1]));
            // Points made by a cut or a split step have whole coordinates and may lie a little off
            // the line, hence the margin.
            EXPECT_LE(best, 1.5) << p.x << "," << p.y;
        }
    }
}

TEST_F(RoadNetwork, LengthValuesAreGivenOrMeasuredInMetres) {
    ASSERT_EQ(t.Load(MapCell{0, 0}), 0);
    EXPECT_EQ(t.junctions.GetLinkLength(files.built.links[n.l0][0].number), 150);
    // j1 to (2100, 1500) to j2 at 35 N: about 2 x 510 units of 0.91 to
    // 1.11 metres.
    const uint16_t l1 = t.junctions.GetLinkLength(files.built.links[n.l1][0].number);
    // Each half spans 100 by 500 units, about 91 by 555 metres, which is some 562 metres long.
    // Twice that is about 1125, inside the bounds.
    EXPECT_GT(l1, 1000);
    EXPECT_LT(l1, 1150);
}

TEST_F(RoadNetwork, ShapeStartsWidenToU16From256Points) {
    const MapBuiltItem l5 = files.built.links[n.l5][0];
    ASSERT_EQ(t.Load(l5.cell), 0);
    const CLinkLevelReader& level3 = t.links.Level(3);
    EXPECT_EQ(level3.ShapeTotal(), 300);
    EXPECT_EQ(level3.GetShapeCount(l5.number), 300);
    // With one link the index has two entries, 0 and 300, and the count is their difference. Entry
    // 2 does not exist.
    EXPECT_EQ(level3.GetShapeIndex(0), 0);
    EXPECT_EQ(level3.GetShapeIndex(1), 300);  // index n gives S
    EXPECT_EQ(level3.GetShapeIndex(2), -1);
    // The raw block: S in its second word, u16 starts.
    const auto [offset, size] = files.built.blocks[MAP_SECTION_LINKS + 3 - 1][l5.tileId];
    EXPECT_EQ(getU16(files.writer.Section(MAP_SECTION_LINKS + 3), offset + 2), 300);
    // Fewer than 256 points keep byte starts; a block without points has
    // no shape index.
    const CLinkLevelReader& level2 = t.links.Level(2);
    // A signed byte reaches 127 at most, so three steps cover 381 of the 500 units from the border
    // and a fourth is needed.
    EXPECT_EQ(level2.ShapeTotal(), 4);  // (1000, 4500) in four steps
    EXPECT_EQ(level2.GetShapeIndex(0), 0);
    EXPECT_EQ(level2.GetShapeIndex(1), 4);
    EXPECT_EQ(level2.GetShapeCount(files.built.links[n.l4][1].number), 4);
    ASSERT_EQ(t.Load(MapCell{0, 0}), 0);
    // The southern piece of L4 is in this tile and has no shape point. The level is loaded, but
    // its shape index answers -1 even for entry 0, while the count is a plain 0.
    EXPECT_EQ(t.links.Level(2).ShapeTotal(), 0);
    EXPECT_EQ(t.links.Level(2).GetShapeIndex(0), -1);
    EXPECT_EQ(t.links.Level(2).GetShapeCount(files.built.links[n.l4][0].number), 0);
}

// Route numbers: more than 255 numbers in one block take 9-bit indices;
// a link without a number has index N; one number for every link takes no
// indices at all.
TEST(RoadTables, RouteNumberTablesWithWideAndNoIndices) {
    struct Case {
        const char* name;
        int links;
        bool sameNumber;
        uint32_t width;
    } cases[] = {{"300 numbers", 300, false, 9}, {"one number for all", 20, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Builder b;
        int prev = b.Junction(100, 100);
        for (int i = 0; i < c.links; ++i) {
            // A chain of links, each starting where the last one ended. The last junction is at x
            // = 3100 at most, so the whole chain stays in tile (0, 0) and is not cut.
            int next = b.Junction(100 + 10 * (i + 1), 100 + (i % 2) * 7);
            MapDescLink& l = b.Link(prev, next);
            // Every 50th of the 300 links has no number, which leaves 294 different ones. Index
            // 294 then stands for none, and since it is above 255 nine bits are needed.
            l.route = c.sameNumber ? 7 : (i % 50 == 49 ? -1 : 1000 + i);
            prev = next;
        }
        MapFiles files;
        ASSERT_TRUE(files.Describe(b.d));
        ASSERT_EQ(files.Open(), 0);
        Tables t;
        ASSERT_EQ(t.Open(&files.cache), 0);
        ASSERT_EQ(t.Load(MapCell{0, 0}), 0);
        const auto [offset, size] = files.built.blocks[MAP_SECTION_LINKS - 1][0];
        const std::vector<uint8_t>& section = files.writer.Section(MAP_SECTION_LINKS);
        // The route head lies after the shape points, on an even offset.
        const uint32_t n = c.links, m = c.links + 1;
        // For 20 links and 21 junctions this is 5 + 10 + 63 = 78, plus the kind bytes counted in
        // the block's first word. These links have no shape points, so nothing is added for them.
        uint32_t head = 5 + getU16(section, offset) + (n + 1) / 2 + 3 * m;
        head = (head + 1) & ~1u;
        EXPECT_EQ(getU16(section, offset + head) >> 12, c.width);
        for (int i = 0; i < c.links; ++i) {
            const MapDescLink& desc = b.d.links[i];
            const uint16_t link = files.built.links[i][0].number;
            uint16_t number = 0;
            uint8_t cls;
            ASSERT_EQ(t.links.Level(0).GetRouteNumber(link, &number, &cls), desc.route >= 0 ? 0 : -1) << i;
            if (desc.route >= 0) {
                EXPECT_EQ(number, desc.route) << i;
            }
        }
    }
}

TEST(RoadTables, ReadBitsTakesIndicesFromTheLowBitsOn) {
    // The bit stream 0x8001FF3CA5.
    const uint8_t bytes[] = {0xA5, 0x3C, 0xFF, 0x01, 0x80};
    // The first byte holds the lowest bits. Index 1 at width 9 skips nine bits and keeps nine:
    // 0xFF3CA5 >> 9 is 0x7F9E, and its low nine bits are 0x19E. Width 0 reads nothing and gives 0,
    // and the last case ends exactly on the final byte of the array.
    struct Case {
        uint32_t index, width, value;
    } cases[] = {{0, 0, 0},     {0, 1, 1},         {1, 1, 0},      {2, 3, 0b010},
                 {1, 9, 0x19E}, {0, 17, 0x13CA5}, {1, 17, 0xFF}, {4, 8, 0x80}};
    for (const Case& c : cases)
        EXPECT_EQ(mapReadBits(c.index, c.width, bytes), c.value) << c.index << " width " << c.width;
}

// A junction of three links: entries, orientation and the turn table's
// row (ahead) or column (behind) of the arrival.
TEST_F(RoadNetwork, ThreeWayJunctionTurnsByRowAndColumn) {
    ASSERT_EQ(t.Load(MapCell{0, 0}), 0);
    const uint16_t l0 = files.built.links[n.l0][0].number, l1 = files.built.links[n.l1][0].number,
                   l2 = files.built.links[n.l2][0].number;
    const uint16_t j1 = files.built.junctions[n.j1].number;
    EXPECT_EQ(t.junctions.GetDegree(j1), 3);
    const uint16_t* entries = t.junctions.GetJunctionLinks(j1, 3);
    ASSERT_NE(entries, nullptr);
    EXPECT_EQ(entries[0], l0 | MAP_ENTRY_FLAG);
    EXPECT_EQ(entries[1], l1);
    EXPECT_EQ(entries[2], l2);
    // Asking with 2 for a junction of three links gives null, not a shortened list.
    EXPECT_EQ(t.junctions.GetJunctionLinks(j1, 2), nullptr);

    // The turn table holds a value for each ordered pair of different links, row by row: L0 to L1
    // and L2 (3 and 13), L1 to L0 and L2 (2 and 0), L2 to L0 and L1 (6 and 7). Arriving on L0
    // reads the first row, and 13 splits into turn 5 and MAP_TURN_FLAGGED. Looking behind on L1
    // reads the column of values that lead to it, 3 from L0 and 7 from L2. A link's pair with
    // itself is not in the table.
    struct Case {
        const char* name;
        uint16_t ref;
        int ahead;
        uint16_t links[3];
        uint8_t turns[3];
        uint8_t flags[3];
    } cases[] = {
        // On L0 towards j1: L0's row; L0 itself is flagged, so back is 8.
        {"L0 ahead", static_cast<uint16_t>(l0 | MAP_LINK_FORWARD), 1,
         {static_cast<uint16_t>(l0 | MAP_LINK_BACKWARD), static_cast<uint16_t>(l1 | MAP_LINK_FORWARD),
          static_cast<uint16_t>(l2 | MAP_LINK_FORWARD)},
         {MAP_TURN_BACK, 3, 5}, {0, 0, MAP_TURN_FLAGGED}},
        // Reached on entry 1 with ahead: nibbles 2 and 3 of the table.
        {"L1 ahead", static_cast<uint16_t>(l1 | MAP_LINK_BACKWARD), 1,
         {static_cast<uint16_t>(l0 | MAP_LINK_BACKWARD), static_cast<uint16_t>(l1 | MAP_LINK_FORWARD),
          static_cast<uint16_t>(l2 | MAP_LINK_FORWARD)},
         {2, 0, 0}, {0, 0, 0}},
        // Behind the start of L1: the column of entry 1, links oriented
        // towards the junction.
        {"L1 behind", static_cast<uint16_t>(l1 | MAP_LINK_FORWARD), 0,
         {static_cast<uint16_t>(l0 | MAP_LINK_FORWARD), static_cast<uint16_t>(l1 | MAP_LINK_BACKWARD),
          static_cast<uint16_t>(l2 | MAP_LINK_BACKWARD)},
         {3, 0, 7}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JunctionRecord r;
        // With ahead 1 the junction is the one that travel leads to, with 0 the one it comes from.
        // Hence L0 forward and L1 backward with 1, and L1 forward with 0, all give j1.
        ASSERT_EQ(t.junctions.BuildJunction(c.ref, c.ahead, &r), 0);
        EXPECT_EQ(r.junction, j1);
        EXPECT_EQ(r.linkCount, 3);
        EXPECT_EQ(r.tileId, 0u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(r.links[i], c.links[i]) << i;
            EXPECT_EQ(r.turns[i], c.turns[i]) << i;
            EXPECT_EQ(r.flags[i], c.flags[i]) << i;
        }
    }
}

TEST_F(RoadNetwork, TwoWayJunctionsAndDeadEnds) {

    // j0 joins L0 and L4 (level 2): the one way on becomes 11 - at level
    // 1 L4 is not loaded and keeps no direction bits.
    ASSERT_EQ(t.Load(MapCell{0, 0}), 0);
    const uint16_t l0 = files.built.links[n.l0][0].number, l4 = files.built.links[n.l4][0].number;
    JunctionRecord r;
    ASSERT_EQ(t.junctions.BuildJunction(l0 | MAP_LINK_BACKWARD, 1, &r), 0);
    EXPECT_EQ(r.linkCount, 2);
    EXPECT_EQ(r.links[0], l0 | MAP_LINK_FORWARD);
    EXPECT_EQ(r.turns[0], 0);
    EXPECT_EQ(r.links[1], l4 | MAP_LINK_FORWARD);
    EXPECT_EQ(r.turns[1], MAP_TURN_ONWARD);
    // Loading the same tile only up to level 1 leaves L4 out, though j0's entry still names it.
    ASSERT_EQ(t.junctions.LoadTile(0, 1), 0);
    ASSERT_EQ(t.junctions.BuildJunction(l0 | MAP_LINK_BACKWARD, 1, &r), 0);
    EXPECT_EQ(r.links[1], l4);

    // Dead ends: back along the link only where it may be travelled back.
    struct Case {
        const char* name;
        MapCell cell;
        int link;
        uint8_t turn;
    } cases[] = {{"two-way link", {0, 0}, n.l1, MAP_TURN_DEAD_END}, {"one-way link", {1, 0}, n.l3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(t.Load(c.cell), 0);
        const uint16_t link = files.built.links[c.link].back().number;
        ASSERT_EQ(t.junctions.BuildJunction(link | MAP_LINK_FORWARD, 1, &r), 0);
        EXPECT_EQ(r.junction, files.built.junctions[n.b.d.links[c.link].to].number);
        EXPECT_EQ(r.linkCount, 1);
        // The way back is listed in both cases. Only the turn value tells that the one-way link
        // cannot be taken back.
        EXPECT_EQ(r.links[0], link | MAP_LINK_BACKWARD);
        EXPECT_EQ(r.turns[0], c.turn);
    }
}

// L2 crosses from tile (0,0) into (1,0): each side's border junction leads
// into the other tile's piece, keeping the direction of travel.
TEST_F(RoadNetwork, BorderJunctionsLeadIntoTheNeighbourTile) {
    const MapBuiltItem west = files.built.links[n.l2][0], east = files.built.links[n.l2][1];
    ASSERT_EQ(west.cell, (MapCell{0, 0}));
    ASSERT_EQ(east.cell, (MapCell{1, 0}));

    ASSERT_EQ(t.Load(west.cell), 0);
    JunctionRecord r;
    // A link count of 0 with MAP_TURN_BORDER marks a border. links[0] is then a number in the tile
    // named by cellX, cellY and tileId, so that tile has to be loaded before the number can be
    // used.
    ASSERT_EQ(t.junctions.BuildJunction(west.number | MAP_LINK_FORWARD, 1, &r), 0);
    EXPECT_EQ(r.linkCount, 0);
    EXPECT_EQ(r.cellX, 1);
    EXPECT_EQ(r.cellY, 0);
    EXPECT_EQ(r.tileId, static_cast<uint32_t>(east.tileId));
    EXPECT_EQ(r.links[0], east.number | MAP_LINK_FORWARD);
    EXPECT_EQ(r.turns[0], MAP_TURN_BORDER);
    EXPECT_EQ(t.junctions.GetBorderLink(r.junction), MAP_BORDER_EAST | east.number);

    ASSERT_EQ(t.Load(east.cell), 0);
    ASSERT_EQ(t.junctions.BuildJunction(east.number | MAP_LINK_BACKWARD, 1, &r), 0);
    EXPECT_EQ(r.linkCount, 0);
    EXPECT_EQ(r.cellX, 0);
    EXPECT_EQ(r.tileId, static_cast<uint32_t>(west.tileId));
    EXPECT_EQ(r.links[0], west.number | MAP_LINK_BACKWARD);

    // North and south: L4 from (0,0) into (0,1).
    const MapBuiltItem south = files.built.links[n.l4][0], north = files.built.links[n.l4][1];
    ASSERT_EQ(t.Load(north.cell), 0);
    ASSERT_EQ(t.junctions.BuildJunction(north.number | MAP_LINK_BACKWARD, 1, &r), 0);
    EXPECT_EQ(t.junctions.GetBorderLink(r.junction), MAP_BORDER_SOUTH | south.number);
    EXPECT_EQ(r.cellY, 0);
    EXPECT_EQ(r.links[0], south.number | MAP_LINK_BACKWARD);
    ASSERT_EQ(t.Load(south.cell), 0);
    ASSERT_EQ(t.junctions.BuildJunction(south.number | MAP_LINK_FORWARD, 1, &r), 0);
    EXPECT_EQ(t.junctions.GetBorderLink(r.junction), MAP_BORDER_NORTH | north.number);
}

TEST_F(RoadNetwork, LevelsLoadUpToTheAskedLevel) {

    // Tile (2,2) has links at level 4 only.
    EXPECT_EQ(t.junctions.LoadCell(MapCell{2, 2}, 4), 0);
    EXPECT_EQ(t.junctions.TotalLinkCount(), 1);
    // Nothing lies at levels 0 to 3, and a tile without a link up to the asked level is a failure,
    // not an empty success.
    EXPECT_EQ(t.junctions.LoadCell(MapCell{2, 2}, 3), -1);
    EXPECT_EQ(t.junctions.LoadCellLevels(MapCell{2, 2}, 0), -1);
    // The last argument is not a highest level here: 1 accepts a tile whose only link is at level
    // 4, which LoadCell refuses for 3.
    EXPECT_EQ(t.junctions.LoadCellLevels(MapCell{2, 2}, 1), 0);
    EXPECT_EQ(t.junctions.LoadCell(MapCell{5, 5}, 4), -1);  // no tile

    // Tile (0,1): levels 2 and 3. Level 2 first, then 4 adds level 3.
    const int32_t tile = files.built.links[n.l5][0].tileId;
    CJunctionTable fresh;
    ASSERT_EQ(fresh.Open(&files.cache, &t.index), 0);
    ASSERT_EQ(fresh.LoadTile(tile, 2), 0);
    EXPECT_EQ(fresh.TotalLinkCount(), 1);
    EXPECT_TRUE(fresh.Level(2).IsDecoded());
    EXPECT_FALSE(fresh.Level(3).IsDecoded());
    const uint8_t* level2Block = fresh.Level(2).Block();
    const int32_t l5 = files.built.links[n.l5][0].number;
    EXPECT_EQ(fresh.GetLinkStart(static_cast<uint16_t>(l5)), -1);  // not loaded yet
    ASSERT_EQ(fresh.LoadTile(tile, 4), 0);
    EXPECT_TRUE(fresh.Level(3).IsDecoded());
    EXPECT_EQ(fresh.Level(2).Block(), level2Block);
    EXPECT_EQ(fresh.TotalLinkCount(), 2);
    EXPECT_GE(fresh.GetLinkStart(static_cast<uint16_t>(l5)), 0);
    // Lower again: only the totals shrink.
    ASSERT_EQ(fresh.LoadTile(tile, 2), 0);
    EXPECT_EQ(fresh.TotalLinkCount(), 1);
    EXPECT_EQ(fresh.GetLinkStart(static_cast<uint16_t>(l5)), -1);
    // Levels 0 and 1 hold no link in this tile, and the four tiles are numbered 0 to 3, so all
    // three calls are refused.
    EXPECT_EQ(fresh.LoadTile(tile, 1), -1);
    EXPECT_EQ(fresh.LoadTile(-1, 4), -1);
    EXPECT_EQ(fresh.LoadTile(99, 4), -1);
}

// Blocks that do not hold together are refused, and a counted level
// without its block fails the tile: the accessors then answer "none".
TEST(RoadTables, DamagedOrMissingBlocksFailTheTile) {
    // Each change gets the whole section and the offset of tile 0's block in it. Damaged bytes
    // must answer MAP_ERR_FORMAT, while a level that the tile index counts but the section lacks
    // must answer -1.
    struct Case {
        const char* name;
        uint32_t section;
        int expected;
        std::function<void(std::vector<uint8_t>&, uint32_t offset)> change;
    } cases[] = {
        {"junction with 15 links", MAP_SECTION_JUNCTIONS, MAP_ERR_FORMAT,
         [](std::vector<uint8_t>& b, uint32_t at) { putU16(b, at, 15); }},
        {"group counts beyond the junctions", MAP_SECTION_JUNCTIONS, MAP_ERR_FORMAT,
         [](std::vector<uint8_t>& b, uint32_t at) { putU16(b, at + 2, getU16(b, at + 2) + 1); }},
        {"shape points beyond the block", MAP_SECTION_LINKS, MAP_ERR_FORMAT,
         [](std::vector<uint8_t>& b, uint32_t at) { putU16(b, at + 2, 0xFFFF); }},
        {"kind bytes beyond the block", MAP_SECTION_LINKS, MAP_ERR_FORMAT,
         [](std::vector<uint8_t>& b, uint32_t at) { putU16(b, at, 0x3FFF); }},
        {"more shape points than the point buffer", MAP_SECTION_LINKS, MAP_ERR_FORMAT,
         [](std::vector<uint8_t>& b, uint32_t) { putU16(b, MAP_SECTION_VALUES_AT + 4, 0); }},
        {"block larger than the largest", MAP_SECTION_JUNCTIONS, MAP_ERR_FORMAT,
         [](std::vector<uint8_t>& b, uint32_t) { putU32(b, 20, 8); }},
        {"offsets running backwards", MAP_SECTION_LINKS, MAP_ERR_FORMAT,
         [](std::vector<uint8_t>& b, uint32_t) {
             const uint32_t packed = getU32(b, MAP_TILE_DIRECTORY_AT);
             b[packed & MAP_ROW_OFFSET_MASK] = 0xFF;  // tile 0's first offset above its second
         }},
        {"block at an odd offset", MAP_SECTION_JUNCTIONS, MAP_ERR_FORMAT,
         [](std::vector<uint8_t>& b, uint32_t) { putU32(b, MAP_TILE_DIRECTORY_AT + 4, getU32(b, MAP_TILE_DIRECTORY_AT + 4) + 1); }},
        {"no block for a counted level", MAP_SECTION_LINKS, -1,
         [](std::vector<uint8_t>& b, uint32_t) { putU32(b, MAP_TILE_DIRECTORY_AT + 4, MAP_NO_GROUP); }},
        {"empty block for a counted level", MAP_SECTION_JUNCTIONS, -1,
         [](std::vector<uint8_t>& b, uint32_t) {
             // The top two bits of the word give the entry width in bytes less one: 0 means one
             // byte, 1 means two. Adding that width to the row's start therefore lands on the
             // second entry.
             const uint32_t packed = getU32(b, MAP_TILE_DIRECTORY_AT);
             b[(packed & MAP_ROW_OFFSET_MASK) + ((packed >> 30) + 1)] = 0;  // second offset = first
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Net n = sampleNetwork();
        MapFiles files;
        ASSERT_TRUE(files.Describe(n.b.d));
        const uint32_t offset = files.built.blocks[c.section - 1][0].first;
        files.Patch(c.section, [&](std::vector<uint8_t>& b) { c.change(b, offset); });
        ASSERT_EQ(files.Open(), 0);
        Tables t;
        ASSERT_EQ(t.Open(&files.cache), 0);
        CTileNetwork& network = c.section < MAP_SECTION_LINKS ? static_cast<CTileNetwork&>(t.junctions)
                                                              : static_cast<CTileNetwork&>(t.links);
        EXPECT_EQ(network.LoadCell(MapCell{0, 0}, 4), c.expected);
        // A failed load leaves no tile behind, so the accessors below have nothing to answer from.
        // The other table has loaded nothing yet and must answer in the same way.
        EXPECT_EQ(network.TileId(), -1);
        EXPECT_EQ(network.TotalLinkCount(), 0);
        JunctionRecord r;
        EXPECT_EQ(t.junctions.GetLinkStart(0), -1);
        EXPECT_EQ(t.junctions.GetDegree(0), -1);
        EXPECT_EQ(t.links.ReaderOfLink(0), nullptr);
        if (c.section < MAP_SECTION_LINKS) {
            EXPECT_EQ(t.junctions.BuildJunction(MAP_LINK_FORWARD, 1, &r), -1);
        }
        // Other tiles still load.
        EXPECT_EQ(network.LoadCell(MapCell{2, 2}, 4), 0);
    }
}

TEST(RoadTables, TileCountsBeyondFourteenBitNumbersAreRefused) {
    Net n = sampleNetwork();
    MapFiles files;
    ASSERT_TRUE(files.Describe(n.b.d));
    files.Patch(MAP_SECTION_TILE_INDEX, [](std::vector<uint8_t>& b) {
        const uint32_t table = getU32(b, 32);
        // Each count fits in 14 bits, whose highest value is 16383, but levels 1 and 2 together
        // would need 17000 link numbers. So it is the sum over the levels that gets refused.
        putU16(b, table + 4 + 2, 16000);  // tile 0, level 1 links
        putU16(b, table + 4 + 4, 1000);   // level 2
    });
    ASSERT_EQ(files.Open(), 0);
    CJunctionTable t;
    ASSERT_EQ(t.Open(&files.cache), 0);
    EXPECT_EQ(t.LoadTile(0, 4), MAP_ERR_FORMAT);
    EXPECT_EQ(t.LoadTile(3, 4), 0);
}

// Blocks straddling cache blocks are copied; asking for the same tile
// again gives the copy without reading. Section 18's form of the file
// takes the tile's cell and counts from the tile index.
TEST(TileLevelFile, StraddlingBlocksAreCopiedAndIndexedTilesKnowTheirCounts) {
    Net n = sampleNetwork();
    // Cache blocks of 512 bytes: a level block longer than that cannot lie in one of them and has
    // to be copied.
    MapFiles files(9);
    ASSERT_TRUE(files.Describe(n.b.d));
    ASSERT_EQ(files.Open(), 0);
    CTileIndex index;
    ASSERT_EQ(index.Open(&files.cache), 0);
    const int32_t tile = files.built.links[n.l5][0].tileId;
    const auto [offset, size] = files.built.blocks[MAP_SECTION_LINKS + 3 - 1][tile];
    ASSERT_GT(size, 512u);  // 300 shape points
    CTileLevelFile file;
    ASSERT_EQ(file.OpenIndexed(&index, &files.cache, MAP_SECTION_LINKS + 3), 0);
    ASSERT_EQ(file.LoadIndexedTile(tile), 0);
    EXPECT_EQ(file.Cell(), (MapCell{0, 1}));
    EXPECT_EQ(file.IndexedLinkCounts()[3], 1);
    // Of L5's two ends only j6 counts at level 3, as j5 is already joined to L4 at level 2.
    EXPECT_EQ(file.IndexedJunctionCounts()[3], 1);
    // The size is rounded up to a multiple of 8: 601 gives 608, and 608 stays.
    EXPECT_EQ(file.BlockSize(), (size + 7) & ~7u);
    const uint8_t* copy = file.Block();
    const std::vector<uint8_t>& section = files.writer.Section(MAP_SECTION_LINKS + 3);
    EXPECT_EQ(std::memcmp(copy, section.data() + offset, size), 0);
    // A refused load in between must not spoil the copy: the same tile asked for again still
    // answers from the same address.
    ASSERT_EQ(file.LoadTile(files.built.links[n.l2][0].tileId, MapCell{0, 0}), -1);  // no level-3 block there
    ASSERT_EQ(file.LoadIndexedTile(tile), 0);
    EXPECT_EQ(file.Block(), copy);
    EXPECT_EQ(file.LoadIndexedTile(static_cast<int32_t>(index.TileCount())), -1);

    CTileLevelFile plain;
    EXPECT_EQ(plain.LoadIndexedTile(0), -1);  // no index
    EXPECT_EQ(plain.Open(&files.cache, MAP_SECTION_AREAS), MAP_ERR_FORMAT);  // not a tile level file
    EXPECT_EQ(plain.Open(&files.cache, 200), MAP_ERR_NOFILE);
}

TEST(RoadTables, OpenRefusesVersionsAndEmptySections) {
    struct Case {
        const char* name;
        uint32_t section;
        std::function<void(std::vector<uint8_t>&)> change;
    } cases[] = {
        {"junction version", MAP_SECTION_JUNCTIONS + 2, [](std::vector<uint8_t>& b) { putU16(b, 18, 0x1700); }},
        {"link format", MAP_SECTION_LINKS + 4, [](std::vector<uint8_t>& b) { putU16(b, 16, 0x1500); }},
        {"empty link section", MAP_SECTION_LINKS + 1, [](std::vector<uint8_t>& b) { b.clear(); }},
        {"tile index version", MAP_SECTION_TILE_INDEX, [](std::vector<uint8_t>& b) { putU16(b, 16, 0x1200); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Net n = sampleNetwork();
        MapFiles files;
        ASSERT_TRUE(files.Describe(n.b.d));
        files.Patch(c.section, c.change);
        ASSERT_EQ(files.Open(), 0);
        CJunctionTable junctions;
        CLinkTable links;
        // Both tables are opened on the same file, and one bad level section is enough to refuse
        // the whole table. The section decides whose answer is checked.
        const int a = junctions.Open(&files.cache), b = links.Open(&files.cache);
        EXPECT_EQ(c.section < MAP_SECTION_LINKS ? a : b, MAP_ERR_FORMAT);
        // A table whose open failed loads nothing.
        if (a) {
            EXPECT_EQ(junctions.LoadCell(MapCell{0, 0}, 4), -1);
        }
        if (b) {
            EXPECT_EQ(links.LoadCell(MapCell{0, 0}, 4), -1);
        }
    }
}

}  // namespace
