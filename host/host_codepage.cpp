/*
 * Converts whole strings between CP932 and UTF-16 through iconv, with one shared helper serving
 * both directions. UTF-16 passes through that helper as little-endian bytes, so the public
 * functions pack or unpack their code units by hand, low byte first. A failure empties the output
 * and sets this thread's last error.
 */
#include "host/host_codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "host/host_debug.h"

namespace {

// One conversion through a fresh converter: they are cheap to open and not
// safe to share between threads.
bool convert(const char* to, const char* from, const char* in, size_t inBytes, std::string* out) {
    out->clear();
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        hostSetLastError(HOST_ERROR_NOT_SUPPORTED);
        return false;
    }
    std::vector<char> buffer(inBytes * 2 + 16);
    char* src = const_cast<char*>(in);
    size_t left = inBytes;
    bool ok = true;
    while (left > 0) {
        char* dst = buffer.data();
        size_t room = buffer.size();
        // iconv moves src and left past what it consumed, so a full buffer (E2BIG) only means
        // another round with the rest.
        size_t r = iconv(cd, &src, &left, &dst, &room);
        out->append(buffer.data(), dst);
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            ok = false;  // EILSEQ or EINVAL: not text of the source code page, or cut short
            break;
        }
    }
    if (ok) {
        char* dst = buffer.data();
        size_t room = buffer.size();
        // A null input flushes whatever the converter still holds back at the end of the text.
        if (iconv(cd, nullptr, nullptr, &dst, &room) == static_cast<size_t>(-1)) ok = false;
        out->append(buffer.data(), dst);
    }
    iconv_close(cd);
    if (!ok) {
        out->clear();
        hostSetLastError(HOST_ERROR_INVALID_PARAMETER);
    }
    return ok;
}

}  // namespace

bool hostCp932ToUtf16(const char* bytes, size_t length, std::u16string* out) {
    std::string raw;
    out->clear();
    if (!convert("UTF-16LE", "CP932", bytes, length, &raw)) return false;
    out->reserve(raw.size() / 2);
    // Bytes 0x42 0x30 become 0x3042; the uint8_t casts stop a byte above 0x7F from sign-extending
    // into the high half.
    for (size_t i = 0; i + 1 < raw.size(); i += 2)
        out->push_back(static_cast<char16_t>(static_cast<uint8_t>(raw[i]) | (static_cast<uint8_t>(raw[i + 1]) << 8)));
    return true;
}

bool hostUtf16ToCp932(const char16_t* text, size_t length, std::string* out) {
    std::string raw;
    raw.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        raw.push_back(static_cast<char>(text[i] & 0xFF));
        raw.push_back(static_cast<char>(text[i] >> 8));
    }
    return convert("CP932", "UTF-16LE", raw.data(), raw.size(), out);
}
