// The fast font "i_fastfont:fastfont": text drawn on the renderer's device as textured quads of
// a built-in 8 x 16 bitmap font (one cell per character, scaled by the caller's scale).
#pragma once

#include <cstdint>
#include <string>

#include "h_object.h"

// Formats of draw_in_rect.
enum : uint32_t {
  FONT_LEFT = 0,
  FONT_CENTRE = 1,
  FONT_RIGHT = 2,
  FONT_WRAP = 3,  // words wrapped to the rectangle's width, lines from its top
};

// The font's cell in pixels at scale 1.
inline constexpr int32_t FONT_CELL_WIDTH = 8;
inline constexpr int32_t FONT_CELL_HEIGHT = 16;

class i_fastfont : public h_object {
 public:
  using h_object::h_object;

  // 2: the colour (0xAARRGGBB) of the texts drawn next.
  virtual int32_t set_color(uint32_t color) = 0;
  // 3: prepares drawing: 0 while the renderer's device is ready, else 1 (draw nothing then).
  virtual int32_t begin() = 0;
  // 4: ends drawing and unbinds the font's texture.
  virtual int32_t end() = 0;
  // 5: draws the text with its top-left corner at pixel (x, y); scale (x, y, z) null: 1. Lines
  // are separated by '\n'. The flag and the last two words are not used.
  virtual int32_t draw_text(int32_t x, int32_t y, const std::string* text, const float* scale, int32_t flag,
                            int32_t unused1, int32_t unused2) = 0;
  // 6: the rectangle (left, top, right, bottom) of the text drawn at (0, 0): (0, 0,
  // trunc(8 * scale x * characters of the longest line), trunc(16 * scale y)), one line's height.
  virtual int32_t measure(int32_t* rect, const std::string* text, const float* scale, int32_t unused1,
                          int32_t unused2) = 0;
  // 7: draws the text inside the rectangle (left, top, right, bottom) in a FONT_* format;
  // characters that would cross the rectangle's edges are not drawn.
  virtual int32_t draw_in_rect(const int32_t* rect, const std::string* text, const float* scale, uint32_t format) = 0;
};
