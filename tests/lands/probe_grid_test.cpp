// The buckets of the collision service's segment tests: for segments of every length and
// direction over spheres of mixed sizes (a few far off, huge or not finite), the participants a
// segment is given must include every one whose sphere it reaches, in list order and once each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "coldet/t_probe_grid.h"
#include "segment_distance.h"

namespace {

struct t_case_sphere {
  t_vec3 centre;
  float radius;
};

// Spheres on a battle's ground: most a few metres wide within 300 m of the middle, a few huge,
// far away or not finite.
std::vector<t_case_sphere> Spheres(std::mt19937& random, size_t n) {
  std::uniform_real_distribution<float> place(-300.0f, 300.0f), size(1.0f, 12.0f);
  std::vector<t_case_sphere> out;
  for (size_t i = 0; i < n; ++i) out.push_back({t_vec3(place(random), 0.0f, place(random)), size(random)});
  out[3].radius = 5000.0f;                            // wider than the grid reaches
  out[7].centre = t_vec3(40000.0f, 0.0f, -25000.0f);  // far off
  out[11].centre.x = std::numeric_limits<float>::quiet_NaN();
  out[13].radius = std::numeric_limits<float>::infinity();
  return out;
}

TEST(ProbeGrid, EverySphereASegmentReachesIsAmongItsCandidatesInListOrder) {
  std::mt19937 random(91);
  const std::vector<t_case_sphere> spheres = Spheres(random, 400);
  std::vector<uint32_t> looked_at;
  for (uint32_t i = 0; i < spheres.size(); ++i)
    if (i % 5 != 4) looked_at.push_back(i);  // the others are not the grid's to place
  t_probe_grid grid;
  EXPECT_FALSE(grid.valid());
  grid.build(looked_at, [&](uint32_t index, t_probe_grid::t_sphere* out) {
    if (index % 17 == 0) return false;  // gives no bounds: every segment looks at it
    out->centre = spheres[index].centre;
    out->radius = spheres[index].radius;
    return true;
  });
  ASSERT_TRUE(grid.valid());
  std::uniform_real_distribution<float> place(-350.0f, 350.0f), height(-20.0f, 120.0f);
  // Segment lengths from a vertical probe to a line of sight across the ground.
  const float lengths[] = {0.0f, 2.0f, 11.0f, 40.0f, 150.0f, 900.0f};
  std::vector<uint32_t> near;
  int narrowed = 0;
  for (float length : lengths) {
    for (int k = 0; k < 300; ++k) {
      const t_vec3 from(place(random), height(random), place(random));
      const float a = static_cast<float>(k) * 0.7f;
      const t_segment s{from, from + t_vec3(std::cos(a) * length, -5.0f, std::sin(a) * length)};
      if (!grid.candidates(s, &near)) continue;  // too long for the buckets: every one is looked at
      if (near.size() < looked_at.size()) ++narrowed;
      EXPECT_TRUE(std::is_sorted(near.begin(), near.end()));
      EXPECT_TRUE(std::adjacent_find(near.begin(), near.end()) == near.end());
      for (uint32_t index : looked_at) {
        const bool listed = std::binary_search(near.begin(), near.end(), index);
        const t_case_sphere& c = spheres[index];
        const bool reached = !(segment_distance2(s.from, s.to, c.centre) > c.radius * c.radius);
        // Reached, not finite or without bounds: it must be looked at.
        if (reached || index % 17 == 0 || index == 11 || index == 13) {
          EXPECT_TRUE(listed) << "sphere " << index << ", segment of " << length << " m, " << k;
        }
      }
      for (uint32_t index : near) EXPECT_TRUE(std::binary_search(looked_at.begin(), looked_at.end(), index));
    }
  }
  // The buckets leave most spheres out of most short segments.
  EXPECT_GT(narrowed, 600);
  grid.clear();
  EXPECT_FALSE(grid.candidates(t_segment{t_vec3(), t_vec3(1, 0, 0)}, &near));
}

}  // namespace
