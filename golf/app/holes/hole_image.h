#pragma once
// The vector drawing of a hole: big-endian path commands (a 24-byte header,
// then 'B', 'Z' colour, 'M', 'L', 'Y', 'C', 'E' commands) parsed into the
// graphics library's SVG path renderer, a bounding box, and the view
// transform that places the drawing on a canvas. Three coordinate systems
// meet here: the hole frame's unit square, the image units of the commands
// and the canvas pixels.

#include <cstddef>
#include <cstdint>

#include <agg_svg_path_renderer.h>

struct HoleScreenPoint {
    double x = 0, y = 0;
};

// Reads the command stream into a path renderer. Parse throws
// agg::svg::exception, with "error at <bytes consumed>" for a short or
// unknown command, or the renderer's own message for a command out of order.
class CPathCommandParser {
public:
    explicit CPathCommandParser(agg::svg::path_renderer& paths) : m_paths(paths) {}

    void Parse(const uint8_t* data, uint32_t length);
    // Copies count elements of elementSize bytes from in to out, each
    // element of two bytes or more turned from big-endian to the host order.
    static void ReadBigEndian(void* out, size_t elementSize, size_t count, const uint8_t* in);

private:
    void BeginPath();
    int16_t Coordinate(const uint8_t* in);

    agg::svg::path_renderer& m_paths;
};

class CHoleImage {
public:
    CHoleImage();
    // Virtual so that an owner holding a derived image through this class
    // deletes it whole.
    virtual ~CHoleImage();
    CHoleImage(const CHoleImage&) = delete;
    CHoleImage& operator=(const CHoleImage&) = delete;

    // 1, or 0 for a malformed stream: the paths parsed before the fault
    // stay, the bounding box keeps its previous value.
    virtual int Load(const uint8_t* data, uint32_t length);
    // Removes every path; the bounding box stays.
    virtual void Clear();
    // Draws every filled path into an RGB565 buffer (a negative stride holds
    // the rows bottom-up), the box corners (minX, maxY), (maxX, maxY) and
    // (maxX, minY) going to p0, p1 and p2. Pixels no path covers are kept.
    virtual void Render(void* buffer, int32_t width, int32_t height, int32_t stride, const HoleScreenPoint& p0,
                        const HoleScreenPoint& p1, const HoleScreenPoint& p2);

    // Unit square of the hole frame <-> image units. Outside the unit square
    // when the box has no area.
    void UnitToWorld(double u, double v, double* x, double* y) const;
    void WorldToUnit(double x, double y, double* u, double* v) const;
    // Image units <-> canvas pixels under the current view.
    void WorldToScreen(double x, double y, double* sx, double* sy) const;
    void ScreenToWorld(double sx, double sy, double* x, double* y) const;

    // The views. A view that would have no scale (a box or canvas without
    // area, a zero factor) is not taken: the previous one stays.
    void FitToCanvas();
    void AimView(double targetX, double targetY, double fromX, double fromY);
    void Zoom(int factor, double cx, double cy);

    // The screen positions of the box corners (minX, minY), (maxX, minY) and
    // (maxX, maxY) under the current view: Render's p0, p1 and p2.
    void ViewCorners(HoleScreenPoint* p0, HoleScreenPoint* p1, HoleScreenPoint* p2) const;

    void SetCanvasSize(int32_t width, int32_t height) {
        m_width = width;
        m_height = height;
    }
    int32_t CanvasWidth() const { return m_width; }
    int32_t CanvasHeight() const { return m_height; }
    bool HasBox() const { return m_maxX > m_minX && m_maxY > m_minY; }
    double MinX() const { return m_minX; }
    double MinY() const { return m_minY; }
    double MaxX() const { return m_maxX; }
    double MaxY() const { return m_maxY; }
    double Scale() const { return m_scale; }
    double Angle() const { return m_angle; }
    // The message of the last failed Load ("error at 8", ...); empty after a good one.
    const char* LastError() const { return m_lastError; }

private:
    // The scale at which the whole box fits the canvas less its bottom band;
    // 0 when it cannot.
    double FitScale() const;
    void SetView(double originX, double originY, double tx, double ty, double scale, double angle);

    agg::svg::path_renderer m_paths;
    char m_lastError[64] = {};
    double m_minX = 0, m_minY = 0, m_maxX = 0, m_maxY = 0;
    double m_x0 = 0, m_y0 = 0, m_tx = 0, m_ty = 0;
    // Identity until a view is taken, so the inverse never divides by zero.
    double m_a = 1, m_b = 0, m_c = 0, m_d = 1;
    double m_scale = 1, m_angle = 0;
    int32_t m_width = 0, m_height = 0;
};
