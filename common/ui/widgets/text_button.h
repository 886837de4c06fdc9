#pragma once
// Push buttons that carry a text. CTextButton owns a UTF-16 text, tracks
// its pressed state from pen and key input, raises "clicked" and carries the
// text layout that the image button draws with (alignment, shrinking the
// font until a line fits, several lines). CMarkupButton adds the segment
// markup, drawn in fonts and colours of its own, and plays the key click;
// its concrete form is CImageButton.
//
// Pressing: the pen presses an enabled button from pen down (or pen enter)
// until pen up or leave, and "clicked" is raised on pen up while pressed;
// the select key presses from key down until key up, whatever the enabled
// flag. The pen plays the click when the button goes down, the select key
// when it is released. Every "clicked" carries the argument 0.
//
// Configuration fields are public and set by the owner right after
// construction; "repaint" is always Invalidate of the whole window.

#include <cstdint>
#include <vector>

#include "common/ui/widgets/markup.h"
#include "common/ui/widgets/widget.h"

// Horizontal text alignment.
enum : int32_t {
    UI_ALIGN_CENTRE = 0,
    UI_ALIGN_LEFT = 1,
    UI_ALIGN_RIGHT = 2,
};

// The four looks of a button, in the order of its colour and image fields.
enum : int32_t {
    UI_STATE_NORMAL = 0,
    UI_STATE_PRESSED = 1,
    UI_STATE_FOCUSED = 2,
    UI_STATE_DISABLED = 3,
};

// The family and cell size every text widget opens its font with.
constexpr char UI_WIDGET_FONT[] = "VL_GOTHIC_B";
constexpr int32_t UI_WIDGET_FONT_SIZE = 16;

// One line placed by the text layout: its characters in the widget's text
// and the point it is drawn at.
struct UiTextLine {
    int32_t start;
    int32_t length;
    int32_t x;
    int32_t y;
};

class CTextButton : public CWidget {
public:
    // A button without text when the text is null or the length below 1.
    CTextButton(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, const char16_t* text, int32_t length,
                int32_t enabled);
    ~CTextButton() override;  // frees the text and releases the font

    void Paint(const UiEvent& event) override;
    void OnSetFocus(const UiEvent& event) override;
    void OnKillFocus(const UiEvent& event) override;
    void OnKeyDown(const UiEvent& event) override;
    void OnKeyUp(const UiEvent& event) override;
    void OnPenDown(const UiEvent& event) override;
    void OnPenUp(const UiEvent& event) override;
    void OnPenLeave(const UiEvent& event) override;
    void OnPenEnter(const UiEvent& event) override;

    // Copies the text, makes the window, opens the font at 16 x 16; drawn 1,
    // alignment centre, multi-line when the text holds a line feed.
    void Init(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, const char16_t* text, int32_t length,
              int32_t enabled);
    // Replaces the text, recomputes the multi-line flag and repaints.
    void SetText(const char16_t* text, int32_t length);

    // The x of a line of that width in (x, w) by the alignment: centred when
    // it fits, 2 pixels in from the left or right edge, else x.
    int32_t AlignX(int32_t x, int32_t w, int32_t lineWidth) const;
    // y + (h - height) / 2 when h is larger than the height, else y.
    static int32_t CentreY(int32_t y, int32_t h, int32_t height);
    // Narrows the font one pixel at a time, from fw x fh, until every line
    // of the text is narrower than the width (the narrowing carries on from
    // line to line), and sets the font back to fw x fh. The font never gets
    // narrower than 1 pixel, so a width nothing fits into ends there.
    // Returns the steps; *lineCount = 1 + the line feeds.
    int32_t ShrinkToFit(int32_t width, int32_t height, FontHandle font, int32_t fontWidth, int32_t fontHeight,
                        int32_t* lineCount);
    // Draws the text in the rectangle in the current colour, narrowed to fit
    // and laid out over its lines; returns the y of the last line drawn.
    int32_t DrawLines(int32_t x, int32_t y, int32_t w, int32_t h, FontHandle font);
    // Where DrawLines puts each line, without drawing.
    std::vector<UiTextLine> LayoutLines(int32_t x, int32_t y, int32_t w, int32_t h, FontHandle font);

    const char16_t* GetText() const { return m_text; }
    int32_t GetLength() const { return m_length; }
    int32_t IsPressed() const { return m_pressed; }
    int32_t IsMultiLine() const { return m_multiLine; }

    FontHandle font = -1;
    int32_t drawn = 1;           // 0: the image button draws nothing
    int32_t alignment = UI_ALIGN_CENTRE;
    int32_t capitalCentring = 1; // a single line is centred on the height of its first capital

protected:
    char16_t* m_text = nullptr;
    int32_t m_length = 0;
    int32_t m_pressed = 0;
    int32_t m_multiLine = 0;

private:
    // Lays the lines out with the font narrowed, calling place(line) for
    // each line to be drawn, and sets the font back.
    template <class Place>
    int32_t WalkLines(int32_t x, int32_t y, int32_t w, int32_t h, FontHandle font, Place place);
};

class CMarkupButton : public CTextButton {
public:
    CMarkupButton(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, const char16_t* text, int32_t length,
                  int32_t enabled);
    // Releases the own font and the two segment fonts when they are set.
    ~CMarkupButton() override;

    // Draw with the client rectangle, when the window is visible.
    void Paint(const UiEvent& event) override;
    // The key click (when the settings allow it), unless the click flag is 0.
    void PlayClick() override;
    virtual void Draw(int32_t x, int32_t y, int32_t w, int32_t h) = 0;

    // The text button's SetText, then the markup is parsed again.
    void SetText(const char16_t* text, int32_t length);
    void ParseMarkup();
    const UiMarkup& GetMarkup() const { return m_markup; }

    FontHandle ownFont = -1;         // -1: the button's font
    Rgb565 textColours[4] = {};      // by UI_STATE_...
    Rgb565 backgroundColour = 0;
    FontHandle pbFont = -1;          // the p and b segments
    FontHandle sFont = -1;           // the s segment
    Rgb565 pbColour = 0;
    Rgb565 sColour = 0;
    int32_t click = 1;

protected:
    UiMarkup m_markup = {};
};
