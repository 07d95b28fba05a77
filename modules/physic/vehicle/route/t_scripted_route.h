// The scripted route that add_path_point hands in one point at a time, kept by the wheeled
// chassis and the helicopter for outside readers (neither drives nor flies it; the route
// channels report it).
#pragma once

#include <cstdint>
#include <vector>

#include "t_math.h"

struct t_scripted_route {
  std::vector<t_vec3> route;
  t_vec3 route_target;
  uint32_t route_index = 0;
  uint32_t route_started = 0;
  uint32_t route_done = 0;
  uint8_t route_finished = 1;

  // The first point starts the route as its target (not done, started, index 0); every point is
  // appended, and the route is no longer finished.
  void add_route_point(const t_vec3& point) {
    if (route.empty()) {
      route_done = 0;
      route_started = 1;
      route_target = point;
      route_index = 0;
    }
    route.push_back(point);
    route_finished = 0;
  }
};
