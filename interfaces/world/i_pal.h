// The palette service "i_pal:pal" (an outside service): a 256-colour palette through key colours.
#pragma once

#include <cstdint>

#include "h_object.h"

class i_pal : public h_object {
 public:
  using h_object::h_object;

  // Fills out[0..255] with colours (0xAARRGGBB) running through the `count` key colours in
  // order, the first at entry 0 and the last at entry 255. 0; 1 for null pointers or no keys.
  virtual int32_t get_palette(const uint32_t* keys, int32_t count, uint32_t* out) = 0;
};
