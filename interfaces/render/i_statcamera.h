// The static camera "i_statcamera": one fixed camera placement, handed to the camera object every
// frame while it is enabled, kept at least STATCAMERA_CLEARANCE above the ground under it.
#pragma once

#include <cstdint>

#include "h_object.h"
#include "t_math.h"

inline constexpr float STATCAMERA_CLEARANCE = 1.5f;

class i_statcamera : public h_object {
 public:
  using h_object::h_object;

  // A placement (16 floats, the fourth row the position) replaces the current one; null keeps
  // it. Either way the position is then raised to the clearance above the terrain under it. 0.
  virtual int32_t set_transform(const t_matrix* matrix) = 0;
};
