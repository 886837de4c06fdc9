/*
 * Converts UTF-8 to UTF-16 one code point at a time, compares counted UTF-16 strings and searches
 * sorted arrays. The string conversion feeds each decoded code point to the encoder and stops when
 * either returns 0. Nothing here keeps state.
 */
#include "common/platform/platform.h"

// Checks only the bit patterns, so overlong forms and surrogates pass; pathToUtf16 adds its own
// range test for that reason. On failure *codePoint is not written.
int platUtf8Decode(const uint8_t* bytes, int available, uint32_t* codePoint) {
    if (available < 1) return 0;
    uint8_t b0 = bytes[0];
    int len;
    uint32_t cp;
    if (b0 < 0x80) {
        *codePoint = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07;
    } else {
        return 0;
    }
    // Tested before the continuation bytes are read, so a sequence cut off at the end never reads
    // past the buffer.
    if (available < len) return 0;
    for (int i = 1; i < len; ++i) {
        if ((bytes[i] & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (bytes[i] & 0x3F);
    }
    *codePoint = cp;
    return len;
}

int platCodePointToUtf16(uint32_t codePoint, char16_t* out, int room) {
    if (room < 1) return 0;
    if (codePoint < 0x10000) {
        out[0] = static_cast<char16_t>(codePoint);
        return 1;
    }
    if (room < 2) return 0;
    uint32_t v = codePoint - 0x10000;
    out[0] = static_cast<char16_t>(0xD800 | ((v >> 10) & 0x3FF));
    // The unreduced code point serves here because 0x10000 has its low ten bits clear: 0x1F600
    // gives D83D DE00.
    out[1] = static_cast<char16_t>(0xDC00 | (codePoint & 0x3FF));
    return 2;
}

int platUtf8ToUtf16(const char* bytes, int length, char16_t* out, int capacity) {
    if (capacity < 1) return 0;
    const auto* s = reinterpret_cast<const uint8_t*>(bytes);
    int pos = 0, count = 0;
    while (pos < length) {
        uint32_t cp;
        int n = platUtf8Decode(s + pos, length - pos, &cp);
        if (n == 0) break;
        pos += n;
        char16_t units[2];
        int w = platCodePointToUtf16(cp, units, capacity - count);
        // One unit always stays free for the terminator.
        if (w == 0 || count + w >= capacity) break;
        for (int i = 0; i < w; ++i) out[count + i] = units[i];
        count += w;
    }
    out[count] = 0;
    return count;
}

// Orders by unit value, with no locale or case rules. If the clipped parts match, the shorter
// comes first: "ab" against "abc" gives -1 with limit 3, but 0 with limit 2.
int platCompareUtf16N(const char16_t* a, int lengthA, const char16_t* b, int lengthB, int limit) {
    int la = lengthA < limit ? lengthA : limit;
    int lb = lengthB < limit ? lengthB : limit;
    if (la < 0) la = 0;
    if (lb < 0) lb = 0;
    int n = la < lb ? la : lb;
    for (int i = 0; i < n; ++i) {
        uint16_t ua = static_cast<uint16_t>(a[i]), ub = static_cast<uint16_t>(b[i]);
        if (ua != ub) return ua > ub ? 1 : -1;
    }
    return la < lb ? -1 : la > lb ? 1 : 0;
}

int platCompareUtf16(const char16_t* a, int lengthA, const char16_t* b, int lengthB) {
    int longest = lengthA > lengthB ? lengthA : lengthB;
    return platCompareUtf16N(a, lengthA, b, lengthB, longest);
}

// The array must be sorted ascending in the order compare uses, and compare gets the key first.
// Among equal elements, whichever is probed first is returned.
const void* platBinarySearch(const void* key, const void* base, int count, int elementSize, PlatCompareProc compare) {
    if (count <= 0 || elementSize <= 0) return nullptr;
    // Signed 64-bit bounds: high may become -1 without wrapping.
    int64_t low = 0, high = static_cast<int64_t>(count) - 1;
    const auto* bytes = static_cast<const uint8_t*>(base);
    while (low <= high) {
        int64_t middle = (low + high) / 2;
        const void* element = bytes + middle * elementSize;
        int r = compare(key, element);
        if (r == 0) return element;
        if (r < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return nullptr;
}
