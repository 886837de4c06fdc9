/*
 * Paints one catalogue picture at a time into an RGBA byte vector, from a short drawing
 * description plus an optional icon name and text. Open names the font files, so it comes first;
 * Paint then wraps the vector in a Canvas, splits the description with parseDraw and runs the
 * branch for its kind. Shapes go through the AGG rasterizer, while words and icons become a
 * Coverage that is shrunk until its ink fits and then blended in by Place. Impl holds the font
 * cache and the current picture's type, ground and report, so one painter handles one picture at a
 * time.
 */
#include "tools/picture_painter.h"

#include <agg_conv_stroke.h>
#include <agg_ellipse.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_rounded_rect.h>
#include <agg_scanline_p.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>

#include "common/platform/platform.h"
#include "host/host_text.h"

namespace {

// Straight (not premultiplied) RGBA, the same layout as the bytes of the finished picture. The
// luminance functions ignore the alpha, so a translucent colour has to be mixed with its ground
// before it is measured.
struct Colour {
    uint8_t r, g, b, a;
};

constexpr Colour kInk{30, 42, 56, 255};
constexpr Colour kWhite{255, 255, 255, 255};
constexpr Colour kPrimary{21, 101, 192, 255};
constexpr Colour kPrimaryDark{13, 60, 120, 255};
constexpr Colour kPrimaryLight{187, 222, 251, 255};
constexpr Colour kSurface{244, 246, 248, 255};
constexpr Colour kBorder{144, 164, 174, 255};
constexpr Colour kDisabled{176, 186, 194, 255};
constexpr Colour kDisabledText{236, 239, 241, 255};
constexpr Colour kGrey{110, 120, 130, 255};
constexpr Colour kGreyText{88, 98, 108, 255};  // grey words: still 4.5 : 1 on white
constexpr Colour kAccent{245, 124, 0, 255};
constexpr Colour kRed{211, 47, 47, 255};
constexpr Colour kGreen{46, 125, 50, 255};
constexpr Colour kGreenDark{27, 94, 32, 255};
constexpr Colour kGreenLight{241, 248, 233, 255};
constexpr Colour kGreenPale{200, 230, 201, 255};  // the golf title band behind black words
constexpr Colour kGreenDeep{12, 58, 16, 255};     // the dark tool screens' bottom bar
constexpr Colour kYellow{251, 192, 45, 255};
constexpr Colour kBoxFill{66, 66, 66, 255};  // the message box's inside
constexpr Colour kBoxEdge{207, 216, 220, 255};
constexpr Colour kPanel{49, 48, 49, 255};  // the point detail panel
constexpr double kPi = 3.14159265358979323846;

// Replaces the alpha rather than scaling it, so a colour that is already translucent gets exactly
// the alpha given here.
Colour withAlpha(Colour c, uint8_t a) { return Colour{c.r, c.g, c.b, a}; }

agg::rgba8 agg8(Colour c) { return agg::rgba8(c.r, c.g, c.b, c.a); }

// Undoes the sRGB curve: 0 gives 0, 255 gives 1, and the darkest values (10 and below) take the
// straight part. Averages and contrast ratios need this linear light, not the stored bytes.
double channelLuminance(uint8_t v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Relative luminance from 0 for black to 1 for white. The three weights add up to 1, green
// counting most.
double luminance(Colour c) {
    return 0.2126 * channelLuminance(c.r) + 0.7152 * channelLuminance(c.g) + 0.0722 * channelLuminance(c.b);
}

// What the display shows for one picture pixel over the ground: a mask of
// one bit draws the colour whole from alpha 128 on, a 16-bit picture
// without mask draws it whatever its alpha, and the other kinds blend.
Colour shownOver(const uint8_t* px, int type, Colour ground) {
    // The stored colour as it stands, its alpha dropped, for the two cases that show it whole.
    const Colour own{px[0], px[1], px[2], 255};
    if (type == 0) return own;
    if (type == 3) return px[3] >= 128 ? own : ground;
    // Integer blend that cannot leave 0 to 255, as the two weights add up to 255. For example 200
    // at alpha 128 over 100 gives (25600 + 12700) / 255 = 150.
    auto mix = [&](uint8_t f, uint8_t g) { return static_cast<uint8_t>((f * px[3] + g * (255 - px[3])) / 255); };
    return Colour{mix(px[0], ground.r), mix(px[1], ground.g), mix(px[2], ground.b), 255};
}

// The screens' own fills that pictures are drawn over ("@white" and so on).
bool groundColour(const std::string& name, Colour* out) {
    // Built once, on the first call. These are the names that may follow the '@' in a description;
    // Paint refuses any other.
    static const std::map<std::string, Colour> grounds{
        {"white", {255, 255, 255, 255}},  // the screens' white fill
        {"box", {66, 65, 66, 255}},       // the message box's inside (16904)
        {"panel", {49, 48, 49, 255}},     // the point detail panel (12678)
        {"golf-light", {241, 248, 233, 255}},  // the golf screens' light ground
        {"golf-dark", {27, 94, 32, 255}},      // the golf lists' dark rows
        {"golf-tabs", {200, 230, 201, 255}},   // the golf settings' tab band
    };
    // An unknown name leaves *out untouched, so the caller must look at the result before using
    // the colour.
    auto it = grounds.find(name);
    if (it == grounds.end()) return false;
    *out = it->second;
    return true;
}

// A row of the table that toolMaterialIcon searches. A code of 0 would read as "not found" there,
// so it cannot be used for an icon.
struct IconName {
    const char* name;
    uint32_t code;
};

// The icons the catalogue names, with their code points in the font.
constexpr IconName kIcons[] = {
    {"arrow_back", 0xe5c4},       {"backspace", 0xe14a},         {"bookmark", 0xe866},
    {"chevron_left", 0xe5cb},     {"chevron_right", 0xe5cc},     {"check", 0xe5ca},
    {"clear", 0xe14c},            {"close", 0xe5cd},             {"compass_calibration", 0xe57c},
    {"delete", 0xe872},           {"directions_bike", 0xe52f},   {"directions_run", 0xe566},
    {"directions_walk", 0xe536},  {"event", 0xe878},             {"explore", 0xe87a},
    {"fiber_manual_record", 0xe061}, {"flag", 0xe153},           {"format_list_numbered", 0xe242},
    {"golf_course", 0xeb45},      {"gps_fixed", 0xe1b3},         {"gps_off", 0xe1b5},
    {"hourglass_empty", 0xe88b},
    {"info", 0xe88e},             {"keyboard", 0xe312},          {"keyboard_arrow_down", 0xe313},
    {"keyboard_arrow_up", 0xe316}, {"list", 0xe896},             {"location_city", 0xe7f1},
    {"lock", 0xe897},             {"lock_open", 0xe898},         {"satellite_alt", 0xeb3a},             {"map", 0xe55b},               {"menu", 0xe5d2},
    {"my_location", 0xe55c},      {"navigation", 0xe55d},        {"pause", 0xe034},
    {"phone", 0xe0cd},            {"play_arrow", 0xe037},        {"power_settings_new", 0xe8ac},
    {"refresh", 0xe5d5},          {"replay", 0xe042},            {"satellite", 0xe562},
    {"save", 0xe161},             {"schedule", 0xe8b5},          {"search", 0xe8b6},
    {"settings", 0xe8b8},         {"speed", 0xe9e4},             {"star", 0xe838},
    {"star_border", 0xe83a},      {"stop", 0xe047},              {"straighten", 0xe41c},
    {"timer", 0xe425},            {"touch_app", 0xe913},         {"tune", 0xe429},
    {"usb", 0xe1e0},              {"zoom_in", 0xe8ff},           {"zoom_out", 0xe900},
};

// Converts through a buffer of one unit per byte plus one. That is enough, as no UTF-8 sequence
// yields more UTF-16 units than it has bytes: three bytes become one unit, four become two.
std::u16string toUtf16(const std::string& s) {
    std::vector<char16_t> units(s.size() + 1);
    int n = platUtf8ToUtf16(s.data(), static_cast<int>(s.size()), units.data(), static_cast<int>(units.size()));
    return std::u16string(units.data(), static_cast<size_t>(n));
}

// One unit from 0x2E80 on sends the whole text to the Japanese face, Latin letters in it included.
// Surrogates lie above that limit too, so characters outside the basic plane go the same way.
bool needsJapanese(const std::u16string& s) {
    return std::any_of(s.begin(), s.end(), [](char16_t c) { return c >= 0x2E80; });
}

// An 8-bit coverage picture and the box its ink covers.
struct Coverage {
    int width = 0, height = 0;
    // Row by row, width bytes a row without padding; 0 is clear and 255 solid.
    std::vector<uint8_t> a;
    int inkLeft = 0, inkTop = 0, inkRight = 0, inkBottom = 0;  // right, bottom exclusive; empty when equal

    void Init(int w, int h) {
        width = w;
        height = h;
        a.assign(static_cast<size_t>(w) * h, 0);
    }
    // Must run after drawing, as the ink box is not kept up to date while the bytes change.
    // Coverage of 24 or less does not count, so a faint antialiased fringe does not make a text
    // look too wide for its box.
    void FindInk() {
        // The box starts inside out, so that the first ink pixel sets all four sides.
        inkLeft = width, inkTop = height, inkRight = 0, inkBottom = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (a[static_cast<size_t>(y) * width + x] > 24) {
                    inkLeft = std::min(inkLeft, x);
                    inkRight = std::max(inkRight, x + 1);
                    inkTop = std::min(inkTop, y);
                    inkBottom = std::max(inkBottom, y + 1);
                }
        // Without ink the box is still inside out; zeroing it makes InkWidth 0, which the callers
        // read as "nothing was drawn".
        if (inkRight <= inkLeft) inkLeft = inkTop = inkRight = inkBottom = 0;
    }
    int InkWidth() const { return inkRight - inkLeft; }
    int InkHeight() const { return inkBottom - inkTop; }
};

// A drawing surface over a byte vector owned by the caller. The AGG objects keep a pointer to the
// vector's data, so the vector must not be resized or freed while the canvas is in use.
class Canvas {
public:
    // The AGG parts are chained, each built on the one before it. They are attached again in the
    // body, because the pixel memory exists only once the vector has been sized.
    Canvas(int w, int h, std::vector<uint8_t>* rgba)
        : m_w(w), m_h(h), m_rgba(rgba), m_buf(nullptr, 0, 0, 0), m_pix(m_buf), m_base(m_pix), m_solid(m_base) {
        // Every pixel starts as transparent black, whatever the vector held before; parts that
        // nothing paints stay clear in the picture.
        rgba->assign(static_cast<size_t>(w) * h * 4, 0);
        m_buf.attach(rgba->data(), static_cast<unsigned>(w), static_cast<unsigned>(h), w * 4);
        m_pix.attach(m_buf);
        m_base.attach(m_pix);
    }
    int W() const { return m_w; }
    int H() const { return m_h; }
    // Points at the four bytes of a pixel without a range check. The bytes change with later
    // drawing, so a caller that needs the old value must copy it.
    const uint8_t* Pixel(int x, int y) const { return &(*m_rgba)[(static_cast<size_t>(y) * m_w + x) * 4]; }

    // Fills the path's inside with antialiased edges, blended over what is already there. The
    // rasterizer is shared by all shapes and is reset first; otherwise the last shape's outline
    // would be filled again.
    template <typename Path>
    void Fill(Path& path, Colour c) {
        m_ras.reset();
        m_ras.add_path(path);
        m_solid.color(agg8(c));
        agg::render_scanlines(m_ras, m_sl, m_solid);
    }
    // Turns the line into an outline and fills that. The width lies half on each side of the path,
    // and the round caps reach half a width beyond its ends, which callers have to allow for near
    // the picture's edges.
    template <typename Path>
    void Stroke(Path& path, double width, Colour c) {
        agg::conv_stroke<Path> stroke(path);
        stroke.width(width);
        stroke.line_join(agg::round_join);
        stroke.line_cap(agg::round_cap);
        Fill(stroke, c);
    }
    void RoundRect(double x1, double y1, double x2, double y2, double r, Colour fill) {
        agg::rounded_rect rr(x1, y1, x2, y2, r);
        // Shrinks a radius that is too big for the rectangle, so callers may pass the same radius
        // for small pictures.
        rr.normalize_radius();
        Fill(rr, fill);
    }
    void RoundRectOutline(double x1, double y1, double x2, double y2, double r, double width, Colour c) {
        agg::rounded_rect rr(x1, y1, x2, y2, r);
        rr.normalize_radius();
        Stroke(rr, width, c);
    }
    // Edges at fractions of a pixel come out as partly covered pixels; whole numbers give sharp
    // ones.
    void Rect(double x1, double y1, double x2, double y2, Colour c) {
        agg::path_storage p;
        p.move_to(x1, y1);
        p.line_to(x2, y1);
        p.line_to(x2, y2);
        p.line_to(x1, y2);
        p.close_polygon();
        Fill(p, c);
    }
    void Circle(double cx, double cy, double r, Colour c) {
        agg::ellipse e(cx, cy, r, r, 48);
        Fill(e, c);
    }
    void Ring(double cx, double cy, double r, double width, Colour c) {
        agg::ellipse e(cx, cy, r, r, 64);
        Stroke(e, width, c);
    }
    void Line(double x1, double y1, double x2, double y2, double width, Colour c) {
        agg::path_storage p;
        p.move_to(x1, y1);
        p.line_to(x2, y2);
        Stroke(p, width, c);
    }
    // Takes the corners in order and joins the last to the first. Dented shapes such as the arrow
    // heads work too.
    void Polygon(const std::vector<std::pair<double, double>>& pts, Colour c) {
        agg::path_storage p;
        for (size_t i = 0; i < pts.size(); ++i) {
            if (i == 0)
                p.move_to(pts[i].first, pts[i].second);
            else
                p.line_to(pts[i].first, pts[i].second);
        }
        p.close_polygon();
        Fill(p, c);
    }
    // Paints the colour through the coverage, its (0, 0) at (x, y).
    void Blend(const Coverage& cov, int x, int y, Colour c) {
        for (int cy = 0; cy < cov.height; ++cy) {
            int py = y + cy;
            // Clips here because Put does not check its position; words may hang over the edge of
            // the picture.
            if (py < 0 || py >= m_h) continue;
            for (int cx = 0; cx < cov.width; ++cx) {
                int px = x + cx;
                if (px < 0 || px >= m_w) continue;
                unsigned a = cov.a[static_cast<size_t>(cy) * cov.width + cx];
                if (!a) continue;
                // Scales the coverage by the colour's own alpha: coverage 128 with a halo of alpha
                // 160 gives 80.
                Put(px, py, c, a * c.a / 255);
            }
        }
    }
    // Blends one pixel; x and y must lie inside the picture. On a clear pixel the colour is kept
    // and only the alpha is low: 200 at alpha 128 stays 200. Over an opaque 100 the result is
    // (25600 + 12700) / 255 = 150 at alpha 255.
    void Put(int x, int y, Colour c, unsigned alpha) {
        uint8_t* p = &(*m_rgba)[(static_cast<size_t>(y) * m_w + x) * 4];
        // Straight alpha "over", so that edges keep their colour on a clear ground.
        unsigned da = p[3];
        unsigned oa = alpha + da * (255 - alpha) / 255;
        // Clear over clear has no colour, and the mix below would divide by zero.
        if (oa == 0) return;
        auto mix = [&](uint8_t s, uint8_t d) {
            return static_cast<uint8_t>((s * alpha + d * da * (255 - alpha) / 255) / oa);
        };
        p[0] = mix(c.r, p[0]);
        p[1] = mix(c.g, p[1]);
        p[2] = mix(c.b, p[2]);
        p[3] = static_cast<uint8_t>(oa);
    }
    // Overwrites colour and alpha instead of blending, so it wipes earlier drawing, and a
    // translucent colour leaves a translucent picture. It therefore has to come before the shapes.
    void Clear(Colour c) {
        for (size_t i = 0; i < m_rgba->size(); i += 4) {
            (*m_rgba)[i] = c.r;
            (*m_rgba)[i + 1] = c.g;
            (*m_rgba)[i + 2] = c.b;
            (*m_rgba)[i + 3] = c.a;
        }
    }

private:
    int m_w, m_h;
    // Borrowed from the caller of Paint, not owned.
    std::vector<uint8_t>* m_rgba;
    // The order of this and the next three members matters: members are initialised in the order
    // they are declared, and each of these refers to the one above it.
    agg::rendering_buffer m_buf;
    agg::pixfmt_rgba32_plain m_pix;
    agg::renderer_base<agg::pixfmt_rgba32_plain> m_base;
    agg::renderer_scanline_aa_solid<agg::renderer_base<agg::pixfmt_rgba32_plain>> m_solid;
    // Kept between shapes together with the scanline, so that their memory is reused.
    agg::rasterizer_scanline_aa<> m_ras;
    agg::scanline_p8 m_sl;
};

enum class Face { Latin, LatinBold, Japanese, Icons };
enum class Align { Left, Centre, Right };

// Grows the ink by radius pixels on all sides, taking for each pixel the strongest coverage of the
// square around it; with radius 1 that is 3 by 3. Place draws the result in the halo colour under
// the words. The size stays the same, so the margin left by Render has to hold the growth, and the
// copy's ink box is not set.
Coverage dilate(const Coverage& c, int radius) {
    Coverage out;
    out.Init(c.width, c.height);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            uint8_t m = 0;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    int sx = x + dx, sy = y + dy;
                    if (sx < 0 || sy < 0 || sx >= c.width || sy >= c.height) continue;
                    m = std::max(m, c.a[static_cast<size_t>(sy) * c.width + sx]);
                }
            out.a[static_cast<size_t>(y) * c.width + x] = m;
        }
    return out;
}

}  // namespace

// The contrast ratio of two opaque colours, from 1 for equal ones to 21 for black and white: (1 +
// 0.05) / (0 + 0.05). The order of the colours does not matter.
double toolContrastRatio(uint8_t r1, uint8_t g1, uint8_t b1, uint8_t r2, uint8_t g2, uint8_t b2) {
    const double a = luminance(Colour{r1, g1, b1, 255}), b = luminance(Colour{r2, g2, b2, 255});
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Code point of a catalogue icon, or 0 for an unknown name, which Icon turns into an error. The
// name must match exactly.
uint32_t toolMaterialIcon(const std::string& name) {
    for (const IconName& i : kIcons)
        if (name == i.name) return i.code;
    return 0;
}

// The painter's state behind the public class. The fonts last from one picture to the next; the
// other fields below them belong to the picture in hand, and Paint sets them before it draws.
struct PicturePainter::Impl {
    PictureFontFiles files;
    // Owns the font handles. A font is opened the first time its face and size are asked for and
    // closed by Open or the destructor, so the pointers handed out must not be kept beyond those.
    std::map<std::pair<int, int>, HostFont*> fonts;  // (face, pixel size)
    // The picture being painted: where its words are reported, its image
    // type and the ground the screen puts behind it, when known.
    PaintReport* report = nullptr;
    // The image type handed to shownOver, which decides how a translucent pixel looks on the
    // display.
    int type = 3;
    // Says whether ground holds this picture's own ground; when false, ground may still be that of
    // an earlier picture and must not be used.
    bool hasGround = false;
    Colour ground{255, 255, 255, 255};

    ~Impl() {
        for (auto& f : fonts) hostFontDelete(f.second);
    }

    const std::string& FileOf(Face face) const {
        switch (face) {
            case Face::Latin: return files.latin;
            case Face::LatinBold: return files.latinBold;
            case Face::Japanese: return files.japanese;
            case Face::Icons: break;
        }
        // Icons leaves the switch for this line, so that the function ends in a return for every
        // value.
        return files.icons;
    }

    // Gives the cached font or opens it; null when the file cannot be loaded. A failure is not
    // cached, so the next call tries again.
    HostFont* Font(Face face, int size) {
        // Done before the key is made, so that sizes beyond the limits share one cache entry.
        size = std::clamp(size, 4, 400);
        auto key = std::make_pair(static_cast<int>(face), size);
        auto it = fonts.find(key);
        if (it != fonts.end()) return it->second;
        // The Japanese face has no bold of its own: the host thickens it.
        HostFontSpec spec{size, 400, false, 0};
        HostFont* f = hostFontCreateFromFile(FileOf(face).c_str(), spec);
        if (f) fonts[key] = f;
        return f;
    }

    // Japanese wins over bold: a bold text with one kana is set whole in the Japanese face, as a
    // text uses a single face.
    Face TextFace(const std::u16string& s, bool bold) const {
        if (needsJapanese(s)) return Face::Japanese;
        return bold ? Face::LatinBold : Face::Latin;
    }

    // The text's lines drawn into a coverage picture with room around it.
    Coverage Render(const std::vector<std::u16string>& lines, Face face, int size, Align align) {
        // The picture is as wide as the widest line and has its ink box measured, so callers can
        // place the words by what is visible rather than by the font's line box.
        HostFont* font = Font(face, size);
        Coverage cov;
        // An empty coverage has no ink width, so without a font nothing is drawn; Icon reports
        // that as a missing glyph.
        if (!font) return cov;
        HostFontMetrics m{};
        hostFontGetMetrics(font, &m);
        int widest = 0;
        std::vector<int> widths;
        for (const auto& l : lines) {
            int w = 0;
            hostTextExtent(font, l.data(), static_cast<int>(l.size()), &w, nullptr);
            widths.push_back(w);
            widest = std::max(widest, w);
        }
        int lineStep = m.height;
        // Room for strokes that reach beyond the measured text and for the halo: at size 12 it is
        // 8 pixels on each side. FindInk takes the margin out of the placing again.
        int pad = size / 2 + 2;
        cov.Init(widest + 2 * pad, lineStep * static_cast<int>(lines.size()) + 2 * pad);
        HostAlphaTarget t{cov.a.data(), cov.width, cov.height, cov.width};
        for (size_t i = 0; i < lines.size(); ++i) {
            int x = pad;
            // Lines are aligned to the widest line here; Place then aligns the whole block in its
            // box.
            if (align == Align::Centre) x += (widest - widths[i]) / 2;
            if (align == Align::Right) x += widest - widths[i];
            hostDrawTextAlpha(t, font, x, pad + static_cast<int>(i) * lineStep, lines[i].data(),
                              static_cast<int>(lines[i].size()));
        }
        cov.FindInk();
        return cov;
    }

    // Breaks the text at its line breaks and, where a line is too wide, at spaces.
    std::vector<std::u16string> Wrap(const std::u16string& text, Face face, int size, int width) {
        std::vector<std::u16string> out;
        // Without a font each width stays 0, so the text breaks at its line breaks alone.
        HostFont* font = Font(face, size);
        size_t start = 0;
        // The "<=" lets an empty text, or one ending in a line break, still give its last empty
        // line.
        while (start <= text.size()) {
            size_t nl = text.find(u'\n', start);
            std::u16string para = text.substr(start, nl == std::u16string::npos ? std::u16string::npos : nl - start);
            std::u16string line;
            size_t i = 0;
            while (i <= para.size()) {
                size_t sp = para.find(u' ', i);
                std::u16string word = para.substr(i, sp == std::u16string::npos ? std::u16string::npos : sp - i);
                std::u16string trial = line.empty() ? word : line + u' ' + word;
                int w = 0;
                if (font) hostTextExtent(font, trial.data(), static_cast<int>(trial.size()), &w, nullptr);
                // A word that is too wide by itself stays whole on its own line. The ink check in
                // Text then fails, and a smaller size is tried.
                if (w > width && !line.empty()) {
                    out.push_back(line);
                    line = word;
                } else {
                    line = trial;
                }
                if (sp == std::u16string::npos) break;
                i = sp + 1;
            }
            // Adds the last line of the paragraph, which the loop has not stored; for an empty
            // paragraph this keeps the blank line.
            out.push_back(line);
            if (nl == std::u16string::npos) break;
            start = nl + 1;
        }
        return out;
    }

    // Draws the text inside the box at the largest size up to maxSize that
    // fits, centred on its ink vertically; with a halo when it is given.
    void Text(Canvas& c, const std::string& utf8, double x, double y, double w, double h, int maxSize, bool bold,
              Colour colour, Align align = Align::Centre, bool wrap = false, const Colour* halo = nullptr) {
        std::u16string text = toUtf16(utf8);
        // Nothing is drawn or reported for an empty text or a box without room, so a picture
        // without words needs no special case in Paint.
        if (text.empty() || w <= 0 || h <= 0) return;
        Face face = TextFace(text, bold);
        // One pixel on each side is kept for the halo, which dilate grows by exactly that much.
        int inset = halo ? 1 : 0;
        Coverage cov;
        PaintedText drawn{utf8, maxSize, false, 0};
        // Renders anew at each size until the ink fits. If not even size 6 does, that last
        // rendering is drawn anyway, and fits stays false so that the report shows it.
        for (int size = maxSize; size >= 6; --size) {
            // Wraps again for each size, as smaller words break elsewhere. Without wrapping the
            // width is so large that only the text's own line breaks count.
            std::vector<std::u16string> lines = wrap ? Wrap(text, face, size, static_cast<int>(w) - 2 * inset)
                                                     : Wrap(text, face, size, 1 << 20);
            cov = Render(lines, face, size, align);
            drawn.size = size;
            drawn.fits = cov.InkWidth() <= w - 2 * inset && cov.InkHeight() <= h - 2 * inset;
            if (drawn.fits) break;
        }
        Place(c, cov, x, y, w, h, align, colour, halo, inset, &drawn);
    }

    // Blends the words' coverage into the box; with a record of them, adds
    // them to the report with the contrast they get on the display.
    void Place(Canvas& c, const Coverage& cov, double x, double y, double w, double h, Align align, Colour colour,
               const Colour* halo, int inset, const PaintedText* words = nullptr) {
        // No ink, so nothing is blended and no record of the words is made.
        if (cov.InkWidth() == 0) return;
        // Subtracting inkLeft turns the place of the ink into the place of the coverage picture.
        // With a box 40 wide at 0, ink 20 wide and inkLeft 8, px is 10 - 8 = 2, and the ink starts
        // at 10.
        int px = static_cast<int>(std::lround(x + (w - cov.InkWidth()) / 2.0)) - cov.inkLeft;
        if (align == Align::Left) px = static_cast<int>(x) + inset - cov.inkLeft;
        if (align == Align::Right) px = static_cast<int>(x + w) - inset - cov.inkRight;
        int py = static_cast<int>(std::lround(y + (h - cov.InkHeight()) / 2.0)) - cov.inkTop;
        // The halo goes first, at the same offset, so that the words cover its middle and only the
        // rim shows.
        if (halo) c.Blend(dilate(cov, 1), px, py, *halo);
        if (!words || !report) {
            c.Blend(cov, px, py, colour);
            return;
        }
        PaintedText r = *words;
        // Words pushed past the picture's edge are cut on the display.
        if (px + cov.inkLeft < 0 || py + cov.inkTop < 0 || px + cov.inkRight > c.W() || py + cov.inkBottom > c.H())
            r.fits = false;
        // The ink's solid middle, before and after the words go on.
        std::vector<std::pair<int, int>> ink;
        // Coverage from 192 on marks the middle of the strokes. The antialiased edges are left
        // out, as they would blur the measured contrast, and pixels off the picture are skipped
        // because Pixel does not check its range.
        for (int cy = 0; cy < cov.height; ++cy)
            for (int cx = 0; cx < cov.width; ++cx)
                if (cov.a[static_cast<size_t>(cy) * cov.width + cx] >= 192) {
                    const int X = px + cx, Y = py + cy;
                    if (X >= 0 && Y >= 0 && X < c.W() && Y < c.H()) ink.emplace_back(X, Y);
                }
        std::vector<uint8_t> before;
        // Copied before the words go on, as they overwrite the same bytes. The halo is already
        // painted, so it counts as the words' background.
        for (auto [X, Y] : ink) before.insert(before.end(), c.Pixel(X, Y), c.Pixel(X, Y) + 4);
        c.Blend(cov, px, py, colour);
        // 21 is the highest possible ratio, a start that the minimum below can only lower. Words
        // without a solid pixel get 0.
        r.contrast = ink.empty() ? 0 : 21;
        // Without a known ground, the words have to read on white and on black.
        std::vector<Colour> grounds{ground};
        // The loop below keeps the worse result of the two: white words on a clear picture score
        // near 1 because of the white ground.
        if (!hasGround) grounds = {Colour{255, 255, 255, 255}, Colour{0, 0, 0, 255}};
        for (Colour g : grounds) {
            double back = 0, front = 0;
            for (size_t i = 0; i < ink.size(); ++i) {
                // Adds up the linear luminance of the same pixels before and after the words, each
                // as the display would show it. The means give one ratio for the whole text.
                back += luminance(shownOver(&before[i * 4], type, g));
                front += luminance(shownOver(c.Pixel(ink[i].first, ink[i].second), type, g));
            }
            if (ink.empty()) break;
            back /= static_cast<double>(ink.size());
            front /= static_cast<double>(ink.size());
            r.contrast = std::min(r.contrast, (std::max(back, front) + 0.05) / (std::min(back, front) + 0.05));
        }
        // Adds to the list without clearing it; a report used for several pictures collects the
        // words of all of them.
        report->texts.push_back(r);
    }

    // The icon glyph centred in the box at about the box's smaller side.
    bool Icon(Canvas& c, const std::string& name, double x, double y, double w, double h, Colour colour,
              std::string* error, const Colour* halo = nullptr) {
        uint32_t code = toolMaterialIcon(name);
        if (!code) {
            if (error) *error = "unknown icon '" + name + "'";
            return false;
        }
        // Cut to whole pixels, since fonts come in whole sizes.
        int side = static_cast<int>(std::min(w, h));
        // The icons fill about five sixths of their em.
        int size = std::max(6, side * 6 / 5);
        // One UTF-16 unit is enough, as the code points in the table lie below 0x10000.
        std::u16string s(1, static_cast<char16_t>(code));
        // The first size is an estimate: a side of 20 asks for 24. If the glyph's ink is larger
        // than the box, the size goes down one at a time, stopping at 6.
        Coverage cov = Render({s}, Face::Icons, size, Align::Centre);
        while (size > 6 && (cov.InkWidth() > w || cov.InkHeight() > h)) cov = Render({s}, Face::Icons, --size, Align::Centre);
        // Catches both a font that did not load and a glyph that leaves no ink, so that a missing
        // icon fails instead of giving an empty picture.
        if (cov.InkWidth() == 0) {
            if (error) *error = "icon '" + name + "' has no glyph in the icon font";
            return false;
        }
        // No record of words is passed, so icons do not appear in the report.
        Place(c, cov, x, y, w, h, Align::Centre, colour, halo, 0);
        return true;
    }

    // A digit-style glyph: sized so that a digit fills the height, placed on
    // the digits' baseline so that every glyph of a run lines up.
    void Glyph(Canvas& c, const std::string& utf8, Colour colour, const Colour* halo) {
        std::u16string text = toUtf16(utf8);
        Face face = TextFace(text, true);
        int inset = halo ? 1 : 0;
        // The halo may run into the picture's sides: the digits of a run
        // stand side by side, and narrow pictures keep their digits big.
        int availH = c.H() - 2 * inset, availW = c.W();
        // A first try at the picture's height shows how much of the size a digit's ink really
        // fills.
        int size = c.H();
        Coverage ref = Render({u"0"}, face, size, Align::Left);
        // Scales the size so that the digit fills the height. With 28 pixels to fill and a "0" 21
        // high at size 30, it becomes 30 * 28 / 21 = 40.
        if (ref.InkHeight() > 0) size = std::max(6, size * availH / ref.InkHeight());
        Coverage cov;
        // The estimate looks at the digit's height alone, so this loop steps down until the
        // glyph's width and height fit as well. The "0" is rendered again each time, as its ink
        // box sets the baseline for that size.
        for (; size >= 6; --size) {
            ref = Render({u"0"}, face, size, Align::Left);
            cov = Render({text}, face, size, Align::Left);
            if (ref.InkHeight() <= availH && cov.InkWidth() <= availW && cov.InkHeight() <= c.H()) break;
        }
        if (cov.InkWidth() == 0) return;
        // Both renders put the baseline at the same place in their pictures.
        int py = inset + (availH - ref.InkHeight()) / 2 - ref.inkTop;
        if (utf8 == ".") {
            // A decimal point: a round dot on the digits' baseline (the bold
            // face's square point reads as a box at this size).
            const double r = std::max(1.5, ref.InkWidth() * 0.13), cx = c.W() / 2.0, cy = py + ref.inkBottom - r;
            // The dot's centre lies one radius above the bottom of the "0", so it rests on the
            // baseline. A digit 20 wide gives a radius of 2.6.
            if (halo) c.Circle(cx, cy, r + 1, *halo);
            c.Circle(cx, cy, r, colour);
            return;
        }
        // Ink that would leave the picture at the top or bottom is moved back in, even if it then
        // leaves the common baseline.
        if (py + cov.inkTop < 0) py = -cov.inkTop;
        if (py + cov.inkBottom > c.H()) py = c.H() - cov.inkBottom;
        // The run's digits share the picture's height: the glyph is as big
        // as a digit of the run, whatever its own ink.
        PaintedText drawn{utf8, size, size >= 6, 0};
        // The box passed below is exactly the ink's own size, so Place has nothing left to centre
        // and keeps the position worked out here. A size under 6 means that the loop ended without
        // a fit, which the record shows.
        const int left = (c.W() - cov.InkWidth()) / 2;
        Place(c, cov, left, py + cov.inkTop, cov.InkWidth(), cov.InkHeight(), Align::Centre, colour, halo, 0, &drawn);
    }
};

PicturePainter::PicturePainter() : m_impl(std::make_unique<Impl>()) {}
PicturePainter::~PicturePainter() = default;

// Sets the font files and opens each face once, so that a missing font is reported here and not in
// the middle of a picture. May be called again to change the fonts.
bool PicturePainter::Open(const PictureFontFiles& files, std::string* error) {
    // Cached fonts come from the old files and would otherwise still be found by face and size.
    for (auto& f : m_impl->fonts) hostFontDelete(f.second);
    m_impl->fonts.clear();
    m_impl->files = files;
    // The size is only a probe; the fonts opened here stay in the cache.
    for (Face f : {Face::Latin, Face::LatinBold, Face::Japanese, Face::Icons}) {
        if (!m_impl->Font(f, 12)) {
            if (error) *error = "cannot load the font " + m_impl->FileOf(f);
            return false;
        }
    }
    return true;
}

namespace {

// The parts of a description such as "button.pressed:dark@white": kind "button", state "pressed",
// arg "dark", ground "white". A part that is not given is empty.
struct Draw {
    std::string kind, state, arg, ground;
};

// Takes the parts off from the outside in: first the ground behind the last '@', then the argument
// behind the first ':', and last the state behind the first '.' of what remains.
Draw parseDraw(const std::string& whole) {
    Draw d;
    std::string s = whole;
    const size_t at = s.rfind('@');
    if (at != std::string::npos) {
        d.ground = s.substr(at + 1);
        s.resize(at);
    }
    size_t colon = s.find(':');
    std::string head = s.substr(0, colon);
    if (colon != std::string::npos) d.arg = s.substr(colon + 1);
    // Looked for only in front of the colon, so an argument may have dots of its own, as in
    // "scroll:up.none".
    size_t dot = head.find('.');
    d.kind = head.substr(0, dot);
    if (dot != std::string::npos) d.state = head.substr(dot + 1);
    return d;
}

// A chevron-like arrow head pointing along the angle (degrees clockwise from up).
std::vector<std::pair<double, double>> arrowShape(double cx, double cy, double r, double degrees) {
    double a = degrees * kPi / 180.0;
    auto rot = [&](double x, double y) {
        // Rotates with y pointing down, which makes positive angles clockwise: at 90 degrees the
        // tip (0, -r) lands at (r, 0), to the right.
        return std::make_pair(cx + x * std::cos(a) - y * std::sin(a), cy + x * std::sin(a) + y * std::cos(a));
    };
    // Tip, right corner, notch and left corner; the notch below the centre gives the head its
    // chevron tail.
    return {rot(0, -r), rot(r * 0.62, r * 0.8), rot(0, r * 0.38), rot(-r * 0.62, r * 0.8)};
}

}  // namespace

// Paints one catalogue entry into rgba, which is resized to width * height * 4 bytes. Returns
// false with a message for an unknown ground, kind or icon, for an icon without a glyph and for
// some unknown arguments; the vector may then hold a half-painted picture. Each kind has its own
// branch that returns, so the branches do not affect one another.
bool PicturePainter::Paint(const CatalogueEntry& e, std::vector<uint8_t>* rgba, std::string* error,
                           PaintReport* report) {
    Impl& p = *m_impl;
    Canvas c(e.width, e.height, rgba);
    const double W = e.width, H = e.height;
    Draw d = parseDraw(e.draw);
    p.report = report;
    p.type = e.type;
    // Cleared for each picture, since the ground of the last one is still stored.
    p.hasGround = false;
    if (!d.ground.empty()) {
        if (!groundColour(d.ground, &p.ground)) {
            if (error) *error = "unknown ground '" + d.ground + "'";
            return false;
        }
        p.hasGround = true;
        // Painting the ground first makes the edges blend into it, so the finished picture already
        // carries the screen's colour.
        c.Clear(p.ground);
    }
    const bool pressed = d.state == "pressed", disabled = d.state == "disabled";
    const bool dark = d.arg == "dark" || d.arg == "dark-stacked";
    const bool stacked = d.arg == "dark-stacked";
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // Lays an icon and a text out in a button's box. With both given it tries them side by side,
    // then the words on two lines beside the icon or the icon on top, depending on the height and
    // on how small the words would get.
    auto iconOrText = [&](double x, double y, double w, double h, Colour fg, int textSize) -> bool {
        // A narrow button stacks its icon over the text, on two lines when
        // it needs them: side by side the text would shrink past reading.
        auto stack = [&]() -> bool {
            // A second line needs a space to break at and enough height for the icon and two
            // lines.
            const bool twoLines = e.text.find(' ') != std::string::npos && h >= 50;
            // In a box 54 high with two words the icon is 54 * 0.32 = 17.28 high. One line of text
            // leaves room for a larger icon, up to 22.
            const double iconSide = twoLines ? std::min(h * 0.32, 20.0) : std::min(h * 0.4, 22.0);
            const double top = y + (twoLines ? 4 : 3);
            if (!p.Icon(c, e.icon, x + (w - iconSide) / 2, top, iconSide, iconSide, fg, error)) return false;
            const double textTop = top + iconSide + 1;
            // The text takes what height is left below the icon, at size 12 at most, and shrinks
            // from there if it has to.
            p.Text(c, e.text, x + 2, textTop, w - 4, y + h - textTop - 2, std::min(textSize, 12), true, fg,
                   Align::Centre, twoLines);
            return true;
        };
        if (stacked && !e.icon.empty() && !e.text.empty()) return stack();
        // An icon beside the text, or either alone, centred as one group.
        if (!e.icon.empty() && !e.text.empty()) {
            // 62 percent of the height, so 18.6 in a box 30 high, and no more than 26.
            double iconSide = std::min(h * 0.62, 26.0);
            double gap = 4;
            Coverage probe;
            std::u16string t = toUtf16(e.text);
            Face face = p.TextFace(t, true);
            int size = textSize;
            // Finds the largest size at which icon, gap and words fit side by side with two pixels
            // free at each end. The size it ends with also decides whether another layout reads
            // better.
            for (; size > 7; --size) {
                probe = p.Render({t}, face, size, Align::Left);
                if (probe.InkWidth() + iconSide + gap <= w - 4) break;
            }
            // Too small beside the icon: the words on two lines beside it.
            if (size < 11 && e.text.find(' ') != std::string::npos && h >= 30 && h < 50) {
                // A smaller icon than in the one-line layout, to leave the words more width; they
                // may then be as large as 13.
                const double side = std::min(h * 0.5, 18.0);
                const double textW = w - side - 8;
                const double total2 = side + 3 + textW;
                const double left2 = x + (w - total2) / 2;
                if (!p.Icon(c, e.icon, left2, y + (h - side) / 2, side, side, fg, error)) return false;
                p.Text(c, e.text, left2 + side + 3, y + 2, textW, h - 4, std::min(textSize, 13), true, fg,
                       Align::Centre, true);
                return true;
            }
            // Reached when the words would be under 11 and the two-line layout does not apply, as
            // for a single long word. From a height of 34 on, the icon goes on top.
            if (size < 11 && h >= 34) return stack();
            double total = iconSide + gap + probe.InkWidth();
            double left = x + (w - total) / 2;
            if (!p.Icon(c, e.icon, left, y + (h - iconSide) / 2, iconSide, iconSide, fg, error)) return false;
            PaintedText drawn{e.text, size, total <= w - 4, 0};
            // The box is as wide as the ink, so aligning it left puts the words right behind the
            // gap and the group stays centred.
            p.Place(c, probe, left + iconSide + gap, y, probe.InkWidth(), h, Align::Left, fg, nullptr, 0, &drawn);
            return true;
        }
        if (!e.icon.empty()) {
            double side = std::min(h * 0.7, w * 0.7);
            return p.Icon(c, e.icon, x + (w - side) / 2, y + (h - side) / 2, side, side, fg, error);
        }
        p.Text(c, e.text, x + 3, y, w - 6, h, textSize, true, fg);
        return true;
    };

    if (d.kind == "button" || d.kind == "key") {
        // The states below overwrite these colours in turn, so the order sets which wins: pressed
        // over dark, and disabled over everything.
        Colour fill = kPrimary, fg = kWhite, edge = kPrimaryDark;
        if (d.kind == "key") fill = kSurface, fg = kInk, edge = kBorder;
        if (dark) fill = withAlpha({20, 24, 28, 255}, 170), fg = kWhite, edge = withAlpha(kWhite, 140);
        if (pressed) fill = dark ? withAlpha(kGreenDark, 235) : kPrimaryDark, fg = kWhite, edge = kPrimaryDark;
        if (disabled) fill = kDisabled, fg = kDisabledText, edge = kDisabled;
        // A quarter of the height, at most 8: a button 24 high gets 6, one of 32 or more gets 8.
        double r = std::min(H / 4, 8.0);
        // The golf title buttons stand in a row on the display's bottom
        // edge: a margin keeps their rounded corners and their words whole.
        const double m = e.archive == "golf" && W == 80 && H == 60 ? 3 : 0;
        // The edge is a full shape and not a ring. The smaller fill goes on top, leaving one pixel
        // of edge all round; a translucent fill lets the edge colour shine through the inside as
        // well.
        c.RoundRect(m + 0.5, m + 0.5, W - m - 0.5, H - m - 0.5, r, edge);
        c.RoundRect(m + 1.5, m + 1.5, W - m - 1.5, H - m - 1.5, r - 1, fill);
        // A thin inner line marks the pressed state in addition to the darker fill; the dark
        // buttons change their fill alone.
        if (pressed && !dark) c.RoundRectOutline(m + 3, m + 3, W - m - 3, H - m - 3, r - 2, 1, withAlpha(kWhite, 90));
        // The largest size the text may start from: a button 30 high starts at 12, and 16 is the
        // limit.
        int textSize = d.kind == "key" ? static_cast<int>(H * 0.5) : static_cast<int>(std::min(H * 0.42, 16.0));
        return iconOrText(m, m, W - 2 * m, H - 2 * m, fg, textSize);
    }
    if (d.kind == "tile") {
        // "blank": a place in the grid that does nothing, drawn as no more
        // than a faint outline so that it does not read as a control.
        if (d.arg == "blank") {
            c.RoundRectOutline(3.5, 3.5, W - 3.5, H - 3.5, 8, 1.5, kGreenPale);
            return true;
        }
        // Pressed is tested first, then disabled; a description carries one state, so the two do
        // not meet.
        Colour fill = pressed ? kGreenDark : disabled ? kDisabled : kGreen;
        c.RoundRect(3, 3, W - 3, H - 3, 8, fill);
        if (!p.Icon(c, e.icon, 0, 7, W, 30, disabled ? kDisabledText : kWhite, error)) return false;
        p.Text(c, e.text, 5, 39, W - 10, H - 44, 12, true, disabled ? kDisabledText : kWhite, Align::Centre, true);
        return true;
    }
    if (d.kind == "titlebutton") {
        // The unpressed button has no ground of its own: the white icon stands on a clear picture
        // and needs the title's colour behind it.
        if (pressed) c.Circle(W / 2, H / 2, std::min(W, H) / 2 - 1, withAlpha(kWhite, 90));
        return p.Icon(c, e.icon, W / 2 - 11, H / 2 - 11, 22, 22, kWhite, error);
    }
    if (d.kind == "header") {
        c.Clear(pressed ? kPrimaryLight : kWhite);
        c.Rect(0, H - 1, W, H, kBorder);
        c.RoundRectOutline(6.5, 5.5, W - 6.5, H - 6.5, 6, 1, kBorder);
        if (!p.Icon(c, e.icon, 12, 10, 20, H - 20, kGreyText, error)) return false;
        p.Text(c, e.text, 38, 6, W - 50, H - 12, 15, false, pressed ? kPrimaryDark : kGreyText, Align::Left);
        return true;
    }
    if (d.kind == "title") {
        c.Clear(kPrimary);
        c.Rect(0, H - 2, W, H, kPrimaryDark);
        // 44 pixels stay free on both sides, which keeps the words in the middle: a title 240 wide
        // has 152 for its text.
        p.Text(c, e.text, 44, 0, W - 88, H - 2, 18, true, kWhite);
        return true;
    }
    if (d.kind == "label" || d.kind == "value") {
        if (d.arg == "warn") {
            c.RoundRect(0, 0, W, H, 4, kRed);
            p.Text(c, e.text, 2, 0, W - 4, H, 12, true, kWhite);
            return true;
        }
        // "light-tail": the program draws a digit over the picture's right
        // end, so the text keeps out of its last ten pixels.
        const bool tail = d.arg == "light-tail";
        const bool light = d.arg == "light" || tail;
        // A value takes the primary colour whatever its argument, while for a label the argument
        // chooses white or ink.
        Colour fg = d.kind == "value" ? kPrimary : light ? kWhite : kInk;
        Colour halo = withAlpha({0, 0, 0, 255}, 160);
        int size = d.arg == "small" ? 12 : static_cast<int>(H * 0.72);
        // Values are centred and bold and labels start at the left. The dark halo comes with the
        // light arguments only, as white words have to read on an unknown ground.
        p.Text(c, e.text, 0, 0, tail ? W - 10 : W, H, size, d.kind == "value" || d.arg == "small" || light, fg,
               d.kind == "value" ? Align::Centre : Align::Left, false, light ? &halo : nullptr);
        return true;
    }
    if (d.kind == "message") {
        if (d.arg == "panel") {
            c.RoundRect(0, 0, W, H, 10, withAlpha({20, 24, 28, 255}, 200));
            if (!p.Icon(c, e.icon, 8, (H - 24) / 2, 24, 24, kWhite, error)) return false;
            // A line for each line of the wording where it can: one size
            // smaller keeps "Short press R to unlock" whole on its line.
            p.Text(c, e.text, 36, 4, W - 42, H - 8, e.text.find('\n') != std::string::npos ? 14 : 16, true, kWhite,
                   Align::Centre, true);
            return true;
        }
        // Here "dark" means dark words, unlike the buttons, where it means a dark ground.
        Colour fg = d.arg == "dark" ? kInk : kWhite;
        p.Text(c, e.text, 2, 1, W - 4, H - 2, 16, true, fg, Align::Centre, true);
        return true;
    }
    if (d.kind == "glyph") {
        Colour fg = kInk, halo = kWhite;
        if (d.arg == "grey") fg = kGreyText;
        if (d.arg == "light") fg = kWhite, halo = withAlpha({0, 0, 0, 255}, 170);
        if (d.arg == "accent") fg = kYellow, halo = withAlpha({0, 0, 0, 255}, 230);
        // The halo is passed in each variant, so the digits are sized for two pixels less than the
        // picture's height.
        p.Glyph(c, e.text, fg, &halo);
        return true;
    }
    if (d.kind == "icon") {
        if (d.arg == "warn") {
            c.RoundRect(0, 0, W, H, 4, kRed);
            return p.Icon(c, e.icon, 2, 2, W - 4, H - 4, kWhite, error);
        }
        // The halo is the opposite of the icon's colour, so that the icon stands out on light and
        // dark grounds alike.
        Colour fg = d.arg == "light" ? kWhite : kInk;
        Colour halo = d.arg == "light" ? withAlpha({0, 0, 0, 255}, 150) : withAlpha(kWhite, 220);
        return p.Icon(c, e.icon, 1, 1, W - 2, H - 2, fg, error, &halo);
    }
    if (d.kind == "logo") {
        const bool golf = e.archive == "golf";
        Colour top = golf ? kGreen : kPrimary, bottom = golf ? kGreenDark : kPrimaryDark;
        c.Clear(top);
        c.Rect(0, H * 0.72, W, H, bottom);
        c.Circle(W / 2, 130, 62, withAlpha(kWhite, 40));
        if (!p.Icon(c, e.icon, W / 2 - 48, 82, 96, 96, kWhite, error)) return false;
        // The first line is the large name and the rest the smaller line below it; without a line
        // break the whole text is the name.
        size_t nl = e.text.find('\n');
        p.Text(c, e.text.substr(0, nl), 10, 210, W - 20, 44, 34, true, kWhite);
        // Icon and words stand at fixed heights, the lowest ending at row 284, so the picture has
        // to be at least that high.
        if (nl != std::string::npos) p.Text(c, e.text.substr(nl + 1), 10, 258, W - 20, 26, 18, false, kWhite);
        return true;
    }
    if (d.kind == "bg") {
        const bool golf = e.archive == "golf";
        c.Clear(golf ? kGreenLight : kSurface);
        if (d.arg == "usb") {
            c.Clear(kGreenDark);
            if (!p.Icon(c, e.icon, W / 2 - 40, 110, 80, 80, kWhite, error)) return false;
            p.Text(c, e.text, 10, 210, W - 20, 70, 20, true, kWhite, Align::Centre, true);
            return true;
        }
        // A picture 368 high is a whole screen with a bar in its last 60 rows, so the content ends
        // at 308. Other heights have no bar.
        const double bottom = H == 368 ? H - 60 : H;
        // The tool screens (pedometer, compass, distance, satellites) write
        // their words and digits in white: their ground is dark, and so is
        // their title band.
        const bool darkGround = d.arg == "dark" || d.arg == "compass" || d.arg.rfind("sky", 0) == 0;
        if (darkGround) {
            c.Clear(kGreenDark);
            c.Rect(0, 0, W, 36, kGreen);
        } else if (d.arg != "menu") {
            // The golf lists write their titles in black: the band is pale.
            c.Rect(0, 0, W, 36, kGreenPale);
            c.Rect(0, 35, W, 36, kGreen);
        }
        if (H == 368 && d.arg != "menu") c.Rect(0, bottom, W, H, darkGround ? kGreenDeep : kGreenDark);
        // The golf lists write their rows in white: their area is dark.
        auto rows = [&](double top, double end, int n) {
            c.Rect(0, top, W, end, kGreenDark);
            // The rows share the height evenly and need n - 1 lines between them: from 36 to 258
            // with five rows the step is 44.4, and the first line lies at 80.4.
            double step = (end - top) / n;
            for (int i = 1; i < n; ++i) c.Rect(8, top + i * step, W - 8, top + i * step + 1, kGreen);
        };
        if (d.arg == "compass") {
            // The rose's letters are black: a light disc lies behind them,
            // round the rose's centre (W / 2, H / 2 - 26) and needle (63).
            c.Circle(W / 2, H / 2 - 26, 94, kGreenLight);
            c.Ring(W / 2, H / 2 - 26, 94, 2, kGreen);
        } else if (d.arg == "dark") {
            // The text: a title for the band, then what the screen shows.
            const size_t nl = e.text.find('\n');
            // The first line of the text goes into the band at the top, and anything behind the
            // line break is wrapped into the middle of the screen.
            if (!e.text.empty()) p.Text(c, e.text.substr(0, nl), 8, 2, W - 16, 32, 18, true, kWhite, Align::Left);
            if (nl != std::string::npos)
                p.Text(c, e.text.substr(nl + 1), 16, 70, W - 32, 110, 16, true, kWhite, Align::Centre, true);
        } else if (d.arg.rfind("sky", 0) == 0) {
            // The plot where the satellite screen puts its marks: centre and
            // horizon from the size of the plot reference (MENU4444 102, a
            // square of the side after "sky-") and the marks' width (20).
            const double side = std::atof(d.arg.c_str() + 4), mark = 20;
            // With "sky-200" the centre is at (100 + 9, 102 + 66) = (109, 168).
            const double cx = std::floor(side / 2) + 9, cy = std::floor((side + 4) / 2) + 66;
            // Half a mark and one pixel are taken off, so that a mark on the horizon stays inside
            // the plot: a side of 200 gives 100 - 10 - 1 = 89.
            const double r = std::floor(std::min(side, side + 4) / 2) - mark / 2 - 1;
            const Colour faint{165, 214, 167, 255};
            if (!e.text.empty()) p.Text(c, e.text, 8, 2, W - 16, 32, 18, true, kWhite, Align::Left);
            // The white disc reaches past the horizon by half a mark and two more pixels, so marks
            // on the rim still lie on white.
            c.Circle(cx, cy, r + mark / 2 + 2, kWhite);
            c.Ring(cx, cy, r, 1.5, kGreen);
            c.Ring(cx, cy, r / 2, 1, faint);
            c.Line(cx - r, cy, cx + r, cy, 1, faint);
            c.Line(cx, cy - r, cx, cy + r, 1, faint);
            // The four points of the compass inside the rim, clear of the
            // satellites' column at the right.
            const char* letters[] = {"N", "E", "S", "W"};
            const double in = r + 1;
            double lx[] = {cx, cx + in, cx, cx - in}, ly[] = {cy - in, cy, cy + in, cy};
            for (int i = 0; i < 4; ++i) {
                // A white dot covers the ring and the cross lines behind the letter, so it has to
                // come after them.
                c.Circle(lx[i], ly[i], 7, kWhite);
                p.Text(c, letters[i], lx[i] - 7, ly[i] - 7, 14, 14, 11, true, kGreenDark);
            }
        } else if (d.arg == "tabs-left" || d.arg == "tabs-right") {
            const bool left = d.arg == "tabs-left";
            c.Rect(0, 36, W, 64, {200, 230, 201, 255});
            // On a width of 240 the tab spans 2 to 118 or 122 to 238. It reaches down to 70, but
            // the rows drawn next start at 64 and cover its lower corners, so tab and list join;
            // the order matters.
            c.RoundRect(left ? 2 : W / 2 + 2, 38, left ? W / 2 - 2 : W - 2, 70, 6, kWhite);
            rows(64, bottom, 7);
        } else if (d.arg == "list-screen" || d.arg == "keypad") {
            // The list screens lay their dark rows over it and may write
            // white lines under them (a club's data date), and the keypads
            // write their value in white digits: dark throughout. A keypad's
            // title has two black lines (the club, then the hole): its band
            // holds both.
            const double band = d.arg == "keypad" ? 62 : 36;
            c.Rect(0, 0, W, band, kGreenPale);
            c.Rect(0, band - 1, W, band, kGreen);
            c.Rect(0, band, W, bottom, kGreenDark);
        } else if (d.arg == "list-button") {
            // The club's data date is written in white under the rows.
            rows(36, 258, 5);
            c.Rect(0, 258, W, bottom, kGreenDeep);
        } else if (d.arg == "list" || d.arg.rfind("rows", 0) == 0) {
            // The count is the single digit behind "rows", so "rows5" gives five rows.
            int n = d.arg == "list" ? 7 : d.arg[4] - '0';
            rows(0, H, n);
        } else if (d.arg == "score") {
            // The table's cell texts are white: the cells are dark.
            c.Clear(kGreenDark);
            // Eight lines at a fixed step of 22 make nine rows.
            for (int i = 1; i < 9; ++i) c.Rect(0, i * 22, W, i * 22 + 1, kGreen);
        } else if (!d.arg.empty() && d.arg != "menu" && d.arg != "compass" && d.arg != "keypad") {
            // An empty argument and "menu" keep the plain ground; anything that no branch above
            // knows is an error rather than a silent plain picture.
            return fail("unknown background '" + d.arg + "'");
        }
        return true;
    }
    if (d.kind == "scale") {
        if (pressed) c.RoundRect(0, 0, W, H, 5, kPrimaryLight);
        // The bar sits near the bottom edge, with eight pixels free at each end for the upright
        // ticks and the round caps.
        double y = H - 7, x1 = 8, x2 = W - 8;
        c.Line(x1, y, x2, y, 3, kInk);
        c.Line(x1, y - 5, x1, y + 1, 2, kInk);
        c.Line(x2, y - 5, x2, y + 1, 2, kInk);
        c.Line((x1 + x2) / 2, y - 3, (x1 + x2) / 2, y, 1.5, kInk);
        Colour halo = kWhite;
        p.Text(c, e.text, 2, 0, W - 4, H - 10, 13, true, kInk, Align::Centre, false, &halo);
        return true;
    }
    if (d.kind == "battery") {
        const bool light = d.arg.find("light") != std::string::npos;
        // Reads the digits at the front and stops at the first other character, so the level may
        // be followed by "light".
        int level = std::atoi(d.arg.c_str());
        Colour fg = light ? kWhite : kInk;
        // The body leaves the last pixels of the width to the battery's contact at the right.
        double bw = W - 5, top = H * 0.15, bot = H * 0.85;
        c.RoundRect(1, top, bw, bot, 2, light ? withAlpha({0, 0, 0, 255}, 120) : kWhite);
        c.RoundRectOutline(1.5, top + 0.5, bw - 0.5, bot - 0.5, 2, 1.5, fg);
        c.Rect(bw, H * 0.35, W - 1, H * 0.65, fg);
        if (level == 4) {
            // Level 4 shows a lightning bolt instead of segments; its six corners lie around the
            // middle of the body.
            double cx = bw / 2;
            c.Polygon({{cx + 2, top + 2}, {cx - 5, (top + bot) / 2 + 1}, {cx, (top + bot) / 2 + 1}, {cx - 2, bot - 2},
                       {cx + 5, (top + bot) / 2 - 1}, {cx, (top + bot) / 2 - 1}},
                      kYellow);
        } else {
            // Red for 0 and 1, orange for 2, green for 3. Level 0 uses its red for no segment, as
            // it has none; a slash is drawn instead.
            Colour seg = level == 0 ? kRed : level == 1 ? kRed : level == 2 ? kAccent : kGreen;
            int segments = level == 0 ? 0 : level;
            double inner = bw - 4 - 4, sw = inner / 3;
            // Each segment is a third of the inside, less half a pixel at each side, so that
            // neighbours stay apart.
            for (int i = 0; i < segments; ++i) c.Rect(4 + i * sw + 0.5, top + 3, 4 + (i + 1) * sw - 0.5, bot - 3, seg);
            if (level == 0) c.Line(bw / 2 - 3, top + 3, bw / 2 + 3, bot - 3, 2, kRed);
        }
        return true;
    }
    if (d.kind == "signal") {
        int level = std::atoi(d.arg.c_str());
        double bw = (W - 4) / 4;
        for (int i = 0; i < 3; ++i) {
            // The bars are 40, 70 and 100 percent of the height: 8, 14 and 20 pixels in a picture
            // 20 high.
            double h = H * (0.4 + 0.3 * i);
            double x = 2 + i * (bw + 2);
            // Bars above the level stay visible in faint grey, so that the full scale can be read.
            Colour fill = i < level ? kGreen : withAlpha(kGrey, 90);
            c.Rect(x, H - h, x + bw, H, fill);
        }
        if (level == 0) {
            // Without a signal a small cross goes into the upper right corner.
            double x = W - bw - 1;
            c.Line(x, 3, W - 2, H * 0.5, 2, kRed);
            c.Line(W - 2, 3, x, H * 0.5, 2, kRed);
        }
        return true;
    }
    if (d.kind == "compass" || d.kind == "heading" || d.kind == "arrow" || d.kind == "north") {
        // The angle in degrees; a missing number reads as 0 and points up.
        double deg = std::atof(d.arg.c_str());
        double cx = W / 2, cy = H / 2, r = std::min(W, H) / 2 - 1;
        c.Circle(cx, cy, r, withAlpha(kWhite, 235));
        c.Ring(cx, cy, r - 0.75, 1.5, kBorder);
        if (d.kind == "compass") {
            // North needle: on a heading-up map north lies against the heading.
            double a = -deg * kPi / 180.0;
            // (nx, ny) points to north and (px, py) lies across it, the half width of the needle's
            // waist. At a heading of 90 the needle points to (-1, 0): facing east, north is at the
            // left.
            double nx = std::sin(a), ny = -std::cos(a), px = -ny, py = nx;
            double len = r - 4, wid = r * 0.28;
            c.Polygon({{cx + nx * len, cy + ny * len}, {cx + px * wid, cy + py * wid}, {cx - px * wid, cy - py * wid}},
                      kRed);
            c.Polygon({{cx - nx * len, cy - ny * len}, {cx + px * wid, cy + py * wid}, {cx - px * wid, cy - py * wid}},
                      kGrey);
            c.Circle(cx, cy, 2, kWhite);
        } else if (d.kind == "north") {
            c.Polygon(arrowShape(cx, cy - 4, r * 0.45, 0), kRed);
            p.Text(c, "N", cx - 7, cy + 2, 14, r - 2, 12, true, kInk);
        } else {
            // Turned by the angle itself, clockwise, where the compass needle turns against it.
            c.Polygon(arrowShape(cx, cy, r - 4, deg), d.kind == "arrow" ? kAccent : kPrimary);
        }
        return true;
    }
    if (d.kind == "mark") {
        double cx = W / 2, cy = H / 2, r = std::min(W, H) / 2;
        if (d.arg == "position") {
            c.Circle(cx, cy, r - 0.5, withAlpha(kPrimary, 70));
            c.Circle(cx, cy, r * 0.5, kWhite);
            c.Circle(cx, cy, r * 0.5 - 2, kPrimary);
        } else if (d.arg == "target") {
            // The dark ring is one pixel wider than the white one on top, which leaves a thin
            // outline that shows the ring on light maps.
            c.Ring(cx, cy, r - 2, 2.5, withAlpha({0, 0, 0, 255}, 180));
            c.Ring(cx, cy, r - 2, 1.5, kWhite);
            c.Circle(cx, cy, 2, kRed);
        } else if (d.arg == "shot") {
            // The dark triangle lies under a smaller yellow one and shows as its outline; the tip
            // at the bottom centre marks the spot.
            c.Polygon({{1, 1}, {W - 1, 1}, {W / 2, H - 1}}, {0, 0, 0, 200});
            c.Polygon({{3, 2.5}, {W - 3, 2.5}, {W / 2, H - 4}}, kYellow);
        } else {
            return fail("unknown mark '" + d.arg + "'");
        }
        return true;
    }
    if (d.kind == "corner") {
        // A quarter disc in the panel's colour rounds the panel's corner.
        double cx = d.arg[1] == 'l' ? W : 0, cy = d.arg[0] == 't' ? H : 0;
        // The centre is the picture's corner on the panel's side and the radius its width: for
        // "tl" that is the lower right corner, so the upper left stays clear.
        c.Circle(cx, cy, W, kPanel);
        return true;
    }
    if (d.kind == "indexbar") {
        int zone = std::atoi(d.arg.c_str());
        // The left edge of each zone's tile. Zones alternate between two columns, so tiles 42 high
        // fit at a step of 27: the next one in the same column starts 54 lower.
        static const int zx[] = {41, 10, 41, 10, 41, 10, 41, 10, 41, 10};
        c.Clear(kSurface);
        c.Rect(W - 1, 0, W, H, kBorder);
        // One kana per zone, each one UTF-8 sequence of the text.
        std::vector<std::string> kana;
        for (size_t i = 0; i < e.text.size();) {
            uint32_t cp = 0;
            int len = platUtf8Decode(reinterpret_cast<const uint8_t*>(e.text.data() + i),
                                     static_cast<int>(e.text.size() - i), &cp);
            // Stops at bytes that do not decode; the kana read so far are still drawn.
            if (len <= 0) break;
            kana.push_back(e.text.substr(i, static_cast<size_t>(len)));
            i += static_cast<size_t>(len);
        }
        // Limited by both the ten zones and the kana found, so a short text leaves the last zones
        // empty.
        for (int z = 0; z < 10 && z < static_cast<int>(kana.size()); ++z) {
            double x = zx[z], y = 5 + 27 * z;
            const bool on = z == zone;
            c.RoundRect(x + 1, y + 1, x + 30, y + 43, 6, on ? kPrimary : kWhite);
            if (!on) c.RoundRectOutline(x + 1.5, y + 1.5, x + 29.5, y + 42.5, 6, 1, kBorder);
            const std::string& utf8 = kana[z];
            p.Text(c, utf8, x + 1, y + 1, 29, 42, 20, true, on ? kWhite : kInk);
        }
        return true;
    }
    if (d.kind == "row" || d.kind == "field" || d.kind == "gauge") {
        Colour fill = kWhite, edge = kBorder;
        if (d.kind == "row" && pressed) fill = kPrimaryLight, edge = kPrimary;
        std::string part = d.arg;
        // A leading "f" means the filled part of the gauge; the rest names the piece, as for the
        // empty one.
        if (d.kind == "gauge" && part[0] == 'f') {
            fill = kPrimary, edge = kPrimaryDark;
            part = part.substr(1);
            if (part == "e") part = "m";  // below 100 the fill simply stops
        }
        double r = std::min(6.0, H / 2 - 1);
        if (part == "m") {
            // The middle piece runs over the full width without side edges, so that copies of it
            // can be set in a row.
            c.Rect(0, 1, W, H - 1, edge);
            c.Rect(0, 2, W, H - 2, fill);
        } else {
            // The end pieces are the two halves of one rounded bar.
            double left = part == "l" ? 0.5 : -W, right = part == "l" ? 2 * W : W - 0.5;
            // The other end lies far outside the picture and is clipped away: with a width of 8
            // the left piece runs from 0.5 to 16 and the right one from -8 to 7.5.
            c.RoundRect(left, 0.5 + 0.5, right, H - 1, r, edge);
            c.RoundRect(left + 1, 2, right - 1, H - 2, r - 1, fill);
        }
        return true;
    }
    if (d.kind == "scroll") {
        const bool up = d.arg.rfind("up", 0) == 0;
        // These states stand behind the direction inside the argument, so they are searched for
        // there and not in d.state.
        const bool none = d.arg.find(".none") != std::string::npos, held = d.arg.find(".pressed") != std::string::npos;
        c.Clear(kSurface);
        if (held) c.RoundRect(2, 2, W - 2, H - 2, 5, kPrimary);
        Colour fg = held ? kWhite : none ? kDisabled : kPrimary;
        double cx = W / 2, cy = H / 2, s = std::min(W, H) * 0.3;
        if (up)
            c.Polygon({{cx, cy - s * 0.8}, {cx + s, cy + s * 0.6}, {cx - s, cy + s * 0.6}}, fg);
        else
            c.Polygon({{cx, cy + s * 0.8}, {cx - s, cy - s * 0.6}, {cx + s, cy - s * 0.6}}, fg);
        return true;
    }
    if (d.kind == "box") {
        // The message box frame: a light rim around the box's dark inside.
        const std::string& a = d.arg;
        // "e" and a side letter give a straight edge; otherwise the second and third letters name
        // the corner.
        if (a[0] == 'e') {
            c.Clear(kBoxFill);
            char side = a[1];
            if (side == 'l') c.Rect(0, 0, 2, H, kBoxEdge);
            if (side == 'r') c.Rect(W - 2, 0, W, H, kBoxEdge);
            if (side == 't') c.Rect(0, 0, W, 2, kBoxEdge);
            if (side == 'b') c.Rect(0, H - 2, W, H, kBoxEdge);
        } else {
            bool top = a[1] == 't', left = a[2] == 'l';
            double cx = left ? W : 0, cy = top ? H : 0;
            // Two discs round the corner on the box's side leave a rim two pixels wide, the same
            // as the straight edges, so that the pieces meet. What lies outside stays clear.
            c.Circle(cx, cy, W, kBoxEdge);
            c.Circle(cx, cy, W - 2, kBoxFill);
        }
        return true;
    }
    if (d.kind == "skyplot") {
        // Twelve pixels stay free around the plot for the letters, whose centres lie six pixels
        // outside the ring.
        double cx = W / 2, cy = H / 2, r = std::min(W, H) / 2 - 12;
        c.Circle(cx, cy, r, kWhite);
        c.Ring(cx, cy, r, 1.5, kPrimary);
        c.Ring(cx, cy, r / 2, 1, kPrimaryLight);
        c.Line(cx - r, cy, cx + r, cy, 1, kPrimaryLight);
        c.Line(cx, cy - r, cx, cy + r, 1, kPrimaryLight);
        const char* letters[] = {"N", "E", "S", "W"};
        double lx[] = {cx, cx + r + 6, cx, cx - r - 6}, ly[] = {cy - r - 6, cy, cy + r + 6, cy};
        for (int i = 0; i < 4; ++i) p.Text(c, letters[i], lx[i] - 6, ly[i] - 6, 12, 12, 11, true, kInk);
        return true;
    }
    if (d.kind == "satmark") {
        static const Colour levels[] = {kGrey, kRed, kAccent, kYellow, kGreen};
        // Clamped because it picks an entry of the five colours above; a missing or odd number
        // gives the grey of level 0.
        int level = std::clamp(std::atoi(d.arg.c_str()), 0, 4);
        double r = std::min(W, H) / 2;
        c.Circle(W / 2, H / 2, r - 0.5, kInk);
        c.Circle(W / 2, H / 2, r - 2, levels[level]);
        return true;
    }
    if (d.kind == "calibration") {
        // A figure of eight: the path to turn the device along.
        agg::path_storage path;
        for (int i = 0; i <= 96; ++i) {
            double t = i * 2 * kPi / 96;
            // The sine runs across once while sine times cosine goes up and down twice, so the
            // line crosses itself in the middle. The last step returns to the first point and
            // closes the loop.
            double x = W / 2 + (W / 2 - 14) * std::sin(t), y = H / 2 + (H / 2 - 14) * std::sin(t) * std::cos(t);
            if (i == 0)
                path.move_to(x, y);
            else
                path.line_to(x, y);
        }
        c.Stroke(path, 3, kPrimary);
        // Sits on the curve's rightmost point, where the line runs straight up and down.
        c.Polygon(arrowShape(W - 14, H / 2, 8, 180), kPrimary);
        return p.Icon(c, "explore", W / 2 - 14, H / 2 - 14, 28, 28, kAccent, error);
    }
    if (d.kind == "waiting") {
        // A radius of half the height makes the ends of the bar half circles.
        c.RoundRect(4, 4, W - 4, H - 4, (H - 8) / 2, withAlpha(kGreen, 60));
        return p.Icon(c, e.icon, 10, 7, H - 14, H - 14, kGreenDark, error);
    }
    if (d.kind == "highlight") {
        c.RoundRect(2, 1, W - 2, H - 1, 6, withAlpha(kGreen, 110));
        return true;
    }
    // Leaves the picture clear, or filled with its ground when one is given; this is a valid
    // picture, not an error.
    if (d.kind == "none") return true;
    if (d.kind == "line") {
        // The whole picture becomes one even translucent white, without antialiasing.
        c.Clear(withAlpha(kWhite, 170));
        return true;
    }
    if (d.kind == "panel") {
        // Argument "0" gets the orange rim and other panels a white one; "display" replaces it
        // below with a thin, faint line.
        Colour rim = d.arg == "0" ? kAccent : kWhite;
        double r = d.arg == "display" ? 8 : 12;
        c.RoundRect(0.5, 0.5, W - 0.5, H - 0.5, r, withAlpha({16, 20, 24, 255}, 200));
        c.RoundRectOutline(1.5, 1.5, W - 1.5, H - 1.5, r - 1, d.arg == "display" ? 1 : 2,
                           d.arg == "display" ? withAlpha(kWhite, 120) : rim);
        return true;
    }
    if (d.kind == "pan") {
        static const std::map<std::string, double> angles{{"up", 0}, {"right", 90}, {"down", 180}, {"left", 270}};
        auto it = angles.find(d.arg);
        if (it == angles.end()) return fail("unknown pan direction '" + d.arg + "'");
        c.Circle(W / 2, H / 2, std::min(W, H) / 2 - 1, withAlpha({0, 0, 0, 255}, 120));
        c.Polygon(arrowShape(W / 2, H / 2, std::min(W, H) / 2 - 8, it->second), kWhite);
        return true;
    }
    if (d.kind == "dot") {
        c.Circle(W / 2, H / 2, W / 2 - 0.5, withAlpha({0, 0, 0, 255}, 160));
        c.Circle(W / 2, H / 2, W / 2 - 2, kWhite);
        return true;
    }
    if (d.kind == "tab") {
        // The shape is six pixels higher than the picture, so its lower corners are cut off and
        // the selected tab runs straight into what lies below.
        if (pressed) c.RoundRect(0, 0, W, H + 6, 6, kWhite);
        p.Text(c, e.text, 2, 0, W - 4, H, 15, true, pressed ? kGreenDark : kGreenDark);
        if (!pressed) c.Rect(10, H - 2, W - 10, H, withAlpha(kGreenDark, 80));
        return true;
    }
    if (d.kind == "bottombar") {
        c.Clear(withAlpha({12, 16, 20, 255}, 190));
        c.Rect(0, 0, W, 1, withAlpha(kWhite, 110));
        return true;
    }
    if (d.kind == "crosshair") {
        double cx = W / 2, cy = H / 2;
        // Two passes: a wide dark line first, then a narrower white one, so that the cross shows
        // on light and dark maps.
        for (auto [width, col] : {std::make_pair(4.0, Colour{0, 0, 0, 170}), std::make_pair(2.0, kWhite)}) {
            // The arms stop three pixels short of the centre to keep the spot visible; the round
            // caps take up some of that gap.
            c.Line(2, cy, cx - 3, cy, width, col);
            c.Line(cx + 3, cy, W - 2, cy, width, col);
            c.Line(cx, 2, cx, cy - 3, width, col);
            c.Line(cx, cy + 3, cx, H - 2, width, col);
        }
        return true;
    }
    if (d.kind == "flag") {
        c.Line(3, 1, 3, H - 1, 2, kWhite);
        c.Polygon({{4, 1}, {W - 1, H * 0.25}, {4, H * 0.5}}, kRed);
        return true;
    }
    if (d.kind == "poi") {
        Colour fill = d.arg == "1" ? kRed : kPrimary;
        c.Circle(W / 2, H / 2, W / 2 - 0.5, kWhite);
        c.Circle(W / 2, H / 2, W / 2 - 2, fill);
        c.Circle(W / 2, H / 2, 2, kWhite);
        return true;
    }
    if (d.kind == "shield") {
        Colour fill = d.arg == "1" ? kPrimary : d.arg == "3" ? kGreen : Colour{183, 28, 28, 255};
        c.RoundRect(0.5, 0.5, W - 0.5, H - 0.5, 4, kWhite);
        c.RoundRect(1.5, 1.5, W - 1.5, H - 1.5, 3, fill);
        return true;
    }
    if (d.kind == "trackflag") {
        const bool start = d.arg == "start";
        // The start flag has its pole at the left and flies to the right; the other one is its
        // mirror image in red.
        double pole = start ? 2 : W - 2;
        c.Line(pole, 1, pole, H, 2, kInk);
        double tip = start ? W - 1 : 1;
        c.Polygon({{pole, 1}, {tip, 5}, {pole, 10}}, start ? kGreen : kRed);
        return true;
    }
    if (d.kind == "symbol") {
        static const Colour colours[] = {kInk, kPrimary, kGreen, kRed, kAccent};
        int i = std::atoi(d.arg.c_str());
        // The number holds both colour and shape: i / 5 picks the colour and i % 5 the shape.
        // Symbol 7 is colour 1, blue, and shape 2, a diamond.
        Colour fill = colours[(i / 5) % 5];
        double cx = W / 2, cy = H / 2, r = W / 2 - 3;
        // Number 0 is the plain small dot and leaves before the switch, where it would become a
        // large disc.
        if (i == 0) {
            c.Circle(cx, cy, 4, kWhite);
            c.Circle(cx, cy, 3, kInk);
            return true;
        }
        // Each shape is drawn twice, first a little larger in white, so that it keeps a light rim
        // on any map colour.
        switch (i % 5) {
            case 0: c.Circle(cx, cy, r + 1.5, kWhite), c.Circle(cx, cy, r, fill); break;
            case 1: c.Rect(cx - r - 1.5, cy - r - 1.5, cx + r + 1.5, cy + r + 1.5, kWhite), c.Rect(cx - r, cy - r, cx + r, cy + r, fill); break;
            case 2:
                c.Polygon({{cx, cy - r - 2.5}, {cx + r + 2.5, cy}, {cx, cy + r + 2.5}, {cx - r - 2.5, cy}}, kWhite);
                c.Polygon({{cx, cy - r - 0.5}, {cx + r + 0.5, cy}, {cx, cy + r + 0.5}, {cx - r - 0.5, cy}}, fill);
                break;
            case 3:
                c.Polygon({{cx, cy - r - 2.5}, {cx + r + 2.5, cy + r + 1.5}, {cx - r - 2.5, cy + r + 1.5}}, kWhite);
                c.Polygon({{cx, cy - r}, {cx + r, cy + r}, {cx - r, cy + r}}, fill);
                break;
            default: c.Circle(cx, cy, r + 1.5, kWhite), c.Ring(cx, cy, r - 1, 2.5, fill); break;
        }
        return true;
    }
    // Reached when no branch knows the kind; the message gives the whole description, so that the
    // entry can be found in the catalogue.
    return fail("unknown drawing '" + e.draw + "'");
}
