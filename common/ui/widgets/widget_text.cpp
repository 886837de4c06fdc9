#include "common/ui/widgets/widget_text.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/platform/platform.h"

int32_t uiReplaceText(char16_t** text, int32_t* textLength, const char16_t* source, int32_t length) {
    // The copy is made before the old text goes: the new one may be part of it.
    char16_t* copy = nullptr;
    if (source && length >= 1) {
        copy = new (std::nothrow) char16_t[static_cast<size_t>(length) + 1];
        if (copy) {
            std::copy(source, source + length, copy);
            copy[length] = 0;
        } else {
            platDebugPrint("widget text: no memory for %d units\n", length);
        }
    }
    delete[] *text;
    *text = copy;
    *textLength = copy ? length : 0;
    return *textLength;
}

int32_t uiCountLines(const char16_t* text, int32_t length) {
    if (!text || length < 1) return 1;
    return 1 + static_cast<int32_t>(std::count(text, text + length, UI_LINE_FEED));
}

int32_t uiHasLineFeed(const char16_t* text, int32_t length) {
    return text && length > 0 && std::find(text, text + length, UI_LINE_FEED) != text + length ? 1 : 0;
}

int32_t uiUtf8ToText(const char* utf8, char16_t (&buffer)[UI_TEXT_BUFFER_UNITS]) {
    if (!utf8) {
        buffer[0] = 0;
        return 0;
    }
    // No more bytes than the buffer's units could ever come from.
    const size_t bytes = strnlen(utf8, 4 * UI_TEXT_BUFFER_UNITS);
    return platUtf8ToUtf16(utf8, static_cast<int>(bytes), buffer, UI_TEXT_BUFFER_UNITS);
}
