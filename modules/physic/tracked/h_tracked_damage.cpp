// The tracked chassis's module damage: what damage to each of the 37 modules does to the tank (a
// broken track, a stalled engine, lost gears, slow drives, switched-off stabilisers, a slower
// loader, damaged sights, a hurt crew, the ammunition going up), the maximum strength and the
// dashboard's damage indicators it leaves; the blows on the hull (apply_impulse) and the load-out
// handed in from outside (init_params).
#include <algorithm>
#include <cmath>
#include <limits>

#include "h_tracked.h"
#include "i_meshtech.h"
#include "t_init_params.h"

namespace {

constexpr uint32_t EXPLOSION_EVENT = 2;
constexpr uint32_t MOVE_ALLOWED = 1;  // bit of the drive flags
constexpr uint32_t NOTIFY_HIT = 2;
constexpr float CREW_HIT_ENERGY = 3.0f;
constexpr uint8_t DIGGER_REACTION = 2;  // m_own_recoil while the trench digger pushes the hull

// Mask bits by what was damaged.
constexpr uint32_t MASK_AMMUNITION = 0x80;
constexpr uint32_t MASK_ENGINE = 0x10;
constexpr uint32_t MASK_SIGHTS = 0x20;
constexpr uint32_t MASK_GUNS = 0x40;
constexpr uint32_t MASK_TRACK = 0x100;
constexpr uint32_t MASK_LOADER = 0x200;
constexpr uint32_t MASK_FIRE_CONTROL = 0x400;
constexpr uint32_t MASK_TRANSMISSION = 0x800;
constexpr uint32_t MASK_FUEL_TANK = 0x1000;
constexpr uint32_t MASK_DRIVES = 0x2000;
constexpr uint32_t MASK_COOLING = 0x8000;

// The sight modules: the sight kind each damages and its log line.
struct t_sight_module {
  int32_t module;
  size_t kind;
  const char* line;
};
// The kind indexes m_sights_of and follows the same order as the lists and prefixes in
// init_params, so a change to one needs the same change in the others.
constexpr t_sight_module SIGHT_MODULES[] = {{MODULE_DRIVER_SIGHT, 0, "DRIVER Sight damage!"},
                                            {MODULE_GUNNER_SIGHT, 1, "GUNNER Sight damage!"},
                                            {MODULE_COMMANDER_SIGHT, 2, "COMMANDER Sight damage!"},
                                            {MODULE_AA_SIGHT, 3, "AAMG Sight damage!"}};

// Caps the count before the cast so that a large value can't turn negative: 4000000000 becomes
// 2147483647.
int32_t Count(uint32_t n) { return static_cast<int32_t>(std::min<uint32_t>(n, std::numeric_limits<int32_t>::max())); }

}  // namespace

// An index outside the module list reads as full health, so it acts as a neutral factor in the
// products of update_damage_summary.
float h_tracked::module_health(int32_t index) const {
  return index >= 0 && static_cast<size_t>(index) < m_modules.size() ? m_modules[static_cast<size_t>(index)].health
                                                                     : 1.0f;
}

// The rates are scaled by the health left at each hit, so hits compound: one that leaves 0.5 and a
// second that leaves 0.2 bring a rate to 0.1 of its first value. The damage slot is overwritten
// instead and then holds 0.8. The powered drive is lost only on a draw under 0.5; the manual rate
// remains.
template <class t_mount>
void h_tracked::damage_drive(t_mount& mount, size_t slot, float h) {
  m_mount_damage[slot] = 1.0f - h;
  mount.powered_rate *= h;
  mount.manual_rate *= h;
  if (random(1.0f, 0.0f) < 0.5f) mount.powered = 0;
  m_damaged_state |= MASK_DRIVES;
}

// x is the health to take away, while h in the cases below is the health left after it. The
// shooter matters only for the crew modules, which pass it on with the hit. The result is 0 in
// every case, also for an index out of range, which changes nothing.
int32_t h_tracked::damage_module(int32_t index, float x, h_unit* shooter) {
  if (index < 0 || static_cast<size_t>(index) >= m_modules.size()) return 0;
  // Kept as a reference because the loader case writes a floor back into the module; h is a copy
  // and doesn't follow that write.
  float& health = lower_module_health(index, x);
  const float h = health;

  switch (index) {
    case MODULE_ENGINE:
      m_engine.running = 0;
      m_engine.torque_scale *= h;
      m_engine.charge *= random(1.0f, 0.0f);
      if (h < 0.1f) m_engine.destroyed = 1;
      m_damaged_state |= MASK_ENGINE;
      break;
    case MODULE_LEFT_GEAR:
    case MODULE_RIGHT_GEAR: {
      const bool left = index == 1;
      // Only a health under 0.6 breaks the track, but the side's control limit below drops at any
      // damage: health 0.5 leaves 0.75 and health 0 leaves 0.5. drive() clamps that side's control
      // to this limit.
      if (h < 0.6f) {
        h_track& track = left ? left_track : right_track;
        const int32_t wheels = static_cast<int32_t>(track.wheels.size()) - (left ? 0 : 1);
        const int32_t k = static_cast<int32_t>(random(static_cast<float>(wheels), 0.0f));
        track.break_track(k);
        // drive() rebuilds these flags from the template while the computer drives, and clears
        // this bit again as long as a track is broken.
        m_status.word[STATUS_FLAGS] &= ~MOVE_ALLOWED;
        m_damaged_state |= MASK_TRACK;
      }
      (left ? hull.left_control_max : hull.right_control_max) = (h + 1.0f) / 2.0f;
      break;
    }
    case MODULE_TRANSMISSION: {
      // Truncation gives a gear from 0 to top_gear: with top_gear 5, a draw of 3.7 takes out gear
      // 3. The check on the next line catches a draw equal to the upper bound, which would give 6.
      // The health left plays no part in the choice.
      const uint32_t k = static_cast<uint32_t>(random(static_cast<float>(m_engine.top_gear + 1), 0.0f));
      if (k <= m_engine.top_gear && k < t_engine::GEAR_COUNT) m_engine.gear_ratio[k] = 0.0f;
      m_damaged_state |= MASK_TRANSMISSION;
      break;
    }
    case MODULE_TRAVERSE_DRIVE: damage_drive(m_turret_mounts[0], 0, h); break;
    case MODULE_ELEVATION_DRIVE: damage_drive(m_gun_mounts[0], 1, h); break;
    case MODULE_TURRET_STABILISER:
      if (h < 0.5f) m_gun_stabilizer[1] = 0;
      m_damaged_state |= MASK_FIRE_CONTROL;
      break;
    case MODULE_GUN_STABILISER:
      if (h < 0.5f) m_gun_stabilizer[0] = 0;
      m_damaged_state |= MASK_FIRE_CONTROL;
      break;
    case MODULE_LOADER:
      // Without an autoloader the module still loses health, but neither the reload factor nor the
      // loader bit changes.
      if (!m_autoloader) break;
      // The floor keeps the division below finite, so the reload factor tops out at 100; a health
      // of 0.25 gives 4.
      if (h < 0.01f) health = 0.01f;
      m_reload_factor = 1.0f / health;
      m_damaged_state |= MASK_LOADER;
      break;
    case MODULE_FUEL_TANK:
      m_fuel_leak = (1.0f - h) * 100.0f;
      m_damaged_state |= MASK_FUEL_TANK;
      break;
    case MODULE_COOLER:
    case MODULE_OIL_PUMP:
      m_engine.cooling = h;
      m_damaged_state |= MASK_COOLING;
      break;
    case MODULE_BALLISTIC_COMPUTER:
      // The error widens as health falls: at health 0.5 a draw of 0.9 gives 0.4 * 0.5 + 1 = 1.2,
      // and at health 0 the factor lies between 0.5 and 1.5.
      m_aims[0].time_factor = (random(1.0f, 0.0f) - 0.5f) * (1.0f - h) + 1.0f;
      m_damaged_state |= MASK_FIRE_CONTROL;
      break;
    case MODULE_TURRET_BODY:
      if (h < 0.5f) {
        m_gun_stabilizer[0] = m_gun_stabilizer[1] = 0;
        // Taking the maximum keeps a worse factor left by the loader: 4 stays 4, while 1 rises to
        // 2.
        m_reload_factor = std::max(m_reload_factor, 2.0f);
      }
      m_damaged_state |= MASK_FIRE_CONTROL;
      break;
    case MODULE_DRIVER_SIGHT:
    case MODULE_GUNNER_SIGHT:
    case MODULE_COMMANDER_SIGHT:
    case MODULE_AA_SIGHT: damage_sights(index, x); break;
    case MODULE_RANGE_FINDER:
      // The spread is drawn anew at each hit, while the maximum range is multiplied and so can
      // only shrink over several hits.
      m_range_spread = random(0.1f, 0.0f);
      m_range_finder_max *= random(1.0f, 0.0f);
      m_damaged_state |= MASK_FIRE_CONTROL;
      break;
    case MODULE_GUN_RECOIL:
    case MODULE_MAIN_GUN:
    case MODULE_MG:
    case MODULE_COAX: damage_gun(index, x, h); break;
    case MODULE_CREW_DRIVER: driver_hit(x, shooter); break;
    case MODULE_CREW_GUNNER:
      // Added before the seat is looked at, so it counts even when crew_place_hit finds nobody
      // there.
      m_fire_activity += 5000.0f;
      crew_place_hit(1, 0x2, x, shooter);
      break;
    case MODULE_CREW_COMMANDER:
      m_fire_activity += 10000.0f;
      crew_place_hit(2, 0x4, x, shooter);
      break;
    case MODULE_CREW_LOADER: crew_place_hit(3, 0x8, x, shooter); break;
    default: break;
  }
  // Reached for every valid index, also those without a case of their own, because the health has
  // changed in any event.
  update_damage_summary();
  return 0;
}

float& h_tracked::lower_module_health(int32_t index, float x) {
  float& health = m_modules[static_cast<size_t>(index)].health;
  // The draw is made only while some health is left, so ammunition already at 0 isn't set off a
  // second time.
  if (index == MODULE_AMMUNITION && health > 0.0f) {
    health -= x;
    m_damaged_state |= MASK_AMMUNITION;
    const float r = random(1.0f, 0.0f);
    // The lower the health left, the likelier the explosion: at 0.7 only a draw above 0.7 sets it
    // off. Health isn't clamped yet and may be negative here.
    if (r > health) {
      destroy_by_ammunition();
    } else {
      // The shells that survive: each slot keeps a random share of what is left.
      for (t_ammo_slot& slot : m_stations[0].slots) {
        // Drawn separately for each slot: with health 0.6 and a draw of 0.5, 20 shells become 10.
        // Fractions are cut off, so a single shell is lost on any share below 1.
        const float share = random(std::max(health, 0.0f), 0.0f);
        slot.count = static_cast<int32_t>(static_cast<float>(slot.count) * share);
      }
    }
  } else {
    health -= x;
  }
  health = std::clamp(health, 0.0f, 1.0f);
  return health;
}

// Works from the damage x, not from the module's health. Each sight of the kind draws for itself:
// with x = 0.4 it is hit on a draw under 0.4 and then loses at most 0.4 of its condition.
void h_tracked::damage_sights(int32_t index, float x) {
  for (const t_sight_module& s : SIGHT_MODULES) {
    if (s.module != index) continue;
    for (t_sight_record& sight : m_sights_of[s.kind]) {
      const float v = random(x, 0.0f);
      if (random(1.0f, 0.0f) < x) sight.condition = std::clamp(sight.condition - v, 0.0f, 1.0f);
    }
    Log(s.line);
  }
  m_damaged_state |= MASK_SIGHTS;
}

void h_tracked::damage_gun(int32_t index, float x, float h) {
  if (index == MODULE_GUN_RECOIL || index == MODULE_MAIN_GUN) {
    // A hit on the recoil gear carries its damage over to the main gun here; a hit on the gun
    // itself was already subtracted in lower_module_health, so it must not be taken off twice.
    float& gun = m_modules[MODULE_MAIN_GUN].health;
    if (index == MODULE_GUN_RECOIL) gun = std::clamp(gun - x, 0.0f, 1.0f);
    if (gun < 0.5f) {
      m_part_nodes[ROLE_MAIN_MUZZLE] = 0;
      m_stations[0].weapon = nullptr;
      m_stations[0].muzzle_role = -1;
    }
  } else if (h < 0.3f) {
    // 31 the machine-gun point (station 1, role 5), 30 the machine gun (station 2, role 41).
    const size_t station = index == MODULE_COAX ? 1 : 2;
    m_part_nodes[index == MODULE_COAX ? ROLE_COAX_MUZZLE : ROLE_MG_MUZZLE] = 0;
    // With station 1 emptied, select_weapon_mode no longer stops at the coaxial mode.
    m_stations[station].weapon = nullptr;
    m_stations[station].muzzle_role = -1;
  }
  m_damaged_state |= MASK_GUNS;
}

void h_tracked::driver_hit(float x, h_unit* shooter) {
  const float r1 = random(1.0f, 0.0f);
  // Squaring favours small values: a draw of 0.5 opens the accelerator by 0.25.
  hull.accelerator = r1 * r1;
  hull.brake = random(1.0f, 0.0f) > 0.5f ? 1.0f : 0.0f;
  hull.drive_engagement = 1.0f;
  // Nobody drives any more, and nobody did: the next driving step leaves the brake drawn
  // here rather than braking as when a computer driver lets go.
  ai_driver = 0;
  m_was_ai = 0;
  m_crew_present[0] = 0;
  m_fire_activity += 5000.0f;
  crew_place_hit(0, 0x1, x, shooter);
}

// The amount only decides whether the hit counts; the occupant takes CREW_HIT_ENERGY whatever its
// size. A missing seat, an empty one or an amount up to 0.01 leaves the damage bit unset.
void h_tracked::crew_place_hit(size_t seat, uint32_t bit, float amount, h_unit* shooter) {
  if (m_seats.size() <= seat || amount <= 0.01f || !m_seats[seat].occupant) return;
  const t_hit hit(HIT_PIERCING, t_vec3(), t_vec3(), t_vec3(), CREW_HIT_ENERGY, nullptr, nullptr, shooter, 0.0f);
  m_seats[seat].occupant->hit(&hit);
  m_damaged_state |= bit;
}

// The tracked chassis's steps of the destruction: the explosion's sound, the brake drawn and
// every weapon station emptied.
void h_tracked::ammunition_destroyed() {
  if (play_hull_sound(SND_AMMO_EXPLOSION)) m_sound_events |= EXPLOSION_EVENT;
  hull.brake = 1.0f;
  for (t_weapon_station& station : m_stations) station.weapon = nullptr;
}

void h_tracked::update_damage_summary() {
  float strength = 1.0f;
  int32_t noded = 0;
  for (int32_t i = 0; i < MODULE_COUNT; ++i)
    if (has_module(i)) {
      strength += module_health(i);
      ++noded;
    }
  // With no such module the strength stays 1 and the division by zero is avoided.
  if (noded > 0) strength /= static_cast<float>(noded);
  auto h = [this](int32_t i) { return module_health(i); };
  // The weights set what a lost module leaves: 0.3 for module 1 or 2, 0.1 for module 4 or 5. The
  // engine and the main gun have no such floor, so either at 0 brings the whole strength to 0.
  strength *= (0.7f * h(1) + 0.3f) * (0.7f * h(2) + 0.3f) * h(0) * h(MODULE_MAIN_GUN) * (0.9f * h(5) + 0.1f) *
              (0.9f * h(4) + 0.1f);
  m_max_strength = strength;

  // Each indicator runs from 0 for intact to 1 for lost. In the third, healths 0.5, 1 and 1 with
  // an engine at 0.8 give 1 - 2.5 * 0.8 * 0.3333, about 0.33.
  const float indicators[7] = {
      1.0f - h(1),
      1.0f - h(2),
      1.0f - (h(3) + h(11) + h(20)) * h(0) * 0.3333f,
      1.0f - h(MODULE_MAIN_GUN) * (0.5f + 0.5f * h(30)),
      1.0f - h(12) * h(13) * h(8),
      1.0f - 0.9f * h(4) - 0.1f * h(6),
      1.0f - 0.9f * h(5) - 0.1f * h(7),
  };
  for (size_t i = 0; i < 7; ++i) damage_indicators[i] = std::clamp(indicators[i], 0.0f, 1.0f);
}

// ---- blows on the hull ----

int32_t h_tracked::apply_impulse(const t_vec3* point, const t_vec3* impulse, uint32_t push, h_unit*, uint32_t damage) {
  if (!point || !impulse) return 0;
  if (push != 0) {
    m_settle_time = 0.0f;
    // The threshold scales with the hull: at mass 40000 the impulse must exceed 12000.
    if (impulse->length() > 0.3f * hull.mass) notify_crew(NOTIFY_HIT);
  }
  const t_env_params* params = m_env ? m_env->get_params() : nullptr;
  if (params && params->impulse_damage != 0 && damage != 0) impulse_damage(*point, *impulse);
  hull_impulse(*point, *impulse);
  return 0;
}

void h_tracked::impulse_damage(const t_vec3&, const t_vec3& impulse) {
  // Written as a negated comparison so that a NaN mass is turned away along with zero and negative
  // ones; the test of m below works the same way.
  if (!(hull.mass > 0.0f)) return;
  const float m = impulse.length() / hull.mass;
  if (!(m > 0.2f)) return;
  const float r1 = random(1.0f, 0.0f);
  const float r2 = random(1.0f, 0.0f);
  // A stronger blow passes more easily: with r1 = 0.3, m = 0.5 needs r2 above 0.6, while m = 3
  // needs only r2 above 0.1.
  if (r2 <= r1 / m) return;
  // One draw from 0 to 6 picks the outcome: half a unit for each track, two for a stalled engine,
  // and one each for modules 15, 14 and 17.
  const float l = random(1.0f, 0.0f) * 6.0f;
  if (l < 0.5f) {
    left_track.break_track(3);
  } else if (l < 1.0f) {
    right_track.break_track(3);
  } else if (l < 3.0f) {
    m_engine.running = 0;
  } else {
    const int32_t module = l < 4.0f ? 15 : l < 5.0f ? 14 : 17;
    damage_module(module, random(1.0f, 0.0f), nullptr);
  }
}

void h_tracked::hull_impulse(const t_vec3& point, const t_vec3& impulse) {
  hull.apply_impulse(t_force{impulse, point - hull.position, 0});
  if (m_own_recoil == DIGGER_REACTION) return;
  // With m_own_recoil set, the same blow counts five times as much: a blow of 10000 with r = 0.5
  // and a scale of 1 takes off 0.5 instead of 0.1.
  const float share = m_own_recoil != 0 ? 0.0001f : 0.00002f;
  const float blow = impulse.length();
  // A negative wheel_count is raised to 0 before the cast, which would otherwise make it a huge
  // unsigned number.
  const size_t wheels = std::min(road_wheels.size(), static_cast<size_t>(std::max(wheel_count, 0)));
  for (size_t i = 0; i < wheels; ++i) {
    const float r = random(1.0f, m_first_update ? 0.0f : 0.1f);
    road_wheels[i].dust_distance -= share * r * blow * wheel_shock_scale;
  }
}

// ---- the load-out ----

int32_t h_tracked::init_params(const t_init_params* record) {
  if (!record) return 1;
  Log("init_params!!!!!!!");
  m_engine.fuel = static_cast<double>(record->fuel);
  m_engine.temperature = record->engine_temperature;

  t_weapon_station* stations = m_stations.data();
  // The slot number is the ammunition kind, which is also the weapon mode that select_weapon_mode
  // looks up and the order in which get_status reports the counts.
  stations[0].slots[0].count = Count(record->armour_piercing);
  stations[0].slots[1].count = Count(record->high_explosive);
  stations[0].slots[2].count = Count(record->hollow_charge);
  stations[0].slots[3].count = Count(record->missiles);
  stations[1].slots[0].count = Count(record->coaxial_cartridges);
  stations[2].slots[0].count = Count(record->mg_cartridges);
  // Both stations receive the full number of smoke charges; it isn't divided between them.
  stations[4].slots[4].count = Count(record->smoke_charges);
  stations[5].slots[4].count = Count(record->smoke_charges);
  // std::clamp would let a NaN through, so it is replaced first. Other values are forced into 0.9
  // to 1: 0.5 becomes 0.9.
  const float accuracy = std::isnan(record->main_gun_accuracy) ? 1.0f : record->main_gun_accuracy;
  stations[0].accuracy_factor = std::clamp(accuracy, 0.9f, 1.0f);

  const std::vector<std::string>* lists[SIGHT_KINDS] = {&record->driver_sights, &record->gunner_sights,
                                                        &record->commander_sights, &record->aa_sights};
  const char* const prefixes[SIGHT_KINDS] = {"driver ", "gunner ", "comm ", "aa "};
  for (size_t kind = 0; kind < SIGHT_KINDS; ++kind) {
    std::vector<t_sight_record>& sights = m_sights_of[kind];
    // Copied before the resize, which may destroy or move the first record. All sights of a kind
    // then share this node name.
    const std::string node_name = sights.empty() ? std::string() : sights[0].node_name;
    const std::vector<std::string>& names = *lists[kind];
    // Records that survive the resize keep their condition; the loop below replaces only the name,
    // the node name and the node.
    sights.resize(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      t_sight_record& sight = sights[i];
      sight.name = names[i];
      Log(prefixes[kind] + names[i]);
      sight.node_name = node_name;
      Log("chunk " + node_name);
      sight.node = m_meshtech ? m_meshtech->find_node(m_model_instance, &node_name) : 0;
    }
  }
  m_fire_fighting = record->fire_fighting;
  bind_sights_and_lights();
  m_hatches_open = 0;
  return 0;
}
