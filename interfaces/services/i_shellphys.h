// The shell service "i_shellphys:shellphys": the one service of a world that flies every
// projectile. A unit whose weapon fires hands it a launch record; from then on the service owns
// the shell. Each physics tick it moves every shell along its ballistic, rocket or wire-guided
// path, traces the step through the collision service and, at the first hit, plays the impact
// sound, pushes and damages the unit hit, damages buildings and queues the burst with the
// explosion manager. A recording world logs its impact sounds for its peers (MSG_PACK_STATE);
// a replaying world plays the sounds it receives (MSG_UNPACK_STATE).
//
// The operations keep this order after the object's own two (destructor, Message).
#pragma once

#include <cstdint>

#include "h_object.h"
#include "t_math.h"

class h_unit;
struct t_ammo_data;
struct t_weapon_data;

// A shot as the firing unit describes it. The service copies what it keeps; the ammunition and
// weapon records must live as long as the service may fly the shell (the weapon table owns them).
struct t_shell_launch {
  const t_weapon_data* weapon = nullptr;  // the firing weapon's record
  const t_ammo_data* ammo = nullptr;      // the ammunition's record
  t_vec3 origin;                          // muzzle point, world metres
  t_vec3 direction;                       // firing direction, any length
  uint32_t tracer_shell = 0;              // non-zero: a tracer if the ammunition allows one on request
  uint32_t launcher_word = 0;             // kept with the shell, never read
  h_unit* shooter = nullptr;              // the firing unit, or null; guided shells steer by its sight
  float quality = 1.0f;                   // muzzle-speed and accuracy factor of the weapon (1 nominal)
};

class i_shellphys : public h_object {
 public:
  using h_object::h_object;

  // Starts a shell. 0.
  virtual int32_t add_shell(const t_shell_launch* launch) = 0;
};
