#pragma once
// The satellites over a generated ride: a GPS constellation whose
// satellites rise, cross the sky and set over hours, as seen from one place
// (a ride of some kilometres does not change the view). For each second it
// gives what a receiver reports: the satellites above the horizon with
// their signal, those used in the fix (above the elevation mask and heard
// well, at most 12) and the dilutions of precision of that choice.

#include <cstdint>
#include <vector>

#include "tools/nmea_text.h"

class CGpsSky {
public:
    // The seed picks the satellites' passes and the time of day the ride
    // starts in them.
    explicit CGpsSky(uint32_t seed = 1);

    // The view at a second of the ride. Without a fix the receiver hears
    // the satellites only faintly and uses none.
    void At(int second, bool fix, std::vector<NmeaSatellite>* sky, NmeaDops* dops) const;

    // Dilutions of precision of the used satellites' geometry; 99.9 each
    // when fewer than four are used or they stand in one plane.
    static NmeaDops Dops(const std::vector<NmeaSatellite>& sky);

private:
    struct Pass {
        int prn;
        double rise;      // seconds into the orbit's period the pass begins
        double duration;  // seconds above the horizon
        double peak;      // highest elevation, degrees
        double azimuth;   // azimuth at rise, degrees
        double sweep;     // degrees the azimuth turns over the pass
    };
    std::vector<Pass> m_passes;
    double m_start;  // seconds into the period at the ride's start
    uint32_t m_seed;
};
