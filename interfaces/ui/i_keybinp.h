// The input object "i_keybinp:keybinp": turns the game window's mouse and keys into input records
// (t_input_event.h) and sends them at once, as MSG_INPUT_DATA, to the object that holds the
// input. While nobody holds it, its hand-over table decides which key hands the input to which
// screen.
#pragma once

#include <cstdint>

#include "h_object.h"

// Cursor reports of set_cursor_mode.
enum : uint32_t {
  INPUT_CURSOR_POSITION = 0,  // IE_AXIS codes 1 and 2 carry the cursor's screen position
  INPUT_CURSOR_MOTION = 1,    // they carry the motion since the last report
};

class i_keybinp : public h_object {
 public:
  using h_object::h_object;

  // 2: hands the input to the object (null: to nobody). The holder before gets MSG_INPUT_ON with
  // flag 0, the new one with flag 1; it becomes the holder the input returns to.
  virtual int32_t hand_input(h_object* object) = 0;
  // 3: returns the input to the holder before the current one, or to nobody; the request word
  // (1 giving the input up, 2 dismissing a message) is not told apart.
  virtual int32_t return_input(int32_t request) = 0;
  // 5: how the cursor is reported (INPUT_CURSOR_*).
  virtual int32_t set_cursor_mode(uint32_t mode) = 0;
  // The object that holds the input, or null.
  virtual h_object* get_holder() = 0;
};
