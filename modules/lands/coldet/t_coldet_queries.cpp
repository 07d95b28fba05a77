// The segment and area queries of the collision service.
#include "t_coldet_queries.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "h_unit.h"
#include "i_buildingseff.h"
#include "i_clipman.h"
#include "i_crossman.h"
#include "i_env.h"
#include "i_landman.h"
#include "i_matman.h"
#include "t_probe_grid.h"

namespace {

// The widest wedge of the sector sweep (40 degrees) and the opening that counts as the whole
// circle without sweeping.
constexpr float WEDGE = 0.6981317f;
constexpr float FULL_TURN = 6.2831855f;
// Flora counts from these weights: a shot passes through bushes that block a line of sight.
constexpr float SHOT_FLORA_WEIGHT = 0.75f;
constexpr float SEGMENT_FLORA_WEIGHT = 0.5f;

// The distance between two points, its root taken in double precision; equal distances of two
// units then compare equal, and the earlier unit is kept.
float Distance(const t_vec3& a, const t_vec3& b) {
  const double dx = double(a.x) - double(b.x), dy = double(a.y) - double(b.y), dz = double(a.z) - double(b.z);
  return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

float HorizontalDistance(const t_vec3& a, const t_vec3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

// The direction turned about the vertical axis by the yaw angle.
t_vec3 Yawed(const t_vec3& v, float yaw) {
  t_matrix m;
  matrix_rotation_yaw_pitch_roll(&m, yaw, 0.0f, 0.0f);
  return vec3_transform_normal(v, m);
}

// True when the member's shot bounds surely keep off the segment. With the model link kept (the
// members kept without a model are never looked at) the rest is read from the source; otherwise
// all of it (the same reading as the unit's own answer, without a call), or, without a source,
// the unit is asked.
bool KeepsOff(const t_segment& w, const t_coldet_member& member, bool kept) {
  t_vec3 centre;
  float radius = 0;
  int32_t known = 0;
  if (kept && member.kept == t_coldet_member::KEPT_MODEL) {
    known = read_shot_sphere(member.bounds, &centre, &radius);
  } else if (member.sourced) {
    known = read_shot_bounds(member.bounds, &centre, &radius);
  } else {
    known = member.unit->shot_bounds(&centre, &radius);
  }
  return known == 0 && shot_keeps_off(w, centre, radius);
}

// Every unit lies elsewhere in memory, most of them out of the cache by the time a segment test
// reaches them: where a later member's sphere is read is asked for ahead.
constexpr size_t SPHERE_AHEAD = 8;
// Inlined where it is called: as a function of its own it changes nothing the compiler sees, and
// its calls would be dropped.
[[gnu::always_inline]] inline void PrefetchSphere(const std::vector<t_coldet_member>& members,
                                                  const std::vector<uint32_t>& looked_at, size_t k) {
  if (k + SPHERE_AHEAD >= looked_at.size()) return;
  const t_coldet_member& m = members[looked_at[k + SPHERE_AHEAD]];
  if (m.kept != t_coldet_member::KEPT_MODEL) return;
  __builtin_prefetch(m.bounds.centre);
  __builtin_prefetch(m.bounds.coarse_radius);
  __builtin_prefetch(m.centre_hint);
}

}  // namespace

t_coldet_member t_coldet_member::of(std::string name, h_unit* unit) {
  t_coldet_member m;
  m.name = std::move(name);
  m.unit = unit;
  m.sourced = unit && unit->shot_bounds_source(&m.bounds) == 0;
  return m;
}

void t_coldet_member::keep_bounds() {
  kept = !sourced ? KEPT_NOTHING : *bounds.model ? KEPT_MODEL : KEPT_NO_MODEL;
  centre_hint = sourced ? *bounds.centre : nullptr;
}

bool t_coldet_queries::FloraOff() {
  const t_env_params* params = env ? env->get_params() : nullptr;
  return params && params->flora_off != 0;
}

// The common start of both segment tests: the ground along the segment. A ground point on the
// segment becomes the answer so far and ends the working segment; a ground point beyond its end
// is not reported but still limits what lies farther than it.
t_coldet_queries::t_start t_coldet_queries::Start(const t_segment& segment, bool fine, t_colhit* out) {
  t_start s;
  s.w = segment;
  const t_vec3 delta = segment.to - segment.from;
  const float length = delta.length();
  const t_vec3 direction = delta.normalized();
  if (!landman) return s;
  t_vec3 p = segment.from;
  const int32_t ground =
      fine ? landman->trace_ray_fine(&p, &direction, length) : landman->trace_ray(&p, &direction, length);
  if (ground != 0) return s;
  s.best = (p - segment.from).length();
  if (s.best < length) {
    uint8_t material = 0;
    if (matman) matman->get_materials(&p, &material, 1);
    out->material = material;
    out->velocity = t_vec3();
    out->point = p;
    out->on_contact = nullptr;
    out->on_contact2 = nullptr;
    out->word = 0;
    out->mass = 0;
    out->kind = COLHIT_TERRAIN;
    s.w.to = p;
    s.result = 0;
  }
  return s;
}

// The participant the working segment meets first, in list order; a later one only when it is
// strictly nearer. Coarse asks each unit's own shot test; fine intersects its part boxes.
bool t_coldet_queries::NearestUnit(const t_segment& w, h_unit* excluded, bool fine, t_colhit* found, float* distance) {
  if (!participants) return false;
  h_unit* const shooter_unit = shooter ? *shooter : nullptr;
  const t_weapon_data* const weapon_data = weapon ? *weapon : nullptr;
  // A coarse test without a shooter changes no unit: a unit whose shot bounds the segment keeps
  // off would answer no hit, and is left unasked.
  const bool bounded = !fine && !(shooter_unit && weapon_data);
  // With the model links kept, only the participants that have one (or give no source) are
  // looked at; the others could not be met.
  const bool kept = bounded && bounds_kept && looked_at;
  // Of those, only the ones whose buckets the segment reaches, where the grid holds.
  const std::vector<uint32_t>* listed = looked_at;
  if (kept && grid && near && grid->candidates(w, near)) listed = near;
  const std::vector<t_coldet_member>& members = *participants;
  const size_t count = kept ? listed->size() : members.size();
  bool any = false;
  for (size_t k = 0; k < count; ++k) {
    if (kept) PrefetchSphere(members, *listed, k);
    const t_coldet_member& member = members[kept ? (*listed)[k] : k];
    h_unit* unit = member.unit;
    if (!unit || unit == excluded) continue;
    if (bounded && KeepsOff(w, member, kept)) continue;
    t_colhit r;
    unit->describe_body(&r);
    bool hit = false;
    if (!fine) {
      hit = unit->test_shot(&w, &r, shooter_unit, weapon_data) == 0;
    } else if (crossman) {
      float nearest = 0;
      for (uint32_t i = 0; i < r.part_count; ++i) {
        t_node_box box;
        // A part whose node is missing ends the unit's part loop.
        if (unit->get_part_node_info(static_cast<int32_t>(i), &box) != 0) break;
        t_vec3 point;
        float d = 0;
        if (crossman->intersect(&w, &box, &point, &d, 0) != 0) continue;
        if (!hit || d < nearest) {
          hit = true;
          nearest = d;
          r.point = point;
          r.kind = COLHIT_VEHICLE;
          r.object_a = unit;
        }
      }
    }
    if (!hit) continue;
    const float d = Distance(w.from, r.point);
    if (any && !(d < *distance)) continue;
    any = true;
    *distance = d;
    *found = r;
    found->object_a = unit;
    found->object_b = nullptr;
  }
  return any;
}

// The buildings along the working segment: the service's record (from a fresh one) and the
// distance of its building point from the segment's start.
bool t_coldet_queries::Buildings(const t_segment& w, t_colhit* found, float* distance) {
  if (!buildings) return false;
  *found = t_colhit();
  if (buildings->trace(&w, found) != 0) return false;
  *distance = (found->building_point - w.from).length();
  return true;
}

// Flora along the working segment through the clip map; it counts from the threshold weight.
bool t_coldet_queries::Flora(const t_segment& w, uint32_t mode, float threshold, t_colhit* found, float* distance) {
  if (!clipman) return false;
  t_flora_query q;
  q.from = w.from;
  q.to = w.to;
  q.mode = mode;
  if (clipman->trace_segment(&q) != 0 || !(q.weight >= threshold)) return false;
  *found = t_colhit();
  found->point = q.point;
  found->kind = static_cast<uint8_t>(q.kind);
  *distance = q.distance;
  return true;
}

int32_t t_coldet_queries::trace_shot(const t_segment* segment, t_colhit* out, h_unit* shooter_unit,
                                     const t_weapon_data* weapon_data) {
  if (skip_ticks != 0) return 1;
  if (!segment || !out) return 1;
  // Segments come from every unit: a non-finite one meets nothing and reaches no grid.
  if (!vec3_finite(segment->from) || !vec3_finite(segment->to)) return 1;
  if (shooter) *shooter = shooter_unit;
  if (weapon) *weapon = weapon_data;
  t_start s = Start(*segment, false, out);
  t_segment& w = s.w;

  // Water. A start under water is the answer; a crossing of the surface is replaced by anything
  // found on the working segment.
  const t_env_params* params = env ? env->get_params() : nullptr;
  if (params) {
    const float h = params->water_level;
    bool wet = true;
    t_vec3 point;
    if (w.from.y < h) {
      point = w.from;
      s.best = 0;
    } else if (w.to.y > h) {
      wet = false;
    } else if (std::fabs(w.from.y - w.to.y) < 0.01f) {
      point = w.to;
    } else {
      const float t = (h - w.to.y) / (w.from.y - w.to.y);
      point = w.to - (w.to - w.from) * t;
    }
    if (wet) {
      t_colhit water;
      water.material = MAT_WATER;
      water.point = point;
      *out = water;
      s.result = 0;
    }
  }

  t_colhit found;
  float d = 0;
  if (NearestUnit(w, nullptr, false, &found, &d) && d <= s.best) {
    *out = found;
    w.to = out->point;
    s.best = d;
    s.result = 0;
  }

  if (Buildings(w, &found, &d) && d < s.best) {
    *out = found;
    s.best = d;
    s.result = 0;
  }

  if (!FloraOff() && Flora(w, 0, SHOT_FLORA_WEIGHT, &found, &d) && d < s.best) {
    *out = found;
    s.result = 0;
  }
  return s.result;
}

int32_t t_coldet_queries::trace_segment(const t_segment* segment, t_colhit* out, h_unit* excluded, int32_t fine,
                                        int32_t objects) {
  if (!segment || !out) return 1;
  const bool static_only = out->static_only != 0;
  if (skip_ticks != 0 && !static_only) return 1;
  // Segments come from every unit and screen: a non-finite one meets nothing and reaches no grid.
  if (!vec3_finite(segment->from) || !vec3_finite(segment->to)) return 1;
  if (shooter) *shooter = nullptr;
  if (weapon) *weapon = nullptr;
  t_start s = Start(*segment, fine != 0, out);
  t_segment& w = s.w;

  t_colhit found;
  float d = 0;
  if (!static_only && NearestUnit(w, excluded, fine != 0, &found, &d)) {
    *out = found;
    w.to = out->point;
    s.best = Distance(out->point, segment->from);
    s.result = 0;
  }

  if (Buildings(w, &found, &d) && d < s.best) {
    *out = found;
    out->kind = COLHIT_BUILDING;
    s.best = d;
    s.result = 0;
  }

  if (!FloraOff() && Flora(w, 1, SEGMENT_FLORA_WEIGHT, &found, &d) && d < s.best) {
    *out = found;
    out->kind = COLHIT_FLORA;
    s.best = d;
    s.result = 0;
  }

  // Smoke: only the first cloud on the line in list order is weighed against the best hit.
  if (!static_only && (fine != 0 || objects != 0) && clouds && crossman) {
    for (const t_smoke_cloud& cloud : *clouds) {
      t_vec3 point;
      if (crossman->test_cloud(&w, &cloud, &point) != 0) continue;
      d = (point - w.from).length();
      if (d < s.best) {
        t_colhit smoke;
        smoke.kind = COLHIT_SMOKE;
        smoke.point = point;
        *out = smoke;
        s.result = 0;
      }
      break;
    }
  }
  return s.result;
}

// The box is in the sector when it lies within range, inside the opening (swept in wedges of at
// most 40 degrees) and the unit is the first thing on the line towards it, a little beyond the
// box's centre.
bool t_coldet_queries::InSector(const t_view_sector& sector, const t_node_box& box, h_unit* unit, h_unit* excluded) {
  const t_vec3 d = box.position - sector.origin;
  if (Distance(box.position, sector.origin) > sector.range) return false;
  const float half = sector.angle / 2;
  bool inside = half >= FULL_TURN;
  const t_vec3 w0(sector.direction.x, 0.0f, sector.direction.z);
  float a = -half;
  float step = std::min(sector.angle, WEDGE);
  while (step > 0 && !inside) {
    const t_vec3 u = Yawed(w0, a + step), v = Yawed(w0, a);
    inside = vec3_dot(vec3_cross(u, d), vec3_cross(v, d)) < 0 && vec3_dot(u, d) > 0 && vec3_dot(v, d) > 0;
    a += step;
    step = std::min(half - a, WEDGE);
  }
  if (!inside) return false;
  const t_vec3 beyond = d * 1.1f;
  t_segment line{sector.origin, sector.origin + beyond * 1.1f};
  t_colhit seen;
  return trace_segment(&line, &seen, excluded, 1, 0) == 0 &&
         (seen.kind == COLHIT_VEHICLE || seen.kind == COLHIT_INFANTRY) && seen.object_a == unit;
}

int32_t t_coldet_queries::collect_visible(t_object_weights* list, const t_view_sector* sector, h_unit* excluded) {
  if (!list || !sector || !participants) return 0;
  for (const t_coldet_member& member : *participants) {
    h_unit* unit = member.unit;
    if (!unit || unit == excluded) continue;
    if (std::any_of(list->begin(), list->end(), [unit](const t_object_weight& e) { return e.object == unit; }))
      continue;
    t_colhit self;
    unit->describe_body(&self);
    for (uint32_t i = 0; i < self.part_count; ++i) {
      t_node_box box;
      unit->get_part_node_info(static_cast<int32_t>(i), &box);
      if (InSector(*sector, box, unit, excluded)) {
        list->push_back({unit, 1.0f});
        break;
      }
    }
  }
  return 0;
}

int32_t t_coldet_queries::find_in_radius(const t_vec3* centre, float radius, t_object_weights* list) {
  if (!centre || !list || !participants) return 0;
  for (const t_coldet_member& member : *participants) {
    h_unit* unit = member.unit;
    if (!unit) continue;
    t_node_box box;
    if (unit->get_part_node_info(0, &box) == 1) continue;
    if (radius < 0 || HorizontalDistance(*centre, box.position) < radius) list->push_back({unit, 1.0f});
  }
  return 0;
}

int32_t t_coldet_queries::any_in_radius(const t_vec3* centre, float radius, h_unit* excluded) {
  if (!centre || !participants) return 0;
  for (const t_coldet_member& member : *participants) {
    h_unit* unit = member.unit;
    if (!unit || unit == excluded) continue;
    t_node_box box;
    if (unit->get_part_node_info(0, &box) == 1) continue;
    if (radius < 0 || HorizontalDistance(*centre, box.position) < radius) return 1;
  }
  return 0;
}
