#pragma once
// QR Code (model 2) symbols of any version 1-40 and level L, M, Q or H,
// with numeric, alphanumeric, 8-bit and Kanji (Shift-JIS) segments. One
// object holds every buffer the largest symbol needs, so an encoding
// allocates nothing; the point screen keeps one for its link symbol.
//
// The matrix is kept column by column: module (x, y) is at x x 177 + y,
// x the column and y the row. After a successful Encode each module byte is
// 1 (dark) or 0 (light). The quiet zone is the drawer's.

#include <cstdint>

constexpr int32_t QR_LEVEL_L = 0;
constexpr int32_t QR_LEVEL_M = 1;
constexpr int32_t QR_LEVEL_Q = 2;
constexpr int32_t QR_LEVEL_H = 3;

constexpr int32_t QR_MODE_NUMERIC = 0;
constexpr int32_t QR_MODE_ALPHANUMERIC = 1;
constexpr int32_t QR_MODE_BYTE = 2;
constexpr int32_t QR_MODE_KANJI = 3;

constexpr int32_t QR_MASK_AUTO = -1;
constexpr int32_t QR_MAX_VERSION = 40;
constexpr int32_t QR_MAX_SIZE = 177;
constexpr int32_t QR_MAX_DATA_CODEWORDS = 2956;  // version 40, level L
constexpr int32_t QR_MAX_CODEWORDS = 3706;
constexpr int32_t QR_MAX_DATA_BITS = QR_MAX_DATA_CODEWORDS * 8;
// No symbol holds more bytes than this (numeric data in version 40-L).
constexpr int32_t QR_MAX_INPUT = 7089;
constexpr int32_t QR_MAX_EC_PER_BLOCK = 30;

// The error-correction block layout of a version at a level: the blocks of
// group 1 hold shortData data codewords, those of group 2 one more.
struct QrBlockLayout {
    int32_t totalCodewords;
    int32_t dataCodewords;
    int32_t ecPerBlock;
    int32_t blocks;
    int32_t shortBlocks;  // group 1
    int32_t shortData;    // data codewords of a group 1 block
};
// False outside versions 1-40 and levels 0-3.
bool qrBlockLayout(int32_t version, int32_t level, QrBlockLayout* out);
// Count indicator bits of a mode for a version.
int32_t qrCountBits(int32_t mode, int32_t version);
// Alignment pattern centres of a version along one axis; their number.
int32_t qrAlignmentCentres(int32_t version, int32_t out[7]);
// The 15 format bits (level, mask, BCH remainder, XOR pattern) and the 18
// version bits.
uint32_t qrFormatBits(int32_t level, int32_t mask);
uint32_t qrVersionBits(int32_t version);
// The penalty score of a size x size matrix whose module (x, y) colour is
// bit 0 of modules[x x stride + y] (1 dark).
int32_t qrPenalty(const uint8_t* modules, int32_t size, int32_t stride);
// Whether mask pattern `mask` inverts the module in row i, column j.
bool qrMaskInverts(int32_t mask, int32_t i, int32_t j);

class CQrEncoder {
public:
    CQrEncoder();

    // level 0-3; version 1-40, or 0 for the smallest that fits; grow: a
    // larger version than the one asked may be used; mask 0-7 or -1 for the
    // one with the lowest penalty. 1 when the symbol was made; 0 for no
    // data, more than QR_MAX_INPUT bytes, data that fit no version or a
    // larger one than asked without growth, or arguments out of range.
    int32_t Encode(int32_t level, int32_t version, int32_t grow, int32_t mask, const uint8_t* data, int32_t length);

    int32_t Size() const { return m_size; }
    int32_t Version() const { return m_version; }
    int32_t Mask() const { return m_mask; }
    const uint8_t* Matrix() const { return m_matrix; }
    uint8_t Module(int32_t x, int32_t y) const { return m_matrix[x * QR_MAX_SIZE + y]; }
    // The encoded segments' bits, before the terminator and padding.
    int32_t DataBits() const { return m_dataBits; }
    int32_t SegmentCount() const { return m_segmentCount; }
    int32_t SegmentMode(int32_t i) const { return m_segmentMode[i]; }
    int32_t SegmentLength(int32_t i) const { return m_segmentLength[i]; }
    // The codewords as placed (interleaved), and how many masks the last
    // encoding scored.
    const uint8_t* Codewords() const { return m_codewords; }
    int32_t CodewordCount() const { return m_codewordCount; }
    int32_t MasksScored() const { return m_masksScored; }

private:
    // Classifies and merges the segments, then encodes them with the count
    // indicator lengths of `version`'s group; false over QR_MAX_DATA_BITS.
    bool Segment(const uint8_t* data, int32_t length, int32_t version);
    void Classify(const uint8_t* data, int32_t length);
    void JoinNumericAndAlphanumeric(int32_t version);
    void JoinIntoBytes(int32_t version);
    bool EncodeSegments(const uint8_t* data, int32_t version);
    void RemoveSegment(int32_t i);
    bool PutBits(uint32_t value, int32_t count);
    int32_t SegmentBits(int32_t mode, int32_t length, int32_t version) const;

    void Finish(int32_t capacityBytes);
    void AddErrorCorrection(const QrBlockLayout& layout);
    void DrawFunctionPatterns();
    void DrawFormat(int32_t mask);
    void PlaceCodewords();
    void ApplyMask(int32_t mask);
    void SetFunction(int32_t x, int32_t y, bool dark);
    uint8_t& At(int32_t x, int32_t y) { return m_matrix[x * QR_MAX_SIZE + y]; }

    int32_t m_level = 0;
    int32_t m_version = 0;
    int32_t m_mask = QR_MASK_AUTO;
    int32_t m_size = 0;
    uint8_t m_matrix[QR_MAX_SIZE * QR_MAX_SIZE];
    int32_t m_dataBits = 0;
    uint8_t m_data[QR_MAX_DATA_CODEWORDS];
    int32_t m_segmentCount = 0;
    uint8_t m_segmentMode[QR_MAX_INPUT];
    uint16_t m_segmentLength[QR_MAX_INPUT];  // bytes
    int32_t m_codewordCount = 0;
    uint8_t m_codewords[QR_MAX_CODEWORDS];
    uint8_t m_block[QR_MAX_EC_PER_BLOCK + 1];  // the generator, then the remainder
    uint8_t m_remainder[QR_MAX_EC_PER_BLOCK];
    int32_t m_bitCount = 0;  // bits in m_data while encoding
    int32_t m_masksScored = 0;
};
