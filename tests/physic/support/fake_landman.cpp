/*
 * Answers terrain queries from a formula, so a test can work out the expected result by hand.
 * Heights and ray traces go through t_ground::height and normals through down_normal, both read at
 * the moment of the call, so assigning a new ground changes the next answer. Counters go up before
 * the arguments are looked at, which means a refused trace still counts. The remaining operations
 * return fixed values and leave the ground as it is.
 */
#include "fake_landman.h"

#include <algorithm>
#include <cmath>

namespace physic_fakes {

float t_ground::height(float x, float z) const {
  switch (shape) {
    case t_ground_shape::FLAT: return base;
    case t_ground_shape::SLOPED: return base + grade * x;
    case t_ground_shape::STEPPED: return x < edge ? base : base + rise;
    // Comparing squares needs no root, and the rim itself is outside: with radius 5 the point (3,
    // 4) gives 25 < 25, so it stays at base.
    case t_ground_shape::BASIN: return x * x + z * z < radius * radius ? base - depth : base;
  }
  return base;
}

t_vec3 t_ground::down_normal(float, float) const {
  // The upward normal of y = base + grade * x is (-grade, 1, 0); this is its negative. A grade of
  // 0.75 has length 1.25 and gives (0.6, -0.8, 0).
  if (shape == t_ground_shape::SLOPED) return t_vec3(grade, -1, 0).normalized();
  // Steps and pool walls are vertical: the faces a wheel rolls on are level.
  return {0, -1, 0};
}

t_fake_landman::t_fake_landman(const t_ground& g, i_objman* owner)
    : i_landman(owner, "i_landman:landman", OF_CACHED), ground(g), m_grid(16 * 16, 0) {}

uint16_t* t_fake_landman::get_height_map(int32_t* size) {
  ++calls.height_map;
  if (size) *size = 16;
  return m_grid.data();
}

int32_t t_fake_landman::get_heights(t_vec3* points, int32_t count) {
  ++calls.heights;
  calls.height_points += count;
  for (int32_t i = 0; i < count; ++i) points[i].y = ground.height(points[i].x, points[i].z);
  return 0;
}

int32_t t_fake_landman::get_normals(const t_vec3* points, t_vec3* out, int32_t count, int32_t centred) {
  ++calls.normals;
  calls.normal_points += count;
  if (!centred) ++calls.stray;
  // Into out, or over the points themselves when out is null.
  t_vec3* dst = out ? out : const_cast<t_vec3*>(points);
  // Works in place because x and z are read before the same element is overwritten.
  for (int32_t i = 0; i < count; ++i) dst[i] = ground.down_normal(points[i].x, points[i].z);
  return 0;
}

// Returns 0 with position moved onto the ground, or 1 with position unchanged. Only the direction
// of step matters, since it is normalised.
int32_t t_fake_landman::trace_ray(t_vec3* position, const t_vec3* step, float max_length) {
  ++calls.traces;
  if (!position || !step) return 1;
  const t_vec3 dir = step->normalized();
  const t_vec3 start = *position;
  auto below = [&](float t) {
    const t_vec3 p = start + dir * t;
    return p.y <= ground.height(p.x, p.z);
  };
  // March in short steps to the first point at or under the ground, then close in on the
  // crossing; the answer is the ground point under it.
  constexpr float MARCH = 0.05f;
  const float length = max_length > 0 ? max_length : 1000.0f;
  float before = 0, at = 0;
  // A start at or under the ground hits at once: the march and the halving are both skipped, and
  // the point is lifted straight up to the surface.
  bool hit = below(0);
  while (!hit && at < length) {
    before = at;
    // The clamp puts the last sample exactly at the limit: a length of 0.12 is tested at 0.05,
    // 0.10 and 0.12.
    at = std::min(at + MARCH, length);
    hit = below(at);
  }
  if (!hit) return 1;
  // Each halving keeps before above the ground and at on or under it.
  for (int i = 0; i < 30 && at > before; ++i) {
    const float mid = 0.5f * (before + at);
    (below(mid) ? at : before) = mid;
  }
  // Taking at, not before, lands a ray that meets a step's wall on the raised side, so the height
  // below is the top of the step.
  const t_vec3 p = start + dir * at;
  *position = t_vec3(p.x, ground.height(p.x, p.z), p.z);
  return 0;
}

uint16_t* t_fake_landman::get_variance_map(int32_t*) { return ++calls.stray, nullptr; }
float t_fake_landman::get_height_scale() { return ++calls.stray, 1.0f; }
int32_t t_fake_landman::dig_crater(const t_vec3*, float) { return ++calls.stray, 0; }
int32_t t_fake_landman::update_variance(const t_vec3*, float) { return ++calls.stray, 0; }
float t_fake_landman::get_max_height(float* out) {
  ++calls.stray;
  if (out) *out = 0;
  return 1.0f;
}
int32_t t_fake_landman::get_slopes(t_vec3*, int32_t) { return ++calls.stray, 0; }
float t_fake_landman::get_box_placement(const t_land_box*, t_vec3*) { return ++calls.stray, 0.0f; }
int32_t t_fake_landman::get_type() { return ++calls.stray, 3; }
int32_t t_fake_landman::set_heights(const t_vec3*, float, int32_t) { return ++calls.stray, 0; }
int32_t t_fake_landman::build_normals() { return ++calls.stray, 0; }
uint32_t* t_fake_landman::get_normal_map(int32_t*) { return ++calls.stray, nullptr; }
int32_t t_fake_landman::update_region(const t_vec3*, float) { return ++calls.stray, 0; }
int32_t t_fake_landman::trace_ray_fine(t_vec3*, const t_vec3*, float) { return ++calls.stray, 1; }

}  // namespace physic_fakes
