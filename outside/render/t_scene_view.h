// What the world's drawing shares: the view of a frame (the camera's view, a perspective
// projection of the target's size, the frustum), the vertex the effects draw with and the
// device states they draw in.
#pragma once

#include <cstdint>
#include <vector>

#include "t_math.h"

class i_camera;
class i_env;
namespace plat {
class t_device;
}

namespace outside {

// The projection of the world's view: vertical field of view (radians), near and far planes
// (metres).
inline constexpr float VIEW_FIELD = 1.04719755f;  // 60 degrees
inline constexpr float VIEW_NEAR = 0.5f;
inline constexpr float VIEW_FAR = 2000.0f;

// A vertex of the world's drawing: a world position and a colour (0xAARRGGBB).
struct t_scene_vertex {
  float x, y, z;
  uint32_t colour;
};
static_assert(sizeof(t_scene_vertex) == 16);

struct t_scene_view {
  t_matrix view;
  t_matrix projection;
  t_matrix view_projection;
  t_vec3 eye;          // the camera's position
  t_vec3 forward;      // the unit direction it looks in
  float planes[6][4];  // the frustum: a x + b y + c z + d >= 0 inside every plane
  uint32_t width = 0, height = 0;

  // The view of a camera (its view matrix and position) on a target of the size, with the
  // vertical field of view (radians) and the near plane (metres, at least VIEW_NEAR: nothing
  // nearer the eye is drawn).
  void set(const t_matrix& view_matrix, const t_vec3& position, uint32_t target_width, uint32_t target_height,
           float field = VIEW_FIELD, float near_plane = VIEW_NEAR);
  // Whether some of the axis-aligned box may be seen.
  bool sees_box(const t_vec3& min, const t_vec3& max) const;
  bool sees_sphere(const t_vec3& centre, float radius) const;
  // The pixel position of a world point (x right, y down); false behind the eye.
  bool project(const t_vec3& p, float* x, float* y) const;
};

// The vertical field of view (its zoom taken in) and the near plane of the camera's projection;
// VIEW_FIELD and VIEW_NEAR where it gives none.
void CameraProjection(i_camera* camera, float* field, float* near_plane);

// The view of the frame from the camera onto the device's target, with the camera's field of
// view and near plane; false without either.
bool MakeSceneView(i_camera* camera, plat::t_device* device, t_scene_view* out);

// Sets the device up for the world's drawing: the view's transforms (world: identity), the
// vertex format of t_scene_vertex, vertex colours through the first stage without texture,
// depth test and write, no culling; with blend, source alpha over the target and no depth
// write.
void ApplySceneStates(plat::t_device* device, const t_scene_view& view, bool blend);

// Draws the vertices as a triangle or line list (ApplySceneStates first), in pieces the device
// takes.
void DrawScene(plat::t_device* device, uint32_t primitive, const std::vector<t_scene_vertex>& vertices);

// The unit direction toward the environment's sun (a fixed sun high in the sky without one, or
// while the sun is below the horizon).
t_vec3 ToSun(i_env* env);

// The colour scaled by the light (0..1; alpha kept).
uint32_t ShadeColour(uint32_t colour, float light);

}  // namespace outside
