// The two operations of the collision service that change the world, apart from its queries:
// explosion damage (buildings, units, fragments, smoke) and pit digging with its log. The
// service hands them the objects it links to; they keep no state of their own.
#pragma once

#include <cstdint>
#include <vector>

#include "i_coldet.h"

class h_unit;
class i_buildingseff;
class i_env;
class i_floraman;
class i_landman;
class i_matman;
class i_random;
class t_state_buffer;

// What the collision service lends its explosion and pit code for one call.
struct t_coldet_world {
  h_object* self = nullptr;  // the service: its log lines
  i_landman* landman = nullptr;
  i_matman* matman = nullptr;
  i_floraman* floraman = nullptr;  // null: pits leave the flora alone
  i_env* env = nullptr;
  i_buildingseff* buildings = nullptr;
  i_random* random = nullptr;
  int32_t stream = -1;  // the service's random stream
  uint32_t mode = 0;    // the service's object mode
};

// Damages the buildings and pushes, hits and sprays with fragments the units within reach.
// 0 applied, 1 too weak (powers[0] blast, powers[1] fragments).
int32_t ApplyExplosion(const t_coldet_world& world, const std::vector<h_unit*>& units, const t_sphere& sphere,
                       float speed, const float* powers, h_unit* shooter, const t_ammo_data* ammo,
                       const t_weapon_data* weapon);
// The cloud a smoke shell's burst leaves, whatever its powers: true with *cloud filled for smoke
// ammunition, else false.
bool SmokeCloud(const t_sphere& sphere, const t_ammo_data* ammo, t_smoke_cloud* cloud);

// Digs the pit into the terrain and, outside mode 1, repaints the ground and disturbs the flora
// there. Returns the strongness of the pit's ground material.
float DigPit(const t_coldet_world& world, const t_pit_spec& spec);

// The pit log on the wire: a u32 count and 88 bytes per pit. Writes nothing for an empty log.
void WritePitLog(const std::vector<t_pit_spec>& log, t_state_buffer& out);
// The pits of a received log that can be dug: the replay stops at the first record the bytes do
// not hold whole, and a record with a number that is not finite is left out. Each refusal is
// logged through self.
std::vector<t_pit_spec> ReadPitLog(t_state_buffer& in, h_object* self);
