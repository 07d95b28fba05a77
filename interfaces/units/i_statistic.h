// The statistics service "i_statistic:statistic" (an outside service): it keeps the score of a
// mission from what the units report. Units reach it through an optional link and skip every
// call without it; what it makes of the reports is its own.
#pragma once

#include <cstdint>
#include <vector>

#include "h_object.h"
#include "t_math.h"

class h_unit;
struct t_ammo_data;
struct t_weapon_data;

// Bits of t_hit_report::flags.
enum : uint32_t {
  HIT_REPORT_FIRE = 0x1,          // a fire broke out
  HIT_REPORT_NODE = 0x2,          // a mesh node was hit
  HIT_REPORT_TEXTURE = 0x4,       // the armour texture was read
  HIT_REPORT_RICOCHET = 0x8,
  HIT_REPORT_ANGLE_IGNORED = 0x10,
  HIT_REPORT_KILLED = 0x20,       // the hit killed the unit
};

// One module a penetration damaged: its index and the damage it took.
struct t_hit_module {
  int32_t index = 0;
  float damage = 0;
};

// What a vehicle's damage model reports of one hit (i_statistic::add).
struct t_hit_report {
  h_unit* shooter = nullptr;
  h_unit* target = nullptr;
  const t_weapon_data* weapon = nullptr;
  const t_ammo_data* ammo = nullptr;
  float armour_fraction = 0;  // read from the armour texture; 0 when not read
  float armour_max = 0;       // armour maximum of the hit's armour index
  float angle_factor = 1.0f;  // impact-angle factor
  t_vec3 point;               // the entry point (world), or the node-local hit point once a node was hit
  uint32_t instance = 0;      // mesh instance, once a node was hit
  uint32_t node = 0;
  t_vec3 direction;           // node-local shot direction scaled by damage (HIT_REPORT_NODE)
  float damage = 0;           // max(damage, 0.05) once set
  float energy = 0;           // effective energy
  uint32_t kind = 0;          // the t_hit kind
  uint32_t flags = 0;         // HIT_REPORT_ bits
  float extra = 0;            // the t_hit extra word
  float time = 0;             // world time of the hit
  std::vector<t_hit_module> modules;  // modules on the penetration's path
};

class i_statistic : public h_object {
 public:
  using h_object::h_object;

  // A hit report of a unit's damage model. 0.
  virtual int32_t add(const t_hit_report* report) = 0;
  // One shot of the shooter's weapon with that ammunition. 0.
  virtual int32_t add_shot(h_unit* shooter, const t_ammo_data* ammo, const t_weapon_data* weapon) = 0;
  // Credits the killer with count kills of the victim. 0.
  virtual int32_t add_killer(h_unit* killer, h_unit* victim, int32_t count) = 0;
  // Counts the unit as killed. 0.
  virtual int32_t count_kill(h_unit* victim) = 0;
  // What a recording service has been told so far (0 where nobody records): shots, hit reports,
  // kill credits and counted kills.
  virtual uint64_t recorded(int32_t) { return 0; }
  // The hit reports a recording service keeps, oldest first (null where nobody keeps them).
  virtual const std::vector<t_hit_report>* reports() { return nullptr; }
};

// The counts of i_statistic::recorded.
enum : int32_t { STAT_SHOTS = 0, STAT_REPORTS = 1, STAT_KILLERS = 2, STAT_KILLS = 3 };
