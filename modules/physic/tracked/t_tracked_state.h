// The tracked state record: what a tracked source vehicle appends to the replication buffer on
// MSG_PACK_STATE and a tracked follower reads on MSG_UNPACK_STATE (h_tracked::write_state and
// read_state, h_tracked_state.cpp). Like the common vehicle state record it has no header and no
// length; encodings are those of t_state_buffer (words, flags as 0/1 words, vectors, matrix,
// strings).
//
// Layout: a head, the user block (only when the user flag is 1), a tail, then five lists.
//   head      0 matrix orientation, 64 position, 76 velocity, 88 angular velocity (vectors),
//           100 user flag (1: the source is the user's vehicle)
//   user block, 180 bytes from offset 104: accelerator, automatic-gearbox flag, turret yaw,
//             commander-sight yaw, brake, clutch, measured distance, commander control flag,
//             fuel, gear, the engine's two event marks and its gear-change mark (flags), left and
//             right drive, loading-angle word, main-gun chambered kind, engine temperature, the
//             machine-gun, armour-piercing, control-missile, hollow-charge, high-explosive and
//             coaxial counts, weapon mode, the chambered kinds of the two smoke dischargers,
//             fire-control switch, vertical stabiliser, digger switch, manual range mode,
//             machine-gun mount yaw, commander-sight yaw again, horizontal stabiliser, manual
//             range elevation, hatches-open flag, engine running word, pending-sight word, then
//             the seven damage indicators (28 bytes)
//   tail, 76 bytes: horn, starter engaged, turret moving, gun moving, commander sight moving
//             (flags), life state, left and right track speed, starter charge, engine rotation
//             speed, settle time, maximum strength, integrity, hit-by-user word, damaged-module
//             mask, shot-event word, sound-event word, live crew count, wheel count n
//   lists     n road-wheel pairs {suspension travel, spin angle};
//             left then right track: flags (1 contour rebuild, 2 broken, 4 off the sprocket,
//             8 unrolled), rolled distance, and only when broken: break index, distance since
//             the break, distance increment, frozen texture offset, belt length;
//             gunner sights: count g, g pairs {zoom, brightness};
//             commander sights: count c, c zoom values;
//             obstacle: the full name of the obstacle ahead, or empty;
//             damage events: as in the common vehicle state record (t_vehicle_state).
// A non-user record with intact tracks and empty lists is 212 bytes; each road wheel adds 8, a
// broken track 20, the user block 180, a gunner sight 8 and a commander sight 4.
//
// Reading never fails loudly: a word that finds too few bytes reads 0 and counts an underrun, so
// a truncated record reads as a non-user vehicle with intact tracks and empty lists. The record
// comes from a peer, so no count is trusted: the reader takes as many road-wheel pairs and sight
// values as the follower has places for and reads past the surplus (no more than the bytes left
// can hold), sight lists stop at the first underrun, and the events are bounded as in the common
// record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "t_math.h"
#include "vehicle/damage/t_damage_event.h"

class t_state_buffer;

// The complete control state of the user's vehicle, as its cockpit shows it.
struct t_tracked_user_block {
  static constexpr uint32_t BYTES = 180;

  float accelerator = 0;
  uint32_t auto_gearbox = 0;
  float turret_yaw = 0;
  float commander_yaw = 0;
  float brake = 0;
  float clutch = 0;
  float measured_distance = 0;
  uint32_t commander_control = 0;
  float fuel = 0;
  int32_t gear = 0;
  bool lugging_mark = false;      // the engine's event mark 1
  bool rev_matched_mark = false;  // the engine's event mark 2
  bool gear_changed_mark = false;
  float left_drive = 0;
  float right_drive = 0;
  uint32_t loading_angle = 0;
  int32_t main_gun_kind = -1;
  float temperature = 0;
  int32_t machine_gun_count = 0;
  int32_t armour_piercing_count = 0;
  int32_t missile_count = 0;
  int32_t hollow_charge_count = 0;
  int32_t high_explosive_count = 0;
  int32_t coaxial_count = 0;
  int32_t weapon_mode = 0;
  int32_t smoke1_kind = -1;
  int32_t smoke2_kind = -1;
  uint32_t fire_control = 0;
  uint32_t vertical_stabilizer = 0;
  uint32_t digger = 0;
  uint32_t manual_range = 0;
  float machine_gun_yaw = 0;
  float commander_yaw_again = 0;
  uint32_t horizontal_stabilizer = 0;
  float manual_elevation = 0;
  uint32_t hatches_open = 0;
  uint32_t engine_running = 0;
  uint32_t pending_sight = 0;
  float damage_indicators[7] = {0, 0, 0, 0, 0, 0, 0};
};

// One track's words: the broken ones only travel while the track is broken.
struct t_tracked_track_state {
  static constexpr uint32_t CONTOUR = 1, BROKEN = 2, OFF_SPROCKET = 4, UNROLLED = 8;

  uint32_t flags = 0;
  float rolled_distance = 0;
  int32_t break_index = 0;
  float break_distance = 0;
  float increment = 0;
  float frozen_offset = 0;
  float belt_length = 0;
};

struct t_tracked_wheel_state {
  float travel = 0;
  float angle = 0;
};

struct t_tracked_sight_state {
  float zoom = 0;
  float brightness = 0;
};

struct t_tracked_state {
  // Bytes of the head and the tail; of one road-wheel pair, one gunner sight and one commander
  // sight.
  static constexpr uint32_t HEAD_BYTES = 104;
  static constexpr uint32_t TAIL_BYTES = 76;
  static constexpr uint32_t WHEEL_BYTES = 8;
  static constexpr uint32_t GUNNER_SIGHT_BYTES = 8;
  static constexpr uint32_t COMMANDER_SIGHT_BYTES = 4;

  // What the follower has places for: road wheels, gunner and commander sight records. Values
  // beyond them are read and dropped.
  struct t_places {
    size_t wheels = 0;
    size_t gunner_sights = 0;
    size_t commander_sights = 0;
  };

  t_matrix orientation;
  t_vec3 position;
  t_vec3 velocity;
  t_vec3 angular_velocity;
  uint32_t user_flag = 0;
  t_tracked_user_block user;  // travels only when user_flag is 1

  bool horn = false;
  bool starter_engaged = false;
  bool turret_moving = false;
  bool gun_moving = false;
  bool commander_sight_moving = false;
  int32_t life_state = 0;
  float left_track_speed = 0;
  float right_track_speed = 0;
  float starter_charge = 0;
  float rotation = 0;
  float settle_time = 0;
  float max_strength = 0;
  float integrity = 0;
  uint32_t hit_by_user = 0;
  uint32_t damaged_mask = 0;
  uint32_t shot_events = 0;
  uint32_t sound_events = 0;
  int32_t live_crew = 0;

  // The source's wheel count; the pairs of the wheels the follower has (all of them on writing).
  uint32_t wheel_count = 0;
  std::vector<t_tracked_wheel_state> wheels;
  t_tracked_track_state tracks[2];
  // The counts as written; the values the follower has places for.
  uint32_t gunner_count = 0;
  std::vector<t_tracked_sight_state> gunner_sights;
  uint32_t commander_count = 0;
  std::vector<float> commander_zooms;
  std::string obstacle;
  std::vector<t_damage_event> events;

  // Appends the record; the counts written are the sizes of the lists.
  void write(t_state_buffer& out) const;
  // Reads one record from the read position into a fresh record.
  void read(t_state_buffer& in, const t_places& places);
};
