// The particle service "i_partphys:partphys": it flies loose parts of unit models (a part shot
// off a vehicle) under gravity until they meet the ground, and places their model nodes.
#pragma once

#include <cstdint>

#include "h_object.h"
#include "t_math.h"

// One loose part, copied whole by add_particle.
struct t_particle {
  uint32_t instance = 0;                          // model instance that owns the part
  uint32_t node = 0;                              // node of that instance the part is drawn with
  uint32_t caller_words[6] = {0, 0, 0, 0, 0, 0};  // the caller's; the service does not read them
  t_vec3 position;                                // world position of the node, metres
  t_vec3 spin_step;      // rotation gathered during the current step, radians (pitch, yaw, roll)
  t_vec3 prev_position;  // position at the start of the last step
  t_vec3 velocity;       // m/s
  t_vec3 spin;           // rad/s (pitch, yaw, roll)
  uint32_t moving = 0;   // non-zero while the part flies
  t_matrix orientation;  // rotation of the part; the world matrix is orientation x translation(position)
};

class i_partphys : public h_object {
 public:
  using h_object::h_object;

  // Appends a copy of the record; 0. The caller keeps its record.
  virtual int32_t add_particle(const t_particle* particle) = 0;
};
