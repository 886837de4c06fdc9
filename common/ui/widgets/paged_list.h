#pragma once
// The concrete list: rows drawn on framed row pictures, one or two text
// lines each, and a scroll column on the right with an up arrow, a down
// arrow and the page number over the page count between them. While a row
// is held (pen or key down), a text too long for it slides back and forth,
// repainted by a 100 ms timer.
//
// The selected row is shown only while it is held: then it gets the pressed
// frame and white text.

#include <cstdint>

#include "common/ui/widgets/list_widget.h"

// Pictures of the list's image set.
constexpr int32_t UI_LIST_FRAME_NORMAL = 271;   // left end; + 1 middle, + 2 right end
constexpr int32_t UI_LIST_FRAME_PRESSED = 274;  // its left end's width is both frames' end width
// Arrows, by list height: index 0 a tall list (more than half the screen high), 1 another.
constexpr int32_t UI_LIST_UP_NONE[2] = {143, 353};
constexpr int32_t UI_LIST_UP[2] = {144, 354};
constexpr int32_t UI_LIST_UP_PRESSED[2] = {145, 355};
constexpr int32_t UI_LIST_DOWN_NONE[2] = {140, 350};
constexpr int32_t UI_LIST_DOWN[2] = {141, 351};
constexpr int32_t UI_LIST_DOWN_PRESSED[2] = {142, 352};  // sizes the column and both arrow zones

constexpr int32_t UI_LIST_SCROLL_PERIOD_MS = 100;
constexpr int32_t UI_LIST_SCROLL_START = 8;  // the sliding text's offset when a row is first held
constexpr int32_t UI_LIST_SCROLL_STEP = 2;

class CPagedList : public CListWidget {
public:
    // The list widget, then rows per page, the set (the program passes
    // "MENU") and the animated flag; the column is as wide as the pressed
    // down arrow, the arrow zones as high, and the column as high as the list.
    CPagedList(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t rowsPerPage,
               ImageSetHandle imageSet, int32_t enabled, int32_t animated);
    // Stops the animation, releases the page font.
    ~CPagedList() override;

    // Background, rows and the scroll column.
    void Draw(int32_t x, int32_t y, int32_t w, int32_t h) override;
    // UpdateScrollTimer.
    void OnPressStateChanged() override;
    // Starts, restarts or stops the sliding text with the press (animated lists only).
    void UpdateScrollTimer();

    // Opens the page font (the page texts and the rows draw in it; the
    // list's own font until then), releasing one opened before. Returns the
    // handle, -1 when the family cannot be opened.
    FontHandle SetFont(const char* family, int32_t width, int32_t height);

    // The row frames: nothing when the list is empty.
    void DrawItems(int32_t x, int32_t y, int32_t w, int32_t h);
    // One row's text; moves the sliding text on when it slides.
    void DrawItem(int32_t x, int32_t y, int32_t w, int32_t h, const CListItem* row, int32_t highlight);
    void DrawScrollColumn(int32_t x, int32_t y, int32_t w, int32_t h);

    int32_t IsAnimating() const { return m_timer >= 0 ? 1 : 0; }
    int32_t GetAnimatedRow() const { return m_animatedRow; }
    int32_t GetTextOffset() const { return m_textOffset; }
    int32_t GetOffsetStep() const { return m_offsetStep; }
    // The pictures the arrows show now.
    int32_t UpArrowImage() const;
    int32_t DownArrowImage() const;

    ImageSetHandle imageSet;
    int32_t normalFrame = UI_LIST_FRAME_NORMAL;
    int32_t pressedFrame = UI_LIST_FRAME_PRESSED;
    FontHandle pageFont = -1;
    int32_t rowTopMargin = 10;
    int32_t columnGap = 0;
    int32_t tall;
    int32_t animated;

private:
    void OnScrollTick(const UiEvent& event);
    void StopAnimation();
    FontHandle TextFont() const { return pageFont >= 0 ? pageFont : font; }

    int32_t m_timer = -1;
    int32_t m_animatedRow = -1;
    int32_t m_textOffset = 0;
    int32_t m_offsetStep = 0;
};
