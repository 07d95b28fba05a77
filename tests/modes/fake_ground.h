// A terrain at a fixed height that the screen tests and the overlay benchmark stand on.
#pragma once

#include <cstdint>

#include "i_landman.h"

// A terrain at a fixed height that counts its height queries.
class t_fake_ground final : public i_landman {
 public:
  explicit t_fake_ground(i_objman* man) : i_landman(man, "i_landman:landman", 0) {}
  // Overwrites only y and leaves x and z as they were. The counter rises once per call whatever
  // the number of points: two calls with 50 points each count as 2, and a call with a count of 0
  // still counts.
  int32_t get_heights(t_vec3* points, int32_t count) override {
    ++height_calls;
    for (int32_t i = 0; i < count; ++i) points[i].y = height;
    return 0;
  }
  // Both maps are null and the size argument is not written, so code under test must not read
  // either.
  uint16_t* get_height_map(int32_t*) override { return nullptr; }
  uint16_t* get_variance_map(int32_t*) override { return nullptr; }
  float get_height_scale() override { return 1; }
  // Answers 1 without writing the hit point, as the fine trace does.
  int32_t trace_ray(t_vec3*, const t_vec3*, float) override { return 1; }
  int32_t dig_crater(const t_vec3*, float) override { return 1; }
  int32_t update_variance(const t_vec3*, float) override { return 1; }
  float get_max_height(float*) override { return 0; }
  int32_t get_slopes(t_vec3*, int32_t) override { return 1; }
  int32_t get_normals(const t_vec3*, t_vec3*, int32_t, int32_t) override { return 1; }
  float get_box_placement(const t_land_box*, t_vec3*) override { return 0; }
  int32_t get_type() override { return 0; }
  int32_t set_heights(const t_vec3*, float, int32_t) override { return 1; }
  int32_t build_normals() override { return 1; }
  uint32_t* get_normal_map(int32_t*) override { return nullptr; }
  int32_t update_region(const t_vec3*, float) override { return 1; }
  int32_t trace_ray_fine(t_vec3*, const t_vec3*, float) override { return 1; }
  // Public, so a test can move the ground between queries.
  float height = 12.5f;
  int height_calls = 0;
};
