#pragma once
// Rows of the toolkit's lists. A row owns a copy of its text and carries the
// selected flag, which the list keeps set on its selected row only. The list
// that a row is added to owns it from then on.

#include <cstdint>

class CListItem {
public:
    // An empty row: no text, not selected.
    CListItem();
    // A copy of the text (length units; null or a length below 1 gives an
    // empty row), not selected.
    CListItem(const char16_t* text, int32_t length);
    virtual ~CListItem();  // frees the text

    CListItem(const CListItem&) = delete;
    CListItem& operator=(const CListItem&) = delete;

    // Replaces the text with a copy (which may be taken from the row's own text).
    void SetText(const char16_t* text, int32_t length);
    void SetSelected(int32_t flag) { m_selected = flag; }

    const char16_t* GetText() const { return m_text; }  // NUL-terminated, or null
    int32_t GetLength() const { return m_length; }
    int32_t IsSelected() const { return m_selected; }

protected:
    char16_t* m_text = nullptr;
    int32_t m_length = 0;
    int32_t m_selected = 0;
};

constexpr int32_t UI_ROW_STYLE_WORDS = 5;

// The row that list pages and screens add: a text and the five style words
// of the page that made it (the paged list draws in its own colours).
class CMarkupListItem : public CListItem {
public:
    CMarkupListItem() = default;
    CMarkupListItem(const char16_t* text, int32_t length) : CListItem(text, length) {}

    uint32_t style[UI_ROW_STYLE_WORDS] = {};
};

// Kinds of box-list rows.
enum : uint8_t {
    UI_BOXROW_CAPTION = 0,  // caption picture only
    UI_BOXROW_VALUE = 1,    // a button picture with a small value box after it
    UI_BOXROW_LEVEL = 2,    // a level bar
};

// A row of the box list: a caption picture over a line and, below it, a
// button picture with a value box or a level bar. The owner sets every
// field after construction, and the value and enabled flag of a row with a
// value box before it is drawn.
class CBoxListItem : public CMarkupListItem {
public:
    CBoxListItem() = default;

    uint8_t kind = UI_BOXROW_CAPTION;
    int32_t level = 0;  // 0 to 100: the filled share of the level bar
    int32_t captionSet = -1;
    int32_t captionImage = -1;  // 0 counts as no caption
    int32_t buttonSet = -1;
    int32_t buttonImage = -1;     // drawn as buttonImage + 1 while pressed
    int32_t valueBoxSet = -1;
    int32_t valueBoxFirst = -1;   // left end, middle, right end; the same three + 3 while hit
    int32_t unitImage = -1;       // in the value box's set, after the value
    int32_t valueBoxWidth = -1;
    int32_t value = 0;            // shown as two digits at least
    int32_t valueEnabled = 0;
};
