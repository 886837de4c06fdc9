/*
 * Folds search text to one spelling and steps a typed kana through its variants. mapFoldSearchKey
 * shifts hiragana to katakana, keeps the voiced ones that mapIsPlainKana finds and sends the rest
 * through mapKanaSubstitute for a half-width form. mapNextKanaVariant works apart from this, on
 * hiragana alone. No state is kept between calls.
 */
#include "cycling/map/search/map_kana.h"

namespace {

constexpr char16_t kKeep[26] = {u'ヴ', u'ガ', u'ギ', u'グ', u'ゲ', u'ゴ', u'ザ', u'ジ', u'ズ', u'ゼ', u'ゾ', u'ダ', u'ヂ',
                                u'ヅ', u'デ', u'ド', u'バ', u'パ', u'ビ', u'ピ', u'ブ', u'プ', u'ベ', u'ペ', u'ボ', u'ポ'};

struct Substitution {
    char16_t kana;
    char16_t halfWidth;
};

// Hiragana first, then the same 58 in katakana (each hiragana + 0x60).
constexpr char16_t kUnvoicedHiragana[58] = {
    u'あ', u'い', u'う', u'え', u'お', u'か', u'き', u'く', u'け', u'こ', u'さ', u'し', u'す', u'せ', u'そ',
    u'た', u'ち', u'つ', u'て', u'と', u'な', u'に', u'ぬ', u'ね', u'の', u'は', u'ひ', u'ふ', u'へ', u'ほ',
    u'ま', u'み', u'む', u'め', u'も', u'や', u'ゆ', u'よ', u'ら', u'り', u'る', u'れ', u'ろ', u'わ', u'を',
    u'ん', u'ぁ', u'ぃ', u'ぅ', u'ぇ', u'ぉ', u'っ', u'ゃ', u'ゅ', u'ょ', u'ゕ', u'ゖ', u'ゎ'};
// Entry i belongs to entry i of the hiragana table, so both must change together. The last three
// small kana share the half-width forms of their large ones.
constexpr char16_t kHalfWidth[58] = {
    u'ｱ', u'ｲ', u'ｳ', u'ｴ', u'ｵ', u'ｶ', u'ｷ', u'ｸ', u'ｹ', u'ｺ', u'ｻ', u'ｼ', u'ｽ', u'ｾ', u'ｿ',
    u'ﾀ', u'ﾁ', u'ﾂ', u'ﾃ', u'ﾄ', u'ﾅ', u'ﾆ', u'ﾇ', u'ﾈ', u'ﾉ', u'ﾊ', u'ﾋ', u'ﾌ', u'ﾍ', u'ﾎ',
    u'ﾏ', u'ﾐ', u'ﾑ', u'ﾒ', u'ﾓ', u'ﾔ', u'ﾕ', u'ﾖ', u'ﾗ', u'ﾘ', u'ﾙ', u'ﾚ', u'ﾛ', u'ﾜ', u'ｦ',
    u'ﾝ', u'ｧ', u'ｨ', u'ｩ', u'ｪ', u'ｫ', u'ｯ', u'ｬ', u'ｭ', u'ｮ', u'ｶ', u'ｹ', u'ﾜ'};

// Large then small.
constexpr char16_t kSmallPairs[9][2] = {{u'あ', u'ぁ'}, {u'い', u'ぃ'}, {u'う', u'ぅ'}, {u'え', u'ぇ'}, {u'お', u'ぉ'},
                                        {u'や', u'ゃ'}, {u'ゆ', u'ゅ'}, {u'よ', u'ょ'}, {u'わ', u'ゎ'}};
// Plain, voiced, semi-voiced (0 = none).
constexpr char16_t kVoicing[21][3] = {
    {u'う', u'ゔ', 0},    {u'か', u'が', 0},    {u'き', u'ぎ', 0},    {u'く', u'ぐ', 0},    {u'け', u'げ', 0},
    {u'こ', u'ご', 0},    {u'さ', u'ざ', 0},    {u'し', u'じ', 0},    {u'す', u'ず', 0},    {u'せ', u'ぜ', 0},
    {u'そ', u'ぞ', 0},    {u'た', u'だ', 0},    {u'ち', u'ぢ', 0},    {u'つ', u'っ', u'づ'}, {u'て', u'で', 0},
    {u'と', u'ど', 0},    {u'は', u'ば', u'ぱ'}, {u'ひ', u'び', u'ぴ'}, {u'ふ', u'ぶ', u'ぷ'}, {u'へ', u'べ', u'ぺ'},
    {u'ほ', u'ぼ', u'ぽ'}};

constexpr char16_t kLongVowel = u'ー';
constexpr int kMaxFolded = 255;

bool isDigitOrLatin(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

}  // namespace

// The list is katakana only, so a hiragana character must be shifted by 0x60 before it is tested.
int mapIsPlainKana(char16_t c) {
    for (char16_t k : kKeep)
        if (k == c) return 1;
    return 0;
}

char16_t mapKanaSubstitute(char16_t c) {
    for (int i = 0; i < 58; ++i) {
        if (kUnvoicedHiragana[i] == c || static_cast<char16_t>(kUnvoicedHiragana[i] + 0x60) == c) return kHalfWidth[i];
    }
    // Marks a character outside the table, such as a kanji, a voiced kana or one that is already
    // half-width.
    return 0xFFFF;
}

// Repeated calls go round a cycle: は, ば, ぱ and back to は, or た, だ and back to た. 0 means the
// character has no variant.
char16_t mapNextKanaVariant(char16_t c) {
    for (const auto& p : kSmallPairs) {
        if (p[0] == c) return p[1];
        if (p[1] == c) return p[0];
    }
    for (const auto& t : kVoicing) {
        if (t[0] == c) return t[1];
        if (t[1] == c) return t[2] ? t[2] : t[0];
        if (t[2] && t[2] == c) return t[0];
    }
    return 0;
}

// The folded buffer needs room for length characters, or 255 if that is less, and gets no
// terminator. A key of nothing but long-vowel marks still returns 1, with a folded length of 0.
int mapFoldSearchKey(const char16_t* key, int32_t length, char16_t* folded, uint8_t* foldedLength) {
    if (length <= 0 || !key) return 0;
    int count = 0;
    // The folded count is a byte: a longer key is cut at 255 characters.
    for (int32_t i = 0; i < length && count < kMaxFolded; ++i) {
        char16_t c = key[i];
        if (c == kLongVowel || c == u'-') {
            // A long-vowel mark repeats the kana before it; after a digit or
            // a letter, or before anything, it is dropped.
            if (count > 0 && !isDigitOrLatin(folded[count - 1])) {
                // Copies the folded form, so カー becomes ｶｶ and ガー becomes ガガ.
                folded[count] = folded[count - 1];
                ++count;
            }
            continue;
        }
        if (isDigitOrLatin(c)) {
            folded[count++] = c;
            continue;
        }
        if (c >= 0x3041 && c <= 0x3096) c = static_cast<char16_t>(c + 0x60);
        // The kept kana are tested first because the substitute table lacks them and would give
        // 0xFFFF. Other unknown characters are stored as that value and still count towards the
        // length.
        folded[count++] = mapIsPlainKana(c) ? c : mapKanaSubstitute(c);
    }
    if (foldedLength) *foldedLength = static_cast<uint8_t>(count);
    return 1;
}
