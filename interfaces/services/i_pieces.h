// The pieces placeholder's interface: a world object with no state that levels and editors can
// create, save and link like any other.
#pragma once

#include <cstdint>

#include "h_object.h"

class i_pieces : public h_object {
 public:
  using h_object::h_object;

  // 3, always; the arguments are not read.
  virtual int32_t get_type(int32_t, int32_t) = 0;
};
