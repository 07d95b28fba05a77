// The mouse cursor "i_cursor:cursor": a texture drawn at the mouse while the cursor is enabled
// (MSG_ENABLE, MSG_DISABLE) and shown.
#pragma once

#include <cstdint>

#include "h_object.h"

// The cursor's state: the hot spot in pixels of the texture (x, y) and, for get_state, the
// texture window (u0, v0)-(u1, v1) that is drawn.
struct t_cursor_state {
  float x = 0.0f;
  float y = 0.0f;
  float u1 = 1.0f;
  float v1 = 1.0f;
};

class i_cursor : public h_object {
 public:
  using h_object::h_object;

  // 2: selects the cursor shape (-1: the one loaded last); the previous selection.
  virtual int32_t select(int32_t shape) = 0;
  // 3: shows (1) or hides (0) the cursor; the previous value.
  virtual int32_t show(int32_t visible) = 0;
  // 4: fills the state.
  virtual int32_t get_state(t_cursor_state* state) = 0;
  // 6: sets the hot spot (x, y of the record; the rest is not read).
  virtual int32_t set_state(const t_cursor_state* state) = 0;
  // 8: draws the cursor with the texture (a texture manager handle); scale 1 draws it texel
  // for pixel.
  virtual int32_t load(int32_t texture, float scale) = 0;
  // Whether it is enabled and shown; the texture it draws.
  virtual bool is_visible() = 0;
  virtual int32_t get_texture() = 0;
};
