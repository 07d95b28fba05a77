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
  HIT_REPORT_FIRE = 0x1,     // a fire broke out
  HIT_REPORT_NODE = 0x2,     // a mesh node was hit
  HIT_REPORT_TEXTURE = 0x4,  // the armour texture was read
  HIT_REPORT_RICOCHET = 0x8,
  HIT_REPORT_ANGLE_IGNORED = 0x10,
  HIT_REPORT_KILLED = 0x20,  // the hit killed the unit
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
  t_vec3 direction;                   // node-local shot direction scaled by damage (HIT_REPORT_NODE)
  float damage = 0;                   // max(damage, 0.05) once set
  float energy = 0;                   // effective energy
  uint32_t kind = 0;                  // the t_hit kind
  uint32_t flags = 0;                 // HIT_REPORT_ bits
  float extra = 0;                    // the t_hit extra word
  float time = 0;                     // world time of the hit
  std::vector<t_hit_module> modules;  // modules on the penetration's path
};

// One hit a unit took, as the statistics screen reads it (t_hits_info::hits).
struct t_hit_entry {
  h_unit* attacker = nullptr;  // null when unknown or gone from the world
  uint32_t reserved[6] = {};
  t_vec3 point;           // in the frame of the hit model node
  uint32_t instance = 0;  // model instance of the hit unit
  uint32_t node = 0;      // node index within it
  t_vec3 direction;       // the shot's direction (its length is used)
  float strength = 0;     // the hit's strength
  uint32_t unused = 0;
  uint32_t kind = 0;            // 0..4
  uint32_t flags = 0;           // HIT_REPORT_ bits: 0x20 a killing hit
  float value = 0;              // shown in the hit's label
  float time = 0;               // world seconds
  std::vector<uint32_t> extra;  // owned by the entry; not read
};

// A unit's battle record (i_statistic::get): the screen makes it zeroed and the record frees what
// it holds.
struct t_hits_info {
  uint32_t w1 = 0;  // shots fired
  uint32_t w2 = 0, w3 = 0, w4 = 0;
  uint32_t w5 = 0;  // hits on other units
  uint32_t w6 = 0, w7 = 0, w8 = 0, w9 = 0, w10 = 0, w11 = 0, w12 = 0, w13 = 0;
  uint32_t flags = 0;           // bit 0: the unit was destroyed
  h_unit* destroyer = nullptr;  // by this unit (null when unknown or gone)
  uint32_t w16 = 0;
  std::vector<h_unit*> destroyed;  // the units it destroyed (null for those gone)
  std::vector<t_hit_entry> hits;   // the hits it took, oldest first
};

// Bit of t_hits_info::flags.
inline constexpr uint32_t HITS_INFO_DESTROYED = 0x1;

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
  // Fills the unit's battle record from what the service was told; 1 (record unchanged) where
  // nobody records, or for a null argument.
  virtual int32_t get(h_unit* unit, t_hits_info* out) {
    (void)unit;
    (void)out;
    return 1;
  }
};

// The counts of i_statistic::recorded.
enum : int32_t { STAT_SHOTS = 0, STAT_REPORTS = 1, STAT_KILLERS = 2, STAT_KILLS = 3 };
