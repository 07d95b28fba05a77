// Movable parts of a vehicle model (ramps, doors, ...): each part travels between two poses,
// three angles (yaw, pitch, roll) and a position, component by component at its own speeds.
#pragma once

#include <cstdint>
#include <vector>

#include "t_math.h"

struct t_movable_part {
  int32_t node_index = 0;  // index into the vehicle's table of model nodes
  t_vec3 open_angles;      // yaw, pitch, roll of the pose of state 1
  t_vec3 closed_angles;    // yaw, pitch, roll of the pose of state -1
  t_vec3 angular_speed;    // rad/s per component
  t_vec3 angles;           // current yaw, pitch, roll
  t_vec3 open_position;
  t_vec3 closed_position;
  t_vec3 linear_speed;  // m/s per component
  t_vec3 position;      // current translation
  int32_t built = 0;    // set when the part is built; not read by the animator
};

struct h_part_animator {
  std::vector<t_movable_part> parts;
  int32_t state = 1;   // 1 or -1 while every part rests in that pose, 0 while parts move
  int32_t target = 1;  // the pose the parts move to: 1 or -1 (anything else moves nothing)

  void add_part(const t_movable_part& part) { parts.push_back(part); }
  void set_target(int32_t value) { target = value; }
  int32_t part_count() const { return static_cast<int32_t>(parts.size()); }
  // Moves the parts towards the target; true while any part moved in this call. The first call
  // in which nothing moves settles the animator at its target.
  bool step(float dt);
  bool step_part(t_movable_part& part, float dt);
  // The part's matrix and node index; false (nothing written) for an index past the list.
  bool part_matrix(uint32_t index, t_matrix* out, int32_t* node_index) const;
};
