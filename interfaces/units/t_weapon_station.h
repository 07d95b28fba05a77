// One of a vehicle's eight weapon stations (h_unit::get_equipment): the weapon bound from the
// outside weapon table, its sounds, the loading cycle, the recoil and five ammunition slots.
#pragma once

#include <cstdint>
#include <string>

#include "i_weapons.h"

// One ammunition slot: slot k holds kind k.
struct t_ammo_slot {
  int32_t kind = 0;
  const t_ammo_data* entry = nullptr;  // bound from the weapon table; never taken from a file
  int32_t count = 0;
};

// Bytes of one slot in creation records: kind, an entry word (written 0, ignored on read), count.
inline constexpr uint32_t AMMO_SLOT_BYTES = 12;
inline constexpr uint32_t AMMO_SLOT_COUNT = 5;

struct t_weapon_station {
  std::string weapon_name;                // "Weapon name": name in the weapon table
  const t_weapon_data* weapon = nullptr;  // i_weapons::find(weapon_name); null: the station is idle
  int32_t muzzle_role = -1;               // part-node role where shells leave (-1: none)
  int32_t recoil_role = -1;               // part-node role that recoil moves back (-1: none)
  void* firing_sound = nullptr;           // sound keys of the audio service
  void* loading_sound = nullptr;
  int32_t selected_kind = 0;    // ammunition kind to load next (0..4; else none)
  int32_t chambered_kind = -1;  // kind ready to fire, -1 when none
  int32_t loading_kind = -1;    // kind being loaded, -1 when none
  float cycle_timer = 0;        // seconds until the loading completes
  float recoil_position = 0;    // 0..1: how far back the recoil node is
  float recoil_speed = 0;
  float recoil_velocity = 1.0f;
  int32_t trigger = 0;      // held: fire whenever a shell is chambered
  int32_t burst_count = 0;  // shots still to fire in the current burst
  int32_t fire_now = 0;     // one pending shot; also what starts a loading
  int32_t shots_fired = 0;
  float accuracy_factor = 1.0f;
  t_ammo_slot slots[AMMO_SLOT_COUNT];
};
