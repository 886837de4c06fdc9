/*
 * Appends drawing commands to a byte buffer and hands out the finished stream. The constructor
 * writes the header and background, the path calls each add a letter and their points, and every
 * point passes through Coordinates, which flips, rounds and clamps it. A colour has to be set with
 * Fill before the path it paints, and later shapes cover earlier ones.
 */
#include "tools/hole_image_writer.h"

#include <algorithm>
#include <cmath>

HoleImageWriter::HoleImageWriter(double width, double height, uint8_t r, uint8_t g, uint8_t b)
    : m_width(width), m_height(height) {
    m_bytes.assign(24, 0);
    m_bytes[7] = 1;  // the value at 4, which the reader skips
    m_bytes.push_back('B');
    m_bytes.insert(m_bytes.end(), 8, 0);
    // Needs m_height already set, since Coordinates flips y with it.
    Polygon({{0, 0}, {width, 0}, {width, height}, {0, height}}, r, g, b);
}

// Values must come as x, y pairs, because the flip applies to every second one. In a picture 1200
// high the point (240, 1120) is stored as 240, 80, or the bytes 00 F0 00 50. Values beyond 16 bits
// are pinned to the limit instead of wrapping round.
void HoleImageWriter::Coordinates(std::initializer_list<double> xy) {
    bool isY = false;
    for (double v : xy) {
        const double stored = isY ? m_height - v : v;
        const auto s = static_cast<int16_t>(std::clamp(std::lround(stored), -32768l, 32767l));
        m_bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
        m_bytes.push_back(static_cast<uint8_t>(s));
        isY = !isY;
    }
}

void HoleImageWriter::Fill(uint8_t r, uint8_t g, uint8_t b) { m_bytes.insert(m_bytes.end(), {'Z', r, g, b}); }

void HoleImageWriter::MoveTo(double x, double y) {
    m_bytes.push_back('M');
    Coordinates({x, y});
}

void HoleImageWriter::LineTo(double x, double y) {
    m_bytes.push_back('L');
    Coordinates({x, y});
}

void HoleImageWriter::Curve3(double x1, double y1, double x, double y) {
    m_bytes.push_back('Y');
    Coordinates({x1, y1, x, y});
}

void HoleImageWriter::Curve4(double x1, double y1, double x2, double y2, double x, double y) {
    m_bytes.push_back('C');
    Coordinates({x1, y1, x2, y2, x, y});
}

// Does not repeat the first point at the end; the path is closed by the next Fill or the end of
// the stream.
void HoleImageWriter::Polygon(const std::vector<Point>& points, uint8_t r, uint8_t g, uint8_t b) {
    if (points.size() < 3) return;
    Fill(r, g, b);
    for (size_t k = 0; k < points.size(); ++k)
        k ? LineTo(points[k].first, points[k].second) : MoveTo(points[k].first, points[k].second);
}

void HoleImageWriter::Ellipse(double cx, double cy, double rx, double ry, bool reversed) {
    // Four quarter arcs; 0.5523 puts the control points on the circle's tangents.
    const double k = 0.5523, sy = reversed ? -1 : 1;
    MoveTo(cx + rx, cy);
    Curve4(cx + rx, cy + sy * k * ry, cx + k * rx, cy + sy * ry, cx, cy + sy * ry);
    Curve4(cx - k * rx, cy + sy * ry, cx - rx, cy + sy * k * ry, cx - rx, cy);
    Curve4(cx - rx, cy - sy * k * ry, cx - k * rx, cy - sy * ry, cx, cy - sy * ry);
    Curve4(cx + k * rx, cy - sy * ry, cx + rx, cy - sy * k * ry, cx + rx, cy);
}

// Works on a copy, so the writer itself stays open and more shapes can follow.
std::vector<uint8_t> HoleImageWriter::Finish() const {
    std::vector<uint8_t> bytes = m_bytes;
    bytes.push_back('E');
    return bytes;
}

// Shapes are painted from back to front, so their order matters.
std::vector<uint8_t> holeImageDemo() {
    HoleImageWriter w(600, 1200, 46, 110, 50);
    // The fairway bends left from the tee (bottom) to the greens (top).
    w.Fill(96, 170, 80);
    w.MoveTo(240, 1120);
    w.Curve4(200, 800, 260, 550, 330, 250);
    w.LineTo(470, 250);
    w.Curve4(400, 550, 340, 800, 360, 1120);
    w.LineTo(240, 1120);
    w.Polygon({{270, 1160}, {330, 1160}, {330, 1110}, {270, 1110}}, 150, 200, 120);
    // Water on the left with a curved shore.
    w.Fill(60, 120, 220);
    w.MoveTo(20, 820);
    w.Curve3(230, 730, 160, 560);
    w.Curve3(90, 440, 20, 500);
    w.LineTo(20, 820);
    // A bunker round a grass island: the island is painted over the sand.
    w.Fill(236, 220, 170);
    w.Ellipse(480, 440, 70, 45);
    w.Fill(96, 170, 80);
    w.Ellipse(480, 440, 28, 16);
    // Two greens side by side, as many clubs keep them.
    w.Fill(150, 215, 120);
    w.Ellipse(330, 160, 80, 60);
    w.Fill(120, 200, 150);
    w.Ellipse(480, 170, 65, 55);
    return w.Finish();
}
