// The vehicle base's sound step (engine, groaning metal, horn, the mechanisms the crew hears from
// inside and the engine's marks) and the followers' replay of the source's sound and shot events.
#include <algorithm>

#include "i_audioman.h"
#include "i_env.h"
#include "i_meshtech.h"
#include "vehicle/h_vehicle.h"

namespace {

// Seconds between refreshes. The timer is set back to this value, not advanced by it, so ticks of
// 0.15 s refresh every 0.3 s.
constexpr float REFRESH = 0.2f;
constexpr float NO_CREW_STOP = 120.0f;
constexpr float RUNNING_SHARE = 0.9f;  // of the minimum rotation
constexpr float GROAN_SETTLE = 0.5f;
constexpr uint32_t HEARD_INSIDE = 32;
// The frequencies a sound buffer plays, Hz.
constexpr float MIN_FREQUENCY = 100.0f, MAX_FREQUENCY = 200000.0f;

// Bits of the sound-event word and the sounds they replay.
constexpr std::pair<uint32_t, int> SOUND_EVENTS[] = {
    {1u, SND_FRAGMENTS}, {2u, SND_AMMO_EXPLOSION}, {4u, SND_EXTINGUISHER}};

}  // namespace

// Turns a computed pitch into one the buffer accepts. The negated test also catches NaN, which
// clamp would let through to the integer cast: 50 gives 100, 300000 gives 200000, and 0, a
// negative or NaN gives 0.
int32_t h_vehicle::sound_frequency(float hz) {
  if (!(hz > 0)) return 0;
  return static_cast<int32_t>(std::clamp(hz, MIN_FREQUENCY, MAX_FREQUENCY));
}

// The copy starts from the stored position, so the result is defined even if position() leaves it
// unwritten.
t_vec3 h_vehicle::hull_position() {
  t_vec3 p = m_position;
  position(&p);
  return p;
}

// The playing byte is cleared even when there is no key or audio manager, so the step's idea of
// what is playing never outlives a stop request. An index outside the table is ignored.
void h_vehicle::stop_looping_sound(int32_t index) {
  if (index < 0 || index >= SND_COUNT) return;
  if (t_sound_key key = m_sound_keys[static_cast<size_t>(index)]; key && m_audioman) m_audioman->stop_sound(key, 0);
  m_sound_playing[static_cast<size_t>(index)] = 0;
}

// Plays sound i of the part table when the vehicle has it; a looping sound keeps its byte.
static void Play(i_audioman* audio, t_sound_key key, const t_vec3& at, uint32_t flags, float volume) {
  if (audio && key) audio->play_sound(key, &at, nullptr, flags, volume);
}

// The crew clock runs on every tick, while the sounds below wait for the refresh timer. The
// one-shot marks that other code sets between refreshes therefore stay set until a refresh has
// seen them.
void h_vehicle::sound_step(float dt) {
  if (!m_audioman) return;
  auto key = [this](int i) { return m_sound_keys[static_cast<size_t>(i)]; };
  auto play = [&](int i, const t_vec3& at, uint32_t bits, float volume) {
    Play(m_audioman, key(i), at, m_sound_flags | bits, volume);
  };
  // Called again at every refresh while its condition holds. The byte is set even when the vehicle
  // has no such sound, so it records that the loop was asked for, not that it is audible.
  auto loop = [&](int i, const t_vec3& at, uint32_t bits, float volume) {
    play(i, at, bits, volume);
    m_sound_playing[static_cast<size_t>(i)] = 1;
  };
  auto stop_if_playing = [this](int i) {
    if (m_sound_playing[static_cast<size_t>(i)]) stop_looping_sound(i);
  };

  // Nobody left aboard: after two minutes the engine stops for good.
  if (m_live_crew > 0) {
    m_crew_absent_time = 0;
  } else {
    m_crew_absent_time += dt;
    // Past the limit this runs on every tick and holds the rotation at zero; the flag test keeps
    // the log to one line. A returning crew resets the clock, but this step does not clear
    // m_engine_stopped.
    if (m_crew_absent_time >= NO_CREW_STOP) {
      if (m_engine_stopped == 0) Log("no_crew_stop_engine");
      m_engine_stopped = 1;
      m_engine.omega = 0;
    }
  }

  m_sound_timer -= dt;
  if (m_sound_timer > 0) return;
  m_sound_timer = REFRESH;

  const t_vec3 hull = hull_position();
  t_vec3 engine_at = hull;
  // A failed lookup may have touched the output, so the hull position is put back before use.
  if (get_module_position(MODULE_ENGINE, &engine_at) != 0) engine_at = hull;

  // The engine.
  const t_engine& e = m_engine;
  // Running begins a little below the minimum rotation, so x can be slightly negative here. With a
  // minimum of 600 the limit is 540.
  if (e.omega >= RUNNING_SHARE * e.min_rotation) {
    if (m_engine_running == 0) Log("engine_on");
    m_engine_running = 1;
    const float span = e.max_rotation - e.min_rotation;
    // The share of the rotation range, which drives both volumes and the pitch. For 600 to 2000 at
    // 1300, x is 0.5: engine volume 0.9, layer volume 0.85 and 1.5 times the base frequency. An
    // empty range gives 0 instead of a division by zero.
    const float x = span > 0 ? (e.omega - e.min_rotation) / span : 0.0f;
    loop(SND_ENGINE, engine_at, 0xF, std::clamp(0.75f + 0.3f * x, 0.6f, 1.0f));
    play(SND_ENGINE_LAYER, engine_at, 0xF, 0.3f * x + 0.7f);
    if (t_sound_key k = key(SND_ENGINE))
      m_audioman->set_sound_frequency(k, sound_frequency((x + 1.0f) * m_base_frequency[0]));
  } else if (m_engine_running != 0) {
    Log("engine_off");
    // Clearing the flag makes this branch run once per stop, so the stop sound is not repeated;
    // the starter can be heard from the next refresh on. The layer has no playing byte, so it is
    // stopped by its key.
    m_engine_running = 0;
    stop_looping_sound(SND_ENGINE);
    if (t_sound_key k = key(SND_ENGINE_LAYER)) m_audioman->stop_sound(k, 0);
    play(SND_ENGINE_STOP, engine_at, 0xE, 1.5f);
  } else if (e.starter_engaged != 0 && e.charge > 0) {
    play(SND_STARTER, engine_at, 0xE, 0.85f);
  }

  // Groaning metal while the hull has not settled after a strong blow.
  if (m_settle_time < GROAN_SETTLE)
    loop(SND_GROAN, hull, 0xD, 1.0f);
  else
    stop_if_playing(SND_GROAN);

  if (m_horn != 0 && life_state(-1) == 0)
    loop(SND_HORN, hull, 0xE, 1.0f);
  else
    stop_if_playing(SND_HORN);

  // What the crew hears only from inside the user's vehicle.
  m_sound_flags = m_env && m_env->check_unit(this) == 0 ? HEARD_INSIDE : 0;
  if (m_sound_flags != 0) {
    auto module_at = [&](int module) {
      t_vec3 p = hull;
      if (get_module_position(module, &p) != 0) p = hull;
      return p;
    };
    if (m_turret_mounts[0].moving)
      loop(SND_TURRET, module_at(MODULE_TRAVERSE_DRIVE), 0x4F, 0.5f);
    else
      stop_if_playing(SND_TURRET);
    if (m_gun_mounts[0].moving)
      loop(SND_GUN, module_at(MODULE_ELEVATION_DRIVE), 0x4F, 0.5f);
    else
      stop_if_playing(SND_GUN);
    if (m_turret_mounts[2].moving)
      loop(SND_COMMANDER_SIGHT, hull, 0x4F, 0.4f);
    else
      stop_if_playing(SND_COMMANDER_SIGHT);

    if (m_fire_control != 0 && (m_gun_stabilizer[0] != 0 || m_gun_stabilizer[1] != 0)) {
      // The byte must be tested before loop() sets it, so that the start sound plays only when the
      // hum begins.
      if (m_sound_playing[SND_HUM] == 0) play(SND_HUM_START, hull, 0x4E, 0.7f);
      loop(SND_HUM, hull, 0x4F, 0.7f);
    } else if (m_sound_playing[SND_HUM] != 0) {
      stop_looping_sound(SND_HUM);
      play(SND_HUM_END, hull, 0x4E, 0.7f);
    }

    // Picks one of four consecutive gear sounds by truncation. A draw of 0.5 gives 1.95 and so the
    // second; the factor 3.9 keeps a draw of 1.0 at index 3 instead of running past the group.
    if (e.gear_changed != 0) play(SND_GEAR_FIRST + static_cast<int>(3.9f * random(1.0f, 0.0f)), hull, 0x46, 0.8f);
    if (e.lugging != 0) play(SND_LUGGING, hull, 0x4E, 0.85f);
    if (e.rev_matched != 0) play(SND_REV_MATCHED, hull, 0x4E, 0.8f);
    // Cleared only in this branch, so a request made while the vehicle is not heard from inside
    // waits until it is.
    if (m_sound16 != 0) {
      play(SND_SIGHT_RESTORE, hull, 0x4E, 0.8f);
      m_sound16 = 0;
    }
  } else {
    // Leaving the inside view ends these loops at once, and the hum stops without its end sound.
    for (int i : {SND_TURRET, SND_GUN, SND_COMMANDER_SIGHT, SND_HUM}) stop_if_playing(i);
  }
  // The engine's marks last one refresh, heard or not.
  m_engine.gear_changed = 0;
  m_engine.lugging = 0;
  m_engine.rev_matched = 0;
}

// Without an environment the event words are kept for a later call. Without an audio manager they
// are still cleared, so old shots are not replayed once sound becomes available.
void h_vehicle::replay_sound_events() {
  if (!m_env) return;
  if (m_audioman) {
    const t_vec3 hull = hull_position();
    const t_env_world* world = m_env->get_world();
    const bool player = world && world->player_unit == this;
    for (int i = 0; i < STATION_COUNT; ++i) {
      const t_weapon_station& station = m_stations[static_cast<size_t>(i)];
      // Each station owns four bits, of which two are read here: station 2 has 0x100 for the shot
      // and 0x200 for the loading.
      const uint32_t fired = 1u << (4 * i);
      const uint32_t loaded = fired << 1;
      const uint32_t muzzle = part_node(station.muzzle_role);
      if ((m_shot_events & fired) && station.firing_sound && muzzle != 0 && m_meshtech) {
        t_matrix m;
        // The shot sounds from the muzzle node's translation; if the matrix cannot be read, it is
        // skipped rather than played from the hull.
        if (m_meshtech->get_node_matrix(m_model_instance, muzzle, &m, 0) == 0)
          Play(m_audioman, static_cast<t_sound_key>(station.firing_sound), t_vec3(m._41, m._42, m._43),
               m_sound_flags | 6, 2.0f);
      }
      // Loading is replayed only for the player's own unit, while shots are replayed for any
      // vehicle.
      if ((m_shot_events & loaded) && station.loading_sound && player)
        Play(m_audioman, static_cast<t_sound_key>(station.loading_sound), hull, m_sound_flags | 0xE, 0.6f);
    }
    // The bits are independent, so a word of 5 plays both the fragments and the extinguisher.
    for (const auto& [bit, sound] : SOUND_EVENTS)
      if (m_sound_events & bit)
        Play(m_audioman, m_sound_keys[static_cast<size_t>(sound)], hull, m_sound_flags | 0xE, 1.0f);
  }
  m_shot_events = 0;
  m_sound_events = 0;
}
