/*
 * Splits a marked-up text into index ranges in one left-to-right scan, then derives the plain
 * range from the lengths found; nothing is copied, and uiMarkupSlice turns a range into a pointer
 * and a bounded length.
 */
#include "common/ui/widgets/markup.h"

void uiParseMarkup(const char16_t* text, int32_t length, UiMarkup* markup) {
    if (!markup) return;
    if (!text || length < 0) length = 0;
    *markup = UiMarkup{0, length, 0, 0, 0, 0, 0, 0};
    int32_t i = 0;
    while (i < length) {
        if (text[i] != u'&' || i + 1 >= length) {
            ++i;
            continue;
        }
        int32_t* start = nullptr;
        int32_t* segmentLength = nullptr;
        switch (text[i + 1]) {
            case u'p': start = &markup->pStart, segmentLength = &markup->pLength; break;
            case u'b': start = &markup->bStart, segmentLength = &markup->bLength; break;
            case u's': start = &markup->sStart, segmentLength = &markup->sLength; break;
            default: ++i; continue;
        }
        *start = i + 2;
        // The search starts after the segment's first character, so a closed segment is at least 1
        // long and 0 can mean absent.
        int32_t j = i + 3;
        while (j < length && text[j] != u'&') ++j;
        if (j >= length) break;  // not closed: not a segment, and nothing after it is either
        *segmentLength = j - (i + 2);
        i = j + 1;
    }
    // In "&pNo.&5&skm&" (12 units) p starts at 2 with length 3, so the plain text starts at 6 with
    // 12 - 3 - 3 = 6 units; the s segment takes off 2 + 3 more and leaves 1.
    if (markup->pLength > 0) {
        markup->plainStart = markup->pStart + markup->pLength + 1;
        markup->plainLength = length - markup->pLength - 3;
    }
    if (markup->bLength > 0) {
        markup->plainLength -= markup->bLength + 3;
        markup->plainStart = markup->bStart + markup->bLength + 1;
    }
    if (markup->sLength > 0) markup->plainLength -= markup->sLength + 3;
}

int32_t uiMarkupSlice(const char16_t* text, int32_t textLength, int32_t start, int32_t length,
                      const char16_t** slice) {
    *slice = text;
    if (!text || textLength <= 0 || length <= 0 || start < 0 || start >= textLength) return 0;
    // Subtracting cannot overflow here, as start + length could.
    if (length > textLength - start) length = textLength - start;
    *slice = text + start;
    return length;
}
