#pragma once
// The 47 prefectures of Japan with their seats, for the top of the place
// tree: a map of one region still lists every prefecture, as a country map
// does, and an extract without administrative boundaries is placed in the
// prefecture whose seat lies nearest.

struct OsmPrefecture {
    const char* name;
    const char* reading;  // hiragana
    const char* seat;     // the seat's municipality
    const char* seatReading;
    double seatLon, seatLat;  // WGS 84
};

constexpr int OSM_PREFECTURE_COUNT = 47;
extern const OsmPrefecture theOsmPrefectures[OSM_PREFECTURE_COUNT];

// The prefecture whose seat lies nearest to a position.
int osmNearestPrefecture(double lon, double lat);
