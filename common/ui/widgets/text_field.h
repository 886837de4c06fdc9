#pragma once
// The one-line text that the keypad screen types into: the text, its
// cursor and its maximum length, changed by key indices (a character of the
// character map's current mode, inserted at the cursor) and editing codes
// (UI_EDIT_...). The field the program shows is CMultiTapField, which adds
// the look; this base keeps the text.
//
// Lengths and the cursor are 8-bit: a field holds at most 255 units.

#include <cstdint>

#include "common/ui/widgets/char_map.h"
#include "common/ui/widgets/widget.h"

constexpr int32_t UI_FIELD_INITIAL_UNITS = 16;
constexpr int32_t UI_FIELD_MAX_UNITS = 255;
constexpr char UI_FIELD_FONT[] = "VERA_SANS_N";

class CTextField : public CWidget {
public:
    // A paintable window, an empty text of room for 16 units (the maximum
    // length), the font and a character map in mode 0.
    CTextField(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t enabled);
    // Frees the text, closes the font, deletes the character map.
    ~CTextField() override;

    // White, the text in black and the cursor; the program shows the field
    // through CMultiTapField, which draws its own.
    void Paint(const UiEvent& event) override;

    // The most units the text may hold, at most 255 (a larger n holds 255;
    // below 1 nothing can be typed). A maximum above 16 gives the text room
    // of exactly that size, and the text starts again empty.
    void SetMaxLength(int32_t n);
    // The input mode of the character map (UI_INPUT_...).
    void SetMode(uint8_t mode);
    // An empty text and the cursor at 0; repaints.
    void Clear();
    // Deletes the old character map and takes this one (null: every key is
    // refused until another is set).
    void SetCharMap(CCharMap* map);

    // Applies a key index or an editing code: 1 when it was applied (and
    // the field repainted), 0 when it was refused, with nothing changed: a
    // field that is not editable, a full text (only delete and the cursor
    // keys still work), a mode outside the table, delete with the cursor at
    // the start of a text, a cursor move past either end. A key index
    // without a character in the mode is applied and inserts nothing.
    int32_t ApplyKey(int32_t key);
    // Replaces the kana before the cursor by its next small, voiced or
    // semi-voiced form (theKanaVariantHook): in katakana mode through the
    // hiragana of the same sound. 1 when it changed (and the field
    // repaints), 0 when there is no variant, no hook or the cursor is at 0.
    int32_t CycleVoicedMark();

    // The units of the text; GetLength of them count (a NUL follows them).
    const char16_t* GetText() const { return m_text; }
    int32_t GetLength() const { return m_length; }
    int32_t GetCursor() const { return m_cursor; }
    int32_t GetMaxLength() const { return m_maxLength; }
    uint8_t GetMode() const { return m_charMap ? m_charMap->mode : 0; }
    CCharMap* GetCharMap() const { return m_charMap; }

    FontHandle font = -1;
    int32_t editable = 1;

protected:
    char16_t* m_text = nullptr;
    int32_t m_capacity = 0;  // units of room, not counting the NUL after them
    uint8_t m_length = 0;
    uint8_t m_cursor = 0;
    int32_t m_maxLength = UI_FIELD_INITIAL_UNITS;
    CCharMap* m_charMap = nullptr;
};
