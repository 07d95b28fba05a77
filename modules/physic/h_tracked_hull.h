// The hull body of a tracked vehicle, with its two tracks, engine and the terrain and material
// services it queries once per step.
#pragma once

#include <cstdint>
#include <vector>

#include "h_rigid_body.h"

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

  // The hull's down axis in world axes (-up).
  t_vec3 down_axis_world() const;
  t_vec3 forward_world() const;
};
