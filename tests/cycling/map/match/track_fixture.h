#pragma once
// Generated networks with ground truth for the road matcher: a map written
// from a description, its road tables, and a track along a route of its
// links that the matcher (or the receiver, as NMEA) is fed.

#include <string>
#include <vector>

#include "cycling/map/match/map_matcher.h"
#include "tests/cycling/map/map_desc_fixture.h"
#include "tools/track_generator.h"

namespace trackfixture {

struct TrackMap {
    explicit TrackMap(const MapDescription& d) : desc(d) {
        ok = files.Describe(desc) && files.Open() == 0 && tables.Open(&files.cache) == 0;
        EXPECT_TRUE(ok);
    }
    std::vector<TrackFix> Track(const std::vector<TrackStep>& steps, const TrackOptions& options) {
        std::vector<TrackLeg> legs;
        std::string error;
        EXPECT_TRUE(trackRouteFromDescription(desc, files.built, steps, &legs, &error)) << error;
        return trackGenerate(legs, options);
    }

    MapDescription desc;
    bool ok = false;
    descfixture::MapFiles files;
    descfixture::RoadTables tables;
};

// A matcher with the default parameters over the map's tables, seeded as
// the positioning worker seeds it.
struct Matching {
    explicit Matching(TrackMap& map) {
        MatchResult seed{};
        seed.status = MAP_MATCH_NO_ROAD;
        seed.time = MatchDateTime{2001, 4, 4, 0, 0, 0, 0};
        matcher.Init(&params, seed, &map.tables.junctions, &map.tables.links);
    }
    MatchResult Step(const TrackFix& fix) {
        matcher.ProcessFix(trackMatchInput(fix));
        MatchResult r;
        matcher.GetResult(&r);
        return r;
    }
    MatchParams params;
    CMapMatcher matcher;
};

inline char statusChar(int8_t status) {
    switch (status) {
        case MAP_MATCH_OK: return 'M';
        case MAP_MATCH_SIMILAR: return 'S';
        case MAP_MATCH_JUNCTION: return 'J';
        case MAP_MATCH_HOLD: return 'h';
        case MAP_MATCH_NO_ROAD: return 'n';
        case MAP_MATCH_AMBIGUOUS: return 'a';
        case MAP_MATCH_ESTIMATED: return 'e';
        default: return '?';
    }
}

// A status sequence in runs: "n2 M30 e5".
inline std::string runs(const std::string& statuses) {
    std::string out;
    for (size_t i = 0; i < statuses.size();) {
        size_t j = i;
        while (j < statuses.size() && statuses[j] == statuses[i]) ++j;
        if (!out.empty()) out += ' ';
        out += statuses[i] + std::to_string(j - i);
        i = j;
    }
    return out;
}

}  // namespace trackfixture
