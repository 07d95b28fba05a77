// A vehicle type's part table as data: what h_vehicle::define_parts writes into a vehicle of the
// type. The classes of the vehicles find a model's parts, modules and sounds through fixed role
// indexes (102 node roles, 37 module roles with the crew places 33 to 36, 26 sound roles); a
// type's table names only where it differs from the base lists that most types share.
//
// A type file keeps its table and its profile as file statics:
//
//   const t_type_profile PROFILE = t_type_profile::make(16, 59, 2061, 0, 2.0f, 15, 50, 28, 1.0f, 0, 1);
//   const t_name_at NODES[] = {{83, "s_camera_driver0"}, ...};
//   const t_part_table TABLE{.node_count = 86, .nodes = NODES, ..., .profile = &PROFILE};
//   void h_t34::define_parts() { h_vehicle::define_parts(TABLE); }
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "t_math.h"

class h_vehicle;

// The 14-word type profile: the vehicle's copy of it is the status template from which the
// status block is refreshed. Words (u32 unless marked):
//   0 unit class (16 tank, 4 helicopter, 2 any other vehicle)   1, 3 published only
//   2 bit set of the drive flags                               4 minimum arrival radius (float)
//   5, 6 the higher and the lower of the type's two speeds, m/s (floats)
//   7 the type's angle in radians, 0..pi/2 (float)            8-10 read by nothing (floats, 0)
//   11 published only (float)  12 published only               13 crew mask word of the seats
struct t_type_profile {
  static constexpr int WORDS = 14;
  uint32_t word[WORDS] = {};

  // Words 5 to 7 from two speeds in km/h and an angle in degrees: each speed times the constant
  // 1/3.6 (not divided by 3.6: the last bit differs for some speeds), the angle times pi/180,
  // clamped to 0..pi/2.
  static t_type_profile make(uint32_t unit_class, uint32_t word1, uint32_t drive_flags, uint32_t word3,
                             float arrival_radius, float speed1_kmh, float speed2_kmh, float angle_degrees,
                             float word11, uint32_t word12, uint32_t crew_mask);
  float float_at(int i) const;
};

// A name at a role index: one deviation from a base list.
struct t_name_at {
  uint32_t index;
  const char* name;
};

// A damage zone definition: a model node and its weight.
struct t_zone_at {
  const char* node_name;
  float weight;
};

// A movable part of one of the vehicle's three part animators (h_vehicle::make_movable_part).
// Animator 0 moves the launcher, 1 the trench digger, 2 the gun-smoke hatch.
struct t_movable_part_def {
  uint32_t animator;                                     // 0..2
  int32_t node_index;                                    // a node role of the table
  t_vec3 open_angles, closed_angles, angular_speeds;     // yaw, pitch, roll: rad and rad/s
  t_vec3 open_position, closed_position, linear_speeds;  // m and m/s
};

// Node table lengths the types use: 84 for most, 86, 99, and the full 102.
inline constexpr uint32_t PART_TABLE_MAX_NODES = 102;
inline constexpr uint32_t PART_TABLE_MODULES = 37;
inline constexpr uint32_t PART_TABLE_SOUNDS = 26;

struct t_part_table {
  uint32_t node_count = 84;                 // length of the node-name table; roles at or past it are never bound
  std::span<const t_name_at> nodes{};       // deviations from the base node names
  std::span<const t_name_at> modules{};     // deviations from the base module names
  std::span<const t_name_at> sounds{};      // deviations from the base sound names
  std::span<const t_zone_at> zones{};       // the damage zones, in order
  uint32_t report_mask = 0xFFFFFFFFu;       // the damaged-state bits the type reports
  const char* destruction_class = nullptr;  // null keeps the vehicle's ("DET_TANK")
  // Sight node names of the driver, gunner, commander and anti-aircraft gunner.
  std::array<const char*, 4> sight_nodes{"-", "-", "-", "-"};
  const char* commander_sight_name = nullptr;  // set: every commander sight takes this name
  const t_type_profile* profile = nullptr;     // null: the status template is kept
  // The type's values (mount limits, gearbox tables, chassis members, armour maxima,
  // switches, weapon-station counts): written after the stream was read, so they win over it.
  void (*type_values)(h_vehicle& vehicle) = nullptr;
  std::span<const t_movable_part_def> movable_parts{};
};

// The base lists: the names of every role that a type does not list.
const char* base_node_name(uint32_t index);    // index < 102
const char* base_module_name(uint32_t index);  // index < 37
const char* base_sound_name(uint32_t index);   // index < 26
