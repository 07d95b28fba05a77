// The vehicle base's per-tick steps at their places in the tracked tick.
#include "h_tracked.h"

// Turns each step name of the tracked tick into calls on the vehicle base, so the caller settles
// the order of the steps and this switch only what runs at each place. Steps that make several
// calls make them in the written order, and stations and hatches are stepped one index at a time.
void h_tracked::base_step(t_base_step step, float dt) {
  switch (step) {
    case BASE_BIND_STATIONS: bind_weapon_stations(); break;
    case BASE_BIND_MOUNTS_AND_HATCHES:
      bind_mounts();
      bind_hatches();
      break;
    case BASE_BIND_SIGHTS: bind_sights_and_lights(); break;
    case BASE_FIRE_CONTROL: fire_control_step(dt); break;
    case BASE_ANIMATORS_1_3:
      launcher_step(dt);
      gun_smoke_step(dt);
      break;
    case BASE_STATIONS:
      for (int32_t b = 0; b < STATION_COUNT; ++b) weapon_station_step(dt, b);
      break;
    case BASE_HATCHES:
      for (int32_t i = 0; i < HATCH_COUNT; ++i) hatch_step(dt, i);
      break;
    case BASE_SIGHTS: sight_glass_step(dt); break;
    case BASE_LIGHTS: lights_step(); break;
    case BASE_POWER_LOST: m_lights_on = 0; break;
    case BASE_DUST:
      // dust_step is handed only dt, so the tick's own rate goes into the base's field before the
      // call.
      m_dust_rate = m_tick_dust_rate;
      dust_step(dt);
      break;
    case BASE_SMOKE:
      hit_marks_step(dt);
      exhaust_step(dt);
      break;
    case BASE_AIR_AND_SOUNDS:
      air_intake_step(dt);
      sound_step(dt);
      break;
    case BASE_ANIMATOR_2_AND_CREW:
      digger_step(dt);
      watch_seats(dt);
      break;
    case BASE_CREW_COUNT: crew_step(dt); break;
    case BASE_MODE1_REPLAY:
      // BASE_AIR_AND_SOUNDS also calls sound_step, so running both steps in one tick would advance
      // it twice.
      sound_step(dt);
      resolve_damage_events();
      replay_sound_events();
      break;
    case BASE_REPORT_HATCHES: report_hatches(m_hatches_open); break;
  }
}

uint32_t h_tracked::base_sound_flags() const { return m_sound_flags; }
