#pragma once
// Writer of hole pictures: the command stream the golf program's hole image
// reads (24-byte header, 'B', then a 'Z' colour before each filled path,
// 'M', 'L', 'Y' and 'C' with big-endian 16-bit coordinates, 'E' at the end).
// Points are given in the views' image coordinates (y as the hole frame's v
// axis, down the screen in the fitted view) and written with y flipped
// inside the picture's height, the way the drawing is stored. The picture opens with a background over
// its whole frame, so its bounding box is exactly 0..width x 0..height.

#include <cstdint>
#include <utility>
#include <vector>

class HoleImageWriter {
public:
    using Point = std::pair<double, double>;

    HoleImageWriter(double width, double height, uint8_t r, uint8_t g, uint8_t b);

    void Fill(uint8_t r, uint8_t g, uint8_t b);  // closes the path before and opens a filled one
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void Curve3(double x1, double y1, double x, double y);
    void Curve4(double x1, double y1, double x2, double y2, double x, double y);
    // One filled polygon (fewer than three points write nothing).
    void Polygon(const std::vector<Point>& points, uint8_t r, uint8_t g, uint8_t b);
    // A ring of four cubic curves round (cx, cy), the other way round when reversed.
    void Ellipse(double cx, double cy, double rx, double ry, bool reversed = false);
    // The stream so far with the closing 'E'.
    std::vector<uint8_t> Finish() const;

    double Width() const { return m_width; }
    double Height() const { return m_height; }

private:
    void Coordinates(std::initializer_list<double> xy);

    double m_width, m_height;
    std::vector<uint8_t> m_bytes;
};

// The demo hole of the tests and the benchmark, 600 x 1200 units: rough,
// a curved fairway, tee, water with a curved shore, a bunker round a grass
// island, and two greens side by side.
std::vector<uint8_t> holeImageDemo();
