/*
 * Carries debug text to a capture sink and to stderr, keeps a last error code per thread, and
 * converts between UTF-16 and UTF-8. Debug text in either encoding ends in hostDebugOutput, which
 * hands UTF-8 to the sink and then prints it when the DEBUG setting is non-zero. hostMessageBox
 * takes the same route after its line to the terminal. The converters are strict and report bad
 * input as false, leaving the caller to choose what happens then.
 */
#include "host/host_debug.h"

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "host/host_settings.h"

namespace {
std::mutex gSinkMutex;
// Empty when nobody captures; read and replaced only under gSinkMutex.
std::function<void(const std::string&)> gSink;
thread_local uint32_t tLastError = 0;
}  // namespace

void hostSetDebugSink(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> lock(gSinkMutex);
    gSink = std::move(sink);
}

void hostDebugOutput(const char16_t* text) {
    if (!text) return;
    std::string utf8;
    if (!hostUtf16ToUtf8(text, utf8)) utf8 = "(undecodable debug text)";
    {
        // The sink runs with the mutex held, so calls from several threads arrive one at a time.
        // It must not write debug text or install a sink itself, since that would lock the same
        // non-recursive mutex again.
        std::lock_guard<std::mutex> lock(gSinkMutex);
        if (gSink) gSink(utf8);
    }
    if (hostSettingInt("DEBUG", 0)) {
        std::fputs(utf8.c_str(), stderr);
        std::fflush(stderr);
    }
}

bool hostDebugEnabled() {
    {
        std::lock_guard<std::mutex> lock(gSinkMutex);
        if (gSink) return true;
    }
    return hostSettingInt("DEBUG", 0) != 0;
}

void hostDebugOutputUtf8(const std::string& text) {
    std::u16string u;
    // Text that is not valid UTF-8 is dropped, and an embedded NUL ends the output, because the
    // call takes a NUL-terminated string.
    if (hostUtf8ToUtf16(text, u)) hostDebugOutput(u.c_str());
}

uint32_t hostGetLastError() { return tLastError; }
void hostSetLastError(uint32_t code) { tLastError = code; }

// Several errno values share one device code and unlisted ones become the general failure, so the
// result cannot be mapped back.
uint32_t hostErrorFromErrno(int err) {
    switch (err) {
        case 0: return HOST_ERROR_SUCCESS;
        case ENOENT: return HOST_ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return HOST_ERROR_PATH_NOT_FOUND;
        case EMFILE:
        case ENFILE: return HOST_ERROR_TOO_MANY_OPEN_FILES;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR: return HOST_ERROR_ACCESS_DENIED;
        case EBADF: return HOST_ERROR_INVALID_HANDLE;
        case ENOMEM: return HOST_ERROR_NOT_ENOUGH_MEMORY;
        case EEXIST: return HOST_ERROR_FILE_EXISTS;
        case EINVAL: return HOST_ERROR_INVALID_PARAMETER;
        case ENOSPC:
        case EDQUOT: return HOST_ERROR_DISK_FULL;
        case ENAMETOOLONG: return HOST_ERROR_FILENAME_EXCED_RANGE;
        case ENOTEMPTY: return HOST_ERROR_DIR_NOT_EMPTY;
        default: return HOST_ERROR_GEN_FAILURE;
    }
}

bool hostUtf16ToUtf8(const char16_t* text, std::string& out) {
    out.clear();
    for (size_t i = 0; text[i]; ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            // A high surrogate at the end of the text reads the NUL here, which fails the range
            // test, so nothing past the end is read. D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            uint32_t lo = text[i + 1];
            if (lo < 0xDC00 || lo > 0xDFFF) return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return true;
}

bool hostUtf8ToUtf16(const std::string& text, std::u16string& out) {
    out.clear();
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    for (size_t i = 0; i < n;) {
        uint32_t c = s[i];
        size_t len;
        // Smallest value that needs this many bytes: C0 80 decodes to 0, below 0x80, and is
        // refused as overlong.
        uint32_t min;
        if (c < 0x80) {
            len = 1, min = 0;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2, min = 0x80, c &= 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, min = 0x800, c &= 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, min = 0x10000, c &= 0x07;
        } else {
            return false;
        }
        // Checked before the continuation bytes are read, so a sequence cut off at the end fails
        // instead of running past the text.
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        if (c >= 0x10000) {
            // 0x1F600 less 0x10000 is 0xF600: the upper ten bits 0x3D give D83D, the lower ten
            // 0x200 give DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += len;
    }
    return true;
}

void hostTerminalLine(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

void hostMessageBox(const char16_t* text, const char16_t* title, uint32_t flags) {
    std::string body, caption;
    if (text) hostUtf16ToUtf8(text, body);
    if (title) hostUtf16ToUtf8(title, caption);
    std::string line = (flags & HOST_MB_ICONHAND) ? "message box (stop): " : "message box: ";
    line += caption + ": " + body;
    hostTerminalLine(line);
    hostDebugOutputUtf8(line + "\n");
}
