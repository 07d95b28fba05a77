#include "h_gun_mount.h"

#include <cmath>

#include "i_meshtech.h"
#include "phys_math.h"

namespace {

// A hold counts as reached within this many radians.
constexpr float HOLD_TOLERANCE = 0.05f;
// A manual command leads the gun by at most this share of its rate (radians per rad/s).
constexpr float COMMAND_LEAD = 0.1f;

// Elevation of a direction above the horizontal plane of the world.
float world_elevation(const t_vec3& d) { return float_atan2(d.y, float_sqrt(d.x * d.x + d.z * d.z)); }

}  // namespace

h_gun_mount::h_gun_mount() { h_rigid_body::turn = t_vec3(); }

void h_gun_mount::elevation_matrix(t_matrix* out) {
  pitch() = clamp_value(pitch(), pitch_min, pitch_max);
  matrix_rotation_x(out, pitch());
}

float h_gun_mount::aim_error() const {
  const float yaw_error = turret ? turret->yaw_error : 0.0f;
  return float_abs(yaw_error) + float_abs(elevation_error);
}

bool h_gun_mount::refresh_axis() {
  if (!model || !model_instance || !node || !*node) return false;
  t_matrix m;
  model->get_node_matrix(model_instance, *node, &m, 0);
  forward_axis = vec3_transform_normal({0, 0, 1}, m);
  return true;
}

bool h_gun_mount::step(float dt) {
  if (carried_turn != 0.0f) take_turn(carried_turn);
  aim_hold_time -= dt;
  moving = 0;
  on_target = 0;
  prev_pitch = pitch();
  drive.update(dt);

  float current, target;
  if (tracking && !hold && turret && refresh_axis()) {
    if (!tracking_active) turret->aim_direction = forward_axis;
    current = world_elevation(forward_axis);
    target = world_elevation(turret->aim_direction);
    commanded_elevation = target;
    tracking_active = 1;
  } else {
    if (tracking_active) commanded_elevation = -pitch();
    current = -pitch();
    target = hold ? hold_elevation : commanded_elevation;
    tracking_active = 0;
  }

  elevation_error = angle_diff(target, current);
  if (elevation_error == 0.0f) {
    if (hold) on_target = 1;
    return false;
  }

  const float move = drive.advance(dt, powered ? powered_rate : manual_rate, &rate, &elevation_error);
  upper_limit_hit = 0;
  lower_limit_hit = 0;
  pitch() -= move;
  if (pitch() > pitch_max) {
    upper_limit_hit = 1;
    pitch() = pitch_max;
  }
  if (pitch() < pitch_min) {
    lower_limit_hit = 1;
    pitch() = pitch_min;
  }

  if (float_abs(prev_pitch - pitch()) > 0.1f * dt) moving = 1;
  if (hold && float_abs(hold_elevation + pitch()) < HOLD_TOLERANCE) on_target = 1;
  return true;
}

void h_gun_mount::turn(float r, uint32_t) {
  if (r > 1.0f || r < -1.0f) return;
  take_turn(r + carried_turn);
}

void h_gun_mount::take_turn(float r) {
  carried_turn = 0.0f;
  if ((r > 0.0f && upper_limit_hit) || (r < 0.0f && lower_limit_hit)) return;
  const float a = wrap_once(-elevation_error);
  const float lead = COMMAND_LEAD * rate;
  const float n = clamp_value(a + r, -lead, lead);
  // A mount that lags farther behind than the lead takes nothing now rather than turning the
  // command back: the whole command waits until it has come round.
  const float move = (n - a) * r > 0.0f ? n - a : 0.0f;
  carried_turn = carried_part(r, move);
  if (move == 0.0f) return;
  if (turret) {
    turret->refresh_axes();
    t_matrix tilt;
    const t_vec3 axis = vec3_cross(turret->up_axis, turret->aim_direction);
    matrix_rotation_axis(&tilt, &axis, move);
    turret->aim_direction = vec3_transform_normal(turret->aim_direction, tilt);
  }
  commanded_elevation = clamp_value(commanded_elevation - move, -pitch_max, -pitch_min);
}

void h_gun_mount::aim_at(const t_vec3* direction, const t_matrix* frame) {
  if (aim_hold_time > 0.0f || !direction || !turret) return;
  const t_vec3 aim = direction->normalized();
  turret->aim_direction = aim;
  const t_vec3 f = frame ? vec3_transform_normal({0, 0, 1}, *frame) : t_vec3(0, 0, 1);
  const t_vec3& up = turret->up_axis;

  // Split the aim and the gun's forward axis into their parts across and along the up axis.
  const t_vec3 h = vec3_reject(aim, up), v = aim - h;
  const t_vec3 g = vec3_reject(f, up), w = f - g;

  turret->commanded_yaw = angle_diff(float_atan2(h.x, h.z), float_atan2(g.x, g.z)) + turret->yaw();

  const float e_aim = float_atan2(float_copysign(v.length(), vec3_dot(v, up)), h.length());
  const float e_f = float_atan2(float_copysign(w.length(), vec3_dot(w, up)), g.length());
  commanded_elevation = angle_diff(e_aim, e_f) - pitch();
}
