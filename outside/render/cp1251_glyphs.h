// The glyphs of screen text: 8 x 16 pixels, sixteen rows a glyph, top first, the leftmost pixel
// in the row's high bit (cp1251_glyphs.cpp).
#pragma once

#include <cstdint>

namespace outside {

// The rows of a character's glyph (a Unicode code point), or null when it has none: the
// printable ASCII characters and the Cyrillic letters А to я, Ё and ё have one.
const uint8_t* glyph_rows(uint32_t code);

// The rows of the glyph of a byte of code page 1251 text, or null when it has none.
const uint8_t* cp1251_glyph(uint8_t byte);

}  // namespace outside
