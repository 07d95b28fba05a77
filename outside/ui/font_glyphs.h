// The fast font's glyphs (font_glyphs.cpp).
#pragma once

#include <cstdint>

namespace outside {

inline constexpr uint32_t FONT_FIRST_CHAR = 32;
inline constexpr uint32_t FONT_GLYPH_COUNT = 95;  // 32 to 126
extern const uint8_t FONT_GLYPHS[FONT_GLYPH_COUNT][16];

}  // namespace outside
