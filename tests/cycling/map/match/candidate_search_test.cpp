// The candidate search on written maps: the empty box, the scan of a
// two-way and of a closed link, staying on the matched link, and following
// past its end to a junction that offers a choice or only one way on.

#include <string>
#include <vector>

#include "cycling/map/match/candidate_search.h"
#include "tests/cycling/map/map_desc_fixture.h"

namespace {

using descfixture::Builder;

// A road east from A to B (about 200 m) in tile (1, 1); beyond B either a
// fork of two links or one link straight on; 20 m north of it a link closed
// to travel both ways.
struct Net {
    Builder b;
    int a, bEnd;
    int main, closed;
    explicit Net(bool fork) {
        a = b.Junction(5000, 5100);
        bEnd = b.Junction(5204, 5100);
        b.Link(a, bEnd);
        main = b.LastLink();
        if (fork) {
            b.Link(bEnd, b.Junction(5300, 5160));
            b.Link(bEnd, b.Junction(5300, 5040));
        } else {
            b.Link(bEnd, b.Junction(5300, 5100));
        }
        b.Link(b.Junction(5000, 5118), b.Junction(5204, 5118)).directions = 0;
        closed = b.LastLink();
    }
};

struct Search {
    descfixture::MapFiles files;
    descfixture::RoadTables tables;
    CMatchFrame frame;
    CMatchHistory history;
    MatchParams params;
    CCandidateSearch search;
    bool ok = false;

    explicit Search(const MapDescription& d) {
        ok = files.Describe(d) && files.Open() == 0 && tables.Open(&files.cache) == 0;
        MatchResult seed{};
        seed.status = MAP_MATCH_NO_ROAD;
        history.Init(seed);
        search.Init(&frame, &history, &params, &tables.junctions, &tables.links);
    }
    // The main link's tile reference, travelled east.
    uint16_t MainEast(const Net& n) const {
        return static_cast<uint16_t>(files.built.links[static_cast<size_t>(n.main)][0].number | MAP_LINK_FORWARD);
    }
    // A match on the main link, toEnd metres before B.
    void Matched(const Net& n, MapPoint at, uint16_t toEnd) {
        MatchResultEx r{};
        r.status = MAP_MATCH_OK;
        r.x = at.x;
        r.y = at.y;
        r.tileX = 1;
        r.tileY = 1;
        r.link = MainEast(n);
        r.toEnd = toEnd;
        history.PushMatched(r);
    }
    int Run(MapPoint at, double moved, std::vector<LinkCandidate>* out) {
        // Metres as map units: the box's corners convert back exactly. (In
        // the map's own frame the truncating round trip leaves the corner of
        // an empty box up to a unit west of the fix, a radius of one unit.)
        if (params.GET_RANGE == 0)
            frame.SetMatrix(1, 0, 0, 1);
        else
            frame.SetMatrixAt(at);
        FixState s{};
        s.valid = 1;
        s.x = at.x;
        s.y = at.y;
        s.moved = moved;
        s.heading = 90;
        s.speed = 18000;
        return search.Search(s, out);
    }
};

TEST(CandidateSearch, RangeScanStayAndFollow) {
    struct Case {
        const char* name;
        bool fork;
        uint16_t range;  // GET_RANGE
        int matchedToEnd;  // -1: nothing matched (scan)
        double travelled;  // metres since the match
        int32_t fixX;      // the fix on the road (y 5100)
        int code;
        size_t count;      // candidates; 0: do not check
    };
    const Case cases[] = {
        {"zero range", false, 0, -1, 0, 5100, MAP_SEARCH_NO_RANGE, 0},
        // Two directions of the main road; the closed link none.
        {"scan", false, 60, -1, 0, 5100, MAP_SEARCH_FOUND, 2},
        // 100 m before B, 50 m travelled: reach 65 m ends on the link.
        {"stay", false, 60, 100, 50, 5153, MAP_SEARCH_FOUND, 1},
        // 90 m travelled: reach 117 m, 17 m beyond B, below NEAR_END_LENGTH.
        {"near a fork", true, 60, 100, 90, 5214, MAP_SEARCH_NEAR_CHOICE, 0},
        {"near one way on", false, 60, 100, 90, 5214, MAP_SEARCH_NEAR_ONWARD, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Net net(c.fork);
        Search s(net.b.d);
        ASSERT_TRUE(s.ok);
        s.params.GET_RANGE = c.range;
        const MapPoint fix{c.fixX, 5100};
        if (c.matchedToEnd >= 0) {
            s.frame.SetMatrixAt(fix);
            s.Matched(net, MapPoint{5102, 5100}, static_cast<uint16_t>(c.matchedToEnd));
        }
        std::vector<LinkCandidate> found;
        EXPECT_EQ(s.Run(fix, c.travelled, &found), c.code);
        if (c.count) {
            EXPECT_EQ(found.size(), c.count);
        }
        if (c.code == MAP_SEARCH_NO_RANGE) {
            EXPECT_TRUE(found.empty());
        }
        const uint16_t number = s.MainEast(net) & MAP_LINK_NUMBER;
        const FramePoint a = s.frame.ToFrame(net.b.d.junctions[static_cast<size_t>(net.a)].at);
        const FramePoint b = s.frame.ToFrame(net.b.d.junctions[static_cast<size_t>(net.bEnd)].at);
        if (std::string(c.name) == "scan") {
            ASSERT_EQ(found.size(), 2u);
            // Travelled west the polyline starts at B; east at A.
            EXPECT_EQ(found[0].link, number | MAP_LINK_BACKWARD);
            EXPECT_EQ(found[0].points.front(), b);
            EXPECT_EQ(found[1].link, number | MAP_LINK_FORWARD);
            EXPECT_EQ(found[1].points.front(), a);
            for (const LinkCandidate& f : found) {
                EXPECT_EQ(f.reached, 0u);
                EXPECT_EQ(f.ahead, 0.0);
            }
        }
        if (std::string(c.name) == "stay") {
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].link, number | MAP_LINK_FORWARD);
            EXPECT_EQ(found[0].reached, 1u);
            EXPECT_DOUBLE_EQ(found[0].ahead, 50.0);
        }
    }
}

}  // namespace
