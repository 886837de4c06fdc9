/*
 * Draws map pictures on a worker thread and hands the finished ones to the caller. A render starts
 * in Post, which stores the request and sets the state to requested; RenderLoop sees that and
 * calls RenderOne, which marks the state running, draws without the lock, then records the result
 * and goes back to idle. Render waits for that return to idle, while RequestRender leaves at once
 * and relies on the posted event and SelectFront. Start must succeed before a render is accepted,
 * and the destructor ends the cycle with the quit state.
 */
#include "cycling/map/render/map_renderer.h"

#include <new>

#include "common/ui/window/ui_api.h"
#include "cycling/map/archive/map_archive.h"

CMapRenderer* theMapRenderer = nullptr;

CMapRenderer::CMapRenderer() : m_lock(platLockCreate()) {}

CMapRenderer::~CMapRenderer() {
    // After a failed Start there is no thread to join; the deletes below then free whatever was
    // made, and deleting null does nothing.
    if (m_started) {
        m_lock->Enter();
        // A draw under way is finished (it writes into a frame freed below);
        // a request the thread has not taken yet is dropped rather than drawn.
        while (m_state == MAP_RENDER_RUNNING) platEventSetWait(&m_stateSignal, m_lock);
        m_state = MAP_RENDER_QUIT;
        platEventSetSignalAll(&m_requestSignal);
        platEventSetSignalAll(&m_stateSignal);
        // The thread needs the lock to see the quit state and leave its loop, so joining with the
        // lock held would hang.
        m_lock->Leave();
        platThreadJoin(&m_thread);
        m_started = false;
    }
    delete m_featuresDetailed;
    delete m_featuresCoarse;
    delete m_junctions;
    delete m_links;
    delete m_lines;
    delete m_tileIndex;
    delete m_drawer;
    delete m_style;
    for (MapFrame& frame : m_frames) {
        // Reverse of MakeFrame: the painter is attached to the surface, and the surface is set on
        // the bitmap.
        delete frame.painter;
        delete frame.surface;
        delete[] frame.bitmap;
    }
    platEventSetClose(&m_requestSignal);
    platEventSetClose(&m_stateSignal);
    platLockDelete(m_lock);
}

int32_t CMapRenderer::MakeFrame(MapFrame* frame, uint32_t width, uint32_t height, double factorX, double factorY) {
    const size_t count = static_cast<size_t>(width) * height;
    frame->bitmap = new (std::nothrow) Rgb565[count]();
    frame->surface = new (std::nothrow) CSurface();
    frame->painter = new (std::nothrow) CMapPainter();
    if (!frame->bitmap || !frame->surface || !frame->painter) return MAP_ERR_NOMEM;
    const int32_t w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
    frame->dc.pixels = frame->bitmap;
    frame->dc.width = w;
    frame->dc.height = h;
    frame->dc.strideBytes = w * 2;
    frame->surface->Set(&frame->dc, frame->bitmap, w, h, w * 2, 0, 0);
    frame->painter->Attach(frame->surface, factorX, factorY);
    return 0;
}

int32_t CMapRenderer::Start(uint32_t width, uint32_t height, double factorX, double factorY, uint32_t limitA,
                            uint32_t limitB, CMapStyleSheet* style, CMapBlockCache* cache) {
    if (m_started || m_drawer) return MAP_ERR_FORMAT;  // one start per renderer
    // Stored before the checks, so the destructor frees the style also when a later step fails.
    m_style = style;
    if (!m_lock || !cache || !style) return MAP_ERR_NOFILE;

    m_featuresDetailed = new (std::nothrow) CFeatureTileReader();
    m_featuresCoarse = new (std::nothrow) CFeatureTileReader();
    m_lines = new (std::nothrow) CLineTileReader();
    m_tileIndex = new (std::nothrow) CTileIndex();
    m_junctions = new (std::nothrow) CJunctionTable();
    m_links = new (std::nothrow) CLinkTable();
    if (!m_featuresDetailed || !m_featuresCoarse || !m_lines || !m_tileIndex || !m_junctions || !m_links)
        return MAP_ERR_NOMEM;
    // Once a step fails the rest are skipped and its code is returned. The tile index is opened
    // before the junctions and links, which are opened with it.
    int32_t code = m_featuresDetailed->Open(cache, 0);
    if (code == 0) code = m_featuresCoarse->Open(cache, 1);
    if (code == 0) code = m_lines->Open(cache);
    if (code == 0) code = m_tileIndex->Open(cache);
    if (code == 0) code = m_junctions->Open(cache, m_tileIndex);
    if (code == 0) code = m_links->Open(cache, m_tileIndex);
    if (code != 0) return code;

    m_drawer = new (std::nothrow) CMapDrawer();
    if (!m_drawer) return MAP_ERR_NOMEM;
    code = m_drawer->Init(m_featuresDetailed, m_featuresCoarse, m_junctions, m_links, m_lines, nullptr, m_style, limitA,
                          limitB, MAP_DRAWER_POINTS, MAP_DRAWER_LABEL_BOXES);
    if (code != 0) return code;

    if (width == 0 || height == 0 || width > MAP_FRAME_MAX_SIDE || height > MAP_FRAME_MAX_SIDE) return MAP_ERR_NOMEM;
    for (MapFrame& frame : m_frames) {
        code = MakeFrame(&frame, width, height, factorX, factorY);
        if (code != 0) return code;
    }

    // Started last, when the drawer and the frames it uses are complete.
    platThreadStart(&m_thread, RenderLoop, this);
    if (!m_thread.handle) {
        m_thread = ThreadRecord{};
        return MAP_ERR_NOMEM;
    }
    m_started = true;
    return 0;
}

uint32_t CMapRenderer::RenderLoop(void* argument) {
    CMapRenderer* self = static_cast<CMapRenderer*>(argument);
    self->m_lock->Enter();
    // The state is tested before the first wait, so a request posted before the thread got here is
    // not missed, and a wake-up without a request just waits again.
    while (self->m_state != MAP_RENDER_QUIT) {
        if (self->m_state == MAP_RENDER_REQUESTED)
            self->RenderOne();
        else
            platEventSetWait(&self->m_requestSignal, self->m_lock);
    }
    self->m_lock->Leave();
    return 0;
}

void CMapRenderer::RenderOne() {
    const int32_t back = (m_front + 1) % 2;
    // A copy, because SetScheme may change m_request while the draw runs outside the lock.
    const MapRenderRequest request = m_request;
    MapFrame& frame = m_frames[back];
    uint32_t width = m_imageWidth, height = m_imageHeight;
    const uint32_t frameWidth = static_cast<uint32_t>(frame.dc.width);
    const uint32_t frameHeight = static_cast<uint32_t>(frame.dc.height);
    if (width == 0 || width > frameWidth) width = frameWidth;
    if (height == 0 || height > frameHeight) height = frameHeight;
    // The back frame holds an image nobody chose; a late event naming it
    // must not bring up the half-drawn picture.
    if (m_rendered != 0) frame.valid = 0;
    // Set before the lock is released: from here RequestRender refuses, and the destructor and
    // WaitIdle wait.
    m_state = MAP_RENDER_RUNNING;
    platEventSetSignalAll(&m_stateSignal);
    m_lock->Leave();

    frame.painter->Resize(static_cast<int32_t>(width), static_cast<int32_t>(height));
    m_drawer->SetPainter(frame.painter);
    // Applying a scheme refills the style tables, so it is done only on a change, and here, where
    // the drawer is not yet reading them.
    if (m_style->GetScheme() != request.scheme) m_style->SetScheme(request.scheme);
    const int32_t result = m_drawer->Draw(request.scale, request.screenCentre, request.mapCentre, request.angle,
                                          request.viewMode, request.depthRatio, request.passes);

    m_lock->Enter();
    m_result = result;
    if (result == 0) {
        // Stored with the picture, so that whoever paints it reads the values it was drawn with,
        // not those of a newer request.
        frame.scale = request.scale;
        frame.angle = request.angle;
        frame.transform.Assign(m_drawer->Transform());
        frame.valid = 1;
        // Render's requests carry window 0. The event goes out with the lock still held, so a
        // SelectFront answering it cannot run its test before m_rendered is raised below.
        if (request.window != 0) {
            UiEvent event{};
            event.type = request.eventCode;
            event.window = request.window;
            event.aux = static_cast<uint16_t>(back);
            uiPostEvent(event);
        }
        // May pass 1 when a new image replaces one nobody chose; the readers just compare it with
        // zero.
        ++m_rendered;
    } else {
        frame.valid = 0;
    }
    // The destructor may have asked to quit while the draw ran.
    if (m_state == MAP_RENDER_RUNNING) m_state = MAP_RENDER_IDLE;
    platEventSetSignalAll(&m_stateSignal);
}

bool CMapRenderer::WaitIdle() {
    while (m_state != MAP_RENDER_IDLE && m_state != MAP_RENDER_QUIT) platEventSetWait(&m_stateSignal, m_lock);
    return m_state == MAP_RENDER_IDLE;
}

void CMapRenderer::Post(const MapRenderRequest& request) {
    const uint8_t scheme = m_request.scheme;  // SetScheme's alone
    m_request = request;
    // Render and RequestRender pass 0 here, which would undo an earlier SetScheme.
    m_request.scheme = scheme;
    m_state = MAP_RENDER_REQUESTED;
    platEventSetSignalAll(&m_requestSignal);
}

int32_t CMapRenderer::Render(uint32_t scale, MapScreenPoint screenCentre, MapPoint mapCentre, int32_t angle,
                             int32_t viewMode, int32_t depthRatio) {
    if (!m_started) return MAP_RENDER_STOPPED;
    CHostLockGuard guard(*m_lock);
    // The lock stays held from a successful wait to Post, so no other request can slip in between.
    if (!WaitIdle()) return MAP_RENDER_STOPPED;
    Post(MapRenderRequest{scale, screenCentre, mapCentre, angle, viewMode, depthRatio, 0, 0, MAP_PASSES_ALL, 0});
    if (!WaitIdle()) return MAP_RENDER_STOPPED;
    if (m_result == 0) {
        m_rendered = 0;
        // The same sum as in RenderOne, so this is the frame just drawn; after a failed draw the
        // old front stays.
        m_front = (m_front + 1) % 2;
    }
    return m_result;
}

int32_t CMapRenderer::RequestRender(uint32_t scale, MapScreenPoint screenCentre, MapPoint mapCentre, int32_t angle,
                                    int32_t viewMode, int32_t depthRatio, uint16_t window, uint32_t eventCode,
                                    uint8_t passes) {
    if (!m_started) return 0;
    CHostLockGuard guard(*m_lock);
    if (m_state != MAP_RENDER_IDLE) return 0;
    Post(MapRenderRequest{scale, screenCentre, mapCentre, angle, viewMode, depthRatio, window, eventCode, passes, 0});
    return 1;
}

int32_t CMapRenderer::SelectFront(int32_t index, int32_t force) {
    if (index < 0 || index > 1) return 0;
    CHostLockGuard guard(*m_lock);
    if (force || (m_frames[index].valid == 1 && m_rendered != 0)) {
        m_rendered = 0;
        m_front = index;
        return 1;
    }
    return 0;
}

bool CMapRenderer::HasWaitingFrame() {
    CHostLockGuard guard(*m_lock);
    return m_rendered != 0;
}

const MapFrame* CMapRenderer::GetFrontFrame() {
    CHostLockGuard guard(*m_lock);
    return m_frames[m_front].valid == 1 ? &m_frames[m_front] : nullptr;
}

bool CMapRenderer::IsBusy() {
    CHostLockGuard guard(*m_lock);
    return m_state != MAP_RENDER_IDLE;
}

void CMapRenderer::SetImageSize(int32_t, int32_t, uint32_t width, uint32_t height) {
    CHostLockGuard guard(*m_lock);
    // RenderOne reads the size when it takes the request, so a change also reaches a request still
    // waiting.
    m_imageWidth = width;
    m_imageHeight = height;
}

void CMapRenderer::SetScheme(uint8_t scheme) {
    CHostLockGuard guard(*m_lock);
    // Written into the stored request: one still waiting takes the new scheme, a draw under way
    // keeps its copy.
    m_request.scheme = scheme;
}

int32_t CMapRenderer::AddOverlay(CMapOverlay* overlay, int32_t level) {
    CHostLockGuard guard(*m_lock);
    // Holding the lock after the wait keeps the worker from starting a draw while the overlays
    // change.
    if (!m_drawer || (m_started && !WaitIdle())) return 0;
    return m_drawer->AddOverlay(overlay, level);
}

int32_t CMapRenderer::RemoveOverlay(CMapOverlay* overlay, int32_t level) {
    CHostLockGuard guard(*m_lock);
    if (!m_drawer || (m_started && !WaitIdle())) return 0;
    return m_drawer->RemoveOverlay(overlay, level);
}

int32_t CMapRenderer::Front() {
    CHostLockGuard guard(*m_lock);
    return m_front;
}

int32_t CMapRenderer::Result() {
    CHostLockGuard guard(*m_lock);
    return m_result;
}

int32_t CMapRenderer::State() {
    CHostLockGuard guard(*m_lock);
    return m_state;
}
