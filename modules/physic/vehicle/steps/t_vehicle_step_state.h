// What the vehicle base's per-tick steps keep between ticks: timers, switches, event words and
// the hit marks. The vehicle derives from it, so the steps, the chassis ticks and the weapon
// stations use these as members of the vehicle. Also the damage zones and module records the
// model binding fills.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "t_math.h"
#include "vehicle/damage/t_hit_mark.h"

// A damage zone as the part table names it, and as the model resolves it.
struct t_zone_definition {
  std::string node_name;
  float weight = 0;
};
struct t_damage_zone {
  uint32_t node = 0;
  float weight = 0;
};

// One module record: its health (1.0 intact, 0.0 destroyed) and its model node (0: none).
struct t_module_record {
  float health = 1.0f;
  uint32_t node = 0;
};

struct t_vehicle_step_state {
  uint8_t m_first_update = 1;  // set by construction and a stored-record load; the chassis clears it

  // crew and seat watch
  float m_crew_timer = 0;  // crew_step's 1 s clock; count_crew restarts it
  float m_seat_timer = 0;  // watch_seats' 1.5 s clock
  uint8_t m_someone_alive = 0;
  uint8_t m_passenger = 0;
  uint8_t m_hatches_reported = 1;

  // headlights at part roles 68..71: handles of i_headlighteff (0: none)
  std::array<int32_t, 4> m_headlights{};
  uint32_t m_lights_on = 0;
  uint32_t m_lights_last = 0;

  // gunner reticle bookkeeping (no part role names a reticle node, so nothing is written)
  float m_reticle_angle = 0;
  float m_reticle_last = 0;
  uint32_t m_manual_range = 0;  // manual range mode of the fire control
  uint32_t m_reticle_last_mode = 0;

  std::vector<t_hit_mark> m_hit_marks;
  float m_exhaust_timer[2] = {0, 0};  // exhaust nodes at roles 57 and 58

  // air intake (role 59)
  float m_air_timer = 0;
  float m_flooded_time = 0;

  // dust: the chassis writes the rate from the hull's speed and immersion (0 on dry land)
  float m_dust_timer = 0;
  float m_dust_rate = 0;

  // sounds
  uint32_t m_sound_flags = 0;  // 32 while the user's crew hears the vehicle from inside, else 0
  float m_sound_timer = 0;     // the 0.2 s refresh
  uint8_t m_engine_running = 0;
  float m_crew_absent_time = 0;
  uint32_t m_engine_stopped = 0;
  uint8_t m_horn = 0;           // the horn byte the chassis sets
  uint8_t m_sound16 = 0;        // plays sound 16 at the next refresh
  uint32_t m_fire_control = 0;  // the fire-control switch
  // Replayed on followers: sound-event bits 1 (fragments hit, sound 9), 2 (ammunition explosion,
  // sound 10), 4 (extinguisher, sound 17); shot-event bits 4 x station (firing sound) and
  // 4 x station + 1 (loading sound).
  uint32_t m_sound_events = 0;
  uint32_t m_shot_events = 0;
  uint8_t m_own_recoil = 0;  // set while the vehicle applies an impulse of its own (2: the trench digger's)

  // type switches of the part tables and their animations
  uint32_t m_launcher_switch = 0;
  uint32_t m_gun_smoke_switch = 0;
  uint32_t m_digger_switch = 0;
  uint32_t m_gun_smoke_trigger = 0;  // set by a main-gun shot
  uint32_t m_gun_smoke_last = 0;
  uint32_t m_digger_lowered = 0;
  uint32_t m_digger_last = 0;
  float m_rotor_angle = 0;
  float m_dig_timer = 0;
  t_vec3 m_last_pit;  // where the digger last reported a pit
};
