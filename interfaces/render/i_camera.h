// The camera "i_camera:camera": the view of the world, which the audio manager follows as its
// listener, and the projection the editors draw with.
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
  // The projection: vertical field of view (radians), aspect, near and far planes; the last word
  // is 0. 0.
  virtual int32_t set_projection(float fov, float aspect, float near_plane, float far_plane, int32_t unused) = 0;
  // With kind 1 the projection matrix, with 0 the view matrix. 0; 1 for a null out or another kind.
  virtual int32_t get_matrix(t_matrix* out, int32_t kind) = 0;
  // Moves the camera; get_position then answers the same vector. 0.
  virtual int32_t set_position(const t_vec3* position) = 0;
  // Turns the camera: yaw, pitch and roll in radians. 0.
  virtual int32_t set_angles(const t_vec3* angles) = 0;
};
