/*
 * Checks the small building blocks of the course code one by one, without any files: distances and
 * unit conversion, the position type, the stream cipher and the conversion of code page 932 text.
 * The tests share no state. Most of the values sit at an edge, such as rounding, overflow, NaN or
 * a character cut in half.
 */
#include "golf/course/course_object.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "golf/course/crs_rc4.h"

namespace {

TEST(CourseObjects, DistanceAndUnitEdges) {
    const double radius = 6370000.0;
    struct Row {
        const char* what;
        double lat1, lon1, lat2, lon2, metres, tolerance;
    };
    // A tolerance of 0.0 demands exactly zero: the arc cosine of a value rounded just above 1
    // would be NaN.
    const Row rows[] = {
        {"same point", 35.6812345, 139.7671234, 35.6812345, 139.7671234, 0.0, 0.0},
        {"same point where the cosine rounds above 1", 34.123456789, 135.987654321, 34.123456789, 135.987654321, 0.0, 0.0},
        {"antipodes (poles)", 90.0, 0.0, -90.0, 0.0, 3.141592653589793 * radius, 1e-6},
        {"one degree along a meridian", 35.0, 139.0, 36.0, 139.0, radius * M_PI / 180.0, 1e-6},
    };
    for (const Row& r : rows) {
        double d = crsDistance(r.lat1, r.lon1, r.lat2, r.lon2);
        EXPECT_NEAR(d, r.metres, r.tolerance) << r.what;
        EXPECT_FALSE(std::isnan(d)) << r.what;
    }
    EXPECT_NEAR(crsDistance(35.0, 139.0, 36.0, 139.0), 111177.0, 1.0);
    EXPECT_EQ(crsDistanceBetween(CLatLon(35.0, 139.0), CLatLon(36.0, 139.0)), crsDistance(35.0, 139.0, 36.0, 139.0));

    // -0.0000017 degree is -1.02 units and must give -1, so the conversion does not round down to
    // -2. Values beyond int32_t stop at its maximum, and NaN becomes 0.
    EXPECT_EQ(crsDegreesToUnits(-0.0000017), -1);
    EXPECT_EQ(crsDegreesToUnits(35.0), 21000000);
    EXPECT_EQ(crsDegreesToUnits(1e12), INT32_MAX);
    EXPECT_EQ(crsDegreesToUnits(NAN), 0);
    EXPECT_NEAR(crsUnitsToDegrees(600000), 1.0, 2.3e-16);
    EXPECT_NEAR(crsMetresToYards(100.0), 109.36, 1e-12);
}

TEST(CourseObjects, LatLonUnsetAndUnits) {
    CLatLon p;
    EXPECT_FALSE(p.IsSet());
    // Both coordinates at zero mean unset, so 0, 0 cannot be stored as a real position; one zero
    // alone is fine.
    p.Set(0.0, 0.0);
    EXPECT_FALSE(p.IsSet());
    p.Set(0.0, -0.5);
    EXPECT_TRUE(p.IsSet());
    p.SetFromUnits(21000000, -1656000);
    EXPECT_DOUBLE_EQ(p.Lat(), 35.0);
    EXPECT_NEAR(p.Lon(), -2.76, 1e-15);
    int32_t lat = 0, lon = 0;
    p.ToUnits(&lat, &lon);
    EXPECT_EQ(lat, 21000000);
    // -2.76 has no exact binary form, so the way back may be one unit off; 35.0 is exact.
    EXPECT_NEAR(lon, -1656000, 1);
    CLatLon q(1.0, 2.0);
    q.Assign(q);
    EXPECT_EQ(q.Lat(), 1.0);
    q.Clear();
    EXPECT_FALSE(q.IsSet());
}

// Published test vectors of the cipher.
TEST(CourseObjects, Rc4KnownVectors) {
    struct Row {
        const char* key;
        const char* plain;
        std::vector<uint8_t> cipher;
    };
    const Row rows[] = {
        {"Key", "Plaintext", {0xBB, 0xF3, 0x16, 0xE8, 0xD9, 0x40, 0xAF, 0x0A, 0xD3}},
        {"Wiki", "pedia", {0x10, 0x21, 0xBF, 0x04, 0x20}},
        {"Secret", "Attack at dawn", {0x45, 0xA0, 0x1F, 0x64, 0x5F, 0xC3, 0x5B, 0x38, 0x35, 0x52, 0x54, 0x4B, 0x9B, 0xF5}},
    };
    for (const Row& r : rows) {
        // A new object for each row, because the cipher's state moves on with every byte it
        // handles.
        CRc4 rc4;
        rc4.SetKey(reinterpret_cast<const uint8_t*>(r.key), static_cast<int>(std::strlen(r.key)));
        std::vector<uint8_t> out(std::strlen(r.plain));
        // In two calls: the stream continues from one to the next.
        rc4.Crypt(out.data(), reinterpret_cast<const uint8_t*>(r.plain), 2);
        rc4.Crypt(out.data() + 2, reinterpret_cast<const uint8_t*>(r.plain) + 2, static_cast<uint32_t>(out.size() - 2));
        EXPECT_EQ(out, r.cipher) << r.key;
    }
}

TEST(CourseObjects, Cp932ToWide) {
    char16_t* wide = nullptr;
    // "ソ表\" : two trail bytes 0x5C, then a real backslash.
    EXPECT_EQ(crsCp932ToWide("\x83\x5C\x95\x5C\\", &wide), 4);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::u16string(wide), u"\u30BD\u8868\\");
    delete[] wide;
    // A lead byte without its trail byte fails. The pointer still holds the freed address here, so
    // the call itself must set it to null.
    EXPECT_EQ(crsCp932ToWide("\x83", &wide), 0);
    EXPECT_EQ(wide, nullptr);
}

}  // namespace
