// The vehicle base's status block, its sounds, its damage-event queue and the small services the
// chassis updates ask of it: random values between two bounds and the environment's checks.
#include <algorithm>

#include "h_vehicle.h"
#include "i_audioman.h"
#include "i_env.h"
#include "i_objman.h"

namespace {

// Sounds loaded as the engine and track layers (flags 20, kind 3), the groaning metal (flags 4,
// kind 5); every other sound is a plain 3D sound (flags 4, kind 8).
constexpr int LAYER_SOUNDS[] = {SND_MOVE_LEFT,    SND_MOVE_RIGHT, SND_ENGINE,
                                SND_ENGINE_LAYER, SND_LUGGING,    SND_REV_MATCHED};
constexpr float DEFAULT_FREQUENCY = 22000.0f;

}  // namespace

void h_vehicle::refresh_status_block() {
  uint32_t* w = m_status.word;
  for (int i = 0; i <= 7; ++i) w[i] = m_status_template[i];
  for (int i = 0; i < 3; ++i) m_status.set_float_at(8 + i, m_armour_max[i]);
  for (int i = 11; i <= 13; ++i) w[i] = m_status_template[i];
  w[14] = 0;
  m_status.set_float_at(15, 1000.0f);
  m_status.set_float_at(16, 1000.0f);
  m_status.set_float_at(17, 2000.0f);
  w[STATUS_AUX] = 0;
  w[STATUS_LIFE] = 0;
  w[STATUS_STATE] = 0;
}

void h_vehicle::resolve_sounds() {
  if (!m_audioman || m_sounds_loaded) return;
  for (int i = 0; i < SND_COUNT; ++i) {
    uint32_t flags = LOAD_3D;
    int32_t kind = 8;
    if (std::find(std::begin(LAYER_SOUNDS), std::end(LAYER_SOUNDS), i) != std::end(LAYER_SOUNDS)) {
      flags = LOAD_3D | LOAD_EXTRA;
      kind = 3;
    } else if (i == SND_GROAN) {
      kind = 5;
    }
    m_sound_keys[static_cast<size_t>(i)] = nullptr;
    m_sound_keys[static_cast<size_t>(i)] = m_audioman->load_sound(&m_sound_names[static_cast<size_t>(i)], flags, kind);
  }
  // The engine's and the movement sound's own frequencies, which the updates scale.
  m_base_frequency[0] = DEFAULT_FREQUENCY;
  m_base_frequency[1] = DEFAULT_FREQUENCY;
  if (t_sound_key key = m_sound_keys[SND_ENGINE])
    m_base_frequency[0] = static_cast<float>(m_audioman->set_sound_frequency(key, 0));
  if (t_sound_key key = m_sound_keys[SND_MOVE_LEFT])
    m_base_frequency[1] = static_cast<float>(m_audioman->set_sound_frequency(key, 0));
  m_sounds_loaded = 1;
}

void h_vehicle::queue_damage_event(h_object* attacker, h_object* target, float energy, float ratio, int32_t killed,
                                   int32_t hit) {
  auto name_of = [this](h_object* o) -> std::string {
    if (!o) return std::string();
    const std::string* name = m_owner ? m_owner->NameOf(o) : &o->GetName();
    return name ? *name : std::string();
  };
  m_damage_events.emplace_back(name_of(attacker), name_of(target), energy, ratio, killed, hit);
}

float h_vehicle::random_between(float a, float b) { return random(a - b, b); }

int32_t h_vehicle::is_user_unit() { return m_env && m_env->test_user_unit(this) == 0 ? 1 : 0; }

int32_t h_vehicle::env_check_unit() { return m_env && m_env->check_unit(this) == 0 ? 1 : 0; }
