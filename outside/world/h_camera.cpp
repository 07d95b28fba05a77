// The camera stand-in: a view placed by its parameters (a position and a heading), by
// set_placement, or by what cameras hand it (projection, zoom, position, angles or orientation).
// It draws nothing; the audio manager's listener follows it. Its frustum answers which spheres
// are in view.
#include <algorithm>
#include <cmath>
#include <string>

#include "gfx.h"
#include "h_factory.h"
#include "i_camera.h"
#include "i_objman.h"
#include "i_renderman.h"
#include "t_field_list.h"
#include "t_msg.h"

namespace {

class h_camera final : public i_camera {
 public:
  explicit h_camera(t_create_ctx* ctx) : i_camera(ctx->objman, "i_camera:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    Place();
    matrix_perspective_fov_lh(&m_projection, m_fov, m_aspect, m_near, m_far);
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

  int32_t set_projection(float fov, float aspect, float near_plane, float far_plane, h_object*) override {
    m_fov = fov;
    m_aspect = aspect;
    m_near = near_plane;
    m_far = far_plane;
    Project();
    return 0;
  }

  int32_t get_matrix(t_matrix* out, int32_t kind) override {
    if (!out || (kind != 0 && kind != 1)) return 1;
    *out = kind == 1 ? m_projection : m_view;
    return 0;
  }

  int32_t set_position(const t_vec3* position, h_object*) override {
    if (!position) return 1;
    m_position = *position;
    View();
    return 0;
  }

  int32_t set_angles(const t_vec3* angles) override {
    if (!angles) return 1;
    m_angles = *angles;
    matrix_rotation_yaw_pitch_roll(&m_orientation, m_angles.x, m_angles.y, m_angles.z);
    View();
    return 0;
  }

  int32_t set_zoom(float zoom) override {
    m_zoom = zoom > 0.0f && std::isfinite(zoom) ? zoom : 1.0f;
    Project();
    return 0;
  }

  int32_t set_target(const t_matrix* orientation, h_object*) override {
    if (!orientation) return 1;
    m_orientation = *orientation;
    View();
    return 0;
  }

  int32_t apply() override {
    View();
    Project();
    return 0;
  }

  // The attached object is handed the camera to drive (MSG_SET_TARGET with 1 and the camera);
  // on detach, or when another attaches, it is told to drive it no more (flag 0).
  int32_t attach(h_object* object) override {
    if (object != Attached()) detach(0);
    m_attached = object;
    m_attached_name = object ? object->GetName() : std::string();
    if (object) {
      t_msg_data target(1, reinterpret_cast<uintptr_t>(static_cast<h_object*>(this)), this);
      object->Message(MSG_SET_TARGET, &target);
    }
    return 0;
  }
  int32_t detach(int32_t) override {
    h_object* was = Attached();
    m_attached = nullptr;
    m_attached_name.clear();
    if (was) {
      t_msg_data none(0, 0, this);
      was->Message(MSG_SET_TARGET, &none);
    }
    return 0;
  }
  h_object* get_attached() override { return Attached(); }

  // The sphere against the six planes of view x projection (clip space 0 <= z <= w).
  int32_t is_visible(const t_vec3* centre, float radius) override {
    if (!centre) return 1;
    const t_matrix m = m_view * m_projection;
    const float c[4] = {centre->x, centre->y, centre->z, 1.0f};
    auto column = [&](int j) { return c[0] * m.m[0][j] + c[1] * m.m[1][j] + c[2] * m.m[2][j] + c[3] * m.m[3][j]; };
    auto norm = [&](float a, float b, float cc) { return std::sqrt(a * a + b * b + cc * cc); };
    // The signed distance to the plane w + sign * column j.
    auto plane = [&](int j, float sign) {
      const float value = column(3) + sign * column(j);
      const float n = norm(m.m[0][3] + sign * m.m[0][j], m.m[1][3] + sign * m.m[1][j], m.m[2][3] + sign * m.m[2][j]);
      return n > 0.0f ? value / n : value;
    };
    const float distances[6] = {plane(0, 1.0f),  plane(0, -1.0f),
                                plane(1, 1.0f),  plane(1, -1.0f),
                                plane(2, -1.0f), column(2) / std::max(norm(m.m[0][2], m.m[1][2], m.m[2][2]), 1e-20f)};
    for (float d : distances)
      if (d < -radius) return 1;
    return 0;
  }

  float distance_to(const t_vec3* point) override {
    if (!point) return 0.0f;
    return (*point - m_position).length();
  }

 private:
  // The attached object while it is still in the world.
  h_object* Attached() {
    if (!m_attached || !m_owner) return nullptr;
    h_object* found = nullptr;
    return m_owner->FindObject(m_attached_name, &found) == 0 && found == m_attached ? m_attached : nullptr;
  }

  // The view of a camera at the position, turned by the heading (radians about y) and the pitch.
  void Place() {
    m_position = t_vec3(m_x, m_y, m_z);
    m_angles = t_vec3(std::isfinite(m_heading) ? m_heading : 0.0f, std::isfinite(m_pitch) ? m_pitch : 0.0f, 0.0f);
    matrix_rotation_yaw_pitch_roll(&m_orientation, m_angles.x, m_angles.y, m_angles.z);
    View();
  }

  // The view of a camera at m_position turned by m_orientation.
  void View() {
    t_matrix rotation = m_orientation, translation, world;
    rotation._14 = rotation._24 = rotation._34 = rotation._41 = rotation._42 = rotation._43 = 0.0f;
    rotation._44 = 1.0f;
    matrix_translation(&translation, m_position.x, m_position.y, m_position.z);
    matrix_multiply(&world, &rotation, &translation);
    if (!matrix_inverse(&m_view, nullptr, &world)) matrix_identity(&m_view);
  }

  // The projection of the field of view divided by the zoom.
  void Project() {
    const float fov = std::clamp(m_fov / m_zoom, 1e-4f, 3.1f);
    matrix_perspective_fov_lh(&m_projection, fov, Aspect(), m_near, m_far);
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

  void DescribeFields(t_field_list& f) override {
    f.f32("x", m_x).f32("y", m_y).f32("z", m_z).f32("heading", m_heading).f32("pitch", m_pitch);
  }

  float m_x = 0.0f, m_y = 0.0f, m_z = 0.0f;
  float m_heading = 0.0f, m_pitch = 0.0f;
  t_vec3 m_position;
  t_vec3 m_angles;
  t_matrix m_orientation;
  t_matrix m_view;
  t_matrix m_projection;
  // The near plane is the world view's (outside/render/t_scene_view.h) until a camera sets one.
  float m_fov = 1.0471976f, m_aspect = 4.0f / 3.0f, m_near = 0.5f, m_far = 10000.0f, m_zoom = 1.0f;
  h_object* m_attached = nullptr;
  std::string m_attached_name;  // looked up again: an attached object that left the world is forgotten
};

h_object* CreateCamera(t_create_ctx* ctx) { return new h_camera(ctx); }

}  // namespace

REGISTER_CLASS("i_camera", CreateCamera);
