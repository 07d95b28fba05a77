// The terrain object's interface, as vehicles, infantry, shells, the collision service, cameras
// and editors call it. Heights are metres; points are world coordinates (x and z horizontal,
// y up, the origin at the centre of the square map, one cell per metre; the ground wraps).
#pragma once

#include <cstdint>

#include "h_object.h"
#include "t_math.h"

// The box given to get_box_placement: centre (y not read), half extents (y not read) and an
// orientation whose upper 3 x 3 part rotates the corner offsets (row vectors).
using t_land_box = t_box;

// One crater of the crater log, as packed into the state buffer (16 bytes, little-endian).
struct t_crater_record {
  float x, y, z;  // centre; y is the amplitude passed to dig_crater
  float radius;
};
static_assert(sizeof(t_crater_record) == 16);

class i_landman : public h_object {
 public:
  using h_object::h_object;

  // The u16 height grid; *size (when given) receives the cells per side.
  virtual uint16_t* get_height_map(int32_t* size) = 0;
  // The u16 level-of-detail variance grid.
  virtual uint16_t* get_variance_map(int32_t* size) = 0;
  // Metres per height unit.
  virtual float get_height_scale() = 0;
  // y of every point becomes the ground height under its x and z.
  virtual int32_t get_heights(t_vec3* points, int32_t count) = 0;
  // Marches from *position by *step for at most max_length metres (<= 0: twice the size).
  // 0 when the ground was hit (*position on the ground), 1 when not.
  virtual int32_t trace_ray(t_vec3* position, const t_vec3* step, float max_length) = 0;
  // Digs (negative centre y) or raises (positive) a crater and refreshes the region.
  virtual int32_t dig_crater(const t_vec3* centre, float radius) = 0;
  // Refreshes the variance around the centre (null: the origin; radius <= 0: half the size).
  virtual int32_t update_variance(const t_vec3* centre, float radius) = 0;
  // Returns the height scale; *out (when given) receives the highest representable height.
  virtual float get_max_height(float* out) = 0;
  // y of every point becomes clamp(1 + normal.y, 0, 1) at grid coordinates (x, z).
  virtual int32_t get_slopes(t_vec3* points, int32_t count) = 0;
  // The downward unit normal under each point, into out (or over the points when out is null);
  // centred non-zero takes the points as world coordinates, else as grid coordinates.
  virtual int32_t get_normals(const t_vec3* points, t_vec3* out, int32_t count, int32_t centred) = 0;
  // Mean ground height under the box's corners; *angles receives its pitch and roll.
  virtual float get_box_placement(const t_land_box* box, t_vec3* angles) = 0;
  // 3, always.
  virtual int32_t get_type() = 0;
  // Flattens a disc of the radius around each point to the point's y. Normals and variance
  // are not refreshed: callers follow with update_region.
  virtual int32_t set_heights(const t_vec3* points, float radius, int32_t count) = 0;
  // Computes the normals of the whole map.
  virtual int32_t build_normals() = 0;
  // The u32 packed normal grid.
  virtual uint32_t* get_normal_map(int32_t* size) = 0;
  // Refreshes variance (at the dig detail) and normals of the square around the centre.
  virtual int32_t update_region(const t_vec3* centre, float radius) = 0;
  // As trace_ray, with steps that grow far above the ground.
  virtual int32_t trace_ray_fine(t_vec3* position, const t_vec3* step, float max_length) = 0;
};
