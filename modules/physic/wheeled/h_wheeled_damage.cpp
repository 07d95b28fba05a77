// The wheeled chassis's module damage: what a damaged engine, gearbox, drive, fuel tank, cooler,
// ballistic computer, turret, gun or crew place does to the vehicle, the ammunition going up once,
// and the maximum strength that follows every hit.
#include <algorithm>
#include <cmath>

#include "h_wheeled.h"

namespace {

// Damaged-module mask bits.
constexpr uint32_t MASK_ENGINE = 0x10;
constexpr uint32_t MASK_GUNS = 0x40;
constexpr uint32_t MASK_TRANSMISSION = 0x800;
constexpr uint32_t MASK_FUEL_TANK = 0x1000;
constexpr uint32_t MASK_DRIVES = 0x2000;
// What the ammunition's destruction marks: sights, guns, drives and cooling.
constexpr uint32_t MASK_DESTROYED = 0xa060;

constexpr float CREW_HIT_ENERGY = 3.0f;
constexpr float CREW_HIT_ABOVE = 0.3f;       // a crew place's damage that reaches its occupant
constexpr float WRECKED_GUN = 0.1f;          // the main gun and the turret body below it are lost
constexpr float WRECKED_MACHINE_GUN = 0.3f;  // the machine-gun point below it loses its muzzle

}  // namespace

// A damaged drive: its damage word 1 - h, both rate limits divided by u.
template <class t_mount>
void h_wheeled::slow_drive(t_mount& mount, float& damage, float h, float u) {
  m_damaged_state |= MASK_DRIVES;
  damage = 1.0f - h;
  mount.powered_rate /= u;
  mount.manual_rate /= u;
}

int32_t h_wheeled::damage_module(int32_t index, float x, h_unit* shooter) {
  if (index < 0 || static_cast<size_t>(index) >= m_modules.size()) return 0;
  if (index == MODULE_AMMUNITION && m_modules[MODULE_AMMUNITION].health > 0.0f) {
    m_damaged_state |= MASK_DESTROYED;
    destroy_by_ammunition();
  }
  float& health = m_modules[static_cast<size_t>(index)].health;
  health = std::clamp(health - x, 0.0f, 1.0f);
  const float h = health;
  const float u = x + 1.0f;

  switch (index) {
    case MODULE_ENGINE:
      m_damaged_state |= MASK_ENGINE;
      m_engine.friction_linear *= u;
      m_engine.friction_quartic *= u;
      m_engine.torque_scale = 1.0f / u;
      break;
    case MODULE_TRANSMISSION: {
      m_damaged_state |= MASK_TRANSMISSION;
      const uint32_t r = static_cast<uint32_t>(std::max(random(static_cast<float>(m_engine.top_gear + 1), 0.0f), 0.0f));
      if (r <= m_engine.top_gear && r < t_engine::GEAR_COUNT) m_engine.gear_ratio[r] = 0.0f;
      break;
    }
    case MODULE_TRAVERSE_DRIVE: slow_drive(m_turret_mounts[0], m_mount_damage[0], h, u); break;
    case MODULE_ELEVATION_DRIVE: slow_drive(m_gun_mounts[0], m_mount_damage[1], h, u); break;
    case MODULE_FUEL_TANK:
      m_damaged_state |= MASK_FUEL_TANK;
      m_fuel_leak = (1.0f - h) * 100.0f;
      break;
    case MODULE_COOLER:
      m_damaged_state |= MASK_ENGINE;
      m_engine.cooling = h;
      break;
    case MODULE_BALLISTIC_COMPUTER: m_aims[0].time_factor = (random(1.0f, 0.0f) - 0.5f) * (1.0f - h) + 1.0f; break;
    case MODULE_TURRET_BODY:
      m_damaged_state |= MASK_DRIVES;
      if (h < WRECKED_GUN) stabilizer_fitted = stabilizer_aux = 0;
      break;
    case MODULE_MAIN_GUN:
      m_damaged_state |= MASK_GUNS;
      if (h < WRECKED_GUN) {
        m_part_nodes[ROLE_MAIN_MUZZLE] = 0;
        m_stations[0].weapon = nullptr;
        m_stations[0].muzzle_role = -1;
      }
      break;
    case MODULE_COAX:
      m_damaged_state |= MASK_GUNS;
      if (h < WRECKED_MACHINE_GUN) m_part_nodes[ROLE_COAX_MUZZLE] = 0;
      break;
    case MODULE_CREW_DRIVER:
    case MODULE_CREW_GUNNER:
    case MODULE_CREW_COMMANDER:
    case MODULE_CREW_LOADER: {
      const size_t seat = static_cast<size_t>(index - MODULE_CREW_DRIVER);
      if (seat < m_seats.size() && x > CREW_HIT_ABOVE && m_seats[seat].occupant) {
        const t_hit hit(HIT_PIERCING, t_vec3(), t_vec3(), t_vec3(), CREW_HIT_ENERGY, nullptr, nullptr, shooter, 0.0f);
        m_seats[seat].occupant->hit(&hit);
      }
      break;
    }
    default: break;
  }
  update_max_strength();
  return 0;
}

void h_wheeled::update_max_strength() {
  auto h = [this](int32_t i) {
    return static_cast<size_t>(i) < m_modules.size() ? m_modules[static_cast<size_t>(i)].health : 1.0f;
  };
  float sum = 1.0f;
  for (int32_t i = 0; i < MODULE_COUNT; ++i) sum += h(i);
  m_max_strength = sum / static_cast<float>(MODULE_COUNT) * h(MODULE_ENGINE) * h(MODULE_MAIN_GUN) *
                   h(MODULE_ELEVATION_DRIVE) * h(MODULE_TRAVERSE_DRIVE);
}

// The wheeled chassis's steps of the destruction: held, braked, and no driver to choose gears.
void h_wheeled::ammunition_destroyed() {
  external_hold = 1;
  hull.brake = 1.0f;
  hull.gear_flag = 0;
}
