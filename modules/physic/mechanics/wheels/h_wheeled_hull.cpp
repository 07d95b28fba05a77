#include "h_wheeled_hull.h"

#include <algorithm>
#include <iterator>

#include "h_axle.h"
#include "i_landman.h"
#include "i_matman.h"
#include "mechanics/core/t_engine.h"
#include "mechanics/hull/float_box.h"
#include "mechanics/hull/hull_ground.h"
#include "phys_math.h"

namespace {

// Seconds a pose must have lasted before it is kept as the one to recover to.
constexpr float STABLE_AFTER = 2.0f;
// Height above the pose at which a kept pose is restored.
constexpr float SAVED_LIFT = 0.5f;
// Height above the terrain at which a placed hull starts.
constexpr float PLACE_LIFT = 1.5f;
// Loads and drives at or below this count as none.
constexpr float LOAD_MIN = 0.00001f;
// Below this height of its up axis a hull is overturned: on its side or roof, and put back once
// it has stood on no wheel for the recovery time.
constexpr float OVERTURNED_UP_Y = 0.5f;

}  // namespace

h_wheeled_hull::h_wheeled_hull() {
  // All 1.0, then the first 27 factors written over; the last three stay 1.0.
  reset_factor_table(&factor_table);
  static constexpr float WRITTEN[] = {1,    2,  1003, 1004, 1005, 1006, -5000, 8,    9,    10,   11,   12,   13, 14,
                                      1015, 16, 17,   18,   19,   20,   21,    1022, 1026, 1023, 1024, 1025, 26};
  std::copy(std::begin(WRITTEN), std::end(WRITTEN), factor_table.factors);
  down_axis.normalize();
}

t_vec3 h_wheeled_hull::down_axis_world() const { return vec3_transform_coord(down_axis, rotation); }

void h_wheeled_hull::place_on_ground(float x, float y, float z) {
  place_body_on_terrain(*this, landman, x, y, z, PLACE_LIFT);
  stable_time = 0;
  keep_recovery_pose(*this, SAVED_LIFT, &saved_position, &saved_rotation);
}

void h_wheeled_hull::ground_pass(float dt) {
  // Every wheel of every axle, one batch of terrain and material queries.
  gear_points.clear();
  for (t_axle_entry& e : axles) e.axle->collect_contact_points(gear_points, dt);
  query_gear_ground(landman, matman, gear_points, gear_normals, gear_materials);
  wheel_contact_count = 0;
  const t_vec3* point_cursor = gear_points.data();
  const t_vec3* normal_cursor = gear_normals.data();
  for (t_axle_entry& e : axles) wheel_contact_count += e.axle->ground_contacts(&point_cursor, &normal_cursor, dt);

  forces.clear();
  add_force({t_vec3(0, -1, 0) * (mass * GRAVITY), centre, 2});
  for (t_axle_entry& e : axles) e.axle->sum_loads();
  const uint8_t* material_cursor = gear_materials.data();
  for (t_axle_entry& e : axles) e.axle->rolling_resistance(&material_cursor, dt);

  engine->step(engine->torque(accelerator), dt);
  submerged = water_forces();
}

float h_wheeled_hull::water_forces() {
  // Steering turns a swimming hull by the difference of the rear edges' thrust.
  const t_water_thrust thrust{clamp_value((steer + 0.3f) * 3.0f, 0.0f, 1.0f),
                              clamp_value((0.3f - steer) * 3.0f, 0.0f, 1.0f)};
  return add_float_box_forces(*this, float_box_low, float_box_high, water_level, *engine, amphibious, thrust,
                              &edge_volume);
}

float h_wheeled_hull::driven_speed() const {
  if (driven_axle_count < 1) return 0;
  float sum = 0;
  for (const t_axle_entry& e : axles)
    if (e.driven) sum += e.axle->rolling_speed();
  return sum / static_cast<float>(driven_axle_count);
}

void h_wheeled_hull::distribute_drive(float dt, float drive, float share, float* grip) {
  float l = 0, m = 0;
  for (const t_axle_entry& e : axles) {
    l += e.axle->load;
    m += e.axle->load_moment;
  }
  // An overturned hull stands on no wheel, whatever the wheels of its lower side touch edgeways:
  // its time counts as unloaded, or a hull on its side would never be put back.
  if (axles.empty() || l < LOAD_MIN || up.y < OVERTURNED_UP_Y)
    unloaded_time += dt;
  else
    unloaded_time = 0;
  const t_vec3 a = momentum(), b = angular_momentum();
  *grip = 0;
  float granted = 0;
  if (l > LOAD_MIN && m > LOAD_MIN) {
    // Momentum is shared by load, angular momentum by load moment, the drive by load.
    const uint8_t* cursor = gear_materials.data();
    for (t_axle_entry& e : axles) {
      h_axle& x = *e.axle;
      const float s1 = x.load / l, s2 = x.load_moment / m;
      const float t0 = e.driven ? s1 * drive * share : 0.0f;
      float t = t0;
      x.friction_impulses(&cursor, a * s1, b * s2, &t, brake, dt);
      e.grip = t0 > LOAD_MIN ? t / t0 : 1.0f;
      granted += t;
    }
  }
  *grip = drive > LOAD_MIN ? granted / drive : 1.0f;
}

void h_wheeled_hull::step(float dt, float recover_after, int32_t recover) {
  stable_time += dt;
  if (stable_time > STABLE_AFTER && angular_velocity.length() < 0.3f && up.y > 0.7f && float_abs(velocity.y) < 0.3f) {
    keep_recovery_pose(*this, SAVED_LIFT, &saved_position, &saved_rotation);
    stable_time = 0;
  }
  if (recover != 0 && unloaded_time > recover_after && up.y < OVERTURNED_UP_Y) {
    restore_recovery_pose(*this, saved_position, saved_rotation);
    unloaded_time = 0;
  }

  integrate_pose(dt);
  ground_pass(dt);
  sum_forces();
  integrate_velocities(dt);

  apply_water_drag(*this, submerged, PHYS_EPSILON, dt);

  if (brake > 0.5f) drive_engagement = 0;
  // Without a driven axle nothing is driven.
  const float share = driven_axle_count > 0 ? drive_engagement / static_cast<float>(driven_axle_count) : 0.0f;
  const float e = 0.5f * engine->drive_impulse(driven_speed(), mass, 1.0f);
  float g = 1.0f;
  distribute_drive(dt, e, share, &g);
  engine->apply_load(-g * e, dt);
  engine->auto_gear(vec3_dot(velocity, forward), dt, 0, gear_flag);
  apply_impulses();

  // The wheels that ran out of travel, then the hull's own contact points.
  if (!wheel_ground_points.empty()) {
    query_terrain(landman, wheel_ground_points, wheel_normals);
    resolve_wheel_contacts(dt);
  }
  query_terrain(landman, ground_points, ground_normals);
  resolve_contacts(dt);

  // Display spin: the engine's where the wheels slip, the ground's where they grip.
  float w = engine->wheel_speed() * (1.0f - g) + g * driven_speed();
  if (brake > 0.8f) w = 0;
  for (t_axle_entry& x : axles) {
    if (x.driven)
      x.axle->spin_wheels(w * dt);
    else
      x.axle->roll_wheels(dt);
    if (x.steered) x.axle->set_steer(steer);
  }
}
