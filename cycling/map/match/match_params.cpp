#include "cycling/map/match/match_params.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "common/platform/platform.h"

std::string theMatchParamsPath = "\\sd card\\pconfig.ini";

void mapSetMatchParamsRoot(const char* dataRoot) {
    theMatchParamsPath = dataRoot ? dataRoot : "";
    theMatchParamsPath += "\\pconfig.ini";
}

void mapCopyMatchResult(MatchResult* out, const MatchResult& in) { *out = in; }

namespace {

// A line is read into 256 bytes: at most 255 characters, up to and with its
// line feed; longer lines go on in the next read.
constexpr size_t kLineChars = 255;

enum class ParamKind { Text, U8, U16, U32, Real };

struct ParamLine {
    const char* key;
    ParamKind kind;
    size_t offset;  // into MatchParams; unused for Text
    // 0 would divide by zero or switch the search off: refused.
    bool nonZero;
};

#define PARAM(name, kind, nonZero) {"[" #name "]", ParamKind::kind, offsetof(MatchParams, name), nonZero}

const ParamLine kLines[MAP_MATCH_PARAM_LINES] = {
    {"[DEBUG_GPS_FILE]", ParamKind::Text, 0, false},
    PARAM(PDB_LEVEL, U8, false),
    PARAM(GET_RANGE, U16, true),
    PARAM(N_HIS_MAX, U16, false),
    PARAM(PASS_LENGTH, U32, false),
    PARAM(MAX_LENGTH, U32, false),
    PARAM(DEBUG_WAYS_NUM, U16, false),
    PARAM(IDEN_ANGLE_TH, U16, true),
    PARAM(IDEN_DIST_TH, U32, true),
    PARAM(DIST_RATIO, Real, false),
    PARAM(ANGLE_RATIO, Real, false),
    PARAM(OLD_RATIO_HEAD, Real, false),
    PARAM(NEW_RATIO_HEAD, Real, false),
    PARAM(MAX_RANGE, U32, false),
    PARAM(MAX_CHECK_TIME, U32, false),
    PARAM(ABSOLUTE_MAX_AVG, U32, false),
    PARAM(ABSOLUTE_MIN_AVG, U32, false),
    PARAM(SHIFT_MAX_LENGTH, U32, false),
    PARAM(SHIFT_MAX_TIME, U32, false),
    PARAM(SIMILAR_ANGLE, U32, false),
    PARAM(BIG_RELATIVE, U32, false),
    PARAM(MID_RELATIVE, U32, false),
    PARAM(SMALL_RELATIVE, U32, false),
    PARAM(MAX_SHIFT_SAVE, U32, false),
    PARAM(STOP_JUDGE, U16, false),
    PARAM(STOP_LENGTH, U8, false),
};

#undef PARAM

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The next line of the text into line (NUL-terminated); false at the end.
bool mapReadConfigLine(const char* text, size_t size, size_t* pos, char (&line)[kLineChars + 1]) {
    if (*pos >= size) return false;
    size_t n = 0;
    while (n < kLineChars && *pos < size) {
        const char c = text[(*pos)++];
        line[n++] = c;
        if (c == '\n') break;
    }
    line[n] = 0;
    return true;
}

// The token at *pos: up to the first separator or the end of the line. The
// next one starts one past that separator, so a second blank makes an empty
// token. Null when *pos is at the end of the line.
const char* mapNextToken(const char* line, size_t* pos, char (&token)[kLineChars + 1]) {
    if (!line[*pos]) return nullptr;
    size_t n = 0;
    while (line[*pos] && !isSeparator(line[*pos])) token[n++] = line[(*pos)++];
    token[n] = 0;
    if (line[*pos]) ++*pos;
    return token;
}

// A whole number as the C library's atoi reads it, held at the 32-bit range.
int32_t wholeValue(const char* text) {
    const long long v = std::strtoll(text, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

void refuse(const char* key, const char* value) {
    platDebugPrint("pconfig.ini: %s %s refused, the default stays\n", key, value);
}

// Stores one value in its field, truncated to the field's width.
void storeValue(const ParamLine& line, const char* value, MatchParams* params) {
    uint8_t* field = reinterpret_cast<uint8_t*>(params) + line.offset;
    if (line.kind == ParamKind::Text) return;  // a debug feed the matcher does not use
    if (line.kind == ParamKind::Real) {
        const double v = std::atof(value);
        if (!std::isfinite(v)) return refuse(line.key, value);
        std::memcpy(field, &v, sizeof v);
        return;
    }
    const uint32_t whole = static_cast<uint32_t>(wholeValue(value));
    switch (line.kind) {
        case ParamKind::U8: {
            const uint8_t v = static_cast<uint8_t>(whole);
            if (line.nonZero && v == 0) return refuse(line.key, value);
            std::memcpy(field, &v, sizeof v);
            break;
        }
        case ParamKind::U16: {
            const uint16_t v = static_cast<uint16_t>(whole);
            if (line.nonZero && v == 0) return refuse(line.key, value);
            std::memcpy(field, &v, sizeof v);
            break;
        }
        default: {
            if (line.nonZero && whole == 0) return refuse(line.key, value);
            std::memcpy(field, &whole, sizeof whole);
            break;
        }
    }
}

}  // namespace

int mapReadMatchParams(MatchParams* params, const char* path) {
    if (!params) return 0;
    if (!path) path = theMatchParamsPath.c_str();
    PlatFile f = platFileOpenUtf8(path, HOST_GENERIC_READ, HOST_FILE_SHARE_READ, HOST_OPEN_EXISTING,
                                  HOST_FILE_ATTRIBUTE_NORMAL);
    if (f == PLAT_INVALID_FILE) return 0;
    // 26 reads of at most 255 characters never look further than this.
    static_assert(MAP_MATCH_PARAM_LINES * kLineChars < 8192);
    char text[MAP_MATCH_PARAM_LINES * kLineChars];
    size_t size = 0;
    for (;;) {
        const uint32_t got = platFileRead(f, text + size, static_cast<uint32_t>(sizeof text - size));
        if (got == 0) break;
        size += got;
        if (size == sizeof text) break;
    }
    platFileClose(f);

    const MatchParams kept = *params;
    char line[kLineChars + 1];
    char key[kLineChars + 1];
    char value[kLineChars + 1];
    size_t at = 0;
    for (const ParamLine& entry : kLines) {
        size_t pos = 0;
        const bool read = mapReadConfigLine(text, size, &at, line) && mapNextToken(line, &pos, key) &&
                          std::strcmp(key, entry.key) == 0 && mapNextToken(line, &pos, value);
        if (!read) {
            *params = kept;
            return 0;
        }
        storeValue(entry, value, params);
    }
    return 1;
}
