// The interface overlay "i_intereff:intereff" (an outside effect): the in-game gauges drawn over
// the world. Screens that cover the world read its state and auxiliary words, set their own and
// put the old ones back when they leave.
#pragma once

#include <cstdint>

#include "h_object.h"

class i_intereff : public h_object {
 public:
  using h_object::h_object;

  // 2: sets the state and the auxiliary word. 0.
  virtual int32_t set_state(uint32_t state, uint32_t aux) = 0;
  // 4: the state; the auxiliary word into *aux (when not null).
  virtual uint32_t get_state(uint32_t* aux) = 0;
};
