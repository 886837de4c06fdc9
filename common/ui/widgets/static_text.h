#pragma once
// Read-only texts. CStaticText shows a UTF-16 text in black on white; it is
// the base of the title bar, the digit display and CMarkupLabel, the label
// with the segment markup and a font of its own whose concrete form (the
// text box) draws through Draw.
//
// Configuration fields are public and set by the owner right after
// construction.

#include <cstdint>

#include "common/ui/widgets/markup.h"
#include "common/ui/widgets/widget.h"

class CStaticText : public CWidget {
public:
    CStaticText(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, const char16_t* text, int32_t length,
                int32_t enabled);
    // The UTF-8 text converted into 256 units (at most 255 are kept); null
    // gives an empty text.
    CStaticText(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, const char* text, int32_t enabled);
    ~CStaticText() override;  // frees the text and releases the font

    // White, then the whole text in black at the client rectangle's corner.
    void Paint(const UiEvent& event) override;
    void OnSetFocus(const UiEvent& event) override;   // focused = 1, repaint
    void OnKillFocus(const UiEvent& event) override;  // focused = 0, repaint

    // Copies the text, opens the font at 16 x 16, counts the lines.
    void Init(const char16_t* text, int32_t length, int32_t enabled);
    // Replaces the text, recounts the lines and repaints.
    void SetText(const char16_t* text, int32_t length);
    void SetTextA(const char* text);

    const char16_t* GetText() const { return m_text; }
    int32_t GetLength() const { return m_length; }
    int32_t GetLineCount() const { return m_lineCount; }

    FontHandle font = -1;

protected:
    char16_t* m_text = nullptr;
    int32_t m_length = 0;
    int32_t m_lineCount = 1;
};

class CMarkupLabel : public CStaticText {
public:
    // Not enabled: a label never takes the focus.
    CMarkupLabel(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, const char16_t* text, int32_t length);
    CMarkupLabel(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, const char* text);
    // Releases the own font and the two segment fonts when they are set.
    ~CMarkupLabel() override;

    // Draw with the client rectangle, when the window is visible.
    void Paint(const UiEvent& event) override;
    virtual void Draw(int32_t x, int32_t y, int32_t w, int32_t h) = 0;

    // The static text's operation, then the markup is parsed again.
    void SetText(const char16_t* text, int32_t length);
    void SetTextA(const char* text);
    // Releases the own font when set and opens the family at w x h; returns
    // the size result (1 changed, 0 unchanged, -1 failure).
    int32_t SetFont(const char* family, int32_t w, int32_t h);
    void ParseMarkup();
    const UiMarkup& GetMarkup() const { return m_markup; }

    FontHandle ownFont = -1;
    Rgb565 textColour = 0;
    Rgb565 styleColour = 0;  // written by the list page's label style; no drawing reads it
    Rgb565 backgroundColour = 0;
    FontHandle pbFont = -1;
    FontHandle sFont = -1;
    Rgb565 pbColour = 0;
    Rgb565 sColour = 0;

protected:
    UiMarkup m_markup = {};
};
