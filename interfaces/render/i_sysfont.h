// The system font "i_sysfont:sysfont" (an outside service): screen text in pixels, drawn between
// begin and end in the colour last set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "h_object.h"

// One text drawn, as the stand-in keeps it for tests.
struct t_font_text {
  std::string text;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t color = 0;  // 0xAARRGGBB
};

class i_sysfont : public h_object {
 public:
  using h_object::h_object;

  virtual void set_color(uint32_t color) = 0;
  // 0 when text can be drawn now.
  virtual int32_t begin() = 0;
  virtual int32_t draw_text(const char* text, int32_t x, int32_t y) = 0;
  virtual int32_t end() = 0;

  // For tests: the texts drawn so far, and the answer begin gives from now on.
  virtual const std::vector<t_font_text>& drawn() = 0;
  virtual void clear_drawn() = 0;
  virtual void set_begin_answer(int32_t answer) = 0;
};
