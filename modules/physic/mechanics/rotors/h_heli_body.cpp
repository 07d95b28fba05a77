#include "h_heli_body.h"

#include <algorithm>
#include <cmath>

#include "h_gear_wheel.h"
#include "h_rotor.h"
#include "i_landman.h"
#include "i_matman.h"
#include "mechanics/core/t_engine.h"
#include "mechanics/hull/hull_ground.h"
#include "phys_math.h"

namespace {

constexpr float TWO_PI = 6.2831855f;
// Height above the terrain at which a placed body starts.
constexpr float PLACE_LIFT = 2.0f;
// Loads, load moments and anti-torque denominators at or below this count as none.
constexpr float LOAD_MIN = 0.00001f;
// Seconds the main rotor may stand (below STOPPED_SPEED) before the engine is switched off.
constexpr float STOPPED_AFTER = 30.0f;
constexpr float STOPPED_SPEED = 0.1f;
// Seconds of unloaded_time after which it restarts.
constexpr float UNLOADED_RESTART = 10.0f;
// Lift of the main rotor at full condition.
constexpr float MAIN_LIFT = 30000.0f;
// Rolling resistance: its scale, and the size at which a force is dropped.
constexpr float ROLLING_SCALE = 10000.0f;
constexpr float ROLLING_DROP = 100000.0f;
// Friction limit per newton of wheel load and unit of friction strength.
constexpr float FRICTION_SCALE = 100.0f;

}  // namespace

h_heli_body::h_heli_body() {
  down_axis.normalize();
  forward_axis.normalize();
}

t_vec3 h_heli_body::down_axis_world() const { return vec3_transform_coord(down_axis, rotation); }
t_vec3 h_heli_body::forward_world() const { return vec3_transform_coord(forward_axis, rotation); }
t_vec3 h_heli_body::gear_axis_world() const { return vec3_transform_coord(gear_axis, rotation); }

float h_heli_body::rotor_condition() const { return modules.empty() ? 1.0f : modules[0].condition; }

void h_heli_body::place_on_ground(float x, float y, float z) {
  place_body_on_terrain(*this, landman, x, y, z, PLACE_LIFT);
}

void h_heli_body::step(float dt) {
  if (unloaded_time > UNLOADED_RESTART) unloaded_time = 0;
  integrate_pose(dt);
  flight_forces(dt);
  sum_forces();
  integrate_velocities(dt);
  gear_friction(dt);

  // The engine always gets full demand here. The body switches it on in every step and off
  // once the main rotor has stood for more than STOPPED_AFTER seconds.
  const float tau = engine->torque(1.0f);
  if (main_rotor->speed < STOPPED_SPEED)
    rotor_stopped_time += dt;
  else
    rotor_stopped_time = 0;
  engine->running = rotor_stopped_time > STOPPED_AFTER ? 0 : 1;
  engine->step_substeps(tau, dt, t_engine::SUBSTEP);

  apply_impulses();

  // The body's own contact points, filled by the owner.
  if (!ground_points.empty()) {
    const size_t n = ground_points.size();
    const int32_t count = static_cast<int32_t>(n);
    landman->get_heights(ground_points.data(), count);
    grow_list(ground_normals, n);
    landman->get_normals(ground_points.data(), ground_normals.data(), count, 1);
    resolve_contacts(dt);
  }

  for (t_gear_entry& e : gears) e.wheel->spin(e.wheel->contact_forward_speed() * dt);
}

void h_heli_body::damp_air(float dt) {
  // Uses the previous step's airborne; the autopilot damps at full strength.
  if (!airborne) return;
  const float k = autopilot ? 1.0f : air_damping;
  const float s = k * dt;
  angular_velocity *= 1.0f - s / 2;
  angular_velocity.x *= 1.0f - s;  // pitching is damped harder
  velocity -= velocity * (0.01f * velocity.length() * k * dt);
}

void h_heli_body::gear_contacts(float dt) {
  // Every gear wheel in one batch of terrain and material queries.
  gear_points.clear();
  for (t_gear_entry& e : gears) gear_points.push_back(e.wheel->step(dt) + position);
  const size_t n = gear_points.size();
  if (n > 0) {
    const int32_t count = static_cast<int32_t>(n);
    landman->get_heights(gear_points.data(), count);
    grow_list(gear_materials, n);
    matman->get_materials(gear_points.data(), gear_materials.data(), count);
  }
  airborne = 1;
  for (size_t i = 0; i < n; ++i) {
    t_gear_entry& e = gears[i];
    e.on_ground = e.wheel->ground_contact(gear_points[i].y - position.y, dt) ? 1 : 0;
    if (e.on_ground) airborne = 0;
  }
}

float h_heli_body::height_control() {
  // The terrain under the point 10 s of flight ahead and under the body, in one query.
  t_vec3 q[2] = {position + velocity * 10.0f, position};
  landman->get_heights(q, 2);
  height_ahead = position.y - q[0].y;
  const float h0 = position.y - q[1].y;
  const float x = hover_height > 0 ? height_ahead : 0.5f * std::fabs(h0) + hover_height;
  float e = 0.02f * (x - hover_height + 5.0f * acceleration.y + 10.0f * velocity.y);
  if (hover_height <= 0 && !airborne) e = 0.5f;
  if (autopilot == 0) e = 0.5f;
  return e;
}

float h_heli_body::heading_error() {
  target_heading -= TWO_PI * std::trunc(target_heading / TWO_PI);
  const float yaw = float_atan2(forward.x, forward.z);
  float err = target_heading - yaw;
  if (std::fabs(err + TWO_PI) < std::fabs(err)) err += TWO_PI;
  if (std::fabs(err - TWO_PI) < std::fabs(err)) err -= TWO_PI;
  return err;
}

void h_heli_body::gear_loads() {
  const t_vec3 hd = down_axis_world();
  gear_load = 0;
  gear_load_moment = 0;
  for (const t_gear_entry& e : gears) {
    if (!e.on_ground) continue;
    const h_gear_wheel& w = *e.wheel;
    const t_vec3 f = w.suspension_force();
    if (!(vec3_dot(f, hd) < 0)) continue;  // only a compressed spring pushes the body up
    add_force({f, vec3_transform_coord(w.mount, rotation), 0});
    const float n = f.length();
    gear_load += n;
    gear_load_moment += vec3_reject(w.contact - centre, hd).length() * n;
  }
}

void h_heli_body::gear_rolling_resistance(float dt) {
  t_vec3 f = forward_world();
  f.normalize();
  const uint8_t* cursor = gear_materials.data();
  for (t_gear_entry& e : gears) {
    const t_material& m = *matman->get_material(*cursor++);
    if (!e.on_ground) continue;
    h_gear_wheel& w = *e.wheel;
    const t_vec3 pv = point_velocity(w.contact);
    const t_vec3 v = f * vec3_dot(pv, f);
    t_vec3 force = v * (-ROLLING_SCALE * m.moving_resistance * v.length());
    if (force.length() >= ROLLING_DROP) force = {};  // dropped, not capped
    add_force({force, w.contact, 5});
    const float moved = pv.length() * dt;
    w.dust_distance -= moved;
    w.trace_distance -= moved;
  }
}

void h_heli_body::flight_forces(float dt) {
  damp_air(dt);
  gear_contacts(dt);

  forces.clear();
  add_force({t_vec3(0, -1, 0) * (mass * GRAVITY), centre, 2});

  // Rotor speeds: e < 0 speeds the main rotor up, e > 0 slows it down; without the autopilot it
  // runs down at 0.5 rad/s per second unless the owner's controls raise it.
  const float e = height_control();
  const float c0 = rotor_condition();
  h_rotor& main = *main_rotor;
  h_rotor& tail = *tail_rotor;
  main.speed -= e * dt;
  tail.tilt_rate -= 1.73f * e * dt;
  main.speed = clamp_value(main.speed, 0.0f, 8.0f * c0 + 4.0f);
  tail.tilt_rate = clamp_value(tail.tilt_rate, 0.0f, 19.0f * c0 + 6.0f);
  air_damping = main.speed / 10.0f;

  engine->torque(engine_demand);  // updates the engine's running and lugging flags only
  main.apply_forces(dt, MAIN_LIFT * c0);

  // The tail's side force cancels the main rotor's reaction torque at x = 0.
  const float err = heading_error();
  const float g = (tail.tilt_rate - tail.tilt_reference) * tail.hub_distance;
  const float ratio = std::fabs(g) > LOAD_MIN ? main.reaction_torque / g : 1.0f;
  float x = yaw_input;
  if (autopilot) {
    if (airborne)
      yaw_integral = clamp_value(
          yaw_integral + 2.0f * dt * (err - 2.0f * angular_velocity.y - 1.6f * angular_acceleration.y), -10.0f, 10.0f);
    x = yaw_integral;
  }
  tail_lift = std::min(1.0f + 0.3f * x, yaw_limit) * ratio;
  tail.apply_forces(dt, tail_lift);

  gear_loads();
  gear_rolling_resistance(dt);
}

void h_heli_body::gear_friction(float dt) {
  if (gear_load >= LOAD_MIN)
    unloaded_time = 0;
  else
    unloaded_time += dt;
  if (!(gear_load > LOAD_MIN && gear_load_moment > LOAD_MIN)) return;
  const t_vec3 a = momentum();
  const t_vec3 b = angular_momentum();
  const t_vec3 d = -up;
  const t_vec3 a_flat = vec3_reject(a, d);
  const uint8_t* cursor = gear_materials.data();
  for (const t_gear_entry& e : gears) {
    const t_material& m = *matman->get_material(*cursor++);
    if (!e.on_ground) continue;
    const h_gear_wheel& w = *e.wheel;
    const t_vec3 f = w.suspension_force();
    if (!(vec3_dot(f, d) < 0)) continue;
    const float n = f.length();
    // This wheel's share of the impulse that stops the body's yawing (by load moment) and its
    // sliding (by load), along the ground.
    const t_vec3 r = vec3_reject(w.contact - centre, d);
    const t_vec3 u = vec3_cross(r, d) * (-0.5f * (n / gear_load_moment) * b.y);
    const t_vec3 s = u + a_flat * -(n / gear_load);
    t_vec3 j = vec3_project(s, forward) * gear_brake + vec3_project(s, right);
    const float limit = n * FRICTION_SCALE * m.friction_strength * dt;
    if (limit < j.length()) j = j.normalized() * limit;
    add_impulse({j, w.contact, 0});
  }
}
