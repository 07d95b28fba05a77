// The hull body of a tracked vehicle, with its two tracks, engine and the terrain and material
// services it queries once per step.
#pragma once

#include <cstdint>
#include <vector>

#include "mechanics/core/h_rigid_body.h"
#include "mechanics/mounts/t_aim.h"

struct h_track;
struct t_engine;
class i_landman;
class i_matman;

struct h_tracked_hull : h_rigid_body {
  h_track* left_track = nullptr;
  h_track* right_track = nullptr;
  t_engine* engine = nullptr;
  i_landman* landman = nullptr;
  i_matman* matman = nullptr;
  t_vec3 down_axis{0, -1, 0};  // hull coordinates
  t_vec3 front_axis{0, 0, 1};  // hull coordinates
  float left_control = 1.0f;
  float left_control_max = 1.0f;
  float left_control_min = -1.0f;
  float right_control = 1.0f;
  float right_control_max = 1.0f;
  float right_control_min = -1.0f;
  float brake = 1.0f;
  float accelerator = 1.0f;
  float drive_engagement = 1.0f;
  int32_t tracks_moving = 0;
  int32_t gear_flag = 0;
  int32_t auto_flag = 0;
  float stable_time = 0;
  t_vec3 saved_position;
  t_matrix saved_rotation;
  t_factor_table* factors = &factor_table;
  t_factor_table factor_table;
  std::vector<t_vec3> gear_points;
  std::vector<uint8_t> gear_materials;
  std::vector<t_vec3> gear_normals;
  float unloaded_time = 0;
  uint8_t clutch_brake_steering = 1;
  t_vec3 float_box_low{2, -1, 4};
  t_vec3 float_box_high{2, 1, 4};
  float water_level = 0;
  float edge_volume = 0;
  float submerged = 0;
  int32_t amphibious = 1;

  h_tracked_hull();
  ~h_tracked_hull() = default;
  // The tracks and wheels point back at their hull: a hull is never copied.
  h_tracked_hull(const h_tracked_hull&) = delete;
  h_tracked_hull& operator=(const h_tracked_hull&) = delete;

  // Puts the hull 2 m above the terrain at (x, z), level, at rest, heading kept; the pose to
  // recover to is taken 0.5 m higher. Tracks and wheels are not touched.
  void place_on_ground(float x, float y, float z);
  // One physics step. An overturned hull that has carried no load for longer than recover_after
  // goes back to its last stable pose when recover is non-zero.
  void step(float dt, float recover_after, int32_t recover);
  // Lets the dropped belt pieces of both tracks fall at gravity and rest at rest_height above
  // the terrain.
  void fit_tracks_to_ground(float dt, float rest_height);
  // The hull's down axis in world axes (-up).
  t_vec3 down_axis_world() const { return -up; }
  t_vec3 forward_world() const;
  // First half of the step: pose, suspension and ground contact of all wheels in one batch of
  // terrain and material queries, gravity and suspension forces, controls, the engine's
  // sub-steps and the water.
  void ground_pass(float dt);
  // Buoyancy of the four vertical edges of the float box and the water propulsion; returns the
  // mean submerged fraction.
  float water_forces();
  // The drive impulse s split by the shares between the tracks, each scaled by the grip its
  // track found (the ratios come back in out_left and out_right), with their friction impulses.
  void distribute_drive(float dt, float drive, float share_left, float share_right, float* out_left, float* out_right,
                        int32_t* held_left, int32_t* held_right);
};
