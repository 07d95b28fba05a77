// Explosion damage of the collision service: the buildings get a blast of the explosion's
// strength; every participant within reach is pushed (when the blast reaches it unblocked), hit
// by the blast and hit by fragments at its modules; a smoke shell leaves a cloud.
#include <algorithm>
#include <cmath>

#include "coldet_effects.h"
#include "h_unit.h"
#include "i_buildingseff.h"
#include "i_random.h"
#include "i_weapons.h"

namespace {

// Powers at or below this (2^-23) touch nothing.
constexpr float WEAKEST = 1.1920929e-07f;
// The push of a unit: impulse per unit of blast power.
constexpr float PUSH_SCALE = 8000.0f;
// The share of the fragment power in one fragment hit.
constexpr float FRAGMENT_SHARE = 0.25f;

// A value of the service's stream in [0, 1]; 0 without a stream.
float Draw(const t_coldet_world& world) {
  t_random_req req;
  req.width = 1.0f;
  req.lower = 0.0f;
  if (!world.random || world.random->next(world.stream, &req) != 0) return 0.0f;
  return req.value;
}

// The blast's falloff over the share of its reach: cos(share x pi/2), the share taken in [0, 1].
// A reach of 0 reaches nothing beyond the centre.
float Falloff(float distance, float reach) {
  float share = reach > 0.0f ? distance / reach : (distance > 0.0f ? 1.0f : 0.0f);
  if (!(share >= 0.0f)) share = 1.0f;  // NaN
  return std::cos(std::clamp(share, 0.0f, 1.0f) * MATH_HALF_PI);
}

// The distance between two points, its root taken in double precision.
float Distance(const t_vec3& a, const t_vec3& b) {
  const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

// The push: the blast's impulse at the point where the segment from the centre to the unit's
// body meets the unit; nothing when something of the unit does not face the centre.
void Push(const t_coldet_world& world, h_unit* unit, const t_sphere& sphere, const t_node_box& body, float power) {
  const t_segment segment{sphere.centre, body.position};
  t_colhit record;
  if (unit->test_shot(&segment, &record, nullptr, nullptr) != 0) return;
  t_vec3 impulse = record.point - sphere.centre;
  const float d = impulse.length();
  impulse = impulse.normalized() * (Falloff(d, sphere.radius) * power * PUSH_SCALE);
  const float r1 = Draw(world), r2 = Draw(world), r3 = Draw(world);
  t_node_box again;
  if (unit->get_part_node_info(0, &again) == 0) {
    world.self->Log("resize force");
    impulse = impulse * (again.half_extents.length() / 2.0f);
  }
  const t_vec3 point = record.point + t_vec3(r3, r2, r1);
  unit->apply_impulse(&point, &impulse, 0, nullptr, 0);
}

}  // namespace

int32_t ApplyExplosion(const t_coldet_world& world, const std::vector<h_unit*>& units, const t_sphere& sphere,
                       float speed, const float* powers, h_unit* shooter, const t_ammo_data* ammo,
                       const t_weapon_data* weapon) {
  if (!powers) return 1;
  // NaN powers count as too weak, like powers at the threshold.
  const float weakest = std::min(powers[0], powers[1]);
  if (!(weakest > WEAKEST)) return 1;
  if (world.buildings) world.buildings->explode(&sphere.centre, sphere.radius, std::clamp(weakest * 0.01f, 0.0f, 1.0f));
  const float fragments = ammo ? ammo->mass * ammo->fragment_coef * 0.5f : 0.0f;
  for (h_unit* unit : units) {
    t_node_box body;
    if (unit->get_part_node_info(0, &body) != 0) continue;
    const float dist = Distance(body.position, sphere.centre);
    const float reach = body.half_extents.length() + sphere.radius;
    if (dist > reach) continue;
    int32_t count = 0;
    const t_node_box* modules = unit->refresh_modules(&count);
    if (!modules) count = 0;
    Push(world, unit, sphere, body, powers[0]);
    const t_vec3 dir = (body.position - sphere.centre).normalized();
    const t_hit blast(HIT_BLAST, sphere.centre, body.position, dir * speed, Falloff(dist, reach) * powers[0], ammo,
                      weapon, shooter, 0.0f);
    unit->hit(&blast);
    const float chance = fragments / static_cast<float>(std::max(count, 1));
    for (int32_t i = 0; i < count; ++i) {
      const t_node_box& m = modules[i];
      if (Draw(world) > chance) continue;
      const float dm = Distance(m.position, sphere.centre);
      const float reach_m = m.half_extents.length() + sphere.radius;
      if (dm > reach_m) continue;
      const t_vec3 dir_m = (m.position - sphere.centre).normalized();
      const t_hit fragment(HIT_FRAGMENTS, sphere.centre, m.position, dir_m * speed,
                           Falloff(dm, reach_m) * powers[1] * FRAGMENT_SHARE, ammo, weapon, shooter, 0.0f);
      unit->hit(&fragment);
    }
  }
  return 0;
}

bool SmokeCloud(const t_sphere& sphere, const t_ammo_data* ammo, t_smoke_cloud* cloud) {
  if (!ammo || ammo->kind != AMMO_SMOKE || !cloud) return false;
  cloud->centre = sphere.centre;
  cloud->size = sphere.radius * 2000.0f;
  cloud->remaining = ammo->mass / 0.2f * 25.0f;
  return true;
}
