// The hit report a unit hands to i_statistic::add: who hit whom with what, where, how hard and
// with which result.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "t_math.h"

class h_unit;
struct t_ammo_data;
struct t_weapon_data;

// Bits of t_hit_report::flags.
enum : uint32_t {
  HIT_REPORT_FIRE = 0x1,         // fire broke out
  HIT_REPORT_NODE = 0x2,         // a mesh node was hit
  HIT_REPORT_TEXTURE = 0x4,      // the armour texture was read
  HIT_REPORT_RICOCHET = 0x8,
  HIT_REPORT_ANY_ANGLE = 0x10,   // the impact angle was ignored
  HIT_REPORT_KILLED = 0x20,      // killed by this hit
};

struct t_hit_report {
  h_unit* shooter = nullptr;
  h_unit* target = nullptr;
  const t_weapon_data* weapon = nullptr;
  const t_ammo_data* ammo = nullptr;
  float armour_fraction = 0;
  float armour_maximum = 0;
  float angle_factor = 1.0f;
  t_vec3 point;  // the entry point (world), or the node-local hit point once a node was hit
  uint32_t instance = 0;
  uint32_t node = 0;
  t_vec3 direction;  // node-local shot direction x damage (with HIT_REPORT_NODE)
  float damage = 0;
  float energy = 0;
  uint32_t kind = 0;
  uint32_t flags = 0;
  float extra = 0;  // the hit's extra word
  float time = 0;
  std::vector<std::pair<int32_t, float>> modules;  // {module index, damage} per module hit
};
