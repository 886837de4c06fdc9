#pragma once
// Road surfaces: below 1:10000 the drawer leaves the road network out where
// the detailed feature section covers the view, and draws the roads from
// that section's polygons instead. These are written here from the links
// of a description, so every map (the generated town, a converted extract)
// gets them the same way.
//
// Each straight stretch of a link becomes one convex polygon: the hull of
// its round ends (polygons of 16 corners at fixed angles, so that two
// stretches meeting at a point share that point's corners exactly); a
// stretch that goes on from the one before it starts flat on that one's
// round end instead, so its fill stays off that stretch's outline.
// Together the stretches of a street are its outline with round joins and
// ends. An edge is outlined only where it lies on the
// outside of the street network: the parts of an edge inside another
// surface of the same street, or of a street joined to it, are hidden by
// the edge mask, so a street shows no seams at its bends and opens into the
// roads it meets. Streets that cross without a junction (a bridge) keep
// their outlines. Less important roads come first, so the more important
// ones lie on top where they meet.

#include <cstdint>

#include "tools/map_section_writers.h"

// The shape class and half width (map units) of a road class's surface.
// The classes follow the road colours of the style: 15 motorways, 25 trunk
// roads, 35 primary, 45 secondary and tertiary, 55 streets and paths.
struct MapRoadSurface {
    uint8_t shapeClass;
    int32_t halfWidth;
};
MapRoadSurface mapRoadSurfaceOf(uint8_t roadClass);

// Appends the surfaces of every link of desc to desc->detailed.shapes, at
// level 0, less important roads first; returns how many it added.
size_t mapAddRoadSurfaces(MapDescription* desc);
