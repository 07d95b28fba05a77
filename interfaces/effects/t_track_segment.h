// One point of a caterpillar belt's polyline, or one belt piece dropped on the ground: the layout
// in which a tracked vehicle hands its belts to the trail service.
#pragma once

#include <cstdint>

#include "t_math.h"

struct t_track_segment {
  t_vec3 point;             // hull coordinates in a belt's polyline; world coordinates when dropped
  t_vec3 direction;         // outward unit direction of the belt here (from the wheel's centre)
  t_vec3 lateral{1, 0, 0};  // the axis across the belt
  float fall_speed = 0;     // downward speed of a dropped piece, m/s; not used in a polyline
  int32_t wheel_index = 0;  // chain index of the wheel the point was built around
};
