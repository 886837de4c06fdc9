/*
 * Each row's text is an array the row owns, replaced through uiReplaceText and freed by the
 * destructor.
 */
#include "common/ui/widgets/list_item.h"

#include "common/ui/widgets/widget_text.h"

CListItem::CListItem() = default;

CListItem::CListItem(const char16_t* text, int32_t length) { SetText(text, length); }

CListItem::~CListItem() { delete[] m_text; }

void CListItem::SetText(const char16_t* text, int32_t length) { uiReplaceText(&m_text, &m_length, text, length); }
