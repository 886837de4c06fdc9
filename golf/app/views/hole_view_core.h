#pragma once
// What every hole view shares: one hole's drawing rendered into a pixel
// buffer the size of the view's window, the view over it (fit, zoom 1, 2
// or 4, a centre point, panning by the four arrows), the 60-pixel bottom
// bar with the centre mark, and the conversions between positions on the
// ground and pixels of the view.
//
// A view converts with the frame and green points of the hole it loaded,
// never with whatever hole the course session holds later: the hidden
// round screen may move the session on while a view is open. Pixels given
// out are whole numbers well inside the int range; a position that does not
// convert to a finite point (no frame, infinities, huge values from another
// writer's card) gives no pixel at all.

#include <cstdint>
#include <memory>
#include <vector>

#include "golf/app/holes/hole_image.h"
#include "golf/app/widgets/golf_button.h"
#include "golf/course/course_object.h"
#include "golf/course/hole_frame.h"

// The raw hole image block is read into a buffer of this size.
constexpr uint32_t GOLF_HOLE_BLOCK_SIZE = 102400;

// The drawing of theCourseSession's current hole as stored, in a buffer of
// its own (empty when there is none). The views parse it into their
// CHoleImage, which keeps the paths, not the bytes, and let it go: two views
// of one hole open at once would otherwise each hold the block for good.
std::vector<uint8_t> golfReadCurrentHoleImage();
// The bottom bar over the lowest pixels of every hole view's window.
constexpr int32_t GOLF_VIEW_BAR_HEIGHT = 60;
// An arrow moves the view by this many pixels times the zoom factor.
constexpr int32_t GOLF_VIEW_PAN_STEP = 50;
constexpr int32_t GOLF_VIEW_MAX_ZOOM = 4;
// Screen points are held inside this range before they become pixels, so
// that no conversion leaves the int range and lines stay cheap to clip.
constexpr double GOLF_VIEW_PIXEL_LIMIT = 1 << 20;

// MENU4444 pictures of the hole views.
enum : int32_t {
    GOLF_PIC_VIEW_BACK = 5,
    GOLF_PIC_VIEW_BACK_PRESSED = 6,
    GOLF_PIC_PREVIOUS_HOLE = 7,
    GOLF_PIC_PREVIOUS_HOLE_PRESSED = 8,
    GOLF_PIC_SIDE_MENU = 9,
    GOLF_PIC_SIDE_MENU_PRESSED = 10,
    GOLF_PIC_NEXT_HOLE = 13,
    GOLF_PIC_NEXT_HOLE_PRESSED = 14,
    GOLF_PIC_ZOOM_IN = 15,
    GOLF_PIC_ZOOM_IN_PRESSED = 16,
    GOLF_PIC_ZOOM_OUT = 17,
    GOLF_PIC_ZOOM_OUT_PRESSED = 18,
    GOLF_PIC_HOLE_SIGN = 90,
    GOLF_PIC_ARROW_DOWN = 91,
    GOLF_PIC_ARROW_LEFT = 92,
    GOLF_PIC_ARROW_RIGHT = 93,
    GOLF_PIC_ARROW_UP = 94,
    GOLF_PIC_MENU_MEASURE = 110,
    GOLF_PIC_MENU_MEASURE_PRESSED = 111,
    GOLF_PIC_MENU_END_ROUND = 122,
    GOLF_PIC_MENU_END_ROUND_PRESSED = 123,
    GOLF_PIC_MENU_CLOSE = 126,
    GOLF_PIC_MENU_CLOSE_PRESSED = 127,
    GOLF_PIC_VIEW_BAR = 128,
    GOLF_PIC_CENTRE_MARK = 129,
    GOLF_PIC_SHOT_DIGIT = 130,  // 130 + digit
    GOLF_PIC_MEASURE_POINT = 140,
    GOLF_PIC_VIEW_DIGIT = 142,  // the displays' upper digits
    GOLF_PIC_HOLE_DIGIT = 153,  // 153 + digit; the green display's lower digits
    GOLF_PIC_DISTANCE_PANEL = 164,
    GOLF_PIC_FLAG = 165,
    GOLF_PIC_SHOT_MARK = 167,
    GOLF_PIC_GREEN_PANEL = 169,
};

enum : int32_t {
    GOLF_ARROW_LEFT = 0,
    GOLF_ARROW_RIGHT = 1,
    GOLF_ARROW_UP = 2,
    GOLF_ARROW_DOWN = 3,
    GOLF_ARROW_COUNT = 4,
};

// True when the screen point, taken back through the drawing's view, lies
// in the drawing's unit square (edges included). A drawing without a box
// has no unit square: always false.
bool golfIsOnHoleImage(const CHoleImage& image, int32_t x, int32_t y);
// A screen point as whole pixels: false for a non-finite point; others are
// held inside +-GOLF_VIEW_PIXEL_LIMIT and truncated towards zero.
bool golfScreenPointToPixel(double sx, double sy, int32_t* x, int32_t* y);
// A distance in metres in the distance unit of the settings (yards for 0).
double golfDisplayDistance(double metres);
double golfDistanceBetween(const CLatLon& a, const CLatLon& b);

class CHoleViewCore {
public:
    // The drawing's canvas is the owner's whole window; the pixel buffer is
    // zeroed; the four arrows are made disabled and hidden.
    explicit CHoleViewCore(CWidget* owner);
    ~CHoleViewCore();
    CHoleViewCore(const CHoleViewCore&) = delete;
    CHoleViewCore& operator=(const CHoleViewCore&) = delete;

    // Selects the hole in the course session and takes its drawing, frame,
    // number, par and chosen green's points; a fresh drawing every time, so
    // nothing of the hole before survives. When the session refuses the
    // hole, or the hole has no readable drawing, the view is left without
    // one (cleared pixels, no taps). The view is fitted again, zoom 1.
    // Returns whether the session took the hole.
    bool LoadHole(int courseIndex, int holeNumber);

    // ---- The hole shown ----------------------------------------------------------
    int CourseIndex() const { return m_course; }
    int HoleNumber() const { return m_hole; }
    // The number shown for the hole (with the course's hole offset), its par
    // and the green chosen when it was loaded; 0 for a hole the session refused.
    int HoleLabel() const { return m_label; }
    int Par() const { return m_par; }
    int Green() const { return m_green; }
    // The hole count of the course shown (0 without one).
    int HoleCount() const { return m_holeCount; }
    bool HasDrawing() const { return m_image->HasBox(); }
    bool HasFrame() const { return m_hasFrame; }
    const CHoleFrame& Frame() const { return m_frame; }
    // The chosen green's centre and edge point (unset when the hole has none).
    CLatLon GreenCentre() const { return m_greenCentre; }
    CLatLon GreenEdge() const { return m_greenEdge; }
    CHoleImage& Image() { return *m_image; }
    const CHoleImage& Image() const { return *m_image; }

    // ---- Geometry of the window --------------------------------------------------
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    // The view area ends above the bottom bar.
    int32_t ViewBottom() const { return m_height - GOLF_VIEW_BAR_HEIGHT; }
    int32_t CentreX() const { return m_width / 2; }
    int32_t CentreY() const { return (m_height - GOLF_VIEW_BAR_HEIGHT) / 2; }
    // 0 < y < ViewBottom and the point on the drawing.
    bool IsViewTap(int32_t x, int32_t y) const;

    // ---- The view ----------------------------------------------------------------
    int32_t zoom = 1;
    double centreX = 0, centreY = 0;  // drawing coordinates of the view centre
    // Fit, zoom 1, centre at the view centre.
    void ResetView();
    // The view for zoom and centre, with the centre exactly at the view
    // centre for any drawing.
    void ApplyZoom();
    // The centre moved to a screen point, the zoom kept.
    void RecentreAt(int32_t x, int32_t y);
    // Doubles or halves the factor within 1..4; false when it stays.
    bool ZoomIn();
    bool ZoomOut();

    // ---- Arrows --------------------------------------------------------------------
    CGolfButton* arrows[GOLF_ARROW_COUNT] = {};
    int32_t pressedArrow = -1;
    // Enabled and shown, or disabled and hidden.
    void ShowArrows(bool on);
    // The point at the view's edge an arrow looks at.
    void EdgePoint(int32_t arrow, int32_t* x, int32_t* y) const;
    bool EdgeOnDrawing(int32_t arrow) const;
    // Moves the view one step towards the arrow when its edge point lies on
    // the drawing; returns whether it moved.
    bool Pan(int32_t arrow);
    // Pen down: the arrow pressed (-1 none); a press whose edge point lies on
    // the drawing plays the key click. Any press on an arrow is taken.
    int32_t ArrowPenDown(int32_t x, int32_t y);
    // Pen up: the arrow released after a press on it (-1 none), having
    // panned when it could; the pressed arrow is cleared.
    int32_t ArrowPenUp(int32_t x, int32_t y);

    // ---- Conversions -------------------------------------------------------------
    // Where a position lies in the window; false without a frame or drawing
    // or for a position that has no finite point.
    bool PositionToPixel(double latitude, double longitude, int32_t* x, int32_t* y) const;
    bool PositionToPixel(const CLatLon& p, int32_t* x, int32_t* y) const {
        return PositionToPixel(p.Lat(), p.Lon(), x, y);
    }
    // The position under a screen point; false without a frame or drawing.
    bool PixelToPosition(int32_t x, int32_t y, CLatLon* position) const;

    // ---- Drawing -----------------------------------------------------------------
    // The drawing into the pixel buffer (not cleared first).
    void Render();
    // The pixel buffer into the owner's window.
    void Blit();
    // The arrows that are shown, then the centre mark.
    void DrawArrowsAndCentre();
    void DrawBottomBar();
    // A MENU4444 picture blended and centred on a point.
    void DrawCentred(int32_t picture, int32_t x, int32_t y);
    // The busy indicator (COMMON4444 picture 0), centred; the next paint
    // switches it off.
    static void ShowBusy();
    const std::vector<uint16_t>& Pixels() const { return m_pixels; }

private:
    void TakeHole();

    CWidget* m_owner;
    int32_t m_width = 0, m_height = 0;
    std::unique_ptr<CHoleImage> m_image;
    std::vector<uint16_t> m_pixels;
    int m_course = 0, m_hole = 1;
    int m_label = 0, m_par = 0, m_green = 0, m_holeCount = 0;
    bool m_hasFrame = false;
    CHoleFrame m_frame;
    CLatLon m_greenCentre, m_greenEdge;
};

// Two tapped points and the distance between them, as the measuring views
// keep them.
struct HoleMeasure {
    int32_t count = 0;
    CLatLon points[2];
    double distance = 0;  // display unit

    void Reset() {
        count = 0;
        points[0].Clear();
        points[1].Clear();
        distance = 0;
    }
    // Adds the position under a screen point, starting again after two;
    // the distance is set once there are two and otherwise left as it was.
    // A point without a position adds nothing. Returns whether one was added.
    bool Add(const CHoleViewCore& view, int32_t x, int32_t y);
    // The line between two points and the point pictures.
    void Draw(CHoleViewCore& view, CWidget* owner) const;
};
