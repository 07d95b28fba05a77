/*
 * Advances a tracked vehicle's hull by one physics step. The step moves the pose, gathers the
 * wheel contacts and loads of both tracks, sums the forces and integrates the velocities, and only
 * then works out drive and friction as impulses on the new velocities. Terrain contacts are
 * resolved after those impulses, and the belt speeds shown come last, from the motion that
 * remains. The tracks do the work per wheel; the hull holds the shared point, normal and material
 * lists, which run left track first, then right.
 */
#include "h_tracked_hull.h"

#include <algorithm>
#include <cmath>

#include "h_track.h"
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
constexpr float PLACE_LIFT = 2.0f;

}  // namespace

h_tracked_hull::h_tracked_hull() {
  reset_factor_table(&factor_table);
  static constexpr float WRITTEN[] = {1,  2,  3,  1004, 1005, 6,  -5000, 8,    9,    10,   11,   12, 13,   14,   1015,
                                      16, 17, 18, 19,   20,   21, 1022,  1026, 1023, 1024, 1025, 26, 1.0f, 1.0f, 1.0f};
  // Ties the literal list to the table size, so a factor added without a value here fails to
  // compile.
  static_assert(std::size(WRITTEN) == FACTOR_TABLE_SIZE);
  std::copy(std::begin(WRITTEN), std::end(WRITTEN), factor_table.factors);
}

t_vec3 h_tracked_hull::forward_world() const { return forward; }

void h_tracked_hull::place_on_ground(float x, float y, float z) {
  place_body_on_terrain(*this, landman, x, y, z, PLACE_LIFT);
  stable_time = 0;
  // The placed pose becomes the recovery pose at once, so an early recovery does not return the
  // hull to wherever it stood before.
  keep_recovery_pose(*this, SAVED_LIFT, &saved_position, &saved_rotation);
}

void h_tracked_hull::ground_pass(float dt) {
  integrate_pose(dt);

  // Every wheel of both tracks, one batch of terrain and material queries.
  gear_points.clear();
  left_track->collect_contact_points(gear_points, dt);
  right_track->collect_contact_points(gear_points, dt);
  query_gear_ground(landman, matman, gear_points, gear_normals, gear_materials);
  // Both tracks read through the same two cursors: the left one leaves them at the right one's
  // first wheel. The calls must therefore keep the order in which the points were collected.
  t_vec3* normal_cursor = gear_normals.data();
  t_vec3* point_cursor = gear_points.data();
  left_track->ground_contacts(&normal_cursor, &point_cursor, dt);
  right_track->ground_contacts(&normal_cursor, &point_cursor, dt);

  // The list must be emptied before gravity and the spring forces go in, since sum_loads appends
  // to it. The loads it sums are also what count_distance and distribute_drive test later.
  forces.clear();
  add_force({t_vec3(0, -1, 0) * (mass * GRAVITY), centre, 2});
  left_track->sum_loads();
  right_track->sum_loads();

  left_control = clamp_value(left_control, left_control_min, left_control_max);
  right_control = clamp_value(right_control, right_control_min, right_control_max);
  drive_engagement = clamp_value(drive_engagement, 0.0f, 1.0f);
  accelerator = clamp_value(accelerator, 0.0f, 1.0f);

  left_track->count_distance(dt);
  right_track->count_distance(dt);

  engine->step_substeps(engine->torque(accelerator), dt, t_engine::SUBSTEP);

  submerged = water_forces();
}

float h_tracked_hull::water_forces() {
  // The levers steer a swimming hull by the difference of the rear edges' thrust.
  const t_water_thrust thrust{std::max(left_control, 0.0f), std::max(right_control, 0.0f)};
  return add_float_box_forces(*this, float_box_low, float_box_high, water_level, *engine, amphibious, thrust,
                              &edge_volume);
}

// Splits the drive impulse s between the tracks and returns the part the ground took, still as
// fractions of s. With s = 1000 and a left share of 0.5, the track asks for 500; if the ground
// takes 400, *out_left is 0.4. The held flags are written only when the tracks carry load, so the
// caller must preset them.
void h_tracked_hull::distribute_drive(float dt, float s, float share_left, float share_right, float* out_left,
                                      float* out_right, int32_t* held_left, int32_t* held_right) {
  const float l = left_track->load + right_track->load;
  if (l < 0.00001f)
    unloaded_time += dt;
  else
    unloaded_time = 0;
  const float m = left_track->load_moment + right_track->load_moment;
  // Read once, before either track adds impulses, so both take their share of the same momentum.
  const t_vec3 p = momentum();
  float jl = s * share_left, jr = s * share_right;
  if (l > 0.00001f && m > 0.00001f) {
    // Momentum is shared by load, angular momentum by load moment.
    const t_vec3 am = angular_momentum();
    uint8_t* cursor = gear_materials.data();
    *held_left = left_track->friction_impulses(&cursor, p * (left_track->load / l), am * (left_track->load_moment / m),
                                               &jl, std::min(left_control, 0.0f), brake, dt);
    *held_right =
        right_track->friction_impulses(&cursor, p * (right_track->load / l), am * (right_track->load_moment / m), &jr,
                                       std::min(right_control, 0.0f), brake, dt);
  } else {
    jl = jr = 0;
  }
  // Without a drive request there is nothing to divide by; returning the shares unchanged makes
  // the caller's grip come out as 1.
  if (float_abs(s) > PHYS_EPSILON) {
    *out_left = jl / s;
    *out_right = jr / s;
  } else {
    *out_left = share_left;
    *out_right = share_right;
  }
}

void h_tracked_hull::step(float dt, float recover_after, int32_t recover) {
  stable_time += dt;
  // stable_time runs from the last kept pose and is not reset when the hull tips, so the contact,
  // spin and tilt tests judge this moment alone. The wheel counts are those of the previous step.
  if (stable_time > STABLE_AFTER && left_track->wheels_in_contact > 3 && right_track->wheels_in_contact > 3 &&
      angular_velocity.length() < 1.0f && up.y > 0.5f) {
    keep_recovery_pose(*this, SAVED_LIFT, &saved_position, &saved_rotation);
    stable_time = 0;
  }
  // Needs both a long spell without track load and a hull tilted more than about 72 degrees, so an
  // upright hull in the air is left alone.
  if (recover != 0 && unloaded_time > recover_after && up.y < 0.3f) {
    restore_recovery_pose(*this, saved_position, saved_rotation);
    unloaded_time = 0;
  }

  ground_pass(dt);
  sum_forces();
  integrate_velocities(dt);

  apply_water_drag(*this, submerged, 0.00001f, dt);

  // Drive request: lever steering from the second forward gear up, unless the clutch-and-brake
  // law is chosen for every gear.
  const float left_lever = left_control, right_lever = right_control;
  float vl = left_track->rolling_speed(), vr = right_track->rolling_speed();
  const bool lever_steering = clutch_brake_steering == 0 && engine->gear > 2;
  float s, share_l, share_r;
  if (lever_steering) {
    // Clamping at 0 also removes the negative lever part that distribute_drive would pass on as
    // track braking. The raw levers are put back after that call.
    left_control = clamp_value(left_control, 0.0f, 1.0f);
    right_control = clamp_value(right_control, 0.0f, 1.0f);
    const float jr = engine->drive_impulse(vr, mass, right_control) * drive_engagement;
    const float jl = engine->drive_impulse(vl, mass, left_control) * drive_engagement;
    // Magnitudes are summed so that opposite impulses cannot cancel. With 300 and 100, s is 400
    // and the shares are 0.75 and 0.25.
    s = float_abs(jl) + float_abs(jr);
    if (float_abs(s) > 0.00001f) {
      share_l = jl / s;
      share_r = jr / s;
    } else {
      share_l = share_r = 0;
    }
  } else {
    // Two full levers at full engagement weigh 0.5 each, so s is the mean of the two impulses. A
    // lever at or below 0 gets no drive, and its negative part brakes that track in the friction
    // pass.
    const float wl = 0.5f * std::max(left_control * drive_engagement, 0.0f);
    const float wr = 0.5f * std::max(right_control * drive_engagement, 0.0f);
    s = engine->drive_impulse(vl, mass, 1.0f) * wl + engine->drive_impulse(vr, mass, 1.0f) * wr;
    const float w = wl + wr;
    if (w > 0.00001f) {
      share_l = wl / w;
      share_r = wr / w;
    } else {
      share_l = share_r = 0;
    }
  }
  int32_t held_l = 1, held_r = 1;
  float grip_l, grip_r;
  distribute_drive(dt, s, share_l, share_r, &grip_l, &grip_r, &held_l, &held_r);
  left_control = left_lever;
  right_control = right_lever;

  // Must come before the next two lines, while the grips are still fractions of s: their sum times
  // s is the impulse the engine has to supply. Dividing by the share then gives each track's own
  // grip, 0.4 / 0.5 = 0.8.
  engine->apply_load(-(grip_l + grip_r) * s, dt);
  grip_l = share_l > 0.00001f ? grip_l / share_l : 1.0f;
  grip_r = share_r > 0.00001f ? grip_r / share_r : 1.0f;
  engine->auto_gear(vec3_dot(velocity, forward), dt, auto_flag, gear_flag);
  apply_impulses();

  // The hull's own contact points, then the wheels that bottomed out.
  query_terrain(landman, ground_points, ground_normals);
  if (!wheel_ground_points.empty()) {
    query_terrain(landman, wheel_ground_points, wheel_normals);
    resolve_wheel_contacts(dt);
  }
  resolve_contacts(dt);

  // Display speeds: the engine's where the track slips, the ground's where it grips.
  vl = left_track->rolling_speed();
  // Read again because the impulses and contacts have changed the hull's velocity since the drive
  // request.
  vr = right_track->rolling_speed();
  const float u = engine->wheel_speed();
  // With an engine speed of 5, a ground speed of 4 and a grip of 0.8, the belt shows 4.2.
  float wl = u * (1.0f - grip_l) + grip_l * vl;
  float wr = u * (1.0f - grip_r) + grip_r * vr;
  if (lever_steering) {
    if (brake > 0.9f || held_l == 0) wl = 0;
    if (brake > 0.9f || held_r == 0) wr = 0;
  } else {
    // The same brake and lever mix as in friction_impulses: with no brake, a lever at -1 gives 1
    // and stops the belt.
    if (brake - (1.0f - brake) * left_control > 0.9f || held_l == 0) wl = 0;
    if (brake - (1.0f - brake) * right_control > 0.9f || held_r == 0) wr = 0;
  }
  tracks_moving = (wl > 0.01f || wr > 0.01f) ? 1 : 0;
  left_track->roll(wl * dt, dt);
  right_track->roll(wr * dt, dt);
  left_track->emit(wl, dt);
  right_track->emit(wr, dt);
}

// Lets the dropped belt pieces, which are kept in world coordinates, fall until they lie
// rest_height above the terrain.
void h_tracked_hull::fit_tracks_to_ground(float dt, float rest_height) {
  std::vector<t_vec3> points;
  for (h_track* t : {left_track, right_track}) {
    std::vector<t_track_segment>& pieces = t->loose_pieces;
    if (pieces.empty()) continue;
    points.clear();
    for (const t_track_segment& piece : pieces) points.push_back(piece.point);
    // The heights come back in the y of the points passed in, so these must be copies of the
    // pieces' positions.
    landman->get_heights(points.data(), static_cast<int32_t>(points.size()));
    for (size_t i = 0; i < pieces.size(); ++i) {
      t_track_segment& piece = pieces[i];
      const float g = points[i].y + rest_height;
      if (g < piece.point.y) {
        piece.fall_speed += GRAVITY * dt;
        // May carry a piece below its rest height; the next call then lifts it back.
        piece.point.y -= dt * piece.fall_speed;
      } else {
        piece.point.y = g;  // at rest; its falling speed is kept
      }
    }
  }
}
