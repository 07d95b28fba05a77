// The explosion manager "i_explman:explman": the shell service hands it every burst. It starts
// the explosion and burning-ground effects at once and applies the blast to buildings, units and
// flora on its next physics tick.
//
// The operations keep this order after the object's own two (destructor, Message).
#pragma once

#include <cstdint>

#include "h_object.h"
#include "t_math.h"

class h_unit;
struct t_ammo_data;
struct t_weapon_data;

// A burst, as the shell service builds it on its stack; the manager copies what it keeps. The
// ammunition and weapon records must stay valid until the next physics tick.
struct t_explosion_req {
  t_vec3 position;                        // the burst point
  t_vec3 normal{0.0f, 1.0f, 0.0f};        // surface normal at the burst
  const t_ammo_data* ammo = nullptr;      // the shell's ammunition entry
  const t_weapon_data* weapon = nullptr;  // the firing weapon's record
  uint32_t material = 0;                  // ground material id at the burst (low byte)
  t_vec3 velocity;                        // shell velocity at the burst (m/s)
  t_vec3 direction;                       // shell flight direction
  h_unit* shooter = nullptr;              // the firing unit, or null
};

class i_explman : public h_object {
 public:
  using h_object::h_object;

  // Queues the explosion and starts its effects. 0.
  virtual int32_t add_explosion(const t_explosion_req* request) = 0;
};
