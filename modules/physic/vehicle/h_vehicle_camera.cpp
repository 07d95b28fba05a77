// The chase camera of a vehicle: a camera point that trails a chosen body of the vehicle on a
// soft spring, turns towards it on a second spring and keeps its eye above the ground. The
// outside camera object reads the result through get_view_matrix.
#include <algorithm>
#include <cmath>

#include "h_vehicle.h"
#include "i_coldet.h"

namespace {

constexpr float TWO_PI = 6.2831855f;
constexpr float MAX_DISTANCE = 100.0f;  // the camera never trails farther than this
constexpr float POSITION_STIFFNESS = 380.0f;
constexpr float ANGLE_STIFFNESS = 40.0f;
constexpr float SPRING_SHARE = 0.6f;
constexpr float PITCH_LEAD = 10.0f;  // added to the horizontal distance of the pitch
constexpr float GROUND_CLEARANCE = 0.75f;

t_vec3 RotateY(const t_vec3& v, float a) {
  const float c = std::cos(a), s = std::sin(a);
  return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

// sign(x) x sqrt(|x|)
float SignedRoot(float x) { return std::copysign(std::sqrt(std::fabs(x)), x); }

float ClampAbs(float v, float limit) { return std::min(std::max(v, -limit), limit); }

// One axis of a spring: the rate moves towards the target by at most the limit; the value
// moves by the old rate and half the change.
void SpringAxis(float& value, float& rate, float target, float limit, float dt) {
  value += dt * rate;
  const float g = ClampAbs(target - rate, limit);
  rate += g;
  value += 0.5f * dt * g;
}

}  // namespace

void h_vehicle::chase_camera_step(float dt) {
  if (m_chase == 0) m_camera_valid = 0;

  t_body_placement body;
  if (get_placement(static_cast<int32_t>(m_view_kind), &body) != 0) return;
  const t_vec3 p(body.world._41, body.world._42, body.world._43);
  const t_vec3 f = vec3_transform_normal(t_vec3(0, 0, 1), body.world);
  const float heading = std::atan2(f.x, f.z) + (body.flag ? MATH_PI : 0.0f) + m_camera_yaw_offset;
  const t_vec3 wanted = p + RotateY(t_vec3(0, m_camera_height, m_camera_ahead), heading);
  const t_vec3 up = RotateY(t_vec3(0, 1.0f, 0.1f), heading);

  if (!m_camera_valid) m_camera_point = wanted;
  t_vec3& c = m_camera_point;
  const t_vec3 look = p - c;
  const float wanted_yaw = std::atan2(look.x, look.z);
  const float wanted_pitch = std::atan2(look.y, std::sqrt(look.x * look.x + look.z * look.z) + PITCH_LEAD);

  if (!m_camera_valid) {
    m_camera_velocity = t_vec3(0, 0, 0);
    m_camera_angles = t_vec3(wanted_pitch, wanted_yaw, 0);
    m_camera_rates = t_vec3(0, 0, 0);
    m_camera_valid = 1;
  } else {
    // Position spring.
    const t_vec3 e = wanted - c;
    const float k = std::min(e.length() / MAX_DISTANCE, 1.0f);
    const float stiffness = k * POSITION_STIFFNESS * SPRING_SHARE;
    const t_vec3 target(SignedRoot(stiffness * e.x), SignedRoot(stiffness * e.y), SignedRoot(stiffness * e.z));
    c += m_camera_velocity * dt;
    const float limit = k * POSITION_STIFFNESS * dt;
    const t_vec3 change = target + body.velocity - m_camera_velocity;
    const t_vec3 g(ClampAbs(change.x, limit), ClampAbs(change.y, limit), ClampAbs(change.z, limit));
    m_camera_velocity += g;
    c += g * (0.5f * dt);
    const t_vec3 back = wanted - c;
    const float far = back.length();
    if (far > MAX_DISTANCE) {
      c = wanted - back * (MAX_DISTANCE / far);
      m_camera_velocity = body.velocity;
    }
    // Angle spring.
    const float ey = short_angle(std::fmod(wanted_yaw - m_camera_angles.y, TWO_PI));
    const float ep = wanted_pitch - m_camera_angles.x;
    const float k2 = std::min(std::sqrt(ep * ep + ey * ey) / MATH_PI, 1.0f);
    const float s2 = k2 * ANGLE_STIFFNESS * SPRING_SHARE;
    const float angle_limit = k2 * ANGLE_STIFFNESS * dt;
    SpringAxis(m_camera_angles.x, m_camera_rates.x, SignedRoot(s2 * ep), angle_limit, dt);
    SpringAxis(m_camera_angles.y, m_camera_rates.y, SignedRoot(s2 * ey), angle_limit, dt);
    SpringAxis(m_camera_angles.z, m_camera_rates.z, 0.0f, angle_limit, dt);
  }

  // Ground: the eye stays 0.75 above what lies below the camera point along the up vector.
  t_vec3 eye = c;
  if (m_coldet) {
    const t_vec3 s = c + up * 100.0f;
    const t_segment down{s, s - up * 110.0f};
    t_colhit hit;
    hit.factor = 1.1f;
    if (m_coldet->trace_segment(&down, &hit, nullptr, 0, 0) == 0 &&
        (hit.point - s).length() < (c - s).length() + GROUND_CLEARANCE) {
      eye = hit.point + up * (GROUND_CLEARANCE / up.length());
    }
  }

  matrix_rotation_yaw_pitch_roll(&m_view_matrix, m_camera_angles.y, -m_camera_angles.x, 0.0f);
  m_view_matrix._41 = eye.x;
  m_view_matrix._42 = eye.y;
  m_view_matrix._43 = eye.z;
}
