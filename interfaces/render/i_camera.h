// The camera "i_camera:camera": the view of the world, which the audio manager follows as its
// listener, and which cameras (the static camera, the free camera, a screen's model view) place:
// they hand it a projection, a zoom, a position and an orientation, and apply them.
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

  // The projection the next apply uses: the vertical field of view (radians), the aspect (0:
  // the renderer's target's width / height), the near and far planes. The owner is not used.
  virtual int32_t set_projection(float field_of_view, float aspect, float near_plane, float far_plane,
                                 h_object* owner) = 0;
  // The zoom the next apply uses: the field of view is divided by it (a zoom not above 0 is 1).
  virtual int32_t set_zoom(float zoom) = 0;
  // The position and the orientation (the matrix's first three rows: right, up, forward; its
  // fourth row is not read) the next apply places the camera at. 1 for a null argument.
  virtual int32_t set_position(const t_vec3* position, h_object* owner) = 0;
  virtual int32_t set_target(const t_matrix* orientation, h_object* owner) = 0;
  // Makes what was set current: the view (world to camera), the position, the projection.
  virtual int32_t apply() = 0;
  // The current view (0) or projection (1) matrix; null for another value.
  virtual const t_matrix* get_matrix(int32_t which) = 0;
  // The object that drives the camera (the free camera attaches itself when it gains the input);
  // detach (the free camera's operation 17) forgets it. get_attached: the object, or null.
  virtual int32_t attach(h_object* object) = 0;
  virtual int32_t detach(int32_t request) = 0;
  virtual h_object* get_attached() = 0;
  // 0 when the sphere lies inside the current view's frustum or crosses it, 1 when it is wholly
  // outside.
  virtual int32_t is_visible(const t_vec3* centre, float radius) = 0;
  // The distance from the camera's position to the point.
  virtual float distance_to(const t_vec3* point) = 0;
};
