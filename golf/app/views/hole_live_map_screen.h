#pragma once
// The live map of the round's hole, opened by a tap on the round screen's
// drawing: the tapped point at the view centre, the distances from the
// player to it and from it to the chosen green's centre and edge, the
// green's flag and the player's position. Zoom, pan and taps move the view
// centre; the distances follow at each of them, not at each fix.
//
// A thread of its own waits for each new fix, keeps it in the screen's own
// record under the screen's lock and posts GOLF_MSG_GPS; the screen takes
// the position on the application thread. The destructor stops the thread
// by its flag and a wake, then joins it.

#include <atomic>
#include <cstdint>

#include "common/platform/gps_receiver.h"
#include "common/platform/platform.h"
#include "golf/app/views/hole_view_core.h"
#include "golf/app/widgets/golf_screen.h"
#include "host/host_thread.h"

class CHoleLiveMapScreen : public CGolfScreen {
public:
    // The tapped window point, that point in drawing coordinates and the
    // player's position, as the round screen has them. The last two values
    // (the distance from the last shot and its view flag) are not used here.
    CHoleLiveMapScreen(CWidget* parent, int32_t courseIndex, int32_t holeNumber, int32_t tapX, int32_t tapY,
                       double centreX, double centreY, double playerLatitude, double playerLongitude,
                       double lastShotDistance = 0, int32_t lastShotShown = 0);
    ~CHoleLiveMapScreen() override;

    void Paint(const UiEvent& event) override;
    void OnPenDown(const UiEvent& event) override;
    void OnPenUp(const UiEvent& event) override;

    // Distances from the view centre, for a point with 0 < y < the bar's top
    // (others change nothing; the point is not used otherwise).
    void UpdateDistances(int32_t x, int32_t y);
    void OnGpsMsg(const UiEvent& event);
    static uint32_t GpsPollThread(void* self);

    CHoleViewCore& View() { return m_view; }
    CLatLon PlayerPosition() const { return m_player; }
    CLatLon CentrePosition() const { return m_centre; }
    double PlayerDistance() const { return m_playerDistance; }
    double CentreDistance() const { return m_centreDistance; }
    double EdgeDistance() const { return m_edgeDistance; }
    bool ThreadRunning() const { return m_thread.running != 0; }

    CGolfButton* playerDisplay = nullptr;
    CGolfButton* greenDisplay = nullptr;

private:
    void ShowZoomButtons();
    // Waits up to ms; false once the thread is to stop.
    bool Rest(uint32_t ms);

    ThreadRecord m_thread = {};
    std::atomic<bool> m_stop{false};
    CHostEvent m_wake{true, false};
    // The thread's last fix, handed to the application thread under the lock.
    CHostLock m_fixLock;
    GpsFix m_fix = {};

    CHoleViewCore m_view;
    double m_edgeDistance = 0, m_centreDistance = 0, m_playerDistance = 0;
    CLatLon m_centre, m_player;
};
