// The headlight service "i_headlighteff:headlighteff" (an outside service): light cones that
// vehicles create at their light nodes, place every update and switch on and off.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "h_object.h"
#include "t_math.h"

struct t_headlight {
  std::string name;
  uint32_t colour = 0;   // 0xAARRGGBB
  float near_range = 0;  // metres
  float far_range = 0;
  t_matrix matrix;  // world matrix of the cone
  uint32_t on = 0;
};

class i_headlighteff : public h_object {
 public:
  using h_object::h_object;

  // A new light (switched off) with the two matrices (cone and its light node; null: identity);
  // returns its handle (from 1), 0 for a null name.
  virtual int32_t create(const std::string* name, uint32_t colour, float near_range, float far_range,
                         const t_matrix* cone, const t_matrix* node) = 0;
  // Places a light; 1 for an unknown handle or a null matrix.
  virtual int32_t set_matrix(int32_t handle, const t_matrix* matrix) = 0;
  // Switches a light on (non-zero) or off; 1 for an unknown handle.
  virtual int32_t switch_light(int32_t handle, uint32_t on) = 0;

  // For tests: every light by handle order.
  virtual std::vector<t_headlight> lights() = 0;
};
