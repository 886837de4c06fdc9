/*
 * Renders map frames into memory, so a test can check both the resulting pixels and the painter
 * calls behind them. SetUp writes the description to an archive, opens the readers over one shared
 * block cache, and then ties canvas, painter, style and drawer to a single pixel vector. Draw
 * sends a frame through the drawer to the recording painter, which logs a call and then forwards
 * it to the real one. Afterwards a test reads Pixel, MarginUntouched or the recorded calls.
 * Overlays that share a log show the order in which the levels reach them.
 */
#pragma once
// A map archive written from a description (the generated town unless a
// test gives its own), every reader the drawer uses opened over it, and a
// drawer with the schemed style and a painter on a 240 x 400 image inside
// a larger canvas whose margin must stay untouched.

#include <memory>
#include <string>
#include <vector>

#include "common/ui/draw/device_context.h"
#include "cycling/map/archive/map_archive.h"
#include "cycling/map/archive/map_cache.h"
#include "cycling/map/render/map_drawer.h"
#include "tests/cycling/map/map_fixture.h"
#include "tests/cycling/map/render/render_fixture.h"
#include "tools/map_section_writers.h"
#include "tools/map_town.h"

// Records what the drawer asks of the painter, and draws it too.
class RecordingPainter : public CMapPainter {
public:
    // The meaning of point and count depends on what: for "polygon" they are the first vertex and
    // the number of vertices, for "top" the limit sits in point.y. Fields a call has no use for
    // stay zero.
    struct Call {
        std::string what;
        UiPoint point;
        int32_t count;
        Rgb565 colour;
    };
    // Grows across frames, as nothing here empties it; a test that counts a second frame alone has
    // to clear it first.
    std::vector<Call> calls;
    // Switching this off stops the logging only; drawing and the remembered line and icon styles
    // carry on.
    bool record = true;

    void Log(const char* what, UiPoint p = {}, int32_t count = 0, Rgb565 colour = 0) {
        if (record) calls.push_back(Call{what, p, count, colour});
    }
    // Matches the whole name, so "polyline" does not include "patterned" calls.
    int Count(const std::string& what) const {
        int n = 0;
        for (const Call& c : calls) n += c.what == what;
        return n;
    }
    int32_t BeginFrame() override {
        Log("begin");
        return CMapPainter::BeginFrame();
    }
    void EndFrame() override {
        Log("end");
        CMapPainter::EndFrame();
    }
    void FillBackground() override {
        Log("background");
        CMapPainter::FillBackground();
    }
    void SetSkyStyle(const MapFillStyle* fill) override {
        Log("sky");
        CMapPainter::SetSkyStyle(fill);
    }
    void SetTopLimit(int32_t y) override {
        Log("top", UiPoint{0, y});
        CMapPainter::SetTopLimit(y);
    }
    // Not logged by itself: the colour is kept and attached to the polylines that follow, with 0
    // standing for a null style.
    void SetLineStyle(const MapLineStyle* line) override {
        m_lineColour = line ? line->colour : 0;
        CMapPainter::SetLineStyle(line);
    }
    // The first point is read even while recording is off, so points must hold at least one entry;
    // the polyline overrides rely on the same.
    void FillPolygon(int32_t count, const UiPoint* points) override {
        Log("polygon", points[0], count);
        CMapPainter::FillPolygon(count, points);
    }
    void DrawPolyline(int32_t count, const UiPoint* points) override {
        Log("polyline", points[0], count, m_lineColour);
        CMapPainter::DrawPolyline(count, points);
    }
    void DrawPatternedPolyline(int32_t count, const UiPoint* points, UiWidthFunction f, void* context) override {
        Log("patterned", points[0], count, m_lineColour);
        CMapPainter::DrawPatternedPolyline(count, points, f, context);
    }
    void SetIconStyle(const MapIconStyle* icon) override {
        m_iconSet = icon ? icon->imageSet : -1;
        CMapPainter::SetIconStyle(icon);
    }
    // count: the picture set of the icon.
    void DrawIcon(UiPoint point, int32_t stretch, int32_t repeat) override {
        Log("icon", point, m_iconSet);
        CMapPainter::DrawIcon(point, stretch, repeat);
    }
    // count: the radius.
    void FillCircle(UiPoint point, int32_t radius) override {
        Log("circle", point, radius);
        CMapPainter::FillCircle(point, radius);
    }
    void DrawLabel(UiPoint point, const char16_t* text, int32_t length) override {
        Log("label", point, length);
        CMapPainter::DrawLabel(point, text, length);
    }
    void DrawText(UiPoint point, const char16_t* text, int32_t length, int32_t angle) override {
        Log("text", point, length);
        CMapPainter::DrawText(point, text, length, angle);
    }

private:
    Rgb565 m_lineColour = 0;
    int32_t m_iconSet = -1;
};

// Counts the overlay calls of every level in order.
class LoggingOverlay : public CMapOverlay {
public:
    LoggingOverlay(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    // An overlay named "a" drawn at level 2 appends "a2". The log belongs to the test and must
    // outlive the overlay.
    void Draw(CMapDrawer* drawer, CMapTransform*, MapPoint[4], int32_t level) override {
        m_log->push_back(m_name + std::to_string(level));
        seenPainter = drawer->Painter();
    }
    CMapPainter* seenPainter = nullptr;

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

// The margin lies to the right and at the bottom only, making the canvas 252 x 412.
constexpr int kImageW = 240, kImageH = 400, kMargin = 12;
constexpr Rgb565 kSentinel = 0x1234;
constexpr MapScreenPoint kPlanCentre = {120, 200};
constexpr MapScreenPoint kBirdCentre = {120, 280};
constexpr int32_t kBirdDepth = 360;

class DrawerTest : public RenderTest {
protected:
    // Called from SetUp, not from a constructor, so a derived test's override takes effect.
    virtual MapDescription Description() { return mapDescribeTown(); }

    void SetUp() override {
        RenderTest::SetUp();
        // A failed ASSERT leaves only the function it is in, so a fatal failure in the base set-up
        // has to be checked for here.
        if (HasFatalFailure()) return;
        OpenMap(Description());
        // The context and canvas below take this vector's data pointer, so it must not be resized
        // afterwards.
        pixels.assign(static_cast<size_t>(kImageW + kMargin) * (kImageH + kMargin), kSentinel);
        context.pixels = pixels.data();
        context.width = kImageW + kMargin;
        context.height = kImageH + kMargin;
        context.strideBytes = (kImageW + kMargin) * 2;
        // The canvas covers the margin while the painter is sized to the image alone, so a stray
        // pixel lands in owned memory where MarginUntouched can find it.
        canvas.Set(&context, pixels.data(), kImageW + kMargin, kImageH + kMargin, (kImageW + kMargin) * 2, 0, 0);
        painter.Attach(&canvas, 1800.0, 1800.0);
        painter.Resize(kImageW, kImageH);
        ASSERT_EQ(style.Load(&canvas), 0);
        style.SetScheme(MAP_SCHEME_DAY);
        ASSERT_EQ(drawer.Init(&detailed, &coarse, &junctions, &links, &lines, &painter, &style, 40, 40), 0);
    }
    void TearDown() override {
        // This pointer is global; resetting it keeps a lookup set by one test from reaching the
        // next.
        theRegionLookup = nullptr;
        RenderTest::TearDown();
    }

    // The order matters: the cache reads the archive, the index is opened over the cache, and the
    // junction and link tables need both.
    void OpenMap(const MapDescription& d) {
        writer.SetBlockShift(13);
        writer.SetName("Town");
        std::string error;
        ASSERT_TRUE(mapWriteMapSections(d, &writer, &built, &error)) << error;
        mapfixture::install(root, mapfixture::build(writer));
        ASSERT_EQ(archive.Open(mapfixture::kDevicePath), 0);
        ASSERT_EQ(cache.Init(&archive, 1u << 22, MAP_SECTION_COUNT), 0);
        ASSERT_EQ(index.Open(&cache), 0);
        ASSERT_EQ(junctions.Open(&cache, &index), 0);
        ASSERT_EQ(links.Open(&cache, &index), 0);
        ASSERT_EQ(lines.Open(&cache), 0);
        ASSERT_EQ(detailed.Open(&cache, 0), 0);
        ASSERT_EQ(coarse.Open(&cache, 1), 0);
    }

    // The town centre moved by (dx, dy) units.
    static MapPoint Town(int32_t dx = 0, int32_t dy = 0) {
        return MapPoint{MAP_TOWN_CENTRE.x + dx, MAP_TOWN_CENTRE.y + dy};
    }
    // Returns the drawer's own code, 0 on success. The centre on screen follows from the view, and
    // kBirdDepth is passed for plan views too.
    int32_t Draw(uint32_t scale, int32_t view = MAP_VIEW_PLAN, MapPoint centre = Town(), int32_t passes = 0,
                 int32_t angle = 0) {
        const MapScreenPoint sc = view == MAP_VIEW_BIRDS_EYE ? kBirdCentre : kPlanCentre;
        return drawer.Draw(scale, sc, centre, angle, view, kBirdDepth, passes);
    }
    // Rows are 252 pixels apart, margin included: (10, 2) is element 2 * 252 + 10 = 514.
    // Coordinates are not range-checked.
    Rgb565 Pixel(int x, int y) const { return pixels[static_cast<size_t>(y) * (kImageW + kMargin) + x]; }
    bool MarginUntouched() const {
        for (int y = 0; y < kImageH + kMargin; ++y)
            for (int x = 0; x < kImageW + kMargin; ++x)
                if ((x >= kImageW || y >= kImageH) && Pixel(x, y) != kSentinel) return false;
        return true;
    }

    // Members are destroyed in reverse order, so the drawer goes before the painter, style and
    // readers it was given, and the cache before its archive. Keep that order when adding one.
    CMapArchiveWriter writer;
    MapBuiltRoads built;
    CMapArchive archive;
    CMapBlockCache cache;
    CTileIndex index;
    CJunctionTable junctions;
    CLinkTable links;
    CLineTileReader lines;
    CFeatureTileReader detailed;
    CFeatureTileReader coarse;
    std::vector<Rgb565> pixels;
    UiDeviceContext context;
    CSurface canvas;
    RecordingPainter painter;
    CSchemedMapStyle style;
    CMapDrawer drawer;
};
