#include "h_turret_mount.h"

#include <cmath>

#include "i_meshtech.h"
#include "phys_math.h"

namespace {

// A hold counts as reached within this many radians.
constexpr float HOLD_TOLERANCE = 0.05f;
// A manual command leads the turret by at most this share of its rate (radians per rad/s).
constexpr float COMMAND_LEAD = 0.1f;
// Below this jitter the drive runs at its full rate without drawing.
constexpr float MIN_JITTER = 0.00001f;

// A yaw reduced by its whole turns and brought into [-pi, pi].
float reduce_yaw(float yaw) {
  constexpr float TWO_PI = 2.0f * MATH_PI;
  yaw -= std::trunc(yaw / TWO_PI) * TWO_PI;
  return wrap_once(yaw);
}

}  // namespace

void t_mount_jitter::update(float dt) {
  if (!random || stream < 0 || !(jitter > MIN_JITTER)) return;
  timer -= dt;
  if (timer < 0.0f) {
    random->next(stream, &request);
    timer = request.value;
    random->next(stream, &request);
  }
}

float t_mount_jitter::advance(float dt, float full_rate, float* rate, float* error) const {
  *rate = apply(full_rate);
  const float limit = dt * *rate;
  const float move = clamp_value(*error, -limit, limit);
  *error -= move;
  return move;
}

h_turret_mount::h_turret_mount() {
  h_rigid_body::turn = t_vec3();
  matrix_identity(&rotation);
}

void h_turret_mount::yaw_matrix(t_matrix* out) const { matrix_rotation_y(out, yaw()); }

bool h_turret_mount::refresh_axes() {
  if (!model || !model_instance || !node || !*node) return false;
  t_matrix m;
  model->get_node_matrix(model_instance, *node, &m, 0);
  forward_axis = vec3_transform_normal({0, 0, 1}, m);
  up_axis = vec3_transform_normal({0, 1, 0}, m);
  right_axis = vec3_transform_normal({1, 0, 0}, m);
  return true;
}

bool h_turret_mount::step(float dt) {
  if (carried_turn != 0.0f) take_turn(carried_turn);
  drive.update(dt);
  prev_angles = h_rigid_body::turn;
  moving = 0;
  on_target = 0;

  float current, target;
  if (tracking && !hold && refresh_axes()) {
    if (!tracking_active) aim_direction = forward_axis;
    const t_vec3 h = vec3_reject(aim_direction, up_axis);
    current = float_atan2(forward_axis.x, forward_axis.z);
    target = float_atan2(h.x, h.z);
    tracking_active = 1;
  } else {
    if (tracking_active) commanded_yaw = yaw();
    current = yaw();
    target = hold ? 0.0f : commanded_yaw;
    tracking_active = 0;
  }

  yaw_error = angle_diff(target, current);
  if (yaw_error == 0.0f) {
    if (hold) on_target = 1;
    return false;
  }

  const float move = drive.advance(dt, powered ? powered_rate : manual_rate, &rate, &yaw_error);
  prev_yaw = yaw();
  yaw() = reduce_yaw(yaw() + move);

  upper_limit_hit = 0;
  lower_limit_hit = 0;
  if (limits_on[0] || limits_on[1]) {
    const float soft = std::min(yaw_max, yaw_soft_limit);
    if (yaw() > soft) {
      upper_limit_hit = 1;
      yaw() = yaw_max;
    }
    if (yaw() < -soft) {
      lower_limit_hit = 1;
      yaw() = yaw_min;
    }
  }

  if (hold && float_abs(yaw() - target) < HOLD_TOLERANCE) on_target = 1;
  if (float_abs(prev_yaw - yaw()) > 0.1f * dt) moving = 1;
  return true;
}

void h_turret_mount::turn(float r, const t_matrix* frame) {
  if ((r > 0.0f && upper_limit_hit) || (r < 0.0f && lower_limit_hit)) return;
  up_axis = frame ? vec3_transform_normal({0, 1, 0}, *frame) : t_vec3(0, 1, 0);
  take_turn(r + carried_turn);
}

void h_turret_mount::take_turn(float r) {
  carried_turn = 0.0f;
  if ((r > 0.0f && upper_limit_hit) || (r < 0.0f && lower_limit_hit)) return;
  const float a = wrap_once(yaw_error);
  const float lead = COMMAND_LEAD * rate;
  const float n = clamp_value(a + r, -lead, lead);
  // A mount that lags farther behind than the lead takes nothing now rather than turning the
  // command back: the whole command waits until it has come round.
  const float move = (n - a) * r > 0.0f ? n - a : 0.0f;
  carried_turn = carried_part(r, move);
  commanded_yaw = reduce_yaw(commanded_yaw + move);
  t_matrix spin;
  matrix_rotation_axis(&spin, &up_axis, move);
  aim_direction = vec3_transform_normal(aim_direction, spin);
}
