// The fast font's glyphs (font_glyphs.cpp): ASCII and the Cyrillic letters of code page 1251.
#pragma once

#include <cstdint>

namespace outside {

inline constexpr uint32_t FONT_FIRST_CHAR = 32;
inline constexpr uint32_t FONT_GLYPH_COUNT = 95;  // 32 to 126
extern const uint8_t FONT_GLYPHS[FONT_GLYPH_COUNT][16];
// The Cyrillic letters of code page 1251: Ё, ё, then А to я.
inline constexpr uint32_t FONT_CYRILLIC_COUNT = 66;
extern const uint8_t FONT_CYRILLIC_GLYPHS[FONT_CYRILLIC_COUNT][16];
// Every glyph of the font: the ASCII ones (0 to 94), then the Cyrillic ones.
inline constexpr uint32_t FONT_ALL_GLYPHS = FONT_GLYPH_COUNT + FONT_CYRILLIC_COUNT;

// The glyph of a text byte (code page 1251), or -1 for a character the font lacks.
int32_t font_glyph_index(uint8_t byte);
// The sixteen rows of glyph 0 .. FONT_ALL_GLYPHS - 1; null past the last.
const uint8_t* font_glyph_rows(uint32_t index);
// The rows of a text byte's glyph (code page 1251), or null for a character the font lacks.
const uint8_t* font_byte_glyph(uint8_t byte);

}  // namespace outside
