// The material generator "i_matgen:matgen" (an outside service): lays the first material field
// and its colours over the terrain for the material object's first generation step.
#pragma once

#include <cstdint>

#include "h_object.h"

struct t_material;

class i_matgen : public h_object {
 public:
  using h_object::h_object;

  // Fills the size x size field with material ids below count and every cell of the colour map,
  // choosing from the table of count materials. 0 when filled; 1 when the generator cannot (no
  // terrain of that size, null grids).
  virtual int32_t generate(uint8_t* field, int32_t size, uint32_t* colors, const t_material* table, int32_t count) = 0;
  // Frees what the last generate kept. 0.
  virtual int32_t reset() = 0;
};
