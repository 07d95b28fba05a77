// The camera "i_camera:camera": the view of the world, which the audio manager follows as its
// listener, the projection the editors draw with, and what cameras (the static camera, the free
// camera, a screen's model view) place: they hand it a projection, a zoom, a position and an
// orientation, and apply them.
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
  // The projection: vertical field of view (radians), aspect (0: the renderer's target's width /
  // height), near and far planes; the owner is not used. 0.
  virtual int32_t set_projection(float fov, float aspect, float near_plane, float far_plane, h_object* owner) = 0;
  // With kind 1 the projection matrix, with 0 the view matrix. 0; 1 for a null out or another kind.
  virtual int32_t get_matrix(t_matrix* out, int32_t kind) = 0;
  // Moves the camera; get_position then answers the same vector. 0; 1 for a null position.
  virtual int32_t set_position(const t_vec3* position, h_object* owner = nullptr) = 0;
  // Turns the camera: yaw, pitch and roll in radians. 0.
  virtual int32_t set_angles(const t_vec3* angles) = 0;
  // The zoom: the field of view is divided by it (a zoom not above 0 is 1). 0.
  virtual int32_t set_zoom(float zoom) = 0;
  // Turns the camera to the orientation of the matrix's first three rows (right, up, forward; the
  // fourth row is not read). 0; 1 for a null matrix.
  virtual int32_t set_target(const t_matrix* orientation, h_object* owner) = 0;
  // Makes the view and projection of what was set current (the operations above already do). 0.
  virtual int32_t apply() = 0;
  // The object that drives the camera (the free camera attaches itself when it gains the input):
  // it is sent MSG_SET_TARGET with flag 1 and the camera. detach (the free camera's operation 17)
  // sends it MSG_SET_TARGET with flag 0 and forgets it. get_attached: the object, or null.
  virtual int32_t attach(h_object* object) = 0;
  virtual int32_t detach(int32_t request) = 0;
  virtual h_object* get_attached() = 0;
  // 0 when the sphere lies inside the view's frustum or crosses it, 1 when it is wholly outside.
  virtual int32_t is_visible(const t_vec3* centre, float radius) = 0;
  // The distance from the camera's position to the point.
  virtual float distance_to(const t_vec3* point) = 0;
};
