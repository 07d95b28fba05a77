// A terrain for the physics tests and benchmarks: the ground is a formula (flat, sloped, stepped
// or a basin) answered through the three calls a chassis makes: get_height_map, get_heights and
// get_normals (world coordinates only), and the ray trace that lands flying parts (trace_ray).
// Every call is counted; any other call counts as stray.
#pragma once

#include <cstdint>
#include <vector>

#include "i_landman.h"

namespace physic_fakes {

enum class t_ground_shape {
  FLAT,     // y = base
  SLOPED,   // y = base + grade * x: the ground rises towards +x
  STEPPED,  // y = base below x = edge, base + rise at and beyond it
  BASIN,    // y = base outside the radius, base - depth inside it (a square-walled pool)
};

struct t_ground {
  t_ground_shape shape = t_ground_shape::FLAT;
  float base = 0;
  float grade = 0;   // sloped: rise per metre along x
  float edge = 0;    // stepped: x of the step
  float rise = 0;    // stepped: height of the step
  float radius = 0;  // basin: horizontal radius of the pool about the origin
  float depth = 0;   // basin: depth of the pool's floor below base

  static t_ground flat(float base = 0) { return {t_ground_shape::FLAT, base}; }
  static t_ground sloped(float grade, float base = 0) {
    t_ground g;
    g.shape = t_ground_shape::SLOPED;
    g.base = base;
    g.grade = grade;
    return g;
  }
  static t_ground stepped(float edge, float rise, float base = 0) {
    t_ground g;
    g.shape = t_ground_shape::STEPPED;
    g.base = base;
    g.edge = edge;
    g.rise = rise;
    return g;
  }
  static t_ground basin(float radius, float depth, float base = 0) {
    t_ground g;
    g.shape = t_ground_shape::BASIN;
    g.base = base;
    g.radius = radius;
    g.depth = depth;
    return g;
  }

  float height(float x, float z) const;
  // The downward unit normal of the ground at (x, z).
  t_vec3 down_normal(float x, float z) const;
};

struct t_land_calls {
  int height_map = 0;
  int heights = 0;
  int normals = 0;
  int traces = 0;  // trace_ray
  int stray = 0;   // any other operation of the interface, or get_normals in grid coordinates
  int64_t height_points = 0;
  int64_t normal_points = 0;
  void clear() { *this = {}; }
};

class t_fake_landman final : public i_landman {
 public:
  explicit t_fake_landman(const t_ground& ground = t_ground::flat(), i_objman* owner = nullptr);

  t_ground ground;
  t_land_calls calls;

  uint16_t* get_height_map(int32_t* size) override;
  int32_t get_heights(t_vec3* points, int32_t count) override;
  int32_t get_normals(const t_vec3* points, t_vec3* out, int32_t count, int32_t centred) override;

  uint16_t* get_variance_map(int32_t* size) override;
  float get_height_scale() override;
  int32_t trace_ray(t_vec3* position, const t_vec3* step, float max_length) override;
  int32_t dig_crater(const t_vec3* centre, float radius) override;
  int32_t update_variance(const t_vec3* centre, float radius) override;
  float get_max_height(float* out) override;
  int32_t get_slopes(t_vec3* points, int32_t count) override;
  float get_box_placement(const t_land_box* box, t_vec3* angles) override;
  int32_t get_type() override;
  int32_t set_heights(const t_vec3* points, float radius, int32_t count) override;
  int32_t build_normals() override;
  uint32_t* get_normal_map(int32_t* size) override;
  int32_t update_region(const t_vec3* centre, float radius) override;
  int32_t trace_ray_fine(t_vec3* position, const t_vec3* step, float max_length) override;

 private:
  std::vector<uint16_t> m_grid;  // a token height grid for get_height_map
};

}  // namespace physic_fakes
