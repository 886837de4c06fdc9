// Per-point costs of the geodesy and the quadrilateral geometry: the map
// drawer and the matcher call these for every point, tile and fix.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "common/platform/geo.h"
#include "common/platform/geometry.h"

namespace {

// Calls one geometry function per pass, with input that changes a little each time so that the
// compiler cannot compute the result once and reuse it. DoNotOptimize keeps the results from being
// dropped as unused. The bearing takes its input from a table of displacements filled beforehand,
// which leaves the random generator out of the timing; the others step a number in place.
struct Displacement {
    int32_t east, north;
};

std::vector<Displacement> displacements() {
    // The fixed seed gives the same displacements on each run, so that results can be compared.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> d(-100000, 100000);
    std::vector<Displacement> v(4096);
    for (auto& x : v) x = {d(rng), d(rng)};
    return v;
}

void BM_BearingDeg(benchmark::State& state) {
    const auto v = displacements();
    size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index because the table has 4096 entries, a power of two: pass 4096
        // reads entry 0 again. It is cheaper than a remainder inside such a short loop.
        const Displacement& d = v[i++ & 4095];
        benchmark::DoNotOptimize(geoBearingDeg(d.east, d.north));
    }
}
BENCHMARK(BM_BearingDeg);

void BM_SinCosDeg(benchmark::State& state) {
    int a = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(geoSinDeg(a) + geoCosDeg(a));
        a += 37;
    }
}
BENCHMARK(BM_SinCosDeg);

void BM_TmOffset(benchmark::State& state) {
    double lon = 139.70, east, north;
    for (auto _ : state) {
        geoTmOffset(lon, 35.71, 139.69, 35.70, &east, &north);
        benchmark::DoNotOptimize(east);
        benchmark::DoNotOptimize(north);
        // A step of about a centimetre: even after a million passes the point has moved only 0.1
        // degree, so it stays in the same region.
        lon += 1e-7;
    }
}
BENCHMARK(BM_TmOffset);

void BM_Wgs84ToTokyo(benchmark::State& state) {
    double lon = 139.70, outLon, outLat, outH;
    for (auto _ : state) {
        geoWgs84ToTokyo(lon, 35.7, 40.0, &outLon, &outLat, &outH);
        benchmark::DoNotOptimize(outLat);
        lon += 1e-7;
    }
}
BENCHMARK(BM_Wgs84ToTokyo);

void BM_DeclinationInIslandAreas(benchmark::State& state) {
    double d = 0, lon = 139.7;
    for (auto _ : state) {
        benchmark::DoNotOptimize(geoDeclinationInIslandAreas(lon, 35.7, &d));
        lon += 1e-7;
    }
}
BENCHMARK(BM_DeclinationInIslandAreas);

// A tilted view over a tile's 4000 x 4000 square, as the tile selection
// asks for every cell of a frame.
void BM_QuadRectOverlapBounds(benchmark::State& state) {
    // All four corners lie outside the square although the two shapes overlap, so looking for
    // corners inside the square would not settle it.
    GeoQuad q{{{-1200, 300}, {2100, -900}, {5200, 4700}, {900, 5100}}};
    GeoPoint lo, hi;
    int k = 0;
    for (auto _ : state) {
        // Moves the first corner between -1200 and -945 and back, which leaves the overlap as it
        // is.
        q.points[0].x = -1200 + (k++ & 255);
        benchmark::DoNotOptimize(geoQuadRectOverlapBounds(&q, {0, 0}, {4000, 4000}, &lo, &hi));
    }
}
BENCHMARK(BM_QuadRectOverlapBounds);

// The same view and square as above without asking for the bounds, so the difference between the
// two is the price of lo and hi.
void BM_QuadOverlapsRect(benchmark::State& state) {
    GeoQuad q{{{-1200, 300}, {2100, -900}, {5200, 4700}, {900, 5100}}};
    int k = 0;
    for (auto _ : state) {
        q.points[0].x = -1200 + (k++ & 255);
        benchmark::DoNotOptimize(geoQuadOverlapsRect(&q, {0, 0}, {4000, 4000}));
    }
}
BENCHMARK(BM_QuadOverlapsRect);

}  // namespace
