// The weapon table "i_weapons:weapons": one weapon record per weapon name and, under each
// weapon, up to five ammunition entries (one per ammunition kind). Units bind their weapon
// stations to these records; the shell, explosion and aiming code only read them through the
// pointers the units pass on. The table owns every record it hands out; they stay valid while
// the table lives.
#pragma once

#include <cstdint>
#include <string>

#include "h_object.h"

// Kinds of ammunition; the kind is also the slot index of a weapon station and the row of the
// shell service's dispersion table.
enum : uint32_t {
  AMMO_AP = 0,      // armour piercing
  AMMO_HE = 1,      // high explosive
  AMMO_HC = 2,      // hollow charge
  AMMO_GUIDED = 3,  // guided missile: follows the launcher's sight line
  AMMO_SMOKE = 4,   // smoke: never given a tracer by the all-tracers setting
  AMMO_KIND_COUNT = 5,
};

// Bits of t_ammo_data::flags.
enum : uint32_t {
  AMMO_TRACER = 0x1,              // always flies with a tracer
  AMMO_ROCKET = 0x2,              // constant speed along the firing direction, no drag, smoke trail
  AMMO_BURST_AT_LAUNCH = 0x4,     // bursts at the launch point on its first step
  AMMO_ANY_ANGLE = 0x8,           // its hits ignore the impact angle
  AMMO_STEEP_ANGLE = 0x10,        // its hits ignore the angle within 60 degrees of the surface normal
  AMMO_TRACER_ON_REQUEST = 0x20,  // a tracer when the launch asks for a tracer shell
};

// Impact sounds of an ammunition entry, by what the shell strikes.
enum : uint32_t {
  AMMO_SOUND_TERRAIN = 0,  // terrain and everything not listed below
  AMMO_SOUND_UNIT_4 = 1,   // a unit hit of collision kind 4
  AMMO_SOUND_BUILDING = 2,
  AMMO_SOUND_WATER = 3,
  AMMO_SOUND_UNIT_2 = 4,  // a unit hit of collision kind 2
  AMMO_SOUND_COUNT = 5,
};

// One ammunition entry. Speeds in m/s, masses in kg, distances in metres; the coefficients are
// dimensionless shares of the shell's mass.
struct t_ammo_data {
  uint32_t kind = AMMO_AP;
  float spread_range = 0.0f;        // R: range at which the dispersion reaches its nominal size
  float muzzle_speed = 0.0f;        // vm
  float charge_coef = 0.0f;         // explosive charge (blast radius and power)
  float kinetic_coef = 0.0f;        // share of the kinetic (piercing) damage
  float fragment_coef = 0.0f;       // fragments of the burst
  float shaped_charge_coef = 0.0f;  // share of the cumulative jet
  float blast_coef = 0.0f;          // share of the blast
  float mass = 0.0f;
  // Drag law of the flight: path after t seconds = v (a t + b (sqrt(t + 1) - 1) + c ((t + 1)^0.333 - 1));
  // the default is a flight without drag.
  float drag_a = 1.0f;
  float drag_b = 0.0f;
  float drag_c = 0.0f;
  uint32_t flags = 0;                    // AMMO_ bits
  std::string sounds[AMMO_SOUND_COUNT];  // impact sound names, AMMO_SOUND_ order
};

// Bits of t_weapon_data::flags.
enum : uint32_t {
  WEAPON_SELF_LOADING = 0x1,  // loads by itself without a fire command
  WEAPON_DECAL_FLAG = 0x8,    // its holes carry the decal flag
  WEAPON_NO_TRACER = 0x10,    // no tracer and no muzzle effect
};

// One weapon record.
struct t_weapon_data {
  uint32_t weapon_class = 0;  // 1 selects the deflected blast segment of the shell service
  float calibre = 0.0f;       // metres
  uint32_t flags = 0;         // WEAPON_ bits
  // The firing cycle of a vehicle's weapon station.
  std::string firing_sound;       // sound name played at the muzzle
  std::string loading_sound;      // sound name of the loading
  float cycle_time = 0.0f;        // seconds from a shot until the next shell is chambered
  float extra_cycle_time = 0.0f;  // seconds added when the loader's place is not manned
  float recoil_factor = 0.0f;     // recoil impulse per unit of the shell's momentum
  float recoil_travel = 0.0f;     // metres the recoil node moves back
  // The chance weight of an outright kill when its shell gets through a helicopter: above 0.02
  // the rocket rule, else ten times it is the bullet rule's chance.
  float kill_chance = 0.0f;
};

class i_weapons : public h_object {
 public:
  using h_object::h_object;

  // The weapon record of that name, or null for an unknown name or a null pointer.
  virtual const t_weapon_data* find(const std::string* name) = 0;
  // The ammunition entry of the given kind (0..4) under the weapon of that name, or null when
  // the weapon is unknown, the kind is out of range or the weapon has no entry of that kind.
  virtual const t_ammo_data* get_entry(const std::string* name, int32_t kind) = 0;
};
