#pragma once
// The "TXTSYM" picture of each genre code, which is also the symbol class
// of a map name. One table, read by the search tables' genre tree and by
// the map style's symbols, so it lives below both.

#include <cstdint>

// Codes at or beyond the table have icon 0.
constexpr uint32_t MAP_GENRE_ICON_COUNT = 130;
extern const uint16_t theGenreIconTable[MAP_GENRE_ICON_COUNT];

// The icon of a genre code: 0 for a code beyond the table.
inline uint16_t mapGenreIcon(uint32_t code) { return code < MAP_GENRE_ICON_COUNT ? theGenreIconTable[code] : 0; }
