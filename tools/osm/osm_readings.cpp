/*
 * Turns map names into kana search keys. Text goes from UTF-8 to UTF-16, is widened and filtered
 * to kana, digits and Latin capitals, and then passes through the search fold. A reading tag takes
 * the short path straight to that fold, while a name without a usable one is first split into
 * words by MeCab. Open has to succeed before Read can use the dictionary, since both share the one
 * tagger.
 */
#include "tools/osm/osm_readings.h"

#include <mecab.h>

#include <vector>

#include "common/platform/platform.h"
#include "cycling/map/search/map_kana.h"

std::u16string osmUtf16(const std::string& utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    int at = 0;
    const int n = static_cast<int>(utf8.size());
    while (at < n) {
        uint32_t cp = 0;
        int used = platUtf8Decode(bytes + at, n - at, &cp);
        if (used == 0) {  // a broken byte is skipped, not the rest of the text
            ++at;
            continue;
        }
        at += used;
        char16_t units[2];
        int k = platCodePointToUtf16(cp, units, 2);
        out.append(units, units + k);
    }
    return out;
}

std::string osmUtf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
            // Joins a surrogate pair, ten bits from each half: D842 DFB7 gives 0x10000 + 0x10800 +
            // 0x3B7 = U+20BB7.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Shifts bind tighter than the bitwise or, so no parentheses are needed here. U+30AB
            // becomes E3 82 AB.
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

namespace {

// Half-width katakana (U+FF66-U+FF9D) back to full-width katakana, so that
// the search fold sees one form; voicing marks join the kana before them.
constexpr char16_t kFullFromHalf[] = u"ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン";

char16_t widen(char16_t c) {
    if (c >= 0xFF10 && c <= 0xFF19) return static_cast<char16_t>(c - 0xFF10 + u'0');
    if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<char16_t>(c - 0xFF21 + u'A');
    if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<char16_t>(c - 0xFF41 + u'A');
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - u'a' + u'A');
    // The table is indexed by distance from U+FF66 and must keep that order: U+FF76 is entry 16,
    // the full-width カ.
    if (c >= 0xFF66 && c <= 0xFF9D) return kFullFromHalf[c - 0xFF66];
    return c;
}

// Expects a character already through widen, so lower-case and full-width Latin letters need no
// ranges of their own.
bool isKanaOrPlain(char16_t c) {
    return (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA) || c == u'ー' || (c >= u'0' && c <= u'9') ||
           (c >= u'A' && c <= u'Z');
}

}  // namespace

std::u16string osmFoldReading(const std::u16string& kana) {
    std::u16string wide;
    for (char16_t c : kana) {
        c = widen(c);
        // A voicing mark after a half-width kana voices the kana before it.
        if ((c == 0xFF9E || c == 0xFF9F) && !wide.empty()) {
            // In Unicode the voiced form follows its plain kana, and the half-voiced one comes
            // after that: カ (30AB) + 1 is ガ, ハ (30CF) + 2 is パ.
            wide.back() = static_cast<char16_t>(wide.back() + (c == 0xFF9E ? 1 : 2));
            continue;
        }
        if (isKanaOrPlain(c)) wide += c;
    }
    std::u16string out;
    if (wide.empty()) return out;
    char16_t folded[255];
    uint8_t length = 0;
    // The length comes back in one byte, so at most 255 characters go in and the rest of a longer
    // reading is cut off.
    mapFoldSearchKey(wide.data(), static_cast<int32_t>(std::min<size_t>(wide.size(), 255)), folded, &length);
    for (int i = 0; i < length; ++i)
        if (folded[i] != 0xFFFF) out += folded[i];
    return out;
}

struct COsmReadings::Impl {
    MeCab::Tagger* tagger = nullptr;
    ~Impl() { delete tagger; }
};

COsmReadings::COsmReadings() : m_impl(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
COsmReadings::~COsmReadings() = default;

bool COsmReadings::Open(const std::string& dictionary, std::string* error) {
    // Reopening frees the earlier tagger first; if the new dictionary then fails to open, the
    // pointer is null and Read falls back to folding the name itself.
    delete m_impl->tagger;
    const std::string args = "-d " + dictionary;
    m_impl->tagger = MeCab::createTagger(args.c_str());
    if (!m_impl->tagger) {
        *error = "cannot open the MeCab dictionary " + dictionary + " (Debian package mecab-ipadic-utf8)";
        return false;
    }
    return true;
}

std::u16string COsmReadings::Read(const std::string& name, const std::string& readingTag) {
    if (!readingTag.empty()) {
        std::u16string r = osmFoldReading(osmUtf16(readingTag));
        // A tag that folds to nothing, such as one written only in kanji, does not count, and the
        // name is read instead.
        if (!r.empty()) return r;
    }
    if (!m_impl->tagger || name.empty()) return osmFoldReading(osmUtf16(name));
    std::u16string kana;
    for (const MeCab::Node* node = m_impl->tagger->parseToNode(name.c_str()); node; node = node->next) {
        if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE) continue;
        // The surface points into the parsed text and is not null-terminated, so its length must
        // be given.
        const std::string surface(node->surface, node->length);
        // IPAdic features: part of speech (4), conjugation (2), base form,
        // reading, pronunciation; unknown words stop after the seventh.
        std::vector<std::string> fields;
        std::string feature = node->feature ? node->feature : "";
        size_t start = 0;
        for (size_t comma; (comma = feature.find(',', start)) != std::string::npos; start = comma + 1)
            fields.push_back(feature.substr(start, comma - start));
        fields.push_back(feature.substr(start));
        // Index 7 is the reading, after four part-of-speech fields, two of conjugation and the
        // base form. An unknown word has only seven fields, so the size check must come first.
        if (fields.size() > 7 && fields[7] != "*")
            kana += osmUtf16(fields[7]);
        else
            kana += osmUtf16(surface);  // kana, digits and letters read as they stand
    }
    return osmFoldReading(kana);
}
