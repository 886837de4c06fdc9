#pragma once
// A small country of places, addresses, genres and points of interest,
// written with the search writers and opened through the block cache, for
// the tests of the search readers.

#include <string>
#include <vector>

#include "map_desc_fixture.h"
#include "tools/map_search_writers.h"

namespace searchfixture {

// Places (description indices). The 44 unnamed prefectures fill the tree so
// that municipalities start at node 48, where address details begin.
enum Place { kTokyo = 0, kOsaka, kKanagawa, kShinjuku = 47, kShibuya, kChiyoda, kMinato, kOsakaCity, kYokohama };
// Genres.
enum Genre { kEat = 0, kRamen, kCafe, kStay, kHotel };
// Points of interest.
enum Poi { kRamenIchiban = 0, kMenyaShinjuku, kMenyaShibuya, kCafeAbc, kHotelTokyo, kOsakaRamen, kAaab };
// Addresses.
enum Address { kNishiShinjuku = 0, kKabukicho, kBlock1, kBlock2, kBlock150, kRoppongi };

inline MapSearchDescription sample() {
    MapSearchDescription s;
    s.places = {{u"東京都", u"ﾄｳｷｮｳﾄ", -1, {}}, {u"大阪府", u"ｵｵｻｶﾌ", -1, {}}, {u"神奈川県", u"ｶﾅガﾜｹﾝ", -1, {}}};
    for (int i = 0; i < 44; ++i) s.places.push_back({u"県" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)), u"", -1, {}});
    s.places.push_back({u"新宿区", u"ｼﾝジｭｸｸ", kTokyo, {5000, 5000}});
    s.places.push_back({u"渋谷区", u"ｼブﾔｸ", kTokyo, {5000, 4500}});
    s.places.push_back({u"千代田区", u"ﾁﾖダｸ", kTokyo, {6000, 5000}});
    s.places.push_back({u"港区", u"ﾐﾅﾄｸ", kTokyo, {6000, 4000}});
    s.places.push_back({u"大阪市", u"ｵｵｻｶｼ", kOsaka, {9000, 9000}});
    s.places.push_back({u"横浜市", u"ﾖｺﾊﾏｼ", kKanagawa, {5000, 1000}});

    s.addresses = {
        {kShinjuku, -1, 0, u"西新宿", u"ﾆｼｼﾝジｭｸ", 0, {4990, 5010}},
        {kShinjuku, -1, 1, u"歌舞伎町", u"ｶブｷﾁｮｳ", 0, {5005, 5020}},
        {-1, kNishiShinjuku, 2, u"", u"", 1, {4991, 5011}},
        {-1, kNishiShinjuku, 2, u"", u"", 2, {4992, 5012}},
        {-1, kNishiShinjuku, 2, u"", u"", 150, {6000, 5012}},
        {kMinato, -1, 0, u"六本木", u"ﾛｯポﾝギ", 0, {6010, 4010}},
    };

    s.genres = {{100, u"食べる", -1, 1}, {52, u"ラーメン", kEat, 2}, {53, u"カフェ", kEat, 1},
                {69, u"泊まる", -1, 1}, {70, u"ホテル", kStay, 1}};

    auto poi = [](int place, int genre, const char16_t* phone, MapPoint at, std::vector<MapSearchPoiName> names) {
        MapSearchPoi p;
        p.place = place;
        p.genre = genre;
        p.phone = phone;
        p.at = at;
        p.names = std::move(names);
        return p;
    };
    s.pois = {
        poi(kShinjuku, kRamen, u"03-1234-5678", {4100, 4200}, {{u"ラーメン一番", u"ﾗｰﾒﾝｲﾁバﾝ", u"", 0}}),
        poi(kShinjuku, kRamen, u"", {4150, 4250}, {{u"麺屋 新宿店", u"ﾒﾝﾔｼﾝジｭｸﾃﾝ", u"麺屋 ", 1}}),
        poi(kShibuya, kRamen, u"03-1234", {4300, 4300}, {{u"麺屋 渋谷店", u"ﾒﾝﾔｼブﾔﾃﾝ", u"麺屋 ", 0}}),
        poi(kMinato, kCafe, u"", {8100, 4100}, {{u"カフェABC", u"ｶﾌｪABC", u"", 0}}),
        poi(kChiyoda, kHotel, u"(03) 5555-0000", {8200, 4200},
            {{u"ホテル東京", u"ﾎﾃﾙﾄｳｷｮｳ", u"", 0}, {u"Hotel Tokyo", u"HOTELTOKYO", u"", 2}, {u"東京ホテル", u"ﾄｳｷｮｳﾎﾃﾙ", u"", 0}}),
        poi(kOsakaCity, kRamen, u"06-6000-1111", {9100, 9100}, {{u"大阪ラーメン", u"ｵｵｻｶﾗｰﾒﾝ", u"", 0}}),
        poi(kYokohama, kCafe, u"045-000", {4500, 4500}, {{u"AAAB", u"AAAB", u"", 0}}),
    };
    s.pois[kHotelTokyo].kind = 2;
    s.pois[kHotelTokyo].attribute = 7;
    s.pois[kHotelTokyo].code = 0xC0DE;
    s.units = {u"ﾒﾝ", u"ﾒﾝﾔ", u"ﾄｳｷｮｳ"};
    return s;
}

// Writes a map with the search sections and opens it.
class SearchFiles : public descfixture::MapFiles {
public:
    bool Write(const MapSearchDescription& s, MapDescription map = {}) {
        map.originLon = 13900000;
        map.originLat = 3500000;
        mapAddSearchTiles(s, &map);
        if (!Describe(map)) return false;
        std::string error;
        const bool ok = mapWriteSearchSections(map, built, s, &writer, &search, &error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }
    // Writes and opens; false (with a test failure) when either fails.
    bool Make(const MapSearchDescription& s) {
        if (!Write(s)) return false;
        const int r = Open();
        EXPECT_EQ(r, 0);
        return r == 0;
    }

    MapBuiltSearch search;
};

inline std::u16string text(const char16_t* s, int n) { return std::u16string(s, s + (n < 0 ? 0 : n)); }

}  // namespace searchfixture
