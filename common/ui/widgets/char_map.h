#pragma once
// What a key of the keypad screen types: a character map turns a key index
// into a character of the current input mode (Latin letters, digits and
// symbols, accented Latin, the kana syllabary, ...). The text field keeps
// one and applies the characters and the editing codes below.

#include <cstdint>

// Input modes. Other values type nothing, and the field refuses every key
// in them.
enum : uint8_t {
    UI_INPUT_UPPER = 0,             // 0 to 25: "A" to "Z"
    UI_INPUT_LOWER = 1,             // 0 to 25: "a" to "z"
    UI_INPUT_DIGITS = 2,            // "1" to "9", "0", then - . ( ) @ * #
    UI_INPUT_ACCENTED = 3,          // 0 to 30: the accented table
    UI_INPUT_ALNUM = 4,             // 0 to 9 digits, 10 to 35 "A" to "Z"
    UI_INPUT_QWERTY = 5,            // 0 to 9 digits, 10 to 35 the letters in keyboard order
    UI_INPUT_ACCENTED_SYMBOLS = 6,  // 0 to 9 digits, 10 to 40 accented, 41 to 45 ( ) - . @
    UI_INPUT_HIRAGANA = 10,         // 0 to 46: the kana table
    UI_INPUT_KATAKANA = 11,         // the same sounds in katakana; 46 the prolonged sound mark
};

// Editing codes, passed to the field instead of a key index.
enum : int32_t {
    UI_EDIT_LEFT = 225,    // cursor one unit left
    UI_EDIT_RIGHT = 226,   // cursor one unit right
    UI_EDIT_SPACE = 240,   // a space at the end of the text
    UI_EDIT_DELETE = 241,  // the unit before the cursor goes
    UI_EDIT_HYPHEN = 242,  // "-" at the end of the text
};

constexpr int32_t UI_ACCENTED_COUNT = 31;
constexpr int32_t UI_KANA_COUNT = 47;
// Katakana lie this far above the hiragana of the same sound.
constexpr char16_t UI_KATAKANA_OFFSET = 0x60;
constexpr char16_t UI_PROLONGED_SOUND_MARK = 0x30FC;

extern const char16_t uiAccentedTable[UI_ACCENTED_COUNT];
extern const char16_t uiKanaTable[UI_KANA_COUNT];

// 1 for the modes in the table above.
int32_t uiIsInputMode(int32_t mode);

class CCharMap {
public:
    CCharMap() = default;
    CCharMap(const CCharMap&) = delete;
    CCharMap& operator=(const CCharMap&) = delete;

    // One operation per table; each gives the character of the key index,
    // or 0 when the table has none there.
    virtual char16_t LatinChar(int32_t key);         // capitals in mode 0, small letters otherwise
    virtual char16_t DigitChar(int32_t key);         // mode 2
    virtual char16_t AccentChar(int32_t key);        // mode 3
    virtual char16_t AlnumChar(int32_t key);         // mode 4
    virtual char16_t QwertyChar(int32_t key);        // mode 5
    virtual char16_t AccentSymbolChar(int32_t key);  // mode 6
    virtual char16_t HiraganaChar(int32_t key);      // mode 10
    virtual char16_t KatakanaChar(int32_t key);      // mode 11
    virtual ~CCharMap() = default;

    // The character of the current mode's table; 0 in any other mode.
    char16_t CharForKey(int32_t key);

    uint8_t mode = UI_INPUT_UPPER;
};
