/*
 * Keeps an editable line of UTF-16 text with a cursor, and changes it key by key through a
 * character map that the field owns. ApplyKey inserts, deletes or moves the cursor, and
 * CycleVoicedMark swaps the unit before the cursor for a variant. The edits keep the cursor
 * between 0 and the length and the units after the text zero, so the buffer stays terminated.
 */
#include "common/ui/widgets/text_field.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/ui/widgets/ui_program_hooks.h"

namespace {
constexpr Rgb565 kWhite = 0xFFFF;
constexpr Rgb565 kBlack = 0x0000;

// Room for units and the NUL after them, all zero; null without memory.
char16_t* newText(int32_t units) { return new (std::nothrow) char16_t[static_cast<size_t>(units) + 1](); }
}  // namespace

CTextField::CTextField(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t enabled)
    : CWidget(parent, x, y, w, h, enabled) {
    m_text = newText(UI_FIELD_INITIAL_UNITS);
    // The capacity is raised only when there is a buffer, and it leaves out the extra unit for the
    // NUL.
    if (m_text) m_capacity = UI_FIELD_INITIAL_UNITS;
    font = OpenFont(UI_FIELD_FONT);
    m_charMap = new CCharMap;
}

CTextField::~CTextField() {
    delete[] m_text;
    if (font >= 0) CloseFont(font);
    delete m_charMap;
}

void CTextField::Paint(const UiEvent&) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (!GetVisibleClientRect(&x, &y, &w, &h)) return;
    SetColor(kWhite);
    FillRect(x, y, w, h);
    SetColor(kBlack);
    DrawTextClipped(x, y, w, h, m_text, m_length, font);
    int32_t cursorX = 0, cellH = 0;
    // The cursor stands after the width of the units before it. Its height comes from a fixed
    // letter, so it also shows in an empty field.
    MeasureText(m_text, m_cursor, font, &cursorX, nullptr);
    MeasureText(u"A", 1, font, nullptr, &cellH);
    DrawVLine(x + cursorX, y, y + cellH);
}

void CTextField::SetMaxLength(int32_t n) {
    // The length and the cursor are bytes.
    m_maxLength = std::min(n, UI_FIELD_MAX_UNITS);
    if (m_maxLength <= UI_FIELD_INITIAL_UNITS) return;
    // The new buffer is obtained before the old one is freed, so a failure leaves the text intact.
    // On success the text is dropped, not copied; a limit that needs no new buffer keeps it.
    char16_t* text = newText(m_maxLength);
    if (!text) {
        // Without memory the field keeps the room it has.
        m_maxLength = m_capacity;
        return;
    }
    delete[] m_text;
    m_text = text;
    m_capacity = m_maxLength;
    m_length = 0;
    m_cursor = 0;
}

void CTextField::SetMode(uint8_t mode) {
    if (m_charMap) m_charMap->mode = mode;
}

void CTextField::Clear() {
    if (m_text) std::memset(m_text, 0, (static_cast<size_t>(m_capacity) + 1) * sizeof(char16_t));
    m_length = 0;
    m_cursor = 0;
    Invalidate();
}

void CTextField::SetCharMap(CCharMap* map) {
    // Setting the map already held must do nothing, as the delete below would free it. The field
    // takes ownership, so the map has to come from new.
    if (map == m_charMap) return;
    delete m_charMap;
    m_charMap = map;
}

int32_t CTextField::ApplyKey(int32_t key) {
    const bool editingKey = key == UI_EDIT_DELETE || key == UI_EDIT_LEFT || key == UI_EDIT_RIGHT;
    if (!editable || !m_text || !m_charMap) return 0;
    // A full field still accepts delete and cursor moves, but nothing that adds a unit.
    if (m_length >= std::min(m_maxLength, m_capacity) && !editingKey) return 0;
    if (!uiIsInputMode(m_charMap->mode)) return 0;
    const char16_t c = m_charMap->CharForKey(key);

    switch (key) {
        case UI_EDIT_DELETE:
            if (m_length == 0) break;
            if (m_cursor >= m_length) {
                m_text[--m_length] = 0;
                m_cursor = m_length;
            } else {
                if (m_cursor == 0) return 0;
                // Removes the unit before the cursor: ABCD with the cursor at 2 becomes ACDD, then
                // the last unit is zeroed to give ACD with the cursor at 1.
                std::memmove(m_text + m_cursor - 1, m_text + m_cursor,
                             static_cast<size_t>(m_length - m_cursor) * sizeof(char16_t));
                m_text[--m_length] = 0;
                --m_cursor;
            }
            break;
        case UI_EDIT_SPACE:
        case UI_EDIT_HYPHEN:
            m_text[m_length++] = key == UI_EDIT_SPACE ? u' ' : u'-';
            m_cursor = m_length;
            break;
        case UI_EDIT_LEFT:
            if (m_cursor == 0) return 0;
            --m_cursor;
            break;
        case UI_EDIT_RIGHT:
            if (m_cursor >= m_length) return 0;
            ++m_cursor;
            break;
        default: break;
    }
    if (c != 0) {
        // Opens a place at the cursor: AC with the cursor at 1 and a B becomes ABC with the cursor
        // at 2.
        std::memmove(m_text + m_cursor + 1, m_text + m_cursor,
                     static_cast<size_t>(m_length - m_cursor) * sizeof(char16_t));
        m_text[m_cursor] = c;
        ++m_length;
        ++m_cursor;
    }
    Invalidate();
    return 1;
}

int32_t CTextField::CycleVoicedMark() {
    if (m_cursor == 0 || !m_text || !theKanaVariantHook) return 0;
    const bool katakana = GetMode() == UI_INPUT_KATAKANA;
    char16_t unit = m_text[m_cursor - 1];
    // The hook is asked with the unit shifted down in katakana mode, and its answer is shifted
    // back up. An answer of 0 leaves the text as it was.
    if (katakana) unit = static_cast<char16_t>(unit - UI_KATAKANA_OFFSET);
    char16_t variant = theKanaVariantHook(unit);
    if (variant == 0) return 0;
    if (katakana) variant = static_cast<char16_t>(variant + UI_KATAKANA_OFFSET);
    m_text[m_cursor - 1] = variant;
    Invalidate();
    return 1;
}
