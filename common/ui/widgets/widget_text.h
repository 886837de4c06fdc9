#pragma once
// The owned texts of the text-carrying widgets (buttons, static texts,
// labels): a UTF-16 copy with a closing NUL, its line count, and UTF-8 texts
// brought to UTF-16 the way every widget does it.

#include <cstdint>

constexpr char16_t UI_LINE_FEED = u'\n';
// UTF-8 texts are converted into a buffer of this many units, so at most
// one less reaches the widget.
constexpr int32_t UI_TEXT_BUFFER_UNITS = 256;

// Frees *text and puts a copy of (source, length) with a NUL in its place;
// a null source or a length below 1 leaves no text (null, length 0), as does
// a copy for which there is no memory. Returns the new length.
int32_t uiReplaceText(char16_t** text, int32_t* textLength, const char16_t* source, int32_t length);
// 1 + the number of line feeds (1 for an empty text).
int32_t uiCountLines(const char16_t* text, int32_t length);
// 1 when the text holds a line feed.
int32_t uiHasLineFeed(const char16_t* text, int32_t length);
// A NUL-terminated UTF-8 text into the buffer (cut at 255 units, or at the
// first invalid sequence); a null text gives an empty one. Returns the units.
int32_t uiUtf8ToText(const char* utf8, char16_t (&buffer)[UI_TEXT_BUFFER_UNITS]);
