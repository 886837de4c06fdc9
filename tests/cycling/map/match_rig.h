#pragma once
// A stand-in for the road matcher around the fix filter: it takes each
// code as the matcher does, keeps the result and records it in the
// history. The candidate search and selection are scripted by the test.

#include <functional>

#include "cycling/map/match/fix_filter.h"
#include "gtest/gtest.h"

namespace matchrig {

inline MatchDateTime timeAt(int second) {
    return MatchDateTime{2024, 5, 17, static_cast<uint8_t>(3 + second / 3600), static_cast<uint8_t>(second / 60 % 60),
                         static_cast<uint8_t>(second % 60), 0};
}

inline MatchInput fixAt(MapPoint p, double kmh, int course, int second, bool valid = true) {
    MatchInput in{};
    double lon, lat;
    mapPointToDegrees(p, &lon, &lat);
    in.longitude = static_cast<float>(lon);
    in.latitude = static_cast<float>(lat);
    in.course = course;
    in.speed = kmh * 1000;
    in.valid = valid ? 1 : 0;
    in.time = timeAt(second);
    return in;
}

inline MatchInput noFix(int second) {
    MatchInput in{};
    in.time = timeAt(second);
    return in;
}

struct Rig {
    // Search and selection for code 0: fills the result and returns true, or
    // false for no road.
    std::function<bool(const FixState&, MatchResultEx*)> match;

    CMatchFrame frame;
    CMatchHistory history;
    MatchParams params;
    CFixFilter filter;
    MatchResultEx result{};
    FixState state{};
    int second = 0;

    void Init(CJunctionTable* junctions, CLinkTable* links, MapPoint start = MapPoint{0, 0}) {
        MatchResult seed{};
        seed.status = MAP_MATCH_NO_ROAD;
        seed.x = start.x;
        seed.y = start.y;
        seed.time = MatchDateTime{2001, 4, 4, 0, 0, 0, 0};
        history.Init(seed);
        filter.Init(&frame, &history, &params, junctions, links);
    }

    // One fix through the filter and the matcher's handling of its code.
    int Step(const MatchInput& in) {
        ++second;
        state = FixState{};
        const int code = filter.Filter(in, &state);
        switch (code) {
            case MAP_MATCH_KEEP:
                result = filter.Held();
                break;
            case MAP_FILTER_HOLD:
                result = filter.Held();
                result.status = MAP_MATCH_HOLD;
                break;
            case MAP_FILTER_ESTIMATE: {
                MatchResult e;
                if (filter.Estimate(&e)) static_cast<MatchResult&>(result) = e;
                result.status = MAP_MATCH_ESTIMATED;
                result.moved = 0;
                break;
            }
            case MAP_FILTER_SEARCH: {
                MatchResultEx r = result;
                if (match && match(state, &r)) {
                    result = r;
                } else {
                    result.status = MAP_MATCH_NO_ROAD;
                    result.x = state.x;
                    result.y = state.y;
                    result.heading = state.heading;
                    result.time = state.time;
                    result.moved = state.moved;
                }
                break;
            }
            default:
                break;
        }
        if (result.status == MAP_MATCH_ESTIMATED || result.status == MAP_MATCH_OK)
            history.PushMatched(result);
        else
            history.PushLast(result);
        return code;
    }
    int Fix(MapPoint p, double kmh, int course = 0) { return Step(fixAt(p, kmh, course, second)); }
    int Lost() { return Step(noFix(second)); }

    // The point whose frame distance from p is exactly metres, going east
    // (dx = 1) or north (dy = 1) in whole map units.
    MapPoint Away(MapPoint p, double metres, int dx, int dy) const {
        for (int n = 0; n < 100000; ++n) {
            const MapPoint q{p.x + n * dx, p.y + n * dy};
            if (frame.Distance(p, q) == metres) return q;
            if (frame.Distance(p, q) > metres) break;
        }
        ADD_FAILURE() << "no point " << metres << " m away";
        return p;
    }
    MapPoint Current() const { return MapPoint{filter.Current().x, filter.Current().y}; }
};

}  // namespace matchrig
