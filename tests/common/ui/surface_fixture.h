#pragma once
// A view over a buffer with a guard margin round it, so a test sees both
// what was drawn and that nothing was written outside the view, and a text
// picture of the view in logical coordinates for pixel tables.

#include <cstdint>
#include <string>
#include <vector>

#include "common/ui/draw/surface.h"

constexpr Rgb565 kInk = 0xFFFF;
constexpr Rgb565 kGuard = 0x1234;

class TestView {
public:
    // width x height logical pixels; on a rotated view the buffer holds them turned.
    TestView(int width, int height, bool rotated = false, int margin = 3)
        : m_width(width), m_height(height), m_rotated(rotated), m_margin(margin) {
        m_bufferWidth = (rotated ? height : width) + 2 * margin;
        m_bufferHeight = (rotated ? width : height) + 2 * margin;
        m_pixels.assign(static_cast<size_t>(m_bufferWidth) * m_bufferHeight, kGuard);
        Fill(0);
        m_surface.SetRotated(rotated ? 1 : 0);
        m_surface.Set(nullptr, m_pixels.data(), width, height, m_bufferWidth * 2, margin, margin);
    }

    CSurface& surface() { return m_surface; }
    CSurface* operator->() { return &m_surface; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // The logical pixel, found apart from the surface's own addressing.
    Rgb565& at(int x, int y) {
        int bx = m_rotated ? y : x, by = m_rotated ? x : y;
        return m_pixels[static_cast<size_t>(by + m_margin) * m_bufferWidth + bx + m_margin];
    }
    void Fill(Rgb565 colour) {
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) at(x, y) = colour;
    }

    // One line per logical row: '.' background (0), '#' ink, 'o' anything else.
    std::string picture() {
        std::string s;
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                Rgb565 c = at(x, y);
                s += c == 0 ? '.' : c == kInk ? '#' : 'o';
            }
            s += '\n';
        }
        return s;
    }
    // Number of ink pixels on one logical row or column.
    int rowCount(int y) {
        int n = 0;
        for (int x = 0; x < m_width; ++x) n += at(x, y) == kInk;
        return n;
    }
    int columnCount(int x) {
        int n = 0;
        for (int y = 0; y < m_height; ++y) n += at(x, y) == kInk;
        return n;
    }
    int inkCount() {
        int n = 0;
        for (int y = 0; y < m_height; ++y) n += rowCount(y);
        return n;
    }

    // True while every pixel of the margin still holds the guard value.
    bool guardIntact() const {
        for (int y = 0; y < m_bufferHeight; ++y)
            for (int x = 0; x < m_bufferWidth; ++x) {
                bool inside = x >= m_margin && y >= m_margin && x < m_bufferWidth - m_margin &&
                              y < m_bufferHeight - m_margin;
                if (!inside && m_pixels[static_cast<size_t>(y) * m_bufferWidth + x] != kGuard) return false;
            }
        return true;
    }

    const std::vector<Rgb565>& buffer() const { return m_pixels; }
    int bufferWidth() const { return m_bufferWidth; }
    int bufferHeight() const { return m_bufferHeight; }

private:
    int m_width, m_height;
    bool m_rotated;
    int m_margin;
    int m_bufferWidth = 0, m_bufferHeight = 0;
    std::vector<Rgb565> m_pixels;
    CSurface m_surface;
};

// Builds a picture text from rows, so tables read like the picture itself.
inline std::string rows(std::initializer_list<const char*> lines) {
    std::string s;
    for (const char* l : lines) {
        s += l;
        s += '\n';
    }
    return s;
}
