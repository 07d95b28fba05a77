// One caterpillar track: the chain of road wheels the belt runs over and the belt drawn around
// them. The track never integrates its own body; what it computes goes to the hull's body.
#pragma once

#include <cstdint>
#include <vector>

#include "h_rigid_body.h"

struct h_road_wheel;
struct h_tracked_hull;
class i_matman;

// One wheel of the chain.
struct t_track_wheel {
  h_road_wheel* wheel = nullptr;  // owned by the vehicle class
  t_vec3 mount;                   // the wheel's mount point in hull coordinates, copied when added
  uint8_t on_ground = 0;          // the wheel is pressed into the ground in this step
  uint8_t material = 4;           // ground material under the wheel in this step
  float rolling = 0;              // 1 - strongness of that material; weights the dust
};

// One point of the belt polyline, or one belt piece dropped on the ground.
struct t_track_segment {
  t_vec3 point;
  t_vec3 direction;
  t_vec3 lateral{1, 0, 0};
  float fall_speed = 0;
  int32_t wheel_index = 0;
};

struct h_track : h_rigid_body {
  int32_t open_chain = 0;
  int32_t sprocket_index = -1;
  int32_t ground_wheel_count = 1;
  int32_t break_cause = 0;
  int32_t broken = 0;
  int32_t contour_changed = 0;
  int32_t off_sprocket = 0;
  int32_t unrolled = 0;
  float frozen_offset = 0;
  std::vector<t_track_wheel> wheels;
  std::vector<t_track_segment> contour;
  std::vector<t_track_segment> contour_tail;
  std::vector<t_track_segment> loose_pieces;
  float rolled_distance = 0;
  float break_distance = 0;
  float drop_distance = 0;
  float state_distance = 0;
  float belt_length = 1.0f;
  t_vec3 susp_axis = t_vec3(0, -1, 0.3f).normalized();  // suspension axis in hull coordinates
  h_tracked_hull* hull = nullptr;
  i_matman* matman = nullptr;
  float load = 0;
  float load_moment = 0;
  float adhesion = 0;
  float track_speed = 0;
  float step_distance = 0;
  float repair_time = 0;
  t_vec3 emit_point;
  t_vec3 emit_velocity;
  uint8_t emit_active = 0;
  float emit_amount = 0;
  uint8_t emit_material = 4;
  float brake_limit = 0;
  int32_t wheels_in_contact = 0;

  void add_wheel(const t_track_wheel& w) { wheels.push_back(w); }
  // The suspension axis in world axes: turned by the hull's rotation.
  t_vec3 world_axis() const;
};
