#include "cycling/app/qr/qr_encoder.h"

#include <array>
#include <climits>
#include <cstring>

namespace {

// Error-correction codewords per block and number of blocks, per level
// (L, M, Q, H) and version (index 0 unused).
constexpr int8_t kEcPerBlock[4][41] = {
    {0, 7, 10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
     28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {0, 10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
     26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28},
    {0, 13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30,
     28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {0, 17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28,
     30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
};
constexpr int8_t kBlocks[4][41] = {
    {0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 4, 4, 4, 4, 4, 6, 6, 6, 6, 7, 8,
     8, 9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25},
    {0, 1, 1, 1, 2, 2, 4, 4, 4, 5, 5, 5, 8, 9, 9, 10, 10, 11, 13, 14, 16,
     17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49},
    {0, 1, 1, 2, 2, 4, 4, 6, 6, 8, 8, 8, 10, 12, 16, 12, 17, 16, 18, 21, 20,
     23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68},
    {0, 1, 1, 2, 4, 4, 4, 5, 6, 8, 8, 11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
     25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81},
};

// Modules left for codewords once every function pattern is drawn.
constexpr int32_t rawDataModules(int32_t version) {
    int32_t modules = (16 * version + 128) * version + 64;
    if (version >= 2) {
        const int32_t n = version / 7 + 2;
        modules -= (25 * n - 10) * n - 55;
        if (version >= 7) modules -= 36;
    }
    return modules;
}
static_assert(rawDataModules(1) / 8 == 26 && rawDataModules(40) / 8 == QR_MAX_CODEWORDS);

struct GaloisTables {
    uint8_t exp[512];
    uint8_t log[256];
};

constexpr GaloisTables makeGalois() {
    GaloisTables t{};
    uint32_t v = 1;
    for (int i = 0; i < 255; ++i) {
        t.exp[i] = static_cast<uint8_t>(v);
        t.log[v] = static_cast<uint8_t>(i);
        v <<= 1;
        if (v & 0x100) v ^= 0x11D;
    }
    for (int i = 255; i < 512; ++i) t.exp[i] = t.exp[i - 255];
    return t;
}
constexpr GaloisTables kGf = makeGalois();

inline uint8_t gfMul(uint8_t a, uint8_t b) { return a && b ? kGf.exp[kGf.log[a] + kGf.log[b]] : 0; }

constexpr std::array<int8_t, 256> makeAlphanumeric() {
    std::array<int8_t, 256> t{};
    for (auto& v : t) v = -1;
    const char chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
    for (int i = 0; i < 45; ++i) t[static_cast<uint8_t>(chars[i])] = static_cast<int8_t>(i);
    return t;
}
constexpr std::array<int8_t, 256> kAlphanumeric = makeAlphanumeric();

bool isKanjiPair(uint8_t a, uint8_t b) {
    if (!((a >= 0x81 && a <= 0x9F) || (a >= 0xE0 && a <= 0xEB)) || b < 0x40) return false;
    if (a == 0x9F && b > 0xFC) return false;
    if (a == 0xEB && b > 0xBF) return false;
    return true;
}

int32_t classOf(uint8_t c) {
    if (c >= '0' && c <= '9') return QR_MODE_NUMERIC;
    return kAlphanumeric[c] >= 0 ? QR_MODE_ALPHANUMERIC : QR_MODE_BYTE;
}

constexpr int32_t kGroupFirst[3] = {1, 10, 27};
constexpr int32_t kGroupLast[3] = {9, 26, 40};

}  // namespace

bool qrBlockLayout(int32_t version, int32_t level, QrBlockLayout* out) {
    if (version < 1 || version > QR_MAX_VERSION || level < 0 || level > 3 || !out) return false;
    const int32_t total = rawDataModules(version) / 8;
    const int32_t blocks = kBlocks[level][version];
    const int32_t ec = kEcPerBlock[level][version];
    *out = {total, total - ec * blocks, ec, blocks, blocks - total % blocks, total / blocks - ec};
    return true;
}

int32_t qrCountBits(int32_t mode, int32_t version) {
    static constexpr int8_t bits[4][3] = {{10, 12, 14}, {9, 11, 13}, {8, 16, 16}, {8, 10, 12}};
    const int32_t group = version <= 9 ? 0 : version <= 26 ? 1 : 2;
    return mode >= 0 && mode < 4 ? bits[mode][group] : 0;
}

int32_t qrAlignmentCentres(int32_t version, int32_t out[7]) {
    if (version < 2 || version > QR_MAX_VERSION) return 0;
    const int32_t n = version / 7 + 2;
    const int32_t size = version * 4 + 17;
    const int32_t step = version == 32 ? 26 : (version * 4 + n * 2 + 1) / (n * 2 - 2) * 2;
    out[0] = 6;
    for (int32_t i = n - 1, at = size - 7; i >= 1; --i, at -= step) out[i] = at;
    return n;
}

uint32_t qrFormatBits(int32_t level, int32_t mask) {
    static constexpr uint32_t levelBits[4] = {1, 0, 3, 2};
    const uint32_t data = levelBits[level & 3] << 3 | static_cast<uint32_t>(mask & 7);
    uint32_t rem = data;
    for (int i = 0; i < 10; ++i) rem = (rem << 1) ^ ((rem >> 9) * 0x537);
    return (data << 10 | (rem & 0x3FF)) ^ 0x5412;
}

uint32_t qrVersionBits(int32_t version) {
    uint32_t rem = static_cast<uint32_t>(version);
    for (int i = 0; i < 12; ++i) rem = (rem << 1) ^ ((rem >> 11) * 0x1F25);
    return static_cast<uint32_t>(version) << 12 | (rem & 0xFFF);
}

namespace {

constexpr bool maskInverts(int32_t mask, int32_t i, int32_t j) {
    switch (mask) {
    case 0: return (i + j) % 2 == 0;
    case 1: return i % 2 == 0;
    case 2: return j % 3 == 0;
    case 3: return (i + j) % 3 == 0;
    case 4: return (i / 2 + j / 3) % 2 == 0;
    case 5: return (i * j) % 2 + (i * j) % 3 == 0;
    case 6: return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    case 7: return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
    default: return false;
    }
}

}  // namespace

bool qrMaskInverts(int32_t mask, int32_t i, int32_t j) { return maskInverts(mask, i, j); }

namespace {

// Runs of five or more, and finder-like patterns, along one line of colours.
int32_t lineScore(const uint8_t* line, int32_t size) {
    int32_t score = 0;
    int32_t run = 1;
    for (int32_t k = 1; k <= size; ++k) {
        if (k < size && line[k] == line[k - 1]) {
            ++run;
            continue;
        }
        if (run >= 5) score += run - 2;
        run = 1;
    }
    // A window of 15 modules: four before the pattern, the pattern's seven,
    // four after; beyond the edges the modules count as light.
    constexpr uint32_t kPatternMask = 0x7F0, kPattern = 0x5D0, kBefore = 0x7800, kAfter = 0xF;
    uint32_t window = 0;
    for (int32_t t = -4; t < size + 4; ++t) {
        window = ((window << 1) | (t >= 0 && t < size ? line[t] : 0u)) & 0x7FFF;
        const int32_t start = t - 10;
        if (start < 0 || start + 7 > size) continue;
        if ((window & kPatternMask) == kPattern && (!(window & kBefore) || !(window & kAfter))) score += 40;
    }
    return score;
}

}  // namespace

int32_t qrPenalty(const uint8_t* modules, int32_t size, int32_t stride) {
    if (!modules || size <= 0 || size > QR_MAX_SIZE || stride < size) return 0;
    uint8_t line[QR_MAX_SIZE];
    int32_t score = 0;
    for (int32_t l = 0; l < size; ++l) {
        for (int32_t k = 0; k < size; ++k) line[k] = modules[k * stride + l] & 1;  // row l
        score += lineScore(line, size);
        const uint8_t* column = modules + l * stride;
        for (int32_t k = 0; k < size; ++k) line[k] = column[k] & 1;
        score += lineScore(line, size);
    }
    int32_t lightCount = 0;
    for (int32_t x = 0; x < size; ++x) {
        const uint8_t* a = modules + x * stride;
        const uint8_t* b = a + stride;
        for (int32_t y = 0; y < size; ++y) {
            const int32_t c = a[y] & 1;
            lightCount += !c;
            if (x + 1 < size && y + 1 < size && c == (a[y + 1] & 1) && c == (b[y] & 1) && c == (b[y + 1] & 1))
                score += 3;
        }
    }
    const int32_t percent = static_cast<int32_t>(static_cast<int64_t>(lightCount) * 100 / (size * size));
    const int32_t off = percent > 50 ? percent - 50 : 50 - percent;
    return score + 10 * (off / 5);
}

CQrEncoder::CQrEncoder() {
    std::memset(m_matrix, 0, sizeof m_matrix);
    std::memset(m_data, 0, sizeof m_data);
    std::memset(m_segmentMode, 0, sizeof m_segmentMode);
    std::memset(m_segmentLength, 0, sizeof m_segmentLength);
    std::memset(m_codewords, 0, sizeof m_codewords);
    std::memset(m_block, 0, sizeof m_block);
    std::memset(m_remainder, 0, sizeof m_remainder);
}

// ---- Segments ---------------------------------------------------------------

int32_t CQrEncoder::SegmentBits(int32_t mode, int32_t length, int32_t version) const {
    int32_t bits = 4 + qrCountBits(mode, version);
    switch (mode) {
    case QR_MODE_NUMERIC: return bits + 10 * (length / 3) + (length % 3 == 1 ? 4 : length % 3 == 2 ? 7 : 0);
    case QR_MODE_ALPHANUMERIC: return bits + 11 * (length / 2) + 6 * (length % 2);
    case QR_MODE_BYTE: return bits + 8 * length;
    default: return bits + 13 * (length / 2);
    }
}

void CQrEncoder::RemoveSegment(int32_t i) {
    const size_t after = static_cast<size_t>(m_segmentCount - i - 1);
    std::memmove(&m_segmentMode[i], &m_segmentMode[i + 1], after * sizeof m_segmentMode[0]);
    std::memmove(&m_segmentLength[i], &m_segmentLength[i + 1], after * sizeof m_segmentLength[0]);
    --m_segmentCount;
}

void CQrEncoder::Classify(const uint8_t* data, int32_t length) {
    m_segmentCount = 0;
    for (int32_t at = 0; at < length;) {
        // A lead byte at the very end has no partner: it is an 8-bit byte.
        const bool kanji = at + 1 < length && isKanjiPair(data[at], data[at + 1]);
        const int32_t mode = kanji ? QR_MODE_KANJI : classOf(data[at]);
        const int32_t width = kanji ? 2 : 1;
        if (m_segmentCount > 0 && m_segmentMode[m_segmentCount - 1] == mode) {
            m_segmentLength[m_segmentCount - 1] = static_cast<uint16_t>(m_segmentLength[m_segmentCount - 1] + width);
        } else {
            m_segmentMode[m_segmentCount] = static_cast<uint8_t>(mode);
            m_segmentLength[m_segmentCount] = static_cast<uint16_t>(width);
            ++m_segmentCount;
        }
        at += width;
    }
}

void CQrEncoder::JoinNumericAndAlphanumeric(int32_t version) {
    auto bits = [&](int32_t i) { return SegmentBits(m_segmentMode[i], m_segmentLength[i], version); };
    int32_t i = 0;
    while (i + 1 < m_segmentCount) {
        const int32_t a = m_segmentMode[i], b = m_segmentMode[i + 1];
        const bool pair = (a == QR_MODE_NUMERIC && b == QR_MODE_ALPHANUMERIC) ||
                          (a == QR_MODE_ALPHANUMERIC && b == QR_MODE_NUMERIC);
        if (!pair) {
            ++i;
            continue;
        }
        const int32_t joinedLength = m_segmentLength[i] + m_segmentLength[i + 1];
        const int32_t joined = SegmentBits(QR_MODE_ALPHANUMERIC, joinedLength, version);
        if (bits(i) + bits(i + 1) <= joined) {
            ++i;
            continue;
        }
        // The first of the pair into the 8-bit segment before it.
        bool haveA = false, haveB = false;
        int32_t costA = 0, costB = 0;
        if (i > 0 && m_segmentMode[i - 1] == QR_MODE_BYTE) {
            costA = SegmentBits(QR_MODE_BYTE, m_segmentLength[i - 1] + m_segmentLength[i], version) + bits(i + 1);
            haveA = costA <= bits(i - 1) + joined;
        }
        // The second of the pair into the 8-bit segment after it.
        if (i + 2 < m_segmentCount && m_segmentMode[i + 2] == QR_MODE_BYTE) {
            costB = bits(i) + SegmentBits(QR_MODE_BYTE, m_segmentLength[i + 1] + m_segmentLength[i + 2], version);
            haveB = costB <= joined + bits(i + 2);
        }
        if (haveA && (!haveB || costA < costB)) {
            m_segmentLength[i - 1] = static_cast<uint16_t>(m_segmentLength[i - 1] + m_segmentLength[i]);
            RemoveSegment(i);
        } else if (haveB) {
            m_segmentLength[i + 2] = static_cast<uint16_t>(m_segmentLength[i + 2] + m_segmentLength[i + 1]);
            RemoveSegment(i + 1);
        } else {
            m_segmentMode[i] = QR_MODE_ALPHANUMERIC;
            m_segmentLength[i] = static_cast<uint16_t>(joinedLength);
            RemoveSegment(i + 1);
            if (i + 1 < m_segmentCount && m_segmentMode[i + 1] == QR_MODE_ALPHANUMERIC) {
                m_segmentLength[i] = static_cast<uint16_t>(m_segmentLength[i] + m_segmentLength[i + 1]);
                RemoveSegment(i + 1);
            }
            if (i > 0 && m_segmentMode[i - 1] == QR_MODE_ALPHANUMERIC) {
                m_segmentLength[i - 1] = static_cast<uint16_t>(m_segmentLength[i - 1] + m_segmentLength[i]);
                RemoveSegment(i);
            }
        }
    }
}

void CQrEncoder::JoinIntoBytes(int32_t version) {
    const int32_t header = 4 + qrCountBits(QR_MODE_BYTE, version);
    int32_t i = 0;
    while (i + 1 < m_segmentCount) {
        const int32_t apart = SegmentBits(m_segmentMode[i], m_segmentLength[i], version) +
                              SegmentBits(m_segmentMode[i + 1], m_segmentLength[i + 1], version);
        int32_t length = m_segmentLength[i] + m_segmentLength[i + 1];
        int32_t joined = SegmentBits(QR_MODE_BYTE, length, version);
        const bool before = i > 0 && m_segmentMode[i - 1] == QR_MODE_BYTE;
        const bool after = i + 2 < m_segmentCount && m_segmentMode[i + 2] == QR_MODE_BYTE;
        if (before) joined -= header;
        if (after) joined -= header;
        if (apart <= joined) {
            ++i;
            continue;
        }
        m_segmentMode[i] = QR_MODE_BYTE;
        m_segmentLength[i] = static_cast<uint16_t>(length);
        RemoveSegment(i + 1);
        if (after) {
            m_segmentLength[i] = static_cast<uint16_t>(m_segmentLength[i] + m_segmentLength[i + 1]);
            RemoveSegment(i + 1);
        }
        if (before) {
            m_segmentLength[i - 1] = static_cast<uint16_t>(m_segmentLength[i - 1] + m_segmentLength[i]);
            RemoveSegment(i);
            --i;
        }
        if (i > 0) --i;
    }
}

bool CQrEncoder::PutBits(uint32_t value, int32_t count) {
    if (m_bitCount + count > QR_MAX_DATA_BITS) return false;
    for (int32_t b = count - 1; b >= 0; --b, ++m_bitCount)
        if ((value >> b) & 1) m_data[m_bitCount >> 3] = static_cast<uint8_t>(m_data[m_bitCount >> 3] | 0x80 >> (m_bitCount & 7));
    return true;
}

bool CQrEncoder::EncodeSegments(const uint8_t* data, int32_t version) {
    std::memset(m_data, 0, sizeof m_data);
    m_bitCount = 0;
    const uint8_t* p = data;
    for (int32_t s = 0; s < m_segmentCount; ++s) {
        const int32_t mode = m_segmentMode[s];
        const int32_t length = m_segmentLength[s];
        const int32_t count = mode == QR_MODE_KANJI ? length / 2 : length;
        const int32_t countBits = qrCountBits(mode, version);
        // A count its field cannot hold needs a larger group anyway.
        if (count >= (1 << countBits)) return false;
        if (!PutBits(1u << mode, 4) || !PutBits(static_cast<uint32_t>(count), countBits)) return false;
        int32_t k = 0;
        switch (mode) {
        case QR_MODE_NUMERIC:
            for (; k + 3 <= length; k += 3)
                if (!PutBits(static_cast<uint32_t>((p[k] - '0') * 100 + (p[k + 1] - '0') * 10 + (p[k + 2] - '0')), 10))
                    return false;
            if (length - k == 2 && !PutBits(static_cast<uint32_t>((p[k] - '0') * 10 + (p[k + 1] - '0')), 7)) return false;
            if (length - k == 1 && !PutBits(static_cast<uint32_t>(p[k] - '0'), 4)) return false;
            break;
        case QR_MODE_ALPHANUMERIC:
            for (; k + 2 <= length; k += 2)
                if (!PutBits(static_cast<uint32_t>(kAlphanumeric[p[k]] * 45 + kAlphanumeric[p[k + 1]]), 11)) return false;
            if (k < length && !PutBits(static_cast<uint32_t>(kAlphanumeric[p[k]]), 6)) return false;
            break;
        case QR_MODE_BYTE:
            for (; k < length; ++k)
                if (!PutBits(p[k], 8)) return false;
            break;
        default:
            for (; k + 2 <= length; k += 2) {
                uint32_t code = static_cast<uint32_t>(p[k] << 8 | p[k + 1]);
                code -= p[k] <= 0x9F ? 0x8140 : 0xC140;
                if (!PutBits((code >> 8) * 0xC0 + (code & 0xFF), 13)) return false;
            }
            break;
        }
        p += length;
    }
    m_dataBits = m_bitCount;
    return true;
}

bool CQrEncoder::Segment(const uint8_t* data, int32_t length, int32_t version) {
    Classify(data, length);
    JoinNumericAndAlphanumeric(version);
    JoinIntoBytes(version);
    return EncodeSegments(data, version);
}

// ---- Codewords --------------------------------------------------------------

void CQrEncoder::Finish(int32_t capacityBytes) {
    const int32_t capacityBits = capacityBytes * 8;
    int32_t terminator = capacityBits - m_bitCount;
    if (terminator > 4) terminator = 4;
    m_bitCount += terminator;  // the buffer is zero beyond the data
    m_bitCount = (m_bitCount + 7) & ~7;
    for (int32_t at = m_bitCount / 8, pad = 0; at < capacityBytes; ++at, pad ^= 1) m_data[at] = pad ? 0x11 : 0xEC;
}

void CQrEncoder::AddErrorCorrection(const QrBlockLayout& layout) {
    const int32_t ec = layout.ecPerBlock;
    // The generator's coefficients below its leading 1, highest first.
    uint8_t* generator = m_block;
    std::memset(generator, 0, static_cast<size_t>(ec));
    generator[ec - 1] = 1;
    uint8_t root = 1;
    for (int32_t i = 0; i < ec; ++i) {
        for (int32_t j = 0; j < ec; ++j) {
            generator[j] = gfMul(generator[j], root);
            if (j + 1 < ec) generator[j] ^= generator[j + 1];
        }
        root = gfMul(root, 2);
    }
    m_codewordCount = layout.totalCodewords;
    const int32_t blocks = layout.blocks;
    const uint8_t* data = m_data;
    for (int32_t b = 0; b < blocks; ++b) {
        const bool longBlock = b >= layout.shortBlocks;
        const int32_t length = layout.shortData + (longBlock ? 1 : 0);
        std::memset(m_remainder, 0, static_cast<size_t>(ec));
        for (int32_t k = 0; k < length; ++k) {
            // Data codewords column by column across the blocks; a long
            // block's last one after every short block's end.
            const int32_t place = k < layout.shortData ? k * blocks + b : layout.shortData * blocks + (b - layout.shortBlocks);
            m_codewords[place] = data[k];
            const uint8_t factor = data[k] ^ m_remainder[0];
            std::memmove(m_remainder, m_remainder + 1, static_cast<size_t>(ec - 1));
            m_remainder[ec - 1] = 0;
            for (int32_t j = 0; j < ec; ++j) m_remainder[j] ^= gfMul(generator[j], factor);
        }
        for (int32_t j = 0; j < ec; ++j) m_codewords[layout.dataCodewords + j * blocks + b] = m_remainder[j];
        data += length;
    }
}

// ---- Matrix -----------------------------------------------------------------

namespace {
constexpr uint8_t kDark = 1;
constexpr uint8_t kFunction = 2;
}  // namespace

void CQrEncoder::SetFunction(int32_t x, int32_t y, bool dark) { At(x, y) = static_cast<uint8_t>(kFunction | (dark ? kDark : 0)); }

void CQrEncoder::DrawFormat(int32_t mask) {
    const uint32_t bits = qrFormatBits(m_level, mask);
    auto bit = [&](int32_t i) { return ((bits >> i) & 1) != 0; };
    for (int32_t i = 0; i <= 5; ++i) SetFunction(8, i, bit(i));
    SetFunction(8, 7, bit(6));
    SetFunction(8, 8, bit(7));
    SetFunction(7, 8, bit(8));
    for (int32_t i = 9; i < 15; ++i) SetFunction(14 - i, 8, bit(i));
    for (int32_t i = 0; i < 8; ++i) SetFunction(m_size - 1 - i, 8, bit(i));
    for (int32_t i = 8; i < 15; ++i) SetFunction(8, m_size - 15 + i, bit(i));
    SetFunction(8, m_size - 8, true);  // the dark module
}

void CQrEncoder::DrawFunctionPatterns() {
    std::memset(m_matrix, 0, sizeof m_matrix);
    const int32_t size = m_size;
    // Finders with their separators.
    const int32_t corners[3][2] = {{3, 3}, {size - 4, 3}, {3, size - 4}};
    for (const auto& c : corners)
        for (int32_t dy = -4; dy <= 4; ++dy)
            for (int32_t dx = -4; dx <= 4; ++dx) {
                const int32_t x = c[0] + dx, y = c[1] + dy;
                if (x < 0 || y < 0 || x >= size || y >= size) continue;
                const int32_t d = dx * dx > dy * dy ? (dx < 0 ? -dx : dx) : (dy < 0 ? -dy : dy);
                SetFunction(x, y, d != 2 && d != 4);
            }
    DrawFormat(0);  // reserves the areas; the chosen mask's bits come last
    if (m_version >= 7) {
        const uint32_t bits = qrVersionBits(m_version);
        for (int32_t i = 0; i < 18; ++i) {
            const bool dark = ((bits >> i) & 1) != 0;
            const int32_t a = size - 11 + i % 3, b = i / 3;
            SetFunction(a, b, dark);
            SetFunction(b, a, dark);
        }
    }
    int32_t centres[7];
    const int32_t n = qrAlignmentCentres(m_version, centres);
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j) {
            if ((i == 0 && j == 0) || (i == 0 && j == n - 1) || (i == n - 1 && j == 0)) continue;
            for (int32_t dy = -2; dy <= 2; ++dy)
                for (int32_t dx = -2; dx <= 2; ++dx)
                    SetFunction(centres[i] + dx, centres[j] + dy, (dx * dx > dy * dy ? dx * dx : dy * dy) != 1);
        }
    for (int32_t k = 8; k < size - 8; ++k) {
        SetFunction(6, k, k % 2 == 0);
        SetFunction(k, 6, k % 2 == 0);
    }
}

void CQrEncoder::PlaceCodewords() {
    const int32_t size = m_size;
    const int32_t bits = m_codewordCount * 8;
    int32_t i = 0;
    for (int32_t right = size - 1; right >= 1; right -= 2) {
        if (right == 6) right = 5;  // the timing column
        const bool upward = ((right + 1) & 2) == 0;
        for (int32_t step = 0; step < size; ++step) {
            const int32_t y = upward ? size - 1 - step : step;
            for (int32_t j = 0; j < 2; ++j) {
                uint8_t& module = At(right - j, y);
                if (module & kFunction) continue;
                // Remainder modules stay light data modules and are masked.
                if (i < bits) module = (m_codewords[i >> 3] >> (7 - (i & 7))) & 1;
                ++i;
            }
        }
    }
}

namespace {

// One pattern's pass over the data modules, its test inlined.
template <int32_t Mask>
void applyMaskPattern(uint8_t* matrix, int32_t size) {
    for (int32_t x = 0; x < size; ++x) {
        uint8_t* column = matrix + x * QR_MAX_SIZE;
        for (int32_t y = 0; y < size; ++y)
            if (!(column[y] & kFunction) && maskInverts(Mask, y, x)) column[y] ^= kDark;
    }
}

}  // namespace

void CQrEncoder::ApplyMask(int32_t mask) {
    switch (mask) {
    case 0: applyMaskPattern<0>(m_matrix, m_size); break;
    case 1: applyMaskPattern<1>(m_matrix, m_size); break;
    case 2: applyMaskPattern<2>(m_matrix, m_size); break;
    case 3: applyMaskPattern<3>(m_matrix, m_size); break;
    case 4: applyMaskPattern<4>(m_matrix, m_size); break;
    case 5: applyMaskPattern<5>(m_matrix, m_size); break;
    case 6: applyMaskPattern<6>(m_matrix, m_size); break;
    default: applyMaskPattern<7>(m_matrix, m_size); break;
    }
}

int32_t CQrEncoder::Encode(int32_t level, int32_t version, int32_t grow, int32_t mask, const uint8_t* data,
                           int32_t length) {
    m_size = 0;
    m_masksScored = 0;
    if (level < 0 || level > 3 || version < 0 || version > QR_MAX_VERSION || mask < QR_MASK_AUTO || mask > 7)
        return 0;
    m_level = level;
    m_mask = mask;
    if (!data || length <= 0 || length > QR_MAX_INPUT) return 0;

    // The count indicators grow at versions 10 and 27: each group of
    // versions is segmented and encoded on its own.
    int32_t smallest = 0;
    QrBlockLayout layout{};
    for (int32_t g = version <= 9 ? 0 : version <= 26 ? 1 : 2; g < 3 && !smallest; ++g) {
        if (!Segment(data, length, kGroupFirst[g])) continue;
        const int32_t bytes = (m_dataBits + 7) / 8;
        for (int32_t v = kGroupFirst[g]; v <= kGroupLast[g]; ++v)
            if (qrBlockLayout(v, level, &layout) && layout.dataCodewords >= bytes) {
                smallest = v;
                break;
            }
    }
    if (!smallest) return 0;
    int32_t use = smallest;
    if (version) {
        if (smallest <= version)
            use = version;
        else if (!grow)
            return 0;
    }
    m_version = use;
    m_size = use * 4 + 17;
    qrBlockLayout(use, level, &layout);
    Finish(layout.dataCodewords);
    AddErrorCorrection(layout);
    DrawFunctionPatterns();
    PlaceCodewords();
    int32_t chosen = mask;
    if (chosen == QR_MASK_AUTO) {
        int32_t best = INT_MAX;
        for (int32_t m = 0; m < 8; ++m) {
            ApplyMask(m);
            DrawFormat(m);
            const int32_t score = qrPenalty(m_matrix, m_size, QR_MAX_SIZE);
            ++m_masksScored;
            if (score < best) {
                best = score;
                chosen = m;
            }
            ApplyMask(m);  // undone: a mask is its own inverse
        }
    }
    ApplyMask(chosen);
    DrawFormat(chosen);
    m_mask = chosen;
    for (int32_t x = 0; x < m_size; ++x)
        for (int32_t y = 0; y < m_size; ++y) At(x, y) &= kDark;
    return 1;
}
