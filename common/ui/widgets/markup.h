#pragma once
// The segment markup of button and label texts. A text may mark up to three
// segments, each written as an ampersand, one of the letters p, b or s, the
// segment's characters and a closing ampersand; the p and b segments (in
// that order) stand before the plain text and the s segment after it:
// "&pNo.&5&skm&" is the p segment "No.", the plain text "5" and the s
// segment "km". Each marked segment is drawn in its own font and colour
// around the plain text (a number with its label and unit).

#include <cstdint>

// Starts are indices into the text; a length of 0 means the segment is
// absent. The order is the one every widget keeps them in.
struct UiMarkup {
    int32_t plainStart;
    int32_t plainLength;
    int32_t pStart;
    int32_t sStart;
    int32_t bStart;
    int32_t pLength;
    int32_t sLength;
    int32_t bLength;
};

// Parses the text. A segment without its closing ampersand is not
// recognised (its start is kept, its length stays 0) and ends the scan; an
// ampersand followed by any other letter is plain text. The plain text is
// the part after the last closing ampersand of the p or b segment, shortened
// by three characters of markup per segment. A null text parses as empty.
void uiParseMarkup(const char16_t* text, int32_t length, UiMarkup* markup);

// The characters of a segment (start, length) inside the text, cut to the
// text so that odd markup (a letter used twice) never reaches past it.
// Returns the length, 0 for an empty or absent segment.
int32_t uiMarkupSlice(const char16_t* text, int32_t textLength, int32_t start, int32_t length,
                      const char16_t** slice);
