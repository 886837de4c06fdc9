/*
 * Shows a full-screen map in one of two modes: browsing, where a tap recentres the map and the
 * centre can be stored as a memo or the destination, or CYC_MAP_MODE_PANELS, where the panel
 * layout and value kinds are edited. The constructor fixes mode, scale and a working copy of the
 * display config before it calls Create; OnCreate then builds the buttons of that mode. Pen events
 * go to the buttons first, and a press none of them takes can move the map. Layout and kind
 * changes collect in m_edited, which the destructor writes back. Notices and the kind dialog hide
 * this screen, and their UI_MSG_DESTROY brings it back through OnChildGone.
 */
#include "cycling/app/screens/map_browse_screen.h"

#include <cstring>
#include <new>

#include "common/ui/widgets/image_button.h"
#include "common/ui/widgets/screen.h"
#include "common/ui/widgets/ui_program_hooks.h"
#include "cycling/app/logs/log_manager.h"
#include "cycling/app/records/cyc_pos_memo.h"
#include "cycling/app/screens/message_box.h"
#include "cycling/app/screens/value_kind_dialog.h"
#include "cycling/app/values/data_cell.h"
#include "cycling/map/archive/map_cache.h"
#include "cycling/map/archive/map_tiles.h"
#include "cycling/map/archive/map_transform.h"
#include "cycling/map/render/map_renderer.h"
#include "cycling/map/render/map_style.h"

namespace {

// Pictures of theMapDecoImages.
constexpr int32_t kBackImage = 22, kBackPressed = 23;
constexpr int32_t kMemoImage = 40, kMemoPressed = 42;
constexpr int32_t kDestinationImage = 32, kDestinationPressed = 33;
// Pictures of theMenuImages.
constexpr int32_t kTitleImage = 585;
constexpr int32_t kKindImage = 148, kKindPressed = 149;
constexpr int32_t kPanelScaleImage = 287, kPanelScalePressed = 288;
// Pictures of theCommonImages.
constexpr int32_t kBusyImage = 39;
constexpr int32_t kMemoStored = 29, kMemoListFull = 31;

constexpr int32_t kNoticeSeconds = 2;
constexpr int32_t kKindButtonsBottom = 111;
constexpr int32_t kLastLadderIndex = MAP_LADDER_LENGTH - 1;
constexpr int32_t kCrossArm = 8;
constexpr int32_t kTrackOverlayLevel = 2;  // drawn over everything else
constexpr Rgb565 kLineColour = 0x9CD3;

// Null without a renderer, and the result is checked again by each caller before the frame's
// transform, scale or angle is used.
const MapFrame* frontFrame() { return theMapRenderer ? theMapRenderer->GetFrontFrame() : nullptr; }

void busy(int32_t on) {
    if (on) CWidget::SetBusyImage(theCommonImages, kBusyImage, 0);
    CWidget::ShowBusy(on, -1, -1);
}

// Gives null when memory runs out, so callers test the result before connecting or showing it. The
// third and fourth picture slots repeat the normal picture.
CImageButton* makeImageButton(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, ImageSetHandle set,
                              int32_t normal, int32_t pressed) {
    auto* button = new (std::nothrow) CImageButton(parent, x, y, w, h, set, UI_BACKGROUND_SINGLE, 1);
    if (!button) return nullptr;
    button->SetImages(normal, pressed, normal, normal);
    button->noBackgroundFill = 1;
    return button;
}

// Accepts null, so the layout code can switch buttons whose creation failed without testing them.
void setVisible(CWidget* widget, bool visible) {
    if (!widget) return;
    if (visible)
        widget->Show();
    else
        widget->Hide();
}

}  // namespace

// The two unnamed parameters are ignored. centre is where the map starts and moves with each
// accepted tap; marked stays fixed and is what Paint passes to the position and destination marks.
CMapBrowseScreen::CMapBrowseScreen(CWidget* parent, MapPoint centre, MapPoint marked, int32_t mode, int32_t,
                                   const char*, uint32_t scale, int32_t angle)
    : m_start(centre), m_marked(marked), m_centre(centre), m_angle(angle) {
    busy(1);
    m_mode = mode;
    // The scale goes into the global, not a member: OnCreate passes theMapScale to SetView, and
    // ToggleZoomButtons looks it up on the ladder.
    theMapScale = scale;
    if (mode == CYC_MAP_MODE_PANELS)
        if (const DisplayConfig* config = cycCurrentDisplayConfig()) m_edited = *config;
    Create(parent, 0, 0, theScreenWidth, theScreenHeight, 1, 1);
    SetFocus();
    busy(0);
}

// The map scheme is set again in both modes, but the panel values and the config write concern
// CYC_MAP_MODE_PANELS alone. The overlay has to leave the renderer before m_track is reset,
// because m_overlay holds a bare pointer to that reader.
CMapBrowseScreen::~CMapBrowseScreen() {
    if (theMapRenderer) {
        theMapRenderer->SetScheme(cycMapScheme());
        // Waits until no render is drawing, so the reader below can go.
        if (m_overlayAdded) theMapRenderer->RemoveOverlay(&m_overlay, kTrackOverlayLevel);
    }
    m_overlayAdded = false;
    m_overlay.track = nullptr;
    m_track.reset();
    if (m_mode != CYC_MAP_MODE_PANELS) return;
    // Undoes CreatePanelItems, which turned the values off for editing.
    for (CDataCell* panel : m_panels)
        if (panel) panel->valueVisible = 1;
    // The config is looked up again instead of keeping the constructor's pointer. The comparison
    // below covers its first three bytes while the assignment copies the whole struct, so a newly
    // editable field outside those bytes would not by itself cause a save.
    DisplayConfig* config = cycCurrentDisplayConfig();
    if (!config) return;
    // Only a real change is written: the settings file lives on flash.
    if (std::memcmp(config, &m_edited, 3) != 0) {
        *config = m_edited;
        theSettings->Save();
    }
}

void CMapBrowseScreen::OnCreate(const UiEvent& event) {
    CMapScreen::OnCreate(event);
    busy(1);
    SetViewport(0, 0, theMapImageWidth, theMapImageHeight,
                MapScreenPoint{theMapImageWidth / 2, 3 * theMapImageHeight / 5});
    // The anchor lies at half the width and three fifths of the height: a 400 pixel high screen
    // puts it at y = 240. Here it is computed from the screen size and the area from m_w and m_h;
    // the two agree because the constructor creates the widget at full screen size.
    MoveViewport(0, 0, m_w, m_h, MapScreenPoint{theScreenWidth / 2, 3 * theScreenHeight / 5});
    // The overlay is added before SetView, so the view set there can already include the track.
    if (m_mode != CYC_MAP_MODE_PANELS) ShowRecordedTrack();
    SetView(theMapScale, m_centre, m_angle, 1);
    if (m_mode == CYC_MAP_MODE_PANELS)
        CreatePanelItems();
    else
        CreateBrowseItems();
    busy(0);
}

// Adds the track of the log now being recorded. Each early return leaves the map usable without a
// track, and m_overlayAdded stays false so the destructor removes nothing.
void CMapBrowseScreen::ShowRecordedTrack() {
    if (!theMapRenderer || !theLogManager) return;
    CTrackLogWriter* writer = theLogManager->Writer();
    if (!writer || !writer->TrackOpen() || writer->FilePath().empty()) return;
    // A block holds several hundred points: what is still in memory would
    // stay off the map for many minutes.
    writer->FlushBlock();
    // A second reader opens the file the writer still has open, which is why the flush has to come
    // first. Until the overlay is accepted the reader belongs to this local pointer and is freed
    // on each failing return.
    auto track = std::make_unique<CTrackLogReader>();
    if (track->Open(writer->Activity(), writer->FilePath().c_str(), 1) != 1) return;
    if (track->ReadLapBlocks(0, track->LapCount()) <= 0) return;
    m_overlay.track = track.get();
    m_overlay.penColour = CYC_TRACK_COLOUR;
    m_overlay.dotRadius = CYC_TRACK_DOT_RADIUS;
    if (theMapRenderer->AddOverlay(&m_overlay, kTrackOverlayLevel) != 1) {
        // The local reader is freed on return, so the overlay must not keep its address.
        m_overlay.track = nullptr;
        return;
    }
    m_overlayAdded = true;
    // Moving the unique_ptr changes the owner but not the reader's address, so the pointer in
    // m_overlay stays valid until the destructor resets m_track.
    m_track = std::move(track);
}

void CMapBrowseScreen::CreatePanelItems() {
    int32_t titleW = 0, titleH = 0;
    GetImageSize(theMenuImages, UI_MENU_TITLE_IMAGE, &titleW, &titleH);
    m_titleBar = new (std::nothrow) CTitleBar(this, 0, 0, m_w, titleH, nullptr, 0);
    if (m_titleBar) {
        m_titleBar->imageSet = theMenuImages;
        m_titleBar->imageIndex = kTitleImage;
        m_titleBar->Show();
        int32_t bw = 0, bh = 0;
        GetImageSize(theMenuImages, UI_MENU_BACK_IMAGE, &bw, &bh);
        auto* back = makeImageButton(m_titleBar, 5, 0, bw, titleH, theMenuImages, UI_MENU_BACK_IMAGE,
                                     UI_MENU_BACK_PRESSED_IMAGE);
        if (back) {
            back->ConnectSignal("clicked", this, OnBack, nullptr);
            back->Show();
        }
        GetImageSize(theMenuImages, UI_MENU_HOME_IMAGE, &bw, &bh);
        m_home = makeImageButton(m_titleBar, m_w - bw - 5, 0, bw, titleH, theMenuImages, UI_MENU_HOME_IMAGE,
                                 UI_MENU_HOME_PRESSED_IMAGE);
        if (m_home) {
            m_home->ConnectSignal("clicked", this, OnHome, nullptr);
            m_home->Show();
        }
    }

    int32_t kw = 0, kh = 0;
    GetImageSize(theMenuImages, kKindImage, &kw, &kh);
    // Each button ends 10 pixels before the right edge of its half. With m_w = 240 and kw = 40, x0
    // is 120 - 40 - 10 = 70 and the other two stand at 190. Buttons 1 and 2 share that place,
    // which works because no layout shows both.
    const int32_t x0 = m_w / 2 - kw - 10;
    const int32_t xs[3] = {x0, x0 + m_w / 2, x0 + m_w / 2};
    for (int32_t i = 0; i < 3; ++i) {
        m_kinds[i] = makeImageButton(this, xs[i], kKindButtonsBottom - kh, kw, kh, theMenuImages, kKindImage,
                                     kKindPressed);
        // The panel index travels in the context pointer itself; OnKind casts it back to a number.
        if (m_kinds[i]) m_kinds[i]->ConnectSignal("clicked", this, OnKind, reinterpret_cast<void*>(intptr_t{i}));
    }
    // Layout 1 goes with panel 2, layout 2 with panels 0 and 1, and layout 0 with none. Paint and
    // StepLayout use the same pairing, so a change must be made in all three.
    setVisible(m_kinds[2], theMapPanelLayout == 1);
    setVisible(m_kinds[0], theMapPanelLayout == 2);
    setVisible(m_kinds[1], theMapPanelLayout == 2);

    for (CDataCell* panel : m_panels)
        if (panel) panel->valueVisible = 0;
    if (m_scaleBar) {
        m_scaleBar->imageSet = theMenuImages;
        m_scaleBar->normalImage = kPanelScaleImage;
        m_scaleBar->pressedImage = kPanelScalePressed;
        m_scaleBar->disabledImage = -1;
    }
}

void CMapBrowseScreen::CreateBrowseItems() {
    int32_t w = 0, h = 0;
    GetImageSize(theMapDecoImages, kBackImage, &w, &h);
    // With panels on the map the button starts one status bar height lower. Its area is 10 pixels
    // wider and higher than the picture.
    m_back = makeImageButton(this, 0, theMapPanelLayout != 0 ? 2 * CYC_STATUS_BAR_HEIGHT : CYC_STATUS_BAR_HEIGHT,
                             w + 10, h + 10, theMapDecoImages, kBackImage, kBackPressed);
    if (m_back) {
        m_back->ConnectSignal("clicked", this, OnBack, nullptr);
        m_back->Show();
    }
    int32_t w40 = 0, h40 = 0, w32 = 0, h32 = 0;
    GetImageSize(theMapDecoImages, kMemoImage, &w40, &h40);
    GetImageSize(theMapDecoImages, kDestinationImage, &w32, &h32);
    // Second of three equally spaced slots. With m_w = 240 and w40 = 40 the gap is (240 - 120) / 4
    // = 30, so memoX = 40 + 2 * 30 = 100. A destination picture also 40 wide then starts at 100 +
    // 30 + 40 = 170, leaving 30 pixels at the right.
    const int32_t memoX = w40 + ((m_w - 3 * w40) / 4) * 2;
    // Centres the picture vertically in the bottom bar.
    m_memo = makeImageButton(this, memoX, m_h + (CYC_MAP_BOTTOM_BAR - h40) / 2 - CYC_MAP_BOTTOM_BAR, w40, h40,
                             theMapDecoImages, kMemoImage, kMemoPressed);
    if (m_memo) {
        m_memo->ConnectSignal("clicked", this, OnMemo, nullptr);
        m_memo->Show();
    }
    m_destination = makeImageButton(this, memoX + (m_w - 3 * w32) / 4 + w32,
                                    m_h + (CYC_MAP_BOTTOM_BAR - h32) / 2 - CYC_MAP_BOTTOM_BAR, w32, h32,
                                    theMapDecoImages, kDestinationImage, kDestinationPressed);
    if (m_destination) {
        m_destination->ConnectSignal("clicked", this, OnDestination, nullptr);
        m_destination->Show();
    }
}

// Order matters: the map image comes first, then the marks, the darkened bottom bar and the status
// bar, and last the panels and buttons, which would otherwise be covered.
void CMapBrowseScreen::Paint(const UiEvent& event) {
    CMapView::Paint(event);
    if (m_mode != CYC_MAP_MODE_PANELS) {
        DrawPositionMark(m_marked);
        DrawDestinationMark(m_marked);
        // Two adjacent lines in each direction make the cross two pixels thick.
        const MapScreenPoint a = ViewportCentre();
        SetColor(CYC_MARK_COLOUR);
        DrawHLine(a.x - kCrossArm, a.x + kCrossArm + 1, a.y);
        DrawHLine(a.x - kCrossArm, a.x + kCrossArm + 1, a.y + 1);
        DrawVLine(a.x, a.y - kCrossArm, a.y + kCrossArm + 1);
        DrawVLine(a.x + 1, a.y - kCrossArm, a.y + kCrossArm + 1);
    }
    SetColor(0x0000);
    BlendRect(0, m_h - CYC_MAP_BOTTOM_BAR, m_w, CYC_MAP_BOTTOM_BAR, 80, 100);
    DrawStatusBar();
    DrawCompassIcon(m_angle);
    if (theMapPanelLayout == 1 && m_panels[2]) m_panels[2]->Paint();
    if (theMapPanelLayout == 2) {
        if (m_panels[0]) m_panels[0]->Paint();
        if (m_panels[1]) m_panels[1]->Paint();
    }
    if (m_scaleBar) m_scaleBar->Paint();
    if (m_zoomOut) m_zoomOut->Paint();
    if (m_zoomIn) m_zoomIn->Paint();
    SetColor(kLineColour);
    DrawHLine(0, m_w, CYC_STATUS_BAR_HEIGHT);
}

// CYC_KEY_R counts only when bit 0 of p1 is set; any other key closes this screen and the stack at
// once.
void CMapBrowseScreen::OnKeyDown(const UiEvent& event) {
    if (event.p2 == CYC_KEY_R && !(event.p1 & 1)) return;
    CloseEverything(true);
}

// Returns true when a button took the event, which keeps OnPenDown from also moving the map.
// Presses and releases take the same path, and the first taker ends the search.
bool CMapBrowseScreen::DispatchPen(int32_t isPress, int32_t x, int32_t y) {
    // The hidden top buttons never take the pen; a shown one would.
    for (CTextCell* top : {m_topA, m_topB})
        if (top && top->visible && cycTouchArea(top, isPress, x, y)) return true;
    if (m_scaleBar && m_scaleBar->visible) {
        if (isPress) {
            if (cycTouchArea(m_scaleBar, 1, x, y)) {
                Invalidate(1);
                return true;
            }
        } else if (m_scaleBar->pressed) {
            // The release must pass through cycTouchArea before clicked is read. A release that
            // does not count as a click is still consumed, but leaves the zoom buttons as they
            // are.
            cycTouchArea(m_scaleBar, 0, x, y);
            if (m_scaleBar->clicked) ToggleZoomButtons();
            CWidget::Invalidate();
            return true;
        }
    }
    // In panel mode the zoom pair doubles as the layout stepper; the step happens on release, so
    // one tap gives one step.
    if (ZoomOut(isPress, x, y)) {
        if (!isPress && m_mode == CYC_MAP_MODE_PANELS) StepLayout(-1);
        return true;
    }
    if (ZoomIn(isPress, x, y)) {
        if (!isPress && m_mode == CYC_MAP_MODE_PANELS) StepLayout(1);
        return true;
    }
    return false;
}

void CMapBrowseScreen::OnPenDown(const UiEvent& event) {
    const int32_t x = event.p3, y = event.p4;
    if (DispatchPen(1, x, y)) return;
    // The status bar and bottom bar never recentre the map, and panel mode keeps its centre fixed.
    if (m_mode == CYC_MAP_MODE_PANELS || y < CYC_STATUS_BAR_HEIGHT || y > m_h - CYC_MAP_BOTTOM_BAR) return;
    const MapFrame* frame = frontFrame();
    if (!frame) return;
    cycPlayKeyClick();
    MapPoint point{};
    // The touch is turned into image pixels first, because the frame's transform maps image
    // positions, not widget positions. The result becomes m_centre, the point NameCentre later
    // stores.
    frame->transform.ScreenToMap(WidgetToImage(MapScreenPoint{x, y}), &point);
    m_centre = point;
    CenterOn(m_centre);
}

void CMapBrowseScreen::OnPenUp(const UiEvent& event) { DispatchPen(0, event.p3, event.p4); }

// If either button is visible both are hidden, so the pair stays in step. The enabled states are
// worked out afresh on each showing, since they depend on the current layout or scale.
void CMapBrowseScreen::ToggleZoomButtons() {
    if (!m_zoomOut || !m_zoomIn) return;
    if (m_zoomOut->visible || m_zoomIn->visible) {
        m_zoomOut->Hide();
        m_zoomIn->Hide();
        return;
    }
    m_zoomOut->Show();
    m_zoomIn->Show();
    if (m_mode == CYC_MAP_MODE_PANELS) {
        m_zoomOut->enabled = theMapPanelLayout > 0;
        m_zoomIn->enabled = theMapPanelLayout < 2;
    } else {
        const int32_t i = CMapStyle::LadderIndex(theMapScale);
        m_zoomOut->enabled = i > 0;
        m_zoomIn->enabled = i < kLastLadderIndex;
    }
}

// Steps outside 0 to 2 are dropped. The global changes what is drawn at once, while m_edited
// carries the choice to the destructor's save. From layout 1, a step of 1 gives 2: kind button 2
// goes, 0 and 1 appear, and zoom-in is disabled.
void CMapBrowseScreen::StepLayout(int32_t step) {
    const int32_t layout = theMapPanelLayout + step;
    if (layout < 0 || layout > 2) return;
    theMapPanelLayout = static_cast<uint8_t>(layout);
    m_edited.mapLayout = theMapPanelLayout;
    setVisible(m_kinds[2], layout == 1);
    setVisible(m_kinds[0], layout == 2);
    setVisible(m_kinds[1], layout == 2);
    if (m_zoomOut) m_zoomOut->enabled = layout > 0;
    if (m_zoomIn) m_zoomIn->enabled = layout < 2;
    CWidget::Invalidate();
}

// Fills memo with the map centre and its area name. On false memo is untouched and the callers
// stop without a notice: that happens without a block cache, when the reader does not open, or
// when no area is found. A failure to read just the name still gives a memo, with a text length of
// 0.
bool CMapBrowseScreen::NameCentre(PosMemo* memo) {
    if (!theMapBlockCache) return false;
    CAreaTileReader reader;
    if (reader.Open(theMapBlockCache) != 0) return false;
    uint16_t ids[MAP_AREA_DEPTH];
    if (reader.FindAreas(m_centre, ids, 0) != 0) return false;
    char16_t text[MAP_AREA_NAME_CAPACITY] = {};
    uint8_t total = 0, third = 0;
    if (reader.GetAreaName(ids, text, &total, &third) != 0) total = 0;
    *memo = PosMemo{};
    memo->position = m_centre;
    memo->Set(text, total, 0);
    return true;
}

// The message box reports its end to OnChildGone with a null dialog, which OnChildClosed takes as
// nothing to apply, and the map is shown again.
void CMapBrowseScreen::ShowNotice(int32_t image) {
    Hide();
    cycShowMessage(theCommonImages, image, kNoticeSeconds, 1, UI_MSG_DESTROY, this, OnChildGone, nullptr);
}

void CMapBrowseScreen::RegisterMemo() {
    if (!thePosMemoList) return;
    // The count is tested before NameCentre, so a full list costs no area lookup.
    if (thePosMemoList->Count() >= CYC_MEMO_MAX) {
        ShowNotice(kMemoListFull);
        return;
    }
    PosMemo memo;
    if (!NameCentre(&memo)) return;
    // A memo the list could not take is reported like a full list, so the
    // rider is never told it was kept.
    if (thePosMemoList->Insert(memo, 0) < 0) {
        ShowNotice(kMemoListFull);
        return;
    }
    thePosMemoList->Save();
    ShowNotice(kMemoStored);
}

// Replaces an earlier destination without asking. Success closes this screen, whereas a failed
// NameCentre leaves it open; Destroy comes last, after the list is saved.
void CMapBrowseScreen::SetDestination() {
    if (!thePosMemoList) return;
    PosMemo memo;
    if (!NameCentre(&memo)) return;
    thePosMemoList->destination = memo;
    thePosMemoList->destinationSet = 1;
    thePosMemoList->Save();
    Destroy();
}

void CMapBrowseScreen::ChooseValueKind(int32_t index) {
    Hide();
    // The dialog works on the bytes of m_edited, so this screen must outlive it; OnChildClosed
    // reads the chosen kinds from there. The dialog has no parent widget, hence the explicit
    // handler below.
    auto* dialog = new (std::nothrow) CValueKindDialog(nullptr, CYC_KIND_TARGET_MAP_PANEL, index,
                                                       reinterpret_cast<uint8_t*>(&m_edited));
    if (!dialog) {
        Show();
        return;
    }
    dialog->Show();
    // The dialog passes itself as context so that OnChildClosed can read its cancelled field.
    dialog->AddMessageHandler(UI_MSG_DESTROY, this, OnChildGone, dialog);
}

// Ends a notice (null dialog) or a kind dialog. A close of the whole stack already under way is
// continued with its flag kept; a dialog with cancelled set starts such a close and clears the
// flag afterwards; otherwise the map returns.
void CMapBrowseScreen::OnChildClosed(const UiEvent&, void* dialog) {
    auto* kindDialog = static_cast<CValueKindDialog*>(dialog);
    if (theScreenStack.closingAll) {
        CloseEverything(true);
        return;
    }
    if (kindDialog && kindDialog->cancelled) {
        CloseEverything(false);
        return;
    }
    if (kindDialog) {
        // Copies the kinds to the globals for display now; the settings are written only when this
        // screen is destroyed.
        theMapPanelKinds[0] = m_edited.mapKinds[0];
        theMapPanelKinds[1] = m_edited.mapKinds[1];
        UpdateFieldIcons();
    }
    // Takes scale and angle from the image last shown, so the map comes back as it was; without a
    // frame the screen is simply shown.
    if (const MapFrame* frame = frontFrame()) SetView(frame->scale, GetCenterPoint(), frame->angle, 1);
    Show();
}

// closingAll is raised before Destroy so that handlers run by the closing can see it. After
// Destroy only globals and the parameter are used, and no member may be touched there. keepFlag
// leaves the flag set for screens that still have to react.
void CMapBrowseScreen::CloseEverything(bool keepFlag) {
    // This screen goes first: its opener may be a screen of the stack, and
    // hears of the close while it still exists.
    theScreenStack.closingAll = 1;
    Destroy();
    while (theScreenStack.count > 0) uiCloseTopScreen();
    if (!keepFlag) theScreenStack.closingAll = 0;
}

// The static handlers receive as screen the this pointer given to ConnectSignal or the message
// handler, and cast it back.
void CMapBrowseScreen::OnBack(void* screen, const char*, int32_t, void*) {
    static_cast<CMapBrowseScreen*>(screen)->Destroy();
}

void CMapBrowseScreen::OnHome(void* screen, const char*, int32_t, void*) {
    static_cast<CMapBrowseScreen*>(screen)->CloseEverything(false);
}

void CMapBrowseScreen::OnMemo(void* screen, const char*, int32_t, void*) {
    static_cast<CMapBrowseScreen*>(screen)->RegisterMemo();
}

void CMapBrowseScreen::OnDestination(void* screen, const char*, int32_t, void*) {
    static_cast<CMapBrowseScreen*>(screen)->SetDestination();
}

void CMapBrowseScreen::OnKind(void* screen, const char*, int32_t, void* context) {
    static_cast<CMapBrowseScreen*>(screen)->ChooseValueKind(static_cast<int32_t>(reinterpret_cast<intptr_t>(context)));
}

void CMapBrowseScreen::OnChildGone(void* screen, const UiEvent& event, void* dialog) {
    static_cast<CMapBrowseScreen*>(screen)->OnChildClosed(event, dialog);
}
