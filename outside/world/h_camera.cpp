// The camera stand-in: a view placed by its parameters (a position and a heading) or by
// set_placement. It draws nothing; the audio manager's listener follows it.
#include <cmath>

#include "h_factory.h"
#include "i_camera.h"
#include "t_field_list.h"

namespace {

class h_camera final : public i_camera {
 public:
  explicit h_camera(t_create_ctx* ctx) : i_camera(ctx->objman, "i_camera:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    Place();
    matrix_perspective_fov_lh(&m_projection, 1.0471976f, 4.0f / 3.0f, 1.0f, 10000.0f);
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

  int32_t set_projection(float fov, float aspect, float near_plane, float far_plane, int32_t) override {
    matrix_perspective_fov_lh(&m_projection, fov, aspect, near_plane, far_plane);
    return 0;
  }

  int32_t get_matrix(t_matrix* out, int32_t kind) override {
    if (!out || (kind != 0 && kind != 1)) return 1;
    *out = kind == 1 ? m_projection : m_view;
    return 0;
  }

  int32_t set_position(const t_vec3* position) override {
    if (!position) return 1;
    m_position = *position;
    View();
    return 0;
  }

  int32_t set_angles(const t_vec3* angles) override {
    if (!angles) return 1;
    m_angles = *angles;
    View();
    return 0;
  }

 private:
  // The view of a camera at the position, turned by the heading (radians about y) and the pitch.
  void Place() {
    m_position = t_vec3(m_x, m_y, m_z);
    m_angles = t_vec3(std::isfinite(m_heading) ? m_heading : 0.0f, std::isfinite(m_pitch) ? m_pitch : 0.0f, 0.0f);
    View();
  }

  // The view of a camera at m_position turned by m_angles (yaw, pitch, roll).
  void View() {
    t_matrix rotation, translation, world;
    matrix_rotation_yaw_pitch_roll(&rotation, m_angles.x, m_angles.y, m_angles.z);
    matrix_translation(&translation, m_position.x, m_position.y, m_position.z);
    matrix_multiply(&world, &rotation, &translation);
    if (!matrix_inverse(&m_view, nullptr, &world)) matrix_identity(&m_view);
  }

  void DescribeFields(t_field_list& f) override {
    f.f32("x", m_x).f32("y", m_y).f32("z", m_z).f32("heading", m_heading).f32("pitch", m_pitch);
  }

  float m_x = 0.0f, m_y = 0.0f, m_z = 0.0f;
  float m_heading = 0.0f, m_pitch = 0.0f;
  t_vec3 m_position;
  t_vec3 m_angles;
  t_matrix m_view;
  t_matrix m_projection;
};

h_object* CreateCamera(t_create_ctx* ctx) { return new h_camera(ctx); }

}  // namespace

REGISTER_CLASS("i_camera", CreateCamera);
