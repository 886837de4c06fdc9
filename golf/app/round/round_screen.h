#pragma once
// The screen on which a hole is played: the hole's drawing aimed from the
// player to the green (or the whole hole), the distances to the green, from
// the last shot and from a measuring start, markers, rings and an arrow over
// the drawing, shots recorded into the round's score card, and the hole
// advanced by itself when the course session sees the player at the next
// hole's entrance.
//
// Four workers feed it: the GPS poll (a copy of the latest fix), the compass
// (the heading), the render thread (the drawing into a private canvas) and
// a one-second tick. They only post events and write the fields noted
// below, and they stop by flag, wake and join. The drawing and its view and
// the canvas are shared with the render thread under one lock, so a change
// of hole never frees paths that a render is walking; the fix is copied
// whole under a lock of its own and the heading is one atomic word.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "common/platform/gps_receiver.h"
#include "common/platform/platform.h"
#include "golf/app/records/score_card_format.h"
#include "golf/app/root/golf_root_screen.h"
#include "golf/app/views/hole_view_core.h"
#include "golf/app/widgets/golf_button.h"
#include "golf/app/widgets/golf_screen.h"
#include "golf/course/course_object.h"
#include "host/host_thread.h"

class CHoleImage;
class CHole;
class CGolfMessageBox;

// Kept for the program's life, from one round screen to the next.
extern int32_t theRoundView;         // 0 aimed from the player to the green, 1 the whole hole
extern int32_t theRoundChosenGreen;  // 0 or 1
// 1 while a round screen exists; the status bar's "round in play".
extern std::atomic<int32_t> theRoundInPlay;

// MENU4444 pictures of the round screen beside those of every hole view
// (hole_view_core.h) and the touch lock's (golf_root_screen.h).
enum : int32_t {
    ROUND_PIC_AIMED = 3,        // 4 pressed: the right title button in the aimed view
    ROUND_PIC_WHOLE = 15,       // 16 pressed: the right title button in the whole-hole view
    ROUND_PIC_MENU_ITEM = 110,  // + 2i, + 2i + 1 pressed
    ROUND_PIC_POSITION = 140,
    ROUND_PIC_MEASURE_DISPLAY = 166,
};

// Texts of string group 3.
enum : int32_t {
    ROUND_TEXT_SHOTS_FULL = 18,
    ROUND_TEXT_BLOCKS_WRAPPED = 19,
    ROUND_TEXT_END_ROUND = 21,
    ROUND_TEXT_NOT_NOW = 22,
};

enum : int32_t {
    ROUND_MENU_CROSSHAIR,
    ROUND_MENU_MEASURE,
    ROUND_MENU_SCORE_CARD,
    ROUND_MENU_OVERVIEW,
    ROUND_MENU_SHOT_ENTRY,
    ROUND_MENU_CLOSE,
    ROUND_MENU_END_ROUND,
    ROUND_MENU_CALIBRATION,
    ROUND_MENU_COUNT,
};

enum : int32_t {
    ROUND_WORKER_GPS,
    ROUND_WORKER_COMPASS,
    ROUND_WORKER_RENDER,
    ROUND_WORKER_TICK,
    ROUND_WORKER_COUNT,
};

// A point of the screen area, and whether the point could be placed.
struct RoundPixel {
    int32_t x = 0, y = 0;
    bool ok = false;
};

class CRoundScreen : public CGolfScreen {
public:
    // Plays hole `hole` (1-9) of course `courseIndex` of the club, which the
    // course session has loaded.
    CRoundScreen(CWidget* parent, uint16_t clubId, uint8_t courseIndex, uint8_t hole);
    // Stops and joins the workers, frees the drawing and the buffers, and
    // clears the status bar's hole, par and round in play.
    ~CRoundScreen() override;

    void Paint(const UiEvent& event) override;
    void OnKeyDown(const UiEvent& event) override;
    void OnKeyUp(const UiEvent& event) override;
    void OnPenDown(const UiEvent& event) override;
    void OnPenUp(const UiEvent& event) override;

    // The play loop, on the application thread.
    void StartWorkers();
    void StopWorkers();
    void LoadHoleImage();
    void ReloadHoleImage();
    void NewRound();
    void RefreshForHole(bool statusBar);
    bool IsOnHoleImage(double latitude, double longitude) const;
    void RecordHole();
    int32_t SaveScoreCard();
    void CheckStoreFull();
    void UpdatePosition();
    void OnHoleChange();
    void RecordShotAtPosition();
    void RecordShotAtTap(int32_t x, int32_t y);
    void OnCompassMsg(const UiEvent& event);
    void OnGpsMsg(const UiEvent&) { UpdatePosition(); }
    // The GPS worker's hand-over of a fix (whole, under its lock).
    void TakeFix(const GpsFix& fix);
    void OnSecond(const UiEvent& event);
    int32_t OnMenuButton(int32_t down, int32_t x, int32_t y);
    int32_t OnTitleButton();
    void OpenLiveMap(int32_t x, int32_t y);
    static void OnChildClosed(void* target, const UiEvent& event, void* context);
    static void OnOverviewClosed(void* target, const UiEvent& event, void* context);

    // The hole view and the overlays.
    bool CollectGreenPoints();
    void ShowGreenDistances();
    void SetView();
    void DrawOverlays();
    void DrawDirectionArrow();
    void DrawArrowShape(int32_t px, int32_t py, int32_t angle);
    void DrawDistanceRings();
    void DrawPositionMarker();
    void DrawShotMarkers();
    void DrawGreenFlag();
    void DrawMenu();

    // Pixels of a position under the current view, clamped to a range the
    // drawing calls take; not ok when the hole has no frame or the view has
    // no scale.
    RoundPixel PixelOf(double latitude, double longitude) const;
    // The arrow's screen angle, degrees counter-clockwise from the x axis.
    static int32_t ArrowAngle(double fromLat, double fromLon, double toLat, double toLon, int32_t heading);
    // The rings' spacing for a distance (0: no rings).
    static int32_t RingSpacing(double distance, bool wholeHole);
    // The rings' radii for a distance to the target that lies `pixels`
    // away on the screen; none below the first spacing.
    static std::vector<int32_t> RingRadii(double distance, double pixels, bool wholeHole);

    static uint32_t GpsPollThread(void* self);
    static uint32_t CompassThread(void* self);
    static uint32_t RenderThread(void* self);
    static uint32_t TickThread(void* self);

    // State the tests read.
    const RoundRecord& Record() const { return m_record; }
    int32_t ShotCount() const { return m_shotCount; }
    int32_t HoleNumber() const { return m_hole; }
    int32_t CourseIndex() const { return m_courseIndex; }
    bool MenuShown() const { return m_menuShown; }
    bool OffImage() const { return m_offImage; }
    bool RecordingBlocked() const { return m_recordingBlocked; }
    bool Measuring() const { return m_measuring; }
    bool ShotEntryArmed() const { return m_shotEntry; }
    bool CanvasRendered() const { return m_canvasRendered.load(); }
    bool WorkersRunning() const { return m_workersRunning; }
    int32_t LastMenuAction() const { return m_lastMenuAction; }
    double CentreDistance() const { return m_centreDistance; }
    double EdgeDistance() const { return m_edgeDistance; }
    double ShotDistance() const { return m_shotDistance; }
    const CLatLon& Position() const { return m_position; }
    const CLatLon& GreenCentre() const { return m_greenCentre; }
    const CLatLon& GreenEdge() const { return m_greenEdge; }
    const CLatLon& LastShot() const { return m_lastShot; }
    CGolfButton* ShotDisplay() const { return m_shotDisplay; }
    CGolfButton* GreenDisplay() const { return m_greenDisplay; }
    CGolfButton* MeasureDisplay() const { return m_measureDisplay; }
    CGolfButton* MenuButton(int32_t i) const { return i >= 0 && i < ROUND_MENU_COUNT ? m_menu[i] : nullptr; }
    // Renders the drawing into the canvas at once, as the render thread does.
    void RenderNow();
    // The canvas, for the benchmark: width x height RGB565.
    const uint16_t* Canvas() const { return m_canvas.data(); }
    CHoleImage* Image() const { return m_image; }
    int32_t Heading() const { return m_heading.load(); }

private:
    void OnMenuAction(int32_t item);
    // The fix as one copy, taken under its lock.
    GpsFix CopyFix() const;
    bool HasFix() const;
    bool HeaderDateSet() const;
    // Now as the round's local time: the fix's time with a valid fix, else
    // the system clock, nine hours on.
    void StampTime(bool useFix);
    void SetRightTitlePictures();
    void SetStatusBar();
    void AdoptHoleChange(bool statusBar);
    // Opens a child over the screen: hidden, the child shown, its close hooked.
    void OpenChild(CGolfScreen* child, bool overview);
    void ShowBox(int32_t textId, int32_t mode, int32_t style);
    void GiveBackLockDisplay();
    void TakeLockDisplay();
    const CHole* CurrentHole() const;
    RoundCourseBlock& Block() { return m_record.blocks[m_record.blockIndex % SCC_BLOCK_COUNT]; }
    CLatLon Target() const;
    double TargetDistance() const;
    void Post(uint32_t code);
    void PictureSize(int32_t index, int32_t* w, int32_t* h);
    bool Rest(uint32_t ms);
    // Render of the current view into the canvas; the caller holds m_viewLock.
    void RenderLocked();

    uint16_t m_clubId = 0;
    uint8_t m_courseIndex = 0;
    uint8_t m_hole = 1;

    ThreadRecord m_workers[ROUND_WORKER_COUNT] = {};
    std::atomic<bool> m_stop{false};
    CHostEvent m_wake{true, false};
    bool m_workersRunning = false;
    mutable std::mutex m_fixLock;
    GpsFix m_fix = {};

    // The drawing, its view and the canvas: the render thread's and the
    // application thread's, under m_viewLock.
    mutable std::mutex m_viewLock;
    CHoleImage* m_image = nullptr;
    std::vector<uint16_t> m_canvas;
    int32_t m_width = 0, m_height = 0;
    std::atomic<bool> m_canvasRendered{false};
    std::atomic<bool> m_menuShownShared{false};

    CGolfButton* m_shotDisplay = nullptr;
    CGolfButton* m_greenDisplay = nullptr;
    CGolfButton* m_measureDisplay = nullptr;
    CGolfButton* m_menu[ROUND_MENU_COUNT] = {};
    bool m_menuShown = false;
    int32_t m_lastMenuAction = 0;

    CLatLon m_position, m_lastGood, m_lastShot, m_greenCentre, m_greenEdge, m_measureStart;
    bool m_measuring = false;
    double m_centreDistance = 0, m_edgeDistance = 0, m_shotDistance = 0, m_measureDistance = 0;
    std::atomic<int32_t> m_heading{0};
    std::atomic<int32_t> m_rawHeading{0};  // the compass worker's reading
    std::atomic<int32_t> m_handledHeading{1};
    int32_t m_arrowAngle = 0;

    int32_t m_shotCount = 0;
    bool m_shotEntry = false;
    bool m_plainTap = false;
    bool m_offImage = false;
    bool m_recordingBlocked = false;
    bool m_blocksWrapped = false;
    bool m_holdsLockDisplay = false;
    bool m_lockNotice = false;
    int32_t m_lockTicks = 0;

    CGolfScreen* m_scoreCard = nullptr;  // the card opened by item 2 while it is open
    CGolfMessageBox* m_endQuestion = nullptr;
    RoundRecord m_record = {};
};
