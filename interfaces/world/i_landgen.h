// The outside height-map generator the terrain object calls while it builds its heights.
#pragma once

#include <cstdint>

#include "h_object.h"

class i_landgen : public h_object {
 public:
  using h_object::h_object;

  // Fills size x size 16-bit heights in place (rows of equal z contiguous, x fastest). The
  // relief is built on a base_size x base_size lattice and smoothed up to the full size, so a
  // smaller base gives smoother ground. The map wraps: its edges meet. 0 on success, 1 when
  // the map is null or size is not a power of two (nothing written).
  virtual int32_t generate(uint16_t* map, int32_t base_size, int32_t size) = 0;
};
