// A smoking hit mark: where a hit left a vehicle smoking, in the frame of the model node it
// struck. The hit handler appends one per cumulative or contact hit that met a node; the vehicle's
// per-tick step sends smoke from it until its lifetime runs out, then drops it.
#pragma once

#include <cstdint>

#include "t_math.h"

struct t_hit_mark {
  t_vec3 point;             // node-local point of the hit
  uint32_t node = 0;        // the model node struck
  float weight_one = 1.0f;  // scales the dense smoke and its emission interval
  float weight_two = 1.0f;  // scales the plume size and its emission interval
  float lifetime = 0;       // seconds of smoke left: clamp(10 x sqrt(effective energy), 0.1, 60)
  float timer_one = 0;      // seconds to the next puff of each kind
  float timer_two = 0;
};
