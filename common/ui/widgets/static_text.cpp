/*
 * Holds a private copy of a text with its font and line count, and paints it; the markup label
 * adds parsed segments on top. Every way of setting text ends in uiReplaceText followed by a new
 * line count, and the label then parses again, because its segments are positions in the stored
 * text. UTF-8 input is first converted in a local buffer.
 */
#include "common/ui/widgets/static_text.h"

#include "common/ui/widgets/text_button.h"
#include "common/ui/widgets/widget_text.h"

// ---- CStaticText ------------------------------------------------------------------------

CStaticText::CStaticText(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, const char16_t* text,
                         int32_t length, int32_t enabled)
    : CWidget(parent, x, y, w, h, enabled) {
    Init(text, length, enabled);
}

CStaticText::CStaticText(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, const char* text,
                         int32_t enabled)
    : CWidget(parent, x, y, w, h, enabled) {
    // The buffer dies with the constructor, which works because Init copies the text.
    char16_t buffer[UI_TEXT_BUFFER_UNITS];
    const int32_t length = uiUtf8ToText(text, buffer);
    Init(buffer, length, enabled);
}

CStaticText::~CStaticText() {
    delete[] m_text;
    if (font >= 0) CloseFont(font);
}

void CStaticText::Init(const char16_t* text, int32_t length, int32_t enabled) {
    uiReplaceText(&m_text, &m_length, text, length);
    font = OpenFont(UI_WIDGET_FONT);
    SetFontSize(font, UI_WIDGET_FONT_SIZE, UI_WIDGET_FONT_SIZE);
    // Counted on the stored copy. The text box chooses between its single-line and multi-line
    // layouts by this number, so it must follow each replacement.
    m_lineCount = uiCountLines(m_text, m_length);
    SetEnabled(enabled);
}

void CStaticText::SetText(const char16_t* text, int32_t length) {
    uiReplaceText(&m_text, &m_length, text, length);
    m_lineCount = uiCountLines(m_text, m_length);
    Invalidate();
}

void CStaticText::SetTextA(const char* text) {
    char16_t buffer[UI_TEXT_BUFFER_UNITS];
    const int32_t length = uiUtf8ToText(text, buffer);
    // Only the base part runs; the label's version parses the markup itself afterwards.
    CStaticText::SetText(buffer, length);
}

void CStaticText::Paint(const UiEvent&) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    GetClientRect(&x, &y, &w, &h);
    SetColor(0xFFFF);
    FillRect(x, y, w, h);
    SetColor(0x0000);
    DrawText(x, y, m_text, m_length, font);
}

void CStaticText::OnSetFocus(const UiEvent&) {
    m_focused = 1;
    Invalidate();
}

void CStaticText::OnKillFocus(const UiEvent&) {
    m_focused = 0;
    Invalidate();
}

// ---- CMarkupLabel ------------------------------------------------------------------------

CMarkupLabel::CMarkupLabel(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, const char16_t* text,
                           int32_t length)
    : CStaticText(parent, x, y, w, h, text, length, 0) {
    // The base constructor only stores the text, so the first parse happens here.
    ParseMarkup();
}

CMarkupLabel::CMarkupLabel(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, const char* text)
    : CStaticText(parent, x, y, w, h, text, 0) {
    ParseMarkup();
}

CMarkupLabel::~CMarkupLabel() {
    // The label owns all three fonts, so one handle must not be put in two of these fields or it
    // would be closed twice. The base destructor closes the fourth font and frees the text.
    for (FontHandle segmentFont : {ownFont, pbFont, sFont})
        if (segmentFont >= 0) CloseFont(segmentFont);
}

void CMarkupLabel::Paint(const UiEvent&) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (GetVisibleClientRect(&x, &y, &w, &h)) Draw(x, y, w, h);
}

// Hides the base function rather than overriding it. Call it through the label's type: a call
// through CStaticText changes the text but leaves the old segment positions.
void CMarkupLabel::SetText(const char16_t* text, int32_t length) {
    CStaticText::SetText(text, length);
    ParseMarkup();
}

void CMarkupLabel::SetTextA(const char* text) {
    CStaticText::SetTextA(text);
    ParseMarkup();
}

int32_t CMarkupLabel::SetFont(const char* family, int32_t w, int32_t h) {
    // If the new family cannot be opened, ownFont is negative and the text box lays out in the
    // base font. No repaint is requested here.
    if (ownFont >= 0) CloseFont(ownFont);
    ownFont = OpenFont(family);
    return SetFontSize(ownFont, w, h);
}

// When the plain part is as long as the whole text, the text box draws it as one run.
void CMarkupLabel::ParseMarkup() { uiParseMarkup(m_text, m_length, &m_markup); }
