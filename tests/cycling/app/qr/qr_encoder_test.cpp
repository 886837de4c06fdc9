// The QR encoder: symbols read back by a real reader (zbarimg), and by a
// small reader here that checks what a reader's error correction would hide
// (the format and version bits, and that every block's syndromes are zero);
// the standard's tables and bit strings, segment costs, capacity limits and
// each penalty rule on small matrices.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cycling/app/qr/qr_encoder.h"
#include "host/host_png.h"
#include "tests/support/test_support.h"

namespace {

const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
int32_t len(const std::string& s) { return static_cast<int32_t>(s.size()); }

// ---- A reader of our own --------------------------------------------------

struct Gf {
    uint8_t exp[512], log[256];
    Gf() {
        int v = 1;
        for (int i = 0; i < 255; ++i, v = (v << 1) ^ ((v & 0x80) ? 0x11D : 0)) {
            exp[i] = static_cast<uint8_t>(v);
            log[v] = static_cast<uint8_t>(i);
        }
        for (int i = 255; i < 512; ++i) exp[i] = exp[i - 255];
    }
    uint8_t mul(uint8_t a, uint8_t b) const { return a && b ? exp[log[a] + log[b]] : 0; }
};

// What the matrix says about itself, read independently of the encoder's
// placement code.
struct ReadBack {
    int level = -1, mask = -1, version = -1;
    bool copiesAgree = false;
    bool syndromesZero = false;
};

ReadBack readBack(const CQrEncoder& qr) {
    ReadBack r;
    const int size = qr.Size();
    auto dark = [&](int x, int y) { return qr.Module(x, y) & 1; };
    uint32_t first = 0, second = 0;
    for (int i = 0; i < 15; ++i) {
        const int x1 = i < 6 ? 8 : i == 6 ? 8 : i == 7 ? 8 : i == 8 ? 7 : 14 - i;
        const int y1 = i < 6 ? i : i == 6 ? 7 : 8;
        first |= static_cast<uint32_t>(dark(x1, y1)) << i;
        const int x2 = i < 8 ? size - 1 - i : 8;
        const int y2 = i < 8 ? 8 : size - 15 + i;
        second |= static_cast<uint32_t>(dark(x2, y2)) << i;
    }
    r.copiesAgree = first == second && dark(8, size - 8) == 1;
    for (int l = 0; l < 4; ++l)
        for (int m = 0; m < 8; ++m)
            if (qrFormatBits(l, m) == first) r.level = l, r.mask = m;
    r.version = (size - 17) / 4;
    if (r.version >= 7) {
        uint32_t a = 0, b = 0;
        for (int i = 0; i < 18; ++i) {
            a |= static_cast<uint32_t>(dark(size - 11 + i % 3, i / 3)) << i;
            b |= static_cast<uint32_t>(dark(i / 3, size - 11 + i % 3)) << i;
        }
        r.copiesAgree = r.copiesAgree && a == b;
        r.version = -1;
        for (int v = 7; v <= 40; ++v)
            if (qrVersionBits(v) == a) r.version = v;
    }
    if (r.level < 0 || r.version < 1) return r;

    // Function modules.
    std::vector<uint8_t> function(static_cast<size_t>(size * size), 0);
    auto mark = [&](int x0, int y0, int w, int h) {
        for (int x = x0; x < x0 + w; ++x)
            for (int y = y0; y < y0 + h; ++y) function[static_cast<size_t>(x * size + y)] = 1;
    };
    mark(0, 0, 9, 9);
    mark(size - 8, 0, 8, 9);
    mark(0, size - 8, 9, 8);
    mark(6, 0, 1, size);
    mark(0, 6, size, 1);
    if (r.version >= 7) {
        mark(size - 11, 0, 3, 6);
        mark(0, size - 11, 6, 3);
    }
    int centres[7];
    const int n = qrAlignmentCentres(r.version, centres);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (!((i == 0 && j == 0) || (i == 0 && j == n - 1) || (i == n - 1 && j == 0)))
                mark(centres[i] - 2, centres[j] - 2, 5, 5);

    QrBlockLayout layout{};
    if (!qrBlockLayout(r.version, r.level, &layout)) return r;
    std::vector<uint8_t> codewords(static_cast<size_t>(layout.totalCodewords), 0);
    int bit = 0;
    for (int right = size - 1; right >= 1; right -= 2) {
        if (right == 6) right = 5;
        for (int step = 0; step < size; ++step) {
            const int y = ((right + 1) & 2) == 0 ? size - 1 - step : step;
            for (int j = 0; j < 2; ++j) {
                const int x = right - j;
                if (function[static_cast<size_t>(x * size + y)]) continue;
                const int v = dark(x, y) ^ (qrMaskInverts(r.mask, y, x) ? 1 : 0);
                if (bit < layout.totalCodewords * 8 && v)
                    codewords[static_cast<size_t>(bit / 8)] |= static_cast<uint8_t>(0x80 >> (bit % 8));
                ++bit;
            }
        }
    }
    if (bit < layout.totalCodewords * 8) return r;
    // De-interleave and check each block.
    static const Gf gf;
    r.syndromesZero = true;
    int dataAt = 0;
    for (int b = 0; b < layout.blocks; ++b) {
        const int dataLength = layout.shortData + (b >= layout.shortBlocks ? 1 : 0);
        std::vector<uint8_t> block;
        for (int k = 0; k < dataLength; ++k)
            block.push_back(codewords[static_cast<size_t>(
                k < layout.shortData ? k * layout.blocks + b : layout.shortData * layout.blocks + b - layout.shortBlocks)]);
        for (int k = 0; k < layout.ecPerBlock; ++k)
            block.push_back(codewords[static_cast<size_t>(layout.dataCodewords + k * layout.blocks + b)]);
        for (int s = 0; s < layout.ecPerBlock; ++s) {
            uint8_t sum = 0;
            for (uint8_t c : block) sum = static_cast<uint8_t>(gf.mul(sum, gf.exp[s]) ^ c);
            if (sum) r.syndromesZero = false;
        }
        dataAt += dataLength;
    }
    r.syndromesZero = r.syndromesZero && dataAt == layout.dataCodewords;
    return r;
}

// ---- The real reader -------------------------------------------------------

// The symbol with a quiet zone of four modules, three pixels a module.
void writePng(const CQrEncoder& qr, const std::string& path) {
    constexpr int kScale = 3;
    const int side = (qr.Size() + 8) * kScale;
    std::vector<uint16_t> pixels(static_cast<size_t>(side * side), 0xFFFF);
    for (int x = 0; x < qr.Size(); ++x)
        for (int y = 0; y < qr.Size(); ++y)
            if (qr.Module(x, y))
                for (int dy = 0; dy < kScale; ++dy)
                    for (int dx = 0; dx < kScale; ++dx)
                        pixels[static_cast<size_t>(((y + 4) * kScale + dy) * side + (x + 4) * kScale + dx)] = 0;
    ASSERT_TRUE(hostWritePngRgb565(path, pixels.data(), side, side, side));
}

std::vector<std::string> zbarLines(const std::vector<std::string>& files) {
    std::string command = "zbarimg --raw -q";
    for (const std::string& f : files) command += " '" + f + "'";
    std::string out;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Writes every symbol, reads them back in one call (one call per file where
// the batch does not come back whole, to name the failures), and checks the
// text of each.
class Symbols {
public:
    Symbols() : m_dir(makeTempDir("qr")) {}
    ~Symbols() { removeTree(m_dir); }
    void add(const CQrEncoder& qr, const std::string& expected, const std::string& what) {
        const std::string path = m_dir + "/s" + std::to_string(m_files.size()) + ".png";
        writePng(qr, path);
        m_files.push_back(path);
        m_expected.push_back(expected);
        m_what.push_back(what);
    }
    void checkAll() {
        ASSERT_EQ(system("command -v zbarimg >/dev/null 2>&1"), 0) << "zbarimg (zbar-tools) is needed";
        const std::vector<std::string> lines = zbarLines(m_files);
        if (lines == m_expected) return;
        for (size_t i = 0; i < m_files.size(); ++i) {
            const std::vector<std::string> one = zbarLines({m_files[i]});
            EXPECT_EQ(one, std::vector<std::string>{m_expected[i]}) << m_what[i];
        }
    }

private:
    std::string m_dir;
    std::vector<std::string> m_files, m_expected, m_what;
};

// Printable text with runs of digits, capitals and other characters, so
// that every kind of segment and join occurs.
std::string mixedText(size_t length, uint32_t seed) {
    std::string s;
    uint32_t x = seed * 2654435761u + 1;
    auto next = [&] { return x = x * 1103515245u + 12345u, (x >> 16) & 0x7FFF; };
    while (s.size() < length) {
        const uint32_t kind = next() % 3, run = 1 + next() % 12;
        for (uint32_t i = 0; i < run && s.size() < length; ++i) {
            if (kind == 0) s += static_cast<char>('0' + next() % 10);
            if (kind == 1) s += "ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:"[next() % 35];
            if (kind == 2) s += static_cast<char>('!' + next() % 94);
        }
    }
    return s;
}

// The longest prefix of text that fits the version at the level.
std::string fill(CQrEncoder& qr, int level, int version, const std::string& text) {
    size_t low = 1, high = text.size();
    while (low < high) {
        const size_t mid = (low + high + 1) / 2;
        if (qr.Encode(level, version, 0, 0, bytes(text), static_cast<int32_t>(mid)))
            low = mid;
        else
            high = mid - 1;
    }
    return text.substr(0, low);
}

}  // namespace

TEST(QrEncoder, EveryVersionAtEveryLevelNearCapacityReadsBack) {
    auto qr = std::make_unique<CQrEncoder>();
    Symbols symbols;
    const std::string text = mixedText(7089, 7);
    for (int version = 1; version <= QR_MAX_VERSION; ++version)
        for (int level = 0; level < 4; ++level) {
            const std::string what = "version " + std::to_string(version) + " level " + std::to_string(level);
            SCOPED_TRACE(what);
            const std::string data = fill(*qr, level, version, text);
            ASSERT_EQ(qr->Encode(level, 0, 0, QR_MASK_AUTO, bytes(data), len(data)), 1);
            ASSERT_EQ(qr->Version(), version) << "the smallest version that holds it";
            ASSERT_EQ(qr->Size(), version * 4 + 17);
            EXPECT_EQ(qr->MasksScored(), 8);
            const ReadBack r = readBack(*qr);
            EXPECT_TRUE(r.copiesAgree);
            EXPECT_EQ(r.level, level);
            EXPECT_EQ(r.mask, qr->Mask());
            EXPECT_EQ(r.version, version);
            EXPECT_TRUE(r.syndromesZero);
            symbols.add(*qr, data, what);
        }
    symbols.checkAll();
}

TEST(QrEncoder, EveryMaskReadsBack) {
    auto qr = std::make_unique<CQrEncoder>();
    Symbols symbols;
    const std::string link = "https://map.example.jp/?lat=35.681236&lon=139.767125&z=16&n=" + std::string(20, 'x');
    ASSERT_EQ(link.size(), 80u);
    for (int version : {1, 5, 7, 21})
        for (int mask = 0; mask < 8; ++mask) {
            const std::string what = "version " + std::to_string(version) + " mask " + std::to_string(mask);
            SCOPED_TRACE(what);
            const std::string data = version == 1 ? std::string("HELLO 42") : link;
            ASSERT_EQ(qr->Encode(QR_LEVEL_L, version, 0, mask, bytes(data), len(data)), 1);
            EXPECT_EQ(qr->MasksScored(), 0) << "a given mask is never scored";
            const ReadBack r = readBack(*qr);
            EXPECT_EQ(r.mask, mask);
            EXPECT_EQ(r.version, version);
            EXPECT_TRUE(r.syndromesZero);
            symbols.add(*qr, data, what);
        }
    symbols.checkAll();
}

TEST(QrEncoder, KanjiReadsBackAsText) {
    auto qr = std::make_unique<CQrEncoder>();
    Symbols symbols;
    // Shift-JIS "日本地図" then digits, and the same with a lead byte last.
    const std::string sjis = "\x93\xFA\x96\x7B\x92\x6E\x90\x7D";
    const std::string utf8 = "\xE6\x97\xA5\xE6\x9C\xAC\xE5\x9C\xB0\xE5\x9B\xB3";
    ASSERT_EQ(qr->Encode(QR_LEVEL_M, 0, 1, QR_MASK_AUTO, bytes(sjis), len(sjis)), 1);
    EXPECT_EQ(qr->SegmentCount(), 1);
    EXPECT_EQ(qr->SegmentMode(0), QR_MODE_KANJI);
    EXPECT_EQ(qr->DataBits(), 4 + 8 + 4 * 13);
    symbols.add(*qr, utf8, "kanji");
    std::string many;
    for (int i = 0; i < 40; ++i) many += sjis;
    many += "0123456789";
    ASSERT_EQ(qr->Encode(QR_LEVEL_H, 0, 1, QR_MASK_AUTO, bytes(many), len(many)), 1);
    std::string manyUtf8;
    for (int i = 0; i < 40; ++i) manyUtf8 += utf8;
    symbols.add(*qr, manyUtf8 + "0123456789", "kanji and digits");
    symbols.checkAll();

    // A lead byte with nothing after it is an 8-bit byte; a lead byte before
    // a byte below 0x40, and the excluded ends of both ranges, too.
    // (Six Kanji first, so that joining the rest into one 8-bit segment
    // would cost more.)
    const std::string six = sjis + "\x93\xFA\x96\x7B";
    const struct {
        std::string data;
        std::vector<int> modes;
    } cases[] = {
        {six + "\x93", {QR_MODE_KANJI, QR_MODE_BYTE}},
        {"\x93" + std::string("123456789012"), {QR_MODE_BYTE, QR_MODE_NUMERIC}},
        {six + "\x9F\xFC", {QR_MODE_KANJI}},
        {six + "\x9F\xFD", {QR_MODE_KANJI, QR_MODE_BYTE}},
        {six + "\xEB\xBF", {QR_MODE_KANJI}},
        {six + "\xEB\xC0", {QR_MODE_KANJI, QR_MODE_BYTE}},
        {"\xE0\x40", {QR_MODE_KANJI}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(qr->Encode(QR_LEVEL_L, 0, 1, 0, bytes(c.data), len(c.data)), 1);
        std::vector<int> modes;
        for (int i = 0; i < qr->SegmentCount(); ++i) modes.push_back(qr->SegmentMode(i));
        EXPECT_EQ(modes, c.modes) << c.data.size();
    }
}

TEST(QrEncoder, StandardTablesAndBitStrings) {
    // Format bits of level L with each mask, and M with mask 0.
    const uint32_t formatL[8] = {0x77C4, 0x72F3, 0x7DAA, 0x789D, 0x662F, 0x6318, 0x6C41, 0x6976};
    for (int m = 0; m < 8; ++m) EXPECT_EQ(qrFormatBits(QR_LEVEL_L, m), formatL[m]) << m;
    EXPECT_EQ(qrFormatBits(QR_LEVEL_M, 0), 0x5412u);
    EXPECT_EQ(qrFormatBits(QR_LEVEL_H, 7), 0x083Bu);
    EXPECT_EQ(qrVersionBits(7), 0x07C94u);
    EXPECT_EQ(qrVersionBits(40), 0x28C69u);

    int c[7];
    EXPECT_EQ(qrAlignmentCentres(1, c), 0);
    ASSERT_EQ(qrAlignmentCentres(2, c), 2);
    EXPECT_EQ(std::vector<int>(c, c + 2), (std::vector<int>{6, 18}));
    ASSERT_EQ(qrAlignmentCentres(7, c), 3);
    EXPECT_EQ(std::vector<int>(c, c + 3), (std::vector<int>{6, 22, 38}));
    ASSERT_EQ(qrAlignmentCentres(32, c), 6);
    EXPECT_EQ(std::vector<int>(c, c + 6), (std::vector<int>{6, 34, 60, 86, 112, 138}));
    ASSERT_EQ(qrAlignmentCentres(40, c), 7);
    EXPECT_EQ(std::vector<int>(c, c + 7), (std::vector<int>{6, 30, 58, 86, 114, 142, 170}));

    const struct {
        int version, level;
        QrBlockLayout layout;
    } layouts[] = {
        {1, QR_LEVEL_L, {26, 19, 7, 1, 1, 19}},     {5, QR_LEVEL_L, {134, 108, 26, 1, 1, 108}},
        {5, QR_LEVEL_Q, {134, 62, 18, 4, 2, 15}},   {5, QR_LEVEL_H, {134, 46, 22, 4, 2, 11}},
        {40, QR_LEVEL_L, {3706, 2956, 30, 25, 19, 118}}, {40, QR_LEVEL_H, {3706, 1276, 30, 81, 20, 15}},
    };
    for (const auto& l : layouts) {
        QrBlockLayout got{};
        ASSERT_TRUE(qrBlockLayout(l.version, l.level, &got));
        EXPECT_EQ(std::memcmp(&got, &l.layout, sizeof got), 0) << l.version << "-" << l.level;
    }
    QrBlockLayout unused{};
    EXPECT_FALSE(qrBlockLayout(41, 0, &unused));
    EXPECT_FALSE(qrBlockLayout(1, 4, &unused));
}

TEST(QrEncoder, SegmentCostsAndCapacity) {
    auto qr = std::make_unique<CQrEncoder>();
    const struct {
        std::string data;
        int bits;
        std::vector<int> modes;
    } costs[] = {
        {"A1", 4 + 9 + 11, {QR_MODE_ALPHANUMERIC}},
        {"12345", 4 + 10 + 10 + 7, {QR_MODE_NUMERIC}},
        {"1", 4 + 10 + 4, {QR_MODE_NUMERIC}},
        {"a", 4 + 8 + 8, {QR_MODE_BYTE}},
        // Short numeric runs inside other text are not worth their header.
        {"ABC12DEF", 4 + 9 + 11 * 4, {QR_MODE_ALPHANUMERIC}},
        {"abc12def", 4 + 8 + 8 * 8, {QR_MODE_BYTE}},
        // A long one is.
        {"abc123456789012", 4 + 8 + 24 + 4 + 10 + 40, {QR_MODE_BYTE, QR_MODE_NUMERIC}},
    };
    for (const auto& c : costs) {
        ASSERT_EQ(qr->Encode(QR_LEVEL_L, 0, 1, QR_MASK_AUTO, bytes(c.data), len(c.data)), 1) << c.data;
        EXPECT_EQ(qr->DataBits(), c.bits) << c.data;
        std::vector<int> modes;
        for (int i = 0; i < qr->SegmentCount(); ++i) modes.push_back(qr->SegmentMode(i));
        EXPECT_EQ(modes, c.modes) << c.data;
    }

    // The point screen's case: 5-L, no growth, mask 2.
    const std::string fits(106, 'x'), over(107, 'x');
    EXPECT_EQ(qr->Encode(QR_LEVEL_L, 5, 0, 2, bytes(fits), len(fits)), 1);
    EXPECT_EQ(qr->Version(), 5);
    EXPECT_EQ(qr->Mask(), 2);
    EXPECT_EQ(readBack(*qr).mask, 2);
    EXPECT_EQ(qr->Encode(QR_LEVEL_L, 5, 0, 2, bytes(over), len(over)), 0);
    EXPECT_EQ(qr->Size(), 0) << "no symbol after a failure";
    EXPECT_EQ(qr->Encode(QR_LEVEL_L, 5, 1, 2, bytes(over), len(over)), 1);
    EXPECT_EQ(qr->Version(), 6);
    // A version larger than needed is kept.
    EXPECT_EQ(qr->Encode(QR_LEVEL_H, 12, 0, 0, bytes(fits), 3), 1);
    EXPECT_EQ(qr->Version(), 12);

    EXPECT_EQ(qr->Encode(QR_LEVEL_L, 0, 1, 0, bytes(fits), 0), 0);
    EXPECT_EQ(qr->Encode(QR_LEVEL_L, 0, 1, 0, nullptr, 5), 0);
    EXPECT_EQ(qr->Encode(4, 0, 1, 0, bytes(fits), 5), 0);
    EXPECT_EQ(qr->Encode(QR_LEVEL_L, 41, 1, 0, bytes(fits), 5), 0);
    EXPECT_EQ(qr->Encode(QR_LEVEL_L, 0, 1, 8, bytes(fits), 5), 0);
    // The largest symbol: 7089 digits fit 40-L exactly; a byte more fails
    // before anything is segmented, whatever the data.
    std::string digits(7090, '7');
    EXPECT_EQ(qr->Encode(QR_LEVEL_L, 0, 1, 0, bytes(digits), 7089), 1);
    EXPECT_EQ(qr->Version(), 40);
    EXPECT_EQ(qr->DataBits(), QR_MAX_DATA_BITS);
    EXPECT_EQ(qr->Encode(QR_LEVEL_L, 0, 1, 0, bytes(digits), 7090), 0);
    EXPECT_EQ(qr->Encode(QR_LEVEL_M, 0, 1, 0, bytes(digits), 7089), 0);
    std::string text(2953, 'x');
    EXPECT_EQ(qr->Encode(QR_LEVEL_L, 0, 1, 0, bytes(text), len(text)), 1);
    text += 'x';
    EXPECT_EQ(qr->Encode(QR_LEVEL_L, 0, 1, 0, bytes(text), len(text)), 0);
}

TEST(QrEncoder, VersionInformationAndAlignmentPatterns) {
    auto qr = std::make_unique<CQrEncoder>();
    const std::string data = "1";
    // Version 1: no alignment pattern; version 2: one, at (18, 18).
    ASSERT_EQ(qr->Encode(QR_LEVEL_L, 2, 0, 0, bytes(data), 1), 1);
    const int ring[5][5] = {{1, 1, 1, 1, 1}, {1, 0, 0, 0, 1}, {1, 0, 1, 0, 1}, {1, 0, 0, 0, 1}, {1, 1, 1, 1, 1}};
    for (int dx = 0; dx < 5; ++dx)
        for (int dy = 0; dy < 5; ++dy) EXPECT_EQ(qr->Module(16 + dx, 16 + dy), ring[dy][dx]);
    ASSERT_EQ(qr->Encode(QR_LEVEL_L, 1, 0, 0, bytes(data), 1), 1);
    EXPECT_TRUE(readBack(*qr).syndromesZero) << "the area of version 2's pattern holds data at version 1";
    // Version 6 has no version information, 7 has it in both areas.
    ASSERT_EQ(qr->Encode(QR_LEVEL_L, 6, 0, 0, bytes(data), 1), 1);
    EXPECT_TRUE(readBack(*qr).syndromesZero);
    ASSERT_EQ(qr->Encode(QR_LEVEL_L, 7, 0, 0, bytes(data), 1), 1);
    EXPECT_EQ(readBack(*qr).version, 7);
}

TEST(QrPenalty, EachRuleOnASmallMatrix) {
    // Matrices given as rows of '#' (dark) and '.' (light).
    auto score = [](const std::vector<std::string>& rows) {
        const int size = static_cast<int>(rows.size());
        std::vector<uint8_t> m(static_cast<size_t>(size * size));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) m[static_cast<size_t>(x * size + y)] = rows[y][x] == '#';
        return qrPenalty(m.data(), size, size);
    };
    auto checker = [](int size) {
        std::vector<std::string> rows(static_cast<size_t>(size), std::string(static_cast<size_t>(size), '.'));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if ((x + y) % 2 == 0) rows[y][x] = '#';
        return rows;
    };
    EXPECT_EQ(score(checker(7)), 0);
    EXPECT_EQ(score(checker(12)), 0);

    // A run of five in a row: 5 - 2.
    auto run = checker(12);
    run[0] = "#####.#.#.#.";
    EXPECT_EQ(score(run), 3);
    run[0] = "#######.#.#.";
    EXPECT_EQ(score(run), 5) << "a run of seven";

    // One 2 x 2 block of one colour.
    auto block = checker(12);
    block[5][6] = '#';
    block[6][5] = '#';
    EXPECT_EQ(score(block), 3);

    // Light share alone: diagonal stripes have no runs, blocks or finder
    // patterns, and single dark modules far apart add none. 66 % and 65 %
    // light are three full 5 % steps off, 64 % two.
    std::vector<std::string> stripes(10, std::string(10, '.'));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            if ((x + 2 * y) % 3 == 0) stripes[y][x] = '#';
    EXPECT_EQ(score(stripes), 30);
    stripes[0][1] = '#';
    EXPECT_EQ(score(stripes), 30);
    stripes[5][4] = '#';
    EXPECT_EQ(score(stripes), 20);

    // Every row a finder-like pattern against the edges (40 each); the
    // columns are runs of seven (5 each), the three dark columns in the
    // middle give 2 x 6 blocks (3 each), and 28 % light is 4 steps off.
    EXPECT_EQ(score(std::vector<std::string>(7, "#.###.#")), 7 * 40 + 7 * 5 + 12 * 3 + 40);
    // With dark modules on both sides it does not count: columns 9 x 7,
    // blocks 4 x 8 x 3, 22 % light 5 steps off.
    EXPECT_EQ(score(std::vector<std::string>(9, "##.###.##")), 63 + 96 + 50);

    // An all-dark 5 x 5: runs 10 x 3, blocks 16 x 3, no light at all.
    EXPECT_EQ(score(std::vector<std::string>(5, "#####")), 30 + 48 + 100);
}
