/*
 * Measures from the player to the view centre and from there to the green. The GPS thread stores a
 * fix in m_fix under m_fixLock and posts a message; OnGpsMsg copies the position to m_player on
 * the application thread, and Paint draws it there. Zoom, pan and tap move the view centre first
 * and then call UpdateDistances, whose three results Paint shows. The thread does not touch the
 * view or the distances, so these need no lock.
 */
#include "golf/app/views/hole_live_map_screen.h"

#include "common/ui/window/ui_api.h"
#include "golf/app/golf_globals.h"
#include "golf/app/records/score_card_format.h"
#include "golf/app/root/golf_root_screen.h"
#include "golf/app/root/golf_status_bar.h"
#include "golf/app/views/hole_view_buttons.h"

namespace {
// A fix is waited for at most this long, so a stop is seen soon.
constexpr uint32_t kFixWaitMs = 250;
// After a fix the thread rests this long, as the status bar's pace.
constexpr uint32_t kAfterFixMs = 1000;
// The status bar's count of updates without a fix from which the player is
// taken as lost.
constexpr int32_t kLostFixCount = 5;
}  // namespace

CHoleLiveMapScreen::CHoleLiveMapScreen(CWidget* parent, int32_t courseIndex, int32_t holeNumber, int32_t tapX,
                                       int32_t tapY, double centreX, double centreY, double playerLatitude,
                                       double playerLongitude, double, int32_t)
    : CGolfScreen(parent, 1), m_view(this) {
    golfSetViewButton(titleButtons[GOLF_TITLE_RIGHT], GOLF_PIC_VIEW_BACK, true);
    ShowZoomButtons();
    // Copied without the lock, as the thread that writes m_fix does not run yet.
    if (const GpsFix* shared = golfGetSharedFix()) m_fix = *shared;
    // Registered before the thread starts, so that the first posted fix already finds its handler.
    AddMessageHandler(GOLF_MSG_GPS, this, uiMessageThunk<CHoleLiveMapScreen, &CHoleLiveMapScreen::OnGpsMsg>,
                      nullptr);
    platThreadStart(&m_thread, GpsPollThread, this);

    m_view.LoadHole(courseIndex, holeNumber);
    const int32_t W = GetWidth(), H = GetHeight();
    int32_t w164 = 0, h164 = 0, w169 = 0, h169 = 0, w128 = 0, h128 = 0;
    GetImageSize(theMenu4444Images, GOLF_PIC_DISTANCE_PANEL, &w164, &h164);
    GetImageSize(theMenu4444Images, GOLF_PIC_GREEN_PANEL, &w169, &h169);
    GetImageSize(theMenu4444Images, GOLF_PIC_VIEW_BAR, &w128, &h128);
    const int32_t y = H - h128 - h164 - 5;
    playerDisplay = new CGolfButton(this, 5, y, w164, h164);
    greenDisplay = new CGolfButton(this, W - w169 - 5, y, w169, h169);
    playerDisplay->imageSet = greenDisplay->imageSet = theMenu4444Images;
    playerDisplay->normalImage = playerDisplay->pressedImage = GOLF_PIC_DISTANCE_PANEL;
    greenDisplay->normalImage = greenDisplay->pressedImage = GOLF_PIC_GREEN_PANEL;
    playerDisplay->Show();
    greenDisplay->Show();

    m_player.Set(playerLatitude, playerLongitude);
    m_view.centreX = centreX;
    m_view.centreY = centreY;
    m_view.ApplyZoom();
    // Comes last, because it needs the hole loaded, the player set and the centre in place; tapY
    // just decides whether it measures at all.
    UpdateDistances(tapX, tapY);
}

CHoleLiveMapScreen::~CHoleLiveMapScreen() {
    // The flag goes up before the wake: a thread woken first could read it as false and go on. The
    // wake ends a Rest but not a wait for a fix, so the join can take about kFixWaitMs.
    m_stop = true;
    m_wake.Set();
    platThreadJoinIfRunning(&m_thread);
    // Removed after the join, when this thread can post no more fixes.
    RemoveMessageHandler(GOLF_MSG_GPS, this, uiMessageThunk<CHoleLiveMapScreen, &CHoleLiveMapScreen::OnGpsMsg>,
                         nullptr);
    delete playerDisplay;
    delete greenDisplay;
    playerDisplay = greenDisplay = nullptr;
}

bool CHoleLiveMapScreen::Rest(uint32_t ms) {
    m_wake.Wait(ms);
    return !m_stop.load();
}

uint32_t CHoleLiveMapScreen::GpsPollThread(void* self) {
    auto* screen = static_cast<CHoleLiveMapScreen*>(self);
    GpsFix fix = {};
    uint32_t sequence = 0;
    const UiHandle handle = screen->GetHandle();
    while (!screen->m_stop.load()) {
        CGpsReceiver* receiver = theGpsReceiver;
        // A wait that ends without a fix goes straight round to the stop flag, as it has its own
        // limit of 250 ms. Without a receiver nothing would slow the loop, so it rests that long
        // instead.
        if (receiver && receiver->WaitNextFixTimeout(0, &fix, &sequence, kFixWaitMs) == 1) {
            {
                CHostLockGuard guard(screen->m_fixLock);
                screen->m_fix = fix;
            }
            // Posted after the lock is released, and without the position: the handler reads
            // m_fix, so a late message still gets the newest fix.
            uiPostEvent(UiEvent{GOLF_MSG_GPS, handle, 0, 0, 0, 0, 0});
            if (!screen->Rest(kAfterFixMs)) break;
        } else if (!receiver && !screen->Rest(kFixWaitMs)) {
            break;
        }
    }
    return 0;
}

void CHoleLiveMapScreen::OnGpsMsg(const UiEvent&) {
    if (!IsVisible()) return;
    CHostLockGuard guard(m_fixLock);
    // Taken only; the distances follow at the next zoom, pan or tap.
    m_player.Set(m_fix.latitude, m_fix.longitude);
}

void CHoleLiveMapScreen::ShowZoomButtons() {
    const int32_t zoom = m_view.zoom;
    golfSetViewButton(titleButtons[GOLF_TITLE_LEFT], GOLF_PIC_ZOOM_OUT, zoom > 1);
    golfSetViewButton(titleButtons[GOLF_TITLE_MIDDLE], GOLF_PIC_ZOOM_IN, zoom < GOLF_VIEW_MAX_ZOOM);
}

void CHoleLiveMapScreen::UpdateDistances(int32_t, int32_t y) {
    if (y <= 0 || y >= m_view.ViewBottom()) return;
    // A point of a hole without frame or drawing, or a green point the hole
    // lacks, has no distance: 0 rather than one to the other side of the earth.
    m_playerDistance = m_centreDistance = m_edgeDistance = 0;
    // All three distances were set to 0 above, so a centre without a position leaves no value of
    // an earlier centre on the panels.
    if (!m_view.PixelToPosition(m_view.CentreX(), m_view.CentreY(), &m_centre)) {
        m_centre.Clear();
        return;
    }
    if (sccIsPlace(m_player.Lat(), m_player.Lon())) m_playerDistance = golfDistanceBetween(m_player, m_centre);
    const CLatLon green = m_view.GreenCentre(), edge = m_view.GreenEdge();
    if (green.IsSet()) m_centreDistance = golfDistanceBetween(m_centre, green);
    if (edge.IsSet()) m_edgeDistance = golfDistanceBetween(m_centre, edge);
}

void CHoleLiveMapScreen::Paint(const UiEvent& event) {
    CGolfScreen::Paint(event);
    m_view.Render();
    m_view.Blit();
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (m_view.GreenCentre().IsSet() && m_view.PositionToPixel(m_view.GreenCentre(), &x, &y)) {
        GetImageSize(theMenu4444Images, GOLF_PIC_FLAG, &w, &h);
        // The flag stands with its lower left corner on the green centre: at y 200 a picture 30
        // high is drawn from 170.
        DrawImageBlended(x, y - h, theMenu4444Images, GOLF_PIC_FLAG);
    }
    greenDisplay->SetNumbers(GOLF_NUMBERS_TWO, golfWholeDistance(m_edgeDistance), GOLF_PIC_HOLE_DIGIT,
                             golfWholeDistance(m_centreDistance), GOLF_PIC_VIEW_DIGIT, 0);
    greenDisplay->Draw();
    // At a count of 4 the player's mark is still drawn; at 5 it goes, while the panel keeps the
    // last distance and gets 1 as its last value.
    const bool lost = theNoFixCount.load() >= kLostFixCount;
    playerDisplay->SetNumbers(GOLF_NUMBERS_CENTRED, golfWholeDistance(m_playerDistance), GOLF_PIC_VIEW_DIGIT, -1,
                              -1, lost ? 1 : 0);
    playerDisplay->Draw();
    if (!lost && m_view.PositionToPixel(m_player, &x, &y)) m_view.DrawCentred(GOLF_PIC_MEASURE_POINT, x, y);
    m_view.DrawArrowsAndCentre();
    m_view.DrawBottomBar();
    DrawTitleButtons();
}

void CHoleLiveMapScreen::OnPenDown(const UiEvent& event) {
    if (!TakesTaps()) return;
    CGolfScreen::OnPenDown(event);
    if (pressedTitleButton >= 0) return;
    const int32_t x = event.p3, y = event.p4;
    golfViewPenDownRest(m_view, x, y, false);
}

void CHoleLiveMapScreen::OnPenUp(const UiEvent& event) {
    if (!TakesTaps()) return;
    CGolfScreen::OnPenUp(event);
    const int32_t x = event.p3, y = event.p4;
    const int32_t released = pressedTitleButton;
    if (released == GOLF_TITLE_MIDDLE || released == GOLF_TITLE_LEFT) {
        if (golfTitleZoom(m_view, released == GOLF_TITLE_MIDDLE)) {
            ShowZoomButtons();
            // The release lies in the title row: the distances are those of
            // the view centre, which is what they measure anyway.
            UpdateDistances(m_view.CentreX(), m_view.CentreY());
        }
        return;
    }
    if (released == GOLF_TITLE_RIGHT) return;
    if (m_view.ArrowPenUp(x, y) >= 0) {
        // The centre is passed, not the release, which may lie at a height that UpdateDistances
        // turns away.
        UpdateDistances(m_view.CentreX(), m_view.CentreY());
        return;
    }
    if (y >= 1 && m_view.IsViewTap(x, y)) {
        // Recentred first, since the distances start at the view centre and not at the tapped
        // pixel.
        m_view.RecentreAt(x, y);
        UpdateDistances(x, y);
    }
}
