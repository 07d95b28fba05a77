// The track-mark service "i_trackeff:trackeff" (an outside service): marks that wheels and
// tracks leave on the ground.
#pragma once

#include <cstdint>
#include <vector>

#include "h_object.h"
#include "t_math.h"

// One mark: a quad at the position with the half sizes (x across, y up, z along) turned by the
// matrix's rotation.
struct t_track_mark {
  t_vec3 position;
  t_vec3 half_sizes;
  t_matrix orientation;
};

class i_trackeff : public h_object {
 public:
  using h_object::h_object;

  // Adds a mark; 1 for a null argument.
  virtual int32_t add_mark(const t_vec3* position, const t_vec3* half_sizes, const t_matrix* orientation) = 0;

  // For tests: every mark in order.
  virtual std::vector<t_track_mark> marks() = 0;
};
