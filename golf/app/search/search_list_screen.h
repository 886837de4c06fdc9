#pragma once
// What the course search and club screens share: a background picture
// drawn first in every paint, the back button, a title box, an icon list
// at (0, 36) with its page buttons, and children opened over the screen.
// The page buttons hand a press to the list only when it can move that
// way, and each is enabled only while its direction is possible.
//
// Club, course and area names in the course data are code page 932; they
// are converted here before any widget sees them.

#include <cstdint>

#include "common/ui/window/ui_event.h"
#include "golf/app/widgets/golf_lists.h"
#include "golf/app/widgets/golf_screen.h"

class CGolfIconList;
class CGolfListBase;
class CGolfTextBox;

// MENU565 pictures of these screens.
enum : int32_t {
    GOLF_PIC_SEARCH_MESSAGE_BACKGROUND = 4,
    GOLF_PIC_SEARCH_WAITING = 6,
    GOLF_PIC_LIST_SCREEN_BACKGROUND = 15,
    GOLF_PIC_ROWS5_COURSES = 16,
    GOLF_PIC_ROWS6 = 17,
    GOLF_PIC_LIST_BUTTON_BACKGROUND = 18,
    GOLF_PIC_ROWS4_COURSES = 19,
    GOLF_PIC_ROWS5_CLUBS = 20,
};
// MENU4444: one dot of the waiting animation.
constexpr int32_t GOLF_PIC_WAITING_DOT = 95;

constexpr int32_t GOLF_SEARCH_LIST_Y = 36;
// The colour words every row of these lists carries.
constexpr uint32_t GOLF_SEARCH_ROW_COLOURS[5] = {0, 1119, 0, 33808, 65535};

// A UTF-16 copy of code page 932 text, for the widgets. Text that does not
// convert gives an empty text rather than bytes shown as garbage.
class CCp932Text {
public:
    explicit CCp932Text(const char* text);
    ~CCp932Text();
    CCp932Text(const CCp932Text&) = delete;
    CCp932Text& operator=(const CCp932Text&) = delete;
    const char16_t* Text() const { return m_text ? m_text : u""; }
    int32_t Length() const { return m_length; }

private:
    char16_t* m_text = nullptr;
    int32_t m_length = 0;
};

// The title box every search screen has: (6, 4), 230 x 28, 20 x 20 bold.
CGolfTextBox* golfSearchTitle(CWidget* parent);
void golfSetTextCp932(CGolfTextBox* box, const char* text);

// Hides the opener and shows the child; when the child closes, the opener
// shows again and onClosed (when given) runs with the opener as target.
void golfOpenChildScreen(CWidget* opener, CGolfScreen* child, UiMessageHandler onClosed);

class CSearchListScreen : public CGolfScreen {
public:
    // The list has `rows` rows per page and the size of MENU565 picture
    // sizePicture; without rows the screen has neither list nor page buttons.
    CSearchListScreen(CWidget* parent, int32_t background, int32_t rows, int32_t sizePicture);
    ~CSearchListScreen() override;

    // The base first (it may close the screen), then the background, the
    // rows once (Fill), what the screen adds (PaintOver), the page buttons
    // and the title buttons.
    void Paint(const UiEvent& event) override;
    void OnPenDown(const UiEvent& event) override;
    void OnPenUp(const UiEvent& event) override;
    void OnPenLeave(const UiEvent& event) override;

    // Rows are made at the first paint after construction or Refill.
    virtual void Fill() {}
    virtual void PaintOver() {}
    // A row released on (the list's "item_selected").
    virtual void OnRowSelected(int32_t) {}

    // Empties the list; the next paint fills it again.
    void Refill();
    void AddRowCp932(const char* text);
    void AddRowA(const char* text);
    void SetTitleCp932(const char* text) { golfSetTextCp932(title, text); }
    void SetTitleA(const char* text);
    int32_t RowCount() const;

    // Repaints the whole screen: the list window and the title with it.
    void Repaint() { Invalidate(); }

    int32_t background;
    int32_t filled = 0;
    CGolfTextBox* title = nullptr;
    CGolfIconList* list = nullptr;
    CGolfButton* pageUp = nullptr;
    CGolfButton* pageDown = nullptr;
    int32_t pagePressed[2] = {0, 0};

protected:
    // The page buttons enabled by direction, then drawn.
    void DrawPageButtons();

private:
    static void OnListSelected(void* self, const char*, int32_t, void*);
};
