/*
 * Builds the view of a frame and sends coloured triangles and lines to the device under it.
 * MakeSceneView reads the view matrix and position from the camera, CameraProjection recovers the
 * field of view and near plane from the camera's own projection, and set() combines them into
 * matrices with the far plane fixed at VIEW_FAR, then derives the frustum planes that the
 * visibility tests use. DrawScene sets no state of its own, so ApplySceneStates must run first
 * with the same view.
 */
#include "t_scene_view.h"

#include <algorithm>
#include <cmath>

#include "gfx.h"
#include "i_camera.h"
#include "i_env.h"

namespace outside {

void t_scene_view::set(const t_matrix& view_matrix, const t_vec3& position, uint32_t target_width,
                       uint32_t target_height, float field, float near_plane) {
  view = view_matrix;
  eye = position;
  width = std::max(1u, target_width);
  height = std::max(1u, target_height);
  // Written as a negated range test so that a NaN field, which fails both comparisons, also falls
  // back to VIEW_FIELD.
  if (!(field > 0.0f && field < MATH_PI)) field = VIEW_FIELD;
  // The upper bound, 1000 m, keeps the near plane well short of the far one, so the projection's
  // division by their difference stays valid.
  near_plane = std::isfinite(near_plane) ? std::clamp(near_plane, VIEW_NEAR, 0.5f * VIEW_FAR) : VIEW_NEAR;
  matrix_perspective_fov_lh(&projection, field, static_cast<float>(width) / static_cast<float>(height), near_plane,
                            VIEW_FAR);
  matrix_multiply(&view_projection, &view, &projection);
  // The view's third column is the camera's forward axis in the world.
  forward = t_vec3(view._13, view._23, view._33);
  const float length = forward.length();
  forward = length > 0 ? forward * (1.0f / length) : t_vec3(0, 0, 1);
  // Clip space is p x M with row vectors: column k of M gives coordinate k.
  const t_matrix& m = view_projection;
  auto column = [&](int k, float out[4]) {
    for (int r = 0; r < 4; ++r) out[r] = m.m[r][k];
  };
  float x[4], y[4], z[4], w[4];
  column(0, x);
  column(1, y);
  column(2, z);
  column(3, w);
  // A point is inside when -w <= x <= w, -w <= y <= w and 0 <= z <= w; each inequality becomes one
  // plane, for example x >= -w gives w + x >= 0. The planes are not scaled to unit normals, so
  // their values are not distances in metres.
  for (int r = 0; r < 4; ++r) {
    planes[0][r] = w[r] + x[r];
    planes[1][r] = w[r] - x[r];
    planes[2][r] = w[r] + y[r];
    planes[3][r] = w[r] - y[r];
    planes[4][r] = z[r];
    planes[5][r] = w[r] - z[r];
  }
}

bool t_scene_view::sees_box(const t_vec3& min, const t_vec3& max) const {
  for (const auto& p : planes) {
    // Takes the box corner farthest along the plane's normal: if even that one is outside, the
    // whole box is. A box beyond a frustum edge can still pass, so true means only that it may be
    // visible.
    const float x = p[0] >= 0 ? max.x : min.x, y = p[1] >= 0 ? max.y : min.y, z = p[2] >= 0 ? max.z : min.z;
    if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0) return false;
  }
  return true;
}

bool t_scene_view::sees_sphere(const t_vec3& c, float radius) const {
  for (const auto& p : planes) {
    // The radius is scaled by the normal's length to match the unscaled planes: with a length of 2
    // and a radius of 3, the sphere is rejected below -6.
    const float n = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -radius * n) return false;
  }
  return true;
}

bool t_scene_view::project(const t_vec3& p, float* x, float* y) const {
  const t_matrix& m = view_projection;
  const float cx = p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41;
  const float cy = p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42;
  const float cw = p.x * m._14 + p.y * m._24 + p.z * m._34 + m._44;
  // Dividing by a zero or negative w would fail or mirror the point, so the outputs are left
  // untouched. A point that passes may still lie outside the target.
  if (!(cw > 0)) return false;
  *x = (cx / cw + 1.0f) * 0.5f * static_cast<float>(width);
  *y = (1.0f - cy / cw) * 0.5f * static_cast<float>(height);
  return true;
}

void CameraProjection(i_camera* camera, float* field, float* near_plane) {
  *field = VIEW_FIELD;
  *near_plane = VIEW_NEAR;
  t_matrix projection;
  if (!camera || camera->get_matrix(&projection, 1) != 0) return;
  // A perspective projection's second diagonal entry is cot(field / 2); its third column holds
  // f / (f - n) and -n f / (f - n).
  const float y_scale = projection._22;
  // An entry of 1.732 gives 2 * atan(0.577), about 60 degrees.
  if (y_scale > 0.0f && std::isfinite(y_scale)) *field = 2.0f * std::atan(1.0f / y_scale);
  // Dividing the two entries cancels f / (f - n) and leaves n; a zero _33 yields 0, which keeps
  // the default.
  const float near_camera = projection._33 != 0.0f ? -projection._43 / projection._33 : 0.0f;
  if (near_camera > 0.0f && std::isfinite(near_camera)) *near_plane = near_camera;
}

bool MakeSceneView(i_camera* camera, plat::t_device* device, t_scene_view* out) {
  if (!camera || !device || !out) return false;
  t_matrix view;
  t_vec3 eye;
  if (camera->get_view(&view) != 0 || camera->get_position(&eye, 0) != 0) return false;
  float field = VIEW_FIELD, near_plane = VIEW_NEAR;
  CameraProjection(camera, &field, &near_plane);
  out->set(view, eye, device->params().width, device->params().height, field, near_plane);
  return true;
}

void ApplySceneStates(plat::t_device* device, const t_scene_view& view, bool blend) {
  t_matrix identity;
  matrix_identity(&identity);
  device->set_transform(plat::TS_WORLD, &identity.m[0][0]);
  device->set_transform(plat::TS_VIEW, &view.view.m[0][0]);
  device->set_transform(plat::TS_PROJECTION, &view.projection.m[0][0]);
  device->set_fvf(plat::FVF_XYZ | plat::FVF_DIFFUSE);
  device->set_texture(0, nullptr);
  device->set_texture(1, nullptr);
  device->set_texture_stage_state(0, plat::TSS_COLOR_OP, plat::TOP_SELECT_ARG1);
  device->set_texture_stage_state(0, plat::TSS_COLOR_ARG1, plat::TA_DIFFUSE);
  device->set_texture_stage_state(0, plat::TSS_ALPHA_OP, plat::TOP_SELECT_ARG1);
  device->set_texture_stage_state(0, plat::TSS_ALPHA_ARG1, plat::TA_DIFFUSE);
  device->set_texture_stage_state(1, plat::TSS_COLOR_OP, plat::TOP_DISABLE);
  device->set_texture_stage_state(1, plat::TSS_ALPHA_OP, plat::TOP_DISABLE);
  device->set_render_state(plat::RS_LIGHTING, 0);
  device->set_render_state(plat::RS_COLOR_VERTEX, 1);
  device->set_render_state(plat::RS_DIFFUSE_SOURCE, plat::COLOR_SOURCE_VERTEX);
  device->set_render_state(plat::RS_FILL_MODE, plat::FILL_SOLID);
  device->set_render_state(plat::RS_CULL_MODE, plat::CULL_NONE);
  device->set_render_state(plat::RS_Z_ENABLE, 1);
  device->set_render_state(plat::RS_Z_FUNC, plat::CMP_LESS_EQUAL);
  // Blended surfaces leave depth alone so that they do not hide others drawn later behind them.
  device->set_render_state(plat::RS_Z_WRITE, blend ? 0 : 1);
  device->set_render_state(plat::RS_ALPHA_TEST, 0);
  device->set_render_state(plat::RS_ALPHA_BLEND, blend ? 1 : 0);
  device->set_render_state(plat::RS_SRC_BLEND, blend ? plat::BLEND_SRC_ALPHA : plat::BLEND_ONE);
  device->set_render_state(plat::RS_DEST_BLEND, blend ? plat::BLEND_INV_SRC_ALPHA : plat::BLEND_ZERO);
}

void DrawScene(plat::t_device* device, uint32_t primitive, const std::vector<t_scene_vertex>& vertices) {
  const size_t per = primitive == plat::PT_LINE_LIST ? 2 : 3;
  // Whole primitives, well below the device's limit on one call.
  const size_t chunk = per * (1u << 20);
  // The step is a multiple of the primitive's size, so none is split between calls. An incomplete
  // tail is dropped: 7 vertices make 2 triangles.
  for (size_t at = 0; at + per <= vertices.size(); at += chunk) {
    const size_t n = std::min(chunk, vertices.size() - at) / per;
    device->draw_primitive_up(primitive, static_cast<uint32_t>(n), vertices.data() + at, sizeof(t_scene_vertex));
  }
}

t_vec3 ToSun(i_env* env) {
  t_vec3 to_sun(0.4f, 0.8f, 0.3f);
  if (env)
    if (const t_env_params* p = env->get_params()) {
      // The sun's angles give L = (sin a, -sin b, cos a); (-L.x, L.y, -L.z) points toward it.
      const t_vec3 l(std::sin(p->sun_a), -std::sin(p->sun_b), std::cos(p->sun_a));
      if (l.y > 0.05f) to_sun = t_vec3(-l.x, l.y, -l.z);
    }
  // Neither the fixed direction nor the one from the angles has unit length before this.
  to_sun.normalize();
  return to_sun;
}

uint32_t ShadeColour(uint32_t colour, float light) {
  // The clamp keeps each scaled channel within 255, so it cannot spill into its neighbour; a light
  // that is not finite gives black.
  const float l = std::clamp(std::isfinite(light) ? light : 0.0f, 0.0f, 1.0f);
  uint32_t out = colour & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const float c = static_cast<float>((colour >> shift) & 0xFF) * l;
    out |= static_cast<uint32_t>(std::lround(c)) << shift;
  }
  return out;
}

}  // namespace outside
