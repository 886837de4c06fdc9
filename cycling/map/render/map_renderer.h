#pragma once
// The map renderer: every reader the drawer needs, the drawer, the style in
// use and two off-screen frames, with one worker thread that draws into the
// frame not on show. The user-interface thread either waits for a frame
// (Render) or hands a request over and carries on (RequestRender); the
// worker then posts the request's event to the requesting window with the
// frame's index in the event's aux field, and the owner makes that frame
// the front one (SelectFront) and paints it.
//
// One lock guards the state, the request, the front index, the frames'
// bookkeeping and the image size. Drawing runs outside it, so the front
// frame can be painted while the back frame is drawn; the style, the drawer
// and its overlays are touched by the user-interface thread only while the
// state is idle.

#include <cstdint>

#include "common/platform/platform.h"
#include "common/ui/draw/device_context.h"
#include "cycling/map/archive/map_cache.h"
#include "cycling/map/archive/map_roads.h"
#include "cycling/map/archive/map_tiles.h"
#include "cycling/map/archive/map_transform.h"
#include "cycling/map/render/map_drawer.h"
#include "cycling/map/render/map_painter.h"
#include "cycling/map/render/map_style.h"

constexpr int32_t MAP_RENDER_IDLE = 0;
constexpr int32_t MAP_RENDER_REQUESTED = 1;
constexpr int32_t MAP_RENDER_RUNNING = 2;
constexpr int32_t MAP_RENDER_QUIT = 99;

// Render's answer when there is no render thread (Start failed or was never
// called, or the renderer is going away).
constexpr int32_t MAP_RENDER_STOPPED = -1;

// Frames larger than this per side are refused by Start.
constexpr uint32_t MAP_FRAME_MAX_SIDE = 4096;

struct MapRenderRequest {
    uint32_t scale;
    MapScreenPoint screenCentre;
    MapPoint mapCentre;
    int32_t angle;
    int32_t viewMode;
    int32_t depthRatio;
    uint16_t window;     // 0: post nothing
    uint32_t eventCode;
    uint8_t passes;      // MAP_PASSES_ALL, _LOWER or _UPPER
    uint8_t scheme;      // changed by SetScheme only
};

// One off-screen image. The pixels are a top-down RGB565 buffer of the size
// given to Start.
struct MapFrame {
    UiDeviceContext dc;
    Rgb565* bitmap = nullptr;  // owned
    CSurface* surface = nullptr;
    CMapPainter* painter = nullptr;
    uint32_t scale = 0;
    int32_t angle = 0;
    CMapTransform transform;
    uint32_t valid = 0;
};

class CMapRenderer {
public:
    CMapRenderer();
    // Stops the thread: a request not yet taken is dropped, a draw under way
    // is finished first, so the frames are never freed under the thread.
    ~CMapRenderer();
    CMapRenderer(const CMapRenderer&) = delete;
    CMapRenderer& operator=(const CMapRenderer&) = delete;

    // Opens the readers over the cache, makes the drawer and both frames
    // and starts the thread. The style is the renderer's from now on, also
    // when Start fails. 0, or the first failing step's code (MAP_ERR_FORMAT,
    // MAP_ERR_NOMEM, MAP_ERR_NOFILE); after a failure the renderer must only
    // be destroyed.
    int32_t Start(uint32_t width, uint32_t height, double factorX, double factorY, uint32_t limitA, uint32_t limitB,
                  CMapStyleSheet* style, CMapBlockCache* cache);

    // Waits for any render under way, draws every pass and shows the new
    // frame on success. Returns the draw's result (0) or MAP_RENDER_STOPPED.
    int32_t Render(uint32_t scale, MapScreenPoint screenCentre, MapPoint mapCentre, int32_t angle, int32_t viewMode,
                   int32_t depthRatio);
    // 1 accepted, 0 while a render is pending or running (or without a thread).
    int32_t RequestRender(uint32_t scale, MapScreenPoint screenCentre, MapPoint mapCentre, int32_t angle,
                          int32_t viewMode, int32_t depthRatio, uint16_t window, uint32_t eventCode, uint8_t passes);
    // 1 when frame index became the front frame: always with force, else
    // only for a finished frame not yet chosen.
    int32_t SelectFront(int32_t index, int32_t force);
    // The front frame when it holds a finished image, else null. The render
    // thread writes only the other frame, so the pointer stays usable until
    // the caller's own next SelectFront or Render.
    const MapFrame* GetFrontFrame();
    bool IsBusy();
    // A finished image that no SelectFront has taken yet.
    bool HasWaitingFrame();
    // The size the next render draws (within the frames; 0 or more than
    // the frames hold: the whole frame). x and y are not used.
    void SetImageSize(int32_t x, int32_t y, uint32_t width, uint32_t height);
    // Takes effect at the next render.
    void SetScheme(uint8_t scheme);
    // Wait for idle, then add or remove the pair in the drawer: 1, or 0.
    int32_t AddOverlay(CMapOverlay* overlay, int32_t level);
    int32_t RemoveOverlay(CMapOverlay* overlay, int32_t level);

    CMapStyleSheet* Style() const { return m_style; }
    const MapFrame& Frame(int32_t index) const { return m_frames[index & 1]; }
    int32_t Front();
    int32_t Result();
    int32_t State();

private:
    static uint32_t RenderLoop(void* argument);
    // Takes a request (keeping the scheme) and wakes the thread; lock held.
    void Post(const MapRenderRequest& request);
    // Draws the pending request; called and returns with the lock held.
    void RenderOne();
    // Waits on stateSignal until the state is idle or quit; true for idle.
    bool WaitIdle();
    int32_t MakeFrame(MapFrame* frame, uint32_t width, uint32_t height, double factorX, double factorY);

    ThreadRecord m_thread{};
    CTileIndex* m_tileIndex = nullptr;
    CFeatureTileReader* m_featuresDetailed = nullptr;
    CFeatureTileReader* m_featuresCoarse = nullptr;
    CJunctionTable* m_junctions = nullptr;
    CLinkTable* m_links = nullptr;
    CLineTileReader* m_lines = nullptr;
    CMapStyleSheet* m_style = nullptr;
    CMapDrawer* m_drawer = nullptr;
    CHostLock* m_lock = nullptr;
    EventSet m_requestSignal{};
    EventSet m_stateSignal{};
    int32_t m_state = MAP_RENDER_IDLE;
    MapRenderRequest m_request{};
    int32_t m_front = 0;
    int32_t m_result = 0;
    int32_t m_rendered = 0;
    MapFrame m_frames[2];
    uint32_t m_imageWidth = 0;
    uint32_t m_imageHeight = 0;
    bool m_started = false;  // the thread runs and takes requests
};

// The program's one renderer, made by the main map screen.
extern CMapRenderer* theMapRenderer;
