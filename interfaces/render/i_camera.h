// The camera "i_camera:camera": the view of the world, which the audio manager follows as its
// listener.
#pragma once

#include <cstdint>

#include "h_object.h"
#include "t_math.h"

class i_camera : public h_object {
 public:
  using h_object::h_object;

  // The view matrix (world to camera). 0.
  virtual int32_t get_view(t_matrix* out) = 0;
  // The camera's position in the world; the second argument is not used. 0, or 1 for a null out.
  virtual int32_t get_position(t_vec3* out, int32_t unused) = 0;
  // Places the camera: its view matrix and its position (tests and tools drive it so).
  virtual void set_placement(const t_matrix& view, const t_vec3& position) = 0;
};
