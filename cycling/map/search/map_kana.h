#pragma once
// Kana folding for name searches: a typed key (hiragana, katakana, digits,
// Latin letters, long-vowel marks) becomes the form the readings are indexed
// in -- half-width katakana, with the full-width voiced katakana kept whole.
// Also the small/voiced/semi-voiced variant cycle of the text entry's
// variant key.

#include <cstdint>

// Folds length characters of key into folded (room for 255 characters; the
// count is a byte). 0 when there is nothing to fold, else 1. A character
// with no indexed form becomes U+FFFF, which matches nothing.
int mapFoldSearchKey(const char16_t* key, int32_t length, char16_t* folded, uint8_t* foldedLength);
// 1 for the full-width voiced and semi-voiced katakana kept as they are.
int mapIsPlainKana(char16_t c);
// The half-width katakana of an unvoiced kana, or 0xFFFF.
char16_t mapKanaSubstitute(char16_t c);
// The next small, voiced or semi-voiced form of a hiragana, or 0 when it has none.
char16_t mapNextKanaVariant(char16_t c);
