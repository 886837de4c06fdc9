#pragma once
// A segment seen along its main axis, with the ends ordered so that the main
// coordinate increases, and the Bresenham walk over it that one-pixel and
// thick lines share. Ends must already be clipped (32-bit extents).

#include <cstdint>
#include <cstdlib>
#include <utility>

struct UiLineWalk {
    bool alongY;            // the main axis is y
    int32_t main1, main2;   // main1 <= main2
    int32_t minor;          // minor coordinate at main1
    int32_t minorEnd;       // minor coordinate at main2
    int32_t minorStep;      // +1 or -1, toward minorEnd
    int32_t mainExtent;     // main2 - main1
    int32_t minorExtent;    // |minorEnd - minor|
};

inline UiLineWalk uiLineWalk(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool alongY) {
    UiLineWalk w;
    w.alongY = alongY;
    w.main1 = alongY ? y1 : x1;
    w.main2 = alongY ? y2 : x2;
    w.minor = alongY ? x1 : y1;
    w.minorEnd = alongY ? x2 : y2;
    if (w.main1 > w.main2) {
        std::swap(w.main1, w.main2);
        std::swap(w.minor, w.minorEnd);
    }
    w.minorStep = w.minorEnd >= w.minor ? 1 : -1;
    w.mainExtent = w.main2 - w.main1;
    w.minorExtent = std::abs(w.minorEnd - w.minor);
    return w;
}

// Calls visit(main, minor) for every main coordinate from main1 to main2,
// both included. The error starts at 2 x minor extent - main extent; the
// minor coordinate moves when it is above 0.
template <class Visit>
void uiBresenham(const UiLineWalk& w, Visit visit) {
    int32_t minor = w.minor;
    int32_t error = 2 * w.minorExtent - w.mainExtent;
    for (int32_t m = w.main1;; ++m) {
        visit(m, minor);
        if (m == w.main2) break;
        if (error > 0) {
            minor += w.minorStep;
            error += 2 * (w.minorExtent - w.mainExtent);
        } else {
            error += 2 * w.minorExtent;
        }
    }
}
