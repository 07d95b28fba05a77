// What every chassis shares when it is destroyed or burns: the ammunition's destruction
// sequence (kill credit, every module wrecked, the engine destroyed, a scorch mark, the
// destruction class's explosion, "Alive" false, then the chassis's own steps) and the fires of
// the three fire modules (one module damaged a second, flame and smoke at a random module).
#include <algorithm>
#include <cmath>

#include "i_explgen.h"
#include "i_meshtech.h"
#include "i_random.h"
#include "i_statistic.h"
#include "i_weapons.h"
#include "t_effect_req.h"
#include "vehicle/h_vehicle.h"

namespace {

constexpr float DESTRUCTION_SPEED = 1000.0f;
constexpr uint32_t DESTRUCTION_MATERIAL = 11;
constexpr float SCORCH_SIZE = 3.0f;
constexpr float SCORCH_SECOND_SIZE = 0.5f;
constexpr uint32_t SCORCH_COLOUR = 0xff000000u;
constexpr int32_t FIRE_MODULES[] = {21, 22, 23};
constexpr float FULL_TURN = 6.2831855f;
constexpr uint32_t NOTIFY_EVERYONE = 0xffffffffu;

}  // namespace

// The buffer is filled with `lower` first, so callers read defined values even when there is no
// random service. A failed request may have written part of the buffer, so it is filled again.
void h_vehicle::random_values(float width, float lower, float* out, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) out[i] = lower;
  if (!m_random || count == 0) return;
  t_random_req req{count, out, width, lower, lower};
  if (m_random->next(random_stream(), &req) != 0)
    for (uint32_t i = 0; i < count; ++i) out[i] = lower;
}

// Without an ammunition slot in the module list nothing happens at all, and the vehicle keeps its
// alive flag.
void h_vehicle::destroy_by_ammunition() {
  if (MODULE_AMMUNITION >= static_cast<int32_t>(m_modules.size())) return;
  auto* statistic = dynamic_cast<i_statistic*>(m_statistic);
  if (statistic && m_last_shooter) {
    statistic->add_killer(m_last_shooter, this, 1);
    Log("add_killer");
  }
  // The health is zeroed directly and the loop below skips this module, so `damage_module` is not
  // called for the ammunition here.
  m_modules[MODULE_AMMUNITION].health = 0.0f;
  for (int32_t j = 0; static_cast<size_t>(j) < m_modules.size(); ++j)
    if (j != MODULE_AMMUNITION) damage_module(j, 1.0f, nullptr);
  m_engine.destroyed = 1;

  t_vec3 at = hull_position();
  t_vec3 module_at;
  // Zero means the position was found; otherwise the scorch mark and the explosion stay at the
  // hull position.
  if (get_module_position(MODULE_AMMUNITION, &module_at) == 0) at = module_at;
  if (m_meshtech) {
    t_hole_decal decal;
    decal.point = at;
    decal.direction = t_vec3(0, -1, 0);
    decal.size_one = SCORCH_SIZE;
    decal.size_two = SCORCH_SECOND_SIZE;
    decal.colour = SCORCH_COLOUR;
    decal.flag = 0;
    m_meshtech->add_decal(m_model_instance, 0, &decal);
  }
  if (m_weapons && m_explgen) {
    // The explosion needs both the weapon and its entry 1. Missing either only drops the effect;
    // the vehicle still ends up dead below.
    const t_weapon_data* weapon = m_weapons->find(&m_destruction_class);
    const t_ammo_data* ammo = m_weapons->get_entry(&m_destruction_class, 1);
    if (weapon && ammo) {
      const t_effect_explosion effect(weapon, ammo, at, t_vec3(0, 1, 0), DESTRUCTION_SPEED, DESTRUCTION_MATERIAL,
                                      t_vec3(0, 1, 0));
      m_explgen->spawn(&effect.head);
    }
  }
  // Cleared before the chassis's own steps run, so they already see a dead vehicle.
  m_alive = 0;
  ammunition_destroyed();
}

// The countdown falls on every call, burning or not. The first burning fire module that finds it
// below zero resets it to 1, so other fires in the same call add effects but no damage.
void h_vehicle::burn_modules(float dt) {
  m_burn_countdown -= dt;
  for (int32_t fire : FIRE_MODULES) {
    if (static_cast<size_t>(fire) >= m_modules.size()) continue;
    const float burn = 1.0f - m_modules[static_cast<size_t>(fire)].health;
    // Health 0.4 gives a burn of 0.6. The negated test also skips a burn that is not a number.
    if (!(burn > 0.01f)) continue;
    // The clamp keeps the index valid if the draw lands exactly on MODULE_COUNT.
    const int32_t module =
        std::clamp(static_cast<int32_t>(random(static_cast<float>(MODULE_COUNT), 0.0f)), 0, MODULE_COUNT - 1);
    if (m_burn_countdown < 0) {
      m_burn_countdown = 1.0f;
      damage_module(module, dt * burn, nullptr);
      notify_crew(NOTIFY_EVERYONE);
    }
    t_vec3 at;
    // The damage above is already done by now; a module without a position only loses its flame
    // and smoke.
    if (get_module_position(module, &at) != 0) continue;
    // One angle serves both puffs, so flame and smoke lean the same way.
    const float angle = random(FULL_TURN, 0.0f);
    if (!m_explgen) continue;
    const float s = std::sin(angle), c = std::cos(angle);
    const t_effect_puff flame(at, t_vec3(s, 10.0f, c), 0, 10.0f, burn * 3.0f, 1, 0.6f, 1);
    m_explgen->spawn(&flame.head);
    const t_effect_puff smoke(at, t_vec3(s, 5.0f, c), 2, std::clamp(burn * 10.0f * 0.1f, 0.01f, 1.0f),
                              burn * 10.0f * 0.04f, 0, 0.8f, 1);
    m_explgen->spawn(&smoke.head);
  }
}
