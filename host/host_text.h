#pragma once
// The system's fonts, text extent and text output, drawn into any RGB565
// buffer. One face stands for the device's system font (a proportional
// gothic that covers kana and kanji); weight 700 and italic are synthesised,
// and a font may be turned counter-clockwise by an escapement, as the
// device's rotated map-label fonts are. Safe to use from several threads.
//
// Metrics follow the device's conventions: a font of height h has a
// character (em) height of h pixels; its cell is taller by the internal
// leading; text is placed by the top-left corner of its cell.

#include <cstdint>

struct HostFont;  // opaque

struct HostFontSpec {
    int height;      // character height in pixels (> 0)
    int weight;      // 400 normal, 700 bold
    bool italic;
    int escapement;  // tenths of a degree, counter-clockwise on screen
};

struct HostFontMetrics {
    int height;           // cell height: ascent + descent
    int ascent;
    int descent;
    int internalLeading;  // cell height minus character height
    int averageWidth;
};

struct HostPixelTarget {
    uint16_t* pixels;  // RGB565
    int width;
    int height;
    int strideBytes;
};

struct HostRect {
    int left;
    int top;
    int right;   // exclusive
    int bottom;  // exclusive
};

// Null when no font face can be loaded (see hostFontFile).
HostFont* hostFontCreate(const HostFontSpec& spec);
// A face from a font file of its own, for tools that draw with several
// faces; null when the file cannot be loaded.
HostFont* hostFontCreateFromFile(const char* path, const HostFontSpec& spec);
bool hostFontHasGlyph(HostFont* font, uint32_t codePoint);
void hostFontDelete(HostFont* font);
void hostFontGetMetrics(HostFont* font, HostFontMetrics* metrics);
// Extent of the text in the font, unrotated: width of the advances and the
// cell height. UTF-16 with an explicit length; false for a null font.
bool hostTextExtent(HostFont* font, const char16_t* text, int length, int* width, int* height);
// Draws with the cell's top-left corner at (x, y) (turned with the font's
// escapement about that point), clipped to the target and to the optional
// rectangle. Edges are smoothed against what is already in the target.
void hostDrawText(const HostPixelTarget& target, HostFont* font, int x, int y, const char16_t* text, int length,
                  uint16_t colour, const HostRect* clip);

struct HostAlphaTarget {
    uint8_t* pixels;  // coverage 0-255
    int width;
    int height;
    int strideBytes;
};

// The text's coverage as hostDrawText places it, kept where it is larger
// than what the target holds, so that runs drawn over each other merge.
void hostDrawTextAlpha(const HostAlphaTarget& target, HostFont* font, int x, int y, const char16_t* text,
                       int length);

// The face file in use: TQ_FONT, else the first installed of the gothic
// faces the project depends on.
const char* hostFontFile();
