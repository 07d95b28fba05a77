// The helicopter's damage: what a damaged engine, fuel tank, tail boom or crew place does, the
// ammunition's destruction with the gear collapsing and the body spun, blades lost to hits and
// to strikes (each one ends the helicopter), the outright kill of a penetrating hit and the
// rocket attack run that command 110 starts.
#include <algorithm>
#include <cmath>

#include "h_helicopter.h"
#include "i_meshtech.h"

namespace {

constexpr uint32_t MASK_ENGINE = 0x10;
constexpr uint32_t MASK_FUEL_TANK = 0x1000;
constexpr float ENGINE_LOST = 0.8f;  // an engine below this condition is destroyed
constexpr float CREW_HIT_ENERGY = 3.0f;
constexpr float TWO_PI = 6.2831855f;
constexpr float BLADE_LOSS = 0.3f;           // main rotor efficiency a lost blade costs
constexpr float STRUCK_BLADE = 100.0f;       // impulse on a blade's point that breaks it off
constexpr float CRASH_IMPULSE = 3000.0f;     // total contact impulse that sets the ammunition off
constexpr float ROCKET_KILL_CHANCE = 0.02f;  // weapons above it kill by the rocket rule
constexpr float SPIN = 2.0f;                 // width of the random spin of a destroyed body
constexpr int32_t ROCKET_STATION = 6;
constexpr int32_t ATTACK_AIM = 3;  // the aim solver of the rocket attack

// The crew places after the pilot: seat and mask bit.
struct t_crew_place {
  int32_t module;
  size_t seat;
  uint32_t bit;
};
constexpr t_crew_place HELI_CREW_PLACES[] = {{MODULE_CREW_DRIVER, 0, 0x1},
                                             {MODULE_CREW_GUNNER, 1, 0},
                                             {MODULE_CREW_COMMANDER, 2, 0x4},
                                             {MODULE_CREW_LOADER, 3, 0}};

}  // namespace

int32_t h_helicopter::damage_module(int32_t index, float amount, h_unit* shooter) {
  if (index < 0 || static_cast<size_t>(index) >= m_modules.size()) return 0;
  if (index == MODULE_AMMUNITION && m_modules[MODULE_AMMUNITION].health > 0.0f) destroy_by_ammunition();
  // The condition is clamped before it acts, so a hit larger than what is left never turns the
  // tail rotor's authority negative nor the leak above 100.
  float& condition = m_modules[static_cast<size_t>(index)].health;
  condition = std::clamp(condition - amount, 0.0f, 1.0f);
  const float c = condition;

  switch (index) {
    case MODULE_ENGINE:
      if (c < ENGINE_LOST) m_engine.destroyed = 1;
      m_damaged_state |= MASK_ENGINE;
      break;
    case MODULE_FUEL_TANK:
      m_damaged_state |= MASK_FUEL_TANK;
      m_fuel_leak = (1.0f - c) * 100.0f;
      break;
    case MODULE_TAIL_BOOM: body.yaw_limit *= c; break;
    case MODULE_CREW_DRIVER: {
      // The pilot is lost: the cyclic freezes at a random deflection and nobody flies any more.
      const float t = TWO_PI * random(1.0f, 0.0f);
      const float k = random(1.0f, 0.2f) * 0.4f;
      main_rotor.cyclic_pitch = std::sin(t) * k;
      main_rotor.cyclic_roll = std::cos(t) * k;
      body.yaw_input = random(1.0f, 0.2f) * 10.0f - 5.0f;
      lose_pilot();
      break;
    }
    default: break;
  }
  for (const t_crew_place& place : HELI_CREW_PLACES)
    if (place.module == index) crew_place_hit(place.seat, place.bit, shooter);
  update_max_strength();
  return 0;
}

void h_helicopter::lose_pilot() {
  m_crew_present[0] = 0;
  m_crew_enabled[0] = 0;
  ai_drive = 0;
  body.autopilot = 0;
  out_of_control = 1;
}

void h_helicopter::crew_place_hit(size_t seat, uint32_t bit, h_unit* shooter) {
  if (seat >= m_seats.size() || !m_seats[seat].occupant) return;
  Log("kill crew");
  const t_hit hit(HIT_PIERCING, t_vec3(), t_vec3(), t_vec3(), CREW_HIT_ENERGY, nullptr, nullptr, shooter, 0.0f);
  m_seats[seat].occupant->hit(&hit);
  m_damaged_state |= bit;
}

void h_helicopter::update_max_strength() {
  auto c = [this](int32_t i) {
    return static_cast<size_t>(i) < m_modules.size() ? m_modules[static_cast<size_t>(i)].health : 1.0f;
  };
  float sum = 1.0f;
  for (int32_t i = 0; i < MODULE_COUNT; ++i) sum += c(i);
  m_max_strength = sum / static_cast<float>(MODULE_COUNT) * std::max((c(MODULE_ENGINE) - ENGINE_LOST) * 5.0f, 0.0f) *
                   c(MODULE_MAIN_GUN) * c(MODULE_ELEVATION_DRIVE) * c(MODULE_TRAVERSE_DRIVE) * c(MODULE_TAIL_BOOM);
  if (m_max_strength < 0.01f) m_alive = 0;
}

// The helicopter's steps of the destruction: the gear wheels lose their grip and collapse, and
// the body spins at random.
void h_helicopter::ammunition_destroyed() {
  body.gear_brake = 1.0f;
  for (h_gear_wheel& w : gear_wheels) {
    w.spring = 0;
    w.min_travel = 0;
    w.max_travel = 0;
  }
  float spin[3];
  random_values(SPIN, 0.0f, spin, 3);
  body.angular_velocity = t_vec3(spin[0], spin[1], spin[2]);
}

// ---- blades ----

bool h_helicopter::blade_node(uint32_t node) const {
  if (node == 0) return false;
  for (int32_t i = 0; i < BLADE_ROLES; ++i)
    if (part_node(BLADE_ROLE + i) == node) return true;
  return false;
}

void h_helicopter::lose_blade(uint32_t node, float floor) {
  detach_node(node);
  main_rotor.lift_scale = std::clamp(main_rotor.lift_scale - BLADE_LOSS, floor, 1.0f);
  m_integrity = 0;
  Log("Life = 0!!!");
}

void h_helicopter::node_destroyed(uint32_t node) {
  if (!blade_node(node)) return;
  lose_blade(node, 0.01f);
  m_max_strength = 0;
}

void h_helicopter::blow_off_blades(float p) {
  for (int32_t i = 0; i < BLADE_ROLES; ++i) {
    const float r = random(1.0f, 0.0f);
    if (r <= p) node_destroyed(part_node(BLADE_ROLE + i));
  }
}

bool h_helicopter::blade_of_node(uint32_t node, uint32_t* out) {
  if (!m_meshtech) return false;
  const uint32_t found = m_meshtech->has_node(m_model_instance, node);
  if (found == 0 || !blade_node(found)) return false;
  if (out) *out = found;
  return true;
}

void h_helicopter::rotor_strike() {
  const size_t n = std::min(body.ground_points.size(), m_probed_points.size());
  float total = 0;
  for (size_t i = 0; i < n; ++i) {
    const t_vec3 j = body.ground_points[i];
    const float m = j.length();
    total += m;
    const size_t point = m_probed_points[i];
    if (!(m > STRUCK_BLADE) || point >= m_point_nodes.size()) continue;
    uint32_t blade = 0;
    if (!blade_of_node(m_point_nodes[point], &blade)) continue;
    const t_vec3 at = i < body.world_points.size() ? body.world_points[i] : body.position;
    body.apply_impulse(t_force{j * -1.0f, at - body.position, 0});
    m_point_nodes[point] = 0;
    lose_blade(blade, 0.1f);
  }
  if (total > CRASH_IMPULSE && crash_explodes) damage_module(MODULE_AMMUNITION, 1.0f, nullptr);
}

// ---- outright kills ----

void h_helicopter::hit_pilot() {
  if (m_seats.empty() || !m_seats[0].occupant) return;
  const t_hit hit(HIT_PIERCING, t_vec3(), t_vec3(), t_vec3(), CREW_HIT_ENERGY, nullptr, nullptr, nullptr, 0.0f);
  m_seats[0].occupant->hit(&hit);
}

bool h_helicopter::kill_by_hit(const t_hit* h) {
  if (m_env_params && m_env_params->simple_kill_off != 0) return false;
  float r[6];
  random_values(1.0f, 0.0f, r, 6);
  const t_weapon_data* weapon = h ? h->weapon : nullptr;
  // A hit without weapon data counts as the weakest bullet.
  const float e = weapon ? weapon->kill_chance : 0.0f;
  if (weapon && e > ROCKET_KILL_CHANCE) {
    crash_explodes = r[0] > 0.5f ? 1 : 0;
    if (r[2] > 0.5f) damage_module(MODULE_AMMUNITION, 1.0f, nullptr);
    body.yaw_limit = r[1] * 0.5f;
    blow_off_blades(0.2f);
    kill_mark = 1.0f;
    hit_pilot();
    lose_pilot();
    m_integrity = 0;
    Log("Life = 0!!!");
    Log("simple kill rocket");
    return true;
  }
  if (e * 10.0f <= r[5]) return true;
  crash_explodes = r[0] < 0.1f ? 1 : 0;
  if (r[2] < 0.1f) damage_module(MODULE_AMMUNITION, 1.0f, nullptr);
  if (r[3] < 0.5f) {
    m_integrity = 0;
    body.yaw_limit = r[1] * 0.5f;
    Log("Life = 0!!!");
  }
  kill_mark = 1.0f;
  if (r[4] < 0.8f) {
    hit_pilot();
    lose_pilot();
  }
  Log("simple kill bullet");
  return true;
}

// ---- the rocket attack ----

void h_helicopter::rocket_attack(float dt) {
  for (t_aim& aim : m_aims) aim.age += dt;
  if (!m_attack_run) return;
  attack_timer -= dt;
  if (attack_timer < 0) {
    m_attack_run = 0;
    return;
  }
  t_aim& aim = m_aims[ATTACK_AIM];
  aim.reset();
  aim_at_point(ATTACK_AIM, ROCKET_STATION, attack_point.x, attack_point.y, attack_point.z);
  t_vec3 launch = body.position;
  t_matrix m;
  const bool first = node_frame(part_node(ROLE_STATION6_MUZZLE), &m);
  if (first) launch = m.row(3);
  if (first && node_frame(part_node(ROLE_STATION7_MUZZLE), &m)) launch = (launch + m.row(3)) * 0.5f;
  const t_vec3 a = aim.aim_vector(attack_point - launch, dt);
  m_turn_direction = a;
  attack_aim = a;
}
