/*
 * Models a sky of satellites from a seed and reports it second by second. The constructor fixes
 * each satellite's pass and the starting time; At places those passes at one second, derives
 * elevation, azimuth and signal, marks the satellites used and hands the list to Dops. The random
 * values come from unit, which keeps no state, so the same seed and second give the same sky in
 * whatever order the seconds are asked for.
 */
#include "tools/gps_sky.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kPeriod = 43082;     // a GPS orbit: half a sidereal day, seconds
constexpr int kMask = 10;             // elevation below which no satellite is used
constexpr int kUsedSnr = 30;          // weaker satellites are not used
constexpr int kMaxUsed = 12;
constexpr int kSatellites = 28;       // satellites of the constellation modelled

// Spreads each input bit over the whole word, so that neighbouring numbers give unrelated results.
uint64_t mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A deterministic value in [0, 1) from a seed and two numbers.
double unit(uint32_t seed, uint64_t a, uint64_t b) {
    // Here a names the purpose and b the item: 1 is the shuffle, 2 to 7 the pass fields, 8 the
    // start and 9 the signal wobble. A new use needs its own number, or its values will repeat
    // another's.
    const uint64_t z = mix(0x9E3779B97F4A7C15ull * (seed + 1) ^ mix(a * 0x100000001B3ull + b));
    // Keeps the top 53 bits and divides by 2^53, which a double holds exactly, so the result never
    // rounds up to 1.
    return static_cast<double>(z >> 11) / 9007199254740992.0;
}

}  // namespace

CGpsSky::CGpsSky(uint32_t seed) : m_seed(seed) {
    // The PRNs in a seeded order; each satellite passes once per period.
    std::vector<int> prns;
    for (int p = 1; p <= 32; ++p) prns.push_back(p);
    // A Fisher-Yates shuffle. As unit stays below 1, the index runs from 0 to i and never past it.
    for (int i = 31; i > 0; --i) std::swap(prns[static_cast<size_t>(i)], prns[static_cast<size_t>(unit(seed, 1, static_cast<uint64_t>(i)) * (i + 1))]);
    for (int i = 0; i < kSatellites; ++i) {
        const auto k = static_cast<uint64_t>(i);
        Pass p;
        p.prn = prns[static_cast<size_t>(i)];
        // Four to seven hours, shorter than the period, so each satellite also spends time below
        // the horizon.
        p.duration = 4 * 3600 + unit(seed, 2, k) * 3 * 3600;
        p.rise = unit(seed, 3, k) * kPeriod;
        p.peak = 15 + unit(seed, 4, k) * 72;
        p.azimuth = unit(seed, 5, k) * 360;
        p.sweep = (unit(seed, 6, k) < 0.5 ? -1 : 1) * (100 + unit(seed, 7, k) * 100);
        m_passes.push_back(p);
    }
    m_start = unit(seed, 8, 0) * kPeriod;
}

void CGpsSky::At(int second, bool fix, std::vector<NmeaSatellite>* sky, NmeaDops* dops) const {
    sky->clear();
    const double t = m_start + second;
    for (const Pass& p : m_passes) {
        // Adding two periods keeps the fmod argument positive when the rise lies after t. The
        // result is the fraction of the pass gone by; above 1 the satellite has set.
        const double u = std::fmod(t - p.rise + 2 * kPeriod, kPeriod) / p.duration;
        if (u < 0 || u > 1) continue;
        // Half a sine wave: with a peak of 60 degrees the satellite stands at 30 after a sixth of
        // the pass and at 60 halfway.
        const int elevation = static_cast<int>(std::lround(p.peak * std::sin(kPi * u)));
        if (elevation < 1) continue;
        // The 720 outweighs the largest backward sweep of 200 degrees. The last remainder turns
        // 359.7, which rounds to 360, back into 0.
        const int azimuth = static_cast<int>(std::lround(std::fmod(p.azimuth + p.sweep * u + 720, 360))) % 360;
        // Higher satellites come through less air and fewer obstacles.
        const double wobble = unit(m_seed, 9, static_cast<uint64_t>(second) * 64 + static_cast<uint64_t>(p.prn));
        int snr = static_cast<int>(std::lround(27 + 21 * std::sin(elevation * kPi / 180) + 4 * wobble - 2));
        // Gives 8 to 15, well under kUsedSnr.
        if (!fix) snr = 8 + static_cast<int>(wobble * 8);
        sky->push_back(NmeaSatellite{p.prn, elevation, azimuth, snr, false});
    }
    // Receivers list the satellites by number.
    std::sort(sky->begin(), sky->end(), [](const NmeaSatellite& a, const NmeaSatellite& b) { return a.prn < b.prn; });
    if (fix) {
        // Holds pointers into the list, so it must be filled after the sort by number and the list
        // must not grow afterwards.
        std::vector<NmeaSatellite*> usable;
        for (NmeaSatellite& s : *sky)
            if (s.elevation >= kMask && s.snr >= kUsedSnr) usable.push_back(&s);
        std::stable_sort(usable.begin(), usable.end(),
                         [](const NmeaSatellite* a, const NmeaSatellite* b) { return a->elevation > b->elevation; });
        for (size_t i = 0; i < usable.size() && i < kMaxUsed; ++i) usable[i]->used = true;
    }
    *dops = Dops(*sky);
}

NmeaDops CGpsSky::Dops(const std::vector<NmeaSatellite>& sky) {
    // The normal matrix of the line-of-sight rows (east, north, up, clock).
    double n[4][4] = {};
    int used = 0;
    for (const NmeaSatellite& s : sky) {
        if (!s.used) continue;
        const double e = s.elevation * kPi / 180, a = s.azimuth * kPi / 180;
        const double row[4] = {std::cos(e) * std::sin(a), std::cos(e) * std::cos(a), std::sin(e), 1};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) n[i][j] += row[i] * row[j];
        ++used;
    }
    const NmeaDops none{99.9, 99.9, 99.9};
    // Four unknowns, three of position and the clock, need at least four satellites.
    if (used < 4) return none;
    // Its inverse by Gauss-Jordan elimination with partial pivoting.
    double q[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(n[r][c]) > std::fabs(n[pivot][c])) pivot = r;
        // A pivot this small means the geometry cannot be solved, and dividing by it would give
        // meaningless figures.
        if (std::fabs(n[pivot][c]) < 1e-9) return none;
        for (int k = 0; k < 4; ++k) {
            std::swap(n[c][k], n[pivot][k]);
            std::swap(q[c][k], q[pivot][k]);
        }
        const double d = n[c][c];
        for (int k = 0; k < 4; ++k) {
            n[c][k] /= d;
            q[c][k] /= d;
        }
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            const double f = n[r][c];
            for (int k = 0; k < 4; ++k) {
                n[r][k] -= f * n[c][k];
                q[r][k] -= f * q[c][k];
            }
        }
    }
    // Rounding can leave a tiny negative sum, which max lifts to 0 before the root. Diagonal terms
    // 0.5, 0.5 and 2.25 give 1.80 for all three axes, 1.0 horizontal and 1.5 vertical.
    auto cap = [](double v) { return std::min(99.9, std::sqrt(std::max(v, 0.0))); };
    return NmeaDops{cap(q[0][0] + q[1][1] + q[2][2]), cap(q[0][0] + q[1][1]), cap(q[2][2])};
}
