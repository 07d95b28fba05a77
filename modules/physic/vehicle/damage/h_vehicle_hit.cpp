// The vehicle damage model: one handler for every hit a vehicle takes. It follows the shot into
// the model, reads the armour under the hit from the type's armour texture, weighs the impact
// angle, and turns what gets through into crew, passenger, module and fire damage and a loss of
// integrity; a blast only costs integrity and may hurt the crew. Every hit but a contact mark is
// reported to the statistics service, told to the crew and the player, and queued as a damage
// event for the replicas.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "i_audioman.h"
#include "i_crossman.h"
#include "i_env.h"
#include "i_meshtech.h"
#include "i_message.h"
#include "i_statistic.h"
#include "i_texman.h"
#include "i_weapons.h"
#include "log.h"
#include "vehicle/h_vehicle.h"

namespace {

constexpr float ALIVE_STRENGTH = 0.01f;
// The smallest "Inner armor" any type sets; a value at or below zero (or not a number) counts
// as this, so the damage it divides stays bounded.
constexpr float INNER_ARMOUR_FLOOR = 0.01f;
constexpr float MIN_PATH = 1e-6f;  // a shorter hit path has no direction: it misses the mesh

constexpr uint32_t FRAGMENTS_EVENT = 1;
constexpr uint32_t EXTINGUISHER_EVENT = 4;
constexpr uint32_t BURNING_MASK = 0x4000;
constexpr uint32_t NOTIFY_HIT = 2;
constexpr int32_t FIRST_FIRE_MODULE = 21;
constexpr size_t CREW_SEATS = 4;
constexpr float PASSENGER_ENERGY = 3.0f;

// By hit kind 0..4.
constexpr float CREW_EXPOSURE[5] = {0.3f, 0.3f, 0.3f, 0.1f, 0.1f};
// Scaled by the square root of the depth, which is capped at 2: the 0.3 entry gives at most about
// 1.41 * 0.3 = 0.42.
constexpr float FIRE_CHANCE[5] = {0.2f, 0.3f, 0.1f, 0.1f, 0.1f};
// Armour texture channel of kinds 0, 1 and 3 (2 and 4 never read it): mask and shift.
constexpr uint32_t CHANNEL_MASK[4] = {0xFFu, 0xFF0000u, 0, 0xFF00u};
constexpr uint32_t CHANNEL_SHIFT[4] = {0, 16, 0, 8};
// Hole sizes by armour index 0 and 1.
constexpr float HOLE_SIZE_ONE[2] = {0.4f, 1.5f};
constexpr float HOLE_SIZE_TWO[2] = {1.5f, 1.25f};

constexpr uint32_t MESSAGE_KIND = 2;
constexpr uint32_t MESSAGE_KILL = 19;
constexpr uint32_t MESSAGE_HIT = 20;

// Selects the entry of `m_armour_max`. Only indices 0 and 1 may reach the hole size tables, which
// have two entries; blasts, index 2, go to `blast_hit` and do not reach `penetrate`.
int32_t ArmourIndex(uint32_t kind) { return kind == HIT_CUMULATIVE ? 1 : kind == HIT_BLAST ? 2 : 0; }

uint32_t TexelBytes(int32_t format) { return format == TF_L8 ? 1u : 4u; }

t_vec3 Translation(const t_matrix& m) { return {m._41, m._42, m._43}; }

t_hit PassengerHit(h_unit* shooter) {
  return t_hit(HIT_PIERCING, t_vec3(), t_vec3(), t_vec3(), PASSENGER_ENERGY, nullptr, nullptr, shooter);
}

}  // namespace

// A burning vehicle counts as dead even with its crew and strength intact, so a fire started in
// `penetrate` can turn a hit into a kill in `close_hit`.
bool h_vehicle::alive_test() { return get_strength() >= ALIVE_STRENGTH && m_live_crew != 0 && m_burning == 0; }

bool h_vehicle::play_hull_sound(int32_t index) {
  if (index < 0 || index >= SND_COUNT || !m_audioman) return false;
  const t_sound_key key = m_sound_keys[static_cast<size_t>(index)];
  if (!key) return false;
  const t_vec3 at = hull_position();
  m_audioman->play_sound(key, &at, nullptr, m_sound_flags | 0xE, 1.0f);
  return true;
}

namespace {

// The armour fraction under texture coordinates (u, v): the channel of the one texel there,
// 0..1. 0 when the texture cannot be described or locked.
float ArmourTexel(i_texman* texman, int32_t texture, float u, float v, uint32_t kind) {
  t_texture_desc desc;
  if (!texman || texture == 0 || kind > 3 || texman->get_info(texture, &desc, 0) != 0) return 0.0f;
  if (desc.width == 0 || desc.height == 0) return 0.0f;
  auto texel = [](float f, uint32_t size) {
    // Clamping happens before the cast because converting an out-of-range float to an integer is
    // undefined. With 256 texels, 0.5 gives texel 128 and 1.0 gives 256, cut to 255. Coordinates
    // outside 0..1 stick to the edge and do not wrap.
    const float at = std::isfinite(f) ? std::floor(f * static_cast<float>(size)) : 0.0f;
    return static_cast<int32_t>(std::clamp(at, 0.0f, static_cast<float>(size - 1)));
  };
  const int32_t x = texel(u, desc.width), y = texel(v, desc.height);
  const t_tex_rect rect{x, y, x + 1, y + 1};
  int32_t pitch = 0;
  const void* bits = texman->lock(texture, 0, &pitch, TL_READONLY, &rect);
  if (!bits) return 0.0f;
  // Zeroed because a one-byte format fills only the first byte. The channels of kinds 1 and 3 then
  // read 0, which means no armour.
  uint8_t bytes[4] = {0, 0, 0, 0};
  std::memcpy(bytes, bits, std::min<uint32_t>(4, TexelBytes(desc.format)));
  texman->unlock(texture, 0);
  const uint32_t word = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
  return static_cast<float>((word & CHANNEL_MASK[kind]) >> CHANNEL_SHIFT[kind]) / 255.0f;
}

}  // namespace

// Works in a fixed order: early exits, scaling of the energy, then either the blast path or the
// ray into the model, armour, angle and penetration. `close_hit` ends both paths, and a miss as
// well. The return value is 0 in every case, so it tells the caller nothing about the outcome.
int32_t h_vehicle::hit(const t_hit* h) {
  // Before MSG_LINK the vehicle has no services to resolve a hit with.
  if (!h || !m_env || !m_meshtech) return 0;
  const t_env_params* params = m_env->get_params();
  if (!params) return 0;
  const uint32_t kind = h->kind;

  t_hit_report report;
  report.shooter = h->shooter;
  report.target = this;
  report.weapon = h->weapon;
  report.ammo = h->ammo;
  report.point = h->start;
  report.kind = kind;
  const bool was_alive = alive_test();

  if (kind == HIT_FRAGMENTS) {
    play_hull_sound(SND_FRAGMENTS);
    m_sound_events |= FRAGMENTS_EVENT;
  }
  // `test_user_unit` answers 0 for the user's unit, so the comparison with zero means yes.
  const bool user_target = m_env->test_user_unit(this) == 0;
  if (params->god_mode != 0 && user_target) {
    Log("god mode for user tank");
    return 0;
  }

  // Local scaling for the armour path: an energy of 50 becomes 5. `blast_hit` and the reports in
  // `close_hit` read the unscaled `h->energy`, so the user damage factor does not reach them.
  float e = h->energy * 0.1f;
  if (h->shooter && m_env->test_user_unit(h->shooter) == 0) {
    m_hit_by_user = 1;
    e *= params->user_damage_factor;
  }
  int32_t module_total = module_count();
  if (m_modules_refresh) refresh_modules(&module_total);
  const t_vec3 path = h->end - h->start;
  const float path_length = path.length();
  // The fallback direction only keeps the vector valid; a path this short is refused by the `met`
  // test below.
  const t_vec3 d = path_length > MIN_PATH ? path / path_length : t_vec3(0, 0, 1);
  const int32_t armour_index = ArmourIndex(kind);
  // The ray starts one unit before the path, so a start point lying on the surface, or just inside
  // it, can still meet the armour. Its length is measured from here to the path's end and so
  // includes that extra unit.
  const t_vec3 origin = h->start - d;
  // Minus one stands for a blow stopped completely. It stays so for a blast, a miss, or armour too
  // thin to divide by.
  float ratio = -1.0f;

  if (kind == HIT_BLAST) {
    blast_hit(h);
  } else {
    t_mesh_ray_hit rh;
    const bool met = path_length > MIN_PATH &&
                     m_meshtech->ray_test(m_model_instance, 0, &origin, &d, (origin - h->end).length(), &rh, 7, 0) == 0;
    if (met) {
      // ---- the node that was hit ----
      node_destroyed(rh.node);
      t_matrix node_matrix, inverse;
      matrix_identity(&node_matrix);
      m_meshtech->get_node_matrix(m_model_instance, rh.node, &node_matrix, 0);
      float det = 0;
      // A node matrix that cannot be inverted falls back to identity, so the local point and
      // direction are then the world ones.
      if (!matrix_inverse(&inverse, &det, &node_matrix)) matrix_identity(&inverse);
      const t_vec3 local = vec3_transform_coord(rh.point, inverse);
      if (kind == HIT_CUMULATIVE || kind == HIT_CONTACT) {
        t_hit_mark mark;
        mark.point = local;
        mark.node = rh.node;
        // With e = 4 the mark lasts 10 * 2 = 20; the upper limit of 60 is reached at e = 36. The
        // inner maximum keeps a negative energy out of the root.
        mark.lifetime = std::clamp(10.0f * std::sqrt(std::max(e, 0.0f)), 0.1f, 60.0f);
        m_hit_marks.push_back(mark);
        // Leaves before `close_hit`, so a contact leaves its mark but no report, message or damage
        // event.
        if (kind == HIT_CONTACT) return 0;
      }
      report.flags |= HIT_REPORT_NODE;
      report.instance = m_model_instance;
      report.node = rh.node;
      report.point = local;
      report.energy = e;

      const float thickness = armour_fraction(*params, rh, kind, user_target, &report) * m_armour_max[armour_index];
      const t_vec3 local_direction = vec3_transform_normal(d, inverse);
      const float c = impact_angle_factor(*params, h, rh, node_matrix, d, e, thickness, &report);

      // ---- what gets through ----
      const float residual = c * e - thickness;
      const float inner = std::isfinite(m_inner_armour) && m_inner_armour > 0 ? m_inner_armour : INNER_ARMOUR_FLOOR;
      // Example: e = 5, c = 0.7 and thickness 2 leave a residual of 1.5. With inner armour 0.5 the
      // damage is 3, the ratio is 1.5 / 2 = 0.75, and `penetrate` gets a depth of about 1.73.
      const float damage = residual / inner;
      // Guards the division. Unarmoured spots keep the ratio at -1, so the crew is not notified
      // here although the damage may be large.
      if (thickness > 0.00001f) {
        ratio = residual / thickness;
        if (ratio > -0.5f) notify_crew(NOTIFY_HIT);
      }
      crew_hit_speech(ratio);
      // Only the report uses this floor of 0.05; the test for penetration below uses the real
      // damage.
      const float shown = std::max(damage, 0.05f);
      report.armour_max = m_armour_max[armour_index];
      report.damage = shown;
      report.direction = local_direction * std::fabs(shown);

      // A blow that does not get through may still shake a module loose.
      if (ratio > -0.7f && ratio < 1.0f && kind == HIT_PIERCING) {
        const float r = random(1.0f, 0.0f);
        // At ratio 0 the chance is 1 in 10, and it grows with the root of ratio + 1. The window
        // runs up to ratio 1, so a weak penetration takes this roll as well as those in
        // `penetrate`.
        if (r * 10.0f / std::sqrt(std::clamp(ratio + 1.0f, 0.05f, 2.0f)) < 1.0f) {
          const int32_t module = static_cast<int32_t>(std::min(random(5.0f, 0.0f), 5.0f));
          const float amount = random(0.8f, 0.1f);
          damage_module(module, amount, h->shooter);
        }
      }

      // The square root turns damage into depth, and the guard keeps its argument positive.
      if (damage > 0.0f) penetrate(h, rh.point, d, std::sqrt(damage), thickness, user_target, module_total, &report);
    }
  }

  close_hit(h, was_alive, ratio, &report);
  return 0;
}

// With armour 0.5, an energy of 20 gives (0.6 - 0.5) / 0.5 = 0.2 damage, taken straight from the
// integrity. Armour below 0.01 is replaced by 0.01 in the divisor only.
void h_vehicle::blast_hit(const t_hit* h) {
  const float armour = m_armour_max[2];
  const float damage = std::max((h->energy * 0.03f - armour) / std::max(armour, 0.01f), 0.0f);
  m_integrity = std::clamp(m_integrity - damage, 0.0f, 1.0f);
  if (damage <= 0.1f) return;
  for (size_t i = 0; i < m_seats.size(); ++i) {
    h_unit* occupant = m_seats[i].occupant;
    // An occupant is hurt with a chance of 0.2 * damage: 4 in 100 at damage 0.2, and practically
    // certain from damage 5.
    if (!occupant || random(1.0f, 0.0f) <= 1.0f - 0.2f * damage) continue;
    // The first four seats map in order to the crew modules starting at MODULE_CREW_DRIVER. Later
    // seats hold passengers, separate units that take a hit of their own.
    if (i < CREW_SEATS) {
      damage_module(MODULE_CREW_DRIVER + static_cast<int32_t>(i), 1.0f, h->shooter);
    } else {
      const t_hit passenger = PassengerHit(nullptr);
      occupant->hit(&passenger);
    }
  }
}

// Without a texture or its manager the result is 0, which the caller turns into zero thickness.
// The fraction and its report flag are set only when a texture was consulted.
float h_vehicle::armour_fraction(const t_env_params& params, const t_mesh_ray_hit& rh, uint32_t kind, bool user_target,
                                 t_hit_report* report) {
  if (m_armour_texture == 0 || !m_texman) return 0.0f;
  float fraction = ArmourTexel(m_texman, m_armour_texture, rh.u, rh.v, kind);
  if (user_target) {
    const t_env_world* world = m_env->get_world();
    if (params.extra_armour != 0 && world && (world->world_flags & 4u)) {
      Log("ext armor");
      // Only strong spots gain: 0.7 becomes 0.98, while 0.6 stays. The result is not limited to 1,
      // so thickness can exceed the type's maximum.
      if (fraction > 0.6f) fraction *= 1.4f;
    }
    fraction *= params.user_armour_factor;
  }
  report->armour_fraction = fraction;
  report->flags |= HIT_REPORT_TEXTURE;
  return fraction;
}

// Returns the share of the energy that works against the armour: 1 for a square hit, 0 for a
// ricochet. With the angle model off it starts at a flat 0.7, which is too high for a ricochet.
float h_vehicle::impact_angle_factor(const t_env_params& params, const t_hit* h, const t_mesh_ray_hit& rh,
                                     const t_matrix& node_matrix, const t_vec3& d, float e, float thickness,
                                     t_hit_report* report) {
  float c = 0.7f;
  bool ricochet_allowed = true;
  if (params.impact_angle_model != 0) {
    const t_vec3 n = vec3_transform_normal(rh.normal, node_matrix).normalized();
    // The normal faces the shot, so the minus sign makes a head-on hit 1 and a grazing one nearly
    // 0.
    c = -vec3_dot(n, d);
    // Overwhelming shots do not bounce: e = 10 at c = 0.15 gives 1.5, more than twice a thickness
    // of 0.5. This must be tested before c is raised to its floor of 0.1.
    if (e * c > 2.0f * thickness) ricochet_allowed = false;
    c = std::max(c, 0.1f);
  }
  const uint32_t ammo_flags = h->ammo ? h->ammo->flags : 0u;
  if (ammo_flags & AMMO_ANY_ANGLE) {
    c = 1.0f;
    report->flags |= HIT_REPORT_ANGLE_IGNORED;
  }
  // Hits within 60 degrees of the normal (cosine above 0.5) count as square for this ammunition;
  // flatter ones can still ricochet in the next branch.
  if ((ammo_flags & AMMO_STEEP_ANGLE) && c > 0.5f) {
    c = 1.0f;
    report->flags |= HIT_REPORT_ANGLE_IGNORED;
  } else if (c < 0.2f && ricochet_allowed && (h->kind == HIT_PIERCING || h->kind == HIT_FRAGMENTS)) {
    // Zero leaves the caller a residual of minus the thickness, so nothing gets through and the
    // ratio is -1 on measurable armour.
    c = 0.0f;
    report->flags |= HIT_REPORT_RICOCHET;
  }
  report->angle_factor = c;
  return c;
}

// The crew is recounted before the alive test, which reads that count. Comparing with the state
// taken at the start of `hit` means only the blow that changes alive to dead counts as a kill.
void h_vehicle::close_hit(const t_hit* h, bool was_alive, float ratio, t_hit_report* report) {
  count_crew();
  const bool alive_now = alive_test();
  const bool killed = was_alive && !alive_now;
  if (killed) report->flags |= HIT_REPORT_KILLED;
  report->extra = h->extra;
  report->time = m_env->get_time();
  if (i_statistic* statistic = dynamic_cast<i_statistic*>(m_statistic)) statistic->add(report);
  if (killed)
    report_to_shooter(h->shooter, false, 0.0f);
  else if (alive_now)
    report_to_shooter(h->shooter, true, h->energy);
  if (core::LogEnabled()) {
    char line[128];
    std::snprintf(line, sizeof line, "hit: kind %u integrity %.4f strength %.4f mask 0x%X crew %d killed %d", h->kind,
                  static_cast<double>(m_integrity), static_cast<double>(get_strength()), m_damaged_state, m_live_crew,
                  killed ? 1 : 0);
    Log(line);
  }
  if (IsRecording()) queue_damage_event(h->shooter, this, h->energy, ratio, killed ? 1 : 0, alive_now ? 1 : 0);
}

// The hole and integrity steps frame the detailed damage, which is skipped when `kill_by_hit` has
// settled the matter. `depth` must be positive: it scales the hole, the chances and the length of
// the path through the modules.
void h_vehicle::penetrate(const t_hit* h, const t_vec3& at, const t_vec3& d, float depth, float thickness,
                          bool user_target, int32_t module_total, t_hit_report* report) {
  const uint32_t kind = h->kind;
  const int32_t armour_index = ArmourIndex(kind);
  // Stored before anything is damaged, because `destroy_by_ammunition` credits the kill to this
  // unit.
  m_last_shooter = h->shooter;
  const t_vec3 through = d * depth;
  t_hole_decal decal;
  decal.point = at;
  decal.direction = d;
  // Limits apply before the armour factor: depth 1.73 gives 0.26, then 0.10 with the factor 0.4.
  decal.size_one = std::clamp(0.15f * depth, 0.02f, 1.5f) * HOLE_SIZE_ONE[armour_index];
  decal.size_two = std::clamp(0.1f * depth, 0.05f, 0.3f) * HOLE_SIZE_TWO[armour_index];
  decal.flag = h->weapon && (h->weapon->flags & WEAPON_DECAL_FLAG) ? 1 : 0;
  m_meshtech->add_decal(m_model_instance, 0, &decal);

  if (!kill_by_hit(h)) {
    // ---- how exposed the crew is ----
    float exposure = 3.0f;
    const uint32_t hull_node = part_node(ROLE_HULL);
    const bool turret_hit =
        report->node != 0 && (report->node == part_node(ROLE_TURRET) || report->node == part_node(ROLE_MAIN_GUN));
    const bool hull_hit = hull_node != 0 && report->node == hull_node;
    if (kind == HIT_CUMULATIVE) {
      bool front = turret_hit;
      if (!front && hull_hit) {
        t_node_box box;
        if (m_meshtech->get_node_world(m_model_instance, hull_node, &box, 0) == 0) {
          const t_vec3 forward = vec3_transform_normal(t_vec3(0, 0, 1), box.matrix);
          // Measured in half lengths of the hull, so the limit of -0.3 below counts hits up to 30
          // percent of a half length behind the centre as front. The floor of 1 avoids a tiny
          // divisor.
          const t_vec3 offset = (at - box.position) / std::max(1.0f, box.half_extents.z);
          front = vec3_dot(forward, offset) > -0.3f;
        }
      }
      // Lower values mean more danger, since exposure is the numerator of the threshold. Closed
      // hatches at 0.2 make crew losses far likelier than open ones at 1, and any other place
      // keeps 3.
      if (front) exposure = m_hatches_open ? 1.0f : 0.2f;
    } else if (kind == HIT_PIERCING && (turret_hit || hull_hit)) {
      exposure = 1.0f;
    }

    // Also keeps the threshold's divisor away from zero. With exposure 1, depth 1 and a crew
    // factor of 0.3 the threshold is 1 / (1 * 0.3 * 5) = 0.67; an occupant with weight 1 is then
    // hurt about two times in three.
    if (depth > 0.01f) {
      // ---- crew and passengers ----
      const float threshold = exposure / (std::sqrt(std::min(depth, 2.0f)) * CREW_EXPOSURE[kind] * 5.0f);
      for (size_t i = 0; i < m_seats.size(); ++i) {
        const t_seat& seat = m_seats[i];
        h_unit* occupant = seat.occupant;
        if (!occupant) continue;
        float n = 1.0f;
        // A seat without a node has no known place, so it keeps the neutral weight 1.
        if (seat.node != 0) {
          t_matrix m;
          matrix_identity(&m);
          m_meshtech->get_node_matrix(m_model_instance, seat.node, &m, 0);
          const t_vec3 w = Translation(m) - at;
          const float dist = std::max(w.length(), 0.1f);
          // The lower limit gives seats beside or behind the path some weight too. The higher one
          // for cumulative hits spreads their effect more evenly.
          const float cb = std::clamp(vec3_dot(w.normalized(), d), kind == HIT_CUMULATIVE ? 0.6f : 0.1f, 1.0f);
          // The weight falls with the square of the distance: depth 1, distance 1 and cb 0.5 give
          // x = 1, and thickness 0.2 makes n = 1. At distance 2 it is a quarter of that.
          const float x = 2.0f * cb * depth / dist;
          n = std::max(thickness, 0.005f) * x * x * 5.0f;
        }
        const float r1 = random(1.0f, 0.0f);
        const float r2 = random(1.0f, 0.0f);
        if (r2 * n <= r1 * threshold) continue;
        if (i < CREW_SEATS) {
          damage_module(MODULE_CREW_DRIVER + static_cast<int32_t>(i), 1.0f, h->shooter);
        } else {
          const t_hit passenger = PassengerHit(h->shooter);
          occupant->hit(&passenger);
        }
      }
      // ---- a module shaken by the blow ----
      const float r = random(1.0f, 0.0f);
      // The chance is the root of the depth divided by 5: 20 percent at depth 1, about 28 percent
      // from depth 2 on.
      if (r * 5.0f / std::sqrt(std::clamp(depth, 0.05f, 2.0f)) < 1.0f) {
        const int32_t module = static_cast<int32_t>(std::min(random(9.0f, 0.0f), 9.0f));
        const float amount = random(0.8f, 0.1f);
        damage_module(module, amount, h->shooter);
      }
    }

    // ---- fire ----
    if (std::sqrt(std::min(depth, 2.0f)) * FIRE_CHANCE[kind] > random(1.0f, 0.0f)) {
      // Each fire uses up one charge. With one left, the first fire brings the count to 0 and is
      // put out; the next brings it to -1 and burns.
      --m_fire_fighting;
      if (m_fire_fighting >= 0) {
        play_hull_sound(SND_EXTINGUISHER);
        m_sound_events |= EXTINGUISHER_EVENT;
      } else {
        // Truncating a draw from 0 to 2.1 yields 0, 1 or 2, hence modules 21 to 23, with the last
        // one rare at about 1 in 20.
        const int32_t module = FIRST_FIRE_MODULE + static_cast<int32_t>(random(2.1f, 0.0f));
        damage_module(module, depth, h->shooter);
        report->flags |= HIT_REPORT_FIRE;
        m_damaged_state |= BURNING_MASK;
        m_burning = 1;
      }
    }

    // ---- the modules on the shot's path ----
    if (m_crossman) {
      const t_vec3 exit = at + through;
      // Starts one unit outside the hit point, so a module box touching the armour is crossed from
      // outside, and ends where the shot's depth runs out.
      const t_segment segment{at - d, exit};
      for (int32_t i = 0; i < module_total && static_cast<size_t>(i) < m_module_boxes.size(); ++i) {
        if (!has_module(i)) continue;
        t_vec3 out;
        const t_node_box box = m_module_boxes[static_cast<size_t>(i)];
        if (m_crossman->intersect(&segment, &box, &out, nullptr, 0) != 0) continue;
        // Damage is the distance from the returned point to the end of the path, so a module met
        // near the end suffers less than one met early.
        const float length = (out - exit).length();
        damage_module(i, length, h->shooter);
        report->modules.push_back({i, length});
      }
    }
  }

  // ---- integrity ----
  const t_env_params* params = m_env->get_params();
  // The user's vehicle loses integrity only when the setting asks for it; without parameters it
  // keeps it.
  if (user_target && !(params && params->user_integrity_loss != 0)) return;
  // Only a shot travelling towards the hull's centre costs integrity. One that enters while
  // heading away from it does not.
  if (vec3_dot(d, (hull_position() - at).normalized()) > 0.0f)
    m_integrity = std::clamp(m_integrity - std::sqrt(depth) * m_integrity_loss * random(1.0f, 0.0f), 0.0f, 1.0f);
}

// Silent below -0.8, which covers ricochets and the default ratio. Blows that get through pick 25
// or 24 by chance: at ratio 0.5 message 25 comes three times in four, at ratio 2 once in four.
void h_vehicle::crew_hit_speech(float ratio) {
  if (ratio < -0.8f || !m_env || m_env->check_unit(this) != 0 || !m_message) return;
  const float r1 = random(1.0f, 0.0f);
  const float r2 = random(1.0f, 0.0f);
  const uint32_t id = ratio <= 0.0f ? 26u : (r2 * ratio < r1 ? 25u : 24u);
  const t_message_req message{MESSAGE_KIND, id};
  m_message->send(&message, 1);
}

// Speaks only when the shooter is the player's unit and not the target itself. A kill is announced
// every time; a plain hit only if its energy beats a draw from 0 to 1, so weak hits are often
// passed over.
void h_vehicle::report_to_shooter(h_unit* shooter, bool hit, float energy) {
  if (!m_env || !shooter || shooter == this || !m_message) return;
  const t_env_world* world = m_env->get_world();
  if (!world || world->player_unit != shooter) return;
  if (!hit) {
    const t_message_req message{MESSAGE_KIND, MESSAGE_KILL};
    m_message->send(&message, 0);
  } else if (energy > random(1.0f, 0.0f)) {
    const t_message_req message{MESSAGE_KIND, MESSAGE_HIT};
    m_message->send(&message, 0);
  }
}
