// The camera stand-in: a view placed by its parameters (a position and a heading), by
// set_placement, or by what the cameras hand it (projection, zoom, position, orientation) and
// apply. It draws nothing; the audio manager's listener follows it. Its frustum answers which
// spheres are in view.
#include <algorithm>
#include <cmath>

#include "gfx.h"
#include "h_factory.h"
#include "i_camera.h"
#include "i_objman.h"
#include "i_renderman.h"
#include "t_field_list.h"

namespace {

class h_camera final : public i_camera {
 public:
  explicit h_camera(t_create_ctx* ctx) : i_camera(ctx->objman, "i_camera:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    Place();
  }

  int32_t get_view(t_matrix* out) override {
    if (!out) return 1;
    *out = m_view;
    return 0;
  }

  int32_t get_position(t_vec3* out, int32_t) override {
    if (!out) return 1;
    *out = m_position;
    return 0;
  }

  void set_placement(const t_matrix& view, const t_vec3& position) override {
    m_view = view;
    m_position = position;
  }

  int32_t set_projection(float field_of_view, float aspect, float near_plane, float far_plane, h_object*) override {
    m_fov = field_of_view;
    m_aspect = aspect;
    m_near = near_plane;
    m_far = far_plane;
    return 0;
  }

  int32_t set_zoom(float zoom) override {
    m_zoom = zoom > 0.0f && std::isfinite(zoom) ? zoom : 1.0f;
    return 0;
  }

  int32_t set_position(const t_vec3* position, h_object*) override {
    if (!position) return 1;
    m_next_position = *position;
    return 0;
  }

  int32_t set_target(const t_matrix* orientation, h_object*) override {
    if (!orientation) return 1;
    m_next_orientation = *orientation;
    return 0;
  }

  int32_t apply() override {
    t_matrix world = m_next_orientation;
    world._14 = world._24 = world._34 = 0.0f;
    world._41 = m_next_position.x;
    world._42 = m_next_position.y;
    world._43 = m_next_position.z;
    world._44 = 1.0f;
    t_matrix view;
    if (!matrix_inverse(&view, nullptr, &world)) return 1;
    m_view = view;
    m_position = m_next_position;
    const float fov = std::clamp(m_fov / m_zoom, 1e-4f, 3.1f);
    const float near_plane = m_near > 0.0f ? m_near : 0.5f, far_plane = std::max(m_far, near_plane * 2.0f);
    matrix_perspective_fov_lh(&m_projection, fov, Aspect(), near_plane, far_plane);
    return 0;
  }

  const t_matrix* get_matrix(int32_t which) override {
    if (which == 0) return &m_view;
    if (which == 1) return &m_projection;
    return nullptr;
  }

  int32_t attach(h_object* object) override {
    m_attached = object;
    return 0;
  }
  int32_t detach(int32_t) override {
    m_attached = nullptr;
    return 0;
  }
  h_object* get_attached() override { return m_attached; }

  // The sphere against the six planes of view x projection (clip space 0 <= z <= w).
  int32_t is_visible(const t_vec3* centre, float radius) override {
    if (!centre) return 1;
    const t_matrix m = m_view * m_projection;
    const float c[4] = {centre->x, centre->y, centre->z, 1.0f};
    auto column = [&](int j) { return c[0] * m.m[0][j] + c[1] * m.m[1][j] + c[2] * m.m[2][j] + c[3] * m.m[3][j]; };
    auto norm = [&](float a, float b, float cc) { return std::sqrt(a * a + b * b + cc * cc); };
    auto plane_column = [&](int j, int k, float sign) {  // the plane w + sign * column j (k: w)
      const float value = column(k) + sign * column(j);
      const float n = norm(m.m[0][k] + sign * m.m[0][j], m.m[1][k] + sign * m.m[1][j], m.m[2][k] + sign * m.m[2][j]);
      return n > 0.0f ? value / n : value;
    };
    const float distances[6] = {plane_column(0, 3, 1.0f), plane_column(0, 3, -1.0f), plane_column(1, 3, 1.0f),
                                plane_column(1, 3, -1.0f), plane_column(2, 3, -1.0f),
                                column(2) / std::max(norm(m.m[0][2], m.m[1][2], m.m[2][2]), 1e-20f)};
    for (float d : distances)
      if (d < -radius) return 1;
    return 0;
  }

  float distance_to(const t_vec3* point) override {
    if (!point) return 0.0f;
    return (*point - m_position).length();
  }

 private:
  // The view of a camera at the position, turned by the heading (radians about y) and the pitch.
  void Place() {
    m_position = t_vec3(m_x, m_y, m_z);
    t_matrix rotation, translation, world;
    matrix_rotation_yaw_pitch_roll(&rotation, std::isfinite(m_heading) ? m_heading : 0.0f,
                                   std::isfinite(m_pitch) ? m_pitch : 0.0f, 0.0f);
    matrix_translation(&translation, m_x, m_y, m_z);
    matrix_multiply(&world, &rotation, &translation);
    if (!matrix_inverse(&m_view, nullptr, &world)) matrix_identity(&m_view);
  }

  void DescribeFields(t_field_list& f) override {
    f.f32("x", m_x).f32("y", m_y).f32("z", m_z).f32("heading", m_heading).f32("pitch", m_pitch);
  }

  // The target's width / height when the projection names no aspect (4 : 3 without a renderer).
  float Aspect() {
    if (m_aspect > 0.0f) return m_aspect;
    h_object* found = nullptr;
    auto* renderer = m_owner && m_owner->FindObject("i_renderman:renderman", &found) == 0
                         ? dynamic_cast<i_renderman*>(found)
                         : nullptr;
    plat::t_surface_desc desc;
    if (!renderer || renderer->get_target_desc(&desc) != 0 || desc.height == 0) return 4.0f / 3.0f;
    return static_cast<float>(desc.width) / static_cast<float>(desc.height);
  }

  float m_x = 0.0f, m_y = 0.0f, m_z = 0.0f;
  float m_heading = 0.0f, m_pitch = 0.0f;
  t_vec3 m_position;
  t_matrix m_view;
  // What the cameras hand over, made current by apply.
  float m_fov = 0.7854f, m_aspect = 0.0f, m_near = 0.5f, m_far = 1500.0f, m_zoom = 1.0f;
  t_vec3 m_next_position;
  t_matrix m_next_orientation;
  t_matrix m_projection;
  h_object* m_attached = nullptr;
};

h_object* CreateCamera(t_create_ctx* ctx) { return new h_camera(ctx); }

}  // namespace

REGISTER_CLASS("i_camera", CreateCamera);
