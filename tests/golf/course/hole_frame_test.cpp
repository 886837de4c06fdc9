#include "golf/course/hole_frame.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

// u runs north from P0, v runs east.
CHoleFrame northEastFrame() {
    CHoleFrame f;
    f.SetCorners(35.0, 139.0, 35.01, 139.0, 35.01, 139.02, 35.0, 139.02);
    return f;
}

TEST(HoleFrame, AxisAlignedFrame) {
    CHoleFrame f = northEastFrame();
    struct Row {
        double lat, lon, u, v;
        bool inside;
    };
    const Row rows[] = {
        {35.0, 139.0, 0.0, 0.0, true},       // P0
        {35.01, 139.02, 1.0, 1.0, true},     // P2
        {35.005, 139.01, 0.5, 0.5, true},    // centre
        {35.0025, 139.015, 0.25, 0.75, true},
        {35.005, 139.03, 0.5, 1.5, false},   // east of the frame
    };
    for (const Row& r : rows) {
        double u = -9, v = -9;
        EXPECT_EQ(f.GeoToFrame(r.lat, r.lon, &u, &v), r.inside) << r.lat << " " << r.lon;
        EXPECT_NEAR(u, r.u, 1e-9);
        EXPECT_NEAR(v, r.v, 1e-9);
    }
    double lat = 0, lon = 0;
    f.FrameToGeo(0.5, 0.5, &lat, &lon);
    EXPECT_NEAR(lat, 35.005, 1e-12);
    EXPECT_NEAR(lon, 139.01, 1e-12);
}

TEST(HoleFrame, TurnedFrameRoundTrip) {
    // A parallelogram turned against the axes: the general branch.
    CHoleFrame f;
    f.SetCorners(35.0, 139.0, 35.008, 139.004, 35.005, 139.012, 34.997, 139.008);
    for (double u : {0.0, 0.3, 0.9}) {
        for (double v : {0.1, 0.5, 1.0}) {
            double lat, lon, uu, vv;
            f.FrameToGeo(u, v, &lat, &lon);
            bool inside = f.GeoToFrame(lat, lon, &uu, &vv);
            if (u > 0 && v < 1) {
                EXPECT_TRUE(inside);
            }
            EXPECT_NEAR(uu, u, 1e-9);
            EXPECT_NEAR(vv, v, 1e-9);
        }
    }
}

TEST(HoleFrame, EdgeLines) {
    CHoleFrame f = northEastFrame();
    // P1-P2 runs east along 35.01: on it between the corners is inside,
    // beyond P2 outside.
    EXPECT_TRUE(f.Contains(35.01, 139.01));
    EXPECT_FALSE(f.Contains(35.01, 139.03));
    EXPECT_TRUE(f.Contains(35.01, 139.02));
}

// No NaN reaches the hole views from a hole without a frame or a frame
// whose axes are parallel.
TEST(HoleFrame, FramesWithoutArea) {
    CHoleFrame unset;
    unset.Clear();
    CHoleFrame parallel;
    parallel.SetCorners(35.0, 139.0, 35.01, 139.01, 35.02, 139.02, 35.005, 139.005);
    CHoleFrame flat;  // P1 on P0
    flat.SetCorners(35.0, 139.0, 35.0, 139.0, 35.01, 139.01, 35.0, 139.01);
    for (const CHoleFrame* f : {&unset, &parallel, &flat}) {
        double u = 7, v = 7;
        EXPECT_FALSE(f->GeoToFrame(35.004, 139.006, &u, &v));
        EXPECT_EQ(u, 0.0);
        EXPECT_EQ(v, 0.0);
        double lat = 1, lon = 1;
        f->FrameToGeo(0.5, 0.5, &lat, &lon);
        EXPECT_EQ(lat, f->GetCorner(0).Lat());
        EXPECT_EQ(lon, f->GetCorner(0).Lon());
    }
}

}  // namespace
