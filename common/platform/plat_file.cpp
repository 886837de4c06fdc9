/*
 * Puts UTF-8 paths and text in front of the host's UTF-16 file and debug calls. An open converts
 * the path strictly and stops before the host call if that fails, while debug text takes the
 * lenient conversion. Read and write reduce the host's outcome to a byte count, and seek reduces
 * it to a position or -1.
 */
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/platform/platform.h"
#include "host/host_debug.h"

namespace {
// Strict conversion for paths: unlike the general conversion, a path that
// would be cut short or changed (invalid or overlong forms, a NUL, too many
// units) must fail rather than name another file.
bool pathToUtf16(const char* path, char16_t* out, int capacity) {
    const auto* s = reinterpret_cast<const uint8_t*>(path);
    int len = 0;
    while (s[len]) ++len;
    int count = 0;
    for (int pos = 0; pos < len;) {
        uint32_t cp;
        int n = platUtf8Decode(s + pos, len - pos, &cp);
        if (n == 0) return false;
        static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        // The decoder accepts overlong forms, so n selects the smallest code point that length may
        // carry: C0 AF decodes to 0x2F with n = 2, below 0x80, and fails.
        if (cp < kMin[n] || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        int w = platCodePointToUtf16(cp, out + count, capacity - 1 - count);
        if (w == 0) return false;
        count += w;
        pos += n;
    }
    out[count] = 0;
    return true;
}
}  // namespace

PlatFile platFileOpenUtf8(const char* path, uint32_t access, uint32_t share, uint32_t creation,
                          uint32_t attributes) {
    char16_t wide[PLAT_MAX_PATH];
    if (!path || !pathToUtf16(path, wide, PLAT_MAX_PATH)) {
        hostSetLastError(HOST_ERROR_INVALID_NAME);
        return PLAT_INVALID_FILE;
    }
    return hostFileOpen(wide, access, share, creation, attributes);
}

void platFileClose(PlatFile file) { hostFileClose(file); }

uint32_t platFileRead(PlatFile file, void* buffer, uint32_t count) {
    // Starts at 0 because the host call's own result is dropped and this count is all the caller
    // gets.
    uint32_t done = 0;
    hostFileRead(file, buffer, count, &done);
    return done;
}

uint32_t platFileWrite(PlatFile file, const void* buffer, uint32_t count) {
    uint32_t done = 0;
    hostFileWrite(file, buffer, count, &done);
    return done;
}

int32_t platFileSeek(PlatFile file, int32_t offset, int origin) {
    int64_t pos = hostFileSeek(file, offset, origin);
    // Positions past INT32_MAX also give -1, although the host seek has already been made.
    if (pos < 0 || pos > INT32_MAX) return -1;
    return static_cast<int32_t>(pos);
}

void platDebugPrint(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // A result of 512 bytes or more is dropped whole, not printed cut short.
    if (n < 0 || n >= static_cast<int>(sizeof text)) text[0] = 0;
    char16_t wide[1024];
    platUtf8ToUtf16(text, static_cast<int>(std::strlen(text)), wide, 1024);
    hostDebugOutput(wide);
}

void platLogLastError(const char* text) {
    platDebugPrint("%s : GetLastError no (%d)\n", text ? text : "", static_cast<int>(hostGetLastError()));
}
