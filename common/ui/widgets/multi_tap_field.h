#pragma once
// The text field the keypad screen shows: a caption, a frame with cut
// corners, the text and its cursor. After a character key the character
// before the cursor is pending for 2000 ms, shown white on black, while the
// keypad may still take it back (delete) and send the next character of the
// same key; a delete or cursor key, or 2000 ms without another character
// key, ends it. The keypad screen keeps the multi-tap state itself.

#include <cstdint>

#include "common/ui/widgets/text_field.h"

constexpr int32_t UI_PENDING_CHAR_MS = 2000;
// The caption takes at least this width, but never more than half the field.
constexpr int32_t UI_CAPTION_MIN_WIDTH = 60;

class CMultiTapField : public CTextField {
public:
    // The text field with a copy of the caption (at most 255 units; null or
    // a length below 1: none) and its handler for UI_MSG_PENDING_CHAR.
    CMultiTapField(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, const char16_t* caption = nullptr,
                   int32_t captionLength = 0, int32_t enabled = 1);
    // Frees the caption, closes the own font, removes the handler.
    ~CMultiTapField() override;

    // Draw with the client rectangle, when the window is visible.
    void Paint(const UiEvent& event) override;
    void Draw(int32_t x, int32_t y, int32_t w, int32_t h);
    // The background picture by its mode, or white without one, and the
    // frame when the flag is set.
    void DrawFrame(int32_t x, int32_t y, int32_t w, int32_t h);

    // Closes the previous own font, opens the family at width x height and
    // takes the cell size from the width of a kana.
    void SetFont(const char* family, int32_t width, int32_t height);

    // A key from the keypad: a character, space or hyphen key starts (or
    // restarts) the pending time when the field applies it; delete and the
    // cursor keys end it. Returns ApplyKey's result.
    int32_t KeyEntry(int32_t key);
    // Stops a running pending timer and starts it again.
    void StartPending();
    // Stops the pending timer when it runs and repaints.
    void EndPending();
    // The end of the pending time: as EndPending.
    void OnPendingTimer();

    // 1 while the character before the cursor is pending.
    int32_t IsPending() const { return m_pendingTimer >= 0 && m_cursor > 0 ? 1 : 0; }
    int32_t GetCellWidth() const { return m_cellWidth; }
    int32_t GetCellHeight() const { return m_cellHeight; }
    const char16_t* GetCaption() const { return m_caption; }
    int32_t GetCaptionLength() const { return m_captionLength; }

    FontHandle ownFont = -1;
    int32_t frame = 1;  // the black frame with cut corners
    ImageSetHandle imageSet = -1;  // background picture: set, UI_PICTURE_... mode and index
    int32_t imageMode = -1;
    int32_t image = -1;

private:
    void OnPendingEvent(const UiEvent& event);
    void MeasureCell(FontHandle cellFont, const char16_t* sample);

    int32_t m_cellWidth = 0;
    int32_t m_cellHeight = 0;
    char16_t* m_caption = nullptr;
    uint8_t m_captionLength = 0;
    int32_t m_pendingTimer = -1;
};
