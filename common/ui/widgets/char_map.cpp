#include "common/ui/widgets/char_map.h"

// The Latin-1 capitals from A grave to Y acute, with ETH moved up after the
// cedilla letter and sharp s after O with stroke, then small y acute.
const char16_t uiAccentedTable[UI_ACCENTED_COUNT] = {
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00D0, 0x00C8, 0x00C9,
    0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5,
    0x00D6, 0x00D8, 0x00DF, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00FD,
};

// The 46 hiragana in syllabary order, then the prolonged sound mark.
const char16_t uiKanaTable[UI_KANA_COUNT] = {
    0x3042, 0x3044, 0x3046, 0x3048, 0x304A,  // a i u e o
    0x304B, 0x304D, 0x304F, 0x3051, 0x3053,  // ka
    0x3055, 0x3057, 0x3059, 0x305B, 0x305D,  // sa
    0x305F, 0x3061, 0x3064, 0x3066, 0x3068,  // ta
    0x306A, 0x306B, 0x306C, 0x306D, 0x306E,  // na
    0x306F, 0x3072, 0x3075, 0x3078, 0x307B,  // ha
    0x307E, 0x307F, 0x3080, 0x3081, 0x3082,  // ma
    0x3084, 0x3086, 0x3088,                  // ya yu yo
    0x3089, 0x308A, 0x308B, 0x308C, 0x308D,  // ra
    0x308F, 0x3092, 0x3093,                  // wa wo n
    UI_PROLONGED_SOUND_MARK,
};

namespace {
constexpr int32_t kLetters = 26;
constexpr int32_t kDigitKeys = 10;  // where the symbols of the digit table and the letters of modes 4 to 6 begin
constexpr char16_t kDigitSymbols[] = u"-.()@*#";
constexpr char16_t kAccentSymbols[] = u"()-.@";
constexpr char16_t kQwerty[] = u"QWERTYUIOPASDFGHJKLZXCVBNM";

template <int32_t N>
char16_t pick(const char16_t (&table)[N], int32_t index, int32_t count = N) {
    return index >= 0 && index < count ? table[index] : 0;
}
}  // namespace

int32_t uiIsInputMode(int32_t mode) {
    return (mode >= UI_INPUT_UPPER && mode <= UI_INPUT_ACCENTED_SYMBOLS) || mode == UI_INPUT_HIRAGANA ||
                   mode == UI_INPUT_KATAKANA
               ? 1
               : 0;
}

char16_t CCharMap::LatinChar(int32_t key) {
    if (key < 0 || key >= kLetters) return 0;
    return static_cast<char16_t>((mode == UI_INPUT_UPPER ? u'A' : u'a') + key);
}

char16_t CCharMap::DigitChar(int32_t key) {
    if (key >= 0 && key < kDigitKeys - 1) return static_cast<char16_t>(u'1' + key);
    if (key == kDigitKeys - 1) return u'0';
    return pick(kDigitSymbols, key - kDigitKeys, 7);
}

char16_t CCharMap::AccentChar(int32_t key) { return pick(uiAccentedTable, key); }

char16_t CCharMap::AlnumChar(int32_t key) {
    if (key < kDigitKeys) return DigitChar(key);
    return key < kDigitKeys + kLetters ? static_cast<char16_t>(u'A' + key - kDigitKeys) : 0;
}

char16_t CCharMap::QwertyChar(int32_t key) {
    if (key < kDigitKeys) return DigitChar(key);
    return pick(kQwerty, key - kDigitKeys, kLetters);
}

char16_t CCharMap::AccentSymbolChar(int32_t key) {
    if (key < kDigitKeys) return DigitChar(key);
    if (key < kDigitKeys + UI_ACCENTED_COUNT) return uiAccentedTable[key - kDigitKeys];
    return pick(kAccentSymbols, key - kDigitKeys - UI_ACCENTED_COUNT, 5);
}

char16_t CCharMap::HiraganaChar(int32_t key) { return pick(uiKanaTable, key); }

char16_t CCharMap::KatakanaChar(int32_t key) {
    const char16_t kana = HiraganaChar(key);
    // The prolonged sound mark is the same in both, and no key has no katakana.
    if (kana == 0 || kana == UI_PROLONGED_SOUND_MARK) return kana;
    return static_cast<char16_t>(kana + UI_KATAKANA_OFFSET);
}

char16_t CCharMap::CharForKey(int32_t key) {
    switch (mode) {
        case UI_INPUT_UPPER:
        case UI_INPUT_LOWER: return LatinChar(key);
        case UI_INPUT_DIGITS: return DigitChar(key);
        case UI_INPUT_ACCENTED: return AccentChar(key);
        case UI_INPUT_ALNUM: return AlnumChar(key);
        case UI_INPUT_QWERTY: return QwertyChar(key);
        case UI_INPUT_ACCENTED_SYMBOLS: return AccentSymbolChar(key);
        case UI_INPUT_HIRAGANA: return HiraganaChar(key);
        case UI_INPUT_KATAKANA: return KatakanaChar(key);
        default: return 0;
    }
}
